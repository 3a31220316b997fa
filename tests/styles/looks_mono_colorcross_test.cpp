// Mono and Colorcross: the cross-colour curves, the blend by Amount, out-of-range samples, the
// channel-weighted black and white and the older three-step chain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "LookTestSupport.h"
#include "styles/MonoColorcross.h"

namespace {

// Lays the samples out as one row of three-channel pixels, so nine values make a 3 x 1 image and
// index i belongs to channel i % 3. The length must be a multiple of 3: the width is size / 3
// rounded down, while the copies in and out use the full length.
std::vector<float> applyTo(ImageMod& look, std::vector<float> samples) {
    FlexImage<float> image;
    image.resize(static_cast<int>(samples.size() / 3), 1, 3);
    std::copy(samples.begin(), samples.end(), image.data);
    look.apply(&image, nullptr);
    return std::vector<float>(image.data, image.data + samples.size());
}

}  // namespace

TEST(Colorcross, CurvePointsAtVariationZero) {
    struct Point {
        float x, y;
    };
    // Indexed by curve, then by point. The outer points sit on the corners (0, 0) and (1, 1); the
    // values have five decimals, which is why the comparison below allows 1e-5.
    const Point expected[3][5] = {
        {{0, 0}, {0.36745f, 0.30430f}, {0.42377f, 0.61619f}, {0.72815f, 0.83258f}, {1, 1}},
        {{0, 0}, {0.30001f, 0.34756f}, {0.38582f, 0.61038f}, {0.84319f, 0.78248f}, {1, 1}},
        {{0, 0}, {0.17765f, 0.36700f}, {0.47325f, 0.57764f}, {0.85590f, 0.72446f}, {1, 1}},
    };
    Curve curves[3];
    colorcrossCurves(0.0f, curves);
    for (int c = 0; c < 3; c++) {
        // ASSERT leaves the test on a wrong count, before the loop could read past the end of the
        // points.
        ASSERT_EQ(curves[c].points.numThings, 5);
        for (int k = 0; k < 5; k++) {
            EXPECT_NEAR(curves[c].points.theArray[k].x, expected[c][k].x, 1e-5) << c << " " << k;
            EXPECT_NEAR(curves[c].points.theArray[k].y, expected[c][k].y, 1e-5) << c << " " << k;
        }
    }
}

TEST(Colorcross, CurvePointsStayOrderedInsideTheSquareForAnyVariation) {
    for (float v : {-5000.0f, -1234.5f, -3.0f, 0.5f, 17.0f, 99.99f, 2500.0f, 5000.0f, 1e6f}) {
        Curve curves[3];
        colorcrossCurves(v, curves);
        for (const Curve& curve : curves) {
            ASSERT_EQ(curve.points.numThings, 5);
            for (int k = 0; k < 5; k++) {
                const CurvePoint& p = curve.points.theArray[k];
                EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) << v;
                // Neighbours may share a coordinate but may not run backwards, in x or in y, so
                // each curve's points never fall from left to right.
                if (k > 0) {
                    EXPECT_GE(p.x, curve.points.theArray[k - 1].x) << v;
                    EXPECT_GE(p.y, curve.points.theArray[k - 1].y) << v;
                }
            }
        }
    }
}

TEST(Colorcross, AmountBlendsCurveValueWithTheSample) {
    const std::vector<float> samples = {0, 64, 128, 200, 255, 17.5f, 300, -20, 90};
    ImageModColorcross full(1.0f, 0.0f), half(0.5f, 0.0f);
    std::vector<float> curveValue = applyTo(full, samples);
    std::vector<float> blended = applyTo(half, samples);
    // Inside 0..255 a full-strength sample is the curve value 255 y itself.
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i] >= 0 && samples[i] <= 255) {
            // For the sample 64 at Amount 0.5 this is half its curve value plus 32.
            EXPECT_NEAR(blended[i], 0.5f * curveValue[i] + 0.5f * samples[i], 1e-3) << i;
        }
    // Out-of-range samples read the table at its ends but keep their own value in the blend:
    // 300 reads the curve at 1 (y = 1), -20 at 0 (y = 0).
    EXPECT_NEAR(blended[6], 127.5f + 150.0f, 1e-3);
    // No clamp follows the blend: -20 gives 0.5 * 0 + 0.5 * -20 = -10, just as 300 gave 277.5
    // above.
    EXPECT_NEAR(blended[7], -10.0f, 1e-3);
    // At full strength the sample's own share is zero, so only the end of the curve remains.
    EXPECT_NEAR(curveValue[6], 255.0f, 1e-3);
    EXPECT_NEAR(curveValue[7], 0.0f, 1e-3);
}

TEST(Colorcross, FourthChannelIsLeftAlone) {
    ImageModColorcross look(1.0f, 12.0f);
    FlexImage<float> image;
    looktest::fillLookTile(image, 8, 4, 4);
    FlexImage<float> before;
    copyImage(before, image, true);
    look.apply(&image, nullptr);
    bool changed = false;
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(image.data[i * 4 + 3], before.data[i * 4 + 3]);
        changed |= image.data[i * 4] != before.data[i * 4];
    }
    // Without this check a look that did nothing at all would pass the loop above.
    EXPECT_TRUE(changed);
}

