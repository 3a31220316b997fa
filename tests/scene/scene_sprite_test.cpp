// Sprites: sizes from frames and labels, stretching, new pictures, label placement, frame timer,
// and drawing with scale and rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testsupport/SceneTest.h"
#include "scene/GLES1.h"
#include "scene/Sprite.h"
#include "scene/WorldObject.h"

namespace {

using testsupport::fillPixels;

GrowString solidPicture(const char* name, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    scenetest::installImageLoader();
    FlexImage<unsigned char> image;
    fillPixels(image, w, h, 4,
               [&](int, int, unsigned char* px) { px[0] = r, px[1] = g, px[2] = b, px[3] = 255; });
    return GrowString(scenetest::writePicture(name, image).c_str());
}

TEST(SceneSprite, SizeScaleAndStretch)
{
    REQUIRE_GL(16, 16);
    GrowString atlas = solidPicture("sprite_atlas.png", 128, 128, 200, 100, 50);
    Sprite s(atlas, 10, 20, 50, 90);
    s.scale = 0.5f;
    s.updateBounds();
    EXPECT_EQ(s.width, 50);
    EXPECT_EQ(s.height, 90);
    EXPECT_EQ(s.width * s.scale, 25);
    EXPECT_EQ(s.height * s.scale, 45);

    s.setSize(614, 100);
    Graphic2D* g = s.frames[0].graphic;
    EXPECT_EQ(g->width, 1228);
    EXPECT_EQ(g->height, 200);
    EXPECT_EQ(s.width, 1228);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(g->vertices[2], 1228);  // the (W, H) vertex
    EXPECT_EQ(g->vertices[3], 200);
    EXPECT_FLOAT_EQ(g->texCoords[2], 60.0f / 128);  // the rectangle stretches, coordinates stay

    Sprite empty(GrowString(""), 0, 0, 10, 10);
    EXPECT_EQ(empty.frames.numThings, 1);
    EXPECT_EQ(empty.frames[0].graphic, nullptr);
    EXPECT_EQ(empty.width, 0);
    empty.setSize(20, 20);  // skips the frame without a graphic
    empty.draw2D();
}

TEST(SceneSprite, SetImageReplacesFrameZero)
{
    REQUIRE_GL(16, 16);
    FlexImage<unsigned char> small, large;
    fillPixels(small, 10, 10, 4, [](int, int, unsigned char* px) { px[0] = px[1] = px[2] = px[3] = 255; });
    fillPixels(large, 300, 200, 4,
               [](int, int, unsigned char* px) { px[0] = 1, px[1] = 2, px[2] = 3, px[3] = 255; });
    Sprite s(small, GrowString(""));
    EXPECT_EQ(s.width, 10);
    Texture* t = s.frames[0].graphic->material->texture0;
    s.currentFrame = 3;  // frame 0 is replaced whatever is shown
    s.setImage(large);
    EXPECT_EQ(t->imageWidth, 300);
    EXPECT_EQ(t->paddedWidth, 512);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 200);
    // The whole picture: t from 0 (V = IH - (0 + H) = 0) to 200 / 256.
    EXPECT_FLOAT_EQ(s.frames[0].graphic->texCoords[1], 0);
    EXPECT_FLOAT_EQ(s.frames[0].graphic->texCoords[3], 200.0f / 256);
}

TEST(SceneSprite, AnimationModes)
{
    Sprite s;
    s.frames.push(SpriteFrame());
    for (int i = 0; i < 200; i++)
        s.update(1.0f / 60);
    EXPECT_EQ(s.currentFrame, 0);  // mode 2 holds
    s.animationMode = 0;
    s.elapsed = 0;
    int changes = 0, last = 0;
    for (int i = 0; i < 60 * 4; i++) {
        s.update(1.0f / 60);
        if (s.currentFrame != last)
            changes++, last = s.currentFrame;
    }
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 4);
    s.active = false;
    float e = s.elapsed;
    s.update(1);
    EXPECT_EQ(s.elapsed, e);  // inactive: the timer stops
}

