// The main page driven through the input channels with the scripted platform: the positioner's
// layout and slides, the swipe between styles, the Amount slider with its bubble, remix, the
// crop editor and the buttons' dialogs.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "adjustments/Dynamics.h"
#include "engine/ImageModVariable.h"
#include "services/UserDefaults.h"
#include "app/FilterPreviewPage.h"
#include "testsupport/MainPageTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/LXTextBox.h"
#include "scene/RepeatingSprite.h"
#include "scene/Slider2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

float centreX(const Sprite* s) { return s->x + s->width * s->scale * 0.5f; }
float centreY(const Sprite* s) { return s->y + s->height * s->scale * 0.5f; }

std::vector<std::pair<std::string, std::string>> threeStyles() {
    return {{"A.pvf", exposureStyle(0.2f)}, {"B.pvf", exposureStyle(0.4f)}, {"C.pvf", exposureStyle(0.6f)}};
}

ImageModVariable* amountOf(ImageMod* mod) { return mod->findVariable(GrowString("Amount")); }

// A style of one Dynamics with a Radius other than 50.
std::string dynamicsStyle() {
    return "<filter version=\"3\">\n  <mod name=\"Dynamics\" version=\"1\" enabled=\"1\">\n"
           "    <var name=\"Amount\" type=\"float\">60.000000</var>\n"
           "    <var name=\"Radius\" type=\"float\">10.000000</var>\n"
           "    <var name=\"Method\" type=\"choice\">Overlay</var>\n  </mod>\n</filter>\n";
}

TEST_F(MainPageTest, LayoutForThreeScreens) {
    struct Case {
        int w, h;
        int bottomBarY, sliderX, sliderY, sliderW, pictureTop, areaW, areaH, centreY, bottomLimit;
    } cases[] = {
        {640, 960, 843, 0, 738, 640, 125, 608, 714, 482, 720},
        {640, 1136, 1019, 0, 914, 640, 125, 608, 771, 559, 896},
        {2048, 1536, 1419, 524, 1314, 1000, 125, 2016, 1290, 770, 1296},
    };
    openMain(threeStyles());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        world->screenWidth = c.w;
        world->screenHeight = c.h;
        world->resized();
        MainInterfacePage& p = page();
        MainInterfacePositioner& pos = positioner();
        EXPECT_EQ(p.topBar->x, 0);
        EXPECT_EQ(p.topBar->y, 0);
        EXPECT_EQ((int)(p.topBar->currentWidth * p.topBar->scale), c.w);
        EXPECT_EQ((int)(p.topBar->currentHeight * p.topBar->scale), 121);
        EXPECT_FLOAT_EQ(pos.labelHome.x, c.w / 2);
        EXPECT_FLOAT_EQ(pos.labelHome.y, 60);
        EXPECT_EQ(p.styleNameLabel->frames.theArray[0].label.width, c.w - 32);
        EXPECT_EQ(p.bottomBar->y, c.bottomBarY);
        EXPECT_EQ(p.slider->height, 97);
        EXPECT_FLOAT_EQ(p.slider->x, c.sliderX);
        EXPECT_FLOAT_EQ(p.slider->y, c.sliderY);
        EXPECT_EQ(p.slider->width, c.sliderW);
        EXPECT_EQ(pos.pictureTop, c.pictureTop);
        EXPECT_EQ(pos.pictureAreaWidth, c.areaW);
        EXPECT_EQ(pos.pictureAreaHeight, c.areaH);
        EXPECT_FLOAT_EQ(pos.pictureHome.x, c.w * 0.5f);
        EXPECT_FLOAT_EQ(pos.pictureHome.y, c.centreY);
        EXPECT_EQ(pos.pictureBottomLimit, c.bottomLimit);
        // The page fits the picture into the positioner's area.
        EXPECT_EQ(p.previewAreaWidth, c.areaW);
        EXPECT_EQ(p.previewAreaHeight, c.areaH);
        // The bottom-bar buttons, 128 pixels apart around the middle.
        const float mid = c.w / 2.0f;
        EXPECT_FLOAT_EQ(centreX(p.photoButton), mid - 256);
        EXPECT_FLOAT_EQ(centreX(p.bordersButton), mid - 128);
        EXPECT_FLOAT_EQ(centreX(p.stylesButton), mid);
        EXPECT_FLOAT_EQ(centreX(p.sliderChoiceButton), mid + 128);
        EXPECT_FLOAT_EQ(centreX(p.menuButton), mid + 256);
        EXPECT_FLOAT_EQ(centreY(p.stylesButton), c.bottomBarY + (int)(117) * 0.6f);
        // The edge shadow follows the background's right edge, as tall as the screen.
        EXPECT_FLOAT_EQ(p.edgeShadow->x, (float)(p.background->x + p.background->width));
        EXPECT_FLOAT_EQ(p.edgeShadow->height * p.edgeShadow->scale, (float)c.h);
    }

    // A picture reaching below the limit over the slider is pushed up to end on it, but never
    // above the picture's top.
    world->screenWidth = 640;
    world->screenHeight = 960;
    world->resized();
    loadPhoto(1200, 1000);  // 608 x 507 on screen
    ASSERT_EQ((int)(page().previewSprite->height * page().previewSprite->scale), 507);
    EXPECT_FLOAT_EQ(page().previewSprite->y, 720 - 507);
    loadPhoto(1000, 1000);  // 608 x 608: would start above the top
    EXPECT_FLOAT_EQ(page().previewSprite->y, 125);
}

