/*
 * Raises elements one by one, reading each before writing its slot, so in-place calls work.
 */
#include "engine/PowerLanes.h"

#include <math.h>

void powfArray(const float* x, const float* y, float* out, int n) {
    for (int i = 0; i < n; i++) out[i] = powf(x[i], y[i]);
}

void powfArray(const float* x, float y, float* out, int n) {
    for (int i = 0; i < n; i++) out[i] = powf(x[i], y);
}
