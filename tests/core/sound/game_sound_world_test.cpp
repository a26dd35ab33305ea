// The game's sound world answers from the loaded set: its geometry name, train flag, rooms, the water's
// visible area, and the current camera's view and depth.
#include "core/set/water.h"
#include "core/sound/sound_world.h"
#include "tests/core/set/set_frame_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class GameSoundWorld : public SetFrameTest {
  protected:
    CSoundWorld* world = gameSoundWorld();
    float savedWaterArea = gWater.visibleArea;
    void TearDown() override {
        gWater.visibleArea = savedWaterArea;
        set->releaseScene();
        SetFrameTest::TearDown();
    }
};

TEST_F(GameSoundWorld, TheSetsNameFlagsRoomsAndWater) {
    std::strcpy(set->geometryName, "NDUN2.GEO");
    set->trainGroundOn = 1;
    set->defaultRoomType = 4;
    set->roomCount = 1;
    set->rooms[0].centre = CVector(10, 0, 0);
    set->rooms[0].halfExtents = CVector(2, 2, 2);
    set->rooms[0].orientation = CMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    set->rooms[0].value = 9;
    gWater.visibleArea = 2048.0f;
    EXPECT_STREQ(world->setName(), "NDUN2.GEO");
    EXPECT_EQ(world->isTrainSet(), 1);
    EXPECT_EQ(world->roomTypeAt(CVector(11, 1, -1)), 9);
    EXPECT_EQ(world->roomTypeAt(CVector(13, 0, 0)), 4);
    EXPECT_EQ(world->waterValue(), 2048.0f);
    EXPECT_EQ(world->setSource(), static_cast<void*>(set.get()));
}

TEST_F(GameSoundWorld, NoCameraShownGivesNoViewAndNoPoints) {
    CVector at(5, 5, 5);
    float rows[9] = {};
    EXPECT_EQ(world->currentCameraIndex(), -1);
    EXPECT_FALSE(world->cameraView(&at, rows));
    EXPECT_FALSE(world->cameraPointAt(160, 120, &at));
}

// The camera at (0, 2, -10) looking down +z; a pixel where nothing was drawn gives no world point.
TEST_F(GameSoundWorld, TheCurrentCamerasViewAndTheBackground) {
    addCamera("hall");
    set->initScene();
    set->setCameraView(0);
    EXPECT_EQ(world->currentCameraIndex(), 0);
    CVector at;
    float rows[9];
    ASSERT_TRUE(world->cameraView(&at, rows));
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, -10.0f, 1e-4f);
    const float expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // right, up, front
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rows[i], expected[i], 1e-4f) << i;

    const int cx = target.width() / 2, cy = target.height() / 2;
    FrameBuffer.zRows[cy][cx + 1] = 0; // nothing drawn: the background
    CVector point;
    EXPECT_FALSE(world->cameraPointAt(cx + 1, cy, &point));
}

} // namespace
