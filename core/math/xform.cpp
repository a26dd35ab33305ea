/*
 * Builds, combines, inverts and repairs 3x4 transforms, and reads Euler angles back out of them.
 * Vectors are columns, so the transform applied later stands on the left of the matrix product.
 * The constructors start from the identity or write all twelve entries, and the in-place variants
 * assign the finished result of the by-value ones. Angles follow R = Ry(heading) Rx(pitch)
 * Rz(bank), which anglesOf undoes for both the ordinary and the view form. Scales and mirrors fit
 * the same type, so inverse does not assume a pure rotation.
 */
#include "core/math/xform.h"

#include "core/base/fatal.h"
#include "core/math/matrix.h"

#include <cmath>

CVector transformPoint(const CVector& p, const CXForm& xf) {
    const float* a = xf.m;
    return CVector(a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3], a[4] * p.x + a[5] * p.y + a[6] * p.z + a[7],
                   a[8] * p.x + a[9] * p.y + a[10] * p.z + a[11]);
}

void transformPointInPlace(CVector& p, const CXForm& xf) {
    p = transformPoint(p, xf);
}

// Leaves the translation out, as directions and offsets need: moving the origin must not change
// them.
CVector xformRotate(const CXForm& xf, const CVector& v) {
    const float* a = xf.m;
    return CVector(a[0] * v.x + a[1] * v.y + a[2] * v.z, a[4] * v.x + a[5] * v.y + a[6] * v.z,
                   a[8] * v.x + a[9] * v.y + a[10] * v.z);
}

// Computes R = Rb Ra and t = Rb ta + tb, so b also turns and scales the translation of a. A move
// by (1, 0, 0) followed by a scale of 2 has t = (2, 0, 0); in the other order t stays (1, 0, 0).
// The result is built in a local, so an argument may also be the destination.
CXForm multiplyXForm(const CXForm& a, const CXForm& b) {
    CXForm out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.r(i, j) = b.r(i, 0) * a.r(0, j) + b.r(i, 1) * a.r(1, j) + b.r(i, 2) * a.r(2, j);
        out.t(i) = b.r(i, 0) * a.t(0) + b.r(i, 1) * a.t(1) + b.r(i, 2) * a.t(2) + b.t(i);
    }
    return out;
}

void multiplyXFormInPlace(CXForm& a, const CXForm& b) {
    a = multiplyXForm(a, b);
}

// Divides the adjugate of the 3x3 block by its determinant, which also handles scaled, sheared and
// mirrored blocks where a transpose would be wrong. The translation is -(R^-1 t) and reads the
// finished rows of out, so it has to come last.
CXForm inverse(const CXForm& xf) {
    const auto r = [&](int i, int j) { return xf.r(i, j); };
    float det = r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
                r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
                r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
    if (det == 0.0f) FATAL("inverse() - Singular matrix");
    float k = 1.0f / det;
    CXForm out;
    out.r(0, 0) = (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) * k;
    out.r(0, 1) = (r(0, 2) * r(2, 1) - r(0, 1) * r(2, 2)) * k;
    out.r(0, 2) = (r(0, 1) * r(1, 2) - r(0, 2) * r(1, 1)) * k;
    out.r(1, 0) = (r(1, 2) * r(2, 0) - r(1, 0) * r(2, 2)) * k;
    out.r(1, 1) = (r(0, 0) * r(2, 2) - r(0, 2) * r(2, 0)) * k;
    out.r(1, 2) = (r(0, 2) * r(1, 0) - r(0, 0) * r(1, 2)) * k;
    out.r(2, 0) = (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0)) * k;
    out.r(2, 1) = (r(0, 1) * r(2, 0) - r(0, 0) * r(2, 1)) * k;
    out.r(2, 2) = (r(0, 0) * r(1, 1) - r(0, 1) * r(1, 0)) * k;
    for (int i = 0; i < 3; ++i)
        out.t(i) = -(out.r(i, 0) * xf.t(0) + out.r(i, 1) * xf.t(1) + out.r(i, 2) * xf.t(2));
    return out;
}

void xformInvert(CXForm& xf) {
    xf = inverse(xf);
}

// Gives the point that xf sends to the origin; for a view transform that is the viewer's position.
// A singular block is fatal here too, through inverse.
CVector xformInverseTranslation(const CXForm& xf) {
    return getXFormTranslation(inverse(xf));
}

CVector getXFormTranslation(const CXForm& xf) {
    return CVector(xf.t(0), xf.t(1), xf.t(2));
}

double xformDeterminant(const CXForm& xf) {
    const auto r = [&](int i, int j) { return (double)xf.r(i, j); };
    return r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
           r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
           r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
}

