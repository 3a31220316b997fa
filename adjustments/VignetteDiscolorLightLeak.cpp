/*
 * Darkens or lightens by distance from the picture's centre, and tints with a smooth noise
 * pattern, in place on interleaved float samples. The vignette turns each distance into a 0..1
 * shape through an S-shaped power curve and subtracts it, scaled, from the channels. The
 * discolouration eases noise sums into a weight and moves channels toward white or black by the
 * colour's components; the light leak derives its colour, strength and stretch from one number and
 * runs that same routine. Tiles are placed through their context, so neighbouring tiles share one
 * pattern. Eight-lane code does what it can, and scalar code does the rest.
 */
#include "adjustments/VignetteDiscolorLightLeak.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "adjustments/Grain.h"
#include "engine/PowerLanes.h"
#include "engine/VectorLanes.h"

namespace {

const char* const kVignetteDescription =
    "Simulate vignetting around the corners of the image. Falloff and Radius affect the intensity "
    "and size of the effect.";
const char* const kDiscolorDescription = "Apply uneven discoloration to the image.";
const char* const kLightleakDescription =
    "Discolors your film in oranges and purples where a poorly-made camera accidentally lets light "
    "in.";

// Discolor's remap of Scale and Stretch: exactly 2 counts as 1.9999, above 1 becomes 1 / (2 - v).
float remapSteep(float v) {
    // Exactly 2 would divide by 0 in the next step; 1.9999 gives about 10000 instead. Values up to
    // 1 pass unchanged, and 1.5 becomes 2.
    if (v == 2.0f) v = 1.9999f;
    if (v > 1.0f) v = 1.0f / (2.0f - v);
    return v;
}

// The cubic ease of the discolouration weight.
float discolorWeight(float n) {
    // Maps -1..1 to 0..1 with a slow start and end. -0.5 gives u = 0.25 and 0.5 * 0.125 = 0.0625,
    // 0 gives 0.5, and 0.5 gives 0.9375. Sums beyond the range are cut to 0 or 1.
    if (n < -1.0f) return 0.0f;
    if (n > 1.0f) return 1.0f;
    const float u = 0.5f + 0.5f * n;
    if (u <= 0.0f) return 0.0f;
    if (u < 0.5f) {
        const float v = 2.0f * u;
        return 0.5f * (v * v * v);
    }
    if (u >= 1.0f) return 1.0f;
    const float v = 2.0f - 2.0f * u;
    return 1.0f - 0.5f * (v * v * v);
}

}  // namespace

// Vignette strength at the relative distance d, as two mirrored power curves that meet at u = 0.5.
// With e = 2, d = 0.25 gives 0.5 * 0.525^2, about 0.138, and d = 0.75 gives 1 - 0.5 * 0.425^2,
// about 0.91. The factor 1.05 makes the full strength start at about d = 0.952, a little before 1.
// An exponent of 1 gives the straight ramp u.
float falloffShape(float d, float e) {
    // Written as a negated test so that a value that is not a number also gives 0, along with 0
    // and negative distances.
    if (!(d > 0.0f)) return 0.0f;
    const float u = 1.05f * d;
    float s;
    if (u < 0.5f)
        s = 0.5f * powf(2.1f * d, e);
    else if (u >= 1.0f)
        s = 1.0f;
    else
        s = 1.0f - 0.5f * powf(2.0f - 2.0f * u, e);
    return s > 1.0f ? 1.0f : s;
}

