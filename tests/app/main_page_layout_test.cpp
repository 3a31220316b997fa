// The main page's and the chooser's layout drawn into the headless framebuffer (the pictures kept
// in the build folder, screenshots/): the crop editor over a photo or a window size that arrives
// while it is open, the slider's bubble at the slider's ends, the welcome card's buttons, the
// chooser's names.
#include <cstdlib>
#include <string>

#include "app/FilterPreviewPage.h"
#include "testsupport/MainPageTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/LXTextBox.h"
#include "scene/Slider2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

class MainPageLayoutTest : public MainPageTest {
protected:
    void enterCropEditor() {
        world->transitionState = PVWorldManager::kTransitionChooserClosingForCrop;
        for (int i = 0; i < 60 && !page().cropMode; i++) frame(true);
        ASSERT_TRUE(page().cropMode);
        frames(3, true);
    }
    // Drags the crop rectangle's left edge by dx pixels.
    void dragLeftEdge(float dx) {
        const float x0 = page().cropLines[0]->x + 2, y = page().previewSprite->y + 100;
        press(x0, y);
        for (int i = 1; i <= 5; i++) {
            moveTo(x0 + dx * i / 5, y);
            frame(true);
        }
        release();
        frames(3, true);
    }
};

// The crop rectangle as the editor draws it, from the picture's displayed rectangle.
struct Rect {
    int left, right, top, bottom;
};
Rect pictureRect(const MainInterfacePage& p) {
    const Sprite* s = p.previewSprite;
    return {(int)s->x, (int)(s->x + s->width * s->scale), (int)s->y, (int)(s->y + s->height * s->scale)};
}
Rect lineRect(const MainInterfacePage& p) {
    return {p.cropLines[0]->x + 4, p.cropLines[1]->x, p.cropLines[2]->y + 4, p.cropLines[3]->y};
}

TEST_F(MainPageLayoutTest, APhotoArrivingInTheCropEditorIsShownWholeAndUncropped) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    REQUIRE_GL(640, 960);
    MainInterfacePage& p = page();
    loadPhoto(1200, 900);
    enterCropEditor();
    dragLeftEdge(150);
    ASSERT_GT(p.crop.left, 0.2f);

    // A second photo handed to the window while the editor is open.
    world->imageLoaded(rampPhoto(800, 1000));
    frames(5, true);
    EXPECT_TRUE(p.cropMode);
    EXPECT_EQ(p.crop.left, 0.0f);
    EXPECT_EQ(p.crop.right, 0.0f);
    // The whole new photo, with the rectangle on its edges.
    const Rect pic = pictureRect(p), lines = lineRect(p);
    EXPECT_NEAR((double)(pic.right - pic.left) / (pic.bottom - pic.top), 0.8, 0.01);
    EXPECT_EQ(lines.left, pic.left);
    EXPECT_EQ(lines.right, pic.right);
    EXPECT_EQ(lines.top, pic.top);
    EXPECT_EQ(lines.bottom, pic.bottom);
    // Nothing of the editor lies over the picture: drawn without the editor's widgets, the
    // picture's pixels are the same.
    gltest::Pixels with = shoot("crop_new_photo.png");
    for (int i = 0; i < p.cropWidgets.numThings; i++) p.cropWidgets.theArray[i]->active = false;
    gltest::Pixels without = shoot("crop_new_photo_plain.png");
    int shaded = 0;
    for (int y = pic.top + 6; y < pic.bottom - 6; y += 3)
        for (int x = pic.left + 6; x < pic.right - 6; x += 3)
            for (int c = 0; c < 3; c++) shaded += std::abs(with.at(x, y)[c] - without.at(x, y)[c]) > 2;
    EXPECT_EQ(shaded, 0);
}

