/*
 * Adds film-like grain made from value noise: a hash gives each lattice point a value, a cosine
 * ease blends the four around a position, and several octaves are summed. The noise pass maps
 * picture pixels to noise coordinates, computes the sums in short runs, takes the costly powers of
 * a run together and then writes the samples. Versions 2 to 4 add one offset to all channels of a
 * pixel, while other versions bend each sample with a power. Positions depend on the whole picture
 * rather than the tile, so tiles continue one pattern. The vector and scalar sums must stay in
 * step with each other.
 */
#include "adjustments/Grain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/PowerLanes.h"
#include "engine/VectorLanes.h"

namespace {

const char* const kNoiseDescription = "Apply noise to the image.";

// The cosine ease table: entry i = cos(i 0.001 pi), the product i x 0.001 in single precision.
// A function-local static: built completely, once, before the first caller reads it, also when
// the first callers are tiles on several threads.
struct CosineTable {
    float entries[1000];
    CosineTable() {
        for (int i = 0; i < 1000; i++)
            entries[i] = cosf(static_cast<float>(i) * 0.001f * 3.1415927f);
    }
};

const float* cosineTable() {
    static const CosineTable table;
    return table.entries;
}

// Built during start-up as well, so no render ever waits for it.
[[maybe_unused]] const float* const kTableAtStartUp = cosineTable();

// Hashes a lattice point to a value from -1 to 1. Unsigned arithmetic makes the overflow wrap in a
// defined way, and the mask leaves 31 bits, which the division by 2^30 spreads over 0..2. For i =
// j = 0, n is 0 and v is 1376312589, giving about -0.282.
inline float lattice(uint32_t i, uint32_t j) {
    uint32_t n = i + 2939u * j;
    n = (n << 13) ^ n;
    uint32_t v = (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7fffffffu;
    return 1.0f - static_cast<float>(v) / 1073741824.0f;
}

// Turns a fraction into a smooth weight from 0 to nearly 1. The factor 999.9 keeps f = 1 at entry
// 999, the last one; f = 0.5 reads entry 499 and gives about 0.498. Fractions below 0 come from
// negative coordinates, as truncation goes towards zero, and fractions above 1 from coordinates
// beyond the int range.
inline float easeWeight(const float* table, float f) {
    int index;
    if (f < 0.0f)
        index = 0;
    else if (f > 1.0f)
        index = 999;
    else
        index = static_cast<int>(f * 999.9f);
    return (1.0f - table[index]) / 2.0f;
}

inline float noiseAt(const float* table, float x, float y) {
    const int ix = truncateToInt(x), iy = truncateToInt(y);
    const float sx = easeWeight(table, x - static_cast<float>(ix));
    const float sy = easeWeight(table, y - static_cast<float>(iy));
    // Unsigned, so that the neighbour at + 1 wraps instead of overflowing when a coordinate was
    // held at the largest int.
    const uint32_t ux = static_cast<uint32_t>(ix), uy = static_cast<uint32_t>(iy);
    const float top = lattice(ux, uy) * (1.0f - sx) + lattice(ux + 1u, uy) * sx;
    const float bottom = lattice(ux, uy + 1u) * (1.0f - sx) + lattice(ux + 1u, uy + 1u) * sx;
    return top * (1.0f - sy) + bottom * sy;
}

// Each scale is a power of 1.137 and each weight a power of 0.7; the first form uses 1.33 and 0.6.
// The weights add up to 2.533 here and 1.96 there, which bounds the size of the sums.
constexpr NoiseOctaves kLaterOctaves = {4, {1.0f, 1.137f, 1.292769f, 1.4698782f}, {1.0f, 0.7f, 0.49f, 0.343f}};
constexpr NoiseOctaves kFirstOctaves = {3, {1.0f, 1.33f, 1.7689f}, {1.0f, 0.6f, 0.36f}};

// The pixels' noise sums of one row run: pixel i at X = |B + step (x0 + i)|, all at Y.
void noiseSumsScalar(const float* table, const NoiseOctaves& o, float B, float step, long long x0, float Y, int count,
                     float* out) {
    for (int i = 0; i < count; i++) {
        const float X = fabsf(B + step * static_cast<float>(x0 + i));
        // The first octave is added without reading its weight, so weight[0] has to be 1, as it is
        // in both tables.
        float n = noiseAt(table, o.scale[0] * X, o.scale[0] * Y);
        for (int k = 1; k < o.count; k++) n = n + o.weight[k] * noiseAt(table, o.scale[k] * X, o.scale[k] * Y);
        out[i] = n;
    }
}

// lattice() of eight i at one j term (2939 j).
VV_AVX2 inline __m256 lattice8(__m256i i, uint32_t jTerm) {
    // Lane additions and low-half multiplications wrap at 32 bits just like the unsigned
    // arithmetic in lattice().
    __m256i n = _mm256_add_epi32(i, _mm256_set1_epi32(static_cast<int>(jTerm)));
    n = _mm256_xor_si256(_mm256_slli_epi32(n, 13), n);
    const __m256i inner = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(n, n), _mm256_set1_epi32(60493)),
                                           _mm256_set1_epi32(19990303));
    const __m256i v = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(n, inner), _mm256_set1_epi32(1376312589)),
                                       _mm256_set1_epi32(0x7fffffff));
    // The mask has cleared the top bit, so this signed conversion gives the same float as the
    // unsigned one in the scalar code.
    return _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_div_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(1073741824.0f)));
}

