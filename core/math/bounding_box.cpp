/*
 * Builds an axis-aligned box from points and answers corner, overlap, sphere and segment queries
 * on it. The box is just its two corners, and the queries expect the minimum not to exceed the
 * maximum on each axis; order() restores that after corners have been set the wrong way round. The
 * sphere test rests on closestPoint, while the segment test works axis by axis on its own.
 */
#include "core/math/bounding_box.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEmpty = 1e37f;

float axis(const CVector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}
float& axis(CVector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

} // namespace

// The corners start inverted so that the first addPoint within +-1e37 replaces both of them.
void CBoundingBox3D::setEmpty() {
    min = CVector(kEmpty, kEmpty, kEmpty);
    max = CVector(-kEmpty, -kEmpty, -kEmpty);
}

void CBoundingBox3D::addPoint(const CVector& p) {
    for (int a = 0; a < 3; ++a) {
        if (axis(p, a) < axis(min, a)) axis(min, a) = axis(p, a);
        // This must not become an else: on an empty box the first point has to set the minimum and
        // the maximum alike.
        if (axis(p, a) > axis(max, a)) axis(max, a) = axis(p, a);
    }
}

void CBoundingBox3D::fromPoints(int count, const CVector* points) {
    if (count <= 0) return setEmpty();
    min = max = points[0];
    for (int i = 1; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            const float c = axis(points[i], a);
            // An else is enough here, because both corners start at points[0] and no value can lie
            // below the minimum and above the maximum at once.
            if (c < axis(min, a))
                axis(min, a) = c;
            else if (c > axis(max, a))
                axis(max, a) = c;
        }
    }
}

void CBoundingBox3D::fromFixedPoints(int count, const int32_t (*points)[3]) {
    if (count <= 0) return setEmpty();
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = points[0][a];
    for (int i = 1; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            if (points[i][a] < lo[a])
                lo[a] = points[i][a];
            else if (points[i][a] > hi[a])
                hi[a] = points[i][a];
        }
    }
    // Comparisons stay in integers and only the six results are scaled, so 384 becomes 1.5.
    const float k = 1.0f / 256.0f;
    min = CVector(lo[0] * k, lo[1] * k, lo[2] * k);
    max = CVector(hi[0] * k, hi[1] * k, hi[2] * k);
}

void CBoundingBox3D::order() {
    for (int a = 0; a < 3; ++a)
        if (axis(min, a) > axis(max, a)) std::swap(axis(min, a), axis(max, a));
}

bool CBoundingBox3D::isInverted() const {
    return min.x > max.x || min.y > max.y || min.z > max.z;
}

CVector CBoundingBox3D::getCorner(int i) const {
    return CVector(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
}

bool CBoundingBox3D::overlaps(const CBoundingBox3D& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
           o.min.z <= max.z;
}

float CBoundingBox3D::maxCoordinate() const {
    return std::max(max.x, std::max(max.y, max.z));
}

CVector CBoundingBox3D::closestPoint(const CVector& p) const {
    CVector c = p;
    for (int a = 0; a < 3; ++a) {
        // Clamps each coordinate to the box, so a point already inside comes back unchanged.
        if (axis(c, a) < axis(min, a)) axis(c, a) = axis(min, a);
        if (axis(c, a) > axis(max, a)) axis(c, a) = axis(max, a);
    }
    return c;
}

bool CBoundingBox3D::touchesSphere(const CVector& centre, float radius) const {
    const CVector d = closestPoint(centre) - centre;
    // Comparing squares avoids a square root; a sphere that just reaches the box counts as
    // touching.
    return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius;
}

float CBoundingBox3D::intersectRay(const CVector& start, const CVector& delta, CVector* normal) const {
    float candidate[3];
    float faceSign[3] = {0, 0, 0};
    bool inside = true;
    for (int a = 0; a < 3; ++a) {
        const float s = axis(start, a), dl = axis(delta, a);
        if (s < axis(min, a)) {
            const float d = axis(min, a) - s;
            // Here d is positive, so passing this test means dl is at least d: the division cannot
            // be by zero and the fraction stays within 0..1. The branch below mirrors this with
            // both signs negative.
            if (d > dl) return -1.0f;
            candidate[a] = d / dl;
            faceSign[a] = -1.0f;
            inside = false;
        } else if (s > axis(max, a)) {
            const float d = axis(max, a) - s;
            if (d < dl) return -1.0f;
            candidate[a] = d / dl;
            faceSign[a] = 1.0f;
            inside = false;
        } else {
            // No face is crossed on this axis; -1 keeps it below any real fraction when the
            // largest is picked.
            candidate[a] = -1.0f;
        }
    }
    if (inside) {
        if (normal) {
            const float len = delta.length();
            *normal = len > 0.0f ? CVector(-delta.x / len, -delta.y / len, -delta.z / len) : gZeroVector;
        }
        return 0.0f;
    }
    // The segment is in the box only once it has passed the last entry plane. For a box 0..1,
    // start (-1, -0.5, 0.5) and delta (2, 2, 0), the candidates are 0.5, 0.25 and -1, so x wins, y
    // is 0.5 at that moment and the result is 0.5 with normal (-1, 0, 0).
    int best = 0;
    for (int a = 1; a < 3; ++a)
        if (candidate[a] > candidate[best]) best = a;
    const float t = candidate[best];
    for (int a = 0; a < 3; ++a) {
        // The hit lies on this plane by construction, and rounding could otherwise put it just
        // outside.
        if (a == best) continue;
        const float c = axis(start, a) + t * axis(delta, a);
        if (c < axis(min, a) || c > axis(max, a)) return -1.0f;
    }
    if (normal) {
        *normal = gZeroVector;
        axis(*normal, best) = faceSign[best];
    }
    return t;
}