TEST(Mono, VersionTwoWeightsAndWorkedPixels) {
    float w[3], k;
    monoWeights(0.0f, w, &k);
    EXPECT_NEAR(w[0], 0.92216f, 1e-5);
    EXPECT_NEAR(w[1], 0.96012f, 1e-5);
    EXPECT_NEAR(w[2], 0.86448f, 1e-5);
    // k is the luma of the three weights: 0.3 * 0.92216 + 0.59 * 0.96012 + 0.11 * 0.86448 =
    // 0.93821. Dividing by it brings white back to 255, up to rounding.
    EXPECT_NEAR(k, 0.93821f, 1e-5);

    ImageModMono look(1.0f, 0.0f);
    std::vector<float> out = applyTo(look, {255, 255, 255, 255, 0, 0, 0, 0, 0});
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(out[c], 255.0f);  // clamped
        // Pure red: 0.3 * 255 * 0.92216 / 0.93821 = 75.19, the same in all three channels.
        EXPECT_NEAR(out[3 + c], 75.2f, 0.05f);
        EXPECT_EQ(out[6 + c], 0.0f);
    }
}

TEST(Mono, VersionTwoBlendsByAmountAndClamps) {
    ImageModMono half(0.5f, 0.0f);
    std::vector<float> out = applyTo(half, {255, 0, 0, 10, 200, 30});
    // L = A (gray / k), then L + (1 - A) c.
    float gray = static_cast<float>(0.3 * (255.0f * 0.92216f)) / 0.93821f;
    // gray is about 75.19, so red gets 37.6 + 127.5 = 165.1, while green, whose own sample is 0,
    // gets only the 37.6.
    EXPECT_NEAR(out[0], 0.5f * gray + 127.5f, 0.01f);
    EXPECT_NEAR(out[1], 0.5f * gray, 0.01f);
    for (int i = 0; i < 6; i++) EXPECT_TRUE(out[i] >= 0 && out[i] <= 255);
    ImageModMono full(1.0f, 0.0f);
    // At A = 1 the term (1 - A) c is zero, so -40 and 300 can reach the output only through gray.
    out = applyTo(full, {-40, 300, 20});
    for (int i = 0; i < 3; i++) EXPECT_TRUE(out[i] >= 0 && out[i] <= 255) << out[i];
}

TEST(Mono, OlderVersionsRunTheThreeStepChainAndEndGrey) {
    for (int version : {1, 3, 0}) {
        SCOPED_TRACE(version);
        ImageModMono look(1.0f, 0.0f);
        // The constructor takes only Amount and Variation, so the version is set on the field
        // before apply reads it.
        look.version = version;
        FlexImage<float> image;
        looktest::fillLookTile(image, 16, 8);
        look.apply(&image, nullptr);
        for (int i = 0; i < 16 * 8; i++) {
            EXPECT_NEAR(image.data[i * 3], image.data[i * 3 + 1], 1e-3);
            EXPECT_NEAR(image.data[i * 3], image.data[i * 3 + 2], 1e-3);
        }
        // Not the version-2 black and white.
        ImageModMono current(1.0f, 0.0f);
        FlexImage<float> other;
        looktest::fillLookTile(other, 16, 8);
        current.apply(&other, nullptr);
        // Grey output alone would not tell the chains apart, since version 2 at full Amount is
        // grey as well.
        EXPECT_FALSE(looktest::sameSamples(image, other));
    }
    // At a partial amount the older chain keeps some colour.
    ImageModMono look(0.5f, 0.0f);
    look.version = 1;
    std::vector<float> out = applyTo(look, {255, 0, 0});
    // Pure red goes in with a red-green gap of 255; more than 20 of it has to survive at half
    // Amount.
    EXPECT_GT(out[0] - out[1], 20.0f);
}

TEST(Mono, NewInstanceKeepsTheVersionWithDefaultValues) {
    for (int version : {1, 2, 5}) {
        ImageModMono mono(0.3f, 55.0f);
        mono.version = version;
        // newInstance returns a raw pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<ImageMod> fresh(mono.newInstance());
        EXPECT_EQ(fresh->version, version);
        // The source was built with 0.3 and 55, so 1 and 0 show that the values are reset, not
        // copied; the version is carried over even when it is 5.
        EXPECT_EQ(fresh->variables.theArray[0]->value, 1.0f);
        EXPECT_EQ(fresh->variables.theArray[1]->value, 0.0f);
        ImageModColorcross cross(0.3f, 55.0f);
        cross.version = version;
        std::unique_ptr<ImageMod> freshCross(cross.newInstance());
        EXPECT_EQ(freshCross->version, version);
        EXPECT_EQ(freshCross->variables.theArray[0]->value, 1.0f);
    }
}

TEST(MonoColorcross, GenericLookProperties) {
    // Amount 1 and Variation 0 are the same values that newInstance gives a fresh Mono.
    looktest::expectLookProperties(ImageModMono(1.0f, 0.0f), {2, 1, 7});
    looktest::expectLookProperties(ImageModColorcross(1.0f, 0.0f), {2, 1});
}