TEST(SceneSprite, LabelPlacement)
{
    REQUIRE_GL(16, 16);
    static const float white[4] = {255, 255, 255, 255};
    static FontDrawer font(scenetest::testFontPath, white, 20);
    GrowString atlas = solidPicture("label_atlas.png", 256, 256, 0, 0, 0);
    struct Case {
        int alignment;
        float scale;
        int expectX;  // in terms of the measured label width L: -1 = (200 - L) / 2 scaled, -2 = 200 - L
    };
    const Case cases[] = {{0, 1, -1}, {1, 1, 0}, {2, 1, -2}, {0, 0.5f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " scale " << c.scale);
        Sprite s(atlas, 0, 0, 200, 60);
        s.labelAlignment = c.alignment;
        s.scale = c.scale;
        s.frames[0].label.fontDrawer = &font;
        s.setLabel(GrowString("Hi"));
        int L = (int)font.textWidth("Hi");
        int M = font.lineHeight;
        EXPECT_EQ(s.width, 200);
        EXPECT_EQ(s.height, 60);
        int X = c.expectX == -1 ? (int)(c.scale * ((200 - L) * 0.5f)) : c.expectX == -2 ? 200 - L : 0;
        EXPECT_EQ(s.frames[0].label.x, X);
        EXPECT_EQ(s.frames[0].label.y, (int)(c.scale * ((60 - M) * 0.5f)) + 2);
    }
    // A label as tall as the sprite sits at least 2 below its top; a label wider than the quad
    // makes the sprite wider.
    Sprite text;
    text.frames[0].label.fontDrawer = &font;
    text.setLabel(GrowString("A much longer label"));
    EXPECT_EQ(text.width, (int)font.textWidth("A much longer label"));
    EXPECT_EQ(text.height, font.lineHeight);
    EXPECT_EQ(text.frames[0].label.y, 2);
    EXPECT_EQ(text.frames[0].label.x, 0);
}

