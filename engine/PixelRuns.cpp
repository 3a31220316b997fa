/*
 * Converts runs of samples and pixels in two stages: a vector loop takes full blocks, then a plain
 * loop finishes the rest from the index the vector loop reached. The two sample functions take 16
 * samples a step under SSE2, while the pixel functions call an AVX2 helper when wideVectorLanes()
 * allows it and otherwise start the plain loop at 0. Either loop may handle a given pixel, so both
 * must give identical results: a change to one needs the same change in the other.
 */
#include "engine/PixelRuns.h"

#include "engine/TileGrid.h"
#include "engine/VectorLanes.h"

namespace {

#if VV_WIDE_LANES
// Byte positions of the colours of four 4-channel pixels packed into 12 bytes, and back into
// 4-channel positions with zero alpha bytes.
VV_AVX2 inline __m128i dropAlpha() {
    // An index of -1 writes a zero byte, so the top four bytes come out empty and other samples
    // can be ORed into them.
    return _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}
VV_AVX2 inline __m128i spreadColours() {
    return _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
}
VV_AVX2 inline __m128i alphaBytes() { return _mm_set1_epi32(static_cast<int>(0xff000000u)); }

// Eight pixels per step.
VV_AVX2 int rgbaToRgbFloatsLanes(const unsigned char* in, float* out, int pixels) {
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4)), dropAlpha());
        const __m128i b =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4 + 16)), dropAlpha());
        // a fills bytes 0 .. 11; moving b up by 12 bytes puts its first four samples, 12 .. 15 of
        // the step, into the empty top of a.
        const __m128i first = _mm_or_si128(a, _mm_slli_si128(b, 12));  // samples 0 .. 15
        float* o = out + i * 3;
        _mm256_storeu_ps(o, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(first)));
        _mm256_storeu_ps(o + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(first, 8))));
        // Bytes 4 .. 11 of b are samples 16 .. 23, the ones that found no room in first.
        _mm256_storeu_ps(o + 16, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(b, 4))));
    }
    return i;
}

// Four samples saturated as saturateSampleToByte does: max gives its second operand, 0, for NaN;
// min caps at 255; the conversion truncates toward zero.
VV_AVX2 inline __m128i saturated4(const float* p) {
    // The order matters: with max's operands swapped, or min applied first, a NaN would end as 255
    // instead of 0.
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// The 24 samples of eight pixels spread into two groups of four 4-channel pixels, alpha zero.
VV_AVX2 inline void spreadEight(__m128i first, __m128i rest, __m128i* low, __m128i* high) {
    *low = _mm_shuffle_epi8(first, spreadColours());
    *high = _mm_shuffle_epi8(_mm_alignr_epi8(rest, first, 12), spreadColours());
}

// The alpha bytes of colours must be zero, as spreadColours leaves them, because they are ORed
// onto the old alpha. All 16 bytes are written back, the kept alpha included.
VV_AVX2 inline void storeKeepingAlpha(unsigned char* out, __m128i colours) {
    __m128i* at = reinterpret_cast<__m128i*>(out);
    const __m128i old = _mm_and_si128(_mm_loadu_si128(at), alphaBytes());
    _mm_storeu_si128(at, _mm_or_si128(old, colours));
}

// The opaque branch never reads out, so the buffer may still be uninitialised there; the other
// branch needs valid alpha bytes in it.
VV_AVX2 inline void storeColours(unsigned char* out, __m128i colours, bool opaque) {
    if (opaque)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(colours, alphaBytes()));
    else
        storeKeepingAlpha(out, colours);
}

VV_AVX2 int rgbFloatsToRgbaLanes(const float* in, unsigned char* out, int pixels, bool opaque) {
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const float* p = in + i * 3;
        // The packs cannot saturate any more: every value is already 0 .. 255.
        const __m128i w0 = _mm_packs_epi32(saturated4(p), saturated4(p + 4));
        const __m128i w1 = _mm_packs_epi32(saturated4(p + 8), saturated4(p + 12));
        const __m128i w2 = _mm_packs_epi32(saturated4(p + 16), saturated4(p + 20));
        __m128i low, high;
        // w2 is packed with itself just to fill the register: spreadEight takes samples 12 .. 15
        // from its first argument and 16 .. 23 from the low half of the second, so the duplicate
        // goes unused.
        spreadEight(_mm_packus_epi16(w0, w1), _mm_packus_epi16(w2, w2), &low, &high);
        storeColours(out + i * 4, low, opaque);
        storeColours(out + i * 4 + 16, high, opaque);
    }
    return i;
}

