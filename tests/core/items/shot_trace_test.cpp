// The revolver's shot through the range: what each kind of thing in the line of fire gets, where the trace
// ends and what the shot leaves (impact, flash, shell, sound), and the refused and empty shots.
#include "core/character/trigger.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/shot_trace.h"
#include "tests/core/items/gun_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Most of these tests line up a gun and its targets along z, pull the trigger once and read the
// traces left behind: damage records on each character, counts of holes, flashes and shells,
// recorded sounds and the ammunition. fire() answers 1 when a shot leaves the barrel and 0 when it
// is refused or the gun is empty. Tests that loop over cases keep one world for all rounds, so
// each round ends by moving its actors far off in x, out of the next line of fire.
class ShotTrace : public GunWorld {
  protected:
    // shootMe is what makes the man a valid target: without it, a man first in line makes fire()
    // return 0.
    CShotNPC* target(float z) {
        CShotNPC* man = boxMan<CShotNPC>({0.0f, 0.0f, z});
        man->shootMe = 1;
        return man;
    }
};

TEST_F(ShotTrace, ThreeCharactersInLineEachTakeAFreshHitAndTheWallTheImpact) {
    CGun* gun = weapon<CGun>(6);
    // The ammo type comes back as the effect of every damage record below.
    gun->ammoType = 3;
    CShotNPC* men[] = {target(5.0f), target(9.0f), target(13.0f)};
    EXPECT_EQ(gun->fire(), 1);
    // A set drops equal values, so three entries at the end prove that the damage is drawn anew
    // for each man and not once per shot.
    std::set<float> amounts;
    for (CShotNPC* man : men) {
        ASSERT_EQ(man->records.size(), 1u) << man->name;
        const SDamageInfo& r = man->records[0];
        EXPECT_GE(r.amount, 25.0f);
        EXPECT_LE(r.amount, 35.0f);
        amounts.insert(r.amount);
        EXPECT_GE(r.source, 0) << "the part the ray reports";
        EXPECT_EQ(r.effect, 3);
        EXPECT_EQ(r.factor, 0.0f);
        EXPECT_EQ(r.kind, 101);
        EXPECT_EQ(r.bloodFactor, 0.4f);
        EXPECT_NEAR(r.direction.x, 0.0f, 1e-4);
        EXPECT_NEAR(r.direction.y, 0.0f, 1e-4);
        // The direction is not a unit vector: it points along z with length 10.
        EXPECT_NEAR(r.direction.z, 10.0f, 1e-4);
        // The muzzle is 2 up (the box-man's chest), on his own centre line.
        EXPECT_NEAR(r.hitPoint.y, 2.0f, 1e-3);
        EXPECT_NEAR(r.hitPoint.x, 0.0f, 1e-3);
        // The men stand at z 5, 9 and 13, yet z is near 0 for each, so the hit point is relative
        // to the man struck and not a world position.
        EXPECT_NEAR(r.hitPoint.z, 0.0f, 0.2f);
        EXPECT_EQ(r.attacker.get(), gun);
    }
    EXPECT_EQ(amounts.size(), 3u) << "each hit draws its own damage";
    ASSERT_EQ(holes(), 1);
    EXPECT_NEAR(gBulletHolePool.records[0].position.z, kWallZ - 0.1f, 1e-3); // a hole stands 0.1 off its wall
    EXPECT_EQ(gun->ammoCount, 5);
    EXPECT_FLOAT_EQ(gun->fireDelay, 0.333f);
    EXPECT_EQ(flashes(), 1);
    EXPECT_EQ(shells(), 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"45.wav"});
}

