// 1962 and 1958: the phase values and blur amounts of the worked examples, which versions share
// a chain, the grey that 1962's desaturation leaves at A = 1, the moved curve points and 1958's
// colouring colour.
#include <gtest/gtest.h>

#include "looks_versioned_support.h"
#include "styles/Look1962_1958.h"

TEST(Look1962, BlurAmountAtVariationZero) {
    // x = -333.33, c = 22.242903, k = 0.62100136: A (k (c 1.2)).
    EXPECT_NEAR(look1962BlurAmount(1.0f, 0.0f), 16.575447f, 2e-5);
    EXPECT_NEAR(look1962BlurAmount(0.5f, 0.0f), 8.2877235f, 1e-5);
    EXPECT_EQ(look1962BlurAmount(0.0f, 0.0f), 0.0f);
}

TEST(Look1962, VersionsAndTheirChains) {
    ImageMod1962 look(4);
    for (float v : {0.0f, 37.5f, -3000.0f}) {
        // Versions 2 and 3 run one chain whose grain generations differ (2 and 4).
        lookcheck::expectDifferentForVersions(look, 2, 3, 1.0f, v);
        lookcheck::expectDifferentForVersions(look, 3, 4, 1.0f, v);
        lookcheck::expectDifferentForVersions(look, 1, 2, 1.0f, v);
        lookcheck::expectSameForVersions(look, 1, 5, 1.0f, v);
        lookcheck::expectSameForVersions(look, 1, 0, 0.5f, v);
    }
}

TEST(Look1962, FullAmountIsBlackAndWhite) {
    // At A = 1 the desaturation has amount 0 and every later step treats the channels alike, so
    // the result is grey; versions 2 and 3 build on Mono, grey as well.
    ImageMod1962 look(4);
    for (int version : {4, 1, 5, 2, 3}) {
        auto out = lookcheck::applied(look, version, 1.0f, 37.5f, 30, 20, 300, 200, 50, 60);
        for (size_t i = 0; i < out.size(); i += 3) {
            ASSERT_EQ(out[i], out[i + 1]) << version << " at " << i / 3;
            ASSERT_EQ(out[i], out[i + 2]) << version << " at " << i / 3;
        }
    }
}

TEST(Look1962, ToneCurveFirstPointFollowsTheRemix) {
    float lowest = 1.0f, highest = 0.0f;
    for (float v : lookcheck::remixSweep()) {
        const float y = static_cast<float>(static_cast<double>(v) + 503.32);
        Curve curve = look1962ToneCurve(y);
        ASSERT_EQ(curve.points.numThings, 4);
        const CurvePoint& first = curve.points.theArray[0];
        EXPECT_EQ(first.x, 0.0f);
        EXPECT_GE(first.y, 0.01f - 1e-6f);  // 0.083261 -+ 0.073261
        EXPECT_LE(first.y, 0.156522f + 1e-6f);
        EXPECT_FLOAT_EQ(curve.points.theArray[1].y, 0.156522f);
        EXPECT_NEAR(curve.table.theArray[0], first.y, 1e-5);
        lowest = std::min(lowest, first.y);
        highest = std::max(highest, first.y);
    }
    EXPECT_LT(lowest, 0.011f);
    EXPECT_GT(highest, 0.155f);
}

TEST(Look1958, PhaseAndBlurAtVariationZero) {
    EXPECT_EQ(look1958Phase(0.0f), 607.92f);
    EXPECT_NEAR(look1958BlurAmount(607.92f), 21.057974f, 2e-5);
}

TEST(Look1958, VersionTwoAppendsTheBlur) {
    ImageMod1958 look(2);
    for (float v : {0.0f, 37.5f, -3000.0f}) {
        lookcheck::expectSameForVersions(look, 1, 3, 1.0f, v);
        lookcheck::expectSameForVersions(look, 1, 0, 0.5f, v);
        lookcheck::expectDifferentForVersions(look, 1, 2, 1.0f, v);
    }
}

TEST(Look1958, MovedCurvePointAndColouringColour) {
    const ColorRGBA base = makeColor(255.0f, 0.0f, 204.0f, 255.0f);
    float baseS, baseV;
    const float baseHue = lookcheck::hueOf(base, &baseS, &baseV);
    EXPECT_NEAR(baseHue, 312.0f, 1e-3);
    float lowest = 1.0f, highest = 0.0f;
    for (float v : lookcheck::remixSweep()) {
        const float x = look1958Phase(v);
        Curve curve = look1958LumaCurve(x);
        ASSERT_EQ(curve.points.numThings, 5);
        const CurvePoint& moved = curve.points.theArray[1];
        EXPECT_FLOAT_EQ(moved.x, 0.143478f);
        EXPECT_GE(moved.y, 0.1513f - 1e-4f);
        EXPECT_LE(moved.y, 0.4513f + 1e-4f);
        lowest = std::min(lowest, moved.y);
        highest = std::max(highest, moved.y);

        float s, value;
        const float h = lookcheck::hueOf(look1958Coloring(x), &s, &value);
        EXPECT_LE(lookcheck::hueDistance(h, baseHue), 20.0f + 1e-3f) << v;
        EXPECT_NEAR(s, baseS, 1e-5);
        EXPECT_NEAR(value, baseV, 1e-5);
    }
    EXPECT_LT(lowest, 0.155f);
    EXPECT_GT(highest, 0.448f);
}
