// powf over arrays. The kernels raise a run of samples or pixels to a power in one call, so the
// per-sample work around the power stays in plain loops the compiler can vectorise; the power
// itself is the C library's powf, to the bit.
#pragma once

// out[i] = powf(x[i], y[i]) for i < n. out may be x or y.
void powfArray(const float* x, const float* y, float* out, int n);

// out[i] = powf(x[i], y) for i < n. out may be x.
void powfArray(const float* x, float y, float* out, int n);
