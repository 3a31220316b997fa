/*
 * Applies the adjustments' colour math to float samples on the 0..255 scale and builds the
 * variables and preview values of an ImageMod. The run functions first call an eight-lane kernel
 * that returns how far it got, and a plain loop finishes from there, or does the whole run when
 * the kernel did 0. Contrast works in passes: bases, powers, results. Both outer passes pick their
 * branch from the same sample or luma, which must not change in between. Lane and plain forms have
 * to be changed together, or results would depend on the processor and on a pixel's place in the
 * run.
 */
#include "adjustments/AdjustmentFamily.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "adjustments/AdjustmentLanes.h"
#include "engine/PowerLanes.h"

// ---------------------------------------------------------------------------------------------
// Eight-lane forms of the run kernels (helpers in AdjustmentLanes.h). Each lane does the
// operations of the plain routine in the same order, so every lane gives the plain routine's
// bits. Pixels of one, three or four channels have lane forms; others take the plain loops.

namespace {

// ---- the kernels; each returns how many of its samples or pixels it did.

template <int C>
VV_AVX2 int luminanceCurveWide(float* pixels, int count, const float* table, float amount) {
    const __m256 amountLanes = _mm256_set1_ps(amount);
    // The weight of the old luma is formed in double from the float amount, as in
    // applyLuminanceCurveToPixel. A float subtraction could round differently and break the bit
    // match.
    const __m256d keep = _mm256_set1_pd(1.0 - static_cast<double>(amount));
    const __m256 top = _mm256_set1_ps(255.0f), zero = _mm256_setzero_ps();
    int i = 0;
    // Whole groups of eight only: for a count of 20 this returns 16, and the caller's plain loop
    // does the last four pixels.
    for (; i + 8 <= count; i += 8) {
        float* first = pixels + static_cast<std::size_t>(i) * C;
        PixelLanes p = loadPixels<C>(first);
        const __m256 luma = pixelLumaLanes<C>(p);
        // The zero offsets make all eight lanes read the same table; channelCurvesWide passes real
        // offsets instead.
        const __m256 t = curveLanes(table, _mm256_setzero_si256(), luma);
        // (t 255) amount in float, plus (1 - amount) luma in double.
        const __m256 newLuma = floatProductPlusDouble(_mm256_mul_ps(t, top), amountLanes, keep, luma);
        // A luma of exactly 0 makes ratioDown divide by zero, and 255 does the same to ratioUp.
        // These lanes are marked so that they take newLuma directly.
        const __m256 edge = _mm256_or_ps(_mm256_cmp_ps(luma, zero, _CMP_EQ_OQ),
                                         _mm256_cmp_ps(luma, top, _CMP_EQ_OQ));
        // The ordered compare is false when either side is not a number, which sends the lane to
        // the raised result just as the plain routine's else branch does.
        const __m256 down = _mm256_cmp_ps(luma, newLuma, _CMP_GE_OQ);
        // Both ratios are computed for all lanes, since lanes cannot branch. An infinity or NaN
        // from the unused side is dropped by the blends below.
        const __m256 ratioDown = _mm256_div_ps(_mm256_sub_ps(luma, newLuma), luma);
        const __m256 ratioUp = _mm256_div_ps(_mm256_sub_ps(newLuma, luma), _mm256_sub_ps(top, luma));
        for (int c = 0; c < C; c++) {
            const __m256 s = p.c[c];
            const __m256 lowered = _mm256_sub_ps(s, _mm256_mul_ps(s, ratioDown));
            const __m256 raised = _mm256_add_ps(s, _mm256_mul_ps(ratioUp, _mm256_sub_ps(top, s)));
            // The edge blend is the outer one, so it overrides the raised or lowered choice
            // whatever the comparison said.
            p.c[c] = _mm256_blendv_ps(_mm256_blendv_ps(raised, lowered, down), newLuma, edge);
        }
        storePixels<C>(first, p);
    }
    return i;
}

VV_AVX2 int blendCurveSamplesWide(const float* table, float amount255, double keep, float* s, int n) {
    const __m256 a = _mm256_set1_ps(amount255);
    const __m256d k = _mm256_set1_pd(keep);
    int i = 0;
    // The last n % 8 samples are left alone and excluded from the returned count, so that no load
    // or store reaches past the array.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(s + i, blendCurveLanes(table, _mm256_setzero_si256(), a, k, _mm256_loadu_ps(s + i)));
    return i;
}

// The channel of lane j of the b-th block of eight samples is (8 b + j) mod channels, so the
// table offsets and masks repeat every `channels` blocks (eight pixels).
template <int C>
VV_AVX2 int channelCurvesWide(float* pixels, int count, const Curve* const own[3],
                              const Curve* common, float amount255, double keep) {
    // The own tables side by side, so that one gather reads each lane's table.
    alignas(32) float ownTables[3 * 256];
    // Lets the block loop skip the gather from the own tables altogether when just the common
    // curve is given.
    bool anyOwn = false;
    for (int k = 0; k < 3; k++) {
        if (k < C && own[k] != nullptr) {
            std::memcpy(ownTables + 256 * k, own[k]->table.theArray, 256 * sizeof(float));
            anyOwn = true;
        } else {
            // Lanes without an own curve still gather from this area, so it must hold defined
            // values. The zeros never reach a pixel, because ownMask discards those lanes.
            std::memset(ownTables + 256 * k, 0, 256 * sizeof(float));
        }
    }
    __m256i offsets[C];
    __m256 ownMask[C], commonMask[C];
    for (int b = 0; b < C; b++) {
        alignas(32) int offset[8], ownOn[8], commonOn[8];
        for (int j = 0; j < 8; j++) {
            // With three channels, block 0 holds channels 0 1 2 0 1 2 0 1, block 1 starts at 8 % 3
            // = 2 and block 2 at 16 % 3 = 1. After 24 samples, eight whole pixels, the pattern
            // starts over.
            const int c = (8 * b + j) % C;
            const bool colour = c < 3;
            // Channel 2 reads from entry 512 on. A fourth channel would point to 768, past the end
            // of ownTables, so it is given offset 0 and its result is masked away.
            offset[j] = colour ? 256 * c : 0;
            // An int of -1 has all bits set, and the float blend looks at the sign bit of each
            // lane. That is why the masks are built as integers and then cast, not converted.
            ownOn[j] = colour && own[c] != nullptr ? -1 : 0;
            commonOn[j] = colour && common != nullptr ? -1 : 0;
        }
        offsets[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(offset));
        ownMask[b] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(ownOn)));
        commonMask[b] = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(commonOn)));
    }
    const float* commonTable = common != nullptr ? common->table.theArray : nullptr;
    const __m256 a = _mm256_set1_ps(amount255);
    const __m256d k = _mm256_set1_pd(keep);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        float* block = pixels + static_cast<std::size_t>(i) * C;
        // C blocks of eight samples make up eight pixels, so the pointer steps through the
        // interleaved data while b selects the matching offsets and masks.
        for (int b = 0; b < C; b++, block += 8) {
            __m256 v = _mm256_loadu_ps(block);
            // The own curve's result is put back into v before the common curve reads it. Swapping
            // the two steps would give different colours whenever a channel has both.
            if (anyOwn) v = _mm256_blendv_ps(v, blendCurveLanes(ownTables, offsets[b], a, k, v), ownMask[b]);
            if (commonTable != nullptr)
                v = _mm256_blendv_ps(v, blendCurveLanes(commonTable, _mm256_setzero_si256(), a, k, v),
                                     commonMask[b]);
            _mm256_storeu_ps(block, v);
        }
    }
    return i;
}

