// Stretchable nine-part frames, tiled backgrounds clipped to their rectangle, momentum scrolling.
#include <gtest/gtest.h>

#include <cmath>

#include "testsupport/SceneTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/GLES1.h"
#include "scene/RepeatingSprite.h"
#include "scene/ScrollState.h"
#include "scene/WorldObject.h"

namespace {

using testsupport::fillPixels;

GrowString picture(const char* name, int w, int h, const std::function<void(int, int, unsigned char*)>& f)
{
    scenetest::installImageLoader();
    FlexImage<unsigned char> image;
    fillPixels(image, w, h, 4, f);
    return GrowString(scenetest::writePicture(name, image).c_str());
}

struct Size {
    float w, h;
};
Size onScreen(const Sprite* s) { return {s->width * s->scale, s->height * s->scale}; }

TEST(SceneExpandable, NinePartGeometry)
{
    REQUIRE_GL(16, 16);
    GrowString bar = picture("bar_atlas.png", 640, 128, [](int, int, unsigned char* px) {
        px[0] = px[1] = px[2] = px[3] = 255;
    });
    ExpandableSprite e(bar, 0, 10, 640, 97);
    // c1 = 213, c2 = 426, r1 = 32, r2 = 64: columns 213, 213, 214; rows 32, 32, 33.
    struct Part {
        const Sprite* s;
        int w, h;
    };
    const Part parts[] = {{e.bottomLeft, 213, 32}, {e.bottomRight, 214, 32}, {e.topLeft, 213, 33},
                          {e.topRight, 214, 33},   {e.bottom, 213, 32},      {e.top, 213, 33},
                          {e.left, 213, 32},       {e.right, 214, 32},       {e.centre, 213, 32}};
    for (const Part& p : parts) {
        EXPECT_EQ(onScreen(p.s).w, p.w);
        EXPECT_EQ(onScreen(p.s).h, p.h);
    }
    ASSERT_EQ(e.parts.numThings, 9);
    EXPECT_EQ(e.parts[0], e.bottomLeft);
    EXPECT_EQ(e.parts[8], e.centre);
    EXPECT_EQ(e.minWidth, 428);
    EXPECT_EQ(e.minHeight, 66);
    EXPECT_EQ(e.naturalWidth, 640);
    EXPECT_EQ(e.currentHeight, 97);
    // The centre part's rectangle: (213, 10 + 32, 213, 32); its t0 is (128 - (42 + 32)) / 128.
    EXPECT_FLOAT_EQ(e.centre->frames[0].graphic->texCoords[1], (128.0f - 74) / 128);

    struct Resize {
        float scale;
        int w, h;
        int currentW, currentH, middleW;
    };
    const Resize cases[] = {
        {1, 100, 97, 428, 97, 1},      // the minimum width wins
        {0.5f, 640, 97, 1280, 194, 853},
        {1, 1000, 10, 1000, 66, 573},  // and the minimum height
    };
    for (const Resize& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
        e.scale = c.scale;
        e.setSize(c.w, c.h);
        EXPECT_EQ(e.currentWidth, c.currentW);
        EXPECT_EQ(e.currentHeight, c.currentH);
        EXPECT_EQ(onScreen(e.top).w, c.middleW);
        EXPECT_EQ(onScreen(e.centre).w, c.middleW);
        // Corners unscaled, parts edge to edge.
        EXPECT_EQ(onScreen(e.topLeft).w, 213);
        EXPECT_EQ(onScreen(e.bottomRight).h, 32);
        EXPECT_EQ(e.topRight->x + onScreen(e.topRight).w, c.currentW);
        EXPECT_EQ(e.bottomRight->y + onScreen(e.bottomRight).h, c.currentH);
        EXPECT_EQ(e.centre->x, 213);
        EXPECT_EQ(e.centre->y, 33);
    }
}

// Owners keep a frame's on-screen height by handing it back as (int)(current height x scale)
// while they change its width (the bars, the slider track, the bubble title at every layout or
// slide step). At scales whose products are not whole numbers that round must not lose a unit:
// a bar laid out a hundred times keeps the height of its first layout. Sprites handed their own
// on-screen size back keep it the same way.
TEST(SceneExpandable, SizeReadBackIsKeptAtEveryScale)
{
    REQUIRE_GL(16, 16);
    GrowString bar = picture("bar_atlas_2.png", 640, 128, [](int, int, unsigned char* px) {
        px[0] = px[1] = px[2] = px[3] = 255;
    });
    for (float scale : {0.5f, 0.55f, 0.75f, 1.0f, 1.1f, 1.25f, 1.65f, 1.85f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        ExpandableSprite e(bar, 0, 10, 640, 97);
        e.scale = scale;
        const int shownHeight = (int)(e.currentHeight * scale);
        e.setSize(700, shownHeight);
        const int firstHeight = e.currentHeight, firstWidth = e.currentWidth;
        EXPECT_GE(e.currentHeight, 96);  // a whole unit at most from the region's 97
        for (int i = 0; i < 100; i++) e.setSize(700, (int)(e.currentHeight * e.scale));
        EXPECT_EQ(e.currentHeight, firstHeight);
        EXPECT_EQ(e.currentWidth, firstWidth);
        EXPECT_EQ((int)(e.currentHeight * e.scale), shownHeight);

        Sprite shadow(bar, 0, 0, 50, 90);
        shadow.scale = scale;
        shadow.setSize(50 * scale, 960);
        const float shownWidth = shadow.width * shadow.scale;
        for (int i = 0; i < 100; i++) shadow.setSize(shadow.width * shadow.scale, 960);
        EXPECT_EQ(shadow.width * shadow.scale, shownWidth);
        EXPECT_EQ(shadow.width, 50);
    }
}

// Nine cells of 10 x 10 in distinct colours; stretched to 100 x 60 the corners stay 10 x 10. In a
// page at a fractional position the frame lands on the whole pixel below it, its parts still
// meeting without a seam.
TEST(SceneExpandable, StretchedFrameKeepsItsCornersUnscaled)
{
    const int W = 120, H = 80;
    REQUIRE_GL(W, H);
    static const unsigned char colours[3][3][3] = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
        {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}},
        {{255, 255, 255}, {128, 0, 0}, {0, 128, 0}},
    };  // [row from the top][column]
    GrowString cells = picture("nine_cells.png", 32, 32, [](int x, int y, unsigned char* px) {
        px[0] = px[1] = px[2] = 0, px[3] = 255;
        if (x < 30 && y >= 2) {
            const unsigned char* c = colours[(y - 2) / 10][x / 10];
            px[0] = c[0], px[1] = c[1], px[2] = c[2];
        }
    });
    ExpandableSprite frame(cells, 0, 0, 30, 30);
    frame.x = 5, frame.y = 7;
    frame.setSize(100, 60);
    WorldObjectPage page;
    page.addChild(&frame, 0);
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { page.draw2D(); };
    for (const float offset : {0.0f, 0.5f, 0.25f}) {
        SCOPED_TRACE(testing::Message() << "page at " << offset << ", " << offset);
        page.x = page.y = offset;
        gltest::Pixels p = scenetest::drawAndRead(world);
        if (offset == 0) scenetest::keepPicture(p, "nine_part_frame");
        // Column and row bands on screen: corners 10 wide / high, the middle stretched.
        const int colStart[3] = {5, 15, 95}, colEnd[3] = {15, 95, 105};
        const int rowStart[3] = {7, 17, 57}, rowEnd[3] = {17, 57, 67};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                const unsigned char* want = colours[r][c];
                // A stretched part may blend with its neighbour on its one-pixel rim (the texture's
                // linear minification filter); the corners are exact to the pixel.
                int rim = (r == 1 || c == 1) ? 1 : 0;
                for (int y = rowStart[r] + rim; y < rowEnd[r] - rim; y++)
                    for (int x = colStart[c] + rim; x < colEnd[c] - rim; x++)
                        ASSERT_TRUE(scenetest::near(p.at(x, y), want[0], want[1], want[2]))
                            << "cell " << r << ", " << c << " at " << x << ", " << y;
            }
        // Between the parts' bands: the neighbour's colour or a blend of the two, never the page.
        for (int y = 7; y < 67; y++)
            for (int x = 5; x < 105; x++) ASSERT_FALSE(scenetest::near(p.at(x, y), 38, 38, 38)) << x << ", " << y;
        EXPECT_TRUE(scenetest::near(p.at(4, 7), 38, 38, 38));
        EXPECT_TRUE(scenetest::near(p.at(105, 66), 38, 38, 38));
        EXPECT_TRUE(scenetest::near(p.at(104, 67), 38, 38, 38));
    }
    page.removeChild(&frame, 0);
}

