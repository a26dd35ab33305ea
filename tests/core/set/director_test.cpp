// The virtual director over fake pixel scores: keeping and losing the view in mode 0, the recently-left
// factor, ties, holds and their cancel, the hero outside every box; director boxes grouped through
// chained overlaps and crossing edges; the thumbnail cache written, read back and rebuilt when stale.
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "core/set/director.h"
#include "core/set/set.h"
#include "core/set/zthumb.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

float gRaw[4];
std::vector<int> gShown;
int gRendered = 0;

const SDirectorServices kFakes = {
    [](CVantorSet* set, int camera) {
        gShown.push_back(camera);
        // The bookkeeping of a camera change, without drawing.
        if (camera != set->currentCamera) set->previousCamera = set->currentCamera;
        set->currentCamera = camera;
        set->recentCameraTimer = 0.5f;
    },
    [](CZThumb* thumb, int camera) {
        ++gRendered;
        for (int i = 0; i < kZThumbWidth * kZThumbHeight; ++i)
            thumb->depth[i] = camera * 100000 + i;
    },
    [](CVantorSet*, int camera, CVantorActor*) { return gRaw[camera]; },
};

SVDBox box(const CVector& centre, const CVector& half) {
    SVDBox b;
    b.centre = centre;
    b.halfExtents = half;
    b.orientation.fromEulerAngles(CVector(0, 0, 0));
    return b;
}

class Director : public ::testing::Test {
  protected:
    std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    CVantorActor hero;
    float savedFrameTime = gGame.frameTime;
    void SetUp() override {
        gDirectorServices = kFakes;
        gDirector = SDirectorState();
        gShown.clear();
        gRendered = 0;
        gGame.frameTime = 0.02f;
        set->cameraCount = 3;
        for (int i = 0; i < 3; ++i) {
            C3DSCamera& c = set->cameras[i];
            c.enabled = 1;
            c.position = CVector(10.0f * static_cast<float>(i), 5, 0);
            c.viewBoxMin = CVector(-1000, -1000, -1000);
            c.viewBoxMax = CVector(1000, 1000, 1000);
            c.directorGroup = -1;
            gRaw[i] = 0;
        }
        hero.position = CVector(0, 0, 20);
    }
    void TearDown() override {
        gDirectorServices = defaultDirectorServices();
        gGame.frameTime = savedFrameTime;
    }
    void raw(float a, float b, float c) {
        gRaw[0] = a;
        gRaw[1] = b;
        gRaw[2] = c;
    }
};

TEST_F(Director, TheCurrentCameraKeepsTheViewUntilOutscoredThreeTimes) {
    raw(100, 50, 0);
    EXPECT_EQ(set->chooseCamera(&hero, 1), 1);
    EXPECT_EQ(set->currentCamera, 0);
    const struct {
        float other;
        int switched;
    } cases[] = {{250, 0}, {300, 0}, {301, 1}};
    for (const auto& c : cases) {
        set->currentCamera = 0;
        set->previousCamera = -1;
        raw(100, c.other, 0);
        EXPECT_EQ(set->chooseCamera(&hero, 0), c.switched) << c.other;
        EXPECT_EQ(set->currentCamera, c.switched ? 1 : 0) << c.other;
    }
    // Just after the switch the camera left (0) is worth a fifth; the new one (1) three times.
    ASSERT_EQ(set->previousCamera, 0);
    for (const auto& [left, switched] : std::vector<std::pair<float, int>>{{1499, 0}, {1501, 1}}) {
        set->currentCamera = 1;
        set->previousCamera = 0;
        set->recentCameraTimer = 0.5f;
        raw(left, 100, 0);
        EXPECT_EQ(set->chooseCamera(&hero, 0), switched) << left;
    }
    // Once the recently-left timer has run out, the factor goes.
    set->currentCamera = 1;
    set->previousCamera = 0;
    set->recentCameraTimer = 0.01f;
    raw(301, 100, 0);
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1);
    EXPECT_EQ(set->currentCamera, 0);
}

