// Textured light cones of light props and the point-light sphere mesh that the light volumes use.
#pragma once

#include "core/math/vector.h"

constexpr int kSphereVertices = 62;
constexpr int kSpherePolygons = 84;

// Seven nested additive cones of "LITEFUZZ.RAW" from the position along the angles' axis (world units,
// radians, degrees); nothing while shadow maps are drawn.
void drawLightCone(const CVector& position, const CVector& angles, float fieldOfView, float length);
// Makes the point (world units) the renderer's object position and pushes a rotation by the angles
// (radians) there; pop it with CVantorRenderer::popTransform.
void pushObjectAt(const CVector& position, const CVector& angles);
// The sphere mesh of radius 256: a vertex's coordinate, and a polygon's k-th vertex index (-1 past its
// count).
int sphereMeshVertex(int vertex, int axis);
int sphereMeshPolygon(int polygon, int k);
