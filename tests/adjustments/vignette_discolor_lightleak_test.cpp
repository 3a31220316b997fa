// Vignette, Discolor and Lightleak: worked examples, the content area inside insets, the guarded
// Radius 0, and the leak's colours drawn from its Variation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SampleChecks.h"
#include "adjustments/VignetteDiscolorLightLeak.h"

using adjcases::fillTestTile;
using testsupport::allFinite;
using testsupport::sameSamples;

namespace {

float at(const FlexImage<float>& im, int x, int y, int c = 0) {
    return im.data[(static_cast<size_t>(y) * im.width + x) * im.channels + c];
}

}  // namespace

TEST(Vignette, WorkedExamples) {
    struct Row {
        float amount, sharpness, radius;
        int x, y;  // on a 100 x 100 grey-200 tile without context (centre 50, 50)
        float expected;
        float tolerance;
    };
    const float e50 = 1.0f / powf(0.5f, 1.68f);
    const Row rows[] = {
        {1.0f, 50.0f, 1.0f, 0, 0, 53.18f, 0.01f},  // the corner, d = 0.5
        {1.0f, 50.0f, 1.0f, 50, 50, 200.0f, 0.0f},  // the centre never changes
        {0.5f, 50.0f, 1.0f, 0, 0, 200.0f - 0.5f * 255.0f * (1.0f - 0.5f * powf(0.95f, e50)), 0.01f},
        {-1.0f, 50.0f, 1.0f, 0, 0, 255.0f, 0.0f},  // a negative Amount lightens
        {1.0f, 50.0f, 0.0f, 50, 50, 200.0f, 0.0f},  // Radius 0: the centre still unchanged
        {1.0f, 50.0f, 0.0f, 51, 50, 0.0f, 0.0f},    // every other pixel loses Amount x 255
        {0.2f, 50.0f, 0.0f, 0, 99, 200.0f - 51.0f, 1e-4f},
        // Sharpness 0: a linear ramp, shape = 1.05 d; at (50, 20) d = 30 / 141.42.
        {1.0f, 0.0f, 1.0f, 50, 20, 200.0f - 255.0f * (0.5f * 2.1f * (30.0f / sqrtf(20000.0f))), 0.01f},
        // Sharpness 100: a hard edge at u = 0.5 (d = 0.476, 67.3 pixels from the centre).
        {1.0f, 100.0f, 1.0f, 5, 5, 200.0f, 0.0f},
        {1.0f, 100.0f, 1.0f, 0, 0, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        ImageModVignette vignette(row.amount, row.sharpness, row.radius);
        FlexImage<float> tile;
        testsupport::fillFlat(tile, 100, 100, 3, 200.0f);
        vignette.apply(&tile, nullptr);
        EXPECT_TRUE(allFinite(tile));
        EXPECT_NEAR(at(tile, row.x, row.y), row.expected, row.tolerance)
            << row.amount << " " << row.sharpness << " " << row.radius << " (" << row.x << ", "
            << row.y << ")";
    }
}

TEST(Vignette, PlacedAndScaledByTheContentInsideTheInsets) {
    // A 140 x 100 canvas with a border of 40 on the left: the same vignette over the 100 x 100
    // photo inside it equals the vignette of the photo alone.
    ImageModVignette vignette(0.8f, 40.0f, 0.9f);
    FlexImage<float> alone;
    fillTestTile(alone, 100, 100);
    FlexImage<float> canvas;
    canvas.resize(140, 100, 3);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            for (int c = 0; c < 3; c++) canvas.data[(y * 140 + x + 40) * 3 + c] = at(alone, x, y, c);
    TileContext context;
    context.pictureWidth = 140;
    context.pictureHeight = 100;
    context.insets[0] = 40;
    vignette.apply(&alone, nullptr);
    vignette.apply(&canvas, &context);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) ASSERT_EQ(at(canvas, x + 40, y), at(alone, x, y));
}

TEST(Discolor, ScaleAndStretchAndColourRules) {
    // Amount 0: unchanged; a grey colour (127.5) changes nothing either (k = 0).
    FlexImage<float> tile, before;
    fillTestTile(tile, 40, 30);
    copyImage(before, tile, true);
    ImageModDiscolor none(makeColor(255, 127, 0), 0.0f, 0.0f, 1.0f, 1.0f);
    none.apply(&tile, nullptr);
    EXPECT_TRUE(sameSamples(tile, before));
    ImageModDiscolor grey(makeColor(127.5f, 127.5f, 127.5f), 1.0f, 0.0f, 1.0f, 1.0f);
    grey.apply(&tile, nullptr);
    EXPECT_TRUE(sameSamples(tile, before));

    // The default colour (255, 127, 0): red moves toward white, green barely darkens, blue toward
    // black, in proportion to the local weight; results stay in range.
    ImageModDiscolor discolor(makeColor(255, 127, 0), 1.0f, 0.0f, 1.0f, 1.0f);
    FlexImage<float> g;
    testsupport::fillFlat(g, 200, 50, 3, 100.0f);
    discolor.apply(&g, nullptr);
    bool moved = false;
    for (int i = 0; i < 200 * 50; i++) {
        const float r = g.data[i * 3], gr = g.data[i * 3 + 1], b = g.data[i * 3 + 2];
        ASSERT_GE(r, 100.0f);
        ASSERT_LE(gr, 100.0f);
        ASSERT_LE(b, 100.0f);
        // The same weight s acts on all three: (r - 100) / 155 = s k_r, (100 - b) / 100 = s.
        const float s = (100.0f - b) / 100.0f;
        ASSERT_NEAR(r, 100.0f + 155.0f * s, 1e-3f);
        if (s > 0.1f) moved = true;
    }
    EXPECT_TRUE(moved);

    // Scale 2 counts as 1.9999: a far finer pattern than Scale 1 (neighbours differ more).
    auto roughness = [](float scale) {
        ImageModDiscolor d(makeColor(255, 127, 0), 1.0f, 0.0f, scale, 1.0f);
        FlexImage<float> t;
        testsupport::fillFlat(t, 300, 1, 3, 100.0f);
        d.apply(&t, nullptr);
        float total = 0.0f;
        for (int x = 1; x < 300; x++) total += std::fabs(t.data[x * 3 + 2] - t.data[(x - 1) * 3 + 2]);
        return total;
    };
    EXPECT_GT(roughness(2.0f), 20.0f * roughness(1.0f));
}

