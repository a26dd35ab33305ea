/*
 * Keeps the walkable world as a grid of cubes, each with its triangles and a mask of 8 x 8 x 8
 * solid sub-cells, and answers line, floor and sweep questions about it. Loading fills the cubes
 * from a checked file; until then the counts are 0 and every lookup finds nothing. Line queries
 * share walkCells, which hands them cells in order from start to end, while floor and sweep
 * queries loop over a box of cells. Queries that report a hit also leave its corners in the shared
 * gLastHitTriangle. Volumes such as doors change only the live masks, which the sub-cell queries
 * read, and never the triangles.
 */
#include "core/path/world_grid.h"

#include "core/base/fatal.h"
#include "core/math/matrix.h"
#include "engine/file/file.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

CVantorRaytrace gWorldGrid;

namespace {

// At 2^24 cubes an axis has 2^27 sub-cells, well within an int.
constexpr int32_t kMaxCubesPerAxis = 1 << 24;
constexpr const char* kReadError = "CVantorRaytrace::loadBinary - error reading file";

float axisOf(const CVector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

bool finite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// floor(v) clamped into -1 .. count (NaN gives -1): safe to turn into a cell index.
int cellIndex(double v, int count) {
    // Written as a negation so that NaN, which fails every comparison, takes this branch instead
    // of reaching the integer cast.
    if (!(v >= 0.0)) return -1;
    if (v >= count) return count;
    return static_cast<int>(v);
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

bool SGeometryReader::read(void* out, size_t size) {
    // The first error sticks: every later read fails without touching the file, so a caller may
    // chain reads and check once.
    if (!error.empty()) return false;
    // The budget is checked before reading, so a record cannot run past the bytes it was given.
    if (static_cast<int64_t>(size) > remaining || std::fread(out, 1, size, file) != size)
        return fail(kReadError);
    remaining -= static_cast<int64_t>(size);
    return true;
}

bool SGeometryReader::skip(int64_t size) {
    // Reads and discards in pieces instead of seeking, so that skipped bytes are charged to the
    // budget and a short file is noticed.
    uint8_t buffer[256];
    while (size > 0) {
        const size_t chunk = size > 256 ? 256 : static_cast<size_t>(size);
        if (!read(buffer, chunk)) return false;
        size -= static_cast<int64_t>(chunk);
    }
    return true;
}

bool SGeometryReader::fail(const char* message) {
    if (error.empty()) error = message;
    return false;
}

CVantorRaytrace::CVantorRaytrace()
    : drawMode(0), minCorner{0, 0, 0}, maxCorner{0, 0, 0}, cubeSize{1, 1, 1}, subCellSize{0.125f, 0.125f,
                                                                                          0.125f},
      countX(0), countY(0), countZ(0), cubes(nullptr), drawMin{0, 0, 0}, drawMax{0, 0, 0} {}

CVantorRaytrace::~CVantorRaytrace() {
    clear();
}

void CVantorRaytrace::clear() {
    // Setting the counts to 0 together with the pointer keeps getCube from indexing a freed array.
    // The corners and sizes keep their last values.
    delete[] cubes;
    cubes = nullptr;
    countX = countY = countZ = 0;
}

int CVantorRaytrace::load(const char* name) {
    const int size = getFileSize("data", name);
    std::FILE* file = openFile("data", name, "rb");
    // A file that cannot be opened is an ordinary 0, while one that opens but does not load is
    // fatal.
    if (!file) return 0;
    std::string error;
    const bool ok = loadBinaryChecked(file, size >= 0 ? size : INT64_MAX, &error);
    std::fclose(file);
    if (!ok) FATAL("%s", error.c_str());
    return 1;
}

void CVantorRaytrace::loadBinary(std::FILE* file) {
    // Measures what lies between the current position and the end, then goes back, since the
    // geometry may start in the middle of a file. If the position cannot be told, the budget stays
    // practically unlimited.
    int64_t available = INT64_MAX;
    const long here = std::ftell(file);
    if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        std::fseek(file, here, SEEK_SET);
        if (end >= here) available = end - here;
    }
    std::string error;
    if (!loadBinaryChecked(file, available, &error)) FATAL("%s", error.c_str());
}

bool CVantorRaytrace::loadBinaryChecked(std::FILE* file, int64_t available, std::string* error) {
    // The old grid is dropped first and every failure clears again, so a failed load leaves an
    // empty grid and never a half-filled one.
    clear();
    SGeometryReader in;
    in.file = file;
    in.remaining = available;
    auto failed = [&](const char* message) {
        // The reader keeps an earlier error, so the message given here counts only when nothing
        // failed before.
        in.fail(message);
        clear();
        if (error) *error = in.error;
        return false;
    };
    int32_t version = 0;
    if (!in.read(&version, 4)) return failed(kReadError);
    if (version < 1) return failed("CVantorRaytrace::loadBinary - invalid version");
    if (version > 4) return failed("CVantorRaytrace::loadBinary - file is newer than .exe!");
    int32_t counts[3];
    float vectors[9];
    if (!in.read(counts, sizeof counts) || !in.read(vectors, sizeof vectors)) return failed(kReadError);
    minCorner = CVector(vectors[0], vectors[1], vectors[2]);
    maxCorner = CVector(vectors[3], vectors[4], vectors[5]);
    cubeSize = CVector(vectors[6], vectors[7], vectors[8]);
    subCellSize = cubeSize * 0.125f;
    // Versions 1 to 3 get this far only to be refused with their own message; only version 4
    // loads.
    if (version < 4) return failed("Release build doesn't support old geometry");
    if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0)
        return failed("CVantorRaytrace::loadBinary - negative cube count");
    // Sub-cell coordinates (8 per cube) must stay within an int on every axis.
    if (counts[0] > kMaxCubesPerAxis || counts[1] > kMaxCubesPerAxis || counts[2] > kMaxCubesPerAxis)
        return failed("CVantorRaytrace::loadBinary - cube count too large");
    // Positions are divided by these sizes, so both must be above zero. The sub-cell is tested as
    // well because an eighth of a tiny cube size can round to 0.
    for (int a = 0; a < 3; ++a) {
        const float s = axisOf(cubeSize, a);
        if (!(s > 0.0f) || !std::isfinite(s) || !(axisOf(subCellSize, a) > 0.0f))
            return failed("CVantorRaytrace::loadBinary - cube size must be positive");
    }
    // Every cube record is 32 bytes at least: the count must fit what is left of the file.
    const int64_t most = in.remaining / 32;
    int64_t total = 1;
    for (int32_t c : counts) {
        // Dividing before multiplying keeps the running product from overflowing. A count of 0
        // makes the total 0, which is a valid empty grid.
        if (c != 0 && total > most / c)
            return failed("CVantorRaytrace::loadBinary - cube count does not fit the file");
        total *= c;
    }
    if (total > most) return failed("CVantorRaytrace::loadBinary - cube count does not fit the file");
    if (total > 0) {
        cubes = new (std::nothrow) CVantorCube[static_cast<size_t>(total)];
        if (!cubes) FATAL("CVantorRaytrace::allocNewCubeList - Out of memory!");
    }
    countX = counts[0], countY = counts[1], countZ = counts[2];
    for (int64_t i = 0; i < total; ++i)
        if (!cubes[i].loadBinary(&in)) return failed(kReadError);
    return true;
}

CVantorCube* CVantorRaytrace::getCube(int x, int y, int z) {
    if (x < 0 || y < 0 || z < 0 || x >= countX || y >= countY || z >= countZ) return nullptr;
    // z varies fastest, then y, then x. With countY 4 and countZ 10, cube (2,1,3) is at (2 * 4 +
    // 1) * 10 + 3 = 93. The cubes must come in this order in the file too.
    return &cubes[(static_cast<int64_t>(x) * countY + y) * countZ + z];
}

void CVantorRaytrace::worldToCell(const CVector& p, int out[3]) const {
    for (int a = 0; a < 3; ++a) {
        // Rounds down and not toward zero, so a point just below the minimum corner gets -1
        // instead of falling into cell 0.
        const double f = std::floor((double(axisOf(p, a)) - axisOf(minCorner, a)) / axisOf(cubeSize, a));
        // Huge values are held at a billion either way because casting them to int would be
        // undefined. NaN becomes INT_MIN, which callers can tell apart. The result is not limited
        // to the grid.
        out[a] = !(f > -1e9) ? (std::isnan(f) ? INT_MIN : -1000000000) : f > 1e9 ? 1000000000 : int(f);
    }
}

void CVantorRaytrace::worldToSubCell(const CVector& p, int out[3]) const {
    for (int a = 0; a < 3; ++a) {
        const double f = std::floor((double(axisOf(p, a)) - axisOf(minCorner, a)) / axisOf(subCellSize, a));
        out[a] = !(f > -1e9) ? (std::isnan(f) ? INT_MIN : -1000000000) : f > 1e9 ? 1000000000 : int(f);
    }
}

int CVantorRaytrace::isSubCellSolid(int x, int y, int z) {
    // Negative coordinates must leave before the shifts and masks below, which expect indices from
    // 0 up.
    if (x < 0 || y < 0 || z < 0) return 0;
    CVantorCube* cube = getCube(x >> 3, y >> 3, z >> 3);
    if (!cube || !cube->liveMask) return 0;
    // One byte holds a row of eight sub-cells along x. Sub-cell (10,21,35) is in cube (1,2,4), at
    // byte 3 * 8 + 5 = 29, bit 2.
    return (cube->liveMask[(z & 7) * 8 + (y & 7)] >> (x & 7)) & 1;
}

int CVantorRaytrace::findSolidBelow(int x, int y, int z) {
    if (x < 0 || y < 0 || z < 0 || x >= countX * 8 || z >= countZ * 8 || countY <= 0) return -999;
    // A start above the grid drops to the top layer, since nothing above it can be solid. The
    // start's own sub-cell is searched too.
    if (y >= countY * 8) y = countY * 8 - 1;
    for (; y >= 0; --y)
        if (isSubCellSolid(x, y, z)) return y;
    return -999;
}

// Walks the cells (of cellSize, count per axis) along start..end in order: the integer walk with error
// terms scaled by 2^28 over the segment's length, ties stepping y before x, z before x, y before z. The
// segment is first clipped to the grid's box, so only cells of the grid are visited. visit(x, y, z)
// answers true to stop. Result: 0 when the segment is not finite or lies wholly outside on one axis,
// 1 when the cells ran out, 2 when visit stopped the walk.
template <class Visit>
void CVantorRaytrace::walkCells(const CVector& start, const CVector& end, const CVector& cellSize,
                                const int count[3], Visit&& visit) {
    // Stays 0 for a segment that is turned away here, which callers can tell from a walk that
    // found nothing.
    visit.outcome = 0;
    if (!finite(start) || !finite(end)) return;
    double fs[3], fe[3];
    for (int a = 0; a < 3; ++a) {
        fs[a] = (double(axisOf(start, a)) - axisOf(minCorner, a)) / axisOf(cellSize, a);
        fe[a] = (double(axisOf(end, a)) - axisOf(minCorner, a)) / axisOf(cellSize, a);
        if (!std::isfinite(fs[a]) || !std::isfinite(fe[a])) return;
        if ((fs[a] < 0 && fe[a] < 0) || (fs[a] >= count[a] && fe[a] >= count[a])) return;
    }
    visit.outcome = 1;
    // Clip to the box 0..count in cell units.
    double t0 = 0.0, t1 = 1.0;
    // Narrows t0..t1 to the part of the segment inside the box, one axis at a time. If the parts
    // for the axes do not overlap, the segment passes the box by.
    for (int a = 0; a < 3; ++a) {
        const double d = fe[a] - fs[a];
        if (d == 0.0) {
            if (fs[a] < 0 || fs[a] > count[a]) return;
            continue;
        }
        double ta = (0.0 - fs[a]) / d, tb = (count[a] - fs[a]) / d;
        if (ta > tb) std::swap(ta, tb);
        if (ta > t0) t0 = ta;
        if (tb < t1) t1 = tb;
    }
    if (t0 > t1) return;
    double cs[3];
    int s[3], e[3];
    for (int a = 0; a < 3; ++a) {
        cs[a] = fs[a] + (fe[a] - fs[a]) * t0;
        // A point exactly on the far side would give the index count, one too many, so it is put
        // in the last cell.
        s[a] = clampInt(cellIndex(std::floor(cs[a]), count[a]), 0, count[a] - 1);
        e[a] = clampInt(cellIndex(std::floor(fs[a] + (fe[a] - fs[a]) * t1), count[a]), 0, count[a] - 1);
    }
    if (s[0] == e[0] && s[1] == e[1] && s[2] == e[2]) {
        if (visit(s[0], s[1], s[2])) visit.outcome = 2;
        return;
    }
    const CVector delta = end - start;
    const double length = delta.length();
    if (!(length > 0.0)) return;
    const double k = 268435456.0 / length;
    int step[3];
    double dist[3], incD[3], most = 0.0;
    for (int a = 0; a < 3; ++a) {
        step[a] = fe[a] - fs[a] < 0 ? -1 : 1;
        // Distance, in cells, from the clipped start to the first border that will be crossed on
        // this axis.
        dist[a] = step[a] > 0 ? s[a] + 1 - cs[a] : cs[a] - s[a];
        incD[a] = std::fabs(fe[a] - fs[a]) * k;
        if (incD[a] > most) most = incD[a];
    }
    // Keeps the error terms inside 64 bits for very small cells; only the ratios decide.
    const double scale = most > 1073741824.0 ? 1073741824.0 / most : 1.0;
    int64_t inc[3];
    for (int a = 0; a < 3; ++a)
        inc[a] = static_cast<int64_t>(incD[a] * scale);
    // Each step moves one cell along one axis, so the number of cells is known beforehand. The
    // walk therefore ends even if rounding makes it miss the end cell.
    int64_t n = 1 + std::abs(e[0] - s[0]) + std::abs(e[1] - s[1]) + std::abs(e[2] - s[2]);
    // The sign tells which border comes first: exy below 0 means x before y, exz below 0 means x
    // before z, and ezy of 0 or more means y no later than z.
    int64_t exy = static_cast<int64_t>(double(inc[1]) * dist[0] - double(inc[0]) * dist[1]);
    int64_t exz = static_cast<int64_t>(double(inc[2]) * dist[0] - dist[2] * double(inc[0]));
    int64_t ezy = static_cast<int64_t>(double(inc[1]) * dist[2] - dist[1] * double(inc[2]));
    int c[3] = {s[0], s[1], s[2]};
    for (;;) {
        if (visit(c[0], c[1], c[2])) {
            visit.outcome = 2;
            return;
        }
        if (n <= 1) return;
        --n;
        // Stepping an axis moves its next border one cell on, which changes the two terms that
        // involve it. From (0.5,0.2) to (2.5,1.2), leaving out the scale, exy starts at 1 * 0.5 -
        // 2 * 0.8 = -1.1, then becomes -0.1 and 0.9, so the steps are x, x, y.
        if (exy < 0 && exz < 0) {
            c[0] += step[0], exy += inc[1], exz += inc[2];
        } else if (exy >= 0 && ezy >= 0) {
            c[1] += step[1], exy -= inc[0], ezy -= inc[2];
        } else {
            c[2] += step[2], exz -= inc[0], ezy += inc[1];
        }
    }
}

namespace {

// Remembers the best answer's triangle: cube tests write gLastHitTriangle for every answer they give.
struct SBestTriangle {
    CVector corners[3];
    void take() {
        for (int k = 0; k < 3; ++k)
            corners[k] = gLastHitTriangle[k];
    }
    void put() const {
        for (int k = 0; k < 3; ++k)
            gLastHitTriangle[k] = corners[k];
    }
};

} // namespace

float CVantorRaytrace::castSegment(const CVector& start, const CVector& end, CVector* normalOut,
                                   int* groundTypeOut) {
    const CVector delta = end - start;
    struct {
        CVantorRaytrace* grid;
        const CVector *start, *delta;
        // Just above 1 so that a hit at the very end of the segment counts. Any smaller answer is
        // taken as a hit, so a cube without one must answer at least this much.
        float best = 1.0001f;
        CVector normal{0, 1, 0};
        int groundType = 1;
        int hitCell[3] = {0, 0, 0};
        SBestTriangle triangle;
        int outcome = 0;
        bool operator()(int x, int y, int z) {
            CVantorCube* cube = grid->getCube(x, y, z);
            if (cube && cube->triangleCount) {
                CVector n;
                int type = 0;
                const float t = cube->intersectSegment(*start, *delta, &n, &type);
                if (t < best) {
                    best = t, normal = n, groundType = type;
                    triangle.take();
                    // A cube's triangle may reach beyond the cube, so the hit can lie in a cell
                    // further along. A nearer hit could still turn up before that cell, so the
                    // walk goes on until it gets there.
                    grid->worldToCell(*start + *delta * t, hitCell);
                }
            }
            // The nearest hit stands once the walk has reached the cell that holds it.
            return best <= 1.0f && x == hitCell[0] && y == hitCell[1] && z == hitCell[2];
        }
    } visit;
    visit.grid = this, visit.start = &start, visit.delta = &delta;
    const int count[3] = {countX, countY, countZ};
    walkCells(start, end, cubeSize, count, visit);
    // In this case the ground type is left as the caller had it; a walk that finds nothing sets it
    // to 1.
    if (visit.outcome == 0) return -1.0f;
    if (visit.best <= 1.0f) {
        if (normalOut) *normalOut = visit.normal;
        if (groundTypeOut) *groundTypeOut = visit.groundType;
        // Cubes tested after the best hit may have overwritten the shared triangle, so the right
        // one is put back.
        visit.triangle.put();
        return visit.best;
    }
    if (groundTypeOut) *groundTypeOut = 1;
    return -1.0f;
}

CVector CVantorRaytrace::clipSegment(const CVector& start, const CVector& end) {
    const float t = castSegment(start, end, nullptr, nullptr);
    // A miss and a hit at the end itself both give back the end unchanged.
    if (t < 0.0f || t >= 1.0f) return end;
    return start + (end - start) * t;
}

int CVantorRaytrace::isSegmentBlockedInGrid(const CVector& start, const CVector& end) {
    const CVector delta = end - start;
    struct {
        CVantorRaytrace* grid;
        const CVector *start, *delta;
        int outcome = 0;
        bool operator()(int x, int y, int z) {
            CVantorCube* cube = grid->getCube(x, y, z);
            if (!cube || !cube->triangleCount) return false;
            const float t = cube->intersectSegment(*start, *delta, nullptr, nullptr);
            // Any hit will do, so the walk stops at the first one without looking for the nearest.
            return t >= 0.0f && t <= 1.0f;
        }
    } visit;
    visit.grid = this, visit.start = &start, visit.delta = &delta;
    const int count[3] = {countX, countY, countZ};
    walkCells(start, end, cubeSize, count, visit);
    return visit.outcome == 2;
}

float CVantorRaytrace::floorHeight(const CVector& p, int* groundTypeOut, CVector* normalOut) {
    // The probe runs from 2 above the point to 10 below it, so a floor slightly above is found
    // too. With p.y = 5 and a hit at 0.25, the floor is at 7 - 3 = 4.
    const CVector top(p.x, p.y + 2.0f, p.z);
    const CVector down(0.0f, -12.0f, 0.0f);
    int cellTop[3], cellBottom[3];
    worldToCell(top, cellTop);
    worldToCell(CVector(p.x, p.y - 10.0f, p.z), cellBottom);
    float best = 1.0001f;
    CVector normal;
    int type = 1;
    SBestTriangle triangle;
    if (cellTop[0] >= 0 && cellTop[0] < countX && cellTop[2] >= 0 && cellTop[2] < countZ) {
        // The limits are clamped so that a probe wholly above or below the grid gives an empty
        // loop.
        const int from = clampInt(cellTop[1], -1, countY - 1), to = clampInt(cellBottom[1], 0, countY);
        int stopLayer = INT_MIN;
        for (int y = from; y >= to && y >= stopLayer; --y) {
            CVantorCube* cube = getCube(cellTop[0], y, cellTop[2]);
            if (!cube || !cube->triangleCount) continue;
            CVector n;
            int t = 0;
            const float f = cube->intersectSegment(top, down, &n, &t);
            if (f < best) {
                best = f, normal = n, type = t;
                triangle.take();
                // The nearest hit of the column: layers below the hit's own cannot hold a higher one.
                int cell[3];
                worldToCell(top + down * f, cell);
                stopLayer = cell[1];
            }
        }
    }
    if (best <= 1.0f) {
        if (groundTypeOut) *groundTypeOut = type;
        if (normalOut) *normalOut = normal;
        triangle.put();
        return p.y + 2.0f - 12.0f * best;
    }
    if (groundTypeOut) *groundTypeOut = 1;
    if (normalOut) *normalOut = CVector(0.0f, 1.0f, 0.0f);
    // A miss answers the probe's lower end, the same height as a hit right there; the zeroed
    // triangle marks it as a miss.
    gLastHitTriangle[0] = gLastHitTriangle[1] = gLastHitTriangle[2] = gZeroVector;
    return p.y - 10.0f;
}

float CVantorRaytrace::floorHeightAround(const CVector& p, float radius, int* groundTypeOut,
                                         CVector* normalOut) {
    const CVector q(p.x, p.y + 2.0f, p.z);
    // Starts far below any floor so that the first triangle found can raise it; each cube then
    // raises it further.
    float height = -1e30f;
    int found = 0;
    int low[3], high[3], bottom[3];
    worldToCell(CVector(p.x - radius, q.y, p.z - radius), low);
    worldToCell(CVector(p.x + radius, q.y, p.z + radius), high);
    worldToCell(CVector(p.x, p.y - 10.0f, p.z), bottom);
    // The low ends may go up to the count and the high ends down to -1, so a cylinder beside the
    // grid, or a NaN position, gives empty loops.
    const int x0 = clampInt(low[0], 0, countX), x1 = clampInt(high[0], -1, countX - 1);
    const int z0 = clampInt(low[2], 0, countZ), z1 = clampInt(high[2], -1, countZ - 1);
    // The 10 below only chooses which layers are visited; it is not passed on to the cubes as a
    // limit on the height.
    const int from = clampInt(low[1], -1, countY - 1), to = clampInt(bottom[1], 0, countY);
    for (int y = from; y >= to; --y) {
        // A layer lower than the height found holds nothing higher.
        if (found && double(minCorner.y) + double(y + 1) * cubeSize.y < height) break;
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                CVantorCube* cube = getCube(x, y, z);
                if (cube && cube->triangleCount &&
                    cube->raiseFloorHeight(q, radius, &height, normalOut, groundTypeOut))
                    found = 1;
            }
    }
    if (found) return height;
    if (groundTypeOut) *groundTypeOut = 1;
    if (normalOut) *normalOut = CVector(0.0f, 1.0f, 0.0f);
    return p.y - 10.0f;
}

