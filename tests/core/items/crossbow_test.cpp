// The crossbow: the string's frame over the cocking time, the bolt's flame, and where a stake goes: into
// characters (type 104, fire stakes setting them alight), through breaking panes, into everything else.
#include "core/fire/fire.h"
#include "core/items/crossbow.h"
#include "tests/core/items/fire_weapon_world.h"

#include <gtest/gtest.h>

namespace {

// Fires a loaded crossbow along +z at whatever a test has placed there, then reads the traces:
// damage records on characters, stakes left in the global pool, bullet holes, sounds and
// ammunition. Tests of the string and the bolt flame step process instead, which counts fireDelay
// down and decides whether the flame is lit.
class Crossbow : public FireWeaponWorld {
  protected:
    CShotNPC* target(float z) {
        CShotNPC* man = boxMan<CShotNPC>({0.0f, 0.0f, z});
        man->shootMe = 1;
        return man;
    }
    // Counts stakes stuck in props and walls; one that hits a character does not show up here.
    int stakes() const { return gStakePool.count; }
};

TEST_F(Crossbow, TheStringIsDrawnBackOverTheCockingTime) {
    CCrossbow* bow = weapon<CCrossbow>(20);
    ASSERT_EQ(bow->fire(), 1);
    EXPECT_FLOAT_EQ(bow->fireDelay, 0.666f);
    // The delay is 0.666, 0.333 and 0 at the three checks, because process runs after them.
    // Halfway through, 5.5 of the 11 frames shows as frame 5.
    const int expected[] = {0, 5, 11};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(CCrossbow::stringFrame(bow->fireDelay), expected[step]);
        EXPECT_EQ(bow->isReady(), step == 2 ? 1 : 0);
        bow->process(0.333f);
    }
}

TEST_F(Crossbow, TheBoltFlameShowsOnlyDrawnLoadedWithFireStakesAndCocked) {
    // Only the first row meets every condition. Each of the others breaks a single one: the weapon
    // state twice, then the ammunition, its type and the delay.
    const struct {
        int state, ammo, type;
        float delay;
        int lit;
    } cases[] = {
        {2, 3, 5, 0.0f, 1}, {0, 3, 5, 0.0f, 0}, {3, 3, 5, 0.0f, 0},
        {2, 0, 5, 0.0f, 0}, {2, 3, 1, 0.0f, 0}, {2, 3, 5, 0.5f, 0},
    };
    CCrossbow* bow = weapon<CCrossbow>(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.ammo << " " << c.type << " " << c.delay);
        bow->weaponState = c.state, bow->ammoCount = c.ammo, bow->ammoType = c.type;
        bow->fireDelay = c.delay + (c.delay > 0.0f ? 0.1f : 0.0f); // still above 0 after the frame
        // Made visible beforehand, so a 0 afterwards shows that process hid the flame.
        bow->boltFlame.visible = 1;
        bow->process(0.1f);
        EXPECT_EQ(bow->boltFlameLit, c.lit);
        EXPECT_EQ(bow->drawSecondPass, c.lit) << "the second pass follows the flame";
        if (!c.lit) {
            EXPECT_EQ(bow->boltFlame.visible, 0);
            EXPECT_EQ(bow->renderSecondPass(), 0);
        }
        // The flame follows the muzzle in the unlit rows as well.
        const CVector muzzle = bow->localToWorld(bow->getMuzzlePoint());
        EXPECT_NEAR((bow->boltFlame.position - muzzle).length(), 0.0f, 1e-4f);
    }
    EXPECT_FLOAT_EQ(bow->boltFlame.flameSize.x, 0.45f);
    EXPECT_FLOAT_EQ(bow->boltFlame.flameSize.y, 0.85f);
}

TEST_F(Crossbow, AFireStakeHitsABoxManWithAStakeAndSetsHimAlight) {
    CCrossbow* bow = weapon<CCrossbow>(4);
    bow->ammoType = 5;
    CShotNPC* man = target(6.0f);
    EXPECT_EQ(bow->fire(), 1);
    ASSERT_EQ(man->records.size(), 1u);
    const SDamageInfo& r = man->records[0];
    EXPECT_EQ(r.kind, 104);
    EXPECT_FLOAT_EQ(r.factor, 0.15f);
    EXPECT_EQ(r.effect, 5);
    // The amount varies from shot to shot, so only its range of 10 to 15 is checked.
    EXPECT_GE(r.amount, 10.0f);
    EXPECT_LE(r.amount, 15.0f);
    // The attacker on record is the weapon, not a character.
    EXPECT_EQ(r.attacker.get(), bow);
    EXPECT_GT(man->fireCount, 0) << "a fire stake lights him";
    EXPECT_EQ(stakes(), 0) << "the stake stays in him";
    EXPECT_EQ(bow->ammoCount, 3);
    EXPECT_EQ(sounds, std::vector<std::string>{"bow-!.wav"});
}

