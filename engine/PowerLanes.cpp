#include "engine/PowerLanes.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The tables and polynomials of the system's single-precision power function: log2 by sixteen
// intervals and a fifth-order polynomial, 2^x by thirty-two steps and a third-order polynomial.
// The lanes are only used when they reproduce powf (see lanesMatchPowf).
struct LogEntry {
    double invc, logc;
};
alignas(32) const LogEntry kLog2Table[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2}, {0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2},
    {0x1.49539f0f010b0p+0, -0x1.7418b0a1fb77bp-2}, {0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2},
    {0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2}, {0x1.25e227b0b8ea0p+0, -0x1.97c1d1b3b7af0p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3}, {0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4},
    {0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5}, {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4},  {0x1.ca4b31f026aa0p-1, 0x1.476a9543891bap-3},
    {0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2},
    {0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2},  {0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2}};
const double kLog2Poly[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                             -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp+0};
alignas(32) const uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
const double kExp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};
constexpr double kExp2Shift = 0x1.8p+47;  // rounds to multiples of 1/32
constexpr uint32_t kLogOffset = 0x3f330000u;

#define VV_LANES __attribute__((target("avx2,fma")))

// Four powers; the lanes whose arguments leave the plain range are flagged in the returned mask
// (bit l for lane l) and must be computed with powf.
VV_LANES inline int powLanes4(__m128 x, __m128 y, __m128* result) {
    const __m128i ix = _mm_castps_si128(x), iy = _mm_castps_si128(y);
    // x below the smallest normal, negative, infinite or not a number: ix - 0x00800000 >=
    // 0x7f000000 as unsigned numbers; y zero, infinite or not a number: 2 iy - 1 >= 2 0x7f800000 - 1.
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i xShift = _mm_xor_si128(_mm_sub_epi32(ix, _mm_set1_epi32(0x00800000)), bias);
    const __m128i xSpecial = _mm_cmpgt_epi32(xShift, _mm_xor_si128(_mm_set1_epi32(0x7f000000 - 1), bias));
    const __m128i yShift = _mm_xor_si128(_mm_sub_epi32(_mm_add_epi32(iy, iy), _mm_set1_epi32(1)), bias);
    const __m128i ySpecial =
        _mm_cmpgt_epi32(yShift, _mm_xor_si128(_mm_set1_epi32(static_cast<int>(2u * 0x7f800000u - 2u)), bias));
    int special = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(xSpecial, ySpecial)));

    // log2(x) = log1p(z/c - 1)/ln2 + log2(c) + k
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(static_cast<int>(kLogOffset)));
    const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 19), _mm_set1_epi32(15));
    const __m128i top = _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u)));
    const __m128i iz = _mm_sub_epi32(ix, top);
    const __m128i k = _mm_srai_epi32(top, 23);
    // Four table reads by index (plain loads: faster than a gather on many processors).
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
    const __m256d invc = _mm256_setr_pd(kLog2Table[index[0]].invc, kLog2Table[index[1]].invc,
                                        kLog2Table[index[2]].invc, kLog2Table[index[3]].invc);
    const __m256d logc = _mm256_setr_pd(kLog2Table[index[0]].logc, kLog2Table[index[1]].logc,
                                        kLog2Table[index[2]].logc, kLog2Table[index[3]].logc);
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    const __m256d r = _mm256_fmsub_pd(z, invc, _mm256_set1_pd(1.0));
    const __m256d y0 = _mm256_add_pd(logc, _mm256_cvtepi32_pd(k));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d p1 = _mm256_fmadd_pd(_mm256_set1_pd(kLog2Poly[0]), r, _mm256_set1_pd(kLog2Poly[1]));
    const __m256d p2 = _mm256_fmadd_pd(_mm256_set1_pd(kLog2Poly[2]), r, _mm256_set1_pd(kLog2Poly[3]));
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    __m256d q = _mm256_fmadd_pd(_mm256_set1_pd(kLog2Poly[4]), r, y0);
    q = _mm256_fmadd_pd(p2, r2, q);
    const __m256d logx = _mm256_fmadd_pd(p1, r4, q);
    const __m256d ylogx = _mm256_mul_pd(_mm256_cvtps_pd(y), logx);

    // |y log2 x| >= 126: overflow and underflow are powf's business.
    const __m256i exponentBits = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47),
                                                  _mm256_set1_epi64x(0xffff));
    const double limit = 126.0;
    uint64_t limitBits;
    std::memcpy(&limitBits, &limit, sizeof limitBits);
    const __m256i large = _mm256_cmpgt_epi64(exponentBits, _mm256_set1_epi64x(static_cast<long long>((limitBits >> 47) - 1)));
    special |= _mm256_movemask_pd(_mm256_castsi256_pd(large));

    // 2^(y log2 x) = 2^(k/32) 2^r
    const __m256d shift = _mm256_set1_pd(kExp2Shift);
    __m256d kd = _mm256_add_pd(ylogx, shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d rr = _mm256_sub_pd(ylogx, kd);
    alignas(32) uint64_t step[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(step), _mm256_and_si256(ki, _mm256_set1_epi64x(31)));
    __m256i t = _mm256_setr_epi64x(static_cast<long long>(kExp2Table[step[0]]), static_cast<long long>(kExp2Table[step[1]]),
                                   static_cast<long long>(kExp2Table[step[2]]), static_cast<long long>(kExp2Table[step[3]]));
    t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 52 - 5));
    const __m256d s = _mm256_castsi256_pd(t);
    const __m256d zz = _mm256_fmadd_pd(_mm256_set1_pd(kExp2Poly[0]), rr, _mm256_set1_pd(kExp2Poly[1]));
    const __m256d rr2 = _mm256_mul_pd(rr, rr);
    __m256d w = _mm256_fmadd_pd(_mm256_set1_pd(kExp2Poly[2]), rr, _mm256_set1_pd(1.0));
    w = _mm256_fmadd_pd(zz, rr2, w);
    w = _mm256_mul_pd(w, s);
    *result = _mm256_cvtpd_ps(w);
    return special;
}

