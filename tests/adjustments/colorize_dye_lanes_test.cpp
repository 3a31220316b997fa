// Colouring by method and Dye on their fast paths give the plain loops' bits on hostile samples:
// every method and version, colours on both sides of 127.5 and on it, a region curve whose value
// is exactly 0.5 (a strength of zero leaves the pixel as it was), widths with a remainder, and
// four-channel tiles on the plain loops.
#include <gtest/gtest.h>

#include "adjustments/ColorizeMethod.h"
#include "adjustments/Dye.h"
#include "colour_lanes_support.h"

using colourlanes::fillHostileTile;
using colourlanes::lanesEqualPlain;

TEST(ColorizeLanes, EveryMethodEqualsThePlainLoop) {
    const Curve regions[] = {curveFromText("0 .5 .5 .6 1 .5"), curveFromText("0 0.578261 0.302174 0.543478 0.517391 0.491304 1 0.5"),
                             curveFromText("0 .5 1 .5"), curveFromText("0 0 1 1")};
    const ColorRGBA colours[] = {makeColor(255.0f, 101.576775f, 0.0f, 255.0f),
                                 makeColor(127.5f, 30.0f, 200.0f, 255.0f),
                                 makeColor(101.35805f, 223.7937f, 76.561005f, 255.0f)};
    for (int method = 0; method <= 6; method++)
        for (int version : {1, 2})
            for (const Curve& region : regions)
                for (const ColorRGBA& colour : colours)
                    for (float amount : {1.0f, 0.37f})
                        for (int channels : {3, 4}) {
                            FlexImage<float> tile;
                            fillHostileTile(tile, channels == 3 ? 29 : 13, 5, channels);
                            ASSERT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) {
                                colorizeByMethod(region, colour, amount, method, version, image);
                            })) << "method " << method << " version " << version << " colour "
                                << colour.r << " amount " << amount << ", " << channels << " channels";
                        }
}

TEST(DyeLanes, BothVersionsEqualThePerPixelForm) {
    // applyDye works out the colour's hue once; the per-pixel forms are the reference.
    const ColorRGBA colours[] = {makeColor(255.0f, 212.925f, 178.5f, 255.0f), makeColor(40.0f, 90.0f, 250.0f, 255.0f),
                                 makeColor(128.0f, 128.0f, 128.0f, 255.0f),  // grey: saturation 0
                                 makeColor(0.0f, 0.0f, 0.0f, 255.0f), makeColor(255.0f, 0.0f, 30.0f, 255.0f)};
    for (int version : {1, 2})
        for (const ColorRGBA& colour : colours)
            for (float amount : {1.0f, 0.45f})
                for (int channels : {3, 4}) {
                    FlexImage<float> tile, expected;
                    fillHostileTile(tile, 37, 9, channels);
                    copyImage(expected, tile, true);
                    ImageModDye dye(version, colour, amount);
                    dye.apply(&tile, nullptr);
                    float* pixel = expected.data;
                    for (int i = 0; i < 37 * 9; i++, pixel += channels) {
                        if (version == 2)
                            dyePixel(expected, pixel, colour.r, colour.g, colour.b, amount);
                        else
                            dyePixelLegacy(expected, pixel, colour.r, colour.g, colour.b, amount);
                    }
                    ASSERT_EQ(std::memcmp(tile.data, expected.data, tile.sampleCount() * sizeof(float)), 0)
                        << "version " << version << " colour " << colour.r << " " << colour.g << " "
                        << colour.b << ", " << channels << " channels";
                }
}
