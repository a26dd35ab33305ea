// The world grid: the geometry file read back as written, its bad forms, the segment walk, the floor probes,
// the solid sub-cells and the stamped volumes; every level the tests and benchmarks build lies inside its
// grid.
#include "core/path/world_grid.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/two_room_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

SGeometryGrid roomGrid() {
    SGeometryGrid g = roomWithDoorwayGrid();
    g.solidBoxes.clear();
    return g;
}

template <class T> void poke(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

TEST(WorldGridFile, EveryCubeReadsBackAsWritten) {
    const SGeometryGrid g = roomWithDoorwayGrid();
    const SGeometryLayout layout = layoutGeometry(roomWithDoorway().triangles, g);
    CVantorRaytrace grid;
    ASSERT_EQ(loadGridBytes(grid, geometryBytes(layout)), "");
    ASSERT_EQ(grid.countX, 7);
    EXPECT_EQ(grid.subCellSize, CVector(1, 1, 1));
    EXPECT_EQ(grid.getMaxCorner(), CVector(52, 20, 52));
    int listed = 0;
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 7; ++z) {
                const SWrittenCube& w = layout.cubes[(size_t(x) * 3 + y) * 7 + z];
                CVantorCube* c = grid.getCube(x, y, z);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->boundsMin, w.boundsMin);
                EXPECT_EQ(c->boundsMax, w.boundsMax);
                ASSERT_EQ(c->triangleCount, int(w.triangles.size()));
                if (w.triangles.empty()) {
                    EXPECT_EQ(c->liveMask, nullptr);
                    EXPECT_EQ(c->vertexCount, 0);
                    continue;
                }
                ++listed;
                ASSERT_EQ(c->vertexCount, int(w.vertices.size()));
                for (int i = 0; i < c->vertexCount; ++i)
                    EXPECT_EQ(c->vertices[i], w.vertices[i]);
                for (int i = 0; i < c->triangleCount; ++i) {
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(c->triangles[i].corner[k], c->vertices + w.triangles[i].index[k]);
                    EXPECT_EQ(c->triangles[i].normal, w.triangles[i].normal);
                    EXPECT_EQ(c->triangles[i].d, w.triangles[i].d);
                    EXPECT_EQ(c->triangles[i].dominantAxis, w.triangles[i].dominantAxis);
                    EXPECT_EQ(c->groundTypes[i], w.groundTypes[i]);
                }
                EXPECT_EQ(std::memcmp(c->liveMask, w.mask, 64), 0);
                EXPECT_EQ(std::memcmp(c->loadedMask, w.mask, 64), 0);
            }
    EXPECT_GT(listed, 20);
    // Sub-cells of 1 from -4: (7, 5, 7) spans world (3..4, 1..2, 3..4), inside the solid box; (7, 9, 7)
    // lies above it, clear of every wall.
    EXPECT_EQ(grid.isSubCellSolid(7, 5, 7), 1);
    EXPECT_EQ(grid.isSubCellSolid(7, 9, 7), 0);
}

TEST(WorldGridFile, BadFilesGiveTheirText) {
    const std::vector<SMalformedGeometry> variants = malformedGeometryVariants();
    EXPECT_EQ(variants.size(), 18u);
    for (const SMalformedGeometry& c : variants) {
        CVantorRaytrace grid;
        EXPECT_EQ(loadGridBytes(grid, c.bytes), c.text) << c.what;
        EXPECT_EQ(grid.countX, 0) << c.what;
        EXPECT_EQ(grid.cubes, nullptr) << c.what;
    }
    // The game's path: the same texts are fatal.
    std::vector<uint8_t> bad = geometryBytes(roomWithDoorway().triangles, roomGrid());
    poke<int32_t>(bad, 0, 5);
    std::FILE* file = fmemopen(bad.data(), bad.size(), "rb");
    CVantorRaytrace grid;
    {
        ScopedFatalThrow fatalThrows;
        try {
            grid.loadBinary(file);
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), "CVantorRaytrace::loadBinary - file is newer than .exe!");
        }
    }
    std::fclose(file);
}