namespace {

// The two halves of falloffShape around its power: the base raised to e (1 where no power is
// needed), then the shape from the distance and that power.
inline float falloffBase(float d) {
    // The tests must match those of falloffFromPower, since the power of this base is only
    // meaningful in the branch it was made for. The base stays within 0..1 for every d.
    const float u = 1.05f * d;
    return !(d > 0.0f) || u >= 1.0f ? 1.0f : (u < 0.5f ? 2.1f * d : 2.0f - 2.0f * u);
}

// Needs the same d that produced the power. For d at or below 0, or u at or above 1, the power is
// ignored and the result is fixed at 0 or 1.
inline float falloffFromPower(float d, float power) {
    if (!(d > 0.0f)) return 0.0f;
    const float u = 1.05f * d;
    float s;
    if (u < 0.5f)
        s = 0.5f * power;
    else if (u >= 1.0f)
        s = 1.0f;
    else
        s = 1.0f - 0.5f * power;
    return s > 1.0f ? 1.0f : s;
}

// Length of the stack buffer of bases, so that a row of any width needs no allocation. As a
// multiple of 8 it leaves scalar remainders only in the last run.
constexpr int kFalloffRun = 256;

// Splits the row into runs: bases first, then all powers in one powfArray call, then the shapes.
// The distances are read again in the last step, and out may be d because each element is read
// before its own slot is written.
void falloffShapesPlain(const float* d, float e, float* out, int n) {
    float base[kFalloffRun];
    for (int start = 0; start < n; start += kFalloffRun) {
        const int run = n - start < kFalloffRun ? n - start : kFalloffRun;
        const float* in = d + start;
        for (int i = 0; i < run; i++) base[i] = falloffBase(in[i]);
        powfArray(base, e, base, run);
        for (int i = 0; i < run; i++) out[start + i] = falloffFromPower(in[i], base[i]);
    }
}


// Eight-lane forms of the steps above. Every lane takes the scalar branch of its own value
// (blends in the scalar order of the tests, comparisons false for a value that is not a number
// exactly where the scalar ones are) and the same float operations in the same order, so each
// lane holds the scalar result bit for bit.
VV_AVX2 inline __m256 falloffBase8(__m256 d) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 u = _mm256_mul_ps(_mm256_set1_ps(1.05f), d);
    const __m256 inner = _mm256_cmp_ps(u, _mm256_set1_ps(0.5f), _CMP_LT_OQ);
    // Both formulas are computed for all lanes, and the mask picks the 2.1 * d form where u is
    // below 0.5.
    const __m256 b = _mm256_blendv_ps(
        _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), u)),
        _mm256_mul_ps(_mm256_set1_ps(2.1f), d), inner);
    // The unordered comparison is true for a lane that is not a number, as !(d > 0) is in the
    // scalar form. Those lanes get the base 1, like the ones already at full strength.
    const __m256 none = _mm256_or_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_NGT_UQ),
                                     _mm256_cmp_ps(u, one, _CMP_GE_OQ));
    return _mm256_blendv_ps(b, one, none);
}

VV_AVX2 inline __m256 falloffFromPower8(__m256 d, __m256 power) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 u = _mm256_mul_ps(_mm256_set1_ps(1.05f), d);
    const __m256 half = _mm256_mul_ps(_mm256_set1_ps(0.5f), power);
    // Later blends override earlier ones: first the inner or outer curve, then the full strength,
    // then the cap at 1. The closing mask clears lanes whose distance is not above 0, so that test
    // wins as it does in the scalar form.
    __m256 s = _mm256_blendv_ps(_mm256_sub_ps(one, half), half,
                                _mm256_cmp_ps(u, _mm256_set1_ps(0.5f), _CMP_LT_OQ));
    s = _mm256_blendv_ps(s, one, _mm256_cmp_ps(u, one, _CMP_GE_OQ));
    s = _mm256_blendv_ps(s, one, _mm256_cmp_ps(s, one, _CMP_GT_OQ));
    return _mm256_andnot_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_NGT_UQ), s);
}

VV_AVX2 void falloffShapesWide(const float* d, float e, float* out, int n) {
    alignas(32) float base[kFalloffRun];
    for (int start = 0; start < n; start += kFalloffRun) {
        const int run = n - start < kFalloffRun ? n - start : kFalloffRun;
        const float* in = d + start;
        int i = 0;
        // The store is an aligned one, which holds because base is aligned to 32 bytes and i moves
        // in steps of 8. The input has no such guarantee and is loaded unaligned.
        for (; i + 8 <= run; i += 8) _mm256_store_ps(base + i, falloffBase8(_mm256_loadu_ps(in + i)));
        for (; i < run; i++) base[i] = falloffBase(in[i]);
        powfArray(base, e, base, run);
        // out may be d: each block is read before it is written.
        for (i = 0; i + 8 <= run; i += 8)
            _mm256_storeu_ps(out + start + i,
                             falloffFromPower8(_mm256_loadu_ps(in + i), _mm256_load_ps(base + i)));
        for (; i < run; i++) out[start + i] = falloffFromPower(in[i], base[i]);
    }
}

}  // namespace

