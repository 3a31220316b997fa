// The grain's noise sums run eight pixels at a time where the processor can: every version gives
// the bytes of the plain per-pixel formula built on valueNoise, at any tile position, width and
// strength, including positions far out where the lattice coordinates are held at the int range,
// with the eight-lane path on and switched off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "adjustments/Grain.h"
#include "engine/VectorLanes.h"

namespace {

// The grain as the formula reads, one pixel after the other.
void referenceNoise(const ImageMod& noise, FlexImage<float>& image, const TileContext& context) {
    // The three settings are read by their position in the variable list, so this function depends
    // on that order staying as it is.
    const float A = noise.variables.theArray[0]->value;
    const float scale = noise.variables.theArray[1]->value;
    const float offset = noise.variables.theArray[2]->value;
    const int version = noise.version;
    const bool later = version >= 2 && version <= 4;
    // Scale 0 gives 1 / 0.4 - 1 = 1.5 and scale 100 gives 1 / 1.0 - 1 = 0. Rounding can leave a
    // tiny negative value near 100, and powf of a negative base with exponent 2.6 is NaN, so
    // anything not above 0 becomes 0.
    float base = 1.0f / (0.4f + 0.006f * scale) - 1.0f;
    if (!(base > 0.0f)) base = 0.0f;
    const float k = powf(base, 2.6f);
    // Lattice distance between neighbouring pixels, inversely proportional to the picture's width.
    // At scale 0, k is about 2.87, so a width of 4000 gives steps of about 0.72, while a width of
    // 1 gives about 2870.
    const float step = 1000.0f * k / static_cast<float>(context.pictureWidth);
    float B = 10000.0f + k * (50.0f * static_cast<float>(context.tag) - offset) * 50.0f;
    if (later) B = B + 1000.0f * scale;
    const float a2 = (A / 100.0f) * (A / 100.0f);
    const float a14 = powf(A / 100.0f, 1.4f);
    for (int y = 0; y < image.height; y++) {
        // The tile's offset is added before scaling, so a pixel gets the same lattice position
        // whichever tile it is drawn in. fabsf mirrors negative positions.
        const float Y = fabsf(10000.0f + step * static_cast<float>(y + context.tileY));
        for (int x = 0; x < image.width; x++) {
            float* p = image.data + (static_cast<std::size_t>(y) * image.width + x) * 3;
            // The column is summed in 64 bits, so a large tileX cannot overflow before the
            // conversion to float. At tileX 2000000000 floats lie 128 apart, so all 64 columns of
            // that case round to one position.
            const float X = fabsf(B + step * static_cast<float>(static_cast<long long>(x) + context.tileX));
            // The luma is taken once, before the loops below overwrite the three samples it is
            // computed from.
            const float v = lumaRedFirst(p);
            if (later) {
                // Four octaves: frequencies are powers of 1.137 and amplitudes powers of 0.7.
                float n = valueNoise(X, Y) + 0.7f * valueNoise(1.137f * X, 1.137f * Y) +
                          0.49f * valueNoise(1.292769f * X, 1.292769f * Y) +
                          0.343f * valueNoise(1.4698782f * X, 1.4698782f * Y);
                // The amplitudes add up to 1 + 0.7 + 0.49 + 0.343 = 2.533, and 0.3947888 is 1 /
                // 2.533.
                float g = 0.3947888f * n;
                float w;
                // Distance from mid grey: 0 at a luma of 127.5, 1 at 0 and at 255.
                const float m = fabsf(v - 127.5f) / 127.5f;
                if (version == 2) {
                    if (g < -1.0f) g = -1.0f;
                    if (g > 1.0f) g = 1.0f;
                    // Version 2 fades the grain from full weight at mid grey to none at black and
                    // white. A luma slightly above 255 would make b negative, hence the guard
                    // before powf.
                    float b = 1.0f - m;
                    w = powf(b > 0.0f ? b : 0.0f, 0.34f);
                } else {
                    // The power is taken of the magnitude and the sign put back afterwards,
                    // because powf of a negative number with exponent 1.35 is NaN.
                    const float mag = powf(fabsf(g), 1.35f);
                    g = g < 0.0f ? -mag : (g > 0.0f ? mag : 0.0f);
                    // Versions 3 and 4 keep part of the grain at the ends of the range: at m = 1
                    // the weight is sqrt(0.3), about 0.55.
                    float b = 1.0f - 0.7f * m;
                    w = sqrtf(b > 0.0f ? b : 0.0f);
                }
                // One shift for all three channels, so the grain changes brightness rather than
                // adding coloured specks.
                const float d = a2 * 255.0f * g * w;
                for (int c = 0; c < 3; c++) p[c] = clampSample(p[c] + d);
            } else {
                // Three octaves with frequencies in powers of 1.33 and amplitudes in powers of
                // 0.6. The sum is not normalised and its amplitudes reach 1.96, so it is clamped
                // on the next line.
                float n = valueNoise(X, Y) + 0.6f * valueNoise(1.33f * X, 1.33f * Y) +
                          0.36f * valueNoise(1.7689f * X, 1.7689f * Y);
                const float g = n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
                const float q = (255.0f - v) / 255.0f;
                // The weight runs from 0.3 at white (q = 0) to 1 at black (q = 1).
                const float f = 0.3f + 0.7f * (q * q);
                const float t = a14 * g * f;
                // The noise acts as an exponent: t = 0.5 gives 0.5 and brightens, t = -0.5 gives 1
                // / 0.5 = 2 and darkens. The test is on the rounded sum, so a negative t too small
                // to move 1.0f takes the first branch. A vector form has to choose its branch the
                // same way to match the bytes.
                const float e = (1.0f + t >= 1.0f) ? 1.0f - t : 1.0f / (1.0f + t);
                for (int c = 0; c < 3; c++) {
                    const float s = p[c] / 255.0f;
                    p[c] = 255.0f * powf(s > 0.0f ? s : 0.0f, e);
                }
            }
        }
    }
}

// Puts the eight-lane switch back as it was when the test leaves.
struct LanesRestored {
    // Read when the object is constructed, so it must be declared before the first call of
    // setWideVectorLanes in a test.
    const bool was = wideVectorLanes();
    ~LanesRestored() { setWideVectorLanes(was); }
};

// Fills the tile from a linear congruential sequence, so equal sizes and seeds give equal tiles.
// Every fifth sample is a whole number from 0 to 255; the others carry fractions and can reach
// just under 256, slightly above the nominal white.
void fillTile(FlexImage<float>& image, int w, int h, uint32_t seed) {
    image.resize(w, h, 3);
    for (std::size_t i = 0; i < image.sampleCount(); i++) {
        seed = seed * 1664525u + 1013904223u;
        image.data[i] = (i % 5 == 0) ? static_cast<float>(seed >> 24) : static_cast<float>(seed >> 8) / 65536.0f;
    }
}

TEST(GrainVector, EveryVersionGivesThePerPixelBytes) {
    // All widths but the last leave a remainder after groups of eight, so the end of a row is
    // exercised along with the full groups.
    const struct {
        int version;
        float amount, scale, offset;
        int tag, pictureWidth, tileX, tileY, w, h;
    } cases[] = {
        {4, 25.0f, 20.0f, 0.0f, 0, 4000, 0, 0, 67, 9},       {4, 100.0f, 0.0f, 3.0f, 2, 640, 256, 512, 131, 5},
        {3, 60.0f, 75.0f, -7.5f, 1, 1201, 1000, 33, 203, 4}, {2, 80.0f, 10.0f, 50.0f, 5, 3000, 2560, 7, 45, 6},
        {1, 50.0f, 30.0f, 0.0f, 0, 2000, 777, 100, 91, 5},   {1, 100.0f, 100.0f, 12.0f, 3, 4000, 3, 3, 33, 3},
        {4, 40.0f, 0.0f, 0.0f, 0, 1, 0, 0, 19, 3},            // one-pixel-wide picture: a huge step
        {4, 70.0f, 1.0f, 0.0f, 9000, 17, 2000000000, 0, 64, 2},  // beyond the int range
    };
    const LanesRestored restore;
    for (bool lanes : {true, false}) {
        setWideVectorLanes(lanes);
        for (const auto& c : cases) {
            ImageModNoise mod(c.amount, c.scale, c.offset);
            mod.version = c.version;
            TileContext context{};
            context.tag = c.tag;
            context.pictureWidth = c.pictureWidth;
            context.pictureHeight = 1000;
            context.tileX = c.tileX;
            context.tileY = c.tileY;
            FlexImage<float> got, want;
            // applyNoise and the reference both work in place, so each gets its own tile filled
            // from the same seed.
            fillTile(got, c.w, c.h, 7u + c.w);
            fillTile(want, c.w, c.h, 7u + c.w);
            applyNoise(mod, &got, &context);
            referenceNoise(mod, want, context);
            // Comparing memory is stricter than comparing floats: even 0 against -0 counts as a
            // difference.
            EXPECT_EQ(0, std::memcmp(got.data, want.data, got.sampleCount() * sizeof(float)))
                << "version " << c.version << " tile at " << c.tileX << ", width " << c.w << ", lanes "
                << (wideVectorLanes() ? "wide" : "plain");
        }
    }
}

// The run form against valueNoise itself, also for runs that start left of the picture (the
// discolor pattern's shifted columns).
TEST(GrainVector, NoiseSumsOfARunMatchValueNoise) {
    // Two octaves, the second at twice the frequency and half the amplitude; the expected value
    // below spells out the same sum.
    const NoiseOctaves octaves = {2, {1.0f, 2.0f}, {1.0f, 0.5f}};
    // The second run starts at column -3 with 9 columns, so X falls from 0.06 to 0 and rises again
    // to 0.1, turning within one group of eight. The last run ends just below the largest int,
    // with Y = 3e9 beyond it.
    const struct {
        float B, step, Y;
        long long x0;
        int count;
    } cases[] = {{0.0f, 0.0034f, 1.7f, -5000, 203}, {0.0f, 0.02f, 0.0f, -3, 9}, {10000.0f, 0.25f, 10012.5f, 77, 64},
                 {0.0f, 1e-6f, 3e9f, 2147483600LL, 40}};
    const LanesRestored restore;
    for (bool lanes : {true, false}) {
        setWideVectorLanes(lanes);
        for (const auto& c : cases) {
            // Must hold the largest count in the table, at present 203.
            float got[256];
            valueNoiseSums(octaves, c.B, c.step, c.x0, c.Y, c.count, got);
            for (int i = 0; i < c.count; i++) {
                const float X = fabsf(c.B + c.step * static_cast<float>(c.x0 + i));
                const float want = valueNoise(X, c.Y) + 0.5f * valueNoise(2.0f * X, 2.0f * c.Y);
                // Stops at the first wrong pixel instead of reporting the whole run; the
                // destructor of restore still resets the switch on that early return.
                ASSERT_EQ(0, std::memcmp(&want, &got[i], sizeof want))
                    << "x0 " << c.x0 << " pixel " << i << ", lanes "
                    << (wideVectorLanes() ? "wide" : "plain");
            }
        }
    }
}

}  // namespace