// The bases of the contrast curve: (255 - v) / (255 - center) above the center, v / center
// (1 for a Center of 0) otherwise. Negative bases (samples above 255 or below 0) are left as
// they are: raiseInDomainBases takes them to the domain's edge.
VV_AVX2 inline __m256 contrastBaseLanes(__m256 v, __m256 center, bool centerZero) {
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 above = _mm256_cmp_ps(v, center, _CMP_GT_OQ);
    // For a center of 128, a sample of 191.5 gives 63.5 / 127 = 0.5, and a sample of 64 gives 64 /
    // 128 = 0.5. The base is thus 1 at the center and falls to 0 at either end of the range.
    const __m256 fromTop = _mm256_div_ps(_mm256_sub_ps(top, v), _mm256_sub_ps(top, center));
    // Decided once per call rather than per lane, since center is the same in all lanes. It avoids
    // the 0 / 0 of a zero sample with a zero center.
    const __m256 below = centerZero ? _mm256_set1_ps(1.0f) : _mm256_div_ps(v, center);
    return _mm256_blendv_ps(below, fromTop, above);
}

// The contrast result from a sample or luma and its power.
VV_AVX2 inline __m256 contrastResultLanes(__m256 v, __m256 power, __m256 center, bool centerZero) {
    const __m256 top = _mm256_set1_ps(255.0f);
    // This must be the same test on the same v as in contrastBaseLanes, because the power was
    // taken of a distance from 255 on one side and from 0 on the other.
    const __m256 above = _mm256_cmp_ps(v, center, _CMP_GT_OQ);
    // Continuing with center 128 and an exponent of 2, both bases of 0.5 become 0.25: the sample
    // 191.5 ends at 255 - 127 * 0.25 = 223.25 and the sample 64 at 128 * 0.25 = 32.
    const __m256 fromTop = _mm256_sub_ps(top, _mm256_mul_ps(_mm256_sub_ps(top, center), power));
    const __m256 below = centerZero ? _mm256_setzero_ps() : _mm256_mul_ps(center, power);
    return _mm256_blendv_ps(below, fromTop, above);
}

