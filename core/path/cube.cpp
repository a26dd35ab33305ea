/*
 * Holds the triangles of one grid cell and answers queries by testing each of them in turn: where
 * a segment first hits, how far a cylinder can sweep and how high the floor is. Loading sets the
 * counts, allocates arrays to fit and then fills them, so a cube without triangles keeps null
 * arrays and its query loops do nothing. Triangles point into the vertex array, so both must be
 * freed together. The queries share gLastHitTriangle, which they write on a hit and leave alone on
 * a miss.
 */
#include "core/path/cube.h"

#include "core/base/fatal.h"
#include "core/path/triangle_tests.h"
#include "core/path/world_grid.h"

#include <cstring>
#include <new>

CVector gLastHitTriangle[3];

CVantorCube::CVantorCube()
    : liveMask(nullptr), loadedMask(nullptr), boundsMin{0, 0, 0}, boundsMax{0, 0, 0}, vertexCount(0),
      vertices(nullptr), triangleCount(0), triangles(nullptr), groundTypes(nullptr) {}

CVantorCube::~CVantorCube() {
    clear();
}

// Nulling the pointers lets the destructor or another load run afterwards without freeing twice.
void CVantorCube::clear() {
    delete[] liveMask;
    delete[] loadedMask;
    delete[] vertices;
    delete[] triangles;
    delete[] groundTypes;
    liveMask = loadedMask = groundTypes = nullptr;
    vertices = nullptr;
    triangles = nullptr;
    vertexCount = triangleCount = 0;
}

// The counts must be set and the old arrays freed beforehand, as loadBinary does, because the
// pointers are overwritten unseen. The trailing () zeroes both masks.
void CVantorCube::allocMemory() {
    vertices = new (std::nothrow) CVector[static_cast<size_t>(vertexCount)];
    if (!vertices) FATAL("CVantorCube::allocMemory - Out of vertex memory");
    triangles = new (std::nothrow) SCubeTriangle[static_cast<size_t>(triangleCount)];
    if (!triangles) FATAL("CVantorCube::allocMemory - Out of tri memory");
    groundTypes = new (std::nothrow) uint8_t[static_cast<size_t>(triangleCount)];
    if (!groundTypes) FATAL("CVantorCube::allocMemory - Out of ground type memory");
    liveMask = new (std::nothrow) uint8_t[64]();
    loadedMask = new (std::nothrow) uint8_t[64]();
    if (!liveMask || !loadedMask) FATAL("CVantorCube::allocMemory - Out of voxel memory");
}

// Both masks are made and freed together, so testing one is enough.
void CVantorCube::allocVoxels() {
    if (liveMask) return;
    liveMask = new (std::nothrow) uint8_t[64]();
    loadedMask = new (std::nothrow) uint8_t[64]();
    if (!liveMask || !loadedMask) FATAL("CVantorCube::allocVoxels - Out of voxel memory");
}