// Shapes n distances at once, with the same values from either form. The arrays may be the same
// one, which applyVignette relies on.
void falloffShapes(const float* d, float e, float* out, int n) {
    if (wideVectorLanes())
        falloffShapesWide(d, e, out, n);
    else
        falloffShapesPlain(d, e, out, n);
}

// Finds the size of the content area and its centre relative to the image passed in. Without a
// context the image is the whole picture. With one, the insets, in the order left, right, top,
// bottom, are taken off the picture first.
ContentFrame contentFrame(const FlexImage<float>& image, const TileContext* context) {
    ContentFrame frame;
    if (context == nullptr) {
        frame.width = image.width;
        frame.height = image.height;
        frame.centreX = image.width / 2;
        frame.centreY = image.height / 2;
        return frame;
    }
    const int* in = context->insets;
    frame.width = context->pictureWidth - in[0] - in[1];
    frame.height = context->pictureHeight - in[2] - in[3];
    // The centre in whole-picture coordinates, then relative to the tile.
    const int wholeX = truncateToInt(static_cast<double>(in[0]) + frame.width / 2.0);
    const int wholeY = truncateToInt(static_cast<double>(in[2]) + frame.height / 2.0);
    frame.centreX = wholeX - context->tileX;
    frame.centreY = wholeY - context->tileY;
    return frame;
}

// ---------------------------------------------------------------------------------------------

ImageModVignette::ImageModVignette(float amount, float sharpness, float radius)
    : ImageMod("Vignette", "") {
    // The amount is signed: it is subtracted from the samples later on, so positive values darken
    // and negative ones lighten.
    showScaledAs(addFloatVariable(*this, "Amount", amount, -1.0f, 1.0f, -1.0f, 1.0f), -100.0f,
                 100.0f);
    // Shown under the label "Falloff", while the variable's name stays "Sharpness".
    addFloatVariable(*this, "Sharpness", sharpness, 0.0f, 100.0f, 0.0f, 100.0f)->label = "Falloff";
    addFloatVariable(*this, "Radius", radius, 0.0f, 2.0f, 0.0f, 2.0f);
    storeVariables();
    description = kVignetteDescription;
}

ImageModVignette::~ImageModVignette() = default;

ImageMod* ImageModVignette::newInstance() const { return new ImageModVignette(); }

// Passes just the variables, since applyVignette does not need the mod itself.
void ImageModVignette::apply(FlexImage<float>* image, const TileContext* context) {
    applyVignette(variables, image, context);
}

