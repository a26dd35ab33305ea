/*
 * Finds the heading from a query position to a goal over a square window of sub-cells centred on
 * the goal. setGoal places the window, then findDirection tries a straight walk, two L-shaped
 * walks and at last a flood from the query, repeating all of it with a looser step tolerance if no
 * way is found. Floor heights are looked up on demand and cached in each map. The step codes, the
 * flood queue and the tolerance are shared by all maps, so the codes describe only the latest
 * flood. A small pool hands out maps by goal cell.
 */
#include "core/path/path_map.h"

#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/path/world_grid.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

// Set by the loop in findDirection and read by blocks and flood. It stays at the value that
// succeeded, or at 4 when all three tries failed.
int gPathTolerance = 1;

namespace {

CPathMap* allMaps[kMaxPathMaps];
int mapCount = 0;

CPathMap* goalMaps[kGoalPathMaps];
int goalAges[kGoalPathMaps];

uint8_t codes[kPathMapCells];
const CPathMap* codesOwner = nullptr; // the map whose flood the codes are

struct SFloodEntry {
    int16_t column, row;
    int32_t floor;
};
SFloodEntry queue[kFloodQueueSize];
int queueRead = 0, queueWrite = 0, queueCount = 0;

constexpr float kNoQuery = 1.0e30f;

// flood gives a cell its code before pushing it, so a cell enters the queue at most once per
// flood.
void queuePush(int column, int floor, int row) {
    queue[queueWrite] = {static_cast<int16_t>(column), static_cast<int16_t>(row), floor};
    queueWrite = (queueWrite + 1) % kFloodQueueSize;
    ++queueCount;
}

SFloodEntry queuePop() {
    if (queueCount <= 0) FATAL("queuePop - empty queue?!");
    const SFloodEntry entry = queue[queueRead];
    queueRead = (queueRead + 1) % kFloodQueueSize;
    --queueCount;
    return entry;
}

// Unit steps of the codes in x and z.
constexpr int kStepX[10] = {0, 0, 0, 1, -1, 1, -1, 1, -1, 0};
// Index 1 steps +z, 3 steps +x and 7 steps +x and -z; 0 and 9 stand still. Headings follow the
// same axes: 0 looks along +z and pi / 2 along +x.
constexpr int kStepZ[10] = {0, 1, -1, 0, 0, 1, 1, -1, -1, 0};
const char* const kCodeNames[10] = {"x", "N", "S", "E", "W", "NE", "NW", "SE", "SW", "s"};

CVector straightAnswer(const CVector& goal, const CVector& query) {
    return directionToAngles(goal - query);
}

bool sameCell(const int32_t* a, const int32_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace

const uint8_t* pathMapCodes() {
    return codes;
}

int pathMapCount() {
    return mapCount;
}

// The 0x7FFFFFFF cells stand for no goal yet, so the first setGoal finds a different cell and
// places the window. Each map enters itself in allMaps, which the drawing and the global reset
// walk through.
CPathMap::CPathMap() {
    floodedGoal[0] = floodedGoal[1] = floodedGoal[2] = 0x7FFFFFFF;
    goalCell[0] = goalCell[1] = goalCell[2] = 0x7FFFFFFF;
    queryCell[0] = queryCell[1] = queryCell[2] = 0;
    origin[0] = origin[1] = origin[2] = 0;
    goal = CVector(0, 0, 0);
    std::memset(floors, 0, sizeof floors);
    reset();
    if (mapCount >= kMaxPathMaps) FATAL("Too many pathmaps!");
    allMaps[mapCount++] = this;
}

CPathMap::~CPathMap() {
    // Otherwise a later map built at the same address would pass for the owner of these codes.
    if (codesOwner == this) codesOwner = nullptr;
    for (int i = 0; i < mapCount; ++i) {
        if (allMaps[i] != this) continue;
        // Closes the gap so that entries 0 to mapCount - 1 stay filled. Removing entry 1 of 5
        // moves 5 - 1 - 1 = 3 pointers down.
        std::memmove(allMaps + i, allMaps + i + 1, sizeof allMaps[0] * static_cast<size_t>(mapCount - i - 1));
        --mapCount;
        return;
    }
}

// Forgets the cached floors and the last answer but keeps the goal and the window. The fill makes
// each key 0x7F7F7F7F, which drawMapCells takes as never looked up, and the far-off lastQuery
// makes the next findDirection compute afresh.
void CPathMap::reset() {
    std::memset(floorKeys, 0x7F, sizeof floorKeys);
    lastResult = 0;
    lastQuery = CVector(kNoQuery, 0, 0);
    lastAnswer = CVector(0, 0, 0);
    timer = crtRand() & 0x3FFF;
}

// Without force a new goal is dropped while it lies within 4 units of the last query on every
// axis, unless the timer runs out. The distance is taken from the last query, not from the old
// goal. After a reset lastQuery is far away, so the goal is accepted.
void CPathMap::setGoal(const CVector& newGoal, int force) {
    if (force) {
        timer = crtRand() & 0x3FFF;
    } else {
        timer -= gGameState->frameTicks;
        // With 100 left and a frame of 150 ticks the timer falls to -50, wraps to 16334, and the
        // goal is taken whatever its distance.
        if (timer < 0) {
            timer += 0x4000;
        } else if (!(std::fabs(newGoal.x - lastQuery.x) >= 4.0f ||
                     std::fabs(newGoal.y - lastQuery.y) >= 4.0f ||
                     std::fabs(newGoal.z - lastQuery.z) >= 4.0f)) {
            return;
        }
    }
    goal = newGoal;
    gWorldGrid.worldToSubCell(goal, goalCell);
    // A goal that moves inside its sub-cell keeps the window, the cached floors and the cached
    // answer for an unmoved query.
    if (sameCell(goalCell, floodedGoal)) return;
    std::memcpy(floodedGoal, goalCell, sizeof floodedGoal);
    // Puts the goal at column and row kPathMapCentre. Floors are not relative to origin[1];
    // getFloor works in the grid's own y.
    origin[0] = goalCell[0] - kPathMapCentre;
    origin[1] = goalCell[1];
    origin[2] = goalCell[2] - kPathMapCentre;
    reset();
}

// Note the order row, column, level. Cells outside the window give -9999, which reads as a deep
// drop to the callers. Each cell caches one floor, with the level it was asked for as key, so
// asking from another level replaces it.
int CPathMap::getFloor(int row, int column, int level) {
    if (row < 0 || row >= kPathMapSize || column < 0 || column >= kPathMapSize) return -9999;
    const int index = row * kPathMapSize + column;
    if (floorKeys[index] == level) return floors[index];
    // The search starts 5 sub-cells above the level, at 15 for level 10, so that higher ground is
    // found as well as drops. The sum is 64-bit and capped because a level near INT32_MAX would
    // overflow.
    const int64_t y = static_cast<int64_t>(level) + 5;
    const int floor =
        y > INT32_MAX ? gWorldGrid.findSolidBelow(column + origin[0], INT32_MAX, row + origin[2])
                      : gWorldGrid.findSolidBelow(column + origin[0], static_cast<int>(y), row + origin[2]);
    floors[index] = floor;
    floorKeys[index] = level;
    return floor;
}

// A difference equal to the tolerance still passes here, while flood refuses it: at tolerance 1
// the walks take steps of one sub-cell and the flood only level ground.
bool CPathMap::blocks(int a, int b) const {
    return std::abs(static_cast<int64_t>(a) - b) > gPathTolerance;
}

// Returns 1 when a way was found and 2 when the answer is merely the straight direction to the
// goal. An unchanged query gets the stored answer without any search.
int CPathMap::findDirection(const CVector& query, CVector* out, int) {
    if (query.x != lastQuery.x || query.y != lastQuery.y || query.z != lastQuery.z) {
        lastQuery = query;
        // The cached floors do not depend on the tolerance, so the retries can reuse them.
        for (gPathTolerance = 1; gPathTolerance <= 3; ++gPathTolerance) {
            CVector angles(0, 0, 0);
            lastResult = attempt(query, &angles);
            lastAnswer = angles;
            if (lastResult == 1) break;
        }
    }
    *out = lastAnswer;
    return lastResult;
}

// Steps through the cells of a line, demanding that each new cell and its two neighbours across
// the main axis lie within tolerance of the previous floor.
bool CPathMap::straightWalk(int qx, int qz, int queryFloor, int goalFloor) {
    // Walked from the end with the smaller z.
    int x0 = qx, z0 = qz, f0 = queryFloor, x1 = kPathMapCentre, z1 = kPathMapCentre, f1 = goalFloor;
    if (z1 < z0) {
        std::swap(x0, x1);
        std::swap(z0, z1);
        std::swap(f0, f1);
    }
    const int dx = std::abs(x1 - x0), dz = std::abs(z1 - z0);
    const int sx = x1 > x0 ? 1 : -1, sz = z1 > z0 ? 1 : -1;
    const bool mostlyZ = dz >= dx;
    int x = x0, z = z0, previous = f0;
    // The error term spreads the minor steps over the major ones. For dx 2 and dz 5 it starts at
    // 2, and x moves on steps 2 and 4.
    int error = (mostlyZ ? dz : dx) / 2;
    const int steps = mostlyZ ? dz : dx;
    for (int i = 0; i < steps; ++i) {
        if (mostlyZ) {
            z += sz;
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dz;
            }
        } else {
            x += sx;
            error -= dz;
            if (error < 0) {
                z += sz;
                error += dx;
            }
        }
        const int floor = getFloor(z, x, previous);
        const int side1 = mostlyZ ? getFloor(z, x - 1, previous) : getFloor(z - 1, x, previous);
        const int side2 = mostlyZ ? getFloor(z, x + 1, previous) : getFloor(z + 1, x, previous);
        if (blocks(previous, floor) || blocks(previous, side1) || blocks(previous, side2)) return false;
        previous = floor;
    }
    // Arriving above or below the goal's floor does not count as reaching it.
    return previous == f1;
}

// Walks one axis to the centre and then the other; a leg already at the centre is skipped.
bool CPathMap::lWalk(int qx, int qz, int queryFloor, int goalFloor, bool xFirst) {
    int x = qx, z = qz, current = queryFloor;
    for (int leg = 0; leg < 2; ++leg) {
        const bool alongX = (leg == 0) == xFirst;
        while (alongX ? x != kPathMapCentre : z != kPathMapCentre) {
            if (alongX) {
                const int next = x + (x < kPathMapCentre ? 1 : -1);
                const int ahead = getFloor(z, next, current);
                // The side cells are those of the cell being left, not of the one ahead as in
                // straightWalk, so the sides of the goal cell go untested.
                if (blocks(current, ahead) || blocks(current, getFloor(z - 1, x, current)) ||
                    blocks(current, getFloor(z + 1, x, current)))
                    return false;
                x = next;
                current = ahead;
            } else {
                const int next = z + (z < kPathMapCentre ? 1 : -1);
                const int ahead = getFloor(next, x, current);
                if (blocks(current, ahead) || blocks(current, getFloor(z, x - 1, current)) ||
                    blocks(current, getFloor(z, x + 1, current)))
                    return false;
                z = next;
                current = ahead;
            }
        }
    }
    return current == goalFloor;
}

// Breadth first from the query cell, each code recording the step that entered its cell, which
// lets attempt trace the way back from the goal. True as soon as the goal cell has a code, false
// when the queue runs dry.
bool CPathMap::flood(int column, int row, int level) {
    std::memset(codes, 0, sizeof codes);
    codesOwner = this;
    queueRead = queueWrite = queueCount = 0;
    const int start = row * kPathMapSize + column;
    const int goalIndex = kPathMapCentre * kPathMapSize + kPathMapCentre;
    codes[start] = ePathStart;
    queuePush(column, getFloor(row, column, level), row);
    static constexpr int kOrder[4] = {ePathN, ePathE, ePathS, ePathW};
    for (;;) {
        if (codes[goalIndex]) return true;
        if (queueCount == 0) return false;
        const SFloodEntry entry = queuePop();
        const int a = entry.column, c = entry.row, f = entry.floor;
        int neighbour[4];
        for (int i = 0; i < 4; ++i)
            neighbour[i] = getFloor(c + kStepZ[kOrder[i]], a + kStepX[kOrder[i]], f);
        const int index = c * kPathMapSize + a;
        bool spreads = index == start || index == goalIndex;
        if (!spreads) {
            spreads = true;
            // A cell beside a drop can be entered but not crossed, except for the start and the
            // goal. At tolerance 1 a cell on floor 7 with a neighbour on 6 stops here, while a
            // neighbour on 8 does not stop it but is itself refused below.
            for (int i = 0; i < 4; ++i)
                if (static_cast<int64_t>(f) - neighbour[i] >= gPathTolerance) spreads = false;
        }
        if (!spreads) continue;
        for (int i = 0; i < 4; ++i) {
            const int na = a + kStepX[kOrder[i]], nc = c + kStepZ[kOrder[i]];
            if (na < 0 || na >= kPathMapSize || nc < 0 || nc >= kPathMapSize) continue;
            const int n = nc * kPathMapSize + na;
            // The first arrival keeps the cell, so the traced way has the fewest steps this flood
            // allows.
            if (codes[n]) continue;
            if (std::abs(static_cast<int64_t>(neighbour[i]) - f) >= gPathTolerance) continue;
            codes[n] = static_cast<uint8_t>(kOrder[i]);
            queuePush(na, neighbour[i], nc);
        }
    }
}

// Blends the first steps of a way into one heading, c1 being the step next to the query, and adds
// minus a hundredth of the straight heading: 1.5 radians contributes -0.015.
float CPathMap::getDirection(int c1, int c2, int c3, const CVector& query) {
    auto valid = [](int code) { return code >= 0 && code <= 8 ? code : 0; };
    const float bias = -0.01f * directionToAngles(goal - query).y;
    float vx = static_cast<float>(kStepX[valid(c1)]), vz = static_cast<float>(kStepZ[valid(c1)]);
    int n = 1;
    vx += static_cast<float>(kStepX[valid(c2)]);
    vz += static_cast<float>(kStepZ[valid(c2)]);
    n = 2;
    // The first two steps cancel out, as N and S do, and leave no direction to measure, so the
    // first alone decides.
    if (vx == 0.0f && vz == 0.0f) {
        constexpr float pi = std::numbers::pi_v<float>;
        static constexpr float kHeadings[9] = {0,      0,       pi,         pi / 2,     -pi / 2,
                                               pi / 4, -pi / 4, 3 * pi / 4, -3 * pi / 4};
        if (c1 < 1 || c1 > 8) FATAL("CPathMap::getDirection - Should never get here either");
        return bias + kHeadings[c1];
    }
    // The third step counts only if it repeats one of the first two. N, E, N sums to x 1, z 2 and
    // leans towards N; N, E, S ignores the S and gives the diagonal.
    if (c3 == c1 || c3 == c2) {
        vx += static_cast<float>(kStepX[valid(c3)]);
        vz += static_cast<float>(kStepZ[valid(c3)]);
        ++n;
    }
    return directionToAngles(CVector(vx / static_cast<float>(n), 0, vz / static_cast<float>(n))).y + bias;
}

// One try at the current tolerance, cheapest method first. Only x and z decide whether the query
// is inside the window, and the differences are 64-bit because an unset goal cell is 0x7FFFFFFF.
int CPathMap::attempt(const CVector& query, CVector* angles) {
    gWorldGrid.worldToSubCell(query, queryCell);
    if (std::llabs(static_cast<int64_t>(goalCell[0]) - queryCell[0]) >= kPathMapCentre ||
        std::llabs(static_cast<int64_t>(goalCell[2]) - queryCell[2]) >= kPathMapCentre) {
        *angles = straightAnswer(goal, query);
        return 2;
    }
    const int64_t qx64 = static_cast<int64_t>(queryCell[0]) - origin[0];
    const int64_t qz64 = static_cast<int64_t>(queryCell[2]) - origin[2];
    if (qx64 < 0 || qx64 >= kPathMapSize || qz64 < 0 || qz64 >= kPathMapSize) {
        *angles = straightAnswer(goal, query);
        return 2;
    }
    const int qx = static_cast<int>(qx64), qz = static_cast<int>(qz64);
    // In the goal's own column of cells the straight direction counts as found, whatever the
    // height difference.
    if (qx == kPathMapCentre && qz == kPathMapCentre) {
        *angles = straightAnswer(goal, query);
        return 1;
    }
    const int queryFloor = getFloor(qz, qx, queryCell[1]);
    const int goalFloor = getFloor(kPathMapCentre, kPathMapCentre, goalCell[1]);
    if (straightWalk(qx, qz, queryFloor, goalFloor)) {
        *angles = straightAnswer(goal, query);
        return 1;
    }
    for (int xFirst = 1; xFirst >= 0; --xFirst) {
        // Only the first leg that has any length gives the heading. With qx at the centre and qz
        // beyond it, the x leg is empty and the code is S.
        if (!lWalk(qx, qz, queryFloor, goalFloor, xFirst)) continue;
        int code;
        if (xFirst)
            code = qx < kPathMapCentre   ? ePathE
                   : qx > kPathMapCentre ? ePathW
                                         : (qz >= kPathMapCentre ? ePathS : ePathN);
        else
            code = qz < kPathMapCentre   ? ePathN
                   : qz > kPathMapCentre ? ePathS
                                         : (qx < kPathMapCentre ? ePathE : ePathW);
        *angles = CVector(0, getDirection(code, ePathNone, ePathNone, query), 0);
        return 1;
    }
    if (!flood(qx, qz, queryCell[1])) {
        *angles = straightAnswer(goal, query);
        return 2;
    }
    const int goalIndex = kPathMapCentre * kPathMapSize + kPathMapCentre;
    // The goal cell's cached floor is now the one the flood arrived on. If it is 4 or more from
    // the goal's own height, the flood came in on another level: for a goal at 20, floor 17 passes
    // and 16 does not.
    if (std::llabs(static_cast<int64_t>(floors[goalIndex]) - goalCell[1]) >= 4) {
        *angles = straightAnswer(goal, query);
        return 2;
    }
    // Back from the goal; the last three codes met are the first three steps from the query.
    int x = kPathMapCentre, z = kPathMapCentre;
    int recent[3] = {ePathNone, ePathNone, ePathNone};
    while (x != qx || z != qz) {
        const int code = codes[z * kPathMapSize + x];
        if (code < ePathN || code > ePathW) {
            *angles = straightAnswer(goal, query);
            return 2;
        }
        // Shifting keeps the steps nearest the query. A way N, N, E is met as E, N, N and ends up
        // as N, N, E again; a way shorter than three steps leaves none at the end.
        recent[2] = recent[1];
        recent[1] = recent[0];
        recent[0] = code;
        x -= kStepX[code];
        z -= kStepZ[code];
        if (x < 0) FATAL("Out of bounds1!");
        if (z < 0) FATAL("Out of bounds2!");
        if (x >= kPathMapSize) FATAL("Out of bounds3!");
        if (z >= kPathMapSize) FATAL("Out of bounds4!");
    }
    *angles = CVector(0, getDirection(recent[0], recent[1], recent[2], query), 0);
    return 1;
}

// Rows run from high z to low, so +z is up in the text. The codes are the shared ones and come
// from the last flood of whichever map ran it.
std::string CPathMap::dumpText() const {
    std::string text;
    for (int row = kPathMapSize - 1; row >= 0; --row) {
        for (int column = 0; column < kPathMapSize; ++column) {
            const int index = row * kPathMapSize + column;
            const char* name = kCodeNames[codes[index] <= 9 ? codes[index] : 0];
            if (row == kPathMapCentre && column == kPathMapCentre) name = "d";
            text += name;
            text += std::string(3 - std::strlen(name), ' ');
        }
        text += '\n';
    }
    return text;
}

namespace {

struct SCellColour {
    uint8_t r, g, b;
};

// By step code: none (grey), N, S, E, W, NE, NW, SE, SW, the flood's start.
constexpr SCellColour kCodeColours[10] = {{96, 96, 96},    {220, 40, 40},  {40, 200, 40},  {40, 80, 230},
                                          {230, 210, 40},  {230, 120, 40}, {200, 40, 200}, {40, 200, 200},
                                          {150, 150, 230}, {255, 255, 255}};
constexpr SCellColour kQueryColour{255, 255, 255};
constexpr SCellColour kGoalColour{255, 0, 255};

int drawMapCells(const CPathMap& map) {
    const CVector& base = gWorldGrid.getMinCorner();
    const CVector& size = gWorldGrid.subCellSize;
    // The four vertices just below the scratch range are refilled for each cell.
    const int first = kFirstScratchVertex - 4;
    int32_t record[6 + 4] = {5, 4, 0, 0, 0, 0, first, first + 1, first + 2, first + 3};
    const auto* quad = reinterpret_cast<const SPolyRecord*>(record);
    const int queryColumn = map.queryCell[0] - map.origin[0], queryRow = map.queryCell[2] - map.origin[2];
    int sent = 0;
    for (int row = 0; row < kPathMapSize; ++row)
        for (int column = 0; column < kPathMapSize; ++column) {
            const int index = row * kPathMapSize + column;
            if (map.floorKeys[index] == 0x7F7F7F7F || map.floors[index] < 0) continue;
            // Another map's codes mean nothing in this window, so cells of a map that does not own
            // them are drawn grey.
            SCellColour colour = kCodeColours[&map == codesOwner && codes[index] <= 9 ? codes[index] : 0];
            if (row == queryRow && column == queryColumn) colour = kQueryColour;
            if (row == kPathMapCentre && column == kPathMapCentre) colour = kGoalColour;
            // Leaves an eighth of the cell free on each side: a cell 4 units wide is drawn from
            // 0.5 to 3.5. The + 1 in y puts the square on top of the solid sub-cell.
            const float x0 = base.x + (map.origin[0] + column + 0.125f) * size.x;
            const float z0 = base.z + (map.origin[2] + row + 0.125f) * size.z;
            const float y = base.y + (map.floors[index] + 1) * size.y;
            const float x1 = x0 + 0.75f * size.x, z1 = z0 + 0.75f * size.z;
            const CVector corners[4] = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
            for (int k = 0; k < 4; ++k) {
                int32_t fixed[3];
                corners[k].toFixed(fixed);
                transformWorldPoint(&gRenderVertices[first + k], fixed);
            }
            gRenderer->setColor(colour.r, colour.g, colour.b);
            sent += gRenderer->flatPoly(quad);
        }
    return sent;
}

} // namespace

int drawPathMaps(const CVector* point) {
    int pointCell[3] = {};
    if (point) gWorldGrid.worldToSubCell(*point, pointCell);
    int sent = 0;
    for (int i = 0; i < mapCount; ++i) {
        const CPathMap& map = *allMaps[i];
        // With a point, only maps whose goal shares its sub-cell are drawn; without one, those
        // queried since their last reset, as kNoQuery fails the test.
        if (point ? !sameCell(pointCell, map.floodedGoal) : !(map.lastQuery.x < 10000.0f)) continue;
        sent += drawMapCells(map);
    }
    return sent;
}

// Reuses the pool map already centred on the goal's sub-cell, floors included, or else moves the
// one unused for longest. The pool keeps ownership, and a later call for another goal may move the
// returned map.
CPathMap* getGoalPathMap(const CVector& goalPosition) {
    if (!goalMaps[0]) {
        for (int i = 0; i < kGoalPathMaps; ++i) {
            goalMaps[i] = new CPathMap;
            goalAges[i] = i;
        }
    }
    int cell[3];
    gWorldGrid.worldToSubCell(goalPosition, cell);
    int taken = -1;
    for (int i = 0; i < kGoalPathMaps && taken < 0; ++i)
        if (sameCell(cell, goalMaps[i]->floodedGoal)) taken = i;
    if (taken < 0) {
        taken = 0;
        for (int i = 1; i < kGoalPathMaps; ++i)
            if (goalAges[i] > goalAges[taken]) taken = i;
    }
    // Ages stay a permutation, 0 being the latest used. With ages 0, 1, 2, 3, taking the map aged
    // 2 gives 1, 2, 0, 3.
    for (int i = 0; i < kGoalPathMaps; ++i)
        if (goalAges[i] < goalAges[taken]) ++goalAges[i];
    goalAges[taken] = 0;
    goalMaps[taken]->setGoal(goalPosition, 1);
    return goalMaps[taken];
}

// Until this runs, getFloor goes on answering from its caches even if the world grid has changed.
void resetAllPathMaps() {
    for (int i = 0; i < mapCount; ++i) {
        if (!allMaps[i]) FATAL("Global pathmap list corruption");
        allMaps[i]->reset();
    }
}
