/*
 * Provides power-of-two helpers and sets, inverts and multiplies 4 x 4 matrices in the caller's
 * arrays. Inversion builds its cofactors from MinorDeterminant, and their first row also yields
 * the determinant. Nothing is kept between calls.
 */
#include "base/util/maths.h"

#include <cmath>

namespace {

// Determinant of the 3 x 3 minor of m without row r and column c.
float MinorDeterminant(const float m[16], int r, int c) {
    // Holds the three row indices kept: r = 1 gives 0, 2 and 3.
    int rows[3];
    int cols[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != r) rows[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != c) cols[n++] = i;
    auto at = [&](int i, int j) { return m[4 * rows[i] + cols[j]]; };
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

}  // namespace

float BXI_SquareRoot(float value) { return std::sqrt(value); }

double BXI_PowerOfTwo(int n) { return std::ldexp(1.0, n); }

// A power of two has a single bit set, so 8 & 7 is 0 while 6 & 5 is 4.
bool BXI_IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int BXI_NextPowerOfTwo(int value) {
    // For 5 the result runs 1, 2, 4, 8; the 2^30 bound stops the shift before the sign bit.
    int result = 1;
    while (result < value && result < (1 << 30)) result <<= 1;
    return result;
}

void BXI_SetMatrixIdentity(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void BXI_InvertMatrix(float m[16]) {
    // The cofactors are gathered apart because each needs entries of m that the last loop
    // overwrites.
    float cofactor[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float minor = MinorDeterminant(m, r, c);
            cofactor[4 * r + c] = ((r + c) % 2 == 0) ? minor : -minor;
        }
    float determinant = 0.0f;
    for (int c = 0; c < 4; ++c) determinant += m[c] * cofactor[c];
    float scale = 1.0f / determinant;
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = cofactor[4 * c + r] * scale;
}

void BXI_MultiplyMatrices(float out[16], const float a[16], const float b[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            // Stored at once, so an out shared with a or b would change entries still to be read.
            out[4 * r + c] = sum;
        }
}