TEST(WorldGridFile, VerticesWithoutTrianglesAreSkipped) {
    SGeometryLayout layout =
        layoutGeometry(ramp(3).triangles, SGeometryGrid{{-1, -1, -1}, {8, 8, 8}, {3, 1, 2}, {}});
    // An empty first cube that carries two stray vertices.
    ASSERT_TRUE(layout.cubes[0].triangles.empty() || layout.cubes.back().triangles.empty());
    std::vector<uint8_t> bytes = geometryBytes(layout);
    const size_t empty = layout.cubes.back().triangles.empty() ? layout.cubes.size() - 1 : 0;
    const size_t at = geometryCubeOffset(layout, empty);
    poke<int32_t>(bytes, at + 24, 2);
    const float stray[6] = {1, 2, 3, 4, 5, 6};
    bytes.insert(bytes.begin() + long(at + 32), reinterpret_cast<const uint8_t*>(stray),
                 reinterpret_cast<const uint8_t*>(stray) + 24);
    CVantorRaytrace grid;
    ASSERT_EQ(loadGridBytes(grid, bytes), "");
    EXPECT_EQ(grid.cubes[empty].vertexCount, 0);
    EXPECT_EQ(grid.cubes[empty].vertices, nullptr);
    EXPECT_NEAR(grid.floorHeight({5, 5, 4}, nullptr, nullptr), 1.5f, 1e-5f);
}

class WorldGridQueries : public ::testing::Test {
  protected:
    CVantorRaytrace grid;
    void load(const CGeometrySoup& soup, const SGeometryGrid& g) {
        ASSERT_EQ(loadGridBytes(grid, geometryBytes(soup.triangles, g)), "");
    }
};

TEST_F(WorldGridQueries, SegmentOutsideTheGridAndThroughEmptyCells) {
    load(roomWithDoorway(), roomGrid());
    CVector normal(7, 7, 7);
    int type = 99;
    // Wholly below the grid's minimum on y: a miss at once, outputs untouched.
    EXPECT_EQ(grid.castSegment({10, -5, 10}, {30, -6, 30}, &normal, &type), -1.0f);
    EXPECT_EQ(normal, CVector(7, 7, 7));
    EXPECT_EQ(type, 99);
    // Through the room below the ceiling, parallel to the floor, out of the doorway: nothing hit, type 1.
    EXPECT_EQ(grid.castSegment({20, 4, 20}, {20, 4, -3}, &normal, &type), -1.0f);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(normal, CVector(7, 7, 7));
    // A shot from outside through the doorway hits the far wall at z = 40.
    const float t = grid.castSegment({20, 4, -3}, {20, 4, 47}, &normal, &type);
    EXPECT_NEAR(t, 43.0f / 50.0f, 1e-6f);
    EXPECT_EQ(normal, CVector(0, 0, -1));
    EXPECT_EQ(type, 2);
    // Walls face in: beside the doorway a shot from outside passes the wall's back; one from inside stops.
    EXPECT_NEAR(grid.castSegment({10, 4, -3}, {10, 4, 47}, nullptr, nullptr), 43.0f / 50.0f, 1e-6f);
    EXPECT_NEAR(grid.castSegment({10, 4, 20}, {10, 4, -10}, &normal, nullptr), 20.0f / 30.0f, 1e-6f);
    EXPECT_EQ(normal, CVector(0, 0, 1));
    // Non-finite coordinates are a miss.
    EXPECT_EQ(grid.castSegment({NAN, 4, 0}, {10, 4, 47}, &normal, &type), -1.0f);
    EXPECT_EQ(grid.castSegment({10, 4, 0}, {10, INFINITY, 47}, &normal, &type), -1.0f);
    EXPECT_EQ(grid.clipSegment({20, 6, 20}, {20, 6, 60}), CVector(20, 6, 40));
    EXPECT_EQ(grid.clipSegment({20, 6, 20}, {20, 6, 30}), CVector(20, 6, 30));
    EXPECT_EQ(grid.isSegmentBlockedInGrid({20, 6, 20}, {20, 6, 60}), 1);
    EXPECT_EQ(grid.isSegmentBlockedInGrid({20, 6, 20}, {20, 6, -30}), 0);
    EXPECT_EQ(grid.isSegmentBlockedInGrid({10, 6, 20}, {10, 6, -30}), 1);
}

