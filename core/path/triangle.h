// CVantorTriangle, the one collision primitive: a one-sided triangle with its plane and the segment,
// floor and horizontal cylinder-sweep tests, plus SCylinderSweep, the record of one sweep.
#pragma once

#include "core/math/vector.h"

// One horizontal sweep of a vertical cylinder. Only the query code fills it (initCylinderSweep).
struct SCylinderSweep {
    float fraction; // earliest contact so far as a fraction of the move; 1.01 when fresh
    CVector normal; // contact normal, horizontal, not normalised
    float x, z;     // axis at the start
    float dx, dz;   // the move
    float radius;
    float top, bottom;
    float startAlongMove; // x dx + z dz
    float reachAlongMove; // startAlongMove + |move|^2 + radius |move|
    float dirX, dirZ;     // unit move; both 0 for a move of no length
    // Scratch of the wall-segment sweep.
    float edgeX0, edgeZ0, edgeX1, edgeZ1;
    float contactFraction;
    float edgeParam;
    float contactX, contactZ;
};

// Sets fraction to 1.01 and the axis, move, radius, heights and derived fields; normal and scratch stay
// unset.
void initCylinderSweep(SCylinderSweep* sweep, float x, float z, float dx, float dz, float radius,
                       float bottom, float top);

// The stored normal is the back normal: -(P1 - P0) x (P2 - P1) normalised (zero when degenerate). Things
// count only coming from the front; a hit reports the front normal, -normal.
class CVantorTriangle {
  public:
    CVector corner0, corner1, corner2;
    CVector normal;
    float d;          // normal . p + d = 0 on the plane
    int dominantAxis; // axis dropped for the inside test: 0 x, 1 y, 2 z

    CVantorTriangle() {}
    ~CVantorTriangle() {}

    void setTriangle(const CVector& p0, const CVector& p1, const CVector& p2);
    void setupPlane();
    // Fraction along delta where the segment enters from the front; -1.0 for none.
    float intersectSegment(const CVector& start, const CVector& delta) const;
    // Raises height to the triangle's highest point inside the vertical cylinder around point; 1 when raised.
    int raiseFloorHeight(const CVector& point, float radius, float* height) const;
    // Lowers the record's fraction and sets its normal when this triangle is met earlier.
    void sweepCylinder(SCylinderSweep* sweep) const;
};

class CBoundingBox3D;
class CMatrix;

// The 12 triangles of a box's six faces turned by m and placed at position, fronts outward: corner i of
// getCorner takes the maximum x for bit 1, y for bit 2, z for bit 4.
void boxTriangles(const CBoundingBox3D& box, const CMatrix& m, const CVector& position,
                  CVantorTriangle out[12]);
// Sweeps the cylinder against a box's twelve faces; whether one of them shortened the sweep.
int sweepFaces(SCylinderSweep* sweep, const CVantorTriangle* faces);
