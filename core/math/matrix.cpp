/*
 * Builds 3x3 rotation matrices from Euler angles, applies, multiplies and inverts them, and reads
 * the angles back. fromEulerAngles and toEulerAngles depend on the same element layout, so a
 * change of rotation order in one must be matched in the other.
 */
#include "core/math/matrix.h"

#include "core/base/fatal.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

void sinCos(float* s, float* c, const float* angle) {
    double a = *angle;
    *s = (float)std::sin(a);
    *c = (float)std::cos(a);
}

float angleFromSinCos(double s, double c) {
    double a;
    // Each inverse function is used where it is not steep. For s = 0.5 and c = -0.866, asin gives
    // 0.524 and the negative cosine reflects it to 2.618.
    if (s > -0.707 && s < 0.707) {
        a = std::asin(s);
        if (c < 0.0) a = 3.14159265359 - a;
    } else {
        // The limits keep a cosine that rounding has pushed past +-1 out of acos.
        if (c <= -1.0)
            a = kPi;
        else if (c >= 1.0)
            a = 0.0;
        else
            a = std::acos(c);
        if (s < 0.0) a = -a;
    }
    if (a < -3.14159265359) a += 6.2831855f;
    // The reflection can pass pi: s = -0.5 with c = -0.866 gives 3.665, which wraps to -2.618.
    if (a > 3.14159265359) a -= 6.2831855f;
    return (float)a;
}

void CMatrix::fromEulerAngles(const CVector& angles) {
    float sx, cx, sy, cy, sz, cz;
    sinCos(&sx, &cx, &angles.x);
    sinCos(&sy, &cy, &angles.y);
    sinCos(&sz, &cz, &angles.z);
    m[0] = sy * sx * sz + cy * cz;
    m[1] = sy * sx * cz - cy * sz;
    m[2] = sy * cx;
    m[3] = cx * sz;
    m[4] = cx * cz;
    m[5] = -sx;
    m[6] = cy * sx * sz - sy * cz;
    m[7] = cy * sx * cz + sy * sz;
    m[8] = cy * cx;
}

CVector CMatrix::transform(const CVector& v) const {
    return CVector(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                   m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

CVector CMatrix::transformTransposed(const CVector& v) const {
    return CVector(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                   m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

CVector CMatrix::toEulerAngles() const {
    double pitch, heading = 0.0, bank = 0.0;
    // m[5] is minus the sine of the pitch; the limits below keep asin in range when rounding takes
    // it past 1.
    double s = -(double)m[5];
    bool gimbal = true;
    if (s <= -1.0) {
        pitch = -kPi / 2;
    } else if (s >= 1.0) {
        pitch = kPi / 2;
    } else {
        pitch = std::asin(s);
        // k is the cosine of the pitch, the common factor of m[2], m[8], m[3] and m[4]; dividing
        // it out leaves the plain sines and cosines of heading and bank.
        double k = std::sqrt(1.0 - s * s);
        if (k > 0.0) {
            heading = angleFromSinCos(m[2] / k, m[8] / k);
            bank = angleFromSinCos(m[3] / k, m[4] / k);
            gimbal = false;
        }
    }
    if (gimbal) {
        bank = 0.0;
        // With the pitch straight up or down, heading and bank turn about the same axis and only
        // their combination can be read. It all goes to the heading: heading minus bank at +pi/2,
        // heading plus bank at -pi/2.
        heading = angleFromSinCos(-(double)m[6], m[0]);
    }
    return CVector((float)pitch, (float)heading, (float)bank);
}

void CMatrix::invert() {
    const float* a = m;
    float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (det == 0.0f) FATAL("CMatrix::invert - Singular matrix");
    float k = 1.0f / det;
    // The transposed cofactors are collected in r first, because a points at m itself and writing
    // directly would spoil terms still to be read.
    float r[9] = {
        (a[4] * a[8] - a[5] * a[7]) * k, (a[2] * a[7] - a[1] * a[8]) * k, (a[1] * a[5] - a[2] * a[4]) * k,
        (a[5] * a[6] - a[3] * a[8]) * k, (a[0] * a[8] - a[2] * a[6]) * k, (a[2] * a[3] - a[0] * a[5]) * k,
        (a[3] * a[7] - a[4] * a[6]) * k, (a[1] * a[6] - a[0] * a[7]) * k, (a[0] * a[4] - a[1] * a[3]) * k,
    };
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

CMatrix CMatrix::multiply(const CMatrix& b) const {
    // A separate result lets b be this same matrix.
    CMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i * 3 + j] = m[i * 3] * b.m[j] + m[i * 3 + 1] * b.m[3 + j] + m[i * 3 + 2] * b.m[6 + j];
    return r;
}
