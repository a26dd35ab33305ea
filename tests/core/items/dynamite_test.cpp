// Dynamite: the fuse's states over its 3.5 s, the throw into the toss effect, the fuse-end sparks thinning
// out as the fuse burns down, and the relit fuse's hiss through the real sound core.
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/dynamite.h"
#include "core/math/random.h"
#include "tests/core/items/fire_weapon_world.h"

#include <gtest/gtest.h>

namespace {

constexpr float kStep = 1.0f / 32.0f;

using Dynamite = FireWeaponWorld;

TEST_F(Dynamite, TheFuseBurnsFromThreeAndAHalfSecondsDownToZeroAndStays) {
    CDynamite* stick = weapon<CDynamite>(3);
    EXPECT_EQ(stick->fuseTime, -1.0f);
    EXPECT_EQ(CDynamite::isFuseOut(stick), 0);
    EXPECT_EQ(CDynamite::isFuseBurning(stick), 0);
    stick->process(kStep);
    EXPECT_EQ(stick->fuseTime, -1.0f) << "an unlit fuse does not burn";
    CDynamite::lightFuse(stick);
    EXPECT_EQ(stick->fuseTime, 3.5f);
    EXPECT_EQ(sounds, std::vector<std::string>{"fuse.wav"});
    int burningFrames = 0;
    for (int frame = 0; frame < 5 * 32; ++frame) {
        EXPECT_FALSE(CDynamite::isFuseOut(stick) && CDynamite::isFuseBurning(stick)) << frame;
        burningFrames += CDynamite::isFuseBurning(stick);
        stick->process(kStep);
        EXPECT_GE(stick->fuseTime, 0.0f);
    }
    EXPECT_EQ(burningFrames, 112) << "3.5 s at 32 frames a second";
    EXPECT_EQ(stick->fuseTime, 0.0f);
    EXPECT_EQ(CDynamite::isFuseOut(stick), 1);
    EXPECT_EQ(CDynamite::isFuseBurning(stick), 0);
    EXPECT_EQ(stick->fuseSfx, 0u);
}

TEST_F(Dynamite, AStickThrownASecondAfterLightingFliesTheRestOfTheFuseWithItsHiss) {
    CDynamite* stick = weapon<CDynamite>(3);
    CDynamite::lightFuse(stick);
    stick->fuseSfx = 4321; // the hiss the toss takes over
    for (int frame = 0; frame < 32; ++frame)
        stick->process(kStep);
    stick->throwVelocity = CVector(0.0f, 4.0f, 10.0f);
    const int before = gTossPool.next;
    EXPECT_EQ(stick->fire(), 1);
    ASSERT_EQ(gTossPool.next, before + 1);
    const CToss& toss = gTossPool.records[before];
    EXPECT_NEAR(toss.fuse, 2.5f, 1e-4f);
    EXPECT_EQ(toss.sound, 4321u);
    EXPECT_NEAR(toss.body.position.z, stick->position.z, 0.5f);
    EXPECT_EQ(stick->ammoCount, 2);
    EXPECT_EQ(stick->fuseTime, -1.0f);
    EXPECT_EQ(stick->fuseSfx, 0u);
    EXPECT_EQ(stick->throwVelocity.length(), 0.0f);
}

TEST_F(Dynamite, WithNoSticksLeftFireLeavesTheFuseAlone) {
    CDynamite* stick = weapon<CDynamite>(0);
    CDynamite::lightFuse(stick);
    const int before = gTossPool.next;
    EXPECT_EQ(stick->fire(), 0);
    EXPECT_EQ(stick->fuseTime, 3.5f);
    EXPECT_EQ(gTossPool.next, before);
}

TEST_F(Dynamite, SparksComeAboutFiveASecondAtFirstAndAlmostNoneAtTheEnd) {
    gGame.inSimulate = 1;
    setRandomSeed(12345);
    CDynamite* stick = weapon<CDynamite>(1);
    const struct {
        float fuse;
        int low, high;
    } cases[] = {
        // 2000 frames: p = dt x 5 x (fuse - dt) / 3.5 = 0.155 at first (about 310), 0.0031 at 0.1 s (about
        // 6).
        {3.5f, 250, 370},
        {0.1f, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuse);
        int sparks = 0;
        for (int trial = 0; trial < 2000; ++trial) {
            stick->fuseTime = c.fuse;
            const int before = gSparkPool.next;
            stick->process(kStep);
            sparks += gSparkPool.next != before;
        }
        EXPECT_GE(sparks, c.low);
        EXPECT_LE(sparks, c.high);
    }
    gGame.inSimulate = 0;
    // A spark starts at the fuse end: the middle of the stick's front face (the model's box is in 1/256ths).
    gFire.reset();
    for (int trial = 0; trial < 100 && gSparkPool.next == 0; ++trial) {
        stick->fuseTime = 3.5f;
        stick->process(kStep);
    }
    ASSERT_GT(gSparkPool.next, 0);
    EXPECT_NEAR(gSparkPool.records[0].position.z, stick->position.z + 0.3f, 0.01f);
    EXPECT_NEAR(gSparkPool.records[0].position.y, stick->position.y + 0.05f, 0.01f);
}

} // namespace
