// Plastic and Hipster: one chain for every version; Plastic's crimson shadows and green
// highlights under a dark vignette, Hipster's remix-driven colouring.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "styles/PlasticHipster.h"

using looktest::pixelAt;

TEST(PlasticHipster, EveryVersionRunsTheSameChain) {
    for (float v : {0.0f, 1.0f, 58.5f, -2500.0f}) {
        looktest::expectSameOutputForVersions(ImageModPlastic(), {1, 2, 7, 0}, 0.9f, v);
        looktest::expectSameOutputForVersions(ImageModHipster(), {1, 2, 7, 0}, 0.9f, v);
    }
}

TEST(Plastic, CrimsonShadowsGreenHighlightsDarkCorners) {
    ImageModPlastic look;
    struct Case {
        float grey;
        bool redAboveGreen;
    };
    for (Case c : {Case{0.0f, true}, Case{30.0f, true}, Case{128.0f, false}, Case{230.0f, false}}) {
        FlexImage<float> tile;
        testsupport::fillColour(tile, 61, 41, c.grey, c.grey, c.grey);
        look.apply(&tile, nullptr);
        const float* centre = pixelAt(tile, 30, 20);
        if (c.redAboveGreen)
            EXPECT_GT(centre[0], centre[1] + 10.0f) << c.grey;
        else
            EXPECT_GT(centre[1], centre[0] + 10.0f) << c.grey;
        if (c.grey > 0.0f) {
            EXPECT_LT(pixelAt(tile, 0, 0)[1], centre[1]) << c.grey;
        }
    }
}

TEST(Hipster, ColouringHueFollowsTheRemix) {
    // A mid grey takes a different cast at each remix, always the same one for the same value.
    auto centreOf = [](float v) {
        ImageModHipster look;
        look.variables.theArray[1]->value = v;
        FlexImage<float> tile;
        testsupport::fillColour(tile, 21, 21, 128, 128, 128);
        look.apply(&tile, nullptr);
        const float* p = pixelAt(tile, 10, 10);
        return std::vector<float>(p, p + 3);
    };
    std::vector<float> a = centreOf(0.0f), b = centreOf(40.0f), again = centreOf(0.0f);
    EXPECT_EQ(a, again);
    float difference = 0;
    for (int c = 0; c < 3; c++) difference += std::fabs(a[c] - b[c]);
    EXPECT_GT(difference, 5.0f);
}