TEST_F(WorldGridQueries, TheNearestHitStandsEvenWhenAnEarlierCellListsAFartherOne) {
    // Cells of 8 along x. A slanted wall (x = 22 - 2y, facing -x) passes through cells 0 and 1 and meets the
    // shot at x = 14; a plain wall at x = 10 lies in cell 1 alone and meets it first.
    CGeometrySoup s;
    s.addFacing({6, 8, 0}, {6, 8, 8}, {16, 3, 4}, {0, 4, 4});
    s.addFacing({10, 0, 0}, {10, 8, 0}, {10, 4, 8}, {0, 4, 4});
    SGeometryGrid g;
    g.origin = CVector(0, 0, 0);
    g.cubeSize = CVector(8, 8, 8);
    g.count[0] = 3, g.count[1] = 1, g.count[2] = 1;
    load(s, g);
    CVector normal;
    EXPECT_NEAR(grid.castSegment({1, 4, 4}, {15, 4, 4}, &normal, nullptr), 9.0f / 14.0f, 1e-6f);
    EXPECT_EQ(normal, CVector(-1, 0, 0));
    EXPECT_EQ(gLastHitTriangle[0].x, 10.0f);
}

TEST_F(WorldGridQueries, StartsBelowTheMinimumAndOddCellsWalkTheRightCells) {
    // Cells 4 x 2 x 3 with a one-sided floor at y = 1 facing up across the whole grid.
    CGeometrySoup s;
    s.addFloor({-10, 1, -10}, {30, 1, -10}, {30, 1, 30});
    s.addFloor({-10, 1, -10}, {30, 1, 30}, {-10, 1, 30});
    SGeometryGrid g;
    g.origin = CVector(-10, -2, -10);
    g.cubeSize = CVector(4, 2, 3);
    g.count[0] = 10, g.count[1] = 3, g.count[2] = 13;
    load(s, g);
    // A steep shot from outside the grid's low x corner down onto the floor.
    EXPECT_EQ(grid.isSegmentBlockedInGrid({-11.5f, 3, -11}, {-8.5f, 0, -7}), 1);
    EXPECT_NEAR(grid.castSegment({-11.5f, 3, -11}, {-8.5f, 0, -7}, nullptr, nullptr), 2.0f / 3.0f, 1e-6f);
    // Sub-cells: the floor crosses sub-cell row y = 12 (sub-cells of 0.25 in y from -2).
    int cell[3];
    grid.worldToSubCell({-9.9f, 1.1f, -9.9f}, cell);
    EXPECT_EQ(cell[1], 12);
    EXPECT_EQ(grid.isSubCellSolid(cell[0], cell[1], cell[2]), 1);
    EXPECT_EQ(grid.isVoxelLineBlockedInGrid({-10.5f, 1.2f, -9.5f}, {-9.5f, 0.8f, -9.5f}), 1);
    EXPECT_EQ(grid.isVoxelLineBlockedInGrid({-10.5f, 1.7f, -9.5f}, {-9.5f, 1.7f, -9.5f}), 0);
    grid.worldToCell({-10.5f, 0, 0}, cell);
    EXPECT_EQ(cell[0], -1);
}

