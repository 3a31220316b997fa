// powf over arrays, with the C library's results to the bit but several samples at a time.
//
// The kernels raise a sample to a power per sample or per pixel, and the single calls into the C
// library dominate their cost. These routines give exactly what powf gives on this system: where
// the processor has four-lane double arithmetic with fused multiply-add, they run the same
// table-driven evaluation as the system's own powf on that processor (every step rounded as it
// rounds it), for four samples at a time; arguments outside its plain range (zero, negative,
// subnormal, infinite or not a number, a zero, infinite or invalid exponent, results near
// overflow or underflow) are handed to powf itself. At first use the lanes are checked against
// powf on a spread of arguments; on any difference, or on a processor without those lanes,
// every call goes to powf.
#pragma once

// out[i] = powf(x[i], y[i]) for i < n. out may be x or y.
void powfArray(const float* x, const float* y, float* out, int n);

// out[i] = powf(x[i], y) for i < n. out may be x.
void powfArray(const float* x, float y, float* out, int n);

// True when the lanes are in use (for tests and benchmarks).
bool powfLanesActive();
