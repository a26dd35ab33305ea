// The effect pools' world services by default: a shake goes to the set's view camera (also from an event
// statement), and on a train set loose smoke is carried along by the passing ground.
#include "core/camera/camera.h"
#include "core/event/event_context.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/game/game.h"
#include "core/set/train_ground.h"

#include <gtest/gtest.h>

namespace {

TEST(FireWorld, ShakesGoToTheViewCamera) {
    const SScreenShake saved = gScreenShake;
    const struct {
        bool fromEvent;
        float amplitude, attack, sustain, decay;
        int32_t phase;
    } cases[] = {
        {false, 100.0f, 0.0f, 0.0f, 1.0f, 2}, // a fireball's burst
        {true, 2.0f, 0.5f, 1.0f, 0.25f, 0},   // shakeScreen(2, 0.5, 1, 0.25)
        {true, 3.0f, 0.0f, 1.5f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        gScreenShake = SScreenShake();
        if (c.fromEvent)
            gameEventContext()->shakeScreen(c.amplitude, c.attack, c.sustain, c.decay);
        else
            gFireWorld.shakeScreen(c.amplitude, c.attack, c.sustain, c.decay);
        EXPECT_EQ(gScreenShake.amplitude, static_cast<int32_t>(c.amplitude * 65536));
        EXPECT_EQ(gScreenShake.attackTime, static_cast<int32_t>(c.attack * 65536));
        EXPECT_EQ(gScreenShake.sustainTime, static_cast<int32_t>(c.sustain * 65536));
        EXPECT_EQ(gScreenShake.decayTime, static_cast<int32_t>(c.decay * 65536));
        EXPECT_EQ(gScreenShake.phase, c.phase);
    }
    gScreenShake = saved;
}

TEST(FireWorld, TheTrainGroundCarriesSmokeAlong) {
    const STrainGround saved = gTrainGround;
    const float savedFrameTime = gGame.frameTime;
    gGame.frameTime = 0.1f;
    for (int active = 0; active < 2; ++active) {
        gTrainGround.trainGroundActive = active;
        // 25200 fixed units a second: 98.4375 world units along +z.
        EXPECT_EQ(gFireWorld.trainVelocity(), CVector(0, 0, active ? 98.4375f : 0.0f));
        CSmokeParticle puff;
        puff.start(CVector(0, 0, 0), 0.5f, nullptr, 0xFFFF);
        puff.process();
        // Besides the wander of at most one unit a second either way.
        EXPECT_NEAR(puff.position.z, active ? 9.84375f : 0.0f, 0.1f + 1e-4f);
    }
    gTrainGround = saved;
    gGame.frameTime = savedFrameTime;
}

} // namespace
