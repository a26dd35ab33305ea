// Simulated boxes: free boxes fall from their set-up, triggered ones wait for their condition and start
// with their velocities turned into the world, the developer's respawn key, and the block at every version.
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/game/game.h"
#include "core/items/sim_box.h"
#include "support/stream/stream.h"
#include "tests/core/items/box_world.h"
#include "tests/fixtures/box_props.h"
#include "wincore/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs simulated boxes through frames and single process() calls to check when they begin to move
// and with what velocities. box() builds a box of type 0, which is free from setup(), or type 1,
// which waits until the persistent event it names is set in gEventList; started then keeps the
// start from happening twice. The respawn test steers the shared random generator to predict the
// new pose, and the last test reads the text block at versions 1 to 3 and compares saved texts.
constexpr float kPi = 3.14159265358979f;

class SimBoxes : public BoxWorld {
  protected:
    int savedDeveloperMode = 0;
    void SetUp() override {
        BoxWorld::SetUp();
        savedDeveloperMode = gGame.developerMode;
    }
    void TearDown() override {
        gGame.developerMode = savedDeveloperMode;
        // Key state and developer mode are global, so both are put back here for the tests that
        // follow, even when a test ends early.
        gKeyState->releaseKey(kSimBoxRespawnKey);
        BoxWorld::TearDown();
    }
    CSimBox* box(const char* name, int type, const CVector& at, float heading = 0.0f) {
        CSimBox* b = add<CSimBox>(name, at, heading);
        b->model.setModelName("chest.kfm");
        b->type = type;
        // Runs after the model and type are set. The trigger event isn't known yet: tests write
        // its name afterwards, before the first step.
        b->setup();
        return b;
    }
};

} // namespace

TEST_F(SimBoxes, AFreeBoxFallsFromItsSetUpATriggeredOneWaits) {
    CSimBox* free = box("Free", 0, {0, 10, 0});
    CSimBox* waiting = box("Waiting", 1, {5, 10, 0});
    std::strcpy(waiting->triggerEvent, "none");
    CSimBox* later = box("Later", 1, {-5, 10, 0});
    std::strcpy(later->triggerEvent, "go");
    for (int i = 0; i < 10; ++i)
        frame({free, waiting, later});
    EXPECT_LT(free->position.y, 10.0f);
    EXPECT_EQ(waiting->position.y, 10.0f) << "\"none\" never starts";
    EXPECT_EQ(later->position.y, 10.0f);
    EXPECT_EQ(later->started, 0);
    gEventList.setPersistentEvent("go", 1);
    // One frame both notices the event and begins the fall, so the box loses no frame between
    // them.
    frame({later});
    EXPECT_EQ(later->started, 1);
    EXPECT_LT(later->position.y, 10.0f) << "zero velocities: it simply falls";
}

TEST_F(SimBoxes, ATriggeredBoxStartsWithItsVelocitiesInItsOwnFrame) {
    CSimBox* b = box("Turned", 1, {0, 10, 0}, kPi / 2); // its +z looks along world +x
    std::strcpy(b->triggerEvent, "start");
    gEventList.setPersistentEvent("start", 1);
    // Given in the box's own axes; process() turns it by the heading.
    b->initialVelocity = CVector(0, 0, 5);
    b->initRotVel = CVector(1, 0, 0);
    // Worked: (0, 0, 5) turned a quarter turn about y is (5, 0, 0).
    b->process(0.0f);
    EXPECT_EQ(b->started, 1);
    EXPECT_NEAR(b->box.velocity.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b->box.velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(b->box.velocity.z, 0.0f, 1e-5f);
    // The spin is taken over unturned. Turned like the velocity, (1, 0, 0) would have become (0,
    // 0, -1).
    EXPECT_EQ(b->box.angularVelocity, CVector(1, 0, 0));
    // Once only.
    b->box.velocity = CVector(0, 0, 0);
    // The event is still set, so a second start would bring the 5 back.
    b->process(0.0f);
    EXPECT_EQ(b->box.velocity, CVector(0, 0, 0));
}

TEST_F(SimBoxes, TheRespawnKeyActsInDeveloperModeOnly) {
    for (int developer : {0, 1}) {
        gGame.developerMode = developer;
        CSimBox* b = box("Free", 0, {0, 10, 0});
        CSimBox* triggered = box("Triggered", 1, {5, 10, 0});
        for (int i = 0; i < 10; ++i)
            frame({b});
        ASSERT_LT(b->position.y, 10.0f);
        gKeyState->pressKey(kSimBoxRespawnKey);
        // The two draws are taken first and the seed is then set again, so process() draws the
        // same numbers. This holds only while it draws pitch before heading and nothing ahead of
        // them; b also has to be processed before the triggered box.
        crtSrand(7);
        const float r1 = static_cast<float>(crtRand()) / 32767.0f;
        const float r2 = static_cast<float>(crtRand()) / 32767.0f;
        crtSrand(7);
        b->process(0.0f);
        triggered->process(0.0f);
        gKeyState->releaseKey(kSimBoxRespawnKey);
        if (developer) {
            EXPECT_EQ(b->position, CVector(0, 10, 0));
            // Pitch from the first draw, heading from the second (kept in [-pi, pi]).
            EXPECT_NEAR(b->orient.x, (r1 - 0.5f) * kPi, 1e-5f);
            // The heading is compared by cosine and sine because the stored angle is wrapped: a
            // draw of 0.75 gives 3/2 pi, kept as -pi/2, which is the same direction but not the
            // same number.
            EXPECT_NEAR(std::cos(b->orient.y), std::cos(r2 * 2 * kPi), 1e-4f);
            EXPECT_NEAR(std::sin(b->orient.y), std::sin(r2 * 2 * kPi), 1e-4f);
        } else {
            EXPECT_LT(b->position.y, 10.0f);
        }
        EXPECT_EQ(triggered->position, CVector(5, 10, 0)) << "triggered boxes are never thrown again";
        // The next pass adds boxes with the same names at the same places, so this pair has to go
        // first.
        forget(b);
        forget(triggered);
    }
}

TEST(SimBoxBlock, EveryVersionRoundTrips) {
    for (int version = 1; version <= 3; ++version) {
        fixture::SSimBoxText text;
        text.version = version;
        text.weight = 40.0f;
        text.velocity[0] = 2.0f;
        text.type = 1;
        text.triggerEvent = "go";
        const std::string block = fixture::writeSimBoxBlock(text);
        CSimBox read;
        loadBlock(read, block, version);
        EXPECT_EQ(read.weight, 40.0f);
        // A version 1 box is a free box without start velocities.
        EXPECT_EQ(read.type, version >= 3 ? 1 : 0) << version;
        // Version 2 brings the velocities and the event name, version 3 the type. A version 2 box
        // therefore reads as free even though it carries a start velocity.
        EXPECT_EQ(read.initialVelocity.x, version >= 2 ? 2.0f : 0.0f) << version;
        EXPECT_STREQ(read.triggerEvent, version >= 2 ? "go" : "none") << version;
        std::strcpy(read.name, "Barrel");
        const std::string saved = savedBlock(read);
        CSimBox again;
        loadBlock(again, saved);
        // Comparing two saved texts covers every field that is written, without listing them: a
        // value lost or changed on loading makes the second text differ.
        EXPECT_EQ(savedBlock(again), saved) << version;
    }
}