TEST_F(Director, TiesKeepTheEarlierCameraAndAStartWithoutAHeroShowsCameraZero) {
    raw(0, 50, 50);
    EXPECT_EQ(set->chooseCamera(&hero, 1), 1);
    EXPECT_EQ(set->currentCamera, 1);
    auto fresh = std::make_unique<CVantorSet>();
    fresh->cameraCount = 2;
    EXPECT_EQ(fresh->chooseCamera(nullptr, 0), 1);
    EXPECT_EQ(fresh->currentCamera, 0);
    // Mode 2 takes the best camera even when it scores nothing.
    raw(0, 0, 0);
    set->currentCamera = 2;
    EXPECT_EQ(set->chooseCamera(&hero, 2), 1);
    EXPECT_EQ(set->currentCamera, 0);
    // Far, disabled or out of the view box: no score asked for.
    raw(500, 500, 500);
    set->cameras[0].enabled = 0;
    set->cameras[1].position = CVector(0, 0, 221);
    set->cameras[2].viewBoxMax = CVector(-900, -900, -900);
    EXPECT_FLOAT_EQ(scoreCamera(set.get(), 0, &hero, 7), 0);
    EXPECT_FLOAT_EQ(scoreCamera(set.get(), 1, &hero, 7), 0);
    EXPECT_FLOAT_EQ(scoreCamera(set.get(), 2, &hero, 7), 0);
}

TEST_F(Director, AHoldKeepsItsCameraUntilItEndsOrIsCancelled) {
    raw(100, 0, 0);
    set->chooseCamera(&hero, 1);
    set->switchCamera(2, 3.0f);
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1);
    EXPECT_EQ(set->currentCamera, 2);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_EQ(set->chooseCamera(&hero, 1), 0) << frame; // 2 s of 3: still held
    set->cancelCameraHold();
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1);
    EXPECT_EQ(set->currentCamera, 0);
    EXPECT_LE(set->holdTime, 0);
    // A hold runs out by itself too.
    set->switchCamera(1, 0.05f);
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1);
    EXPECT_EQ(set->currentCamera, 1);
    set->chooseCamera(&hero, 0);
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1); // 0.06 s: a full pass
    EXPECT_EQ(set->currentCamera, 0);
}

TEST_F(Director, OutsideEveryBoxOnlyCamerasOutsideCompeteAndTheMoonComesOn) {
    set->directorBoxCount = 1;
    set->directorBoxes[0] = box(CVector(5, 5, 0), CVector(8, 8, 8)); // holds cameras 0 and 1
    set->groupDirectorBoxes();
    EXPECT_EQ(set->cameras[0].directorGroup, 0);
    EXPECT_EQ(set->cameras[1].directorGroup, 0);
    EXPECT_EQ(set->cameras[2].directorGroup, -1);
    raw(900, 800, 1);
    EXPECT_EQ(set->chooseCamera(&hero, 1), 1);
    EXPECT_EQ(set->currentCamera, 2);
    EXPECT_EQ(set->moonOn, 1);
    EXPECT_FLOAT_EQ(gDirector.scores[0], -99999.9f);
    // The hero walks into the box (raised by 3 for the test): a new group, a full pass.
    hero.position = CVector(5, -2, 0);
    EXPECT_EQ(set->chooseCamera(&hero, 0), 1);
    EXPECT_EQ(set->currentCamera, 0);
    EXPECT_EQ(set->moonOn, 0);
}

