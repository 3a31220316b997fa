// Sample-level helpers of the adjustment tests.
#pragma once

#include <gtest/gtest.h>

#include "adjustments/AdjustmentCases.h"

namespace adjcases {

// Applies the mod to a one-row image holding the given samples; returns the samples after.
inline std::vector<float> applyToSamples(ImageMod& mod, const std::vector<float>& samples,
                                         int channels = 3) {
    FlexImage<float> image;
    image.resize(static_cast<int>(samples.size()) / channels, 1, channels);
    for (size_t i = 0; i < samples.size(); i++) image.data[i] = samples[i];
    mod.apply(&image, nullptr);
    return std::vector<float>(image.data, image.data + samples.size());
}

// The same through a kernel of the mod or value form.
inline std::vector<float> runOnSamples(const std::function<void(FlexImage<float>*)>& kernel,
                                       const std::vector<float>& samples, int channels = 3) {
    FlexImage<float> image;
    image.resize(static_cast<int>(samples.size()) / channels, 1, channels);
    for (size_t i = 0; i < samples.size(); i++) image.data[i] = samples[i];
    kernel(&image);
    return std::vector<float>(image.data, image.data + samples.size());
}

inline ::testing::AssertionResult samplesNear(const std::vector<float>& actual,
                                              const std::vector<float>& expected, float tolerance) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "size differs";
    for (size_t i = 0; i < actual.size(); i++) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << actual[i] << " expected " << expected[i]
                   << " (tolerance " << tolerance << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace adjcases