TEST_F(WorldGridQueries, FloorProbes) {
    load(pillarOnFloor(), SGeometryGrid{{-12, -4, -12}, {8, 8, 8}, {3, 3, 3}, {}});
    int type = 0;
    CVector normal;
    // On the floor: type 3 (dirt), normal up.
    EXPECT_EQ(grid.floorHeight({5, 0.5f, 5}, &type, &normal), 0.0f);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(normal, CVector(0, 1, 0));
    // A floor up to 2 above the point counts; one more is above the probe.
    EXPECT_EQ(grid.floorHeight({0, 8.5f, 0}, &type, nullptr), 10.0f);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(grid.floorHeight({0, 7.9f, 0}, &type, nullptr), 0.0f); // inside the pillar: the floor below
    // Bottomless: outside the floor's edge.
    gLastHitTriangle[0] = CVector(1, 1, 1);
    EXPECT_EQ(grid.floorHeight({11, 3, 11}, &type, &normal), 3.0f - 10.0f);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(normal, CVector(0, 1, 0));
    EXPECT_EQ(gLastHitTriangle[0], gZeroVector);
    // With a radius: beside the pillar, the pillar's top is within reach of a radius of 1.5 only near it.
    EXPECT_EQ(grid.floorHeightAround({2.2f, 9, 0}, 1.5f, &type, &normal), 10.0f);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(grid.floorHeightAround({2.6f, 9, 0}, 1.5f, &type, &normal), 0.0f);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(grid.floorHeightAround({30, 9, 0}, 1.5f, &type, &normal), -1.0f);
    EXPECT_EQ(type, 1);
}

TEST_F(WorldGridQueries, SolidBelowAndStampedVolumes) {
    SGeometryGrid g{{0, 0, 0}, {8, 8, 8}, {3, 2, 3}, {}};
    load(steps(), g);
    // Step 1 spans x 0..2, y 0..1: its top face touches sub-cells y 0 and 1 of the column x 0, z 4.
    EXPECT_EQ(grid.findSolidBelow(0, 5, 4), 1);
    EXPECT_EQ(grid.findSolidBelow(0, 0, 4), 0);
    EXPECT_EQ(grid.findSolidBelow(0, 200, 4), 1); // from above the grid's top
    EXPECT_EQ(grid.findSolidBelow(20, 5, 20), -999);
    EXPECT_EQ(grid.findSolidBelow(-1, 5, 4), -999);
    EXPECT_EQ(grid.findSolidBelow(1, -1, 4), -999);

    // Stamp a 2 x 3 x 2 box turned 30 degrees about y: into a cube with triangles and into an empty one.
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 18; ++i)
        before.emplace_back(grid.cubes[i].liveMask
                                ? std::vector<uint8_t>(grid.cubes[i].liveMask, grid.cubes[i].liveMask + 64)
                                : std::vector<uint8_t>());
    const CVector angles(0, 0.5236f, 0);
    grid.blockVolume({3, 0.5f, 3}, angles, {-1, 0, -1}, {1, 3, 1});
    grid.blockVolume({20, 10, 20}, angles, {-1, 0, -1}, {1, 3, 1});
    EXPECT_EQ(grid.isSubCellSolid(3, 2, 3), 1);
    EXPECT_EQ(grid.isSubCellSolid(20, 11, 20), 1);
    ASSERT_NE(grid.getCube(2, 1, 2)->liveMask, nullptr);
    EXPECT_EQ(grid.isVoxelLineBlockedInGrid({16.5f, 11.5f, 20.5f}, {23.5f, 11.5f, 20.5f}), 1);
    grid.unblockVolume({3, 0.5f, 3}, angles, {-1, 0, -1}, {1, 3, 1});
    grid.unblockVolume({20, 10, 20}, angles, {-1, 0, -1}, {1, 3, 1});
    for (int i = 0; i < 18; ++i) {
        if (before[i].empty()) {
            if (grid.cubes[i].liveMask) {
                for (int b = 0; b < 64; ++b)
                    EXPECT_EQ(grid.cubes[i].liveMask[b], 0) << i;
            }
        } else {
            EXPECT_EQ(std::vector<uint8_t>(grid.cubes[i].liveMask, grid.cubes[i].liveMask + 64), before[i])
                << i;
        }
    }
    grid.blockVolume({3, 0.5f, 3}, angles, {-1, 0, -1}, {1, 3, 1});
    grid.resetVolumes();
    EXPECT_EQ(std::vector<uint8_t>(grid.cubes[0].liveMask, grid.cubes[0].liveMask + 64), before[0]);
}

