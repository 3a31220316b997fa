// Dynamics: the overlay and luminance methods against known local levels, and the member blur
// with its margin.
#include <gtest/gtest.h>

#include "adjustments/Dynamics.h"
#include "SampleChecks.h"

using adjcases::fillTestTile;
using testsupport::fillColour;  // a tile of one colour: its blurred neighbourhood is that colour everywhere
using testsupport::sameSamples;

TEST(Dynamics, OverlayWorkedExamples) {
    // With the member blur rebuilt from Radius 0 the local level is each pixel's own luma; on a
    // uniform grey tile the level is that grey at any radius.
    struct Row {
        float amount;
        float level;   // the tile's grey, which is its own local level
        float sample;  // the probe sample on a pixel of that luma
        float expected;
    };
    // Grey pixels: the level equals the sample itself.
    const Row rows[] = {
        {100.0f, 127.5f, 127.5f, 127.5f},  // mid-grey neighbourhood: unchanged
        {37.0f, 127.5f, 127.5f, 127.5f},
        {100.0f, 255.0f, 255.0f, 255.0f},  // 2v - 255
        {100.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        ImageModDynamics dynamics;
        dynamics.variables.theArray[0]->value = row.amount;
        FlexImage<float> tile;
        fillColour(tile, 9, 9, row.level, row.level, row.level);
        dynamics.apply(&tile, nullptr);
        EXPECT_NEAR(tile.data[40 * 3], row.expected, 1e-3f) << row.amount << " " << row.level;
    }

    ImageModDynamics dynamics;
    dynamics.variables.theArray[0]->value = 100.0f;
    dynamics.variables.theArray[1]->value = 0.0f;
    dynamics.variablesChanged();  // no blur: Lb is each pixel's own luma
    // (255, 255, 255): Lb 255, B 0: 255 stays 255 (2v - 255). (0, 0, 0): Lb 0, B 255: 0 stays 0.
    // (127.5, 127.5, 127.5): unchanged.
    FlexImage<float> tile;
    tile.resize(3, 1, 3);
    const float in[9] = {255, 255, 255, 0, 0, 0, 127.5f, 127.5f, 127.5f};
    for (int i = 0; i < 9; i++) tile.data[i] = in[i];
    dynamics.apply(&tile, nullptr);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(tile.data[i], in[i], 1e-3f) << i;
}

TEST(Dynamics, OverlayWithKnownLevels) {
    // The overlay formula itself, on pixels whose blurred level is fixed by a uniform surround:
    // a 3 x 3 tile of level L with a member blur of radius 0 gives Lb = luma of the pixel itself,
    // so probe pixels are built with the wanted luma and differing channels.
    ImageModDynamics dynamics;
    dynamics.variables.theArray[0]->value = 100.0f;
    dynamics.variables.theArray[1]->value = 0.0f;
    dynamics.variablesChanged();
    struct Row {
        float r, g, b;
        float lb;
    };
    // Pixels of luma 255 cannot have channels other than 255; use luma 0.59 g + 0.3 r + 0.11 b.
    for (Row row : {Row{200.0f, 120.0f, 40.0f, 0.0f}, Row{10.0f, 240.0f, 90.0f, 0.0f}}) {
        row.lb = static_cast<float>(0.59 * row.g + 0.3 * row.r + 0.11 * row.b);
        FlexImage<float> tile;
        tile.resize(1, 1, 3);
        tile.data[0] = row.r, tile.data[1] = row.g, tile.data[2] = row.b;
        dynamics.apply(&tile, nullptr);
        const float B = 127.5f - 1.0f * (row.lb - 127.5f);
        const float in[3] = {row.r, row.g, row.b};
        for (int c = 0; c < 3; c++) {
            float v = in[c];
            float expect = v < 127.5f ? (v + v) * B * kInv255
                                      : 255.0f + (255.0f - B) * ((v - 255.0f) * 2.0f) * kInv255;
            EXPECT_NEAR(tile.data[c], expect, 1e-3f);
        }
    }
}

TEST(Dynamics, OverlayInAWhiteAndABlackSurround) {
    // A probe pixel in a uniform surround, on the class itself. The tile lies inside a 3000 x 2000
    // picture, so the member blur (Amount 50) reaches 23 pixels and the probe's own share of its
    // local level is small: the level is the surround's within about 0.2. At Amount 100 a white
    // surround turns 100 into 0 and 200 into 145 (2v - 255), a black one 100 into 200 (2v) and
    // 200 into 255.
    struct Row {
        float surround, probe, expected;
    };
    const Row rows[] = {{255, 100, 0}, {255, 200, 145}, {0, 100, 200}, {0, 200, 255}};
    ImageModDynamics dynamics;
    dynamics.variables.theArray[0]->value = 100.0f;
    ASSERT_EQ(dynamics.getTileMargin(3000, 2000, 1.0f), 23);
    TileContext context = testsupport::tileContext(3000, 2000, 1400, 900);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.probe) + " in " + std::to_string(row.surround));
        FlexImage<float> tile;
        fillColour(tile, 61, 61, row.surround, row.surround, row.surround);
        float* probe = tile.data + (30 * 61 + 30) * 3;
        probe[0] = probe[1] = probe[2] = row.probe;
        dynamics.apply(&tile, &context);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(probe[c], row.expected, 0.5f);
        // The surround far from the probe keeps its value.
        EXPECT_NEAR(tile.data[0], row.surround, 1e-3f);
    }
}

