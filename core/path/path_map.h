// Path maps: for characters chasing a goal, which heading leads toward it. Each map covers 100 x 100
// sub-cells of the world grid centred on the goal's sub-cell and finds a way by straight and L-shaped walks
// over the floors, or by a breadth-first flood. Also the goal cache of 12 shared maps and the list of all
// maps, which the set resets whenever walkable space changes. Main thread only.
#pragma once

#include "core/math/vector.h"

#include <cstdint>
#include <string>

constexpr int kPathMapSize = 100;
constexpr int kPathMapCells = kPathMapSize * kPathMapSize;
constexpr int kPathMapCentre = 50;
constexpr int kMaxPathMaps = 200;
constexpr int kGoalPathMaps = 12;
// One entry per cell: each cell is queued at most once, so no write can reach a pending entry.
constexpr int kFloodQueueSize = kPathMapCells;

// Step codes of the shared code array.
enum PathCode : uint8_t {
    ePathNone = 0,
    ePathN = 1, // z + 1
    ePathS = 2, // z - 1
    ePathE = 3, // x + 1
    ePathW = 4, // x - 1
    ePathNE = 5,
    ePathNW = 6,
    ePathSE = 7,
    ePathSW = 8,
    ePathStart = 9, // the flood's first cell
};

class CPathMap {
  public:
    CVector goal;
    int32_t goalCell[3];
    int32_t queryCell[3];
    int32_t origin[3]; // goal cell x - 50, y, z - 50
    int32_t floors[kPathMapCells];
    int32_t floorKeys[kPathMapCells]; // the level each floor was looked up from
    int32_t floodedGoal[3];
    int32_t lastResult; // 0 none, 1 path found, 2 straight-line fallback
    CVector lastQuery;
    CVector lastAnswer; // pitch, heading, bank
    int32_t timer;      // 1/65536 s

    // Joins the global list (the 201st map is fatal).
    CPathMap();
    ~CPathMap();
    CPathMap(const CPathMap&) = delete;
    CPathMap& operator=(const CPathMap&) = delete;

    // Moves the map to a new goal when due: with force at once; else when the re-flood timer runs out or
    // the goal lies 4.0 or more from the last asker.
    void setGoal(const CVector& newGoal, int force);
    // 1 path found, 2 straight-line fallback; *out gets the heading (as angles). The answer for the same
    // position is remembered. index: the caller's number, which does not change the answer.
    int findDirection(const CVector& query, CVector* out, int index);
    void reset();

    // Floor (world sub-cell y) of a local cell looked up from a level: -9999 outside the square, -999
    // for none.
    int getFloor(int row, int column, int level);
    // Heading from up to three step codes (the first steps away from the query).
    float getDirection(int c1, int c2, int c3, const CVector& query);
    // Breadth-first from a local cell at a level with the current tolerance: true when the goal cell was
    // reached. The codes stay in pathMapCodes().
    bool flood(int column, int row, int level);
    // The last flood's codes as a 100 x 100 text grid, northmost row first: "s" the query cell, "d" the
    // goal, else the code names ("x" none).
    std::string dumpText() const;

  private:
    int attempt(const CVector& query, CVector* angles);
    bool blocks(int a, int b) const;
    bool straightWalk(int qx, int qz, int queryFloor, int goalFloor);
    bool lWalk(int qx, int qz, int queryFloor, int goalFloor, bool xFirst);
};

// The shared code array of the last flood (row * 100 + column).
const uint8_t* pathMapCodes();
// The tolerance of the attempt in progress (1..3); tests may set it before calling flood.
extern int gPathTolerance;

// Draws maps into the scene through the renderer as flat quads over their cells, each at the top of
// its cell's floor (1/8 of a sub-cell inset): every map that has answered a question (a query position
// below 10000), or with `point` only the maps whose flooded goal sub-cell is the point's. A cell whose
// floor was looked up is drawn: in the colour of the step that reached it when the map is the last one
// flooded (the step codes are shared), else grey; the query cell white and the goal cell magenta.
// Call it in a frame's drawing, outside a shadow pass; it draws through the vertex slots just below
// the clipper's scratch slots. Returns the number of quads sent.
int drawPathMaps(const CVector* point);

// The cached map of the goal's sub-cell (the oldest of 12 when none matches), given the goal with force.
CPathMap* getGoalPathMap(const CVector& goal);
// Resets every map of the global list.
void resetAllPathMaps();
int pathMapCount();