VV_LANES void powLanesArray(const float* x, const float* y, float yAll, bool oneY, float* out, int n) {
    int i = 0;
    alignas(16) float got[4];
    for (; i + 4 <= n; i += 4) {
        const __m128 vx = _mm_loadu_ps(x + i);
        const __m128 vy = oneY ? _mm_set1_ps(yAll) : _mm_loadu_ps(y + i);
        __m128 r;
        const int special = powLanes4(vx, vy, &r);
        if (special == 0) {
            _mm_storeu_ps(out + i, r);
            continue;
        }
        _mm_store_ps(got, r);
        float xs[4], ys[4];
        _mm_storeu_ps(xs, vx);
        _mm_storeu_ps(ys, vy);
        for (int l = 0; l < 4; l++) out[i + l] = (special >> l) & 1 ? powf(xs[l], ys[l]) : got[l];
    }
    _mm256_zeroupper();
    for (; i < n; i++) out[i] = powf(x[i], oneY ? yAll : y[i]);
}

// The lanes against powf on arguments of every range the kernels use and beyond.
bool lanesMatchPowf() {
    constexpr int kCount = 4096;
    static float x[kCount], y[kCount], got[kCount];
    uint32_t state = 2463534242u;
    for (int i = 0; i < kCount; i++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float u = static_cast<float>(state >> 8) / 16777216.0f;
        x[i] = i % 4 == 0 ? static_cast<float>(i % 256) / 255.0f : u * static_cast<float>(1 + i % 7);
        y[i] = i % 3 == 0 ? 2.6f : 0.05f + 4.0f * static_cast<float>((state >> 3) & 0xffff) / 65536.0f;
    }
    x[1] = 0.0f;
    x[2] = -1.5f;
    x[3] = 1e-40f;
    y[5] = 0.0f;
    x[6] = 1e30f;
    y[6] = 9.0f;
    powLanesArray(x, y, 0.0f, false, got, kCount);
    for (int i = 0; i < kCount; i++) {
        const float want = powf(x[i], y[i]);
        if (std::memcmp(&want, &got[i], sizeof want) != 0) return false;
    }
    return true;
}

bool lanesUsable() {
    static const bool usable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && lanesMatchPowf();
    return usable;
}

}  // namespace

void powfArray(const float* x, const float* y, float* out, int n) {
    if (lanesUsable()) {
        powLanesArray(x, y, 0.0f, false, out, n);
        return;
    }
    for (int i = 0; i < n; i++) out[i] = powf(x[i], y[i]);
}

void powfArray(const float* x, float y, float* out, int n) {
    if (lanesUsable()) {
        powLanesArray(x, nullptr, y, true, out, n);
        return;
    }
    for (int i = 0; i < n; i++) out[i] = powf(x[i], y);
}

bool powfLanesActive() { return lanesUsable(); }
