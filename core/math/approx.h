// Bit-pattern square-root estimates (first order, unrefined) and the global current transform that
// can be loaded from a CMatrix and applied to points.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <cstdint>

// From the bits of 1.0f: 0x3F800000, its half 0x1FC00000, and their sum 0x5F400000.
extern const int32_t gApproxOne;
extern const int32_t gApproxSqrtBias;
extern const int32_t gApproxInvSqrtBias;

// Within about 6.1 percent for x >= 0; exact on even powers of two.
float approxSqrt(float x);
// Within about 8.9 percent for x > 0; exact on even powers of two.
float approxInvSqrt(float x);

void loadCurrentTransform(const CMatrix& m); // translation 0
void loadCurrentTransform(const CMatrix& m, const CVector& translation);
void loadCurrentTransformTransposed(const CMatrix& m);         // translation 0
void applyCurrentTransform(CVector& out, const CVector& p);    // M p + t
void rotateByCurrentTransform(CVector& out, const CVector& v); // M v