// A photo arriving while the slider and the bar slide away for the crop editor: the editor opens
// on the new photo, and nothing is left waiting to open it again at the end of a later slide.
TEST_F(MainPageLayoutTest, APhotoArrivingDuringTheSlideIntoTheCropEditorOpensIt) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}, {"Instant.pvf", lookStyle("Instant", 1)}});
    REQUIRE_GL(640, 960);
    MainInterfacePage& p = page();
    loadPhoto(1200, 900);
    world->transitionState = PVWorldManager::kTransitionChooserClosingForCrop;
    frames(3, true);
    ASSERT_EQ(positioner().kind, 12);
    world->imageLoaded(rampPhoto(800, 1000));
    frames(5, true);
    EXPECT_TRUE(p.cropMode);
    EXPECT_EQ(p.pendingAction, MainInterfacePage::kActionNone);
    EXPECT_FALSE(p.slider->active);
    const Rect pic = pictureRect(p), lines = lineRect(p);
    EXPECT_EQ(lines.left, pic.left);
    EXPECT_EQ(lines.bottom, pic.bottom);
    shoot("crop_photo_during_slide.png");
}

// A resize while the editor is open with a crop: the editor still shows the whole photo, and the
// rectangle stands where the crop puts it on the picture's new place.
TEST_F(MainPageLayoutTest, AResizeInTheCropEditorKeepsTheWholePhotoAndMovesTheRectangle) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    REQUIRE_GL(640, 960);
    MainInterfacePage& p = page();
    loadPhoto(1200, 900);
    enterCropEditor();
    dragLeftEdge(150);
    const float left = p.crop.left;
    ASSERT_GT(left, 0.2f);
    world->resize(620, 900);
    frames(3, true);
    EXPECT_EQ(p.crop.left, left);
    const Rect pic = pictureRect(p), lines = lineRect(p);
    EXPECT_NEAR((double)(pic.right - pic.left) / (pic.bottom - pic.top), 1200.0 / 900, 0.01);
    EXPECT_EQ(lines.left, (int)(pic.left + (pic.right - pic.left) * left));
    EXPECT_EQ(lines.right, pic.right);
    EXPECT_EQ(lines.top, pic.top);
    EXPECT_EQ(lines.bottom, pic.bottom);
    shoot("crop_resized.png");
}

// The slider's bubble (the tiny preview and its title) stays on screen when the knob is dragged
// near either end of a slider as wide as the screen; in between it stands centred over the knob.
TEST_F(MainPageLayoutTest, TheSliderBubbleStaysOnScreenAtBothEnds) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    REQUIRE_GL(640, 960);
    MainInterfacePage& p = page();
    loadPhoto(1200, 900);
    Slider2D* slider = p.slider;
    Sprite* knob = slider->knob;
    const float ky = knob->y + knob->height * knob->scale * 0.5f;
    struct Case {
        float toX;
        const char* shot;
    } cases[] = {{630, "bubble_right_end.png"}, {320, "bubble_middle.png"}, {5, "bubble_left_end.png"}};
    float kx = knob->x + knob->width * knob->scale * 0.5f;
    press(kx, ky);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        for (int i = 1; i <= 4; i++) {
            moveTo(kx + (c.toX - kx) * i / 4, ky);
            frame(true);
        }
        kx = c.toX;
        ASSERT_TRUE(p.tinyBackground->active);
        shoot(c.shot);
        const Sprite* bg = p.tinyBackground;
        const float bw = bg->width * bg->scale;
        const int boxW = (int)(p.sliderTitleBox->currentWidth * p.sliderTitleBox->scale);
        EXPECT_GE(bg->x, 0);
        EXPECT_LE(bg->x + bw, 640);
        EXPECT_GE(p.sliderTitleBox->x, 0);
        EXPECT_LE(p.sliderTitleBox->x + boxW, 640);
        EXPECT_LE(p.sliderTitleText->x + p.sliderTitleText->width * p.sliderTitleText->scale, 640);
        const float knobCentre = knob->x + knob->width * knob->scale * 0.5f;
        if (c.toX == 320) {
            EXPECT_FLOAT_EQ(bg->x, knobCentre - bw * 0.5f);
        }
    }
    release();
    frames(2, true);
}