TEST(Discolor, OffsetMovesThePatternByContentWidths) {
    // 0.03 content widths per unit: on a 100-pixel content width, Offset 10 lies 12 pixels to the
    // right of Offset 6 (the shifts -450 and -462 are whole numbers there).
    ImageModDiscolor a(makeColor(255, 127, 0), 1.0f, 6.0f, 1.0f, 1.0f);
    ImageModDiscolor b(makeColor(255, 127, 0), 1.0f, 10.0f, 1.0f, 1.0f);
    FlexImage<float> ta, tb;
    testsupport::fillFlat(ta, 100, 3, 3, 100.0f);
    testsupport::fillFlat(tb, 100, 3, 3, 100.0f);
    a.apply(&ta, nullptr);
    b.apply(&tb, nullptr);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 88; x++) ASSERT_EQ(at(tb, x + 12, y, 2), at(ta, x, y, 2)) << x;
}

TEST(Discolor, TilesAgreeWithTheWholePictureAtAnyOffset) {
    // The column shift is fixed once for the whole picture, then moved to the tile, also for
    // offsets where the per-tile truncation would round differently.
    for (float offset : {0.0f, -150.0f, -160.37f, 33.3f, 1e9f}) {
        ImageModDiscolor d(makeColor(30, 200, 250), 1.0f, offset, 1.3f, 0.7f);
        FlexImage<float> whole;
        fillTestTile(whole, 101, 41);
        FlexImage<float> original;
        copyImage(original, whole, true);
        TileContext wctx;
        wctx.pictureWidth = 101;
        wctx.pictureHeight = 41;
        wctx.insets[0] = 7;
        wctx.insets[2] = 3;
        d.apply(&whole, &wctx);
        for (int tx : {0, 13, 50, 77}) {
            FlexImage<float> tile;
            tile.resize(24, 41, 3);
            for (int y = 0; y < 41; y++)
                for (int x = 0; x < 24; x++)
                    for (int c = 0; c < 3; c++)
                        tile.data[(y * 24 + x) * 3 + c] = at(original, x + tx, y, c);
            TileContext ctx = wctx;
            ctx.tileX = tx;
            d.apply(&tile, &ctx);
            for (int y = 0; y < 41; y++)
                for (int x = 0; x < 24; x++)
                    ASSERT_EQ(at(tile, x, y, 1), at(whole, x + tx, y, 1)) << offset << " " << tx;
        }
    }
}

TEST(Lightleak, VariationDrawsColourStrengthAndShape) {
    ImageModLightleak leak;
    EXPECT_STREQ(leak.variables.theArray[1]->name.c_str(), "Variation");
    EXPECT_STREQ(leak.variables.theArray[1]->label.c_str(), "Remix");
    EXPECT_EQ(leak.getVariationVariables().numThings, 1);
    // Variation 0: colour about (241.97, 135.89, 109.20), strength about 0.8027 x Amount, stretch
    // about 0.1984, scale 1.45, offset 248.75.
    leak.variables.theArray[0]->value = 0.6f;
    ImageModDiscolor expected(makeColor(241.97f, 135.89f, 109.20f), 0.8027f * 0.6f, 248.75f, 1.45f,
                              0.1984f);
    TileContext context = testsupport::tileContext(400, 300, 120, 80);
    FlexImage<float> a, b;
    fillTestTile(a, 64, 48);
    fillTestTile(b, 64, 48);
    leak.apply(&a, &context);
    expected.apply(&b, &context);
    EXPECT_TRUE(adjcases::samplesNear(std::vector<float>(a.data, a.data + a.sampleCount()),
                                      std::vector<float>(b.data, b.data + b.sampleCount()), 0.1f));
    // The same Variation gives the same leak; another one another.
    FlexImage<float> c;
    fillTestTile(c, 64, 48);
    leak.apply(&c, &context);
    EXPECT_TRUE(sameSamples(a, c));
    leak.variables.theArray[1]->value = 41.0f;
    fillTestTile(c, 64, 48);
    leak.apply(&c, &context);
    EXPECT_FALSE(sameSamples(a, c));
}
