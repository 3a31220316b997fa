// Hostile samples for the lane forms of the contrast, saturation and curve kernels, and the bit
// for bit comparison of a kernel against a plain per-pixel loop, with the eight-lane path on and
// off.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/VectorLanes.h"

namespace lanecases {

// `count` samples: the special values (not a number, infinities, signed zeros, the ends of the
// range and their neighbours, values past them, the table's last intervals, a Center of 90 or
// 127 and its neighbours), exact integers, then random values from -20 to 280, shuffled.
inline std::vector<float> hostileSamples(int count, unsigned seed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {std::nanf(""), -std::nanf(""), inf, -inf, 0.0f, -0.0f, 255.0f,
                             std::nextafter(255.0f, 0.0f), std::nextafter(255.0f, 300.0f),
                             std::nextafter(0.0f, 1.0f), -1e-30f, 254.0f,
                             std::nextafter(254.0f, 0.0f), std::nextafter(254.0f, 300.0f), 253.5f,
                             90.0f, std::nextafter(90.0f, 0.0f), std::nextafter(90.0f, 300.0f),
                             127.0f, 78.461f, 300.0f, -5.0f, 1e30f, -1e30f, 1.0f, 0.5f};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-20.0f, 280.0f);
    std::uniform_int_distribution<int> integer(0, 255);
    std::vector<float> s;
    for (int i = 0; i < count; i++) {
        const int kind = i % 4;
        if (kind == 0 && static_cast<std::size_t>(i / 4) < sizeof special / sizeof *special)
            s.push_back(special[i / 4]);
        else if (kind == 1)
            s.push_back(static_cast<float>(integer(random)));
        else
            s.push_back(spread(random));
    }
    std::shuffle(s.begin(), s.end(), random);
    return s;
}

// Pixels whose every sample is the same value, so their luma is 0, 255 or another exact value.
inline void appendGreyPixels(std::vector<float>& s, int channels) {
    for (float v : {0.0f, 255.0f, 90.0f, 127.0f, 254.0f, 1.0f})
        for (int c = 0; c < channels; c++) s.push_back(v);
}

inline void fillImage(FlexImage<float>& image, const std::vector<float>& samples, int channels) {
    image.resize(static_cast<int>(samples.size()) / channels, 1, channels);
    std::memcpy(image.data, samples.data(), image.sampleCount() * sizeof(float));
}

inline ::testing::AssertionResult sameBits(const FlexImage<float>& actual,
                                           const std::vector<float>& expected) {
    if (actual.sampleCount() != expected.size())
        return ::testing::AssertionFailure() << "sample count differs";
    for (std::size_t i = 0; i < expected.size(); i++) {
        std::uint32_t a, e;
        std::memcpy(&a, actual.data + i, 4);
        std::memcpy(&e, expected.data() + i, 4);
        if (a != e)
            return ::testing::AssertionFailure()
                   << "sample " << i << " (channel " << i % actual.channels << "): " << actual.data[i]
                   << " expected " << expected[i] << std::hex << " (bits " << a << " vs " << e << ")";
    }
    return ::testing::AssertionSuccess();
}

// Runs `kernel` on an image of the samples with the eight-lane path on and then off; both must
// give the bits of `plain`, the per-pixel loop the kernel stands for, run on the same samples.
inline void expectLanesMatchPlain(const std::vector<float>& samples, int channels,
                                  const std::function<void(FlexImage<float>*)>& kernel,
                                  const std::function<void(float* samples, int pixels)>& plain) {
    std::vector<float> expected = samples;
    plain(expected.data(), static_cast<int>(samples.size()) / channels);
    const bool wide = wideVectorLanes();
    for (bool lanes : {true, false}) {
        setWideVectorLanes(lanes);
        FlexImage<float> image;
        fillImage(image, samples, channels);
        kernel(&image);
        EXPECT_TRUE(sameBits(image, expected))
            << channels << " channels, " << samples.size() / channels << " pixels, lanes "
            << (wideVectorLanes() ? "wide" : "plain");
    }
    setWideVectorLanes(wide);
}

}  // namespace lanecases
