// Small helpers for the tests of the versioned looks: a look applied with a given version,
// Amount and Variation to the shared sample tile, and comparisons of the results.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "LookTestSupport.h"
#include "engine/ColorSpace.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"

namespace lookcheck {

using Samples = std::vector<float>;
using testsupport::largestDifference;
using testsupport::samplesOf;

// The samples of the sample tile (width x height, three channels) after the look with that version, Amount and
// Variation; placed at (tileX, tileY) of a pictureWidth x pictureHeight picture when a picture
// size is given, else applied as the whole picture.
inline Samples applied(const ImageMod& look, int version, float amount, float variation,
                                int width = 40, int height = 28, int pictureWidth = 0,
                                int pictureHeight = 0, int tileX = 0, int tileY = 0) {
    auto copy = looktest::lookCopy(look, version, amount, variation);
    FlexImage<float> tile;
    looktest::fillLookTile(tile, width, height);
    if (pictureWidth > 0) {
        TileContext context = testsupport::tileContext(pictureWidth, pictureHeight, tileX, tileY);
        copy->apply(&tile, &context);
    } else {
        copy->apply(&tile, nullptr);
    }
    return samplesOf(tile);
}

// Bit-identical results of two versions (same Amount and Variation).
inline void expectSameForVersions(const ImageMod& look, int first, int second, float amount,
                                  float variation) {
    EXPECT_TRUE(applied(look, first, amount, variation) == applied(look, second, amount, variation))
        << look.typeName.c_str() << " versions " << first << " and " << second << ", V "
        << variation;
}

// Clearly different results (some sample moves by more than a rounding).
inline void expectDifferentForVersions(const ImageMod& look, int first, int second, float amount,
                                       float variation) {
    EXPECT_GT(largestDifference(applied(look, first, amount, variation),
                                applied(look, second, amount, variation)),
              0.5f)
        << look.typeName.c_str() << " versions " << first << " and " << second << ", V "
        << variation;
}

// Hue in degrees of a colour.
inline float hueOf(const ColorRGBA& c, float* saturation = nullptr, float* value = nullptr) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, c.r, c.g, c.b);
    if (saturation) *saturation = s;
    if (value) *value = v;
    return h;
}

// Smallest distance between two hues in degrees.
inline float hueDistance(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Remix values across the remix range and a few beyond it.
inline std::vector<float> remixSweep() {
    std::vector<float> values;
    for (float v = -5000.0f; v <= 5000.0f; v += 13.37f) values.push_back(v);
    for (float v : {0.0f, 100.0f, 12345.5f, -98765.0f}) values.push_back(v);
    return values;
}

}  // namespace lookcheck