VV_AVX2 int contrastBasesWide(const float* s, float* base, int n, float center) {
    const __m256 c = _mm256_set1_ps(center);
    const bool centerZero = center == 0.0f;
    int i = 0;
    // Writes to base and leaves s as it was, since contrastResultsWide needs the old samples again
    // to choose the side of the center.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(base + i, contrastBaseLanes(_mm256_loadu_ps(s + i), c, centerZero));
    return i;
}

VV_AVX2 int contrastResultsWide(float* s, const float* power, int n, float center) {
    const __m256 c = _mm256_set1_ps(center);
    const bool centerZero = center == 0.0f;
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(s + i, contrastResultLanes(_mm256_loadu_ps(s + i), _mm256_loadu_ps(power + i),
                                                    c, centerZero));
    return i;
}

template <int C>
VV_AVX2 int luminanceContrastBasesWide(const float* pixels, float* luma, float* base, int count,
                                       float center) {
    const __m256 c = _mm256_set1_ps(center);
    const bool centerZero = center == 0.0f;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 l = pixelLumaGreenFirstLanes<C>(loadPixels<C>(pixels + static_cast<std::size_t>(i) * C));
        // The luma is kept for the second pass, which then need not compute it again and is sure
        // to branch on the very value the base came from.
        _mm256_storeu_ps(luma + i, l);
        _mm256_storeu_ps(base + i, contrastBaseLanes(l, c, centerZero));
    }
    return i;
}

template <int C>
VV_AVX2 int luminanceContrastResultsWide(float* pixels, const float* luma, const float* power,
                                         int count, float center) {
    const __m256 c = _mm256_set1_ps(center);
    const bool centerZero = center == 0.0f;
    const __m256 top = _mm256_set1_ps(255.0f), zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        float* first = pixels + static_cast<std::size_t>(i) * C;
        const __m256 l = _mm256_loadu_ps(luma + i);
        const __m256 newLuma = contrastResultLanes(l, _mm256_loadu_ps(power + i), c, centerZero);
        const __m256 edge = _mm256_or_ps(_mm256_cmp_ps(l, zero, _CMP_EQ_OQ), _mm256_cmp_ps(l, top, _CMP_EQ_OQ));
        // Strictly less here, where luminanceCurveWide tests greater or equal: each follows its
        // own plain routine, so a luma that is not a number falls to the lowered side in this one.
        const __m256 up = _mm256_cmp_ps(l, newLuma, _CMP_LT_OQ);
        const __m256 ratioUp = _mm256_div_ps(_mm256_sub_ps(newLuma, l), _mm256_sub_ps(top, l));
        const __m256 ratioDown = _mm256_div_ps(_mm256_sub_ps(l, newLuma), l);
        PixelLanes p = loadPixels<C>(first);
        for (int k = 0; k < C; k++) {
            const __m256 s = p.c[k];
            const __m256 raised = _mm256_add_ps(s, _mm256_mul_ps(ratioUp, _mm256_sub_ps(top, s)));
            const __m256 lowered = _mm256_sub_ps(s, _mm256_mul_ps(ratioDown, s));
            p.c[k] = _mm256_blendv_ps(_mm256_blendv_ps(lowered, raised, up), newLuma, edge);
        }
        storePixels<C>(first, p);
    }
    return i;
}