void xformSetIdentity(CXForm& xf) {
    for (float& v : xf.m)
        v = 0.0f;
    xf.r(0, 0) = xf.r(1, 1) = xf.r(2, 2) = 1.0f;
}

void xformSetRotationIdentity(CXForm& xf) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = i == j ? 1.0f : 0.0f;
}

void xformClearTranslation(CXForm& xf) {
    xf.t(0) = xf.t(1) = xf.t(2) = 0.0f;
}

void xformFromAngles(CXForm& xf, const CVector& position, const CVector& angles) {
    CMatrix rot;
    rot.fromEulerAngles(angles);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = rot.m[i * 3 + j];
    xf.t(0) = position.x, xf.t(1) = position.y, xf.t(2) = position.z;
}

void viewXFormFromAngles(CXForm& xf, const CVector& position, const CVector& angles) {
    CMatrix rot;
    rot.fromEulerAngles(angles);
    // The indices are swapped against xformFromAngles because the inverse of a rotation is its
    // transpose. The translation is then minus the turned position, which sends position itself to
    // the origin.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = rot.m[j * 3 + i];
    CVector t = rot.transformTransposed(position);
    xf.t(0) = -t.x, xf.t(1) = -t.y, xf.t(2) = -t.z;
}

namespace {

// One formula serves the three axes by cycling the indices. For axis 1 the pair is (z, x), so r(0,
// 2) = s and a positive angle turns +z towards +x, the sense of heading in directionToAngles. For
// axis 0 a positive angle turns +z towards -y, so positive pitch looks down.
CXForm axisRotation(int axis, float angle) {
    float s, c;
    sinCos(&s, &c, &angle);
    CXForm xf;
    xformSetIdentity(xf);
    int i = (axis + 1) % 3, j = (axis + 2) % 3; // the plane the rotation turns: (y, z), (z, x), (x, y)
    xf.r(i, i) = c;
    xf.r(i, j) = -s;
    xf.r(j, i) = s;
    xf.r(j, j) = c;
    return xf;
}

// Maps the coordinate v to 2c - v: with c = 3, 5 goes to 1 and 3 stays put.
CXForm mirrorAxis(int axis, float c) {
    CXForm xf;
    xformSetIdentity(xf);
    xf.r(axis, axis) = -1.0f;
    xf.t(axis) = 2.0f * c;
    return xf;
}

} // namespace

CXForm xformFromRotationX(float angle) {
    return axisRotation(0, angle);
}
CXForm xformFromRotationY(float angle) {
    return axisRotation(1, angle);
}
CXForm xformFromRotationZ(float angle) {
    return axisRotation(2, angle);
}

CXForm xformTranslation(const CVector& t) {
    CXForm xf;
    xformSetIdentity(xf);
    xf.t(0) = t.x, xf.t(1) = t.y, xf.t(2) = t.z;
    return xf;
}

CXForm xformUniformScale(float k) {
    return xformScale(CVector(k, k, k));
}

CXForm xformScale(const CVector& k) {
    CXForm xf;
    xformSetIdentity(xf);
    xf.r(0, 0) = k.x, xf.r(1, 1) = k.y, xf.r(2, 2) = k.z;
    return xf;
}

CXForm xformMirrorX(float c) {
    return mirrorAxis(0, c);
}
CXForm xformMirrorY(float c) {
    return mirrorAxis(1, c);
}
CXForm xformMirrorZ(float c) {
    return mirrorAxis(2, c);
}

// Forms I - 2 n n^T / (n . n); dividing by n . n lets the normal have any non-zero length. For n =
// (0, 2, 0) and d = 6 the plane is y = 6 * 2 / 4 = 3; r(1, 1) becomes -1 and t(1) becomes 6, so y
// = 5 goes to 1.
CXForm xformMirrorPlane(const CVector& n, float d) {
    const float nn = n.x * n.x + n.y * n.y + n.z * n.z;
    if (nn == 0.0f) FATAL("inverse() - Singular matrix");
    const float nv[3] = {n.x, n.y, n.z};
    CXForm xf;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = (i == j ? 1.0f : 0.0f) - 2.0f * nv[i] * nv[j] / nn;
        xf.t(i) = 2.0f * d * nv[i] / nn;
    }
    return xf;
}