TEST(WorldGridFile, TheDemoTreeCarriesTheRoom) {
    CTempTree tree;
    SProgramTreeOptions options;
    options.fonts = options.movie = false;
    ASSERT_TRUE(writeProgramTree(tree.root(), options));
    CVantorRaytrace grid;
    EXPECT_EQ(grid.load("no_such.geo"), 0);
    ASSERT_EQ(grid.load("DEMO.GEO"), 1);
    EXPECT_EQ(grid.countX, demoWorldGrid().count[0]);
    // Standing in the room: the wooden floor below, the ceiling above, the far wall ahead.
    int type = 0;
    EXPECT_EQ(grid.floorHeight({20, 1, 20}, &type, nullptr), 0.0f);
    EXPECT_EQ(type, 7);
    EXPECT_NEAR(grid.castSegment({20, 4, 20}, {20, 4, 60}, nullptr, nullptr), 0.5f, 1e-6f);
    // Out through the doorway, across the yard and through the gate: nothing in the way to the exit's far
    // wall at z -80; grass underfoot in the yard.
    EXPECT_NEAR(grid.castSegment({20, 4, 20}, {20, 4, -84}, nullptr, nullptr), 100.0f / 104.0f, 1e-4f);
    EXPECT_EQ(grid.floorHeight({20, 1, -30}, &type, nullptr), 0.0f);
    EXPECT_EQ(type, 4);
}

// A triangle outside the grid, wholly or in part, is missed by the grid's queries where a test of every
// triangle finds it. Each level's corners lie within its grid's box and the layout lists each triangle in
// at least one cube.
TEST(WorldGridFile, EveryLevelLiesInsideItsGrid) {
    SGeometryGrid big, mid;
    const CGeometrySoup bigSoup = bigLevel(10000, 2024, &big), midSoup = bigLevel(4000, 7, &mid);
    const struct {
        const char* name;
        CGeometrySoup soup;
        SGeometryGrid grid;
    } levels[] = {{"room", roomWithDoorway(), roomWithDoorwayGrid()},
                  {"two rooms", twoRooms(), twoRoomsGrid()},
                  {"demo world", demoWorldGeometry(), demoWorldGrid()},
                  {"benchmark level of 10000", bigSoup, big},
                  {"benchmark level of 4000", midSoup, mid}};
    for (const auto& level : levels) {
        const std::vector<SSoupTriangle>& soup = level.soup.triangles;
        const SGeometryLayout layout = layoutGeometry(soup, level.grid);
        std::vector<bool> listed(soup.size(), false);
        for (const SWrittenCube& cube : layout.cubes)
            for (int i : cube.soupIndex)
                listed[static_cast<size_t>(i)] = true;
        int unlisted = 0, outside = 0;
        for (size_t i = 0; i < soup.size(); ++i) {
            unlisted += listed[i] ? 0 : 1;
            for (const CVector& p : soup[i].corner)
                if (p.x < layout.minCorner.x || p.y < layout.minCorner.y || p.z < layout.minCorner.z ||
                    p.x > layout.maxCorner.x || p.y > layout.maxCorner.y || p.z > layout.maxCorner.z) {
                    ++outside;
                    break;
                }
        }
        EXPECT_EQ(unlisted, 0) << level.name << ": of " << soup.size();
        EXPECT_EQ(outside, 0) << level.name << ": of " << soup.size();
    }
}
