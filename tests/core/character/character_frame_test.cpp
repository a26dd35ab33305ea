// The per-frame contract with a real body: the walk and the run carry the character forward by their root
// motion through the collision move, and the frame's step follows it.
#include "core/character/character.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/deformable_model.h"
#include "core/model/keyframed_manager.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/character/test_character.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

namespace {

// The fixture works on globals (frame time, world grid, hero slots, path maps, model cache), so
// whatever SetUp or a test changes there has to be undone in TearDown.
class CharacterFrame : public ::testing::Test {
  protected:
    CTempTree tree;
    float savedFrameTime = gGame.frameTime;
    void SetUp() override {
        ASSERT_TRUE(writeStakeModel(tree.root()));
        ASSERT_TRUE(writeWalkingBoxMan(tree.root()));
        // Two triangles form one flat square from -60 to 60 at height 0, so the walking body meets
        // no step or slope.
        CGeometrySoup floor;
        floor.addFloor({-60, 0, -60}, {60, 0, -60}, {60, 0, 60});
        floor.addFloor({-60, 0, -60}, {60, 0, 60}, {-60, 0, 60});
        ASSERT_EQ(loadGridBytes(gWorldGrid,
                                geometryBytes(floor.triangles,
                                              SGeometryGrid{{-64, -8, -64}, {8, 8, 8}, {16, 3, 16}, {}})),
                  "");
        gGame.frameTime = 0.1f;
    }
    void TearDown() override {
        gGame.frameTime = savedFrameTime;
        gWorldGrid.clear();
        gSet->resetRaytraceState();
        resetAllPathMaps();
        // The reference clears the array slots themselves, so no pointer to a test's stack hero
        // outlives the test.
        for (CHero*& hero : heroes)
            hero = nullptr;
        flushKeyFramedModels();
    }
};

TEST_F(CharacterFrame, WalkAndRunCarryTheBodyByTheirRootMotion) {
    const struct {
        const char* state;
        float unitsPerSecond;
    } cases[] = {{"WALK", 2.5f}, {"RUN", 6.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.state);
        CStandInHero hero;
        heroes[0] = &hero;
        CTestWalker c;
        c.setCharacterModel("boxman.dfm", "");
        c.setup();
        c.modelInstance.setDesiredStateByName(k.state, 0);
        for (int frame = 0; frame < 10; ++frame) { // a second to get going
            // The hero is moved along before each step, so the character starts every frame at no
            // distance from it.
            hero.position = c.position;
            c.process(0.1f);
        }
        // Measured only after the warm-up: ten further steps of 0.1 s should add 2.5 units for the
        // walk and 6 for the run.
        const float start = c.position.z;
        for (int frame = 0; frame < 10; ++frame) {
            hero.position = c.position;
            c.process(0.1f);
            EXPECT_NEAR(c.moveStep, k.unitsPerSecond * 0.1f, 1e-4f);
        }
        EXPECT_NEAR(c.position.z - start, k.unitsPerSecond, 1e-3f);
        // Exact zeros: the motion runs along +z on a floor at 0, so any sideways drift or sinking
        // fails.
        EXPECT_EQ(c.position.x, 0.0f);
        EXPECT_EQ(c.position.y, 0.0f);
        // The hero dies with this pass of the loop, so its slot is emptied first.
        heroes[0] = nullptr;
    }
}

} // namespace