// One shot makes at most four traces. With three men the fourth trace reaches the wall and leaves
// a hole; here the fourth man uses it up, so the wall stays unmarked.
TEST_F(ShotTrace, TheFourthCharacterTakesTheLastTraceAndNoImpactIsLeft) {
    CGun* gun = weapon<CGun>(6);
    CShotNPC* men[] = {target(4.0f), target(7.0f), target(10.0f), target(13.0f)};
    EXPECT_EQ(gun->fire(), 1);
    for (CShotNPC* man : men)
        EXPECT_EQ(man->records.size(), 1u) << man->name;
    EXPECT_EQ(holes(), 0);
}

TEST_F(ShotTrace, ACharacterThatIgnoresShotsFirstInLineRefusesTheShot) {
    for (int hero = 0; hero <= 1; ++hero) {
        SCOPED_TRACE(hero ? "hero" : "non-player character without shootMe");
        CGun* gun = weapon<CGun>(6);
        // The cast gives both arms of the conditional a common pointer type; CShotHero* and
        // CShotNPC* alone would not compile.
        CCharacter* blocker = hero ? static_cast<CCharacter*>(boxMan<CShotHero>({0.0f, 0.0f, 3.0f}))
                                   : boxMan<CShotNPC>({0.0f, 0.0f, 3.0f});
        // This man would accept a hit, so his empty records show that the refusal stops the whole
        // shot, not just the blocker's share.
        CShotNPC* behind = target(8.0f);
        EXPECT_EQ(gun->fire(), 0);
        EXPECT_EQ(gun->ammoCount, 6);
        EXPECT_EQ(gun->fireDelay, 0.0f);
        EXPECT_TRUE(behind->records.empty());
        EXPECT_EQ(flashes() + shells() + holes(), 0);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(gSet->ray.ignoreCount, 0) << "the ray state is reset";
        blocker->position.x = behind->position.x = 100.0f; // out of the next round's way
        gun->position.x = 200.0f;
    }
}

// Unlike a blocker standing first, this hero comes after a valid hit, so the shot counts and costs
// a round; he only ends the trace, which leaves him unhurt and the wall unmarked.
TEST_F(ShotTrace, ACharacterThatIgnoresShotsBehindAHitEndsTheTrace) {
    CGun* gun = weapon<CGun>(6);
    CShotNPC* first = target(5.0f);
    CShotHero* hero = boxMan<CShotHero>({0.0f, 0.0f, 9.0f});
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(first->records.size(), 1u);
    EXPECT_TRUE(hero->records.empty());
    EXPECT_EQ(holes(), 0);
    EXPECT_EQ(gun->ammoCount, 5);
}

TEST_F(ShotTrace, DyingBodiesStopTheShotDeadOnesLetItThrough) {
    const struct {
        int death;
        size_t behindHits;
        int holes;
    } cases[] = {{1, 0, 0}, {2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.death);
        gFire.reset();
        CGun* gun = weapon<CGun>(6);
        CShotNPC* body = target(5.0f);
        body->forcedDeath = c.death;
        CShotNPC* behind = target(9.0f);
        EXPECT_EQ(gun->fire(), 1);
        EXPECT_TRUE(body->records.empty());
        EXPECT_EQ(behind->records.size(), c.behindHits);
        EXPECT_EQ(holes(), c.holes);
        // The rounds park at x 100 and 200, so their leftovers stay apart too.
        body->position.x = behind->position.x = gun->position.x = 100.0f * c.death;
    }
}

TEST_F(ShotTrace, AnEnemyTouchingTheMuzzleIsHit) {
    CGun* gun = weapon<CGun>(6);
    CShotNPC* man = target(1.2f); // the muzzle (z = 1) is inside his box
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(man->records.size(), 1u);
}

