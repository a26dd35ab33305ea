// End to end: a box-man keeping the per-frame contract walks the corners of a square round the pillar in
// the set's own frame loop (process, then render through the set camera) at a fixed step of 1/30 s; the
// frame is compared with golden pictures at two times, and the man never runs into the pillar.
#include "core/base/crt_rand.h"
#include "core/camera/fog.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "tests/core/character/test_character.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/core/set/set_frame_fixture.h"
#include "tests/fixtures/character_writer.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gore_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The scenario changes much process-wide state (the texture cache, the world grid, fog, lights, model
// managers, the effect pools); it runs in a child process so the tests after it see none of it.
class CharacterPillar : public SetFrameTest {
  protected:
    void compareFrame(const std::string& name) {
        std::vector<uint32_t> pixels(320 * 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixels[static_cast<size_t>(y) * 320 + x] = target.pixel(x, y) & 0xFFFFFF;
        const std::string problem = compareGoldenFrame(pixels, 320, 240, name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    void walkRoundThePillar();
};

void CharacterPillar::walkRoundThePillar() {
    // Models an earlier test left in the managers under the same names are not this tree's, nor is the
    // fog an earlier view left: this set has none.
    flushSkeletons();
    flushKeyFramedModels();
    std::memset(gFog.frames, 0, sizeof gFog.frames);
    std::memset(gFog.current, 0, sizeof gFog.current);
    gFog.index = gFog.fraction = 0;
    gFogGrid = SFogGrid{};
    ASSERT_TRUE(writeStakeModel(tree.root()));
    ASSERT_TRUE(writeWalkingBoxMan(tree.root()));
    ASSERT_TRUE(writeFireArt(tree.root())); // the frame's effect passes select their textures
    ASSERT_TRUE(writeGoreArt(tree.root()));
    const SGeometryGrid grid{{-12, -4, -12}, {8, 8, 8}, {3, 2, 3}, {}};
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(pillarOnFloor().triangles, grid)), "");
    resetAllPathMaps();
    initSinCosTables();
    initTexture();
    setRandomSeed(2026);
    crtSrand(2026);
    gGame.frameTime = 1.0f / 30.0f;
    addCamera("pillar"); // at (0, 2, -10) looking along +z at the pillar
    C3DSCamera& camera = set->cameras[0];
    camera.viewMatrix[0] = camera.viewMatrix[4] = camera.viewMatrix[8] = 1.0f;
    camera.ambient = 0.25f;
    set->setSunlight(0.4f, -1.0f, 0.6f, 0.8f);
    CTestCarriedProp corners[4];
    const CVector at[4] = {{4, 0, -4}, {4, 0, 4}, {-4, 0, 4}, {-4, 0, -4}};
    for (int i = 0; i < 4; ++i)
        corners[i].position = at[i];
    CTestWalker man;
    std::snprintf(man.name, sizeof man.name, "walker");
    man.position = CVector(-4, 0, -4);
    man.radius = 0.8f;
    man.collisionTop = 6.0f;
    man.updateOrientation();
    man.setCharacterModel("boxman.dfm", "");
    man.modelInstance.setMotionByName("walk", 0.0f);
    add(&man);
    set->characters.actors[set->characters.count++] = &man;

    gGame.shadowFlag = 0;
    set->initScene();
    set->setCameraView(0);
    int next = 0, reached = 0;
    man.walkTo(&corners[next], 1.0f, kWalkFar);
    man.setWalkTimeout(20.0f);
    const struct {
        int frame;
        const char* golden;
    } shots[] = {{45, "character_pillar_a32"}, {180, "character_pillar_b32"}}; // side on, then facing us
    for (int frame = 1; frame <= 300; ++frame) {
        set->process();
        // The cylinder stays clear of the pillar's box (-1..1 in x and z).
        const float dx = std::max(std::fabs(man.position.x) - 1.0f, 0.0f);
        const float dz = std::max(std::fabs(man.position.z) - 1.0f, 0.0f);
        ASSERT_GT(std::sqrt(dx * dx + dz * dz), 0.8f - 0.02f) << "frame " << frame;
        if (man.hasReachedDest()) {
            ++reached;
            next = (next + 1) % 4;
            man.walkTo(&corners[next], 1.0f, kWalkFar);
            man.setWalkTimeout(20.0f);
        }
        set->render();
        for (const auto& shot : shots)
            if (frame == shot.frame) {
                EXPECT_EQ(man.renderedThisFrame, 1) << frame;
                compareFrame(shot.golden);
            }
    }
    set->releaseScene();
    // The square is 32 units round: walking and running, at least one lap in the 10 s.
    EXPECT_GE(reached, 4);
    EXPECT_NEAR(man.position.y, 0.0f, 0.05f);
}

TEST_F(CharacterPillar, ABoxManWalksTheCornersRoundThePillar) {
    // A child started afresh (not forked from this process), so it sees no state the tests before it left.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            walkRoundThePillar();
            std::exit(HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