// easeWeight() of eight fractions (a fraction that is not a number reads entry 0).
VV_AVX2 inline __m256 ease8(const float* table, __m256 f) {
    const __m256 one = _mm256_set1_ps(1.0f);
    // Fractions out of range or not a number can give any index here, even a negative one; the
    // masks below must replace it before the gather reads the table.
    __m256i index = _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(999.9f)));
    const __m256 below = _mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 above = _mm256_cmp_ps(f, one, _CMP_GT_OQ);
    const __m256 nan = _mm256_cmp_ps(f, f, _CMP_UNORD_Q);
    index = _mm256_andnot_si256(_mm256_castps_si256(_mm256_or_ps(below, nan)), index);
    index = _mm256_blendv_epi8(index, _mm256_set1_epi32(999), _mm256_castps_si256(above));
    return _mm256_div_ps(_mm256_sub_ps(one, _mm256_i32gather_ps(table, index, 4)), _mm256_set1_ps(2.0f));
}

// The same sums eight pixels at a time: the lattice hash in 32-bit integer lanes, the ease
// weights gathered from the table, every float step the scalar one in the same order (no fused
// multiply-add), so each lane is bit for bit the scalar result. The parts that depend on Y only
// are worked out once per run with the scalar code.
VV_AVX2 void noiseSumsAvx2(const float* table, const NoiseOctaves& o, float B, float step,
                                                   int x0, float Y, int count, float* out) {
    // Room for four octaves, so o.count must not exceed 4.
    int iyK[4];
    float syK[4];
    for (int k = 0; k < o.count; k++) {
        const float y = o.scale[k] * Y;
        iyK[k] = truncateToInt(y);
        syK[k] = easeWeight(table, y - static_cast<float>(iyK[k]));
    }
    const __m256 vB = _mm256_set1_ps(B), vStep = _mm256_set1_ps(step);
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 limit = _mm256_set1_ps(2147483648.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i intMax = _mm256_set1_epi32(2147483647);
    const __m256i ones = _mm256_set1_epi32(1);

    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x0 + i), lanes));
        // Clearing the sign bit is the lane form of fabsf.
        const __m256 X = _mm256_andnot_ps(signMask, _mm256_add_ps(vB, _mm256_mul_ps(vStep, xf)));
        __m256 sum = zero;
        for (int k = 0; k < o.count; k++) {
            const __m256 x = _mm256_mul_ps(_mm256_set1_ps(o.scale[k]), X);
            // truncateToInt: not a number 0, from 2^31 up the largest int, otherwise truncation
            __m256i ix = _mm256_cvttps_epi32(x);
            // The conversion yields the smallest int for anything out of range, so only the upper
            // side needs a replacement; for values far below zero truncateToInt returns that same
            // smallest int.
            ix = _mm256_blendv_epi8(ix, intMax, _mm256_castps_si256(_mm256_cmp_ps(x, limit, _CMP_GE_OQ)));
            ix = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(x, x, _CMP_UNORD_Q)), ix);
            const __m256 sx = ease8(table, _mm256_sub_ps(x, _mm256_cvtepi32_ps(ix)));
            const uint32_t uy = static_cast<uint32_t>(iyK[k]);
            const __m256 sy = _mm256_set1_ps(syK[k]);
            const __m256i ix1 = _mm256_add_epi32(ix, ones);
            const __m256 rest = _mm256_sub_ps(one, sx);
            const __m256 top = _mm256_add_ps(_mm256_mul_ps(lattice8(ix, 2939u * uy), rest),
                                             _mm256_mul_ps(lattice8(ix1, 2939u * uy), sx));
            const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(lattice8(ix, 2939u * (uy + 1u)), rest),
                                                _mm256_mul_ps(lattice8(ix1, 2939u * (uy + 1u)), sx));
            const __m256 n = _mm256_add_ps(_mm256_mul_ps(top, _mm256_sub_ps(one, sy)), _mm256_mul_ps(bottom, sy));
            sum = k == 0 ? n : _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(o.weight[k]), n));
        }
        _mm256_storeu_ps(out + i, sum);
    }
    // Clean upper register halves before any scalar code runs again (the scalar tail is a
    // plain call the compiler would otherwise reach with them dirty).
    _mm256_zeroupper();
    // The fewer than eight pixels left over go through the scalar code, which gives the same
    // values, so the length of a run does not show in the grain.
    if (i < count) noiseSumsScalar(table, o, B, step, static_cast<long long>(x0) + i, Y, count - i, out + i);
}