TEST_F(MainPageTest, MenuSlideMovesEverythingAndTakesItsFrames) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        openMain(threeStyles(), 640, 960, scale);
        loadPhoto();
        MainInterfacePage& p = page();
        MainInterfacePositioner& pos = positioner();
        const float picture = p.previewSprite->x, bar = (float)p.bottomBar->x, button = p.menuButton->x;
        const int top = p.topBar->x, shadow = (int)p.edgeShadow->x;
        const int offset = scale == 1.0f ? -480 : -240;
        pos.startTransition(MainInterfacePositioner::kSlideMenuOpen, 0.23f);
        int updates = 0;
        while (!pos.finished && updates < 100) {
            pos.update(1.0f / 60);
            updates++;
        }
        EXPECT_EQ(updates, 14);  // the fourteenth reaches 0.2333 s
        EXPECT_FLOAT_EQ(p.previewSprite->x, picture + offset);
        EXPECT_FLOAT_EQ((float)p.bottomBar->x, bar + offset);
        EXPECT_FLOAT_EQ(p.menuButton->x, button + offset);
        EXPECT_EQ(p.topBar->x, top + offset);
        EXPECT_EQ((int)p.edgeShadow->x, shadow + offset);
        EXPECT_TRUE(pos.isBusy());
        EXPECT_FALSE(pos.menuOpen);
        pos.update(1.0f / 60);  // one more update clears it
        EXPECT_FALSE(pos.isBusy());
        EXPECT_TRUE(pos.menuOpen);
        EXPECT_FALSE(pos.swipeReady);

        // A layout in the middle of a slide ends it with everything at home.
        pos.startTransition(MainInterfacePositioner::kSlideMenuClose, 0.23f);
        for (int i = 0; i < 5; i++) pos.update(1.0f / 60);
        pos.layout();
        EXPECT_FALSE(pos.isBusy());
        EXPECT_FLOAT_EQ(p.previewSprite->x, picture);
        EXPECT_EQ(p.topBar->x, top);
        EXPECT_TRUE(pos.swipeReady);
        stop();
    }
}

TEST_F(MainPageTest, SwipeOverThePictureChangesTheStyleButNotOverTheBars) {
    openMain(threeStyles());
    loadPhoto();
    ASSERT_EQ(styleNames(), (std::vector<std::string>{"A", "B", "C"}));
    auto swipe = [&](float y, float dx) {
        press(320, y);
        for (int i = 1; i <= 4; i++) moveTo(320 + dx * i / 4, y);
        release();
        settle();
        for (int i = 0; i < 60 && positioner().isBusy(); i++) frame(true);
        frame(true);
    };
    ImageMod* first = world->currentStyle;
    swipe(60, -200);   // on the top bar
    swipe(900, -200);  // on the bottom bar
    EXPECT_EQ(world->currentStyle, first);
    EXPECT_EQ(platform.dialogs.numThings, 0);

    world->selectStyleByName(GrowString("A"));
    world->refreshMainPage();
    swipe(480, -120);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "B");
    EXPECT_STREQ(page().styleNameLabel->frames.theArray[0].label.text.c_str(), "B");
    swipe(480, 120);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "A");
    swipe(480, 40);  // too short
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "A");
    // A swipe held past the end of the slides cycles again once the page is idle.
    press(320, 480);
    moveTo(260, 480);
    moveTo(200, 480);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "B");
    for (int i = 0; i < 200 && std::strcmp(world->currentStyle->typeName.c_str(), "B") == 0; i++) frame(true);
    for (int i = 0; i < 200 && std::strcmp(world->currentStyle->typeName.c_str(), "C") == 0; i++) frame(true);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "A");  // C, then around to A
    release();
    settle();
    for (int i = 0; i < 60 && positioner().isBusy(); i++) frame(true);
    // After the slides the picture is home again and shows the new chain.
    EXPECT_FALSE(positioner().isBusy());
    EXPECT_FLOAT_EQ(centreX(page().previewSprite), 320);
}

