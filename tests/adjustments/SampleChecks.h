// Sample-level helpers of the adjustment tests.
#pragma once

#include <gtest/gtest.h>

#include "AdjustmentCases.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"

namespace adjcases {

using testsupport::samplesNear;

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

}  // namespace adjcases