void CVantorRaytrace::sweepCylinderInGrid(SCylinderSweep* r) {
    // Cleared first, so that a sweep without a contact does not leave the triangle of an earlier
    // query behind.
    gLastHitTriangle[0] = gLastHitTriangle[1] = gLastHitTriangle[2] = gZeroVector;
    int low[3], high[3];
    // The box round the whole sweep, start and end, widened by the radius. With x 10, a move of -3
    // and radius 0.5, it spans 6.5 to 10.5.
    worldToCell(CVector(std::fmin(r->x, r->x + r->dx) - r->radius, r->bottom,
                        std::fmin(r->z, r->z + r->dz) - r->radius),
                low);
    worldToCell(
        CVector(std::fmax(r->x, r->x + r->dx) + r->radius, r->top, std::fmax(r->z, r->z + r->dz) + r->radius),
        high);
    // INT_MIN marks a NaN coordinate. Clamping would turn it into a border cell, so the sweep is
    // dropped instead.
    if (low[0] == INT_MIN || low[1] == INT_MIN || low[2] == INT_MIN || high[0] == INT_MIN ||
        high[1] == INT_MIN || high[2] == INT_MIN)
        return;
    const int x1 = clampInt(high[0], -1, countX - 1), y1 = clampInt(high[1], -1, countY - 1),
              z1 = clampInt(high[2], -1, countZ - 1);
    for (int x = clampInt(low[0], 0, countX); x <= x1; ++x)
        for (int y = clampInt(low[1], 0, countY); y <= y1; ++y)
            for (int z = clampInt(low[2], 0, countZ); z <= z1; ++z) {
                CVantorCube* cube = getCube(x, y, z);
                // The cubes may come in any order, since the record keeps the earliest contact.
                if (cube && cube->triangleCount) cube->sweepCylinder(r);
            }
}