bool CVantorCube::loadBinary(SGeometryReader* in) {
    clear();
    float bounds[6];
    int32_t counts[2];
    if (!in->read(bounds, sizeof bounds) || !in->read(counts, sizeof counts)) return false;
    boundsMin = CVector(bounds[0], bounds[1], bounds[2]);
    boundsMax = CVector(bounds[3], bounds[4], bounds[5]);
    if (counts[0] < 0 || counts[1] < 0)
        return in->fail("CVantorCube::loadBinary - negative vertex or triangle count");
    // Vertex records are 12 bytes, triangles 33 with their ground type, plus the 64-byte mask.
    const int64_t need = int64_t(counts[0]) * 12 + (counts[1] ? int64_t(counts[1]) * 33 + 64 : 0);
    // Tested before allocating, so the bytes left bound the counts before they size an array. 3
    // vertices and 1 triangle need 36 + 33 + 64 = 133 bytes; 64-bit sums hold the largest 32-bit
    // counts.
    if (need > in->remaining) return in->fail("CVantorCube::loadBinary - counts do not fit the file");
    if (counts[1] == 0) return in->skip(int64_t(counts[0]) * 12); // vertices of no triangle: skipped
    vertexCount = counts[0];
    triangleCount = counts[1];
    allocMemory();
    for (int i = 0; i < vertexCount; ++i) {
        float v[3];
        if (!in->read(v, sizeof v)) return false;
        vertices[i] = CVector(v[0], v[1], v[2]);
    }
    for (int i = 0; i < triangleCount; ++i) {
        int32_t index[3];
        float plane[4];
        int32_t axis;
        if (!in->read(index, sizeof index) || !in->read(plane, sizeof plane) || !in->read(&axis, sizeof axis))
            return false;
        SCubeTriangle& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            if (index[k] < 0 || index[k] >= vertexCount)
                return in->fail("CVantorCube::loadBinary - vertex index out of range");
            t.corner[k] = &vertices[index[k]];
        }
        if (axis < 0 || axis > 2) return in->fail("CVantorCube::loadBinary - invalid dominant axis");
        t.normal = CVector(plane[0], plane[1], plane[2]);
        t.d = plane[3];
        t.dominantAxis = axis;
    }
    if (!in->read(groundTypes, static_cast<size_t>(triangleCount)) || !in->read(liveMask, 64)) return false;
    std::memcpy(loadedMask, liveMask, 64);
    return true;
}

float CVantorCube::intersectSegment(const CVector& start, const CVector& delta, CVector* normalOut,
                                    int* groundTypeOut) {
    // Starting just above 1 lets a hit at exactly 1.0 pass f < best. The strict comparison keeps
    // the earlier triangle on a tie: with fractions 0.5, 0.3 and 0.3 the second one answers.
    float best = 1.0001f;
    int answer = -1;
    for (int i = 0; i < triangleCount; ++i) {
        const SCubeTriangle& t = triangles[i];
        const float f = triangle_tests::intersectSegment(*t.corner[0], *t.corner[1], *t.corner[2], t.normal,
                                                         t.d, t.dominantAxis, start, delta);
        if (f >= 0.0f && f < best && f <= 1.0f) best = f, answer = i;
    }
    if (answer >= 0) {
        const SCubeTriangle& t = triangles[answer];
        // Callers get the opposite of the stored plane normal, here and in raiseFloorHeight.
        if (normalOut) *normalOut = -t.normal;
        if (groundTypeOut) *groundTypeOut = groundTypes[answer];
        for (int k = 0; k < 3; ++k)
            gLastHitTriangle[k] = *t.corner[k];
    }
    return best;
}

void CVantorCube::sweepCylinder(SCylinderSweep* sweep) {
    for (int i = 0; i < triangleCount; ++i) {
        const SCubeTriangle& t = triangles[i];
        // The sweep carries its fraction from one triangle to the next. A drop below the earlier
        // value shows that this triangle was hit sooner, so the last corners copied belong to the
        // nearest hit.
        const float before = sweep->fraction;
        triangle_tests::sweepCylinder(*t.corner[0], *t.corner[1], *t.corner[2], t.normal, sweep);
        if (sweep->fraction < before)
            for (int k = 0; k < 3; ++k)
                gLastHitTriangle[k] = *t.corner[k];
    }
}

// The height is both input and result: each triangle is tested against the value left by those
// before it, so the last one to raise it is the one that set the final height.
int CVantorCube::raiseFloorHeight(const CVector& point, float radius, float* height, CVector* normalOut,
                                  int* groundTypeOut) {
    int answer = -1;
    for (int i = 0; i < triangleCount; ++i) {
        const SCubeTriangle& t = triangles[i];
        if (triangle_tests::raiseFloorHeight(*t.corner[0], *t.corner[1], *t.corner[2], t.normal, t.d,
                                             t.dominantAxis, point, radius, height))
            answer = i;
    }
    if (answer < 0) return 0;
    const SCubeTriangle& t = triangles[answer];
    for (int k = 0; k < 3; ++k)
        gLastHitTriangle[k] = *t.corner[k];
    if (groundTypeOut) *groundTypeOut = groundTypes[answer];
    if (normalOut) *normalOut = -t.normal;
    return 1;
}
