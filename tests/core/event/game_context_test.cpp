#include "core/base/console.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/mission/mission.h"
#include "engine/file/data_path.h"
#include "tests/fixtures/event_context.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

#include "core/set/weather.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A box prop that binds no model when warped into another set.
class CModelFreeCrate : public CBoxActor {
  public:
    void setup() override { CVantorActor::setup(); }
};

// The game's context: what exists is real, every other operation traces its seam and answers neutrally.
class GameContextTest : public ::testing::Test, protected EventTestBase {
  protected:
    GameContextTest() {
        std::snprintf(crate->name, sizeof crate->name, "%s", "Crate");
        gate = types.addActor("Gate", {"CDoor"}, false);
        gate->setIndex = 3;
        gate->position = CVector{7.0f, 1.0f, 9.0f};
        gSit.addActor(crate);
        gSit.addActor(gate);
        setEventContext(nullptr);
    }
    ~GameContextTest() override {
        gSit.removeActor(crate);
        gSit.removeActor(gate);
        gGame.pendingPicture[0] = 0;
        gGame.pictureWidth = gGame.pictureHeight = 0;
        gGame.pictureTime = 0.0f;
    }
    // The stderr text of running a statement list.
    std::string run(const char* statements) {
        ::testing::internal::CaptureStderr();
        gEventList.runScript(statements);
        return ::testing::internal::GetCapturedStderr();
    }
    CRecordingContext types; // only its class records and actors are used; the game context is installed
    std::unique_ptr<CBoxActor> crateActor = std::make_unique<CModelFreeCrate>();
    CBoxActor* crate = crateActor.get();
    CTestActor* gate;
};

TEST_F(GameContextTest, ActorsMoveAndLeaveForReal) {
    ASSERT_EQ(eventContext(), gameEventContext());
    crate->loopSfxHandle = 0x1234; // a sound that has ended: stopping it is harmless
    crate->pushSfxHandle = 0x5678;
    run("deleteActor(Crate); warpTo(crate, 1, 2, 3, 0.5)");
    EXPECT_EQ(crate->wasCreated, 2);
    EXPECT_EQ(crate->loopSfxHandle, 0) << "the deleted prop's sounds are stopped";
    EXPECT_EQ(crate->pushSfxHandle, 0);
    EXPECT_EQ(crate->position, (CVector{1.0f, 2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(crate->orient.y, 0.5f);
    run("warpTo(Crate, Gate)");
    EXPECT_EQ(crate->setIndex, 3);
    EXPECT_EQ(crate->position, gate->position);
    EXPECT_EQ(gate->wasCreated, 0);
}

TEST_F(GameContextTest, SeamsAnswerNeutrally) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gEventList.testCondition("isCurrentCamera(cam1) | isDead(Nobody)"), 0);
    EXPECT_EQ(gEventList.testCondition("isBroken(@glass) | exists($) | isFadeFinished()"), 1); // no fade runs
    std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("[seam] event list: current camera name"), std::string::npos) << trace;
    // "$" is the mission's local hero, no seam (none here).
    EXPECT_EQ(trace.find("[seam] event list: local hero"), std::string::npos) << trace;
    bool printed = false;
    for (int row = 0; row < gConsole->rows; ++row)
        printed |=
            std::string(gConsole->text + row * kConsoleMaxColumns) == "Actor \"Nobody\" does not exist.";
    EXPECT_TRUE(printed);
    trace = run("setWeather(rain); switchCamera(cam1)");
    EXPECT_NE(trace.find("[seam] event list: camera exists"), std::string::npos) << trace;
    EXPECT_EQ(gWeather.mode, eWeatherRain) << "the weather takes the statement's mode";
    gWeather.setWeatherMode(eWeatherNone);
}

TEST_F(GameContextTest, BitmapsComeThroughTheFileLayer) {
    CTempTree tree;
    installFileHooks();
    clearDataPathCache();
    tree.write("art/Card.raw", "123456");
    run("displayBitmap(card.raw, 3, 2, 4)");
    EXPECT_STREQ(gGame.pendingPicture, "card.raw");
    EXPECT_EQ(gGame.pictureWidth, 3);
    EXPECT_EQ(gGame.pictureHeight, 2);
    EXPECT_FLOAT_EQ(gGame.pictureTime, 4.0f);
    tree.write("secret.raw", "123456");
    EXPECT_STREQ(checkStatements("displayBitmap(..\\secret.raw, 3, 2)"), "Bitmap doesn't exist");
    EXPECT_STREQ(checkStatements("displayBitmap(card.raw, 2, 2)"),
                 "Bitmap file size does not match specified dimensions");
    clearDataPathCache();
}

} // namespace