// Sixteen pixels per step; the last full step reads no byte beyond the run.
VV_AVX2 std::size_t rgbToRgbaLanes(const unsigned char* in, unsigned char* out, std::size_t pixels,
                                   bool opaque) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const unsigned char* p = in + i * 3;
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));       // samples 0 .. 15
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));  // 16 .. 31
        const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));  // 32 .. 47
        __m128i q0, q1;
        spreadEight(s0, s1, &q0, &q1);                                                  // pixels 0 .. 7
        // Pixels 8 .. 11 are samples 24 .. 35, which straddle s1 and s2; skipping 8 bytes of s1
        // brings sample 24 to the front.
        const __m128i q2 = _mm_shuffle_epi8(_mm_alignr_epi8(s2, s1, 8), spreadColours());  // 8 .. 11
        // Pixel 12 starts at sample 36, which is byte 4 of s2.
        const __m128i q3 = _mm_shuffle_epi8(_mm_srli_si128(s2, 4), spreadColours());       // 12 .. 15
        unsigned char* o = out + i * 4;
        storeColours(o, q0, opaque);
        storeColours(o + 16, q1, opaque);
        storeColours(o + 32, q2, opaque);
        storeColours(o + 48, q3, opaque);
    }
    return i;
}
#endif

}  // namespace

void bytesToFloats(const unsigned char* __restrict in, float* __restrict out, int count) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= count; k += 16) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        // Interleaving with zero widens without a sign: byte 200 stays 200 rather than turning
        // into -56.
        __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        _mm_storeu_ps(out + k, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
        _mm_storeu_ps(out + k + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
        _mm_storeu_ps(out + k + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
        _mm_storeu_ps(out + k + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
#endif
    for (; k < count; k++) out[k] = static_cast<float>(in[k]);
}

void floatsToBytes(const float* __restrict in, unsigned char* __restrict out, int count) {
    int k = 0;
#if defined(__SSE2__)
    // max(v, 0) gives its second operand, 0, for NaN; min then caps at 255; the conversion
    // truncates toward zero; the packs cannot saturate any more.
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    for (; k + 16 <= count; k += 16) {
        __m128i a = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + k), zero), top));
        __m128i b = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + k + 4), zero), top));
        __m128i c = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + k + 8), zero), top));
        __m128i d = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + k + 12), zero), top));
        // The second pack has to be the unsigned one, as a signed pack to bytes would cap at 127.
        // Passing a, b, c, d in this order keeps the samples in sequence.
        __m128i packed = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), packed);
    }
#endif
    for (; k < count; k++) out[k] = saturateSampleToByte(in[k]);
}

void rgbaToRgbFloats(const unsigned char* __restrict in, float* __restrict out, int pixels) {
    int i = 0;
#if VV_WIDE_LANES
    if (wideVectorLanes()) i = rgbaToRgbFloatsLanes(in, out, pixels);
#endif
    // For 21 pixels the lanes return 16 and this loop converts pixels 16 .. 20.
    for (; i < pixels; i++) {
        out[i * 3] = static_cast<float>(in[i * 4]);
        out[i * 3 + 1] = static_cast<float>(in[i * 4 + 1]);
        out[i * 3 + 2] = static_cast<float>(in[i * 4 + 2]);
    }
}

void rgbFloatsToRgba(const float* __restrict in, unsigned char* __restrict out, int pixels, bool opaque) {
    int i = 0;
#if VV_WIDE_LANES
    if (wideVectorLanes()) i = rgbFloatsToRgbaLanes(in, out, pixels, opaque);
#endif
    for (; i < pixels; i++) {
        out[i * 4] = saturateSampleToByte(in[i * 3]);
        out[i * 4 + 1] = saturateSampleToByte(in[i * 3 + 1]);
        out[i * 4 + 2] = saturateSampleToByte(in[i * 3 + 2]);
        if (opaque) out[i * 4 + 3] = 255;
    }
}

void rgbToRgba(const unsigned char* __restrict in, unsigned char* __restrict out, std::size_t pixels,
               bool opaque) {
    std::size_t i = 0;
#if VV_WIDE_LANES
    if (wideVectorLanes()) i = rgbToRgbaLanes(in, out, pixels, opaque);
#endif
    for (; i < pixels; i++) {
        out[i * 4] = in[i * 3];
        out[i * 4 + 1] = in[i * 3 + 1];
        out[i * 4 + 2] = in[i * 3 + 2];
        if (opaque) out[i * 4 + 3] = 255;
    }
}
