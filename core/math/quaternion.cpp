/*
 * Converts rotations between quaternions, transforms, axis-angle pairs and Euler angles, and
 * blends them. Two transforms are interpolated by turning each into a quaternion, slerping, and
 * converting back, with the translation blended separately. A quaternion and its negation stand
 * for the same rotation, which the inverse and the slerp both make use of. The angle and inverse
 * functions expect unit quaternions, while quatToMatrix divides the length out.
 */
#include "core/math/quaternion.h"

#include <cmath>
#include <cstring>

namespace {

// t >= 1 tested on the float's bits, which order positive floats as their values.
bool atOrPastOne(float t) {
    int32_t bits;
    std::memcpy(&bits, &t, 4);
    // 0x3F800000 is 1.0f. A negative t has its sign bit set, so it reads as a negative integer and
    // gives false.
    return bits >= 0x3F800000;
}

} // namespace

void quatToMatrix(CXForm& xf, const CQuaternion& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Dividing by the squared length makes the result a pure rotation for a quaternion of any
    // length except zero.
    const float s = 2.0f / (w * w + x * x + y * y + z * z);
    xf.r(0, 0) = 1.0f - s * (y * y + z * z);
    xf.r(0, 1) = s * (x * y - w * z);
    xf.r(0, 2) = s * (x * z + w * y);
    xf.r(1, 0) = s * (x * y + w * z);
    xf.r(1, 1) = 1.0f - s * (x * x + z * z);
    xf.r(1, 2) = s * (y * z - w * x);
    xf.r(2, 0) = s * (x * z - w * y);
    xf.r(2, 1) = s * (y * z + w * x);
    xf.r(2, 2) = 1.0f - s * (x * x + y * y);
}

CXForm quatToXForm(const CQuaternion& q) {
    CXForm xf;
    // quatToMatrix writes only the 3x3 part, so the translation has to be set here.
    xformClearTranslation(xf);
    quatToMatrix(xf, q);
    return xf;
}

CQuaternion quatFromXForm(const CXForm& xf) {
    const auto r = [&](int i, int j) { return xf.r(i, j); };
    CQuaternion q;
    float tr = r(0, 0) + r(1, 1) + r(2, 2);
    // The root is taken of the component known to be large enough, so that k does not blow up: w
    // when the trace is positive, otherwise the one with the largest diagonal element. A half turn
    // about Y has diagonal (-1, 1, -1) and trace -1, so the y branch gets s = 2, y = 1 and k =
    // 0.25.
    if (tr > 0.0f) {
        float s = std::sqrt(1.0f + tr);
        float k = 0.5f / s;
        q.w = s / 2.0f;
        q.x = (r(2, 1) - r(1, 2)) * k;
        q.y = (r(0, 2) - r(2, 0)) * k;
        q.z = (r(1, 0) - r(0, 1)) * k;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        float s = std::sqrt(1.0f + r(0, 0) - (r(1, 1) + r(2, 2)));
        float k = 0.5f / s;
        q.x = s / 2.0f;
        q.w = (r(2, 1) - r(1, 2)) * k;
        q.y = (r(0, 1) + r(1, 0)) * k;
        q.z = (r(2, 0) + r(0, 2)) * k;
    } else if (r(0, 0) <= r(1, 1) && r(1, 1) > r(2, 2)) {
        float s = std::sqrt(1.0f + r(1, 1) - (r(2, 2) + r(0, 0)));
        float k = 0.5f / s;
        q.y = s / 2.0f;
        q.w = (r(0, 2) - r(2, 0)) * k;
        q.x = (r(0, 1) + r(1, 0)) * k;
        q.z = (r(2, 1) + r(1, 2)) * k;
    } else {
        float s = std::sqrt(1.0f + r(2, 2) - (r(0, 0) + r(1, 1)));
        float k = 0.5f / s;
        q.z = s / 2.0f;
        q.w = (r(1, 0) - r(0, 1)) * k;
        q.x = (r(0, 2) + r(2, 0)) * k;
        q.y = (r(1, 2) + r(2, 1)) * k;
    }
    return q;
}

void quatSetIdentity(CQuaternion& q) {
    q = {1.0f, 0.0f, 0.0f, 0.0f};
}

CQuaternion quatInverse(const CQuaternion& q) {
    // This is the negated conjugate, the same rotation as the conjugate. Multiplying a unit q by
    // it therefore gives w = -1, not +1, which is still no rotation.
    return {-q.w, q.x, q.y, q.z};
}

// The cross terms make this the Hamilton product b a, so on column vectors a turns first and b
// second. With a = (0, 1, 0, 0) and b = (0, 0, 1, 0), z comes out as -1.
CQuaternion quatMultiply(const CQuaternion& a, const CQuaternion& b) {
    CQuaternion p;
    p.w = b.w * a.w - (b.x * a.x + b.y * a.y + b.z * a.z);
    p.x = b.w * a.x + a.w * b.x + b.y * a.z - b.z * a.y;
    p.y = b.w * a.y + a.w * b.y + b.z * a.x - b.x * a.z;
    p.z = b.w * a.z + a.w * b.z + b.x * a.y - b.y * a.x;
    return p;
}

