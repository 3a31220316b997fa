// The cross colour in eight lanes gives the plain loop's bits on hostile samples, for several
// amounts and variations, alone and inside the older Mono chain, with a remainder after the lanes.
#include <gtest/gtest.h>

#include "tests/adjustments/colour_lanes_support.h"
#include "styles/MonoColorcross.h"

using colourlanes::fillHostileTile;
using colourlanes::lanesEqualPlain;

TEST(ColorcrossLanes, EightLanesEqualThePlainLoop) {
    const float amounts[] = {1.0f, 0.121f, 0.5f, -0.3f};
    const float variations[] = {0.0f, 13670.0f, 37.25f, -5.0f};
    const int widths[] = {37, 8, 5, 64};
    for (float amount : amounts)
        for (float variation : variations)
            for (int width : widths) {
                FlexImage<float> tile;
                fillHostileTile(tile, width, 7);
                ImageModColorcross cross(amount, variation);
                EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) {
                    applyColorcross(cross.variables, image);
                })) << "amount " << amount << " variation " << variation << " width " << width;
            }
}

TEST(ColorcrossLanes, OlderMonoChainAndFourChannelsEqualThePlainLoop) {
    ImageModMono mono(0.8f, 12.0f);
    mono.version = 1;  // cross colour, desaturation and luminance contrast
    FlexImage<float> tile;
    fillHostileTile(tile, 45, 9);
    EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) { mono.apply(image, nullptr); }));

    ImageModColorcross cross(0.7f, 3.0f);
    fillHostileTile(tile, 19, 6, 4);
    EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) {
        applyColorcross(cross.variables, image);
    }));
}
