// Numeric helpers and the 4 x 4 matrix operations of the transform stacks.
//
// Matrices are 16 floats in row-major order: element (row r, column c) is at index 4r + c.
// Everything is single precision; nothing checks for singular matrices.
#pragma once

float BXI_SquareRoot(float value);
// 2 raised to n.
double BXI_PowerOfTwo(int n);
// True for 1, 2, 4, ...; false for zero and negative values.
bool BXI_IsPowerOfTwo(int value);
// The smallest power of two not below value (1 for values up to 1), at most 2^30.
int BXI_NextPowerOfTwo(int value);

void BXI_SetMatrixIdentity(float m[16]);
// Replaces m by its inverse (adjugate over determinant). A singular matrix gives infinite or
// not-a-number entries.
void BXI_InvertMatrix(float m[16]);
// out = a x b. out must be a third matrix, neither a nor b.
void BXI_MultiplyMatrices(float out[16], const float a[16], const float b[16]);
