// The vector lanes of the kernels: the one switch that says whether the eight-lane paths run,
// the one attribute that compiles a function for them, the generic four- and eight-lane vectors,
// and the helpers that move interleaved pixels into one register per channel and back and widen
// lanes to double.
//
// Every eight-lane path gives, lane by lane, the bits of its plain loop; the switch only chooses
// which of the two runs. Each kernel with an eight-lane form asks wideVectorLanes() once per
// call and takes its plain loop when it says no.
#pragma once

#include <cstring>

// Whether the processor has the eight-lane registers and the eight-lane paths are on. On by
// default wherever the processor has them.
bool wideVectorLanes();
// Test and benchmark hook: false sends every eight-lane path to its plain loop; true turns them
// back on where the processor has them. Switch only while no render runs.
void setWideVectorLanes(bool wide);

// ---------------------------------------------------------------------------------------------
// The compiler's generic vectors, for kernels written once for four and eight float lanes: a
// kernel template instantiated in a VV_AVX2 function is compiled for the eight-lane registers.

typedef float FloatLanes4 __attribute__((vector_size(16)));
typedef float FloatLanes8 __attribute__((vector_size(32)));

// Broadcast, unaligned load and store of the N float lanes of V. Always inlined into their vector
// callers, so no call passes a vector by value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V, int N = static_cast<int>(sizeof(V) / sizeof(float))>
struct FloatLanes {
    [[gnu::always_inline]] static V splat(float x) {
        V v;
        for (int j = 0; j < N; j++) v[j] = x;
        return v;
    }
    [[gnu::always_inline]] static V load(const float* p) {
        V v;
        std::memcpy(&v, p, sizeof(V));
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, const V& v) { std::memcpy(p, &v, sizeof(V)); }
};
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------------------
// The eight-lane registers' own operations.

#if defined(__x86_64__) || defined(__i386__)
#define VV_WIDE_LANES 1
#include <immintrin.h>

// Compiles a function for the eight-lane registers; call it only when wideVectorLanes() says so.
#define VV_AVX2 __attribute__((target("avx2")))

// Eight pixels' samples, channel by channel. Pixels of one, three or four channels have lane
// forms.
struct PixelLanes {
    __m256 c[4];
};

// Lanes {0, 3, 6}, {1, 4, 7} and {2, 5} of eight, as blend masks.
constexpr int kLanes036 = 0x49, kLanes147 = 0x92, kLanes25 = 0x24;

// Reads eight pixels starting at `first`. Three channels: the 24 samples in three loads, split
// by blends and permutes; one channel: one load; four: gathers.
template <int C>
VV_AVX2 inline PixelLanes loadPixels(const float* first) {
    PixelLanes p;
    if constexpr (C == 1) {
        p.c[0] = _mm256_loadu_ps(first);
    } else if constexpr (C == 3) {
        const __m256 m0 = _mm256_loadu_ps(first), m1 = _mm256_loadu_ps(first + 8),
                     m2 = _mm256_loadu_ps(first + 16);
        const __m256 r = _mm256_blend_ps(_mm256_blend_ps(m0, m1, kLanes147), m2, kLanes25);
        const __m256 g = _mm256_blend_ps(_mm256_blend_ps(m0, m1, kLanes25), m2, kLanes036);
        const __m256 b = _mm256_blend_ps(_mm256_blend_ps(m0, m1, kLanes036), m2, kLanes147);
        p.c[0] = _mm256_permutevar8x32_ps(r, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
        p.c[1] = _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
        p.c[2] = _mm256_permutevar8x32_ps(b, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    } else {
        const __m256i stride = _mm256_setr_epi32(0, C, 2 * C, 3 * C, 4 * C, 5 * C, 6 * C, 7 * C);
        for (int c = 0; c < C; c++) p.c[c] = _mm256_i32gather_ps(first + c, stride, 4);
    }
    return p;
}

// Writes eight pixels back (the inverse of loadPixels).
template <int C>
VV_AVX2 inline void storePixels(float* first, const PixelLanes& p) {
    if constexpr (C == 1) {
        _mm256_storeu_ps(first, p.c[0]);
    } else if constexpr (C == 3) {
        const __m256 r = _mm256_permutevar8x32_ps(p.c[0], _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
        const __m256 g = _mm256_permutevar8x32_ps(p.c[1], _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
        const __m256 b = _mm256_permutevar8x32_ps(p.c[2], _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
        _mm256_storeu_ps(first, _mm256_blend_ps(_mm256_blend_ps(r, g, kLanes147), b, kLanes25));
        _mm256_storeu_ps(first + 8, _mm256_blend_ps(_mm256_blend_ps(b, r, kLanes147), g, kLanes25));
        _mm256_storeu_ps(first + 16, _mm256_blend_ps(_mm256_blend_ps(g, b, kLanes147), r, kLanes25));
    } else {
        alignas(32) float out[C][8];
        for (int c = 0; c < C; c++) _mm256_store_ps(out[c], p.c[c]);
        for (int j = 0; j < 8; j++)
            for (int c = 0; c < C; c++) first[j * C + c] = out[c][j];
    }
}

// The values of eight pixels spread over their 24 interleaved RGB samples: each value three
// times, in the order loadPixels<3> reads the samples.
VV_AVX2 inline void spreadOverRGB(__m256 v, __m256 out[3]) {
    out[0] = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2));
    out[1] = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5));
    out[2] = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7));
}

// The low and high four lanes widened to double, and two halves of double back to float.
VV_AVX2 inline __m256d lowToDouble(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
VV_AVX2 inline __m256d highToDouble(__m256 v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
VV_AVX2 inline __m256 toFloat(__m256d low, __m256d high) {
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// wa a + wb b + wc c in double, products and sums left to right: the low four lanes and the high four.
struct DoubleLanes {
    __m256d low, high;
};
VV_AVX2 inline DoubleLanes weightedSum3Double(double wa, __m256 a, double wb, __m256 b, double wc, __m256 c) {
    const __m256d A = _mm256_set1_pd(wa), B = _mm256_set1_pd(wb), Cw = _mm256_set1_pd(wc);
    return {_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(A, lowToDouble(a)), _mm256_mul_pd(B, lowToDouble(b))),
                          _mm256_mul_pd(Cw, lowToDouble(c))),
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(A, highToDouble(a)), _mm256_mul_pd(B, highToDouble(b))),
                          _mm256_mul_pd(Cw, highToDouble(c)))};
}

// (float)(wa a + wb b + wc c), products and sums in double, left to right.
VV_AVX2 inline __m256 weightedSum3(double wa, __m256 a, double wb, __m256 b, double wc, __m256 c) {
    const DoubleLanes sum = weightedSum3Double(wa, a, wb, b, wc, c);
    return toFloat(sum.low, sum.high);
}

// (float)(double(a b) + k double(v)): the product in float, the sum in double.
VV_AVX2 inline __m256 floatProductPlusDouble(__m256 a, __m256 b, __m256d k, __m256 v) {
    const __m256 product = _mm256_mul_ps(a, b);
    return toFloat(_mm256_add_pd(lowToDouble(product), _mm256_mul_pd(k, lowToDouble(v))),
                   _mm256_add_pd(highToDouble(product), _mm256_mul_pd(k, highToDouble(v))));
}

// A float tile's sample limited to 0..255 per lane: not a number and below 0 give +0, above 255
// gives 255.
VV_AVX2 inline __m256 clampLanes(__m256 x) {
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ));
    return _mm256_min_ps(x, _mm256_set1_ps(255.0f));
}
#endif
