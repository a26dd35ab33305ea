// CBoundingBox3D, the axis-aligned box of actors and models: growing, corners, overlap, closest
// point, segment test, and the drawing-time visibility, projected size and debug drawing.
#pragma once

#include "core/math/vector.h"

#include <cstdint>

class CBoundingBox3D {
  public:
    // Six floats: minimum x, y, z then maximum x, y, z. The empty box holds +1e37 / -1e37.
    CVector min, max;

    void setEmpty();
    void addPoint(const CVector& p);
    // The bounds of the points; no points gives the empty box.
    void fromPoints(int count, const CVector* points);
    // The bounds of integer points in 1/256 units; no points gives the empty box.
    void fromFixedPoints(int count, const int32_t (*points)[3]);
    // Swaps minimum and maximum on each axis where the minimum is larger.
    void order();
    bool isInverted() const;
    // Corner i takes the maximum x for bit value 1, y for 2, z for 4.
    CVector getCorner(int i) const;
    bool overlaps(const CBoundingBox3D& other) const; // touching faces count
    float maxCoordinate() const;
    CVector closestPoint(const CVector& p) const;
    bool touchesSphere(const CVector& centre, float radius) const;
    // Fraction (0..1) of the segment start..start+delta at which it enters the box, 0 when it starts
    // inside, -1.0 when it misses; `normal` gets the face normal (inside: the reversed unit delta).
    float intersectRay(const CVector& start, const CVector& delta, CVector* normal = nullptr) const;

    // Drawing time, defined with the world (core/set/bounding_box_draw.cpp) since they read the camera, the
    // set and the renderer; the box is in world units relative to the renderer's object origin.
    // True when the box may be seen (frustum, facing faces against the depth buffer, shadow-map
    // light, fog); skipLightTest passes every box while shadow maps are drawn.
    bool isVisible(bool skipLightTest) const;
    // Projected height in pixels; 99999.0 when the centre is not in front of the camera.
    float screenSize() const;
    // Debug display of the six faces.
    void draw() const;
};