TEST(DirectorBoxes, ChainedAndCrossingOverlapsJoinOneGroup) {
    auto set = std::make_unique<CVantorSet>();
    const SVDBox boxes[] = {
        box(CVector(0, 0, 0), CVector(2, 2, 2)),   // 0
        box(CVector(50, 0, 0), CVector(2, 2, 2)),  // 1: alone
        box(CVector(3, 0, 0), CVector(2, 2, 2)),   // 2: overlaps 0
        box(CVector(6, 0, 0), CVector(2, 2, 2)),   // 3: overlaps 2 only
        box(CVector(50, 0, 0), CVector(10, 1, 1)), // 4: crosses 5 without a corner inside it
        box(CVector(50, 0, 0), CVector(1, 10, 1)), // 5
    };
    set->directorBoxCount = 6;
    for (int i = 0; i < 6; ++i)
        set->directorBoxes[i] = boxes[i];
    set->groupDirectorBoxes();
    const int expected[] = {0, 1, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(set->directorBoxRoot(i), expected[i]) << i;
    EXPECT_FALSE(directorBoxesOverlap(boxes[0], boxes[3]));
    EXPECT_TRUE(directorBoxesOverlap(boxes[4], boxes[5]));
    EXPECT_EQ(set->getDirectorGroup(CVector(7.5f, 0, 0)), 0);
    EXPECT_EQ(set->getDirectorGroup(CVector(50, 9, 0)), 1);
    EXPECT_EQ(set->getDirectorGroup(CVector(30, 0, 0)), -1);
    // The lookup flattens the path it walked.
    EXPECT_EQ(set->directorBoxes[3].value, 0);
}

class ZThumbFile : public Director {
  protected:
    void SetUp() override {
        Director::SetUp();
        installFileHooks();
        gConsole->clear();
    }
};

TEST_F(ZThumbFile, AMissingFileIsWrittenAndThenReadAStaleOneIsRebuilt) {
    CTempTree tree;
    tree.write("data/keep.txt", "x");
    set->loadZThumbs("room.zth");
    EXPECT_EQ(gRendered, 3);
    ASSERT_TRUE(tree.exists("data/room.zth"));
    const std::string bytes = tree.read("data/room.zth");
    ASSERT_EQ(bytes.size(), 12288u * 3);
    // Camera 1's value 7 (100007) little-endian at its 8th entry.
    EXPECT_EQ(static_cast<uint8_t>(bytes[12288 + 28]), 0xA7);
    EXPECT_EQ(static_cast<uint8_t>(bytes[12288 + 29]), 0x86);
    EXPECT_EQ(static_cast<uint8_t>(bytes[12288 + 30]), 0x01);
    EXPECT_FLOAT_EQ(gZThumbs[0].fieldOfView, set->cameras[0].fieldOfView / 18);

    set->loadZThumbs("room.zth");
    EXPECT_EQ(gRendered, 3); // read, not rendered
    EXPECT_EQ(gZThumbs[2].depth[5], 200005);

    set->cameraCount = 2; // the file now holds one camera too many
    set->loadZThumbs("room.zth");
    EXPECT_EQ(gRendered, 5);
    EXPECT_TRUE(consoleShows("Stale thumbnail file room.zth")) << consoleText();
    EXPECT_EQ(tree.read("data/room.zth").size(), 12288u * 2);

    for (const char* bad : {"..\\room.zth", "sub/room.zth", "", "c:room.zth"}) {
        gConsole->clear();
        set->loadZThumbs(bad);
        EXPECT_TRUE(consoleShows("is not a plain name")) << bad;
    }
    EXPECT_FALSE(tree.exists("sub"));
    freeZThumbs();
}

TEST(ZThumbBytes, OnlyTheExactSizeReads) {
    std::string error;
    const std::string two(12288 * 2, '\x01');
    const struct {
        size_t size;
        int cameras;
        bool ok;
    } cases[] = {{12288 * 2, 2, true},
                 {12288 * 2 - 1, 2, false},
                 {12288 * 2, 3, false},
                 {0, 0, true},
                 {12288 * 2, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(readZThumbBytes(reinterpret_cast<const uint8_t*>(two.data()), c.size, c.cameras, &error),
                  c.ok)
            << c.size << " " << c.cameras;
    EXPECT_EQ(gZThumbs[1].depth[0], 0x01010101);
    freeZThumbs();
}

} // namespace