namespace {

// Shared by xformToAngles and viewXFormToAngles; r(i, j) reads the rotation (or its transpose).
template <typename Get> CVector anglesOf(Get r) {
    constexpr float kHalfPi = 1.5707963267948966f;
    float k[3];
    for (int i = 0; i < 3; ++i) {
        // Reciprocal row lengths take uniform or per-row scale out of the entries read below. A
        // zero row gets factor 0, which avoids a division by zero.
        float len = std::sqrt(r(i, 0) * r(i, 0) + r(i, 1) * r(i, 1) + r(i, 2) * r(i, 2));
        k[i] = len > 0.0f ? 1.0f / len : 0.0f;
    }
    float pitch, heading = 0.0f, bank = 0.0f;
    // Row 1 of the rotation is (cos p sin b, cos p cos b, -sin p), so its last entry alone gives
    // the pitch. Column 2 holds sin h cos p and cos h cos p, hence the divisions by c below.
    float s = -r(1, 2) * k[1];
    bool gimbal = true;
    if (s < -0.99999f) {
        pitch = -kHalfPi;
    } else if (s > 0.99999f) {
        pitch = kHalfPi;
    } else {
        pitch = std::asin(s);
        float c = std::sqrt(1.0f - s * s);
        if (c >= 1e-7f) {
            heading = angleFromSinCos(r(0, 2) * k[0] / c, r(2, 2) * k[2] / c);
            bank = angleFromSinCos(r(1, 0) * k[1] / c, r(1, 1) * k[1] / c);
            gimbal = false;
        }
    }
    // Near vertical, heading and bank turn about the same line and only their combination can be
    // recovered. Bank is set to 0 and heading takes it all: heading 0.5 with bank 0.2 reads back
    // as 0.3 at pitch +pi/2 and as 0.7 at -pi/2.
    if (gimbal) {
        bank = 0.0f;
        heading = angleFromSinCos(-r(2, 0) * k[2], r(0, 0) * k[0]);
    }
    return CVector(pitch, heading, bank);
}

} // namespace

CVector xformToAngles(const CXForm& xf) {
    return anglesOf([&](int i, int j) { return xf.r(i, j); });
}

CVector viewXFormToAngles(const CXForm& xf) {
    return anglesOf([&](int i, int j) { return xf.r(j, i); });
}

void xformNormalizeRows(CXForm& xf) {
    for (int i = 0; i < 3; ++i) {
        float sq = xf.r(i, 0) * xf.r(i, 0) + xf.r(i, 1) * xf.r(i, 1) + xf.r(i, 2) * xf.r(i, 2);
        // Zero rows have no direction to keep, and rows already of unit length stay bit for bit
        // the same.
        if (sq > 0.0f && sq != 1.0f) {
            float len = std::sqrt(sq);
            for (int j = 0; j < 3; ++j)
                xf.r(i, j) /= len;
        }
    }
}

// Measures a normalised copy, so scale does not count and xf is unchanged. Two rows 45 degrees
// apart add 0.5. A mirror scores 0 as well, since handedness is not tested.
double xformOrthogonalityError(const CXForm& xf) {
    CXForm n = xf;
    xformNormalizeRows(n);
    const auto dot = [&](int a, int b) {
        return (double)n.r(a, 0) * n.r(b, 0) + (double)n.r(a, 1) * n.r(b, 1) + (double)n.r(a, 2) * n.r(b, 2);
    };
    double d01 = dot(0, 1), d12 = dot(1, 2), d20 = dot(2, 0);
    return d01 * d01 + d12 * d12 + d20 * d20;
}

void xformOrthonormalize(CXForm& xf, bool keepLengths) {
    double row[3][3], lengths[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            row[i][j] = xf.r(i, j);
        // Taken before the rows are normalised, because keepLengths multiplies these lengths back
        // in at the end.
        lengths[i] = std::sqrt(row[i][0] * row[i][0] + row[i][1] * row[i][1] + row[i][2] * row[i][2]);
    }
    const auto normalise = [](double* v) {
        double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0)
            for (int j = 0; j < 3; ++j)
                v[j] /= len;
    };
    const auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    for (int i = 0; i < 3; ++i)
        normalise(row[i]);
    // Each pass rebuilds one row from the other two, alternating which row is rebuilt, so that no row
    // is favoured; a right-handed frame comes out.
    for (int pass = 0; pass < 10; ++pass) {
        // Pass 0 sets row 0 to row 1 x row 2 and pass 1 sets row 1 to row 2 x row 0, which already
        // makes the frame orthogonal up to rounding; row 2 keeps its direction. Rows 1 and 2 must
        // therefore not be zero or parallel. The cyclic order of the factors fixes the handedness,
        // so a mirrored block loses its mirroring.
        int k = pass % 3;
        cross(row[(k + 1) % 3], row[(k + 2) % 3], row[k]);
        normalise(row[k]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = (float)(keepLengths ? row[i][j] * lengths[i] : row[i][j]);
}
