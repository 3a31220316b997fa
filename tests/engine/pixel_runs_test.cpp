// The vector forms of the pixel-run conversions give the bytes and floats of the plain loops:
// hostile floats (NaN, infinities, signed zeros, values either side of 0 and 255), every length
// around the vector steps, unaligned starts, the alpha bytes kept or made opaque, and nothing
// written past the run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/PixelRuns.h"
#include "engine/TileGrid.h"
#include "engine/VectorLanes.h"

namespace {

// Switches the wide lanes off for as long as the object lives, then puts back the setting it
// found. The member initialiser reads that setting before the constructor body changes it. It must
// be a named local: an unnamed temporary would be gone before the conversion ran.
struct PlainLoops {
    const bool was = wideVectorLanes();
    PlainLoops() { setWideVectorLanes(false); }
    ~PlainLoops() { setWideVectorLanes(was); }
};

// Every third sample is drawn from the special values and the rest lie between -20 and 280, on
// both sides of the byte range. Since 3 shares no factor with 4, the specials move through the
// positions of a four-wide vector: indices 0, 3, 6 and 9 fall on positions 0, 3, 2 and 1. The
// fixed seed makes a failure repeatable.
std::vector<float> hostileFloats(size_t n) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {nan, -nan, inf, -inf, 0.0f, -0.0f, -0.5f, 0.5f, 0.999f, 1.0f, 254.999f, 255.0f,
                             255.001f, 256.0f, 1e30f, -1e30f, 1e-40f, 127.5f, 3e9f, -3e9f};
    std::mt19937 g(11);
    std::uniform_real_distribution<float> u(-20.0f, 280.0f);
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = i % 3 == 0 ? special[g() % (sizeof special / sizeof *special)] : u(g);
    return v;
}

// Callers give input and starting output different seeds, so a byte the conversion failed to write
// is unlikely to match the expected one by chance.
std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>(g());
    return v;
}

// Runs a conversion with lanes and with plain loops from the same starting output, at every
// length 0 .. 70 and at offsets 0 .. 3 pixels into the buffers, and compares whole buffers
// (so bytes beyond the run are checked too).
template <typename In, typename Out, typename F>
void expectLanesMatchPlain(const std::vector<In>& in, const std::vector<Out>& startOut, int inStep, int outStep,
                           F convert) {
    // The furthest run ends at pixel 3 + 70 = 73, so both buffers need at least 73 pixels. The
    // callers' 80 leave a tail in which a write past the end shows up.
    for (int offset = 0; offset < 4; offset++)
        for (int pixels = 0; pixels <= 70; pixels++) {
            std::vector<Out> lanes = startOut, plain = startOut;
            convert(in.data() + offset * inStep, lanes.data() + offset * outStep, pixels);
            {
                PlainLoops off;
                convert(in.data() + offset * inStep, plain.data() + offset * outStep, pixels);
            }
            // Comparing bits rather than values tells -0 from 0 and lets identical NaNs match. A
            // failure here returns from this helper only, and the calling test goes on.
            ASSERT_EQ(std::memcmp(lanes.data(), plain.data(), lanes.size() * sizeof(Out)), 0)
                << "offset " << offset << ", " << pixels << " pixels";
        }
}

TEST(PixelRuns, FourChannelBytesToThreeChannelFloats) {
    const std::vector<unsigned char> in = randomBytes(80 * 4, 1);
    // No byte converts to -7, so an output float that was skipped or wrongly written can be told
    // apart.
    expectLanesMatchPlain(in, std::vector<float>(80 * 3, -7.0f), 4, 3,
                          [](const unsigned char* i, float* o, int n) { rgbaToRgbFloats(i, o, n); });
    std::vector<float> out(80 * 3);
    rgbaToRgbFloats(in.data(), out.data(), 80);
    // Checking against a direct cast catches an error that the lanes and the plain loops have in
    // common, which comparing the two would pass.
    for (int k = 0; k < 80; k++)
        for (int c = 0; c < 3; c++) ASSERT_EQ(out[k * 3 + c], static_cast<float>(in[k * 4 + c]));
}

TEST(PixelRuns, ThreeChannelFloatsSaturateIntoFourChannelBytesOpaqueOrKeepingAlpha) {
    const std::vector<float> in = hostileFloats(80 * 3);
    const std::vector<unsigned char> start = randomBytes(80 * 4, 2);
    for (bool opaque : {false, true}) {
        expectLanesMatchPlain(in, start, 3, 4, [opaque](const float* i, unsigned char* o, int n) {
            rgbFloatsToRgba(i, o, n, opaque);
        });
        std::vector<unsigned char> out = start;
        rgbFloatsToRgba(in.data(), out.data(), 80, opaque);
        for (int k = 0; k < 80; k++) {
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(out[k * 4 + c], saturateSampleToByte(in[k * 3 + c])) << in[k * 3 + c];
            // When alpha is kept, the expected byte is the one from the starting buffer, so the
            // conversion must leave every fourth byte alone.
            ASSERT_EQ(out[k * 4 + 3], opaque ? 255 : start[k * 4 + 3]);
        }
    }
}

TEST(PixelRuns, ThreeChannelBytesIntoFourChannelOpaqueOrKeepingAlpha) {
    const std::vector<unsigned char> in = randomBytes(80 * 3, 3);
    const std::vector<unsigned char> start = randomBytes(80 * 4, 4);
    for (bool opaque : {false, true}) {
        expectLanesMatchPlain(in, start, 3, 4,
                              [opaque](const unsigned char* i, unsigned char* o, int n) { rgbToRgba(i, o, n, opaque); });
        std::vector<unsigned char> out = start;
        rgbToRgba(in.data(), out.data(), 80, opaque);
        for (int k = 0; k < 80; k++) {
            for (int c = 0; c < 3; c++) ASSERT_EQ(out[k * 4 + c], in[k * 3 + c]);
            ASSERT_EQ(out[k * 4 + 3], opaque ? 255 : start[k * 4 + 3]);
        }
    }
}

TEST(PixelRuns, SameChannelConversions) {
    const std::vector<float> floats = hostileFloats(200);
    std::vector<unsigned char> bytes(200);
    // The count here is in samples, not pixels, as input and output have the same layout.
    floatsToBytes(floats.data(), bytes.data(), 200);
    for (int k = 0; k < 200; k++) ASSERT_EQ(bytes[k], saturateSampleToByte(floats[k])) << floats[k];
    std::vector<float> back(200);
    bytesToFloats(bytes.data(), back.data(), 200);
    // Exact equality is right here, because a float holds every whole number from 0 to 255
    // exactly.
    for (int k = 0; k < 200; k++) ASSERT_EQ(back[k], static_cast<float>(bytes[k]));
}

}  // namespace