TEST(SceneRepeating, LayoutCoversTheAreaInPatternSteps)
{
    REQUIRE_GL(16, 16);
    GrowString pattern = picture("pattern256.png", 256, 256, [](int, int, unsigned char* px) {
        px[0] = px[1] = px[2] = px[3] = 255;
    });
    RepeatingSprite bg(pattern, -1, -1, -1, -1);
    bg.scale = 0.5f;
    bg.layoutTiles(640, 960);
    EXPECT_EQ(bg.width, 640);
    EXPECT_EQ(bg.height, 960);
    ASSERT_EQ(bg.tiles.numThings, 40);  // 5 columns x 8 rows over the local 1280 x 1920
    EXPECT_EQ(bg.tileOffsets[0], 0);
    EXPECT_EQ(bg.tileOffsets[1], 0);
    EXPECT_EQ(bg.tileOffsets[2], 256);
    EXPECT_EQ(bg.tileOffsets[78], 1024);
    EXPECT_EQ(bg.tileOffsets[79], 1792);
    Graphic2D* copy = bg.tiles[7];
    EXPECT_NE(copy->material, bg.tile->material);  // a material of its own ...
    EXPECT_EQ(copy->material->texture0, bg.tile->material->texture0);  // ... on the same texture
    EXPECT_EQ(copy->width, 256);
    EXPECT_EQ(copy->vertices.numThings, 12);

    bg.layoutTiles(100, 0);  // no rows
    EXPECT_EQ(bg.tiles.numThings, 0);
    bg.layoutTiles(0, 100);  // no columns
    EXPECT_EQ(bg.tiles.numThings, 0);
    bg.setPosition(3, 4);
    EXPECT_EQ(bg.x, 3);
    EXPECT_EQ(bg.y, 4);
}