// Scale about the top-left corner, rotation about the unscaled centre.
TEST(SceneSprite, DrawsScaledAndRotated)
{
    const int W = 64, H = 64;
    REQUIRE_GL(W, H);
    GrowString atlas = solidPicture("draw_sprite.png", 32, 16, 255, 0, 0);
    Sprite s(atlas, -1, -1, -1, -1);
    s.x = 10, s.y = 20;
    s.scale = 0.5f;  // 16 x 8 on screen
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { s.draw2D(); };
    gltest::Pixels p = scenetest::drawAndRead(world);
    EXPECT_TRUE(scenetest::near(p.at(10, 20), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(p.at(25, 27), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(p.at(26, 27), 38, 38, 38));
    EXPECT_TRUE(scenetest::near(p.at(25, 28), 38, 38, 38));

    s.rotation = 90;  // about (x + 8, y + 4): now 8 wide and 16 tall
    p = scenetest::drawAndRead(world);
    scenetest::keepPicture(p, "sprite_rotated");
    EXPECT_TRUE(scenetest::near(p.at(14, 16), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(p.at(21, 31), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(p.at(10, 20), 38, 38, 38));
    EXPECT_TRUE(scenetest::near(p.at(22, 24), 38, 38, 38));

    s.currentFrame = 1;  // outside the frame list: nothing
    p = scenetest::drawAndRead(world);
    EXPECT_TRUE(scenetest::near(p.at(18, 24), 38, 38, 38));
}

}  // namespace

namespace {

// A 3-channel picture uploaded as a new texture is transparent (alpha 0, blended away); the same
// picture given again through setImage at the same size arrives opaque. Pages rely on the second
// step replacing the first within one update.
TEST(SceneSprite, ThreeChannelPictureShowsAfterSameSizeUpdate)
{
    const int W = 32, H = 32;
    REQUIRE_GL(W, H);
    FlexImage<unsigned char> rgb;
    fillPixels(rgb, 8, 8, 3, [](int, int, unsigned char* px) { px[0] = 0, px[1] = 200, px[2] = 0; });
    Sprite s(rgb, GrowString(""));
    s.x = 4, s.y = 4;
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { s.draw2D(); };
    gltest::Pixels before = scenetest::drawAndRead(world);
    EXPECT_TRUE(scenetest::near(before.at(6, 6), 38, 38, 38));
    s.setImage(rgb);
    gltest::Pixels after = scenetest::drawAndRead(world);
    EXPECT_TRUE(scenetest::near(after.at(6, 6), 0, 200, 0));
    EXPECT_TRUE(scenetest::near(after.at(11, 11), 0, 200, 0));
    EXPECT_TRUE(scenetest::near(after.at(12, 12), 38, 38, 38));
}

// Picture files pass through the image loader with 4 channels: an RGB file is opaque.
TEST(SceneSprite, RgbFileLoadsOpaque)
{
    const int W = 16, H = 16;
    REQUIRE_GL(W, H);
    scenetest::installImageLoader();
    FlexImage<unsigned char> rgb;
    fillPixels(rgb, 4, 4, 3, [](int, int, unsigned char* px) { px[0] = 0, px[1] = 0, px[2] = 220; });
    GrowString path(scenetest::writePicture("rgb_file.png", rgb).c_str());
    Sprite s(path, -1, -1, -1, -1);
    EXPECT_EQ(s.width, 4);
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { s.draw2D(); };
    gltest::Pixels p = scenetest::drawAndRead(world);
    EXPECT_TRUE(scenetest::near(p.at(0, 0), 0, 0, 220));
    EXPECT_TRUE(scenetest::near(p.at(3, 3), 0, 0, 220));
}

}  // namespace

namespace {

// A picture shown at its own size lands on whole pixels wherever it is placed: each of its pixels
// appears once, at (floor x + i, floor y + j), and nothing past its last row or column shows. At a
// half-pixel position every pixel centre fell on a texel boundary: the row along the lower edge
// read the transparent padding under the picture (on a dark page, a row of light specks under a
// white photo; on the photo's last row, dark specks), and inner rows came out doubled or dropped.
TEST(SceneSprite, PictureAtItsOwnSizeLandsOnWholePixels)
{
    const int W = 48, H = 40;
    REQUIRE_GL(W, H);
    // Odd sides, every pixel its own colour.
    const int PW = 9, PH = 7;
    FlexImage<unsigned char> picture;
    fillPixels(picture, PW, PH, 4, [](int x, int y, unsigned char* px) {
        px[0] = (unsigned char)(40 + 20 * x), px[1] = (unsigned char)(60 + 25 * y), px[2] = 250, px[3] = 255;
    });
    Sprite s(picture, GrowString(""));
    WorldObjectPage page;
    page.addChild(&s, 0);
    const struct {
        float pageX, pageY, x, y;
    } cases[] = {
        {0, 0, 10, 12},          {0, 0, 10.5f, 12.5f},   {0, 0, 10.25f, 12.75f},
        {0, 0, 10.75f, 12.25f},  {0.5f, 0.5f, 10, 12},   {-0.25f, 0.5f, 10.5f, 12.25f},
        {0, 0, 11.0f - 1e-5f, 13.0f - 1e-5f},  // a whole number just missed by float arithmetic
    };
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { page.draw2D(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page at " << c.pageX << ", " << c.pageY << ", picture at " << c.x << ", " << c.y);
        page.x = c.pageX, page.y = c.pageY;
        s.x = c.x, s.y = c.y;
        gltest::Pixels p = scenetest::drawAndRead(world);
        const int x0 = (int)std::floor(c.pageX + c.x + 1e-3f), y0 = (int)std::floor(c.pageY + c.y + 1e-3f);
        int wrong = 0;
        std::string first;
        for (int y = y0 - 2; y < y0 + PH + 2; y++)
            for (int x = x0 - 2; x < x0 + PW + 2; x++) {
                const bool inside = x >= x0 && x < x0 + PW && y >= y0 && y < y0 + PH;
                const int i = x - x0, j = y - y0;
                const bool ok = inside ? scenetest::near(p.at(x, y), 40 + 20 * i, 60 + 25 * j, 250, 1)
                                       : scenetest::near(p.at(x, y), 38, 38, 38);
                if (!ok && wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
            }
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
    }
    page.removeChild(&s, 1);
}

}  // namespace
