// Skater and Poolside: the chains by version, Skater's blur, Poolside's vignette for older
// documents and its lifted black points.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "styles/SkaterPoolside.h"

using looktest::pixelAt;

namespace {

void render(ImageMod& look, int version, FlexImage<float>& tile) {
    look.version = version;
    looktest::fillLookTile(tile, 48, 32);
    look.apply(&tile, nullptr);
}

using looktest::edgeStep;

}  // namespace

TEST(Skater, ChainsByVersion) {
    ImageModSkater look(3);
    FlexImage<float> v1, v4, v0, v2, v3;
    render(look, 1, v1);
    render(look, 4, v4);
    render(look, 0, v0);
    render(look, 2, v2);
    render(look, 3, v3);
    // Every version other than 2 and 3 runs the first-generation grain alike.
    EXPECT_TRUE(looktest::sameSamples(v1, v4));
    EXPECT_TRUE(looktest::sameSamples(v1, v0));
    EXPECT_FALSE(looktest::sameSamples(v1, v2));
    EXPECT_FALSE(looktest::sameSamples(v2, v3));
}

TEST(Skater, OnlyVersionThreeBlurs) {
    ImageModSkater v3(3), v2(2);
    EXPECT_LT(edgeStep(v3), 0.5f * edgeStep(v2));
    // At a small Amount the blur nearly vanishes with b^2.
    ImageModSkater faint(3);
    faint.variables.theArray[0]->value = 0.05f;
    ImageModSkater faint2(2);
    faint2.variables.theArray[0]->value = 0.05f;
    EXPECT_GT(edgeStep(faint), 0.8f * edgeStep(faint2));
}

TEST(Poolside, VignetteOnlyForOlderVersions) {
    for (int version : {2, 1, 3}) {
        ImageModPoolside look(version);
        FlexImage<float> tile;
        testsupport::fillColour(tile, 61, 41, 128, 128, 128);
        look.apply(&tile, nullptr);
        const float* centre = pixelAt(tile, 30, 20);
        const float* corner = pixelAt(tile, 0, 0);
        if (version == 2)
            for (int c = 0; c < 3; c++) EXPECT_EQ(corner[c], centre[c]);
        else
            EXPECT_LT(corner[1], centre[1] - 10.0f) << version;
    }
}

TEST(Poolside, GreenBlackPointRisesOnlyWhenItsRaiseIsPositive) {
    // g = 0.12 cos(0.05617167628191269 x + 0.894) with x = 235.29 + 1.4 V: at V = 20.31 the cosine
    // is -1, so green keeps its identity curve and a black pixel's green is the RGB curve's
    // start 0.110091 * 255 = 28.07; at V = 60.26 the cosine is 1 and green's black point rises
    // by 0.12 before the RGB curve.
    struct Case {
        float v;
        float greenMin, greenMax;
    };
    for (Case c : {Case{20.31f, 27.9f, 28.3f}, Case{60.26f, 60.0f, 90.0f}}) {
        ImageModPoolside look(2);
        look.variables.theArray[1]->value = c.v;
        FlexImage<float> tile;
        testsupport::fillColour(tile, 3, 3, 0, 0, 0);
        look.apply(&tile, nullptr);
        EXPECT_GE(tile.data[1], c.greenMin) << c.v;
        EXPECT_LE(tile.data[1], c.greenMax) << c.v;
    }
}