namespace {

// The vignette in eight lanes. What depends on the column alone (dx squared) is worked out once
// for the tile, the row's falloff powers are taken together, and the per-sample darkening runs
// over the interleaved samples of eight pixels at a time; every value is the plain loop's.
VV_AVX2 void vignetteWide(FlexImage<float>* image, const ContentFrame& frame, float amount, float e,
                          float D) {
    const int width = image->width;
    const int channels = image->channels;
    // One allocation holds four row arrays of width + 8 floats each, which adds up to width * 4 +
    // 32. They are not aligned to 32 bytes, so the loads and stores below are unaligned ones.
    std::vector<float> buffer(static_cast<std::size_t>(width) * 4 + 8 * 4);
    float* columnSquares = buffer.data();
    float* distances = columnSquares + width + 8;
    float* powers = distances + width + 8;
    float* drops = powers + width + 8;
    for (int x = 0; x < width; x++) {
        // The subtraction is done in long long, so a centre far outside the tile cannot overflow
        // int.
        const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
        columnSquares[x] = dx * dx;
    }
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 vD = _mm256_set1_ps(D);
    const __m256 vAmount = _mm256_set1_ps(amount);
    const __m256 v255 = _mm256_set1_ps(255.0f);
    for (int y = 0; y < image->height; y++) {
        const float dy = static_cast<float>(static_cast<long long>(y) - frame.centreY);
        const float dySquare = dy * dy;
        const __m256 vDy = _mm256_set1_ps(dySquare);
        int x = 0;
        if (D == 0.0f) {
            // Radius 0: the full strength everywhere but at the centre; no powers needed.
            for (; x + 8 <= width; x += 8) {
                const __m256 distance =
                    _mm256_sqrt_ps(_mm256_add_ps(_mm256_loadu_ps(columnSquares + x), vDy));
                // Gives 0 in a lane at the centre and 1 in the others, matching the scalar choice
                // for the leftover columns.
                const __m256 s = _mm256_andnot_ps(_mm256_cmp_ps(distance, zero, _CMP_EQ_OQ), one);
                _mm256_storeu_ps(drops + x, _mm256_mul_ps(_mm256_mul_ps(vAmount, s), v255));
            }
            for (; x < width; x++) {
                const float distance = sqrtf(columnSquares[x] + dySquare);
                const float s = distance == 0.0f ? 0.0f : 1.0f;
                drops[x] = amount * s * 255.0f;
            }
        } else {
            for (; x + 8 <= width; x += 8) {
                const __m256 distance =
                    _mm256_sqrt_ps(_mm256_add_ps(_mm256_loadu_ps(columnSquares + x), vDy));
                // The centre is forced to a distance of 0, which the falloff then turns into a
                // strength of 0.
                const __m256 d = _mm256_andnot_ps(_mm256_cmp_ps(distance, zero, _CMP_EQ_OQ),
                                                  _mm256_div_ps(distance, vD));
                _mm256_storeu_ps(distances + x, d);
                _mm256_storeu_ps(powers + x, falloffBase8(d));
            }
            for (; x < width; x++) {
                const float distance = sqrtf(columnSquares[x] + dySquare);
                distances[x] = distance == 0.0f ? 0.0f : distance / D;
                powers[x] = falloffBase(distances[x]);
            }
            // The whole row is raised at once, in place. The distances must be kept beside the
            // powers, because falloffFromPower8 uses them again to choose the branch.
            powfArray(powers, e, powers, width);
            for (x = 0; x + 8 <= width; x += 8) {
                const __m256 s =
                    falloffFromPower8(_mm256_loadu_ps(distances + x), _mm256_loadu_ps(powers + x));
                _mm256_storeu_ps(drops + x, _mm256_mul_ps(_mm256_mul_ps(vAmount, s), v255));
            }
            for (; x < width; x++) drops[x] = amount * falloffFromPower(distances[x], powers[x]) * 255.0f;
        }

        float* p = image->data + static_cast<std::size_t>(y) * width * channels;
        x = 0;
        // Each of the eight drops is repeated for the three samples of its pixel, which fills
        // three registers of interleaved samples. Other channel counts go straight to the scalar
        // loop below.
        if (channels == 3) {
            for (; x + 8 <= width; x += 8, p += 24) {
                __m256 drop[3];
                spreadOverRGB(_mm256_loadu_ps(drops + x), drop);
                for (int k = 0; k < 3; k++)
                    _mm256_storeu_ps(p + 8 * k,
                                     clampLanes(_mm256_sub_ps(_mm256_loadu_ps(p + 8 * k), drop[k])));
            }
        }
        // Finishes the row from the column where the lanes stopped. Every channel is darkened, a
        // fourth one included.
        for (; x < width; x++, p += channels)
            for (int c = 0; c < channels; c++) p[c] = clampSample(p[c] - drops[x]);
    }
}

}  // namespace

