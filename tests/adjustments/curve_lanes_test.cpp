// The curve kernels in vector lanes give the bits of their per-pixel routines on hostile samples,
// for every channel count and for pixel counts that leave a remainder after the lanes.
#include <gtest/gtest.h>

#include "adjustments/CurveAdjustments.h"
#include "contrast_curve_lanes.h"

using lanecases::appendGreyPixels;
using lanecases::expectLanesMatchPlain;
using lanecases::hostileSamples;

namespace {

// A lifted S with a steep middle, and a curve that falls back (its table is not monotone).
const char* const kCurves[] = {"0 0 0.130435 0.069565 0.193478 0.406522 1 1",
                               "0 0.2 0.3 0.9 0.6 0.1 1 0.8"};
const float kAmounts[] = {1.0f, 0.37f};
const int kChannels[] = {1, 3, 4};
constexpr int kPixels = 203;  // 25 blocks of eight and three more

std::vector<float> samplesFor(int channels, unsigned seed) {
    std::vector<float> s = hostileSamples(kPixels * channels, seed);
    appendGreyPixels(s, channels);
    return s;
}

}  // namespace

TEST(CurveLanes, LuminanceCurveMatchesThePixelRoutine) {
    for (int channels : kChannels)
        for (const char* text : kCurves)
            for (float amount : kAmounts) {
                SCOPED_TRACE(::testing::Message() << text << ", amount " << amount);
                const Curve curve = curveFromText(text);
                ImageModLuminanceCurve mod(curve, amount);
                expectLanesMatchPlain(
                    samplesFor(channels, 7), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (int i = 0; i < pixels; i++)
                            applyLuminanceCurveToPixel(channels, s + i * channels, curve, amount);
                    });
            }
}

TEST(CurveLanes, CombinedCurveMatchesTheSampleRoutine) {
    for (int channels : kChannels)
        for (const char* text : kCurves)
            for (float amount : kAmounts) {
                SCOPED_TRACE(::testing::Message() << text << ", amount " << amount);
                const Curve curve = curveFromText(text);
                ImageModRGBCombinedCurve mod(curve, amount);
                const float amount255 = amount * 255.0f;
                const double keep = 1.0 - static_cast<double>(amount);
                expectLanesMatchPlain(
                    samplesFor(channels, 11), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (int i = 0; i < pixels * channels; i++)
                            s[i] = blendCurveSample(curve, amount255, keep, s[i]);
                    });
            }
}

// Each colour channel through its own curve when that is not the identity, then through the
// common curve when that is not; other channels (alpha) untouched.
TEST(CurveLanes, ChannelCurvesMatchTheSampleRoutine) {
    const Curve identity = identityCurve();
    const Curve a = curveFromText(kCurves[0]), b = curveFromText(kCurves[1]);
    const Curve c = curveFromText("0 0.1 0.5 0.5 1 0.9");
    struct Set {
        const Curve* own[3];
        const Curve* common;
    };
    const Set sets[] = {
        {{&a, &b, &c}, &identity},  // own curves only
        {{&identity, &identity, &identity}, &b},  // the common curve only
        {{&identity, &a, &identity}, &c},  // one channel's own curve and the common one
        {{&a, &b, &c}, &a},
    };
    for (int channels : kChannels)
        for (const Set& set : sets)
            for (float amount : kAmounts) {
                SCOPED_TRACE(::testing::Message() << "set " << &set - sets << ", amount " << amount);
                ImageModRGBCurves mod(*set.own[0], *set.own[1], *set.own[2], *set.common, amount);
                const float amount255 = amount * 255.0f;
                const double keep = 1.0 - static_cast<double>(amount);
                expectLanesMatchPlain(
                    samplesFor(channels, 13), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (int i = 0; i < pixels * channels; i++) {
                            const int k = i % channels;
                            if (k > 2) continue;
                            if (!isIdentityCurve(*set.own[k]))
                                s[i] = blendCurveSample(*set.own[k], amount255, keep, s[i]);
                            if (!isIdentityCurve(*set.common))
                                s[i] = blendCurveSample(*set.common, amount255, keep, s[i]);
                        }
                    });
            }
}