// Tiles of 8 x 8 over 20 x H: three columns reach 24, the scissor box stops them at 20.
TEST(SceneRepeating, TiledBackgroundStaysInsideItsRectangle)
{
    const int W = 40, H = 30;
    REQUIRE_GL(W, H);
    GrowString tile = picture("tile8.png", 8, 8, [](int x, int y, unsigned char* px) {
        bool dark = (x < 4) != (y < 4);
        px[0] = dark ? 128 : 255, px[1] = 0, px[2] = 0, px[3] = 255;
    });
    RepeatingSprite bg(tile, -1, -1, -1, -1);
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { bg.draw2D(); };

    gltest::Pixels once = scenetest::drawAndRead(world);  // before the layout: the pattern once
    EXPECT_TRUE(scenetest::near(once.at(7, 7), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(once.at(8, 0), 38, 38, 38));

    bg.layoutTiles(20, H);
    ASSERT_EQ(bg.tiles.numThings, 3 * 4);
    gltest::Pixels p = scenetest::drawAndRead(world);
    scenetest::keepPicture(p, "tiled_background");
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* px = p.at(x, y);
            if (x >= 20) {
                ASSERT_TRUE(scenetest::near(px, 38, 38, 38)) << x << ", " << y;
                continue;
            }
            bool dark = ((x % 8) < 4) != ((y % 8) < 4);
            ASSERT_TRUE(scenetest::near(px, dark ? 128 : 255, 0, 0)) << x << ", " << y;
        }
    GLboolean scissor = GL_TRUE;
    glGetBooleanv(GL_SCISSOR_TEST, &scissor);
    EXPECT_EQ(scissor, GL_FALSE);
}

// The momentum examples need an overscroll band to reach past the ends; they run with the menu
// page's 100. With no band the position is clamped to the range at once.
TEST(SceneScroll, MomentumStep)
{
    struct Case {
        const char* what;
        int position, maxPosition, overscroll;
        float velocity, dt;
        int wantPosition;
        float wantVelocity;
    };
    const float step = 1.0f / 60;
    const Case cases[] = {
        {"at rest inside", 30, 100, 100, 0, step, 30, 0},
        {"spring back from before the start", -50, 100, 100, 0, step, -43, 6.5f},
        {"spring back from past the end", 105, 100, 100, 0, step, 104, -1},
        {"coasting inside", 30, 100, 100, 10, step, 39, 9.5f},
        {"braking outward inside the band", -20, 100, 100, -5, step, -22, -5 * 0.95f + 0.13f * 20},
        {"spring back finishes", -3, 100, 100, 0, step, -2, 1},
        {"slow drift stops", 30, 100, 100, 0.5f, step, 30, 0},
        {"no band: clamped", -50, 100, 0, 0, step, 0, 6.5f},
        {"two steps at once", 30, 100, 100, 10, 2 * step, 39, 10 * 0.95f * 0.95f},
        {"runaway velocity", 30, 100, 100, 1e30f, step, 200, 0.95e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollState s;
        s.position = c.position;
        s.maxPosition = c.maxPosition;
        s.overscroll = c.overscroll;
        s.velocity = c.velocity;
        applyScrollMomentum(s, c.dt);
        EXPECT_EQ(s.position, c.wantPosition);
        EXPECT_NEAR(s.velocity, c.wantVelocity, std::fabs(c.wantVelocity) * 1e-5 + 1e-5);
    }
}

}  // namespace
