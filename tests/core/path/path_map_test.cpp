#include "core/game/game.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kCubes = 13; // 104 x 104 sub-cells of 1 unit
constexpr int kLayers = 2; // 16 sub-cells high
constexpr int kWall = 12;  // a column this high blocks at any floor

// A world grid whose solid sub-cells are columns from y 0 up to a height per (x, z) sub-cell.
class CHeightField {
  public:
    std::vector<int> height = std::vector<int>(kCubes * 8 * kCubes * 8, 2);

    int& at(int x, int z) { return height[z * kCubes * 8 + x]; }
    int at(int x, int z) const { return height[z * kCubes * 8 + x]; }

    void load() const {
        CGeometrySoup soup;
        for (int cx = 0; cx < kCubes; ++cx)
            for (int cy = 0; cy < kLayers; ++cy)
                for (int cz = 0; cz < kCubes; ++cz) {
                    const float x = cx * 8.0f + 1, y = cy * 8.0f + 1, z = cz * 8.0f + 1;
                    soup.addFloor({x, y, z}, {x, y, z + 1}, {x + 1, y, z});
                }
        SGeometryGrid grid;
        grid.count[0] = grid.count[2] = kCubes;
        grid.count[1] = kLayers;
        SGeometryLayout layout = layoutGeometry(soup.triangles, grid);
        for (SWrittenCube& cube : layout.cubes) // only the columns are solid
            std::memset(cube.mask, 0, sizeof cube.mask);
        for (int x = 0; x < kCubes * 8; ++x)
            for (int z = 0; z < kCubes * 8; ++z)
                for (int y = 0; y <= at(x, z) && y < kLayers * 8; ++y) {
                    SWrittenCube& cube = layout.cubes[((x / 8) * kLayers + y / 8) * kCubes + z / 8];
                    cube.mask[(z & 7) * 8 + (y & 7)] |= uint8_t(1u << (x & 7));
                }
        ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(layout)), "");
    }
    // Standing on the floor of a sub-cell column.
    CVector standOn(int x, int z) const { return CVector(x + 0.5f, at(x, z) + 1.5f, z + 0.5f); }
};

class PathMaps : public ::testing::Test {
  protected:
    void TearDown() override { gWorldGrid.clear(); }
    CHeightField field;
    std::unique_ptr<CPathMap> map = std::make_unique<CPathMap>();
};

float headingTo(const CVector& from, const CVector& to) {
    return directionToAngles(to - from).y;
}

TEST_F(PathMaps, StraightAnswers) {
    field.load();
    const CVector goal = field.standOn(52, 52);
    map->setGoal(goal, 1);
    CVector angles;
    // In the goal's own sub-cell.
    const CVector beside(52.9f, goal.y, 52.1f);
    EXPECT_EQ(map->findDirection(beside, &angles, 0), 1);
    EXPECT_FLOAT_EQ(angles.y, headingTo(beside, goal));
    // 50 sub-cells or more away: no flood, the straight line.
    const CVector far = field.standOn(2, 60);
    EXPECT_EQ(map->findDirection(far, &angles, 0), 2);
    EXPECT_FLOAT_EQ(angles.y, headingTo(far, goal));
    // Open floor: the straight walk.
    const CVector open = field.standOn(30, 40);
    EXPECT_EQ(map->findDirection(open, &angles, 3), 1);
    EXPECT_FLOAT_EQ(angles.y, headingTo(open, goal));
}

TEST_F(PathMaps, AWallWithAGapIsFloodedAroundAndTheAnswerIsCached) {
    // A wall along z = 45 from x 20 to 84 with a gap at x 80..81; the query stands south of it.
    for (int x = 20; x <= 84; ++x)
        if (x < 80 || x > 81) field.at(x, 45) = kWall;
    field.load();
    const CVector goal = field.standOn(52, 52);
    map->setGoal(goal, 1);
    const CVector query = field.standOn(52, 44); // right below the wall
    CVector angles;
    ASSERT_EQ(map->findDirection(query, &angles, 0), 1);
    EXPECT_EQ(gPathTolerance, 1);
    // The way leads east along the wall to the gap: the first steps are all E.
    EXPECT_NEAR(angles.y, std::numbers::pi_v<float> / 2 - 0.01f * headingTo(query, goal), 1e-5f);
    EXPECT_NE(map->dumpText().find("s  E  E"), std::string::npos);
    // The same question again: the remembered answer, even with the world gone.
    gWorldGrid.clear();
    CVector again;
    EXPECT_EQ(map->findDirection(query, &again, 0), 1);
    EXPECT_EQ(again, angles);
}