TEST_F(MainPageTest, AmountSliderDrivesTheTargetAndThePreview) {
    openMain(threeStyles());
    loadPhoto();
    ASSERT_TRUE(waitForFullPreview());
    MainInterfacePage& p = page();
    ImageModVariable* amount = amountOf(world->sliderTarget);
    ASSERT_NE(amount, nullptr);
    const float before = amount->value;
    FlexImage<unsigned char> shownBefore(10, 10, 4);
    copyImage(shownBefore, *p.shownImage, true);
    EXPECT_FLOAT_EQ(p.slider->value, (before - amount->sliderMin) / (amount->sliderMax - amount->sliderMin));

    const float kx = centreX(p.slider->knob), ky = centreY(p.slider->knob);
    press(kx, ky);
    for (int i = 1; i <= 6; i++) moveTo(kx - 60 * i, ky);
    EXPECT_TRUE(p.slider->dragging);
    // The bubble shows over the knob with the target's name and the tiny preview.
    EXPECT_TRUE(p.tinySprite->active);
    EXPECT_TRUE(p.sliderTitleText->active);
    EXPECT_STREQ(p.sliderTitleText->frames.theArray[0].label.text.c_str(), world->sliderTarget->displayName.c_str());
    // (Near the slider's ends it stops at the screen's edge.)
    const float half = p.tinyBackground->width * p.tinyBackground->scale * 0.5f;
    EXPECT_NEAR(centreX(p.tinyBackground), std::min(std::max(centreX(p.slider->knob), half), 640 - half), 1.0f);
    EXPECT_LT(p.tinyBackground->y, p.slider->y);
    EXPECT_EQ(p.previewTag, -1);  // no full render while dragging
    const float dragged = amount->value;
    EXPECT_LT(dragged, before);
    EXPECT_FLOAT_EQ(dragged, amount->sliderMin + p.slider->value * (amount->sliderMax - amount->sliderMin));
    release();
    EXPECT_FALSE(p.tinySprite->active);
    EXPECT_FALSE(p.sliderTitleBox->active);
    // The release asked for a new preview: shown at half size now, in full later, and different.
    EXPECT_EQ(p.shownImage, p.displayImage);
    EXPECT_GE(p.previewTag, 0);
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_EQ(p.shownImage, p.fullPreviewImage);
    EXPECT_FALSE(samePixels(*p.shownImage, shownBefore));
    EXPECT_TRUE(samePixels(*p.shownImage, *directFullRender()));
}

TEST_F(MainPageTest, RemixDrawsNewVariationsThreeUpdatesAfterThePress) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    loadPhoto();
    MainInterfacePage& p = page();
    ASSERT_TRUE(p.remixButton->active);
    // In the picture's bottom-right corner, but not below the slider's top.
    SpriteButton* remixButton = p.remixButton;
    EXPECT_FLOAT_EQ(remixButton->x + remixButton->width * remixButton->scale,
                    p.previewSprite->x + p.previewSprite->width * p.previewSprite->scale);
    EXPECT_FLOAT_EQ(remixButton->y + remixButton->height * remixButton->scale, p.slider->y);
    GrowArray<ImageModVariable*> vars = world->currentStyle->getVariationVariables();
    ASSERT_GE(vars.numThings, 1);
    ImageModVariable* v = vars.theArray[0];
    vars.freeArray();
    for (int round = 0; round < 5; round++) {
        const float old = v->value;
        touch.touchBegan(touchId, centreX(p.remixButton), centreY(p.remixButton), 1);
        frame();
        touch.touchEnded(touchId);  // lifted before the remix acts
        touch.endedEventFinished();
        touchId++;
        EXPECT_EQ(v->value, old) << "round " << round;
        frame();
        EXPECT_EQ(v->value, old) << "round " << round;
        frame();
        EXPECT_EQ(v->value, old) << "round " << round;
        frame();  // the third update after the press
        EXPECT_NE(v->value, old) << "round " << round;
        const float drawn = v->value;
        EXPECT_GE(drawn, std::max(v->clampMin ? v->min : -4999.99f, -4999.99f));
        EXPECT_LE(drawn, std::min(v->clampMax ? v->max : 5000.0f, 5000.0f));
        frames(3);
        EXPECT_EQ(v->value, drawn) << "acts once";
    }
    // The preview follows the remix.
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_TRUE(samePixels(*p.shownImage, *directFullRender()));
}

