// The flame thrower at 32 frames a second, fire then process each frame: fuel by the burst and by the
// quarter second, three flames a pull, the hiss started once a burst and stopped when the burst ends.
#include "core/fire/fire.h"
#include "core/items/flame_thrower.h"
#include "tests/core/items/fire_weapon_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr float kStep = 1.0f / 32.0f;

using FlameThrower = FireWeaponWorld;

// Holds the trigger for `frames` frames, then releases it for one.
int spray(CFlameThrower* gun, int frames) {
    int fired = 0;
    for (int f = 0; f < frames; ++f) {
        fired += gun->fire();
        gun->process(kStep);
    }
    gun->process(kStep);
    return fired;
}

TEST_F(FlameThrower, FuelIsOneUnitABurstAndOneEachQuarterSecondAfter) {
    const struct { int frames, cost; } cases[] = {{1, 1}, {8, 1}, {9, 2}, {32, 4}, {33, 5}, {64, 8}, {65, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        CFlameThrower* gun = weapon<CFlameThrower>(20);
        EXPECT_EQ(spray(gun, c.frames), c.frames);
        EXPECT_EQ(gun->ammoCount, 20 - c.cost);
        gun->position.x += 10.0f;
    }
}

TEST_F(FlameThrower, EachPullThrowsThreeFlamesFromTheMuzzle) {
    CFlameThrower* gun = weapon<CFlameThrower>(20);
    const int before = gFlamePool.next;
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(gFlamePool.next - before, 3);
}

TEST_F(FlameThrower, TheLastUnitStartsABurstThatEmptiesItAndNeverGoesBelowZero) {
    CFlameThrower* gun = weapon<CFlameThrower>(1);
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(gun->ammoCount, 0);
    gun->process(kStep);
    for (int f = 0; f < 40; ++f) {
        EXPECT_EQ(gun->fire(), 0) << f;
        gun->process(kStep);
        EXPECT_EQ(gun->ammoCount, 0);
    }
    // A burst that runs dry between the quarter seconds.
    gun->ammoCount = 2;
    for (int f = 0; f < 40; ++f) {
        gun->fire();
        gun->process(kStep);
        EXPECT_GE(gun->ammoCount, 0);
    }
    EXPECT_EQ(gun->ammoCount, 0);
    EXPECT_EQ(gun->fire(), 0);
}

TEST_F(FlameThrower, TheHissStartsWithTheBurstAndAFrameWithoutFireEndsIt) {
    CFlameThrower* gun = weapon<CFlameThrower>(20);
    gun->process(kStep);
    EXPECT_TRUE(sounds.empty()) << "idle: silent";
    gun->fire();
    gun->process(kStep);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0], "fl-throw.wav");
    EXPECT_EQ(gun->firedLastFrame, 1);
    EXPECT_EQ(gun->firing, 0);
    gun->loopSfx = 77; // a hiss playing
    gun->process(kStep);
    EXPECT_EQ(gun->loopSfx, 0u);
    EXPECT_EQ(gun->firedLastFrame, 0);
    EXPECT_EQ(gun->getShotDamage() >= 150.0f, true);
    gun->ammoType = 6;
    EXPECT_EQ(gun->getShotDamage(), 0.0f);
}

} // namespace
