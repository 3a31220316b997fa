// 4 x 4 float matrices: 16 floats in column-major order (element [c * 4 + r] is row r of
// column c). A point (x, y) maps to (M[0] x + M[4] y + M[12], M[1] x + M[5] y + M[13]).
#pragma once

// M := M x N in place; every result is formed from the old M before any is stored, so N may be M.
void multiplyMatrix4(float* m, const float* n);
