/*
 * Tests one-sided triangles against segments, against upright cylinders looking for a floor and
 * against cylinders moving horizontally, and turns boxes into such triangles. The tests are free
 * functions over corners and a plane, and the class methods hand their stored corners and plane to
 * them. That plane must be set up first: its normal points away from the front, and the tests read
 * its sign to tell front from back. A sweep travels as one record, which initCylinderSweep
 * prepares and each triangle may shorten, so after many triangles it holds the earliest contact.
 */
#include "core/path/triangle.h"

#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/path/triangle_tests.h"

#include <cmath>
#include <utility>

namespace {

// The two coordinates kept when the dominant axis is dropped.
inline void project(const CVector& v, int axis, float* a, float* b) {
    // Dropping the axis with the largest normal component keeps the flattened triangle from
    // collapsing into a line, which would make the determinant of the inside test zero.
    if (axis == 0) {
        *a = v.y, *b = v.z;
    } else if (axis == 1) {
        *a = v.x, *b = v.z;
    } else {
        *a = v.x, *b = v.y;
    }
}

// The straight-down probe of the floor test, set up on first use.
const CVector& probeDown() {
    static const CVector probe(0.0f, -100.0f, 0.0f);
    return probe;
}

// Sweeps the cylinder against the horizontal segment edgeX0,edgeZ0 .. edgeX1,edgeZ1 of the record; on a
// contact fills contactFraction, contactX and contactZ (edgeParam always when the line is met) and answers 1.
int sweepWallSegment(SCylinderSweep* r) {
    // Works in plan view, with the edge as a line and the cylinder as a circle. A cylinder of
    // radius 1 at x 0, z 3 moving 8 along x toward the edge (5,0) to (5,10) gives m = (1,0), k =
    // 8, a rim point at x 1, dist = 4 and t = 0.5, so the contact is (5,3) with edgeParam 0.3.
    const float ex = r->edgeX1 - r->edgeX0, ez = r->edgeZ1 - r->edgeZ0;
    const float len = std::sqrt(ex * ex + ez * ez);
    if (len == 0.0f) return 0;
    float mx = -ez / len, mz = ex / len;
    // m points from the cylinder toward the line.
    if ((r->x - r->edgeX0) * mx + (r->z - r->edgeZ0) * mz > 0.0f) mx = -mx, mz = -mz;
    // The part of the move that goes toward the line. At zero or less the cylinder slides along
    // the line or leaves it, and k could not serve as the divisor of t.
    const float k = r->dx * mx + r->dz * mz;
    if (k <= 0.0f) return 0;
    if ((r->edgeX0 - r->x) * mx + (r->edgeZ0 - r->z) * mz < 0.0f) return 0;
    // The rim point nearest the line is the first to reach it, so the circle can be swept as a
    // single point.
    const float cx = r->x + r->radius * mx, cz = r->z + r->radius * mz;
    const float dist = (r->edgeX0 - cx) * mx + (r->edgeZ0 - cz) * mz;
    if (dist > k) return 0;
    const float t = dist / k;
    // Only a contact earlier than the record's fraction goes on, so an accepted one can never
    // raise it.
    if (t >= r->fraction) return 0;
    r->contactX = cx + t * r->dx;
    r->contactZ = cz + t * r->dz;
    // Divides by the longer component of the edge, which cannot be zero here and loses the least
    // precision.
    if (std::fabs(ex) > std::fabs(ez))
        r->edgeParam = (r->contactX - r->edgeX0) / ex;
    else
        r->edgeParam = (r->contactZ - r->edgeZ0) / ez;
    if (r->edgeParam >= 0.0f && r->edgeParam <= 1.0f) {
        // t is negative when the rim is already past the line at the start while the axis is still
        // in front; that counts as a contact at once.
        r->contactFraction = t > 0.0f ? t : 0.0f;
        return 1;
    }
    // Past an end: sweep the circle against that end point.
    float px, pz;
    if (r->edgeParam < 0.0f) {
        r->edgeParam = 0.0f, px = r->edgeX0, pz = r->edgeZ0;
    } else {
        r->edgeParam = 1.0f, px = r->edgeX1, pz = r->edgeZ1;
    }
    // Solves |f + s * move| = radius for s, the moment when the end point lies exactly on the
    // circle.
    const float fx = r->x - px, fz = r->z - pz;
    const float a = r->dx * r->dx + r->dz * r->dz;
    if (a <= 0.0f) return 0;
    const float b = 2.0f * (fx * r->dx + fz * r->dz);
    const float c = fx * fx + fz * fz - r->radius * r->radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return 0;
    // The smaller root is the first touch. It is negative when the point starts inside the circle
    // or lies behind it, and neither counts as a contact.
    const float s = (-b - std::sqrt(disc)) / (2.0f * a);
    if (s < 0.0f || s > 1.0f || s >= r->fraction) return 0;
    r->contactX = px, r->contactZ = pz;
    r->contactFraction = s;
    return 1;
}

// Where the triangle's edges cross the level y (corners on either side by `side`), tested as one wall
// segment. 1 on a contact.
int sweepLevelCrossing(const CVector* c, const bool* side, float y, SCylinderSweep* r) {
    float xs[3], zs[3];
    int n = 0;
    // An edge crosses the level only when its two corners differ in side. Round a closed triangle
    // that happens for no edge or for two, so a crossing always has two ends.
    for (int i = 0; i < 3; ++i) {
        const CVector& a = c[i];
        const CVector& b = c[(i + 1) % 3];
        if (side[i] == side[(i + 1) % 3]) continue;
        const float dy = b.y - a.y;
        const float s = dy != 0.0f ? (y - a.y) / dy : 0.0f;
        xs[n] = a.x + (b.x - a.x) * s;
        zs[n] = a.z + (b.z - a.z) * s;
        ++n;
    }
    if (n != 2) return 0;
    r->edgeX0 = xs[0], r->edgeZ0 = zs[0], r->edgeX1 = xs[1], r->edgeZ1 = zs[1];
    return sweepWallSegment(r);
}

} // namespace

