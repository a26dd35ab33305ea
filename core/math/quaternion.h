// CQuaternion (w, x, y, z, scalar first) for skeletons and smooth turns, with its conversions to and
// from CXForm and Euler angles, slerp and the transform blend. quatMultiply(a, b) applies a first.
#pragma once

#include "core/math/vector.h"
#include "core/math/xform.h"

class CQuaternion {
  public:
    float w, x, y, z;
};

// Writes R only (t untouched); a quaternion of any non-zero length gives a pure rotation.
void quatToMatrix(CXForm& xf, const CQuaternion& q);
CXForm quatToXForm(const CQuaternion& q);
CQuaternion quatFromXForm(const CXForm& xf);
void quatSetIdentity(CQuaternion& q);
// (-w, x, y, z): the inverse rotation.
CQuaternion quatInverse(const CQuaternion& q);
// a then b: the Hamilton product b a.
CQuaternion quatMultiply(const CQuaternion& a, const CQuaternion& b);
void quatMultiplyInPlace(CQuaternion& a, const CQuaternion& b);
CQuaternion quatFromAngleX(float angle);
CQuaternion quatFromAngleY(float angle);
CQuaternion quatFromAngleZ(float angle);
CQuaternion quatFromAxisAngle(float angle, const CVector& unitAxis);
// Either output may be null.
void quatToAxisAngle(const CQuaternion& q, float* angle, CVector* axis);
// The rotation Ry(heading) Rx(pitch) Rz(bank) of Euler angles (pitch, heading, bank).
CQuaternion quatFromAngles(const CVector& angles);
CQuaternion quatFromAnglesInverse(const CVector& angles);
CVector quatToAngles(const CQuaternion& q);
// Spherical blend along the shorter arc; t <= 0 gives a, t >= 1 gives b. Not renormalised.
CQuaternion quatSlerp(const CQuaternion& a, const CQuaternion& b, float t);

// Rotations blended by slerp, translations linearly; t <= 0 gives a, t >= 1 gives b.
CXForm interpolateXForm(const CXForm& a, const CXForm& b, float t);
