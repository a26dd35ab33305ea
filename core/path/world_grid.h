// CVantorRaytrace (gWorldGrid): the level's static collision geometry as a uniform grid of cubes, read from
// the set's geometry file (version 4), with the grid half of every collision query and the solid sub-cells.
#pragma once

#include "core/path/cube.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A bounded reader over an open geometry file: at most `remaining` bytes are read; the first problem is
// kept in `error` (reading stops there).
struct SGeometryReader {
    std::FILE* file = nullptr;
    int64_t remaining = 0;
    std::string error;
    // Reads exactly size bytes; a short read sets the read-error text.
    bool read(void* out, size_t size);
    bool skip(int64_t size);
    bool fail(const char* message);
};

class CVantorRaytrace {
  public:
    int drawMode;
    CVector minCorner, maxCorner;
    CVector cubeSize;
    CVector subCellSize;
    int32_t countX, countY, countZ;
    CVantorCube* cubes;
    int drawMin[3], drawMax[3];

    CVantorRaytrace();
    ~CVantorRaytrace();
    CVantorRaytrace(const CVantorRaytrace&) = delete;
    CVantorRaytrace& operator=(const CVantorRaytrace&) = delete;

    // Frees the cubes and zeroes the counts.
    void clear();
    // Opens the named file of the "data" directory (archives first) and reads it; 0 when it is missing.
    // A bad file is fatal.
    int load(const char* name);
    // Reads a whole geometry file; every problem is fatal with its text.
    void loadBinary(std::FILE* file);
    // The checked core: reads at most `available` bytes of the open file. False with the first problem's
    // text in *error; the grid is then empty.
    bool loadBinaryChecked(std::FILE* file, int64_t available, std::string* error);

    CVantorCube* getCube(int x, int y, int z);
    const CVector& getMinCorner() const { return minCorner; }
    const CVector& getMaxCorner() const { return maxCorner; }
    // Cube and sub-cell coordinates of a point, rounded down (a non-finite or huge value gives INT_MIN).
    void worldToCell(const CVector& p, int out[3]) const;
    void worldToSubCell(const CVector& p, int out[3]) const;
    int isSubCellSolid(int x, int y, int z);
    // y of the first solid sub-cell at or below (x, y, z) in its column; -999 for none or outside the grid.
    // From above the grid's top the search starts at the top layer.
    int findSolidBelow(int x, int y, int z);

    // Fraction of the nearest triangle hit, -1.0 for none (outputs untouched when the segment lies wholly
    // outside on one axis or is not finite; ground type 1 when it crosses and hits nothing).
    float castSegment(const CVector& start, const CVector& end, CVector* normalOut, int* groundTypeOut);
    CVector clipSegment(const CVector& start, const CVector& end);
    int isSegmentBlockedInGrid(const CVector& start, const CVector& end);
    float floorHeight(const CVector& p, int* groundTypeOut, CVector* normalOut);
    float floorHeightAround(const CVector& p, float radius, int* groundTypeOut, CVector* normalOut);
    void sweepCylinderInGrid(SCylinderSweep* sweep);
    int isVoxelLineBlockedInGrid(const CVector& start, const CVector& end);
    void blockVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                     const CVector& boxMax);
    void unblockVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                       const CVector& boxMax);
    void resetVolumes();

    // Drawing (core/set/world_grid_draw.cpp). Draws the cubes the renderer's camera can see within the
    // distance, walking outward from the camera's cell in slices, and records them as the drawn list;
    // with usePvs and a valid list it draws that list instead.
    void drawGrid(float distance, int usePvs);
    // Makes the drawn list the cubes of the indices ((x countY + y) countZ + z). An empty list, or one
    // with an index outside the grid (a console line), leaves no valid list: the next pass walks in full.
    void setPVS(int count, const int32_t* indices);
    // The drawn list as cube indices into *array (reallocated with new[]; the caller owns it).
    void getPVS(int32_t* count, int32_t** array);

  private:
    template <class Visit>
    void walkCells(const CVector& start, const CVector& end, const CVector& cellSize, const int count[3],
                   Visit&& visit);
    template <class Apply>
    void sampleVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                      const CVector& boxMax, Apply&& apply);
};

extern CVantorRaytrace gWorldGrid;

constexpr int kMaxDrawnCubes = 20000;

// The cubes of the last drawing pass (or of setPVS) with the world position of each cell's minimum corner.
struct SDrawnCube {
    CVantorCube* cube;
    CVector corner;
};
extern SDrawnCube gDrawnCubes[kMaxDrawnCubes];
extern int32_t gDrawnCubeCount;
extern int32_t pvsValid; // the drawn list is complete (a full pass or setPVS)