int CVantorRaytrace::isVoxelLineBlockedInGrid(const CVector& start, const CVector& end) {
    struct {
        CVantorRaytrace* grid;
        int outcome = 0;
        bool operator()(int x, int y, int z) { return grid->isSubCellSolid(x, y, z); }
    } visit;
    visit.grid = this;
    // The same walk on the finer grid, with 8 sub-cells per cube. It reads the live masks, so
    // blocked volumes stop the line while triangles play no part.
    const int count[3] = {countX * 8, countY * 8, countZ * 8};
    walkCells(start, end, subCellSize, count, visit);
    return visit.outcome == 2;
}

// Calls apply(cube, byte, bit) for every sample of the box (about two per sub-cell per axis) that lies
// inside the grid.
template <class Apply>
void CVantorRaytrace::sampleVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                                   const CVector& boxMax, Apply&& apply) {
    if (!cubes || !finite(position) || !finite(angles) || !finite(boxMin) || !finite(boxMax)) return;
    CMatrix m;
    m.fromEulerAngles(angles);
    const CVector extent = boxMax - boxMin;
    int n[3];
    float step[3];
    for (int a = 0; a < 3; ++a) {
        // Gives a spacing of less than half a sub-cell, so with equal sub-cell sides even a turned
        // box leaves no holes inside. An extent of 1 with sub-cells of 0.5 gives 5 samples 0.2
        // apart. An extent of 0 still gives one sample, a negative one none.
        const double samples = std::trunc(double(axisOf(extent, a)) / axisOf(subCellSize, a) * 2.0 + 1.0);
        // A box of no size on an axis has no samples; one of more than 2^24 samples (far larger than any
        // door, or a grid of tiny cells) is refused rather than walked.
        if (!(samples >= 1.0) || samples > 65536.0) return;
        n[a] = static_cast<int>(samples);
        step[a] = axisOf(extent, a) / n[a];
    }
    if (int64_t(n[0]) * n[1] * n[2] > (int64_t(1) << 24)) return;
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k) {
                // Samples sit in the middle of their steps and so never exactly on the box's
                // faces, which keeps a box that ends on a cell border from claiming the next cell.
                const CVector local(boxMin.x + step[0] * (i + 0.5f), boxMin.y + step[1] * (j + 0.5f),
                                    boxMin.z + step[2] * (k + 0.5f));
                int c[3];
                worldToSubCell(m.transform(local) + position, c);
                if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= countX * 8 || c[1] >= countY * 8 ||
                    c[2] >= countZ * 8)
                    continue;
                CVantorCube* cube = getCube(c[0] >> 3, c[1] >> 3, c[2] >> 3);
                if (!cube) FATAL("Parity Check 999");
                // Several samples can fall into one sub-cell, so apply must give the same result
                // when repeated for the same bit.
                apply(cube, (c[2] & 7) * 8 + (c[1] & 7), static_cast<uint8_t>(1u << (c[0] & 7)));
            }
}

