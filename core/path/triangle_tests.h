// The three triangle tests over a plane given by its parts, shared by CVantorTriangle and the grid's
// cube triangles (which keep pointers to the cube's vertices and a plane read from the file).
#pragma once

#include "core/path/triangle.h"

namespace triangle_tests {

float intersectSegment(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& normal,
                       float d, int dominantAxis, const CVector& start, const CVector& delta);
int raiseFloorHeight(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& normal, float d,
                     int dominantAxis, const CVector& point, float radius, float* height);
void sweepCylinder(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& normal,
                   SCylinderSweep* sweep);
// normal, d and dominantAxis of the corners by the facing convention.
void setupPlane(const CVector& p0, const CVector& p1, const CVector& p2, CVector* normal, float* d,
                int* dominantAxis);

} // namespace triangle_tests