void initCylinderSweep(SCylinderSweep* r, float x, float z, float dx, float dz, float radius, float bottom,
                       float top) {
    // Slightly above 1 so that a contact at the very end of the move, t = 1, still passes the
    // "earlier than fraction" test.
    r->fraction = 1.01f;
    r->x = x, r->z = z, r->dx = dx, r->dz = dz;
    r->radius = radius;
    r->top = top, r->bottom = bottom;
    const float lengthSquared = dx * dx + dz * dz;
    const float length = std::sqrt(lengthSquared);
    r->startAlongMove = x * dx + z * dz;
    // These limits are dot products with the unscaled move, so the radius is multiplied by the
    // move's length too. A move of (3,4) from the origin with radius 0.5 reaches 0 + 25 + 2.5 =
    // 27.5.
    r->reachAlongMove = r->startAlongMove + lengthSquared + radius * length;
    if (length > 0.0f) {
        r->dirX = dx / length, r->dirZ = dz / length;
    } else {
        r->dirX = r->dirZ = 0.0f;
    }
}

namespace triangle_tests {

void setupPlane(const CVector& p0, const CVector& p1, const CVector& p2, CVector* normal, float* d,
                int* dominantAxis) {
    // The corner order decides the front. For (0,0,0), (0,0,1), (1,0,0) the cross product is
    // (0,1,0), so the front faces up and the stored normal is (0,-1,0), with axis 1 dropped.
    const CVector e1 = p1 - p0, e2 = p2 - p1;
    const CVector c(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    float length = c.length();
    // A triangle without area keeps a zero normal instead of dividing by zero; intersectSegment
    // and sweepCylinder then reject it by their first test.
    if (length == 0.0f) length = 1.0f;
    *normal = CVector(-c.x / length, -c.y / length, -c.z / length);
    *d = -(p0.x * normal->x + p0.y * normal->y + p0.z * normal->z);
    const float ax = std::fabs(normal->x), ay = std::fabs(normal->y), az = std::fabs(normal->z);
    if (ax > ay && ax > az)
        *dominantAxis = 0;
    else if (ay > ax && ay > az)
        *dominantAxis = 1;
    else
        *dominantAxis = 2;
}

float intersectSegment(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& n, float d,
                       int axis, const CVector& s, const CVector& delta) {
    // g is the segment's advance along the back normal and l the start's distance to the plane
    // measured the same way. Over a floor at y 0, a start at y 2 with a delta of -12 gives g = 12,
    // l = 2 and t = 1/6. Written as a negation, the test of g also turns away NaN.
    const float g = n.x * delta.x + n.y * delta.y + n.z * delta.z;
    if (!(g > 0.0f)) return -1.0f;
    const float l = -(n.x * s.x + n.y * s.y + n.z * s.z + d);
    if (l < 0.0f || l > g) return -1.0f;
    const float t = l / g;
    const CVector h3(s.x + t * delta.x, s.y + t * delta.y, s.z + t * delta.z);
    float e1a, e1b, e2a, e2b, ha, hb, oa, ob, qa, qb, ra, rb;
    project(p0, axis, &oa, &ob);
    project(p1, axis, &qa, &qb);
    project(p2, axis, &ra, &rb);
    project(h3, axis, &ha, &hb);
    e1a = qa - oa, e1b = qb - ob, e2a = ra - oa, e2b = rb - ob, ha -= oa, hb -= ob;
    const float det = e1a * e2b - e1b * e2a;
    const float u = (ha * e2b - e2a * hb) / det;
    const float w = (e1a * hb - e1b * ha) / det;
    // The borders count as inside, so a segment through an edge shared by two triangles does not
    // slip between them.
    if (u >= 0.0f && w >= 0.0f && u + w <= 1.0f) return t;
    return -1.0f;
}

int raiseFloorHeight(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& n, float d,
                     int axis, const CVector& p, float r, float* h) {
    // The stored normal points down for a floor, so this keeps only fronts whose upward part is at
    // least 0.34, which is a slope of up to about 70 degrees.
    if (n.y > -0.34f) return 0;
    CVector c[3] = {
        {p0.x - p.x, p0.y, p0.z - p.z}, {p1.x - p.x, p1.y, p1.z - p.z}, {p2.x - p.x, p2.y, p2.z - p.z}};
    // Sort by height: c[0] highest (A), c[2] lowest (C).
    if (c[1].y > c[0].y) std::swap(c[0], c[1]);
    if (c[2].y > c[1].y) std::swap(c[1], c[2]);
    if (c[1].y > c[0].y) std::swap(c[0], c[1]);
    const CVector &A = c[0], &C = c[2];
    // The lowest corner must not be above the point, and the highest must reach the height found
    // so far, or the triangle has nothing to add.
    if (C.y > p.y) return 0;
    if (A.y < *h) return 0;
    const float r2 = r * r;
    if (A.x * A.x + A.z * A.z < r2) {
        *h = A.y;
        return 1;
    }
    int raised = 0;
    for (int i = 0; i < 3; ++i) {
        const CVector& e0 = c[i];
        const CVector& e1 = c[(i + 1) % 3];
        const float ex = e1.x - e0.x, ez = e1.z - e0.z;
        const float qa = ex * ex + ez * ez;
        if (qa == 0.0f) continue;
        // Finds where the edge crosses the cylinder's circle in plan. Heights vary linearly along
        // the edge, so the highest point of the part inside the circle is at a crossing or at a
        // corner.
        const float qb = 2.0f * (e0.x * ex + e0.z * ez);
        const float qc = e0.x * e0.x + e0.z * e0.z - r2;
        const float disc = qb * qb - 4.0f * qa * qc;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const float roots[2] = {(-qb - root) / (2.0f * qa), (-qb + root) / (2.0f * qa)};
        for (float s : roots) {
            if (s < 0.0f || s > 1.0f) continue;
            const float y = e0.y + (e1.y - e0.y) * s;
            if (y > *h) *h = y, raised = 1;
        }
    }
    // With no higher crossing on an edge, the top of a tilted plane inside the circle lies on the
    // rim, straight uphill. The back normal's horizontal part points uphill, so the probe starts a
    // radius that way.
    const float m = std::sqrt(n.x * n.x + n.z * n.z);
    if (m >= 0.01f) {
        const CVector q(p.x + r / m * n.x, p.y, p.z + r / m * n.z);
        const float t = intersectSegment(p0, p1, p2, n, d, axis, q, probeDown());
        if (t >= 0.0f) {
            const float y = q.y - 100.0f * t;
            if (y > *h) {
                *h = y;
                return 1;
            }
        }
    } else if (!raised) {
        // On a nearly level triangle every point is about equally high, so it is enough to know
        // that the centre is over it.
        if (intersectSegment(p0, p1, p2, n, d, axis, p, probeDown()) >= 0.0f) {
            *h = A.y;
            return 1;
        }
    }
    return raised;
}

void sweepCylinder(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& n,
                   SCylinderSweep* r) {
    // The stored normal is the back one, so a move toward the front has a positive product with
    // it; sliding along the face or leaving it does not count.
    if (n.x * r->dx + n.z * r->dz <= 0.0f) return;
    const CVector c[3] = {p0, p1, p2};
    float s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = c[i].x * r->dx + c[i].z * r->dz;
    const float sMax = std::fmax(s[0], std::fmax(s[1], s[2]));
    const float sMin = std::fmin(s[0], std::fmin(s[1], s[2]));
    if (sMax < r->startAlongMove || sMin > r->reachAlongMove) return;
    bool above[3], below[3];
    for (int i = 0; i < 3; ++i) {
        // A corner exactly at the top or bottom counts as outside the cylinder's height range, so
        // a floor level with the cylinder's base never blocks it.
        above[i] = r->top <= c[i].y;
        below[i] = c[i].y <= r->bottom;
    }
    if ((above[0] && above[1] && above[2]) || (below[0] && below[1] && below[2])) return;
    // Every candidate (the crossings of the top and bottom planes, the two edges from the nearest corner)
    // is tested and the earliest contact stands, so the answer does not depend on the order of triangles.
    int contact = 0;
    // The contact point is copied out because a later candidate overwrites the scratch fields even
    // when it is rejected.
    float contactX = 0.0f, contactZ = 0.0f;
    auto take = [&] {
        contact = 1;
        r->fraction = r->contactFraction;
        contactX = r->contactX, contactZ = r->contactZ;
    };
    // A front that faces down leans toward the cylinder as it rises, so it is met first at the
    // cylinder's top; one that faces up is met first at the bottom. A vertical wall is tried at
    // both.
    if (n.y >= 0.0f && sweepLevelCrossing(c, above, r->top, r)) take();
    if (n.y <= 0.0f && sweepLevelCrossing(c, below, r->bottom, r)) take();
    int low = 0;
    for (int i = 1; i < 3; ++i)
        if (s[i] < s[low]) low = i;
    const int a = (low + 1) % 3, b = (low + 2) % 3;
    const int mid = s[a] <= s[b] ? a : b, high = mid == a ? b : a;
    for (int other : {mid, high}) {
        r->edgeX0 = c[low].x, r->edgeZ0 = c[low].z, r->edgeX1 = c[other].x, r->edgeZ1 = c[other].z;
        if (!sweepWallSegment(r)) continue;
        // The sweep ignored height, so the edge's height at the contact decides whether it really
        // meets the cylinder.
        const float y = c[low].y + (c[other].y - c[low].y) * r->edgeParam;
        if (y > r->bottom && y < r->top) take();
    }
    if (!contact) return;
    // Points from the contact toward the axis where the cylinder stops.
    r->normal = CVector(r->x + r->dx * r->fraction - contactX, 0.0f, r->z + r->dz * r->fraction - contactZ);
}

} // namespace triangle_tests

void CVantorTriangle::setTriangle(const CVector& p0, const CVector& p1, const CVector& p2) {
    corner0 = p0, corner1 = p1, corner2 = p2;
    setupPlane();
}

void CVantorTriangle::setupPlane() {
    triangle_tests::setupPlane(corner0, corner1, corner2, &normal, &d, &dominantAxis);
}

float CVantorTriangle::intersectSegment(const CVector& start, const CVector& delta) const {
    return triangle_tests::intersectSegment(corner0, corner1, corner2, normal, d, dominantAxis, start, delta);
}

int CVantorTriangle::raiseFloorHeight(const CVector& point, float radius, float* height) const {
    return triangle_tests::raiseFloorHeight(corner0, corner1, corner2, normal, d, dominantAxis, point, radius,
                                            height);
}

void CVantorTriangle::sweepCylinder(SCylinderSweep* sweep) const {
    triangle_tests::sweepCylinder(corner0, corner1, corner2, normal, sweep);
}

namespace {
// Faces -x, +x, -y, +y, -z, +z, each as a quad split (a b c) (a c d).
constexpr int kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
} // namespace

void boxTriangles(const CBoundingBox3D& box, const CMatrix& m, const CVector& position,
                  CVantorTriangle out[12]) {
    CVector corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = m.transform(box.getCorner(i)) + position;
    for (int f = 0; f < 6; ++f) {
        // The corner order of each face makes its front point outward. A matrix that mirrors would
        // turn all the fronts inward.
        const int* q = kBoxFaces[f];
        out[f * 2].setTriangle(corner[q[0]], corner[q[1]], corner[q[2]]);
        out[f * 2 + 1].setTriangle(corner[q[0]], corner[q[2]], corner[q[3]]);
    }
}

int sweepFaces(SCylinderSweep* sweep, const CVantorTriangle* faces) {
    // A triangle can only lower the fraction, so comparing it before and after tells whether the
    // box was met.
    const float before = sweep->fraction;
    for (int f = 0; f < 12; ++f)
        faces[f].sweepCylinder(sweep);
    return sweep->fraction < before;
}