void CVantorRaytrace::blockVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                                  const CVector& boxMax) {
    sampleVolume(position, angles, boxMin, boxMax, [](CVantorCube* cube, int byte, uint8_t bit) {
        // Runs for every sample, before the write, because a cube without masks has no byte to
        // set.
        cube->allocVoxels();
        cube->liveMask[byte] |= bit;
    });
}

void CVantorRaytrace::unblockVolume(const CVector& position, const CVector& angles, const CVector& boxMin,
                                    const CVector& boxMax) {
    sampleVolume(position, angles, boxMin, boxMax, [](CVantorCube* cube, int byte, uint8_t bit) {
        if (!cube->liveMask) return;
        // Takes the bit back to its loaded value instead of clearing it, so walls from the file
        // stay solid: live 0110 with loaded 0010 and bit 0100 becomes 0010. Overlapping volumes
        // are not counted, so the first unblock frees the cells they share.
        cube->liveMask[byte] =
            static_cast<uint8_t>((cube->liveMask[byte] & ~bit) | (cube->loadedMask[byte] & bit));
    });
}

void CVantorRaytrace::resetVolumes() {
    const int64_t total = int64_t(countX) * countY * countZ;
    // Copies all 64 mask bytes, 8 x 8 x 8 bits, which undoes every block at once. Cubes without
    // masks have nothing to undo.
    for (int64_t i = 0; i < total; ++i)
        if (cubes[i].liveMask && cubes[i].loadedMask) std::memcpy(cubes[i].liveMask, cubes[i].loadedMask, 64);
}