template <int C>
VV_AVX2 int saturationWide(int version, float* pixels, int count, float f) {
    // Unlike the curve kernels, keep is a float here because the plain loop of
    // applySaturationToPixels also subtracts in float.
    const __m256 fl = _mm256_set1_ps(f), keep = _mm256_set1_ps(1.0f - f);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        float* first = pixels + static_cast<std::size_t>(i) * C;
        PixelLanes p = loadPixels<C>(first);
        if (version == 2) {
            // The grey needs three channels, so this body is compiled just for those pixel
            // layouts. A fourth channel is loaded and stored back unchanged.
            if constexpr (C >= 3) {
                const __m256 grey = rootMeanSquareGreyLanes(p);
                for (int c = 0; c < 3; c++)
                    p.c[c] = clampLanes(_mm256_add_ps(grey, _mm256_mul_ps(fl, _mm256_sub_ps(p.c[c], grey))));
            }
        } else {
            const __m256 luma = _mm256_mul_ps(keep, pixelLumaGreenFirstLanes<C>(p));
            // This form runs over all C channels, so a fourth channel is mixed with the luma as
            // well, unlike in version 2.
            for (int c = 0; c < C; c++) p.c[c] = clampLanes(_mm256_add_ps(luma, _mm256_mul_ps(fl, p.c[c])));
        }
        storePixels<C>(first, p);
    }
    return i;
}

}  // namespace

// The weights add up to 1, so a neutral pixel keeps its level: three samples of 100 give
// sqrt(10000) = 100, while pure red of 255 gives about 139.4. The pixel must have at least three
// samples.
float rootMeanSquareGrey(const float* pixel) {
    float r = pixel[0], g = pixel[1], b = pixel[2];
    float rr = r * r, gg = g * g, bb = b * b;
    return static_cast<float>(std::sqrt(0.587 * static_cast<double>(gg) + 0.299 * static_cast<double>(rr) +
                                        0.114 * static_cast<double>(bb)));
}

void raiseInDomainBases(float* bases, float exponent, int n) {
    // This has to come before the power: powf of a negative base with a fractional exponent is not
    // a number. The array is then both input and output of powfArray.
    for (int i = 0; i < n; i++) bases[i] = inDomainPowerBase(bases[i]);
    powfArray(bases, exponent, bases, n);
}

void raiseInDomainBases(float* bases, const float* exponents, int n) {
    for (int i = 0; i < n; i++) bases[i] = inDomainPowerBase(bases[i]);
    powfArray(bases, exponents, bases, n);
}

bool isIdentityCurve(const Curve& curve) {
    if (curve.points.numThings < 2) return true;
    // Three points on the diagonal, such as (0, 0), (0.5, 0.5), (1, 1), are not recognised as
    // identity, and neither are the two end points in reverse order.
    if (curve.points.numThings != 2) return false;
    const CurvePoint* p = curve.points.theArray;
    return p[0].x == 0.0f && p[0].y == 0.0f && p[1].x == 1.0f && p[1].y == 1.0f;
}

Curve identityCurve() {
    Curve curve;  // (0, 0), (1, 1), hue offset 180, table computed
    return curve;
}

Curve curveFromText(const char* text) {
    // The fixed curves of the adjustments and looks are built again for every tile: keep each
    // text's curve once built (the same points and table as building it anew).
    static std::mutex lock;
    // Shared by all threads, so it is touched only while lock is held.
    static std::unordered_map<std::string, Curve> built;
    // Building a std::string from a null pointer is undefined, so null is replaced before the key
    // is made.
    const std::string key = text != nullptr ? text : "";
    {
        // The lock covers the lookup and the copy that is returned, but is released before a new
        // curve is built, so a slow build does not hold up other threads.
        std::lock_guard<std::mutex> hold(lock);
        auto found = built.find(key);
        if (found != built.end()) return found->second;
    }
    Curve curve = Curve::fromText(GrowString(text));
    std::lock_guard<std::mutex> hold(lock);
    // Two threads may build the same text at once; emplace then keeps the first entry and both
    // return equal curves. Entries are never removed, so once 4096 are stored any further text is
    // built anew on each call.
    if (built.size() < 4096) built.emplace(key, curve);
    return curve;
}