// Reads the settings, turns them into an exponent and a distance scale, and darkens row by row. It
// takes the variables rather than a mod, so any set with the layout of ImageModVignette will do.
void applyVignette(const ModVariables& variables, FlexImage<float>* image,
                   const TileContext* context) {
    const float amount = varValue(variables, ImageModVignette::kAmount);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float sharpness = varValue(variables, ImageModVignette::kSharpness);
    const float radius = varValue(variables, ImageModVignette::kRadius);
    // Higher sharpness gives a steeper edge: 0 gives e = 1, 50 gives 1 / 0.5^1.68 or about 3.2,
    // and 100 divides by 0 and gives infinity.
    const float e = 1.0f / powf(1.0f - sharpness / 100.0f, 1.68f);
    const ContentFrame frame = contentFrame(*image, context);
    const float hw = static_cast<float>(frame.width) / 2.0f;
    const float hh = static_cast<float>(frame.height) / 2.0f;
    // The distance that counts as 1, which is 2 * radius times half the content diagonal. For 800
    // by 600 and radius 1 this is 1000, so a corner 500 away has d = 0.5. With e = 1 its shape is
    // 0.525, and an amount of 1 takes about 134 off each sample.
    const float D = 2.0f * radius * sqrtf(hw * hw + hh * hh);
    if (wideVectorLanes()) {
        vignetteWide(image, frame, amount, e, D);
        return;
    }
    const int channels = image->channels;
    std::vector<float> shape(static_cast<std::size_t>(image->width));
    for (int y = 0; y < image->height; y++) {
        const float dy = static_cast<float>(static_cast<long long>(y) - frame.centreY);
        float* p = image->data + static_cast<std::size_t>(y) * image->width * channels;
        // The row's falloff values first, their powers together.
        for (int x = 0; x < image->width; x++) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            // The centre and a scale of 0 get a placeholder of 0 to avoid the division; the second
            // loop sets their strength itself.
            shape[x] = distance == 0.0f || D == 0.0f ? 0.0f : distance / D;
        }
        // Converted in place: the array holds distances before the call and strengths after it.
        falloffShapes(shape.data(), e, shape.data(), image->width);
        for (int x = 0; x < image->width; x++, p += channels) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            float s;
            if (distance == 0.0f)
                s = 0.0f;  // the centre itself, also with a distance scale of 0
            else if (D == 0.0f)
                s = 1.0f;  // Radius 0: everything but the centre takes the full strength
            else
                s = shape[x];
            const float drop = amount * s * 255.0f;
            for (int c = 0; c < channels; c++) p[c] = clampSample(p[c] - drop);
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModDiscolor::ImageModDiscolor(const ColorRGBA& color, float amount, float offset, float scale,
                                   float stretch)
    : ImageMod("Discolor", "") {
    // The order must follow the Variable enum of ImageModDiscolor, because applyDiscolor reads
    // each setting by position.
    addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f);
    ImageModVariable offsetVariable(GrowString("Offset"), false, false, true, offset, 0.0f, 100.0f,
                                    0.0f, 100.0f);
    addVariable(offsetVariable);
    addColorVariable(*this, "Color", color);
    addFloatVariable(*this, "Scale", scale, 0.0f, 2.0f, 0.0f, 2.0f, false);
    addFloatVariable(*this, "Stretch", stretch, 0.0f, 2.0f, 0.0f, 2.0f, false);
    storeVariables();
    description = kDiscolorDescription;
}

ImageModDiscolor::~ImageModDiscolor() = default;

ImageMod* ImageModDiscolor::newInstance() const { return new ImageModDiscolor(); }

void ImageModDiscolor::apply(FlexImage<float>* image, const TileContext* context) {
    applyDiscolor(*this, image, context);
}

namespace {

// discolorWeight of eight noise sums: every branch worked out, then chosen lane by lane with the
// scalar tests applied last to first, so the first test that holds in the scalar order wins.
VV_AVX2 inline __m256 discolorWeight8(__m256 n) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 two = _mm256_set1_ps(2.0f);
    // A sum that is not a number fails every comparison and keeps the falling formula, which is
    // also where the scalar function ends up.
    const __m256 u = _mm256_add_ps(half, _mm256_mul_ps(half, n));
    const __m256 rising = _mm256_mul_ps(two, u);
    const __m256 falling = _mm256_sub_ps(two, _mm256_mul_ps(two, u));
    const __m256 low = _mm256_mul_ps(half, _mm256_mul_ps(_mm256_mul_ps(rising, rising), rising));
    const __m256 high =
        _mm256_sub_ps(one, _mm256_mul_ps(half, _mm256_mul_ps(_mm256_mul_ps(falling, falling), falling)));
    // For n = -2, u is -0.5, so the cubic of the rising half is negative here, and the later
    // blends replace it with 0.
    __m256 w = _mm256_blendv_ps(high, one, _mm256_cmp_ps(u, one, _CMP_GE_OQ));
    w = _mm256_blendv_ps(w, low, _mm256_cmp_ps(u, half, _CMP_LT_OQ));
    w = _mm256_blendv_ps(w, zero, _mm256_cmp_ps(u, zero, _CMP_LE_OQ));
    w = _mm256_blendv_ps(w, one, _mm256_cmp_ps(n, one, _CMP_GT_OQ));
    return _mm256_blendv_ps(w, zero, _mm256_cmp_ps(n, _mm256_set1_ps(-1.0f), _CMP_LT_OQ));
}