TEST_F(PathMaps, AStepOfTwoIsFloodedOnlyOnTheThirdAttempt) {
    for (int x = 0; x < kCubes * 8; ++x)
        for (int z = 47; z < kCubes * 8; ++z)
            field.at(x, z) = 4; // two sub-cells above the rest
    field.load();
    map->setGoal(field.standOn(52, 52), 1);
    for (int tolerance = 1; tolerance <= 3; ++tolerance) {
        gPathTolerance = tolerance;
        EXPECT_EQ(map->flood(50, 38, 3), tolerance == 3) << tolerance;
    }
    // A walk test is not blocked by a difference equal to the tolerance: the straight walk answers on the
    // second attempt.
    CVector angles;
    EXPECT_EQ(map->findDirection(field.standOn(52, 40), &angles, 0), 1);
    EXPECT_EQ(gPathTolerance, 2);
    // With a wall in the way only the flood finds the way up, on the third attempt.
    for (int x = 40; x <= 64; ++x)
        field.at(x, 44) = kWall;
    field.load();
    map->reset();
    EXPECT_EQ(map->findDirection(field.standOn(52, 40), &angles, 0), 1);
    EXPECT_EQ(gPathTolerance, 3);
}

TEST_F(PathMaps, GetDirectionCombinesTheFirstSteps) {
    map->goal = CVector(0, 0, 10); // due north of the query: no bias
    const CVector query(0, 0, 0);
    constexpr float pi = std::numbers::pi_v<float>;
    struct SCase {
        int c1, c2, c3;
        float heading;
    } cases[] = {
        {ePathN, ePathNone, ePathNone, 0},
        {ePathE, ePathE, ePathE, pi / 2},
        {ePathN, ePathE, ePathE, std::atan2(2.f, 1.f)},
        {ePathN, ePathS, ePathW, 0},
        {ePathE, ePathW, ePathN, pi / 2},
        {ePathN, ePathE, ePathW, pi / 4},
        {ePathSW, ePathNE, ePathN, -3 * pi / 4},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(map->getDirection(c.c1, c.c2, c.c3, query), c.heading, 1e-5f) << c.c1 << c.c2 << c.c3;
    ScopedFatalThrow fatal;
    EXPECT_THROW(map->getDirection(ePathNone, ePathNone, ePathNone, query), FatalErrorException);
}

// The flood against a breadth-first search written from the rules over the heights.
TEST_F(PathMaps, FloodsMatchAnIndependentSearchOnRandomMazes) {
    std::mt19937 random(1234);
    int outcomes[2] = {0, 0}; // not reached, reached
    for (int trial = 0; trial < 24; ++trial) {
        CHeightField maze;
        for (int& h : maze.height) {
            const int pick = static_cast<int>(random() % 100);
            h = pick < 22 ? kWall : pick < 40 ? 2 + static_cast<int>(random() % 4) : 2;
        }
        maze.at(52, 52) = 2;
        maze.load();
        resetAllPathMaps(); // as the set does when its geometry changes
        map->setGoal(maze.standOn(52, 52), 1);
        const int originX = map->origin[0], originZ = map->origin[2];
        for (int tolerance = 1; tolerance <= 3; ++tolerance) {
            const int qx = 50 + static_cast<int>(random() % 40) - 20,
                      qz = 50 + static_cast<int>(random() % 40) - 20;
            const int level = maze.at(qx + originX, qz + originZ) + 1;
            // The oracle: floors are min(height, level + 5) (solid from 0 up), -9999 outside the square.
            auto floorAt = [&](int c, int r, int from) {
                if (c < 0 || c >= 100 || r < 0 || r >= 100) return -9999;
                return std::min(maze.at(c + originX, r + originZ), std::min(from + 5, kLayers * 8 - 1));
            };
            std::vector<int> distance(100 * 100, -1), floorOf(100 * 100, 0);
            std::deque<int> open;
            const int start = qz * 100 + qx, target = 50 * 100 + 50;
            distance[start] = 0;
            floorOf[start] = floorAt(qx, qz, level);
            open.push_back(start);
            while (!open.empty() && distance[target] < 0) {
                const int cell = open.front();
                open.pop_front();
                const int c = cell % 100, r = cell / 100, f = floorOf[cell];
                const int dc[4] = {0, 1, 0, -1}, dr[4] = {1, 0, -1, 0};
                bool nearLedge = false;
                for (int i = 0; i < 4; ++i)
                    nearLedge |= f - floorAt(c + dc[i], r + dr[i], f) >= tolerance;
                if (nearLedge && cell != start && cell != target) continue;
                for (int i = 0; i < 4; ++i) {
                    const int nc = c + dc[i], nr = r + dr[i];
                    if (nc < 0 || nc >= 100 || nr < 0 || nr >= 100 || distance[nr * 100 + nc] >= 0) continue;
                    const int nf = floorAt(nc, nr, f);
                    if (std::abs(nf - f) >= tolerance) continue;
                    distance[nr * 100 + nc] = distance[cell] + 1;
                    floorOf[nr * 100 + nc] = nf;
                    open.push_back(nr * 100 + nc);
                }
            }
            gPathTolerance = tolerance;
            SCOPED_TRACE("trial " + std::to_string(trial) + " tolerance " + std::to_string(tolerance));
            const bool reached = map->flood(qx, qz, level);
            ASSERT_EQ(reached, distance[target] >= 0);
            ++outcomes[reached];
            if (!reached) continue;
            // Trace back: as short as the oracle's way, each step one closer in the oracle's search.
            const uint8_t* codes = pathMapCodes();
            int c = 50, r = 50, steps = 0;
            while (c != qx || r != qz) {
                const int code = codes[r * 100 + c];
                ASSERT_TRUE(code >= ePathN && code <= ePathW);
                const int before = distance[r * 100 + c];
                c -= code == ePathE ? 1 : code == ePathW ? -1 : 0;
                r -= code == ePathN ? 1 : code == ePathS ? -1 : 0;
                ASSERT_EQ(distance[r * 100 + c], before - 1) << "at " << c << "," << r;
                ++steps;
            }
            EXPECT_EQ(steps, distance[target]);
        }
    }
    EXPECT_GT(outcomes[0], 3);
    EXPECT_GT(outcomes[1], 3);
}

TEST_F(PathMaps, GoalCacheReusesTheOldestOfTwelve) {
    field.load();
    CPathMap* maps[13];
    for (int i = 0; i < 12; ++i)
        maps[i] = getGoalPathMap(field.standOn(10 + i * 3, 20));
    for (int i = 1; i < 12; ++i)
        EXPECT_NE(maps[i], maps[i - 1]);
    EXPECT_EQ(getGoalPathMap(field.standOn(10, 20)), maps[0]); // same sub-cell: the same map
    maps[12] = getGoalPathMap(field.standOn(90, 90));
    EXPECT_EQ(maps[12], maps[1]); // the oldest now
    EXPECT_EQ(maps[12]->floodedGoal[0], 90);
}

TEST_F(PathMaps, TheListHoldsTwoHundred) {
    std::vector<std::unique_ptr<CPathMap>> more;
    while (pathMapCount() < kMaxPathMaps)
        more.push_back(std::make_unique<CPathMap>());
    ScopedFatalThrow fatal;
    try {
        CPathMap extra;
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Too many pathmaps!");
    }
    more.pop_back();
    CPathMap fits; // a place came free
    EXPECT_EQ(pathMapCount(), kMaxPathMaps);
}

TEST_F(PathMaps, SetGoalWaitsForTheTimerOrAFarGoal) {
    field.load();
    const int savedTicks = gGame.frameTicks;
    map->setGoal(field.standOn(50, 50), 1);
    CVector angles;
    map->findDirection(CVector(40.5f, 3.5f, 40.5f), &angles, 0);
    map->timer = 0x1000;
    gGame.frameTicks = 0x800;
    map->setGoal(CVector(43.5f, 3.5f, 43.5f), 0); // 3 from the last asker: nothing
    EXPECT_EQ(map->goal, field.standOn(50, 50));
    EXPECT_EQ(map->timer, 0x800);
    map->setGoal(CVector(44.5f, 3.5f, 40.5f), 0); // 4 away on x: moved
    EXPECT_EQ(map->goal, CVector(44.5f, 3.5f, 40.5f));
    EXPECT_EQ(map->origin[0], 44 - 50);
    map->timer = 0x800;
    gGame.frameTicks = 0x1000;
    map->lastQuery = CVector(44.5f, 3.5f, 40.5f);
    map->setGoal(CVector(45.5f, 3.5f, 40.5f), 0); // the timer ran out
    EXPECT_EQ(map->goal.x, 45.5f);
    gGame.frameTicks = savedTicks;
}

// A 256 x 192 frame looking straight down from 20 units above the floor at (52.5, 48).
class PathMapDrawing : public PathMaps {
  protected:
    CRasterTarget target{256, 192, 32};
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedColor = gColor;
    void SetUp() override {
        setClipWindow(0, 0, 255, 191);
        const int32_t down[9] = {65536, 0, 0, 0, 0, -65536, 0, 65536, 0};
        std::memcpy(gFixedView.v, down, sizeof down);
        gFixedView.cameraPos[0] = static_cast<int32_t>(52.5f * 256);
        gFixedView.cameraPos[1] = 23 * 256; // the floor's top is at 3
        gFixedView.cameraPos[2] = 48 * 256;
        target.fillColour(0);
    }
    void TearDown() override {
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gColor = savedColor;
        PathMaps::TearDown();
    }
    static uint32_t colour(int r, int g, int b) {
        gRenderer->setColor(r, g, b);
        return gColor & 0xFFFFFF;
    }
    bool shows(uint32_t colour) const {
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x)
                if ((target.pixel(x, y) & 0xFFFFFF) == colour) return true;
        return false;
    }
};