TEST_F(ShotTrace, PanesStopTheShotUnlessTheyBreak) {
    for (int breakable = 0; breakable <= 1; ++breakable) {
        SCOPED_TRACE(breakable);
        gFire.reset();
        CGun* gun = weapon<CGun>(6);
        CRangePane* pane = place(new CRangePane({0.0f, 0.0f, 4.0f}, breakable));
        CShotNPC* behind = target(9.0f);
        EXPECT_EQ(gun->fire(), 1);
        // breakable doubles as the expected count: 0 means no shatter, no hit behind and no hole,
        // 1 means one of each.
        EXPECT_EQ(pane->shattered, breakable);
        EXPECT_EQ(behind->records.size(), static_cast<size_t>(breakable));
        EXPECT_EQ(holes(), breakable) << "no impact on an unbroken pane";
        pane->position.x = behind->position.x = gun->position.x = 100.0f + 100.0f * breakable;
        pane->updateOrientation();
    }
}

TEST_F(ShotTrace, ATriggerIsToldAndDamagedAndTheShotGoesOn) {
    CGun* gun = weapon<CGun>(6);
    CTrigger* shot = place(new CTrigger);
    shot->whoTriggers = 4;
    shot->position = CVector(0.0f, 0.0f, 4.0f);
    shot->triggerSize = CVector(2.0f, 3.0f, 0.5f);
    CTrigger* hurt = place(new CTrigger);
    hurt->whoTriggers = 7;
    hurt->position = CVector(0.0f, 0.0f, 6.0f);
    hurt->triggerSize = CVector(2.0f, 3.0f, 0.5f);
    for (CTrigger* t : {shot, hurt})
        t->updateOrientation();
    CShotNPC* behind = target(10.0f);
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(shot->hitFlag, 1);
    EXPECT_EQ(shot->hitPoints, 100.0f) << "a shot trigger takes no damage";
    // The bounds are 100 hit points less one draw of 25 to 35.
    EXPECT_GE(hurt->hitPoints, 65.0f);
    EXPECT_LE(hurt->hitPoints, 75.0f);
    EXPECT_EQ(behind->records.size(), 1u);
    EXPECT_EQ(holes(), 1);
}

TEST_F(ShotTrace, CratesAndCansAreMetOnceAndTheWallBehindIsHit) {
    CGun* gun = weapon<CGun>(6);
    CRangeCrate* crate = place(new CRangeCrate({0.0f, 0.0f, 4.0f}));
    CRangeProp* can = place(new CRangeProp("CFlameCan", {0.0f, 0.0f, 8.0f}));
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(crate->wasCreated, 2) << "blown up";
    // The crate is queued for deletion, not freed inside fire(), so the pointer can still be
    // compared here.
    ASSERT_EQ(gSit.deleteCount, 1);
    EXPECT_EQ(gSit.deleteQueue[0], crate);
    gSit.deleteCount = 0; // the test owns it
    EXPECT_EQ(ignitions, std::vector<CVantorActor*>{can}) << "a lit can still collides: it is met once";
    EXPECT_EQ(holes(), 1);
}

TEST_F(ShotTrace, TheDismembermentCheatSeversEveryHit) {
    CGun* gun = weapon<CGun>(6);
    CShotNPC* man = target(5.0f);
    gGame.gratuitousDismemberment = 1;
    EXPECT_EQ(gun->fire(), 1);
    // The cheat is a global, so it is cleared before the ASSERT below, which could leave the test
    // early and carry it into later tests.
    gGame.gratuitousDismemberment = 0;
    ASSERT_EQ(man->records.size(), 1u);
    EXPECT_EQ(man->records[0].factor, 1.0f);
}

TEST_F(ShotTrace, AnEmptyRevolverClicksAndKeepsItsDelay) {
    CGun* gun = weapon<CGun>(0);
    // A delay of 0.2 differs from both 0 and the 0.333 of a real shot, so a reset or a restart
    // would show.
    gun->fireDelay = 0.2f;
    CShotNPC* man = target(5.0f);
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"45-dry-!.wav"});
    EXPECT_EQ(gun->fireDelay, 0.2f);
    EXPECT_EQ(gun->ammoCount, 0);
    EXPECT_TRUE(man->records.empty());
    EXPECT_EQ(flashes() + shells() + holes(), 0);
}

} // namespace
