/*
 * Forms a matrix product in a local buffer, then copies it over the left operand.
 */
#include "engine/Matrix4.h"

void multiplyMatrix4(float* m, const float* n) {
    float result[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            // Row r of m times column c of n; regrouping these sums can change the float rounding.
            result[c * 4 + r] = ((m[4 + r] * n[c * 4 + 1] + m[r] * n[c * 4]) + m[8 + r] * n[c * 4 + 2]) +
                                m[12 + r] * n[c * 4 + 3];
        }
    }
    for (int k = 0; k < 16; k++) m[k] = result[k];
}
