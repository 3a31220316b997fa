// Eight-lane helpers shared by the point kernels that work on RGB tiles eight pixels at a time,
// split into a register per channel. Each gives, lane by lane, the bits of its scalar form.
#pragma once

#include <immintrin.h>

#define VV_AVX2 __attribute__((target("avx2")))

// The 24 interleaved samples of eight RGB pixels as one register per channel, and back.
VV_AVX2 inline void loadPlanes(const float* p, __m256& r, __m256& g, __m256& b) {
    const __m256 a0 = _mm256_loadu_ps(p), a1 = _mm256_loadu_ps(p + 8), a2 = _mm256_loadu_ps(p + 16);
    r = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a0, a1, 0x92), a2, 0x24),
                                 _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    g = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a0, a1, 0x24), a2, 0x49),
                                 _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
    b = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a0, a1, 0x49), a2, 0x92),
                                 _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

VV_AVX2 inline void storePlanes(float* p, __m256 r, __m256 g, __m256 b) {
    const __m256 rs = _mm256_permutevar8x32_ps(r, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    const __m256 gs = _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
    const __m256 bs = _mm256_permutevar8x32_ps(b, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    _mm256_storeu_ps(p, _mm256_blend_ps(_mm256_blend_ps(rs, gs, 0x92), bs, 0x24));
    _mm256_storeu_ps(p + 8, _mm256_blend_ps(_mm256_blend_ps(bs, rs, 0x92), gs, 0x24));
    _mm256_storeu_ps(p + 16, _mm256_blend_ps(_mm256_blend_ps(gs, bs, 0x92), rs, 0x24));
}

// clampSample of eight samples: not a number and below 0 become +0, above 255 becomes 255.
VV_AVX2 inline __m256 clampSample8(__m256 x) {
    const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ), x);
    return _mm256_min_ps(kept, _mm256_set1_ps(255.0f));
}

// lumaRedFirst of eight pixels: 0.3 r + 0.59 g + 0.11 b in double, in that order, to float.
VV_AVX2 inline __m128 lumaHalf(__m128 r, __m128 g, __m128 b) {
    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.3), _mm256_cvtps_pd(r)),
                      _mm256_mul_pd(_mm256_set1_pd(0.59), _mm256_cvtps_pd(g))),
        _mm256_mul_pd(_mm256_set1_pd(0.11), _mm256_cvtps_pd(b)));
    return _mm256_cvtpd_ps(sum);
}