TEST_F(MainPageTest, CropEditorDragsEdgesAndMovesTheRectangle) {
    openMain(threeStyles());
    loadPhoto(900, 1200);
    MainInterfacePage& p = page();
    // the chooser's crop entry, after the chooser slid out
    world->transitionState = PVWorldManager::kTransitionChooserClosingForCrop;
    for (int i = 0; i < 60 && !p.cropMode; i++) frame(true);
    ASSERT_TRUE(p.cropMode);
    EXPECT_FALSE(p.slider->active);
    EXPECT_FALSE(p.remixButton->active);
    EXPECT_TRUE(p.cropDoneButton->active);
    EXPECT_STREQ(p.styleNameLabel->frames.theArray[0].label.text.c_str(), "Crop");
    // The whole photo, unstyled, inside a 20-pixel margin.
    EXPECT_EQ(p.originalImageThumb->height, p.previewAreaHeight - 40);
    frames(10, true);
    EXPECT_TRUE(samePixels(*p.shownImage, *p.fullPreviewImage) || p.shownImage == p.displayImage);

    const float W = p.previewSprite->width * p.previewSprite->scale;
    const float H = p.previewSprite->height * p.previewSprite->scale;
    const int left = p.cropLines[0]->x, top = p.cropLines[2]->y;
    EXPECT_EQ(left, (int)p.previewSprite->x - 4);

    // A touch near the left and top lines drags both.
    press(left + 20, top + 20);
    EXPECT_TRUE(p.grabbedEdges[0]);
    EXPECT_TRUE(p.grabbedEdges[2]);
    EXPECT_FALSE(p.grabbedEdges[1]);
    moveTo(left + 20 + 30, top + 20 + 60);
    moveTo(left + 20 + 60, top + 20 + 90);
    release();
    EXPECT_NEAR(p.crop.left, 60 / W, 1e-6);
    EXPECT_NEAR(p.crop.top, 90 / H, 1e-6);
    EXPECT_EQ(p.crop.right, 0);
    EXPECT_EQ(p.crop.bottom, 0);
    EXPECT_EQ(p.cropLines[0]->x, (int)(p.previewSprite->x + W * p.crop.left) - 4);

    // A touch in the middle moves the rectangle without resizing it, stopping at the picture's edge.
    const float width = 1 - p.crop.left - p.crop.right;
    const float cx = p.previewSprite->x + W * 0.5f, cy = p.previewSprite->y + H * 0.5f;
    press(cx, cy);
    for (int i = 0; i < 4; i++) p.grabbedEdges[i] ? void() : ADD_FAILURE() << "edge " << i;
    moveTo(cx - 30, cy);
    moveTo(cx - 500, cy);
    release();
    EXPECT_EQ(p.crop.left, 0);
    EXPECT_NEAR(1 - p.crop.left - p.crop.right, width, 1e-5);

    // The rectangle never gets narrower than 30 pixels.
    const int right = p.cropLines[1]->x;
    press(right, cy - 100);
    moveTo(right - 200, cy - 100);
    moveTo(right - 2000, cy - 100);
    release();
    EXPECT_NEAR(1 - p.crop.left - p.crop.right, 30 / W, 1e-5);

    // Done: back to the styled, cropped picture with the controls.
    const CropFractions crop = p.crop;
    tap(centreX(p.cropDoneButton), centreY(p.cropDoneButton));
    EXPECT_FALSE(p.cropMode);
    EXPECT_TRUE(p.slider->active);
    EXPECT_FALSE(p.cropDoneButton->active);
    for (int i = 0; i < 30 && positioner().isBusy(); i++) frame(true);
    EXPECT_FALSE(positioner().isBusy());
    const double aspect = (900 * (1.0 - (crop.left + crop.right))) / (1200 * (1.0 - (crop.top + crop.bottom)));
    EXPECT_NEAR((double)p.thumbMaster->width / p.thumbMaster->height, aspect, 0.05);
    EXPECT_EQ(p.crop.left, crop.left);
}