// One row of the discolouration over interleaved RGB samples, eight pixels at a time. The
// colour's factor k and its direction (toward white above 127.5) cycle with the channels over the
// lanes; a pixel whose strength is 0 keeps its samples as they were, unclamped, as in the plain
// loop.
VV_AVX2 int discolorRowWide(const float* sums, float* p, int width, float amount,
                            const float colour[3]) {
    __m256 factor[3], towardWhite[3];
    for (int r = 0; r < 3; r++) {
        alignas(32) float k[8];
        alignas(32) int32_t white[8];
        for (int i = 0; i < 8; i++) {
            // Lane i of register r holds sample 8 * r + i of the block, so its channel is that
            // number modulo 3. The three registers therefore start with channels 0, 2 and 1.
            const float v = colour[(8 * r + i) % 3];
            k[i] = (v - 127.5f) / 127.5f;
            // -1 sets all bits of the lane, the sign bit among them, which is the one the blend
            // looks at.
            white[i] = v > 127.5f ? -1 : 0;
        }
        factor[r] = _mm256_load_ps(k);
        towardWhite[r] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(white)));
    }
    const __m256 vAmount = _mm256_set1_ps(amount);
    const __m256 v255 = _mm256_set1_ps(255.0f);
    int x = 0;
    for (; x + 8 <= width; x += 8, p += 24) {
        const __m256 s = _mm256_mul_ps(vAmount, discolorWeight8(_mm256_loadu_ps(sums + x)));
        __m256 strength[3], keep[3];
        spreadOverRGB(s, strength);
        // The comparison mask is spread like the strengths, so all three samples of a pixel with
        // strength 0 are kept together.
        spreadOverRGB(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_EQ_OQ), keep);
        for (int r = 0; r < 3; r++) {
            const __m256 sample = _mm256_loadu_ps(p + 8 * r);
            // Both directions are worked out from the same incoming sample, and the channel's mask
            // picks one. The products follow the scalar order: strength first, then factor.
            const __m256 up = _mm256_add_ps(
                sample,
                _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(v255, sample), strength[r]), factor[r]));
            const __m256 down =
                _mm256_add_ps(sample, _mm256_mul_ps(_mm256_mul_ps(sample, strength[r]), factor[r]));
            const __m256 out = clampLanes(_mm256_blendv_ps(down, up, towardWhite[r]));
            _mm256_storeu_ps(p + 8 * r, _mm256_blendv_ps(out, sample, keep[r]));
        }
    }
    // The caller moves its row pointer on by this many pixels and does the remaining columns
    // itself.
    return x;
}

}  // namespace