TEST(Dynamics, LuminanceMethod) {
    ImageModDynamics dynamics;
    dynamics.variables.theArray[0]->value = 60.0f;
    dynamics.variables.theArray[2]->choiceIndex = 1;
    // A uniform tile: every pixel's luma equals its level and is kept (up to the rounding of the
    // blur's weights); black stays black, also at Amount 100.
    for (float grey : {0.0f, 60.0f, 127.5f, 230.0f}) {
        FlexImage<float> tile;
        fillColour(tile, 12, 12, grey, grey, grey);
        dynamics.apply(&tile, nullptr);
        for (size_t i = 0; i < tile.sampleCount(); i++) ASSERT_NEAR(tile.data[i], grey, 1e-3f);
    }
    dynamics.variables.theArray[0]->value = 100.0f;
    FlexImage<float> black;
    fillColour(black, 12, 12, 0, 0, 0);
    dynamics.apply(&black, nullptr);
    for (size_t i = 0; i < black.sampleCount(); i++) ASSERT_EQ(black.data[i], 0.0f);
    // A bright dot on a mid surround goes to luma 255 at Amount 100; a dark one to 0.
    FlexImage<float> tile;
    fillColour(tile, 41, 41, 120, 120, 120);
    float* bright = tile.data + (20 * 41 + 20) * 3;
    bright[0] = bright[1] = bright[2] = 180.0f;
    float* dark = tile.data + (5 * 41 + 5) * 3;
    dark[0] = dark[1] = dark[2] = 60.0f;
    dynamics.apply(&tile, nullptr);
    EXPECT_NEAR(bright[1], 255.0f, 1e-3f);
    EXPECT_NEAR(dark[1], 0.0f, 1e-3f);

    // With no blur (Radius 0 rebuilt) Lb is each pixel's own luma: Luminance changes nothing,
    // Overlay still acts.
    dynamics.variables.theArray[1]->value = 0.0f;
    dynamics.variablesChanged();
    dynamics.variables.theArray[0]->value = 60.0f;
    FlexImage<float> sample, before;
    fillTestTile(sample, 23, 17);
    copyImage(before, sample, true);
    dynamics.apply(&sample, nullptr);
    for (size_t i = 0; i < sample.sampleCount(); i++) ASSERT_NEAR(sample.data[i], before.data[i], 2e-3f);
    dynamics.variables.theArray[2]->choiceIndex = 0;
    dynamics.apply(&sample, nullptr);
    EXPECT_FALSE(sameSamples(sample, before));
}

TEST(Dynamics, MethodBeyondTheListBehavesAsOverlay) {
    for (int method : {2, 7, -1}) {
        ImageModDynamics a, b;
        a.variables.theArray[0]->value = b.variables.theArray[0]->value = 70.0f;
        a.variables.theArray[2]->choiceIndex = method;
        FlexImage<float> ta, tb;
        fillTestTile(ta, 25, 19);
        fillTestTile(tb, 25, 19);
        a.apply(&ta, nullptr);
        b.apply(&tb, nullptr);
        EXPECT_TRUE(sameSamples(ta, tb)) << method;
    }
}

TEST(Dynamics, MemberBlurAndMargin) {
    ImageModDynamics dynamics;
    // A new object's blur was rebuilt from Radius 50: Amount 50, Mix 100, Gaussian, version 1.
    EXPECT_EQ(dynamics.blur.variables.theArray[0]->value, 50.0f);
    EXPECT_EQ(dynamics.blur.variables.theArray[1]->value, 100.0f);
    EXPECT_EQ(dynamics.blur.variables.theArray[2]->choiceIndex, 0);
    EXPECT_EQ(dynamics.blur.version, 1);
    EXPECT_EQ(dynamics.getTileMargin(3000, 2000, 1.0f), 23);
    // Radius alone changes nothing until variablesChanged runs.
    dynamics.variables.theArray[1]->value = 100.0f;
    EXPECT_EQ(dynamics.getTileMargin(3000, 2000, 1.0f), 23);
    dynamics.variablesChanged();
    EXPECT_EQ(dynamics.getTileMargin(3000, 2000, 1.0f), 90);
    dynamics.variables.theArray[1]->value = 20.0f;
    dynamics.variablesChanged();
    EXPECT_EQ(dynamics.blur.variables.theArray[0]->value, 20.0f);
    EXPECT_EQ(dynamics.getTileMargin(3000, 2000, 1.0f), 4);
    // The margin is the member blur's own, the radius its kernel uses.
    EXPECT_EQ(dynamics.getTileMargin(843, 400, 1.0f), blurRadius(20.0f, 0, 843, 400));
    // A copy or a new instance keeps the constructor's blur.
    std::unique_ptr<ImageMod> copy(cloneMod(dynamics));
    EXPECT_EQ(static_cast<ImageModDynamics*>(copy.get())->blur.variables.theArray[0]->value, 50.0f);
    EXPECT_EQ(copy->getTileMargin(3000, 2000, 1.0f), 23);
}

TEST(Dynamics, AmountZeroLeavesTheImage) {
    ImageModDynamics dynamics;
    FlexImage<float> tile, before;
    fillTestTile(tile, 20, 20);
    copyImage(before, tile, true);
    dynamics.apply(&tile, nullptr);
    EXPECT_TRUE(sameSamples(tile, before));
    EXPECT_EQ(dynamics.previewVariables.theArray[0]->value, 50.0f);
}
