/*
 * Offers exact comparisons, which answer yes or no, and distances, which a test holds against a
 * limit of its own. The exact image comparisons check width, height and channels before touching
 * the samples, while colourDifference and meanDifference check nothing, so their callers must pass
 * data that fits.
 */
#include "testsupport/Compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {

bool samePixels(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b) {
    // The chain stops at the first mismatch in shape, so std::equal does not run over buffers of
    // different length.
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::equal(a.data, a.data + a.sampleCount(), b.data);
}

bool sameSamples(const FlexImage<float>& a, const FlexImage<float>& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.data, b.data, a.sampleCount() * sizeof(float)) == 0;
}

bool allFinite(const FlexImage<float>& image) {
    for (size_t i = 0; i < image.sampleCount(); i++)
        if (!std::isfinite(image.data[i])) return false;
    return true;
}

int colourDifference(const unsigned char* a, const unsigned char* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Each picture is stepped by its own channel count, so one with three channels can be compared
// with one that has four. One channel off by 30 in a 10 x 10 picture gives 30 / 300 = 0.1.
double meanDifference(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b) {
    double sum = 0;
    const size_t n = static_cast<size_t>(a.width) * a.height;
    for (size_t i = 0; i < n; i++)
        for (int c = 0; c < 3; c++)
            sum += std::abs(int(a.data[i * a.channels + c]) - int(b.data[i * b.channels + c]));
    return sum / (n * 3.0);
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

long firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // Index 0 counts as a difference, so a caller that tests for -1 also catches lists of unequal
    // length.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

::testing::AssertionResult samplesNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                       float tolerance) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "size differs";
    for (size_t i = 0; i < actual.size(); i++) {
        // Written as a negated <= because comparisons with a NaN are false: a NaN fails here,
        // where a plain > would let it through.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "sample " << i << ": " << actual[i] << " expected "
                                                 << expected[i] << " (tolerance " << tolerance << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