TEST_F(Crossbow, CratesAndCansTakeAStakeAndStayWhole) {
    for (const bool crate : {true, false}) {
        SCOPED_TRACE(crate ? "crate" : "can");
        // Clears what the crate's round left behind, as the can's round again expects exactly one
        // stake and no ignitions.
        gFire.reset();
        ignitions.clear();
        CCrossbow* bow = weapon<CCrossbow>(4);
        bow->ammoType = 5;
        // The two branches give pointers to different classes, so one is cast to the common base
        // for the conditional to have a type.
        CVantorActor* prop = crate ? static_cast<CVantorActor*>(place(new CRangeCrate({0.0f, 0.0f, 5.0f})))
                                   : place(new CRangeProp("CFlameCan", {0.0f, 0.0f, 5.0f}));
        EXPECT_EQ(bow->fire(), 1);
        EXPECT_EQ(stakes(), 1);
        // The face at 4.9; the stake's centre sits 0.7 back along its flight.
        EXPECT_NEAR(gStakePool.records[0].body.position.z, 4.2f, 1e-3f);
        if (crate) EXPECT_EQ(prop->wasCreated, 1) << "still whole";
        EXPECT_EQ(gSit.deleteCount, 0);
        EXPECT_TRUE(ignitions.empty());
        EXPECT_EQ(holes(), 0);
        // Moves the prop and the old crossbow aside, out of the line of fire of the next round.
        prop->position.x = bow->position.x = 100.0f;
        prop->updateOrientation();
    }
}

TEST_F(Crossbow, APaneBreaksAndTheStakeGoesOnIntoTheManBehind) {
    CCrossbow* bow = weapon<CCrossbow>(4);
    CRangePane* pane = place(new CRangePane({0.0f, 0.0f, 4.0f}));
    CShotNPC* man = target(8.0f);
    // One shot does both: the pane shatters without stopping the stake, which flies on to the man
    // 4 units behind it.
    EXPECT_EQ(bow->fire(), 1);
    EXPECT_EQ(pane->shattered, 1);
    EXPECT_EQ(man->records.size(), 1u);
}

TEST_F(Crossbow, AHeroAtPointBlankRefusesTheStake) {
    CCrossbow* bow = weapon<CCrossbow>(4);
    CShotHero* hero = boxMan<CShotHero>({0.0f, 0.0f, 1.5f});
    // A refused shot leaves no trace: no record, no delay, no stake and no sound, and the count is
    // back at 4.
    EXPECT_EQ(bow->fire(), 0);
    EXPECT_TRUE(hero->records.empty());
    EXPECT_EQ(bow->ammoCount, 4) << "the stake is given back";
    EXPECT_EQ(bow->fireDelay, 0.0f);
    EXPECT_EQ(stakes(), 0);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Crossbow, AnEmptyCrossbowIsSilentAndKeepsItsDelayAndFlame) {
    CCrossbow* bow = weapon<CCrossbow>(0);
    // Delay and flame start at values other than 0, so a fire() that reset either before finding
    // the crossbow empty would be noticed.
    bow->fireDelay = 0.2f;
    bow->boltFlameLit = 1;
    CShotNPC* man = target(5.0f);
    EXPECT_EQ(bow->fire(), 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(bow->fireDelay, 0.2f);
    EXPECT_EQ(bow->boltFlameLit, 1);
    EXPECT_TRUE(man->records.empty());
    EXPECT_EQ(stakes() + holes(), 0);
}

TEST_F(Crossbow, AStakeIntoTheWallStaysThere) {
    // Loaded with its last stake and with nothing placed in front, so the shot reaches the wall;
    // the stake stays there and makes no bullet hole.
    CCrossbow* bow = weapon<CCrossbow>(1);
    EXPECT_EQ(bow->fire(), 1);
    EXPECT_EQ(stakes(), 1);
    EXPECT_EQ(holes(), 0);
    EXPECT_EQ(bow->ammoCount, 0);
}

} // namespace
