// Comparisons of pictures and sample lists for the tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/FlexImage.h"

namespace testsupport {

// Same size, channels and bytes.
bool samePixels(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b);
// Same size, channels and samples, bit for bit (a NaN equals the same NaN, 0 differs from -0).
bool sameSamples(const FlexImage<float>& a, const FlexImage<float>& b);
// No sample is a NaN or infinite.
bool allFinite(const FlexImage<float>& image);

// The largest difference between the first three samples of two pixels.
int colourDifference(const unsigned char* a, const unsigned char* b);
// Mean absolute difference of the first three channels of two pictures of one size.
double meanDifference(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b);
// Largest absolute difference between two sample lists (over the shorter length).
float largestDifference(const std::vector<float>& a, const std::vector<float>& b);
// Index of the first byte that differs; -1 when the lists are equal, 0 when their lengths differ.
long firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);
// Every sample within tolerance of the expected one (a NaN never is); names the first that is not.
::testing::AssertionResult samplesNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                       float tolerance);

}  // namespace testsupport
