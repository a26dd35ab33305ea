// CMatrix, the 3x3 float rotation matrix, and the Euler convention every other module shares:
// M = Ry(heading) Rx(pitch) Rz(bank) applied to column vectors (bank first); +Y up, heading 0 faces
// +Z, a positive heading turns toward +X and a positive pitch looks down.
#pragma once

#include "core/math/vector.h"

class CMatrix {
  public:
    // Row by row: row 0 is m[0] m[1] m[2]. Columns are the images of the local X, Y and Z axes.
    float m[9];

    void fromEulerAngles(const CVector& angles);
    CVector transform(const CVector& v) const;           // M v
    CVector transformTransposed(const CVector& v) const; // M^T v, the inverse of a rotation
    // Angles (pitch, heading, bank) with pitch in [-pi/2, pi/2]; at +-pi/2 bank is 0 (gimbal case).
    CVector toEulerAngles() const;
    // General inverse in place; an exactly singular matrix is fatal.
    void invert();
    CMatrix multiply(const CMatrix& b) const; // this * b
};

// Sine and cosine of *angle (radians) from one evaluation.
void sinCos(float* s, float* c, const float* angle);

// The angle in [-pi, pi] of a sine and cosine pair: the sine decides near zero, the cosine near a
// right angle, so the result is accurate everywhere.
float angleFromSinCos(double s, double c);