void applyLuminanceContrastToPixel(const FlexImage<float>& image, float* pixel, float amount,
                                   float center) {
    int channels = image.channels;
    if (channels < 1) return;
    float p = amount;
    // Maps the amount to an exponent that meets the lower branch at 1: an amount of 0.5 gives 0.5,
    // 1 gives 1 / (2 - 1) = 1, and 1.5 gives 1 / 0.5 = 2. The exponent grows without bound as the
    // amount nears 2.
    if (amount >= 1.0f) p = 1.0f / (2.0f - amount);
    // The green-first sum can differ from the red-first one in the last bit, so it must stay the
    // same order as in the run form.
    float luma = pixelLumaGreenFirst(channels, pixel);
    float newLuma;
    if (luma > center) {
        newLuma = 255.0f - (255.0f - center) *
                               powf(inDomainPowerBase((255.0f - luma) / (255.0f - center)), p);
    } else if (center == 0.0f) {
        newLuma = 0.0f;  // a luma of 0 with Center 0 stays 0 (the limit of the formula)
    } else {
        newLuma = center * powf(inDomainPowerBase(luma / center), p);
    }
    // Either ratio below would divide by zero at its end of the range. Black and white have no
    // colour proportions to keep, so all channels simply take the new luma.
    if (luma == 0.0f || luma == 255.0f) {
        for (int c = 0; c < channels; c++) pixel[c] = newLuma;
    } else if (luma < newLuma) {
        // Moves each channel the same fraction of its way to 255: a luma going from 191.5 to
        // 223.25 gives 31.75 / 63.5 = 0.5, so a channel of 200 becomes 227.5. Channels up to 255
        // therefore stay within 255, apart from rounding.
        float ratio = (newLuma - luma) / (255.0f - luma);
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] + ratio * (255.0f - pixel[c]);
    } else {
        // Scales all channels by newLuma / luma in effect: a luma going from 64 to 32 gives a
        // ratio of 0.5 and halves each one, which keeps their proportions.
        float ratio = (luma - newLuma) / luma;
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] - ratio * pixel[c];
    }
}

// Calls kernel<C> for a channel count with lane forms when the lanes are on; 0 pixels done
// otherwise.
#define VV_PIXEL_LANES(channels, kernel, ...)                               \
    (!wideVectorLanes()     ? 0                                             \
     : (channels) == 1 ? kernel<1>(__VA_ARGS__)                             \
     : (channels) == 3 ? kernel<3>(__VA_ARGS__)                             \
     : (channels) == 4 ? kernel<4>(__VA_ARGS__)                             \
                       : 0)

void applyLuminanceContrastToPixels(int channels, float* pixels, int count, float amount, float center) {
    if (channels < 1) return;
    float p = amount;
    if (amount >= 1.0f) p = 1.0f / (2.0f - amount);
    // A multiple of eight, so the lanes fill whole runs and only the last run can leave a tail:
    // 603 pixels make runs of 256, 256 and 91, the last one split into 88 lane pixels and 3 plain
    // ones. It also bounds the stack buffers.
    constexpr int kRun = 256;
    float luma[kRun], base[kRun];
    for (int start = 0; start < count; start += kRun) {
        const int run = count - start < kRun ? count - start : kRun;
        float* first = pixels + static_cast<std::size_t>(start) * channels;
        int i = VV_PIXEL_LANES(channels, luminanceContrastBasesWide, first, luma, base, run, center);
        for (; i < run; i++) {
            const float l = pixelLumaGreenFirst(channels, first + static_cast<std::size_t>(i) * channels);
            luma[i] = l;
            // Negative bases are let through here, because raiseInDomainBases limits the whole
            // run, lane and plain entries alike.
            base[i] = l > center ? (255.0f - l) / (255.0f - center) : (center == 0.0f ? 1.0f : l / center);
        }
        // From here on base holds the powers, no longer the bases.
        raiseInDomainBases(base, p, run);
        // i starts again from the second kernel's count, so the plain loop below covers exactly
        // the pixels this kernel left.
        i = VV_PIXEL_LANES(channels, luminanceContrastResultsWide, first, luma, base, run, center);
        for (; i < run; i++) {
            float* pixel = first + static_cast<std::size_t>(i) * channels;
            // Taken from the first pass so that the test against center picks the side the base
            // was computed for.
            const float l = luma[i];
            float newLuma;
            if (l > center)
                newLuma = 255.0f - (255.0f - center) * base[i];
            else if (center == 0.0f)
                newLuma = 0.0f;
            else
                newLuma = center * base[i];
            if (l == 0.0f || l == 255.0f) {
                for (int c = 0; c < channels; c++) pixel[c] = newLuma;
            } else if (l < newLuma) {
                float ratio = (newLuma - l) / (255.0f - l);
                for (int c = 0; c < channels; c++) pixel[c] = pixel[c] + ratio * (255.0f - pixel[c]);
            } else {
                float ratio = (l - newLuma) / l;
                for (int c = 0; c < channels; c++) pixel[c] = pixel[c] - ratio * pixel[c];
            }
        }
    }
}

