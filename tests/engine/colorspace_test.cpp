/*
 * Checks the conversions between RGB and hue, saturation and value with worked numbers. Channels
 * run from 0 to 255 and may be fractional, hue is in degrees, and saturation and value run from 0
 * to 1. Two tests take one direction at a time from tables, the next changes a single component of
 * a colour in place, and the last goes there and back over a grid of colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ColorSpace.h"
#include "engine/ImageModVariable.h"

namespace {

TEST(ColorSpaceTest, RgbToHsvPrimariesAndGreys) {
    struct Case {
        float r, g, b;
        float h, s, v;
    };
    Case cases[] = {
        {255, 0, 0, 0, 1, 1},
        {0, 255, 0, 120, 1, 1},
        {0, 0, 255, 240, 1, 1},
        {255, 0, 255, 300, 1, 1},
        {255, 255, 0, 60, 1, 1},  // R and G tie: the R branch
        {0, 255, 255, 180, 1, 1},  // G and B tie: the G branch
        {128, 128, 128, 0, 0, 0.50196081f},
        {0, 0, 0, 0, 0, 0},
        {255, 0, 1, 359.76471f, 1, 1},  // wraps below 360
        {200, 100, 100, 0, 0.5f, 0.78431374f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        // The start values lie outside the valid ranges, so an output the function failed to write
        // would not pass as a correct 0.
        float h = -1, s = -1, v = -1;
        rgbToHsv(&h, &s, &v, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.h, 1e-3);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 360.0f);
    }
}

TEST(ColorSpaceTest, HsvToRgbWrapsTheHue) {
    struct Case {
        float hue, s, v;
        float r, g, b;
    };
    Case cases[] = {
        {-30, 1, 1, 255, 0, 127.5f},
        {330, 1, 1, 255, 0, 127.5f},
        {360, 1, 1, 255, 0, 0},
        {720, 1, 1, 255, 0, 0},
        {-360, 1, 1, 255, 0, 0},
        {-720, 1, 1, 255, 0, 0},
        {0, 0, 0.5f, 127.5f, 127.5f, 127.5f},  // grey: not rounded
        {77, 0, 0.2f, 51, 51, 51},
        {120, 1, 1, 0, 255, 0},
        {240, 0.5f, 1, 127.5f, 127.5f, 255},
        {60, 1, 0.5f, 127.5f, 127.5f, 0},
        {1e9f, 1, 1, 255, 0, 0},  // 1e9 - 2777777 * 360 in float is 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        float rgb[3] = {-1, -1, -1};
        hsvToRgb(rgb, c.hue, c.s, c.v);
        // The hue of 1e9 is compared with the conversion of 256, not with the row's own r, g and
        // b. Equality is exact because both calls should reach the same reduced hue.
        if (c.hue == 1e9f) {
            float expected[3];
            hsvToRgb(expected, 256.0f, 1, 1);
            for (int k = 0; k < 3; k++) EXPECT_EQ(rgb[k], expected[k]);
            continue;
        }
        EXPECT_NEAR(rgb[0], c.r, 1e-3);
        EXPECT_NEAR(rgb[1], c.g, 1e-3);
        EXPECT_NEAR(rgb[2], c.b, 1e-3);
    }
    // Far-away and non-finite hues stay defined.
    float rgb[3];
    hsvToRgb(rgb, -3e30f, 1, 1);
    for (float x : rgb) EXPECT_TRUE(std::isfinite(x));
    // These two calls have no expected colour; they only have to return.
    hsvToRgb(rgb, INFINITY, 1, 1);
    hsvToRgb(rgb, NAN, 1, 1);
}

TEST(ColorSpaceTest, SetHueAndSaturation) {
    float c[3] = {200, 100, 100};
    // The colour has saturation 0.5 and value 200/255, so at hue 120 the high channel moves from
    // red to green and the other two sit at 100.
    setHue(c, 120);
    EXPECT_NEAR(c[0], 100, 1e-3);
    EXPECT_NEAR(c[1], 200, 1e-3);
    EXPECT_NEAR(c[2], 100, 1e-3);
    float h, s, v;
    rgbToHsv(&h, &s, &v, c[0], c[1], c[2]);
    EXPECT_NEAR(s, 0.5f, 1e-6);
    EXPECT_NEAR(v, 0.784f, 1e-3);

    float grey[3] = {90, 90, 90};
    setHue(grey, 200);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    float g2[3] = {102, 102, 102};
    // 102/255 gives value 0.4. The hue of a grey is 0, so raising the saturation tints it red:
    // 102, 51, 51.
    setSaturation(g2, 0.5f);
    float v2 = 0.4f;
    EXPECT_NEAR(g2[0], v2 * 255.0f, 1e-3);
    EXPECT_NEAR(g2[1], v2 * 127.5f, 1e-3);
    EXPECT_NEAR(g2[2], v2 * 127.5f, 1e-3);

    // The colour forms leave alpha alone.
    ColorRGBA color{200, 100, 100, 42};
    setHue(color, 240);
    EXPECT_NEAR(color.b, 200, 1e-3);
    EXPECT_EQ(color.a, 42);
    setSaturation(color, 0);
    EXPECT_NEAR(color.r, 200, 1e-3);
    EXPECT_NEAR(color.g, 200, 1e-3);
    hsvToRgb(color, 0, 1, 1);
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.a, 42);
}

TEST(ColorSpaceTest, RoundTripKeepsTheColour) {
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                float h, s, v;
                rgbToHsv(&h, &s, &v, r, g, b);
                float rgb[3];
                hsvToRgb(rgb, h, s, v);
                // ASSERT ends the test at the first bad colour, instead of reporting thousands
                // from the 18 x 18 x 18 grid.
                ASSERT_NEAR(rgb[0], r, 2e-3) << r << "," << g << "," << b;
                ASSERT_NEAR(rgb[1], g, 2e-3) << r << "," << g << "," << b;
                ASSERT_NEAR(rgb[2], b, 2e-3) << r << "," << g << "," << b;
            }
}

}  // namespace
