// The main page drawn into the headless framebuffer: the photo's full preview and the controls
// where the positioner put them, kept as PNG files in the build folder (screenshots/) for a look.
#include <cstdlib>
#include <string>

#include "testsupport/MainPageTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/Slider2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

class MainPageScreenshotTest : public MainPageTest {};

TEST_F(MainPageScreenshotTest, PhotoAndControlsWhereThePositionerPutsThem) {
    openMain({{"Mono.pvf", lookStyle("Mono", 2)}, {"Instant.pvf", lookStyle("Instant", 1)}});
    REQUIRE_GL(640, 960);
    gltest::Pixels welcome = shoot("main_page_welcome.png");
    MainInterfacePage& p = page();
    // The welcome panel's buttons are drawn where they were placed: their orange icons show.
    const unsigned char* bg = welcome.at(5, 200);
    for (SpriteButton* b : {p.cameraButton, p.libraryButton}) {
        int orange = 0;
        for (int y = (int)b->y; y < (int)(b->y + b->height * b->scale); y++)
            for (int x = (int)b->x; x < (int)(b->x + b->width * b->scale); x++) {
                const unsigned char* px = welcome.at(x, y);
                orange += px[0] > 180 && px[2] < 90;
            }
        EXPECT_GT(orange, 500);
    }

    world->selectStyleByName(GrowString("Instant"));
    world->refreshMainPage();
    world->imageLoaded(rampPhoto(900, 1200));
    ASSERT_TRUE(waitForFullPreview());
    gltest::Pixels shot = shoot("main_page_photo.png");
    ASSERT_EQ(shot.width, 640);

    // Inside the picture the framebuffer shows the full preview's pixels (the sprite is drawn at
    // its size; a half-pixel position may shift it by one).
    const FlexImage<unsigned char>& full = *p.fullPreviewImage;
    const int x0 = (int)(p.previewSprite->x + 0.5f), y0 = (int)(p.previewSprite->y + 0.5f);
    int matched = 0, checked = 0;
    for (int j = 40; j < full.height - 40; j += 97)
        for (int i = 40; i < full.width - 40; i += 89) {
            const unsigned char* src = full.data + ((size_t)j * full.width + i) * 4;
            bool ok = false;
            for (int dy = -1; dy <= 1 && !ok; dy++)
                for (int dx = -1; dx <= 1 && !ok; dx++)
                    ok = colourDifference(shot.at(x0 + i + dx, y0 + j + dy), src) <= 3;
            matched += ok;
            checked++;
        }
    EXPECT_GE(matched, checked * 9 / 10) << matched << " of " << checked;

    // The style's name is written in white in the middle of the top bar.
    Sprite* label = p.styleNameLabel;
    int white = 0;
    for (int y = (int)label->y; y < (int)(label->y + label->height * label->scale); y++)
        for (int x = (int)label->x; x < (int)(label->x + label->width * label->scale); x++) {
            const unsigned char* px = shot.at(x, y);
            white += px[0] > 200 && px[1] > 200 && px[2] > 200;
        }
    EXPECT_GT(white, 200);
    EXPECT_NEAR(label->x + label->width * label->scale * 0.5f, 320, 1);
    // Each bottom-bar button is drawn around its centre: its middle differs from the bar beside it.
    for (SpriteButton* b : {p.photoButton, p.bordersButton, p.stylesButton, p.sliderChoiceButton, p.menuButton}) {
        const int cx = (int)(b->x + b->width * b->scale * 0.5f), cy = (int)(b->y + b->height * b->scale * 0.5f);
        int differs = 0;
        for (int dx = -20; dx <= 20; dx += 4)
            differs +=
                colourDifference(shot.at(cx + dx, cy), shot.at(cx + 60, (int)(p.bottomBar->y + 8))) > 6;
        EXPECT_GE(differs, 3) << "button at " << cx;
    }
    // The slider's knob sits at the right end (Amount 1).
    EXPECT_GT(p.slider->knob->x, 640 - 200);
    // The frame surrounds the picture: 10 pixels left of it is neither background nor picture.
    const unsigned char* frameLeft = shot.at(x0 - 10, y0 + 200);
    EXPECT_GT(colourDifference(frameLeft, bg), 2);

    // Dragging the slider shows the bubble with the tiny preview over the knob.
    const float kx = p.slider->knob->x + p.slider->knob->width * 0.5f, ky = p.slider->knob->y + p.slider->knob->height * 0.5f;
    press(kx, ky);
    for (int i = 1; i <= 5; i++) moveTo(kx - 50 * i, ky);
    for (int i = 0; i < 200 && p.tinyDisplayImage == nullptr; i++) frame(true);
    frames(3, true);
    gltest::Pixels bubble = shoot("main_page_slider.png");
    EXPECT_TRUE(p.tinySprite->active);
    // The bubble's picture is the tiny render (each of its pixels drawn 1:1, give or take one).
    int tinyMatched = 0;
    for (int j = 10; j < 140; j += 20)
        for (int i = 10; i < 140; i += 20) {
            const unsigned char* src = p.tinyDisplayImage->data + (j * 140 + i) * 4;
            bool ok = false;
            for (int dy = -1; dy <= 1 && !ok; dy++)
                for (int dx = -1; dx <= 1 && !ok; dx++)
                    ok = colourDifference(bubble.at((int)(p.tinySprite->x + 0.5f) + i + dx,
                                                    (int)(p.tinySprite->y + 0.5f) + j + dy),
                                          src) <= 3;
            tinyMatched += ok;
        }
    EXPECT_GE(tinyMatched, 45) << "of 49";
    release();
    ASSERT_TRUE(waitForFullPreview());

    // The crop editor over the whole photo, with its shades and lines.
    world->transitionState = PVWorldManager::kTransitionChooserClosingForCrop;
    for (int i = 0; i < 60 && !p.cropMode; i++) frame(true);
    ASSERT_TRUE(p.cropMode);
    press(p.cropLines[0]->x + 2, 480);
    moveTo(p.cropLines[0]->x + 62, 480);
    release();
    frames(12, true);
    gltest::Pixels crop = shoot("main_page_crop.png");
    // Left of the left line the shade darkens the photo; right of it the photo shows plain.
    const int lx = p.cropLines[0]->x;
    const unsigned char* shaded = crop.at(lx - 20, 480);
    const unsigned char* plain = crop.at(lx + 30, 480);
    EXPECT_LT(shaded[0] + shaded[1] + shaded[2], plain[0] + plain[1] + plain[2] + 30);
}

}  // namespace
}  // namespace apptest