// Takes the exponent p itself, not an amount; a caller with an amount has to do the mapping of
// applyLuminanceContrastToPixels first.
void applyContrastToSamples(float* s, int n, float p, float c) {
    // The bases of a run of samples first, then their powers together, then the results.
    constexpr int kRun = 256;
    float base[kRun];
    const bool wide = wideVectorLanes();
    for (int start = 0; start < n; start += kRun) {
        const int run = n - start < kRun ? n - start : kRun;
        float* r = s + start;
        // Samples are independent of each other here, so the lanes serve any channel count and
        // need no choice by channels.
        int i = wide ? contrastBasesWide(r, base, run, c) : 0;
        for (; i < run; i++) {
            const float v = r[i];
            base[i] = v > c ? (255.0f - v) / (255.0f - c) : (c == 0.0f ? 1.0f : v / c);
        }
        raiseInDomainBases(base, p, run);
        i = wide ? contrastResultsWide(r, base, run, c) : 0;
        for (; i < run; i++) {
            const float v = r[i];
            if (v > c)
                r[i] = 255.0f - (255.0f - c) * base[i];
            else if (c == 0.0f)
                r[i] = 0.0f;  // a sample of 0 with Center 0 stays 0
            else
                r[i] = c * base[i];
        }
    }
}

void applySaturationToPixels(int version, int channels, float* pixels, int count, float f) {
    // The version 2 grey reads three samples, so narrower pixels are left unchanged rather than
    // read past their end.
    if (channels < 1 || (version == 2 && channels < 3)) return;
    int i = VV_PIXEL_LANES(channels, saturationWide, version, pixels, count, f);
    float* pixel = pixels + static_cast<std::size_t>(i) * channels;
    if (version == 2) {
        for (; i < count; i++, pixel += channels) {
            float grey = rootMeanSquareGrey(pixel);
            // A factor of 0 gives the grey itself and larger factors push the channel away from
            // it: with grey 100 and factor 2, a sample of 200 reaches 300 and is clamped to 255.
            for (int c = 0; c < 3; c++) pixel[c] = clampSample(grey + f * (pixel[c] - grey));
        }
        return;
    }
    float keep = 1.0f - f;
    for (; i < count; i++, pixel += channels) {
        // Must be read before the inner loop, which overwrites the samples it is computed from.
        float luma = pixelLumaGreenFirst(channels, pixel);
        for (int c = 0; c < channels; c++) pixel[c] = clampSample(keep * luma + f * pixel[c]);
    }
}

void applyLuminanceCurveToPixels(int channels, float* pixels, int count, const Curve& curve,
                                 float amount) {
    if (channels < 1) return;
    int i = VV_PIXEL_LANES(channels, luminanceCurveWide, pixels, count, curve.table.theArray, amount);
    // Skips the pixels the kernel finished; doing one twice would apply the curve twice, as the
    // work is in place.
    float* pixel = pixels + static_cast<std::size_t>(i) * channels;
    for (; i < count; i++, pixel += channels) applyLuminanceCurveToPixel(channels, pixel, curve, amount);
}

