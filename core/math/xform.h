// CXForm, the rigid 3x4 float transform (rotation rows with a translation column): a point p becomes
// R p + t. Composition follows application order: multiplyXForm(a, b) applies a first.
#pragma once

#include "core/math/vector.h"

class CXForm {
  public:
    // Row by row: r00 r01 r02 tx, r10 r11 r12 ty, r20 r21 r22 tz.
    float m[12];

    float& r(int row, int col) { return m[row * 4 + col]; }
    float r(int row, int col) const { return m[row * 4 + col]; }
    float& t(int row) { return m[row * 4 + 3]; }
    float t(int row) const { return m[row * 4 + 3]; }
};

CVector transformPoint(const CVector& p, const CXForm& xf); // R p + t
void transformPointInPlace(CVector& p, const CXForm& xf);
CVector xformRotate(const CXForm& xf, const CVector& v); // R v
CXForm multiplyXForm(const CXForm& a, const CXForm& b);  // a then b
void multiplyXFormInPlace(CXForm& a, const CXForm& b);
// The inverse transform; a rotation block with determinant exactly zero is fatal.
CXForm inverse(const CXForm& xf);
void xformInvert(CXForm& xf);
CVector xformInverseTranslation(const CXForm& xf);
CVector getXFormTranslation(const CXForm& xf);
double xformDeterminant(const CXForm& xf);

void xformSetIdentity(CXForm& xf);
void xformSetRotationIdentity(CXForm& xf);
void xformClearTranslation(CXForm& xf);
void xformFromAngles(CXForm& xf, const CVector& position, const CVector& angles);
// The inverse of xformFromAngles: the world-to-local (view) transform.
void viewXFormFromAngles(CXForm& xf, const CVector& position, const CVector& angles);
CXForm xformFromRotationX(float angle);
CXForm xformFromRotationY(float angle);
CXForm xformFromRotationZ(float angle);
CXForm xformTranslation(const CVector& t);
CXForm xformUniformScale(float k);
CXForm xformScale(const CVector& k);
// Reflections across the plane x = c (y = c, z = c).
CXForm xformMirrorX(float c);
CXForm xformMirrorY(float c);
CXForm xformMirrorZ(float c);
// Reflection across the plane with normal n through the point n d / (n . n); a zero normal is fatal.
CXForm xformMirrorPlane(const CVector& n, float d);

// Angles of the rotation block (scaled rows allowed); the translation is ignored.
CVector xformToAngles(const CXForm& xf);
// Angles of a transform made by viewXFormFromAngles.
CVector viewXFormToAngles(const CXForm& xf);

// Divides each row of R whose squared length is above 0 and not exactly 1 by its length.
void xformNormalizeRows(CXForm& xf);
// Sum of the squared dot products between the normalised rows (0 for an orthogonal R).
double xformOrthogonalityError(const CXForm& xf);
// Makes R orthonormal by ten alternating cross-product passes; keepLengths restores the row lengths.
void xformOrthonormalize(CXForm& xf, bool keepLengths);