void noiseSums(const float* table, const NoiseOctaves& o, float B, float step, long long x0, float Y, int count,
               float* out) {
    // The lanes take pixel positions as 32-bit integers (converted to float exactly as the
    // 64-bit ones are).
    if (wideVectorLanes() && x0 >= -2147483647LL - 1 && x0 + count <= 2147483647LL)
        noiseSumsAvx2(table, o, B, step, static_cast<int>(x0), Y, count, out);
    else
        noiseSumsScalar(table, o, B, step, x0, Y, count, out);
}

}  // namespace

void valueNoiseSums(const NoiseOctaves& octaves, float B, float step, long long x0, float Y, int count,
                    float* out) {
    noiseSums(cosineTable(), octaves, B, step, x0, Y, count, out);
}

// Converting a double outside the int range is undefined in C++, so such values are held at the
// ends and not-a-number becomes 0. A float argument widens to double exactly.
int truncateToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

float valueNoise(float x, float y) { return noiseAt(cosineTable(), x, y); }

// ---------------------------------------------------------------------------------------------

ImageModNoise::ImageModNoise(float amount, float scale, float offset) : ImageMod("Noise", "Grain") {
    addFloatVariable(*this, "Amount", amount, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Scale", scale, 0.0f, 100.0f, 0.0f, 100.0f);
    ImageModVariable offsetVariable(GrowString("Offset"), false, false, true, offset, 0.0f, 100.0f,
                                    0.0f, 100.0f);
    addVariable(offsetVariable);
    version = 4;
    storeVariables();
    description = kNoiseDescription;
}

ImageModNoise::~ImageModNoise() = default;

ImageMod* ImageModNoise::newInstance() const {
    ImageModNoise* mod = new ImageModNoise();
    // The version selects the grain formula and the constructor sets 4, so an older mod's version
    // has to be carried over. The variables' values are not.
    mod->version = version;
    return mod;
}

void ImageModNoise::apply(FlexImage<float>* image, const TileContext* context) {
    applyNoise(*this, image, context);
}

void applyNoise(const ImageMod& noise, FlexImage<float>* image, const TileContext* context) {
    const float A = varValue(noise, ImageModNoise::kAmount);
    if (A == 0.0f) return;
    const int count = pixelCount(*image);
    if (count == 0) return;
    const float scale = varValue(noise, ImageModNoise::kScale);
    const float offset = varValue(noise, ImageModNoise::kOffset);
    const int version = noise.version;
    const bool later = version >= 2 && version <= 4;

    // The full picture's width sets the grain size; with the tile's own width each tile would get
    // a different scale. Without a context the image counts as the whole picture.
    const int W = context != nullptr ? context->pictureWidth : image->width;
    const int tag = context != nullptr ? context->tag : 0;
    const int ox = context != nullptr ? context->tileX : 0;
    const int oy = context != nullptr ? context->tileY : 0;
    if (W < 1) return;

    // A larger Scale gives a smaller k and coarser grain. Scale 0 gives base 1.5 and k about 2.87;
    // Scale 50 gives base 0.429 and k about 0.11. In a picture 1000 pixels wide, step equals k, so
    // at Scale 50 a lattice cell of the first octave spans about nine pixels.
    float base = 1.0f / (0.4f + 0.006f * scale) - 1.0f;
    // A negative base under a fractional power would not be a number; the negated test catches a
    // base that is already not a number as well.
    if (!(base > 0.0f)) base = 0.0f;  // Scale 100 (and beyond) gives the uniform grain of k = 0
    const float k = powf(base, 2.6f);
    if (!std::isfinite(k)) return;
    const float step = 1000.0f * k / static_cast<float>(W);
    // The picture is 1000 k wide in noise coordinates. One step of tag moves the start by 2500 k,
    // so neighbouring tags sample separate stretches; Offset moves it the other way by 50 k per
    // unit.
    float B = 10000.0f + k * (50.0f * static_cast<float>(tag) - offset) * 50.0f;
    // The later versions also shift the start with Scale, so changing Scale moves to another part
    // of the noise as well as resizing it.
    if (later) B = B + 1000.0f * scale;

    const float* table = cosineTable();
    const int channels = image->channels;
    const int width = image->width, height = image->height;
    const float a2 = (A / 100.0f) * (A / 100.0f);
    const float a14 = powf(A / 100.0f, 1.4f);

    const NoiseOctaves& octaves = later ? kLaterOctaves : kFirstOctaves;
    constexpr int kRun = 64;
    float sums[kRun], power[kRun];
    float sampleBase[kRun * 4], sampleExponent[kRun * 4];
    for (int y = 0; y < height; y++) {
        const float Y = fabsf(10000.0f + step * static_cast<float>(y + oy));
        // Widened before multiplying, so the row offset is not limited to the int range.
        float* p = image->data + static_cast<std::size_t>(y) * width * channels;
        for (int x0 = 0; x0 < width; x0 += kRun) {
            const int run = std::min(kRun, width - x0);
            noiseSums(table, octaves, B, step, static_cast<long long>(x0) + ox, Y, run, sums);
            // The run's powers first, taken together: per pixel for the later versions, per
            // sample (with the pixel's exponent) for the first.
            float* q = p;
            if (later) {
                for (int i = 0; i < run; i++, q += channels) {
                    const float v = pixelLuma(channels, q);
                    // 0.3947888 is 1 / 2.533, the inverse of the later octaves' weight sum, and
                    // brings g to -1..1.
                    const float g = 0.3947888f * sums[i];
                    const float m = fabsf(v - 127.5f) / 127.5f;
                    if (version == 2) {
                        // Version 2 fades the grain to nothing at black and white, where m is 1;
                        // luma outside the range would go negative and is held at 0.
                        float b = 1.0f - m;
                        power[i] = b > 0.0f ? b : 0.0f;
                    } else {
                        // A fractional power needs a non-negative base, so the magnitude is raised
                        // here and the sign is put back when the pixel is written.
                        power[i] = fabsf(g);
                    }
                }
                powfArray(power, version == 2 ? 0.34f : 1.35f, power, run);
            } else {
                for (int i = 0; i < run; i++, q += channels) {
                    const float v = pixelLuma(channels, q);
                    const float n = sums[i];
                    const float g = n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
                    const float qq = (255.0f - v) / 255.0f;
                    // Runs from 0.3 at white to 1 at black, so the first form grains the shadows
                    // most.
                    const float f = 0.3f + 0.7f * (qq * qq);
                    const float t = a14 * g * f;
                    // Positive noise gives an exponent below 1 and brightens, negative noise one
                    // above 1 and darkens: t = 0.5 gives 0.5 and t = -0.5 gives 2.
                    const float e = (1.0f + t >= 1.0f) ? 1.0f - t : 1.0f / (1.0f + t);
                    for (int c = 0; c < channels && c < 4; c++) {
                        const float s = q[c] / 255.0f;
                        sampleBase[i * 4 + c] = s > 0.0f ? s : 0.0f;
                        sampleExponent[i * 4 + c] = e;
                    }
                    // Fills the unused slots with 1 to the power 1, because the call below reads
                    // four slots for every pixel.
                    for (int c = channels; c < 4; c++) {
                        sampleBase[i * 4 + c] = 1.0f;
                        sampleExponent[i * 4 + c] = 1.0f;
                    }
                }
                if (channels <= 4) powfArray(sampleBase, sampleExponent, sampleBase, run * 4);
            }
            for (int i = 0; i < run; i++, p += channels) {
                // Pixel i has not been written yet, so this luma equals the one its power was
                // worked out from.
                const float v = pixelLuma(channels, p);
                const float n = sums[i];
                if (later) {
                    float g = 0.3947888f * n;
                    float w;
                    const float m = fabsf(v - 127.5f) / 127.5f;
                    if (version == 2) {
                        if (g < -1.0f) g = -1.0f;
                        if (g > 1.0f) g = 1.0f;
                        w = power[i];
                    } else {
                        const float mag = power[i];
                        g = g < 0.0f ? -mag : (g > 0.0f ? mag : 0.0f);
                        // The newer weight is 1 at mid-grey and falls only to the root of 0.3,
                        // about 0.55, at black and white, so some grain remains there.
                        float b = 1.0f - 0.7f * m;
                        w = sqrtf(b > 0.0f ? b : 0.0f);
                    }
                    // One offset for all channels keeps the grain grey. Amount 50 gives a2 = 0.25,
                    // so g = 0.5 with w = 1 adds 31.875.
                    const float d = a2 * 255.0f * g * w;
                    for (int c = 0; c < channels; c++) p[c] = clampSample(p[c] + d);
                } else if (channels <= 4) {
                    for (int c = 0; c < channels; c++) p[c] = 255.0f * sampleBase[i * 4 + c];
                } else {
                    // Pixels with more than four channels do not fit the run's arrays, so their
                    // exponent is worked out again here and each sample is raised singly.
                    const float g = n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
                    const float qq = (255.0f - v) / 255.0f;
                    const float f = 0.3f + 0.7f * (qq * qq);
                    const float t = a14 * g * f;
                    const float e = (1.0f + t >= 1.0f) ? 1.0f - t : 1.0f / (1.0f + t);
                    for (int c = 0; c < channels; c++) {
                        const float s = p[c] / 255.0f;
                        p[c] = 255.0f * powf(s > 0.0f ? s : 0.0f, e);
                    }
                }
            }
        }
    }
}
