/*
 * Estimates square roots by halving a float's bit pattern as an integer, and keeps one file-wide
 * current transform. Each load call overwrites both the matrix and the translation, so the apply
 * and rotate calls use whatever was loaded last.
 */
#include "core/math/approx.h"

#include <bit>
#include <cstring>

namespace {

int32_t bitsOf(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

CMatrix gCurrentMatrix;
CVector gCurrentTranslation;

} // namespace

const int32_t gApproxOne = std::bit_cast<int32_t>(1.0f);
const int32_t gApproxSqrtBias = gApproxOne >> 1;
const int32_t gApproxInvSqrtBias = gApproxOne + gApproxSqrtBias;

float approxSqrt(float x) {
    // Halving the bits halves the exponent, and the bias puts back the half of the exponent offset
    // lost with it: 4.0f is 0x40800000, halved 0x20400000, plus 0x1FC00000 gives 0x40000000, which
    // is 2.0f.
    return floatOf((uint32_t)(bitsOf(x) >> 1) + (uint32_t)gApproxSqrtBias);
}

float approxInvSqrt(float x) {
    // Subtracting negates the halved exponent: for 4.0f, 0x5F400000 - 0x20400000 = 0x3F000000,
    // which is 0.5f.
    return floatOf((uint32_t)gApproxInvSqrtBias - (uint32_t)(bitsOf(x) >> 1));
}

void loadCurrentTransform(const CMatrix& m) {
    loadCurrentTransform(m, gZeroVector);
}

void loadCurrentTransform(const CMatrix& m, const CVector& translation) {
    gCurrentMatrix = m;
    gCurrentTranslation = translation;
}

void loadCurrentTransformTransposed(const CMatrix& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            gCurrentMatrix.m[i * 3 + j] = m.m[j * 3 + i];
    gCurrentTranslation = gZeroVector;
}

void applyCurrentTransform(CVector& out, const CVector& p) {
    out = gCurrentMatrix.transform(p) + gCurrentTranslation;
}

void rotateByCurrentTransform(CVector& out, const CVector& v) {
    out = gCurrentMatrix.transform(v);
}
