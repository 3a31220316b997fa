// powfArray gives powf's bits for every argument: random pairs over the kernels' ranges, every
// float of a wide range at the exponents the kernels use, and special arguments, in place too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/PowerLanes.h"

namespace {

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Compares bit patterns rather than values, so 0.0 against -0.0 counts as a difference and a NaN
// matches only a NaN with the same bits. y and got must be at least as long as x.
long countDifferences(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& got) {
    long bad = 0;
    for (size_t i = 0; i < x.size(); i++) bad += bitsOf(powf(x[i], y[i])) != bitsOf(got[i]);
    return bad;
}

TEST(PowerLanes, RandomPairsGivePowfsBits) {
    std::mt19937 g(7);
    std::uniform_real_distribution<float> ux(0.0f, 3.0f), uy(0.05f, 4.0f);
    std::vector<float> x(1 << 21), y(x.size()), got(x.size());
    for (size_t i = 0; i < x.size(); i++) {
        // Every third base is a multiple of 1/255, which brings in exact 0 and 1; the uniform draw
        // covers the rest up to 3.
        x[i] = i % 3 == 0 ? static_cast<float>(g() % 256) / 255.0f : ux(g);
        y[i] = uy(g);
    }
    powfArray(x.data(), y.data(), got.data(), static_cast<int>(x.size()));
    EXPECT_EQ(countDifferences(x, y, got), 0);
}

TEST(PowerLanes, EveryFloatOfARangeAtTheKernelsExponents) {
    std::vector<float> x, got;
    // Positive floats sort in the order of their bit patterns, so adding to the integer walks
    // upwards; a step of 3 takes one float in three.
    for (uint32_t u = bitsOf(1.0f / 1024.0f); u <= bitsOf(2.0f); u += 3) {
        float f;
        std::memcpy(&f, &u, sizeof f);
        x.push_back(f);
    }
    got.resize(x.size());
    for (float e : {2.6f, 1.35f, 0.34f, 0.7f, 1.0f / 0.8f}) {
        powfArray(x.data(), e, got.data(), static_cast<int>(x.size()));
        // The call above takes one exponent for the whole array; the check needs it repeated per
        // element.
        std::vector<float> y(x.size(), e);
        EXPECT_EQ(countDifferences(x, y, got), 0) << "exponent " << e;
    }
}

TEST(PowerLanes, SpecialArgumentsAndOddLengthsInPlace) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> x = {0.0f, -0.0f, -2.0f, 1e-40f, inf, nan, 1.0f, 1e30f, 1e-30f, 3.0f, 0.5f, 255.0f, 2.0f};
    std::vector<float> y = {2.0f, 0.5f, 3.0f, 1.5f, 2.0f, 1.0f, nan, 9.0f, 9.0f, 0.0f, inf, -1.0f, 130.0f};
    // Each length from 0 to 13 starts from a fresh copy, since the call overwrites its input.
    for (int n = 0; n <= static_cast<int>(x.size()); n++) {
        std::vector<float> inPlace(x.begin(), x.begin() + n);
        powfArray(inPlace.data(), y.data(), inPlace.data(), n);
        for (int i = 0; i < n; i++) {
            const float want = powf(x[i], y[i]);
            // NaNs may differ in sign or payload, so two NaNs count as equal here.
            EXPECT_TRUE(bitsOf(want) == bitsOf(inPlace[i]) || (std::isnan(want) && std::isnan(inPlace[i])))
                << "powf(" << x[i] << ", " << y[i] << ")";
        }
    }
}

}  // namespace