void blendCurveSamples(const Curve& curve, float amount255, double keep, float* samples, int n) {
    // amount255 and keep must come from one amount, as amount * 255 and 1 - amount. For an amount
    // of 0.25 they are 63.75 and 0.75, so a sample of 100 with a curve value of 0.8 becomes 51 +
    // 75 = 126.
    int i = wideVectorLanes() ? blendCurveSamplesWide(curve.table.theArray, amount255, keep, samples, n) : 0;
    for (; i < n; i++) samples[i] = blendCurveSample(curve, amount255, keep, samples[i]);
}

void blendChannelCurves(float* pixels, int count, int channels, const Curve* const own[3],
                        const Curve* common, float amount255, double keep) {
    const int colours = channels < 3 ? channels : 3;
    bool any = common != nullptr;
    for (int k = 0; k < colours; k++) any = any || own[k] != nullptr;
    // With no curve at all the samples are not touched, so not even rounding from the blend can
    // alter them.
    if (!any || channels < 1) return;
    const int done = VV_PIXEL_LANES(channels, channelCurvesWide, pixels, count, own, common, amount255, keep);
    // Finishes one channel at a time, stepping by whole pixels. For a channel count without lane
    // forms, such as 2, done is 0 and this loop does everything.
    for (int k = 0; k < colours; k++) {
        if (own[k] == nullptr && common == nullptr) continue;
        float* s = pixels + static_cast<std::size_t>(done) * channels + k;
        // Each sample goes through its channel's curve, then through the common one.
        for (int i = done; i < count; i++, s += channels) {
            float v = *s;
            if (own[k] != nullptr) v = blendCurveSample(*own[k], amount255, keep, v);
            if (common != nullptr) v = blendCurveSample(*common, amount255, keep, v);
            *s = v;
        }
    }
}

#undef VV_PIXEL_LANES

ImageModVariable* addFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                   float max, float sliderMin, float sliderMax, bool visible) {
    ImageModVariable variable(GrowString(name), true, true, visible, value, min, max, sliderMin,
                              sliderMax);
    return mod.addVariable(variable);
}

ImageModVariable* addPlainFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                        float max, float sliderMin, float sliderMax,
                                        int subtype) {
    ImageModVariable variable{GrowString(name)};
    // The fields are filled in before addVariable so that whatever it stores carries them; a later
    // change through the returned pointer reaches the current copy alone.
    variable.kind = kVariableFloat;
    variable.value = value;
    variable.min = min;
    variable.max = max;
    variable.clampMin = true;
    variable.clampMax = true;
    variable.sliderMin = sliderMin;
    variable.sliderMax = sliderMax;
    variable.showScaled = false;
    variable.subtype = subtype;
    return mod.addVariable(variable);
}

ImageModVariable* addChoiceVariable(ImageMod& mod, const char* name,
                                    std::initializer_list<const char*> options, int index,
                                    int subtype) {
    ImageModVariable variable{GrowString(name)};
    variable.kind = kVariableChoice;
    variable.subtype = subtype;
    for (const char* option : options) variable.options.push(GrowString(option));
    // Stored as given with no check against the options, so the caller must pass a position that
    // exists in the list.
    variable.choiceIndex = index;
    return mod.addVariable(variable);
}

ImageModVariable* addColorVariable(ImageMod& mod, const char* name, const ColorRGBA& color) {
    ImageModVariable variable(GrowString(name), color);
    return mod.addVariable(variable);
}

ImageModVariable* addCurveVariable(ImageMod& mod, const char* name, const Curve& curve) {
    ImageModVariable variable(GrowString(name), curve);
    return mod.addVariable(variable);
}

void setPreviewValue(ImageMod& mod, int index, float value) {
    // The index is not checked, so the variable must have been added before its preview value is
    // set.
    ImageModVariable* preview = mod.previewVariables.theArray[index];
    preview->value = value;
    if (preview->clampMin && preview->min > preview->value) preview->value = preview->min;
    // Runs after the lower limit, so the upper one wins if the two conflict. With limits 0 and
    // 100, a value of 150 is stored as 100.
    if (preview->clampMax && preview->max < preview->value) preview->value = preview->max;
}

void setPreviewColor(ImageMod& mod, int index, const ColorRGBA& color) {
    mod.previewVariables.theArray[index]->color = color;
}

void setPreviewCurve(ImageMod& mod, int index, const char* text) {
    // Goes through the cache of curveFromText, so a text used for several previews is normally
    // parsed once.
    mod.previewVariables.theArray[index]->curve.assign(curveFromText(text));
}
