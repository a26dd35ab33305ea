// A body part thrown or swung deals the base actor's blow with an amount of its own and a small
// per-weapon factor; a carried part names its carrier.
#include "core/actor/damage_info.h"
#include "core/game/game.h"
#include "core/items/body_part.h"
#include "core/math/random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(BodyPartDamage, TheBaseRecordWithAnAmountFrom5To15AndAFactorOf002) {
    // Blows are dealt inside the simulation step, where draws come from the seeded generator.
    const int savedInSimulate = gGame.inSimulate;
    const uint32_t savedSeed = gRandomSeed;
    gGame.inSimulate = 1;
    CBodyPart carrier;
    CBodyPart part;
    part.pickedUp(&carrier);
    float lowest = 100.0f, highest = 0.0f;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        setRandomSeed(seed);
        SDamageInfo info;
        part.getDamageInfo(0, &info, nullptr);
        ASSERT_GE(info.amount, 5.0f) << seed;
        ASSERT_LE(info.amount, 15.0f) << seed;
        lowest = std::min(lowest, info.amount);
        highest = std::max(highest, info.amount);
        EXPECT_FLOAT_EQ(info.factor, 0.02f);
        EXPECT_FLOAT_EQ(info.bloodFactor, 0.4f);
        EXPECT_EQ(info.kind, 103);
        EXPECT_EQ(info.attacker.get(), &part);
        EXPECT_EQ(info.attackerCarrier.get(), &carrier);
    }
    // Drawn, not fixed: the whole range is used.
    EXPECT_LT(lowest, 6.0f);
    EXPECT_GT(highest, 14.0f);
    // The same seed gives the same blow (network games replay it).
    SDamageInfo a, b;
    setRandomSeed(77);
    part.getDamageInfo(0, &a, nullptr);
    setRandomSeed(77);
    part.getDamageInfo(0, &b, nullptr);
    EXPECT_EQ(a.amount, b.amount);
    part.dropped(nullptr);
    gGame.inSimulate = savedInSimulate;
    gRandomSeed = savedSeed;
}

} // namespace
