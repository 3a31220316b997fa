// Instant: the blur that only version 2 has and the colour filter's colour that stays fully
// saturated.
#include <gtest/gtest.h>

#include "adjustments/BlurSharpen.h"
#include "looks_versioned_support.h"
#include "styles/Instant.h"

TEST(Instant, VersionTwoEndsWithTheBlur) {
    ImageModInstant instant(2);
    for (float a : {1.0f, 0.45f})
        for (float v : {0.0f, -1234.5f}) {
            // Every version but 2 stops before the blur.
            lookcheck::expectSameForVersions(instant, 1, 3, a, v);
            lookcheck::expectSameForVersions(instant, 1, 0, a, v);
            // Version 2 is version 1 followed by a blur of 25 A mixed at 58 %.
            auto older = looktest::lookCopy(instant, 1, a, v);
            FlexImage<float> tile;
            looktest::fillLookTile(tile, 60, 44);
            older->apply(&tile, nullptr);
            ImageModBlur blur(25.0f * a, 58.0f);
            blur.apply(&tile, nullptr);
            EXPECT_EQ(lookcheck::applied(instant, 2, a, v, 60, 44), lookcheck::samplesOf(tile));
        }
}

TEST(Instant, FilterColourStaysFullySaturated) {
    for (float v : lookcheck::remixSweep()) {
        const float x = static_cast<float>(static_cast<double>(v) + 46.69);
        const ColorRGBA c = instantFilterColor(x);
        float s, value;
        lookcheck::hueOf(c, &s, &value);
        EXPECT_NEAR(std::min({c.r, c.g, c.b}), 0.0f, 1e-3) << v;
        EXPECT_NEAR(std::max({c.r, c.g, c.b}), 255.0f, 1e-3) << v;
        EXPECT_NEAR(s, 1.0f, 1e-5);
        EXPECT_EQ(c.a, 255.0f);
    }
}