TEST_F(MainPageTest, ButtonsRaiseTheirDialogsAndRequests) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    MainInterfacePage& p = page();
    // Without a photo the welcome panel's buttons pick one.
    tap(centreX(p.libraryButton), centreY(p.libraryButton));
    tap(centreX(p.cameraButton), centreY(p.cameraButton));
    pump(2);
    // The library reaches the picker; a desktop has no camera and says so.
    ASSERT_EQ(platform.pickRequests.numThings, 1);
    EXPECT_EQ(platform.pickRequests.theArray[0], 0);
    EXPECT_EQ(platform.countTitled("Camera Not Available"), 1);
    EXPECT_EQ(userDefaultInt("statLibraryPhotos"), 1);
    EXPECT_EQ(userDefaultInt("statCameraPhotos"), 1);

    loadPhoto();
    platform.clearRecords();
    tap(centreX(p.photoButton), centreY(p.photoButton));
    const DialogRequest* sheet = platform.lastDialog("MainInterfacePhotoChoice");
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->title.c_str(), "Take a new photo or choose one from your library?");
    ASSERT_EQ(sheet->choices.numThings, 2);
    EXPECT_STREQ(sheet->choices.theArray[1].c_str(), "Take Photo");
    platform.answerCurrent(0);
    pump(2);

    tap(centreX(p.sliderChoiceButton), centreY(p.sliderChoiceButton));
    sheet = platform.lastDialog("MainInterfaceSliderChoice");
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->title.c_str(), "The following adjustments are available for the style Mono:");
    ASSERT_EQ(sheet->choices.numThings, 1);
    EXPECT_STREQ(sheet->choices.theArray[0].c_str(), "Mono Camera Amount \xE2\x9C\x93");
    pump(2);

    // The styles and borders buttons open the chooser in their modes.
    for (SpriteButton* b : {p.stylesButton, p.bordersButton}) {
        tap(centreX(b), centreY(b));
        EXPECT_EQ(b->currentFrame, 0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(world->filterPreviewPage->mode,
                  b == p.stylesButton ? FilterPreviewPage::kModeStyles : FilterPreviewPage::kModeBorders);
        EXPECT_EQ(world->updateList.theArray[0], (WorldObjectPage*)world->filterPreviewPage);
        world->transitionState = PVWorldManager::kTransitionCloseChooser;
        ASSERT_TRUE(settle());
        for (int i = 0; i < 60 && positioner().isBusy(); i++) frame(true);
    }

    tap(centreX(p.menuButton), centreY(p.menuButton));
    EXPECT_TRUE(world->transitionState == PVWorldManager::kTransitionOpenMenu ||
                world->transitionState == PVWorldManager::kTransitionMenuOpening ||
                world->transitionState == PVWorldManager::kTransitionIdle);
    settle();
    EXPECT_TRUE(positioner().menuOpen);
}

}  // namespace
}  // namespace apptest

namespace apptest {

// Dynamics keeps "Radius" without effect: dragging its Amount slider leaves the level blur as every
// other copy of the document has it (thumbnails, saves), so the preview renders the same document
// the same way whatever the user touched.
TEST_F(MainPageTest, DraggingDynamicsLeavesItsLevelBlurAsEveryCopyHasIt) {
    openMain({{"D.pvf", dynamicsStyle()}});
    loadPhoto();
    ASSERT_TRUE(waitForFullPreview());
    MainInterfacePage& p = page();
    auto* dynamics = dynamic_cast<ImageModDynamics*>(world->sliderTarget);
    ASSERT_NE(dynamics, nullptr);
    ASSERT_EQ(dynamics->findVariable(GrowString("Radius"))->value, 10.0f);
    const ImageModDynamics fresh;
    const float kx = centreX(p.slider->knob), ky = centreY(p.slider->knob);
    press(kx, ky);
    for (int i = 1; i <= 3; i++) moveTo(kx - 40 * i, ky);
    ASSERT_TRUE(p.slider->dragging);
    release();
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_EQ(dynamics->blur.variables.theArray[0]->value, fresh.blur.variables.theArray[0]->value);
    EXPECT_EQ(dynamics->getTileMargin(3000, 2000, 1.0f), fresh.getTileMargin(3000, 2000, 1.0f));
    // The catalogue's prototype, from which thumbnails and new parts are made, has the same blur.
    for (int i = 0; i < world->adjustmentCatalog.numThings; i++)
        if (auto* proto = dynamic_cast<ImageModDynamics*>(world->adjustmentCatalog.theArray[i])) {
            EXPECT_EQ(proto->getTileMargin(3000, 2000, 1.0f), fresh.getTileMargin(3000, 2000, 1.0f));
        }
}

}  // namespace apptest
