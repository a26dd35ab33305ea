// Drawing the world grid: the walk in slices outward from the camera, the cube colours, and the
// visibility lists kept as cube indices.
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Cell = std::array<int, 3>;

// A floor of 4 x 1 x 3 cubes of 8 units at y = 1, drawn into a 640 x 480 target with an empty depth
// buffer by a camera at eye height 4.
class GridDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        initSinCosTables();
        setClipWindow(0, 0, 639, 479);
        CGeometrySoup soup;
        soup.addFloor({0, 1, 0}, {32, 1, 0}, {32, 1, 24});
        soup.addFloor({0, 1, 0}, {32, 1, 24}, {0, 1, 24});
        SGeometryGrid g;
        g.count[0] = 4, g.count[1] = 1, g.count[2] = 3;
        ASSERT_EQ(loadGridBytes(grid, geometryBytes(soup.triangles, g)), "");
        gDrawnCubeCount = 0;
        pvsValid = 0;
    }
    void TearDown() override {
        gFixedView = view;
        ClipWindow = clip;
        gDrawnCubeCount = 0;
        pvsValid = 0;
        gRenderer->setClipping(1);
    }

    void look(const CVector& eye, float heading) {
        gRenderer->setCameraPosition(eye);
        gRenderer->setCameraOrientation({0, heading, 0});
    }

    std::vector<Cell> drawnCells() const {
        std::vector<Cell> cells;
        for (int i = 0; i < gDrawnCubeCount; ++i) {
            const auto index = gDrawnCubes[i].cube - grid.cubes;
            cells.push_back({static_cast<int>(index / 3), 0, static_cast<int>(index % 3)});
            const CVector& corner = gDrawnCubes[i].corner;
            EXPECT_EQ(corner, CVector(cells.back()[0] * 8.0f, 0, cells.back()[2] * 8.0f));
        }
        return cells;
    }

    CVantorRaytrace grid;
    CRasterTarget target{640, 480, 32};
    SFixedView view = gFixedView;
    SClipWindow clip = ClipWindow;
};

TEST_F(GridDrawing, CubesAreDrawnSliceBySliceOutwardFromTheCamera) {
    struct Case {
        const char* what;
        CVector eye;
        float heading;
        std::vector<Cell> expected;
    };
    const float east = static_cast<float>(M_PI / 2), west = -east;
    const std::vector<Case> cases = {
        // Looking along +x from cell (1, 0, 1): its own slice (its row, the row above, the row below),
        // then the slices ahead; the slice behind lies wholly behind the eye.
        {"east",
         {12, 4, 12},
         east,
         {{1, 0, 1}, {1, 0, 2}, {1, 0, 0}, {2, 0, 1}, {2, 0, 2}, {2, 0, 0}, {3, 0, 1}, {3, 0, 2}, {3, 0, 0}}},
        // Looking along -x from cell (2, 0, 1): the camera's slice, then the slices below it.
        {"west",
         {20, 4, 12},
         west,
         {{2, 0, 1}, {2, 0, 2}, {2, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        look(c.eye, c.heading);
        grid.drawGrid(9999.9f, 0);
        EXPECT_EQ(drawnCells(), c.expected) << c.what;
        EXPECT_EQ(pvsValid, 1);
    }
}

TEST_F(GridDrawing, HiddenCubesFromTheThirdSliceOnAreLeftOut) {
    // The depth buffer already holds something nearer than everything: cubes in the camera's slice and
    // the next are drawn regardless, farther ones fail the face test (one pixel needed).
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            target.depth(x, y) = 0x7FFFFFFF;
    const uint32_t threshold = gPixelThreshold;
    gPixelThreshold = 1;
    look({12, 4, 12}, static_cast<float>(M_PI / 2));
    grid.drawGrid(9999.9f, 0);
    gPixelThreshold = threshold;
    const std::vector<Cell> expected = {{1, 0, 1}, {1, 0, 2}, {1, 0, 0}, {2, 0, 1}, {2, 0, 2}, {2, 0, 0}};
    EXPECT_EQ(drawnCells(), expected);
}

TEST_F(GridDrawing, TrianglesAreColouredByTheirNormalsWithTheViewIndex) {
    // Looking straight down at the floor: the pixels take the triangles' stored (back) normal (0, -1, 0)
    // x 127, whose low byte is 129, with view index 3 in the top byte.
    gRenderer->setCameraPosition({16, 30, 12});
    gRenderer->setCameraOrientation({static_cast<float>(M_PI / 2), 0, 0});
    gRenderer->setViewIndex(3);
    grid.drawGrid(9999.9f, 0);
    gRenderer->setViewIndex(0);
    const uint32_t centre = target.pixel(320, 240);
    EXPECT_EQ(centre >> 24, 3u);
    EXPECT_EQ(centre & 0xFFFFFF, 129u << gGreenShift);
}

TEST_F(GridDrawing, VisibilityListsRoundTrip) {
    look({12, 4, 12}, static_cast<float>(M_PI / 2));
    grid.drawGrid(9999.9f, 0);
    int32_t count = 0;
    int32_t* list = nullptr;
    grid.getPVS(&count, &list);
    // Cube index = (x countY + y) countZ + z.
    const std::vector<int32_t> expected = {4, 5, 3, 7, 8, 6, 10, 11, 9};
    EXPECT_EQ(std::vector<int32_t>(list, list + count), expected);
    gDrawnCubeCount = 0;
    grid.setPVS(count, list);
    EXPECT_EQ(pvsValid, 1);
    // The use-PVS pass draws the list even from a camera that sees nothing of it.
    look({12, 4, 12}, -static_cast<float>(M_PI / 2));
    grid.drawGrid(9999.9f, 1);
    int32_t again = 0;
    grid.getPVS(&again, &list);
    EXPECT_EQ(std::vector<int32_t>(list, list + again), expected);
    delete[] list;
}

TEST_F(GridDrawing, EmptyAndBadListsLeaveAFullPassToRebuildThem) {
    // A camera whose view lies wholly outside the grid draws nothing; the list is empty.
    look({12, 4, -100}, static_cast<float>(M_PI));
    grid.drawGrid(9999.9f, 0);
    EXPECT_EQ(gDrawnCubeCount, 0);
    int32_t count = 0;
    int32_t* list = nullptr;
    EXPECT_EQ(fatalTextOf([&] { grid.getPVS(&count, &list); }),
              "CVantorRaytrace::getPVS - no cubes rendered???");
    grid.setPVS(0, nullptr);
    EXPECT_EQ(fatalTextOf([&] { grid.getPVS(&count, &list); }),
              "CVantorRenderer::getPVS - PVS is not valid!");

    // An index past the grid drops the whole list with a console line; the next use-PVS pass walks in full.
    const int32_t bad[] = {4, 12};
    grid.setPVS(2, bad);
    EXPECT_EQ(pvsValid, 0);
    EXPECT_TRUE(consoleShows("PVS cube 12 is outside the grid"));
    const int32_t negative[] = {-1};
    grid.setPVS(1, negative);
    EXPECT_EQ(pvsValid, 0);
    look({12, 4, 12}, static_cast<float>(M_PI / 2));
    grid.drawGrid(9999.9f, 1);
    EXPECT_EQ(gDrawnCubeCount, 9);

    std::vector<int32_t> tooMany(kMaxDrawnCubes + 1, 0);
    EXPECT_EQ(fatalTextOf([&] { grid.setPVS(kMaxDrawnCubes + 1, tooMany.data()); }),
              "CVantorRaytrace::setPVS - Too many drawn cubes in pvs!");
}

} // namespace
