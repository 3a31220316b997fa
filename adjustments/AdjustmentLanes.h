// Eight-lane forms of the per-sample helpers of AdjustmentFamily.h (the lumas, the root-mean-square
// grey, the curve lookup and blend), shared by the adjustment kernels and the looks that run eight
// pixels or samples at a time. Each gives, lane by lane, the bits of its scalar form: the same
// operations in the same order (separate multiplies and adds, no fused forms; what the scalar form
// does in double stays in double), ordered compares where the scalar conditions are, so a sample
// that is not a number takes the scalar branch, and table reads as gathers.
#pragma once

#include "adjustments/AdjustmentFamily.h"
#include "engine/VectorLanes.h"

// lumaRedFirst and lumaGreenFirst of eight pixels given as one register per channel.
VV_AVX2 inline __m256 lumaRedFirstLanes(__m256 r, __m256 g, __m256 b) {
    return weightedSum3(0.3, r, 0.59, g, 0.11, b);
}
VV_AVX2 inline __m256 lumaGreenFirstLanes(__m256 r, __m256 g, __m256 b) {
    return weightedSum3(0.59, g, 0.3, r, 0.11, b);
}

// pixelLuma and pixelLumaGreenFirst of eight pixels of C channels.
template <int C>
VV_AVX2 inline __m256 pixelLumaLanes(const PixelLanes& p) {
    if constexpr (C >= 3) return lumaRedFirstLanes(p.c[0], p.c[1], p.c[2]);
    return p.c[0];
}
template <int C>
VV_AVX2 inline __m256 pixelLumaGreenFirstLanes(const PixelLanes& p) {
    if constexpr (C >= 3) return lumaGreenFirstLanes(p.c[0], p.c[1], p.c[2]);
    return p.c[0];
}

// rootMeanSquareGrey of eight pixels: squares in float, the weighted sum and the root in double.
VV_AVX2 inline __m256 rootMeanSquareGreyLanes(const PixelLanes& p) {
    const __m256 rr = _mm256_mul_ps(p.c[0], p.c[0]), gg = _mm256_mul_ps(p.c[1], p.c[1]),
                 bb = _mm256_mul_ps(p.c[2], p.c[2]);
    const DoubleLanes sum = weightedSum3Double(0.587, gg, 0.299, rr, 0.114, bb);
    return toFloat(_mm256_sqrt_pd(sum.low), _mm256_sqrt_pd(sum.high));
}

// curveTablePosition per lane: not a number and below 0 give 0, above 1 gives 255.
VV_AVX2 inline __m256 curveTablePositionLanes(__m256 u) {
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 position =
        _mm256_blendv_ps(_mm256_mul_ps(u, top), top, _mm256_cmp_ps(u, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    return _mm256_and_ps(position, _mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_GE_OQ));
}

// curveTableAt(tables + offset, position) per lane, for positions in 0..255; the offsets pick
// one of several 256-entry tables laid out in one array.
VV_AVX2 inline __m256 curveTableAtLanes(const float* tables, __m256i offsets, __m256 position) {
    // The integer part of the position, at most 254.
    const __m256i i = _mm256_cvttps_epi32(_mm256_min_ps(position, _mm256_set1_ps(254.0f)));
    const __m256i at = _mm256_add_epi32(i, offsets);
    // Each entry with its right neighbour in one 8-byte read (two gathers of four instead of two
    // of eight), then split into the entries and the neighbours.
    const double* pairs = reinterpret_cast<const double*>(tables);
    const __m256d none = _mm256_setzero_pd(), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256 low =
        _mm256_castpd_ps(_mm256_mask_i32gather_pd(none, pairs, _mm256_castsi256_si128(at), all, 4));
    const __m256 high =
        _mm256_castpd_ps(_mm256_mask_i32gather_pd(none, pairs, _mm256_extracti128_si256(at, 1), all, 4));
    const __m256 t0 = _mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 t1 = _mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 below =
        _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(i, _mm256_set1_epi32(1))), position);
    const __m256 above = _mm256_sub_ps(position, _mm256_cvtepi32_ps(i));
    return _mm256_add_ps(_mm256_mul_ps(t0, below), _mm256_mul_ps(t1, above));
}

// curveTableAt(tables + offset, curveTablePosition(s * kInv255)) per lane.
VV_AVX2 inline __m256 curveLanes(const float* tables, __m256i offsets, __m256 s) {
    return curveTableAtLanes(tables, offsets,
                             curveTablePositionLanes(_mm256_mul_ps(s, _mm256_set1_ps(kInv255))));
}

// blendCurveSample per lane, each sample through the table at its own offset.
VV_AVX2 inline __m256 blendCurveLanes(const float* tables, __m256i offsets, __m256 amount255, __m256d keep,
                                      __m256 v) {
    return floatProductPlusDouble(amount255, curveLanes(tables, offsets, v), keep, v);
}
