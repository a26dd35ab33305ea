// CVantorCube, one cell of the world grid: the triangles of the level that touch it, their ground types and
// an 8 x 8 x 8 mask of solid sub-cells; plus gLastHitTriangle, the corners of the last world triangle hit.
#pragma once

#include "core/path/triangle.h"

#include <cstdint>
#include <cstdio>

// A triangle of a cube: corners point into the cube's vertices; the plane comes from the file.
struct SCubeTriangle {
    CVector* corner[3];
    CVector normal;
    float d;
    int dominantAxis;
};

// The corners of the world triangle that last answered a grid query.
extern CVector gLastHitTriangle[3];

// The reader's report: empty when a cube record was read whole, else the first problem.
struct SGeometryReader;

class CVantorCube {
  public:
    uint8_t* liveMask;   // 64 bytes: bit x of byte z * 8 + y is sub-cell (x, y, z); null when none
    uint8_t* loadedMask; // the mask as loaded; null alongside liveMask
    CVector boundsMin, boundsMax;
    int32_t vertexCount;
    CVector* vertices;
    int32_t triangleCount;
    SCubeTriangle* triangles;
    uint8_t* groundTypes;

    CVantorCube();
    ~CVantorCube();
    CVantorCube(const CVantorCube&) = delete;
    CVantorCube& operator=(const CVantorCube&) = delete;

    // Frees every array and zeroes the counts.
    void clear();
    // Reads one cube record; false with the first problem in the reader (see world_grid.h).
    bool loadBinary(SGeometryReader* reader);
    void allocMemory();
    // Gives a cube without masks two zero masks.
    void allocVoxels();

    // Smallest fraction in [0, 1] over the triangles, else 1.0001; the answering triangle sets the outputs.
    float intersectSegment(const CVector& start, const CVector& delta, CVector* normalOut,
                           int* groundTypeOut);
    void sweepCylinder(SCylinderSweep* sweep);
    // 1 when some triangle raised the height; the last one that did sets the outputs.
    int raiseFloorHeight(const CVector& point, float radius, float* height, CVector* normalOut,
                         int* groundTypeOut);
    // Transforms the cube's vertices (world positions) and draws its triangles as flat faces through the
    // set: mode 3 in the debug colour of their ground types, else coloured by their normals x 127.
    void rotateVerticies(int mode);
};