TEST_F(PathMapDrawing, AnsweringMapsDrawTheirCellsInTheColoursOfTheirSteps) {
    for (int x = 20; x <= 84; ++x)
        if (x < 80 || x > 81) field.at(x, 45) = kWall;
    field.load();
    const CVector goal = field.standOn(52, 52);
    map->setGoal(goal, 1);
    EXPECT_EQ(drawPathMaps(nullptr), 0); // nothing asked yet
    CVector angles;
    ASSERT_EQ(map->findDirection(field.standOn(52, 44), &angles, 0), 1); // flooded round the wall
    const int sent = drawPathMaps(nullptr);
    EXPECT_GT(sent, 100);
    EXPECT_TRUE(shows(colour(255, 0, 255))); // the goal cell
    EXPECT_TRUE(shows(colour(40, 80, 230))); // cells reached by a step east
    EXPECT_TRUE(shows(colour(40, 200, 40))); // and south
    // Only the maps whose goal is the point's sub-cell.
    EXPECT_EQ(drawPathMaps(&goal), sent);
    const CVector elsewhere = field.standOn(60, 60);
    EXPECT_EQ(drawPathMaps(&elsewhere), 0);
    // Another map's flood takes the shared codes: this map's cells turn grey.
    CPathMap other;
    other.setGoal(field.standOn(30, 52), 1);
    ASSERT_EQ(other.findDirection(field.standOn(30, 44), &angles, 0), 1);
    target.fillColour(0);
    target.fillDepth(0);
    drawPathMaps(&goal);
    EXPECT_TRUE(shows(colour(96, 96, 96)));
    EXPECT_FALSE(shows(colour(40, 80, 230)));
}

} // namespace