// Lays a two-octave noise pattern over the content area and tints each pixel by the eased noise.
// An amount of 0, an empty image or a content width of 0 or less leaves everything unchanged.
void applyDiscolor(const ImageMod& discolor, FlexImage<float>* image, const TileContext* context) {
    const float amount = varValue(discolor, ImageModDiscolor::kAmount);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float offset = varValue(discolor, ImageModDiscolor::kOffset);
    const ColorRGBA& color = varColor(discolor, ImageModDiscolor::kColor);
    const float scale = remapSteep(varValue(discolor, ImageModDiscolor::kScale));
    const float stretch = remapSteep(varValue(discolor, ImageModDiscolor::kStretch));
    const int* in = context != nullptr ? context->insets : nullptr;
    const int cw = context != nullptr ? context->pictureWidth - in[0] - in[1] : image->width;
    if (cw <= 0) return;  // no content area to lay the pattern over
    // Noise units per pixel, tied to the content width so that the pattern scales with the
    // picture: at scale 1 the full width covers 1.35 units. The stretch acts on the rows only, and
    // with a stretch of 0 each row gets the same noise, which gives vertical bands.
    const float f = 1.35f / static_cast<float>(cw) * scale;
    const float fy = f * stretch;
    // The column shift of the whole picture, then moved to the tile, so every tile agrees with
    // the whole picture.
    const int left = in != nullptr ? in[0] : 0;
    // The offset slides the pattern sideways by 3 percent of the content width per unit. At offset
    // 0 the shift is already -4.32 widths.
    const float lead = static_cast<float>(cw) * (-0.03f * (offset + 144.0f));
    // Cut to whole pixels before the tile position is added. Column 512 of a tile at 0 and column
    // 0 of a tile at 512 then get the same x + sx, so no seam appears between them.
    const long long wholeShift = truncateToInt(static_cast<double>(static_cast<float>(-left) + lead));
    const long long sx = (context != nullptr ? context->tileX : 0) + wholeShift;
    const long long sy = context != nullptr ? static_cast<long long>(context->tileY) - in[2] : 0;

    const float colour[3] = {color.r, color.g, color.b};
    const int channels = image->channels;
    // A fourth channel is not tinted, and a one-channel image follows only the red component of
    // the colour.
    const int used = channels < 3 ? channels : 3;
    // n(X, Y) + 0.5 n(2X, 2Y) with X = |0 + f (x + sx)| = |f (x + sx)|, a run of pixels at a time.
    const NoiseOctaves octaves = {2, {1.0f, 2.0f}, {1.0f, 0.5f}};
    std::vector<float> sums(static_cast<std::size_t>(image->width));
    // Decided once for the image, since discolorRowWide assumes samples packed in threes.
    const bool wide = channels == 3 && wideVectorLanes();
    for (int y = 0; y < image->height; y++) {
        const float Y = fabsf(fy * static_cast<float>(y + sy));
        float* p = image->data + static_cast<std::size_t>(y) * image->width * channels;
        valueNoiseSums(octaves, 0.0f, f, sx, Y, image->width, sums.data());
        int x = 0;
        if (wide) {
            x = discolorRowWide(sums.data(), p, image->width, amount, colour);
            p += static_cast<std::size_t>(x) * channels;
        }
        for (; x < image->width; x++, p += channels) {
            const float n = sums[x];
            const float s = amount * discolorWeight(n);
            // An untouched pixel skips the clamp too, so values outside the usual range survive
            // where the pattern is absent.
            if (s == 0.0f) continue;
            for (int c = 0; c < used; c++) {
                const float v = colour[c];
                // k runs from -1 to 1 and is 0 at 127.5, where the channel does not move. With s =
                // 0.5 and a sample of 100, a component of 255 gives 100 + 155 * 0.5 = 177.5, and a
                // component of 0 gives 100 - 50 = 50.
                const float k = (v - 127.5f) / 127.5f;
                const float sample = p[c];
                float out;
                if (v > 127.5f)
                    out = sample + (255.0f - sample) * s * k;
                else
                    out = sample + sample * s * k;
                p[c] = clampSample(out);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModLightleak::ImageModLightleak() : ImageMod("Lightleak", "Lightleak") {
    showScaledAs(addFloatVariable(*this, "Amount", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    ImageModVariable variation(variationName, false, false, true, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    // The variable keeps its common name for lookups, while the label shown for it is replaced.
    addVariable(variation)->label = remixLabel;
    storeVariables();
    description = kLightleakDescription;
}

ImageModLightleak::~ImageModLightleak() = default;

ImageMod* ImageModLightleak::newInstance() const { return new ImageModLightleak(); }

// Turns the variation into a full set of discolouration settings and runs applyDiscolor with them.
// Nothing is random here, so the same variation gives the same leak each time, on each tile as
// well.
void ImageModLightleak::apply(FlexImage<float>* image, const TileContext* context) {
    const float A = varValue(*this, kAmount);
    if (A == 0.0f) return;
    const float t = varValue(*this, kVariation) + 248.75f;
    const double td = static_cast<double>(t);
    // Slow cosines of differing speed keep each component in a band of its own: red within
    // 220..255, green within 125..200 and blue within 80..200.
    const ColorRGBA colour = makeColor(static_cast<float>(237.5 + 17.5 * cos(0.08105308810215503 * td)),
                                       static_cast<float>(162.5 + 37.5 * cos(0.06000441866188033 * td)),
                                       static_cast<float>(140.0 + 60.0 * cos(0.033740705144660564 * td)),
                                       255.0f);
    // The factor stays within 0.5..0.9, so even the full amount does not reach a strength of 1.
    const float strength =
        static_cast<float>(A * (0.7 + 0.2 * cos(0.029405306921233818 * td)));
    // Stays within 0.07..0.3. Being below 1 it passes remapSteep unchanged, and the pattern varies
    // more slowly down the picture than across it.
    const float stretch = static_cast<float>(0.185 + 0.115 * cos(0.044673449142009804 * td));
    // A temporary mod serves only to carry the settings in the layout applyDiscolor expects. The
    // scale of 1.45 is remapped there to 1 / 0.55, about 1.82, and t also acts as the offset, so
    // the variation moves the pattern as well as changing its colour.
    ImageModDiscolor leak(colour, strength, t, 1.45f, stretch);
    applyDiscolor(leak, image, context);
}
