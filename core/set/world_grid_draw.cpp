// Drawing the world grid's cubes for depth passes, shadow maps and mirrors, and the visibility lists
// (the drawn cubes of a camera, kept as cube indices).
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/ground/ground.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

// The drawn-cube list shared by the grid walk, drawGrid, setPVS and getPVS; it is replayed or
// saved only while pvsValid is non-zero. Entries point straight into a grid's cube array, so the
// list must not outlive that array.
SDrawnCube gDrawnCubes[kMaxDrawnCubes];
int32_t gDrawnCubeCount = 0;
int32_t pvsValid = 0;

namespace {

float axisOf(const CVector& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// A polygon record of up to four vertex slots.
struct SQuad {
    SPolyPrefix prefix;
    int32_t index[4];
    const SPolyRecord* record() const { return reinterpret_cast<const SPolyRecord*>(this); }
};

constexpr int kCornerSlot = kFirstScratchVertex;

// The six faces of a box over its corners (bit 1 maximum x, 2 maximum y, 4 maximum z).
constexpr int kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

int clampInt(double v, int lo, int hi) {
    // NaN fails this test and gives lo. Limits are checked before the cast because converting a
    // double outside int's range is undefined.
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return static_cast<int>(v);
}

// Visits the cubes in the draw range outward from the camera's cell, slice by slice along the
// chosen axis, and draws the ones in view as it finds them. Face tests of later slices therefore
// run after the nearer cubes on that side are drawn.
class CGridWalk {
  public:
    CGridWalk(CVantorRaytrace& grid, int axis, const int camera[3]) : grid_(grid), axis_(axis) {
        std::copy(camera, camera + 3, camera_);
    }

    void run() {
        const int a = axis_, b = (axis_ + 1) % 3, c = (axis_ + 2) % 3;
        walkAxis(a, [&](int i, int slice) {
            walkAxis(b, [&](int j, int) {
                walkAxis(c, [&](int k, int) {
                    int cell[3];
                    cell[a] = i, cell[b] = j, cell[c] = k;
                    cubeStep(cell, slice);
                });
            });
        });
    }

  private:
    // From the camera's row up to drawMax, then from the row below down to drawMin; each with its
    // distance from the camera's row.
    template <class Visit> void walkAxis(int axis, Visit&& visit) {
        // With the range 0 to 10 and the camera at 3, this visits 3 to 9, then 2 down to 0. The
        // max and min handle a camera outside the range: at 15 only the second loop runs, starting
        // from 9 at distance 6.
        const int lo = grid_.drawMin[axis], hi = grid_.drawMax[axis], at = camera_[axis];
        for (int i = std::max(at, lo); i < hi; ++i)
            visit(i, i - at);
        for (int i = std::min(at - 1, hi - 1); i >= lo; --i)
            visit(i, at - i);
    }

    void cubeStep(const int cell[3], int slice) {
        CVantorCube* cube = grid_.getCube(cell[0], cell[1], cell[2]);
        if (!cube || !cube->liveMask) return;
        const CVector corner(cell[0] * grid_.cubeSize.x + grid_.minCorner.x,
                             cell[1] * grid_.cubeSize.y + grid_.minCorner.y,
                             cell[2] * grid_.cubeSize.z + grid_.minCorner.z);
        uint32_t common = ~0u;
        for (int k = 0; k < 8; ++k) {
            const CVector p(corner.x + ((k & 1) ? grid_.cubeSize.x : 0),
                            corner.y + ((k & 2) ? grid_.cubeSize.y : 0),
                            corner.z + ((k & 4) ? grid_.cubeSize.z : 0));
            const int32_t fixed[3] = {static_cast<int32_t>(p.x * 256), static_cast<int32_t>(p.y * 256),
                                      static_cast<int32_t>(p.z * 256)};
            common &= projectPointToVertex(kCornerSlot + k, fixed);
        }
        if (common & ~kClipOutside) return; // every corner beyond one plane
        // Cubes in the camera's slice or next to it skip the face test; farther ones need at least
        // one face that shows.
        if (slice > 1 && !anyFaceShows()) return;
        cube->rotateVerticies(grid_.drawMode);
        gRenderer->setObjectPositionFixed(0, 0, 0);
        // The limit is tested after the append, so filling the last slot is already fatal and the
        // write stays inside the array.
        gDrawnCubes[gDrawnCubeCount++] = {cube, corner};
        if (gDrawnCubeCount >= kMaxDrawnCubes) FATAL("Too many drawn cubes.  Need to recompile.");
    }

    static bool anyFaceShows() {
        for (const auto& face : kBoxFaces) {
            SQuad quad{};
            quad.prefix.count = 4;
            for (int k = 0; k < 4; ++k)
                quad.index[k] = kCornerSlot + face[k];
            if (gSet->isPolygonVisible(quad.record())) return true;
        }
        return false;
    }

    CVantorRaytrace& grid_;
    int axis_;
    int camera_[3];
};

} // namespace

void CVantorCube::rotateVerticies(int mode) {
    gRenderer->setObjectPositionFixed(0, 0, 0);
    if (vertexCount > GLOBAL_VERTEX_COUNT)
        FATAL("CVantorCube::rotateVerticies - tried to rotate %d vertices, but GLOBAL_VERTEX_COUNT = %d",
              vertexCount, GLOBAL_VERTEX_COUNT);
    gRenderer->setClipping(1);
    gRenderer->setScreenSpaceCulling(1);
    uint32_t any = 0;
    for (int i = 0; i < vertexCount; ++i) {
        const int32_t p[3] = {static_cast<int32_t>(vertices[i].x * 256),
                              static_cast<int32_t>(vertices[i].y * 256),
                              static_cast<int32_t>(vertices[i].z * 256)};
        any |= projectPointToVertex(i, p);
    }
    // No vertex got a clip flag, so the triangles need no clipping.
    if (!any) gRenderer->setClipping(0);
    for (int t = 0; t < triangleCount; ++t) {
        const SCubeTriangle& tri = triangles[t];
        if (mode == 3) {
            gRenderer->setLineColor(groundTypeDebugColour(groundTypes ? groundTypes[t] : 0));
        } else {
            // Colours encode the normal as signed bytes: 1 becomes 127 and -1 becomes 129.
            gRenderer->setColor(static_cast<int>(tri.normal.x * 127) & 0xFF,
                                static_cast<int>(tri.normal.y * 127) & 0xFF,
                                static_cast<int>(tri.normal.z * 127) & 0xFF);
        }
        SQuad face{};
        face.prefix.count = 3;
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            // Corner pointers turn into slot numbers, which match because vertex i was projected
            // to slot i; a triangle with a corner outside the array is left out.
            const auto index = tri.corner[k] - vertices;
            inside = inside && index >= 0 && index < vertexCount;
            face.index[k] = static_cast<int32_t>(index);
        }
        if (inside) gSet->drawFlatPolygon(face.record());
    }
    gRenderer->setClipping(1);
    gRenderer->setScreenSpaceCulling(0);
}