// The welcome card's two photo buttons stand side by side across the card (Camera from its left
// edge, Library to its right edge); their own art keeps clear of the card's rounded rim, 8 pixels
// in from its sides: drawn with and without the buttons, the rim's columns do not change.
TEST_F(MainPageLayoutTest, TheWelcomeButtonsLeaveTheCardsRimAlone) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}});
    REQUIRE_GL(640, 960);
    MainInterfacePage& p = page();
    gltest::Pixels with = shoot("welcome_card.png");
    p.cameraButton->active = p.libraryButton->active = false;
    gltest::Pixels without = shoot("welcome_card_plain.png");
    const int cardLeft = (int)p.introPicture->x, cardRight = (int)(p.introPicture->x + p.introPicture->width * p.introPicture->scale);
    const int top = (int)p.cameraButton->y, bottom = (int)(p.cameraButton->y + p.cameraButton->height * p.cameraButton->scale);
    ASSERT_GT(bottom - top, 100);
    int touched = 0, drawn = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = cardLeft; x < cardLeft + 16; x++)
            for (int c = 0; c < 3; c++) touched += with.at(x, y)[c] != without.at(x, y)[c];
        for (int x = cardRight - 16; x < cardRight; x++)
            for (int c = 0; c < 3; c++) touched += with.at(x, y)[c] != without.at(x, y)[c];
        for (int x = cardLeft + 40; x < cardRight - 40; x++) drawn += with.at(x, y)[0] != without.at(x, y)[0];
    }
    EXPECT_EQ(touched, 0);
    EXPECT_GT(drawn, 10000);  // the buttons themselves are there
}

// The style chooser over a portrait photo: every name is written inside its tile's frame, and a
// name that fits under the thumbnail's slot is shown whole (the portrait photo's thumbnails are
// narrower than their slot).
TEST_F(MainPageLayoutTest, ChooserNamesStandWholeInsideTheirFrames) {
    openMain({});
    REQUIRE_GL(640, 960);
    loadPhoto(900, 1200);
    openChooser(FilterPreviewPage::kModeStyles);
    frames(3, true);
    gltest::Pixels shot = shoot("chooser_names.png");
    FilterPreviewPage& c = *world->filterPreviewPage;
    const float frameW = c.thumbBackground->width * c.thumbBackground->scale;
    const float frameH = c.thumbBackground->height * c.thumbBackground->scale;
    int checked = 0, wholeColorcross = 0;
    for (int i = 0; i < c.items.numThings; i++) {
        const ThumbnailItem& item = c.items.theArray[i];
        if (!item.thumb->active || item.y < 0 || item.y + 270 > 960 - 90) continue;
        SCOPED_TRACE(item.mod->displayName.c_str());
        EXPECT_EQ(item.label->width, c.thumbSize);
        if (item.mod->displayName.equals(GrowString("Colorcross")))
            wholeColorcross += item.label->lines.numThings == 1 && item.label->lines.theArray[0].equals(GrowString("Colorcross"));
        // The name's light strokes, wherever they are drawn around the label's box.
        int ink = 0, outside = 0;
        for (int y = item.label->y - 10; y < item.label->y + 70; y++)
            for (int x = item.label->x - 10; x < item.label->x + c.thumbSize + 10; x++) {
                if (x < 0 || x >= 640 || y < 0 || y >= 960) continue;
                const unsigned char* q = shot.at(x, y);
                if (q[0] < 200 || q[1] < 200 || q[2] < 200) continue;
                ink++;
                outside += x < item.backgroundX || x >= item.backgroundX + frameW || y < item.backgroundY ||
                           y >= item.backgroundY + frameH;
            }
        EXPECT_GT(ink, 50);
        EXPECT_EQ(outside, 0);
        checked++;
    }
    EXPECT_GE(checked, 4);
    EXPECT_EQ(wholeColorcross, 1);
}

}  // namespace
}  // namespace apptest