void quatMultiplyInPlace(CQuaternion& a, const CQuaternion& b) {
    a = quatMultiply(a, b);
}

CQuaternion quatFromAngleX(float angle) {
    return {std::cos(angle / 2), std::sin(angle / 2), 0.0f, 0.0f};
}
CQuaternion quatFromAngleY(float angle) {
    return {std::cos(angle / 2), 0.0f, std::sin(angle / 2), 0.0f};
}
CQuaternion quatFromAngleZ(float angle) {
    return {std::cos(angle / 2), 0.0f, 0.0f, std::sin(angle / 2)};
}

CQuaternion quatFromAxisAngle(float angle, const CVector& unitAxis) {
    float s = std::sin(angle / 2);
    return {std::cos(angle / 2), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s};
}

void quatToAxisAngle(const CQuaternion& q, float* angle, CVector* axis) {
    if (angle) {
        // The limits keep acos in range; the angle runs from 0 to 2 pi, with w = 0 giving pi.
        // Either output pointer may be null.
        if (q.w <= -1.0f)
            *angle = 6.2831855f;
        else if (q.w >= 1.0f)
            *angle = 0.0f;
        else
            *angle = 2.0f * std::acos(q.w);
    }
    if (axis) {
        float rest = 1.0f - q.w * q.w;
        // At w = +-1 the sine of the half angle is zero, so no axis can be recovered by division.
        if (rest <= 0.0f) {
            axis->clear();
        } else {
            float k = 1.0f / std::sqrt(rest);
            *axis = CVector(q.x * k, q.y * k, q.z * k);
        }
    }
}

CQuaternion quatFromAngles(const CVector& angles) {
    float cx = std::cos(angles.x / 2), sx = std::sin(angles.x / 2);
    float cy = std::cos(angles.y / 2), sy = std::sin(angles.y / 2);
    float cz = std::cos(angles.z / 2), sz = std::sin(angles.z / 2);
    // The product heading, pitch, bank written out, with bank applied first, matching
    // CMatrix::fromEulerAngles.
    return {cy * cx * cz + sy * sx * sz, cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz,
            cy * cx * sz - sy * sx * cz};
}

CQuaternion quatFromAnglesInverse(const CVector& angles) {
    CQuaternion q = quatFromAngles(angles);
    return {q.w, -q.x, -q.y, -q.z};
}

CVector quatToAngles(const CQuaternion& q) {
    constexpr float kHalfPi = 1.5707963267948966f;
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // For a unit quaternion this is the sine of the pitch.
    float s = 2.0f * (w * x - y * z);
    // Within about 0.26 degrees of straight up or down, the pitch snaps to the right angle and the
    // whole remaining turn goes to the heading, with bank 0.
    if (s < -0.99999f || s > 0.99999f) {
        float heading = std::atan2(w * y - x * z, 0.5f - y * y - z * z);
        return CVector(s < 0.0f ? -kHalfPi : kHalfPi, heading, 0.0f);
    }
    return CVector(std::asin(s), std::atan2(x * z + w * y, 0.5f - x * x - y * y),
                   std::atan2(x * y + w * z, 0.5f - x * x - z * z));
}

CQuaternion quatSlerp(const CQuaternion& a, const CQuaternion& b, float t) {
    if (t <= 0.0f) return a;
    if (atOrPastOne(t)) return b;
    CQuaternion c = b;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A negative dot product means the two lie more than a quarter circle apart as 4D vectors;
    // negating b keeps its rotation and takes the shorter way round.
    if (d < 0.0f) {
        c = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    float wa, wb;
    // Nearly equal inputs would divide by a sine close to zero, and a d rounded above 1 would give
    // the root a negative argument, so a linear blend is used instead.
    if (d > 0.99999f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        float sinTheta = std::sqrt(1.0f - d * d);
        float theta = std::atan2(sinTheta, d);
        // At d = 0 and t = 0.5, theta is pi/2 and both weights are 0.707, which keeps unit length.
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return {wa * a.w + wb * c.w, wa * a.x + wb * c.x, wa * a.y + wb * c.y, wa * a.z + wb * c.z};
}

CXForm interpolateXForm(const CXForm& a, const CXForm& b, float t) {
    if (t <= 0.0f) return a;
    if (atOrPastOne(t)) return b;
    CXForm out;
    // Between the ends the 3x3 part is always a pure rotation, so scale in a or b appears only
    // when t returns one of them whole.
    quatToMatrix(out, quatSlerp(quatFromXForm(a), quatFromXForm(b), t));
    for (int i = 0; i < 3; ++i)
        out.t(i) = (1.0f - t) * a.t(i) + t * b.t(i);
    return out;
}