void CVantorRaytrace::drawGrid(float distance, int usePvs) {
    // Replays the kept list without choosing cubes anew for the present camera, so it suits only
    // the view it was made for.
    if (usePvs && pvsValid) {
        gRenderer->setColor(255, 255, 255);
        for (int i = 0; i < gDrawnCubeCount; ++i) {
            gRenderer->setObjectPosition(gDrawnCubes[i].corner.x, gDrawnCubes[i].corner.y,
                                         gDrawnCubes[i].corner.z);
            gDrawnCubes[i].cube->rotateVerticies(0);
        }
        return;
    }
    gDrawnCubeCount = 0;
    pvsValid = 0;
    if (!cubes || countX <= 0 || countY <= 0 || countZ <= 0) {
        pvsValid = 1;
        return;
    }
    int32_t eye[3];
    gRenderer->getCameraPositionFixed(eye);
    const int count[3] = {countX, countY, countZ};
    // The camera may stand outside the grid; the wide clamp keeps the later sums inside int. At x
    // = 10, with the grid starting at -30 and 16-unit cubes, the cell is 40 / 16 = 2.
    int cameraCell[3];
    for (int a = 0; a < 3; ++a)
        cameraCell[a] = clampInt(std::trunc((eye[a] / 256.0 - axisOf(minCorner, a)) / axisOf(cubeSize, a)),
                                 -1000000, 1000000);
    // The view pyramid's far corners: camera space (x, y, d) with x and y at +-d, turned into world axes.
    const int32_t* inverse = gFixedView.inverseV;
    const int32_t d = static_cast<int32_t>(std::clamp(distance * 256.0f, 0.0f, 1.0e9f));
    int lo[3], hi[3];
    std::copy(cameraCell, cameraCell + 3, lo);
    std::copy(cameraCell, cameraCell + 3, hi);
    const int signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (const auto& s : signs) {
        const int64_t c[3] = {static_cast<int64_t>(s[0]) * d, static_cast<int64_t>(s[1]) * d, d};
        for (int a = 0; a < 3; ++a) {
            // inverse holds 16.16 factors, so the products need 64 bits and the shift brings them
            // back to 1/256 units. For an unturned camera, distance 100 and 16-unit cubes, d is
            // 25600 and each side reaches 100 / 16 = 6 cubes.
            int64_t offset = 0;
            for (int i = 0; i < 3; ++i)
                offset += (static_cast<int64_t>(inverse[i * 3 + a]) * c[i]) >> 16;
            const int cell =
                cameraCell[a] + clampInt(std::trunc(offset / 256.0 / axisOf(cubeSize, a)), -1000000, 1000000);
            lo[a] = std::min(lo[a], cell);
            hi[a] = std::max(hi[a], cell);
        }
    }
    for (int a = 0; a < 3; ++a) {
        // drawMax is exclusive, hence the + 1 on its line. A pyramid wholly beside the grid clamps
        // both ends to the same value, and the walk visits nothing.
        drawMin[a] = std::clamp(lo[a], 0, count[a]);
        drawMax[a] = std::clamp(hi[a] + 1, 0, count[a]);
    }
    gRenderer->setObjectPositionFixed(0, 0, 0);
    gRenderer->setColor(255, 255, 255);
    if (drawMode < 0 || drawMode > 4) drawMode = 1;
    // The third row of inverse is the view direction in world axes; its largest part picks the
    // walk axis. The sign does not matter, since the walk goes both ways from the camera.
    const int32_t forward[3] = {std::abs(inverse[6]), std::abs(inverse[7]), std::abs(inverse[8])};
    const int axis = forward[0] >= forward[1] && forward[0] >= forward[2] ? 0
                     : forward[1] >= forward[2]                           ? 1
                                                                          : 2;
    CGridWalk(*this, axis, cameraCell).run();
    pvsValid = 1;
}

