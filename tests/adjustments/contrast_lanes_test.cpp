// Contrast, Luminance Contrast and Saturation in vector lanes give the bits of plain per-sample
// and per-pixel loops on hostile samples, for every channel count and for pixel counts that leave
// a remainder after the lanes and after a run of powers.
#include <gtest/gtest.h>

#include <cmath>

#include "adjustments/ContrastSaturation.h"
#include "contrast_curve_lanes.h"

using lanecases::appendGreyPixels;
using lanecases::expectLanesMatchPlain;
using lanecases::hostileSamples;

namespace {

const int kChannels[] = {1, 3, 4};
constexpr int kPixels = 301;  // more than one run of powers, and a remainder of five

std::vector<float> samplesFor(int channels, unsigned seed) {
    std::vector<float> s = hostileSamples(kPixels * channels, seed);
    appendGreyPixels(s, channels);
    return s;
}

// Amounts below 1, above 1 and the top of the range (an infinite power); Centers of the styles,
// the ends and 0 (its own branch).
const float kAmounts[] = {0.55f, 1.44f, 2.0f};
const float kCenters[] = {90.0f, 127.0f, 78.461f, 0.0f, 255.0f};

}  // namespace

TEST(ContrastLanes, ContrastMatchesThePowerCurvePerSample) {
    for (int channels : kChannels)
        for (float amount : kAmounts)
            for (float center : kCenters) {
                SCOPED_TRACE(::testing::Message() << "amount " << amount << ", center " << center);
                ImageModContrast mod(amount, center);
                const float p = amount < 1.0f ? amount : 1.0f / (2.0f - amount);
                expectLanesMatchPlain(
                    samplesFor(channels, 3), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (int i = 0; i < pixels * channels; i++) {
                            const float v = s[i];
                            if (v > center)
                                s[i] = 255.0f - (255.0f - center) *
                                                    powf(inDomainPowerBase((255.0f - v) / (255.0f - center)), p);
                            else if (center == 0.0f)
                                s[i] = 0.0f;
                            else
                                s[i] = center * powf(inDomainPowerBase(v / center), p);
                        }
                    });
            }
}

TEST(ContrastLanes, LuminanceContrastMatchesThePixelRoutine) {
    for (int channels : kChannels)
        for (float amount : kAmounts)
            for (float center : kCenters) {
                SCOPED_TRACE(::testing::Message() << "amount " << amount << ", center " << center);
                ImageModLuminanceContrast mod(amount, center);
                FlexImage<float> shape(1, 1, channels);  // the pixel routine reads the channel count
                expectLanesMatchPlain(
                    samplesFor(channels, 5), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (int i = 0; i < pixels; i++)
                            applyLuminanceContrastToPixel(shape, s + i * channels, amount, center);
                    });
            }
}

TEST(ContrastLanes, SaturationMatchesThePixelLoop) {
    for (int channels : kChannels)
        for (int version : {1, 2})
            for (float amount : {0.0f, 0.4f, 1.7f, 2.0f}) {
                SCOPED_TRACE(::testing::Message() << "version " << version << ", amount " << amount);
                ImageModSaturation mod(version, amount);
                const float f = saturationFactor(amount);
                expectLanesMatchPlain(
                    samplesFor(channels, 9), channels, [&](FlexImage<float>* image) { mod.apply(image); },
                    [&](float* s, int pixels) {
                        for (float* pixel = s; pixel < s + pixels * channels; pixel += channels) {
                            if (version == 2) {
                                if (channels < 3) return;  // no grey without three channels
                                const float grey = rootMeanSquareGrey(pixel);
                                for (int c = 0; c < 3; c++)
                                    pixel[c] = clampSample(grey + f * (pixel[c] - grey));
                            } else {
                                const float luma = pixelLumaGreenFirst(channels, pixel);
                                for (int c = 0; c < channels; c++)
                                    pixel[c] = clampSample((1.0f - f) * luma + f * pixel[c]);
                            }
                        }
                    });
            }
}