void CVantorRaytrace::setPVS(int count, const int32_t* indices) {
    // Cleared first, so every early return below makes the next drawGrid build the list anew.
    pvsValid = 0;
    if (count < 1 || !indices) return;
    if (count > kMaxDrawnCubes) FATAL("CVantorRaytrace::setPVS - Too many drawn cubes in pvs!");
    const int64_t total = static_cast<int64_t>(countX) * countY * countZ;
    // The whole list is checked before a cube is stored, so a bad index cannot leave a
    // half-replaced list.
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= total || !cubes) {
            gDrawnCubeCount = 0;
            if (gConsole)
                gConsole->printf("PVS cube %d is outside the grid: the list is dropped\n", indices[i]);
            return;
        }
    for (int i = 0; i < count; ++i) {
        const int32_t index = indices[i];
        // Cubes are stored at (x * countY + y) * countZ + z. With countY 4 and countZ 5, index 47
        // gives x = 47 / 20 = 2, y = 9 % 4 = 1 and z = 2.
        const int x = static_cast<int>(index / (static_cast<int64_t>(countY) * countZ));
        const int y = (index / countZ) % countY, z = index % countZ;
        gDrawnCubes[i] = {&cubes[index], CVector(x * cubeSize.x + minCorner.x, y * cubeSize.y + minCorner.y,
                                                 z * cubeSize.z + minCorner.z)};
    }
    gDrawnCubeCount = count;
    pvsValid = 1;
}

void CVantorRaytrace::getPVS(int32_t* count, int32_t** array) {
    if (!pvsValid) FATAL("CVantorRenderer::getPVS - PVS is not valid!");
    *count = gDrawnCubeCount;
    // The caller's old array is freed here, so it must be null or come from new[]; the new one is
    // the caller's to free.
    delete[] * array;
    *array = nullptr;
    if (*count < 1) FATAL("CVantorRaytrace::getPVS - no cubes rendered???");
    *array = new (std::nothrow) int32_t[*count];
    if (!*array) FATAL("CVantorRaytrace::getPVS - out of memory");
    const int64_t total = static_cast<int64_t>(countX) * countY * countZ;
    for (int i = 0; i < *count; ++i) {
        // Indices come from pointer distance, so the list must belong to this grid's own cubes.
        const int64_t index = gDrawnCubes[i].cube - cubes;
        if (!cubes || index < 0 || index >= total) FATAL("CVantorRenderer::savePVS - can't find drawn cube!");
        (*array)[i] = static_cast<int32_t>(index);
    }
}
