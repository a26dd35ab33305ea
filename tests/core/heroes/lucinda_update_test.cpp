// The gunwoman hero's frame at a fixed 1/30 s step: speeds, the draw and its sounds, the shot's states,
// the dynamite charge, the holster mend, aim scores, picking up, ladders and the companion AI.
#include "core/actor/damage_info.h"
#include "core/character/enemy.h"
#include "core/game/game.h"
#include "core/heroes/aim_score.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/dynamite.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/math/quaternion.h"
#include "core/mission/mission.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/heroes/companion_targets.h"
#include "tests/core/heroes/lucinda_fixture.h"
#include "tests/fixtures/item_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr float kPi = 3.14159265358979f;

// A grabber that holds her where she stands.
class CHoldingDummy : public CAimDummy {
  public:
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
};

int count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

} // namespace

class LucindaUpdate : public LucindaTest {
  protected:
    CRecordingLucinda* hero = nullptr;
    CGun gun;
    void SetUp() override {
        LucindaTest::SetUp();
        loadWorld();
        hero = static_cast<CRecordingLucinda*>(makeLucinda({0, 0, 0}, std::make_unique<CRecordingLucinda>()));
        hero->controlType = 0;
    }
    void TearDown() override {
        hero->inventories[0].currentWeapon[hero->inventories[0].owner] = nullptr;
        LucindaTest::TearDown();
    }
    // Her revolver wears her gun model, as her construction gives it.
    void giveGun() {
        gun.model.setModelName("gabgun.kfm");
        gun.setup();
        hero->inventories[0].currentWeapon[hero->inventories[0].owner] = &gun;
    }
    // Runs frames with the controls set before each one (the draw press only for the first).
    void hold(int frames, const SHeroControls& controls) {
        for (int i = 0; i < frames; ++i) {
            hero->controls = controls;
            run(hero, 1, kStep);
        }
    }
};

TEST_F(LucindaUpdate, SpeedsAtFullWeightOfEachState) {
    // Her controls never ask for the strafe states, so those rows ask the motion for them every frame; the
    // strafe motions' own root movement is not hers (a control state moves by its speeds alone).
    struct Case {
        const char* name;
        int forward, back, run;
        int state;                                 // asked for before each frame, -1 for none
        float forwardPerSecond, sidewaysPerSecond; // along her heading and to her right
    } cases[] = {
        {"walk", 1, 0, 0, -1, 4.2428571f, 0.0f},
        {"run", 1, 0, 1, -1, 12.222222f, 0.0f},
        {"back up", 0, 1, 0, -1, -2.1052632f, 0.0f},
        {"strafe left", 0, 0, 0, kLucindaStrafeLeft, 0.0f, -2.0f},
        {"strafe right", 0, 0, 0, kLucindaStrafeRight, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->position = CVector(0, 0, -15);
        SHeroControls controls;
        controls.forward = c.forward;
        controls.back = c.back;
        controls.run = c.run;
        const auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (c.state >= 0) hero->modelInstance.setDesiredState(c.state, 0);
                hold(1, controls);
            }
        };
        frames(15); // the tween of 0.1 s is long over
        const CVector before = hero->position;
        frames(15);
        if (c.state >= 0) EXPECT_EQ(hero->currentState(), c.state);
        const CVector moved = hero->worldToLocalDir(hero->position - before) * 2.0f;
        EXPECT_NEAR(moved.z, c.forwardPerSecond, 1e-3f);
        EXPECT_NEAR(moved.x, c.sidewaysPerSecond, 1e-3f);
        hold(15, SHeroControls{});
    }
}

TEST_F(LucindaUpdate, DrawingTakesOnePointOneSecondsWithItsSoundsOnce) {
    giveGun();
    SHeroControls draw;
    draw.draw = 1;
    hold(1, draw);
    EXPECT_EQ(hero->drawFlags, 2);
    float before = hero->drawBlend;
    int drawFrame = -1;
    for (int frame = 1; frame < 40; ++frame) {
        hold(1, SHeroControls{});
        if (before <= 0.49f && hero->drawBlend > 0.49f) drawFrame = frame;
        before = hero->drawBlend;
        if (frame == 31) EXPECT_LT(hero->drawBlend, 1.0f);
    }
    EXPECT_FLOAT_EQ(hero->drawBlend, 1.0f);
    EXPECT_EQ(count(hero->names(), "draw-f.wav @ 1.5"), 1);
    EXPECT_EQ(drawFrame, 16); // 0.49 x 1.1 s = 0.539 s: the 17th frame
    // Holstering: the blend falls in 1.2 s and "undraw" plays once, as it passes 0.78.
    hold(1, draw);
    EXPECT_EQ(hero->drawFlags, 0);
    hold(40, SHeroControls{});
    EXPECT_FLOAT_EQ(hero->drawBlend, 0.0f);
    EXPECT_EQ(count(hero->names(), "undraw-s.wav @ .7"), 1);
    EXPECT_EQ(count(hero->names(), "draw-f.wav @ 1.5"), 1);
}

TEST_F(LucindaUpdate, AShotWaitsForTheDrawAndTheAimThenFiresOnce) {
    giveGun();
    hero->aimMode = 1; // manual aim: the arm comes up without a target
    SHeroControls draw;
    draw.draw = 1;
    hold(1, draw);
    SHeroControls fire;
    fire.fire = 1;
    hold(1, fire);
    EXPECT_EQ(hero->fireState, 2); // 3 and on to 2 in the same frame for a gun
    int frames = 1;
    while (hero->fireState == 2 && frames < 60) {
        hold(1, fire);
        ++frames;
    }
    EXPECT_EQ(hero->fireState, 1);
    EXPECT_GE(frames, 33); // the draw's 1.1 s
    const int rounds = gun.ammoCount;
    hold(1, fire);
    EXPECT_EQ(hero->fireState, 0);
    EXPECT_EQ(gun.ammoCount, rounds - 1);
    EXPECT_FLOAT_EQ(hero->fireRecoil, 1.0f); // the revolver's fire type 1
    EXPECT_EQ(hero->controls.fire, 0);       // not automatic: the next shot needs a new press
}

TEST_F(LucindaUpdate, HolsteringDropsAWaitingShot) {
    giveGun();
    SHeroControls draw;
    draw.draw = 1;
    hold(1, draw);
    SHeroControls fire;
    fire.fire = 1;
    hold(3, fire);
    ASSERT_EQ(hero->fireState, 2);
    hold(1, draw);
    EXPECT_EQ(hero->drawFlags, 0);
    EXPECT_EQ(hero->fireState, 0);
    EXPECT_FLOAT_EQ(hero->throwPower, 10.0f);
    hold(40, SHeroControls{});
    EXPECT_EQ(hero->fireState, 0);
    EXPECT_FLOAT_EQ(hero->aimBlend, 0.0f);
}

TEST_F(LucindaUpdate, DynamiteChargesWhileFireIsHeld) {
    CDynamite stick;
    stick.model.setModelName("gabgun.kfm");
    stick.setup();
    hero->inventories[0].currentWeapon[hero->inventories[0].owner] = &stick;
    hero->drawFlags = 2;
    hero->drawBlend = 1.0f;
    struct Case {
        const char* name;
        int heldFrames;
        float power; // the throw speed when the charge ended
    } cases[] = {{"held 2 s", 60, 60.0f}, {"a tap", 1, 10.0f + 25.0f * kStep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->fireState = 0;
        hero->throwPower = 10.0f;
        SHeroControls fire;
        fire.fire = 1;
        float last = 0.0f;
        for (int i = 0; i < c.heldFrames && hero->fireState != 2; ++i) {
            hold(1, fire);
            last = stick.throwVelocity.length();
        }
        if (hero->fireState == 3) hold(1, SHeroControls{});
        EXPECT_EQ(hero->fireState, 2);
        EXPECT_NEAR(last, c.power, 0.01f);
    }
    hero->inventories[0].currentWeapon[hero->inventories[0].owner] = nullptr;
}

TEST_F(LucindaUpdate, AimScoresFollowTheWindowsAWallAndDeath) {
    auto target = std::make_unique<CAimDummy>();
    CAimDummy* dummy = own(std::move(target));
    addToSet(dummy);
    struct Case {
        const char* name;
        float distance, heading; // where the dummy stands from her
        float asNew, asCurrent;  // the scores, -1 none
    } cases[] = {
        {"ahead at 20", 20.0f, 0.0f, 20.0f, 20.0f},
        {"ahead at 29.9", 29.9f, 0.0f, 29.9f, 29.9f},
        {"at 32: only kept", 32.0f, 0.0f, -1.0f, 32.0f},
        {"at 36: neither", 36.0f, 0.0f, -1.0f, -1.0f},
        {"left inside both", 10.0f, 1.5f, 10.0f, 10.0f},
        {"left beyond the new window only", 10.0f, 1.567f, -1.0f, 10.0f},
        {"left beyond both", 10.0f, 1.575f, -1.0f, -1.0f},
        {"right beyond the new window only", 10.0f, -0.783f, -1.0f, 10.0f},
        {"right beyond both", 10.0f, -0.79f, -1.0f, -1.0f},
        {"behind", 10.0f, kPi, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dummy->position =
            CVector(c.distance * std::sin(c.heading), 0.0f, c.distance * std::cos(c.heading) - 5.0f);
        hero->position = CVector(0, 0, -5.0f);
        const float expectedNew = c.asNew < 0 ? -1.0f : (dummy->position - hero->position).length();
        const float expectedCurrent = c.asCurrent < 0 ? -1.0f : (dummy->position - hero->position).length();
        EXPECT_NEAR(scoreAimTarget(hero, dummy, kNewAimWindow), expectedNew, 1e-3f);
        EXPECT_NEAR(scoreAimTarget(hero, dummy, kCurrentAimWindow), expectedCurrent, 1e-3f);
    }
    // Behind the wall at z = 30 she cannot see it; dead it is no target.
    hero->position = CVector(0, 0, 20.0f);
    dummy->position = CVector(0, 0, 33.0f);
    EXPECT_EQ(scoreAimTarget(hero, dummy, kNewAimWindow), -1.0f);
    dummy->position = CVector(0, 0, 25.0f);
    EXPECT_NEAR(scoreAimTarget(hero, dummy, kNewAimWindow), 5.0f, 1e-4f);
    dummy->deathState = 1;
    EXPECT_EQ(scoreAimTarget(hero, dummy, kNewAimWindow), -1.0f);
}

// The pick over the set's list: the nearest target in sight, a nearer hidden one passed over, and of two
// at the same distance the one listed first.
TEST_F(LucindaUpdate, AimPicksTheNearestInSightAndTheFirstOfATie) {
    struct Placed {
        const char* name;
        CVector at;
        int deathState;
    } placed[] = {
        {"far", {10, 0, 20}, 0},        // 22.4 away
        {"near right", {6, 0, 8}, 0},   // 10
        {"dead blocker", {0, 0, 4}, 1}, // no target, but it stops rays
        {"hidden", {0, 0, 9}, 0},       // 9, behind the blocker
        {"near left", {-6, 0, 8}, 0},   // 10, a tie
    };
    CAimDummy* dummies[5] = {};
    for (int i = 0; i < 5; ++i) {
        dummies[i] = own(std::make_unique<CAimDummy>());
        std::snprintf(dummies[i]->name, sizeof dummies[i]->name, "%s", placed[i].name);
        dummies[i]->position = placed[i].at;
        dummies[i]->deathState = placed[i].deathState;
        addToSet(dummies[i]);
    }
    ASSERT_EQ(scoreAimTarget(hero, dummies[3], kNewAimWindow), -1.0f);
    ASSERT_NEAR(scoreAimTarget(hero, dummies[4], kNewAimWindow), 10.0f, 1e-4f);
    EXPECT_EQ(chooseAimTarget(hero, nullptr), dummies[1]);
    // Without the first of the tie the other one is the pick, and without both the far one.
    dummies[1]->deathState = 1;
    EXPECT_EQ(chooseAimTarget(hero, nullptr), dummies[4]);
    dummies[4]->deathState = 1;
    EXPECT_EQ(chooseAimTarget(hero, nullptr), dummies[0]);
}

TEST_F(LucindaUpdate, TheComputerFollowsRunsAndStandsByTask) {
    CLucinda* leader = makeLucinda({0, 0, 0});
    leader->controlType = 0;
    const int savedLocal = localHeroIndex;
    localHeroIndex = 1; // the leader
    struct SRestore {
        int index;
        ~SRestore() { localHeroIndex = index; }
    } restore{savedLocal};
    hero->controlType = 2;
    giveGun();
    struct Case {
        const char* name;
        int task;
        float distance;
        int forward, run;
    } cases[] = {{"near", 1, 3.0f, 0, 0},
                 {"follows from 4", 1, 4.5f, 1, 0},
                 {"runs above 10", 1, 12.0f, 1, 1},
                 {"guard never follows", 3, 12.0f, 0, 0},
                 {"stand", 0, 12.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->AITask = c.task;
        hero->position = CVector(0, 0, -c.distance);
        hero->computeAIControls();
        EXPECT_EQ(hero->controls.forward, c.forward);
        EXPECT_EQ(hero->controls.run, c.run);
        EXPECT_EQ(hero->controls.draw, 0); // no enemy: nothing to draw for
    }
}

namespace {

// An actor that answers a chosen pick-up kind and stands where it is put.
class CPickDummy : public CVantorActor {
  public:
    int kind = 3;
    void process(float) override {}
    int canBePickedUpBy(CVantorActor*) override { return kind; }
};

// A grabbing enemy that records the blows it takes.
class CKickDummy : public CAimDummy {
  public:
    std::vector<float> blows;
    int takeHit(SDamageInfo* damage) override {
        blows.push_back(damage->amount);
        return 1;
    }
};

} // namespace

TEST_F(LucindaUpdate, PickUpsCountByKindReachAndDistance) {
    CPickDummy* item = own(std::make_unique<CPickDummy>());
    addToSet(item);
    struct Case {
        const char* name;
        int kind;
        CVector at;
        float heading; // the item's
        bool found;
        int state;
    } cases[] = {
        {"kind 3 at its reach point", 3, {0, 0, 2.0f}, 0, true, kLucindaPickUpKind3},
        {"kind 3 2.0 below counts", 3, {0, -2.0f, 2.0f}, 0, true, kLucindaPickUpKind3},
        {"kind 3 2.1 below does not", 3, {0, -2.1f, 2.0f}, 0, false, -1},
        {"squared distance 4.0 does not beat 4.0", 3, {2.0f, 0, 2.0f}, 0, false, -1},
        {"squared distance 3.61 does", 3, {1.9f, 0, 2.0f}, 0, true, kLucindaPickUpKind3},
        {"kind 2 at its reach point", 2, {-0.65f, 0, 2.12f}, 0, true, kLucindaPickUpKind2},
        {"kind 1 approached from behind", 1, {-0.08f, 0.44f, 1.92f}, 0, true, kLucindaPickUpKind1},
        {"kind 1 approached from the front", 1, {-0.08f, 0.44f, 1.92f}, kPi, false, -1},
        {"kind 4 (heavy) is ignored", 4, {0, 0, 2.0f}, 0, false, -1},
        {"kind 0 never", 0, {0, 0, 2.0f}, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->position = CVector(0, 0, 0);
        hero->modelInstance.desiredState = -1;
        item->kind = c.kind;
        item->position = c.at;
        item->orient = CVector(0, c.heading, 0);
        item->updateOrientation();
        hero->pendingMove = CVector(0, 0, 0);
        EXPECT_EQ(hero->findPickUp(), c.found ? 1 : 0);
        EXPECT_EQ(hero->objectToPickUp.get(), c.found ? item : nullptr);
        if (c.found) EXPECT_EQ(hero->modelInstance.desiredState, c.state);
    }
    // She steps by the difference between the item and its reach point (horizontally).
    item->kind = 3;
    item->position = CVector(1.0f, 0, 2.5f);
    hero->pendingMove = CVector(0, 0, 0);
    ASSERT_EQ(hero->findPickUp(), 1);
    EXPECT_NEAR(hero->pendingMove.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hero->pendingMove.z, 0.5f, 1e-5f);
    // A full left hand takes nothing.
    hero->hands[0].actor = item;
    EXPECT_EQ(hero->findPickUp(), 0);
    hero->hands[0].actor = nullptr;
}

TEST_F(LucindaUpdate, TheFirstQualifyingLadderIsClimbedAndLeftAtItsTop) {
    CLadder* first = own(std::make_unique<CLadder>());
    CLadder* second = own(std::make_unique<CLadder>());
    struct Case {
        const char* name;
        float heading; // of the first ladder
        bool firstTaken;
    } cases[] = {{"both qualify: the first", 0.0f, true},
                 {"inside ten degrees", 0.17f, true},
                 {"outside ten degrees: the second", 0.18f, false}};
    addToSet(first);
    addToSet(second);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->position = CVector(0, 0, 0);
        hero->orient = CVector(0, 0, 0);
        hero->updateOrientation();
        hero->ladderToClimb = nullptr;
        // She stands on each ladder's axis, 1 and 1.5 in front of it.
        first->position = CVector(std::sin(c.heading), 0, std::cos(c.heading));
        first->orient = CVector(0, c.heading, 0);
        first->updateOrientation();
        second->position = CVector(0, 0, 1.5f);
        second->updateOrientation();
        ASSERT_EQ(hero->findLadder(), 1);
        EXPECT_EQ(hero->ladderToClimb.get(), c.firstTaken ? first : second);
        EXPECT_EQ(hero->modelInstance.desiredState, kLucindaClimb);
    }
    // The climb lifts her by the motion until she passes the top (10 above the ladder's foot).
    hero->ladderToClimb = nullptr;
    first->position = CVector(0, 0, 1.0f);
    first->orient = CVector(0, 0, 0);
    first->updateOrientation();
    hero->position = CVector(0, 0, 0);
    hero->orient = CVector(0, 0, 0);
    hero->updateOrientation();
    ASSERT_EQ(hero->findLadder(), 1);
    ASSERT_EQ(hero->ladderToClimb.get(), first);
    EXPECT_NEAR(hero->position.z, -1.0f, 1e-4f); // (0, 0, -2) in the ladder's frame
    int frames = 0;
    while (hero->ladderToClimb.get() && frames < 400) {
        run(hero, 1, kStep);
        ++frames;
    }
    EXPECT_EQ(hero->ladderToClimb.get(), nullptr);
    EXPECT_GT(hero->position.y, 10.0f);
    EXPECT_NEAR(hero->position.z, 3.0f, 0.05f); // stepped off forward
    EXPECT_EQ(hero->modelInstance.desiredState, kLucindaStand);
}

TEST_F(LucindaUpdate, TheKickHurtsTheGrabberAndFreesHer) {
    CKickDummy* grabber = own(std::make_unique<CKickDummy>());
    std::set<float> amounts;
    for (int i = 0; i < 30; ++i) {
        hero->grabbedBy = grabber;
        hero->sounds.clear();
        hero->handleSignal(6);
        EXPECT_EQ(hero->grabbedBy.get(), nullptr);
        EXPECT_EQ(hero->names(), std::vector<std::string>{"kick1.wav"});
    }
    for (float blow : grabber->blows) {
        EXPECT_GE(blow, 10.0f);
        EXPECT_LE(blow, 15.0f);
        amounts.insert(blow);
    }
    EXPECT_GT(amounts.size(), 3u);
}

TEST_F(LucindaUpdate, ACarriedLightSwitchesAndTiltsWithinItsTypesLimits) {
    struct Case {
        int type;
        float lowest;
        const char* sound; // on switching
    } cases[] = {{1, -1.563f, "flashlit.wav"}, {2, -kPi / 3, nullptr}, {3, -kPi / 3, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CLightActor light;
        light.lightType = c.type;
        light.light.on = 0;
        hero->hands[0].actor = &light;
        hero->sounds.clear();
        SHeroControls press;
        press.light = 1;
        hold(1, press);
        EXPECT_EQ(light.light.on, 1);
        EXPECT_EQ(count(hero->names(), "flashlit.wav"), c.sound ? 1 : 0);
        SHeroControls down;
        down.pitch = -0.25f;
        hold(80, down);
        EXPECT_FLOAT_EQ(hero->lightPitch, c.lowest);
        SHeroControls up;
        up.pitch = 0.25f;
        hold(80, up);
        EXPECT_FLOAT_EQ(hero->lightPitch, 1.563f);
        EXPECT_GT(hero->lightArmBlend, 0.0f);
        hold(1, press);
        EXPECT_EQ(light.light.on, 0);
        hero->hands[0].actor = nullptr;
    }
}

TEST_F(LucindaUpdate, ArmClearanceMatchesABruteForceSearch) {
    // Her right arm raised forward (a quarter turn at the shoulder), so a wall ahead meets the hand.
    CDeformableModelInstance& m = hero->modelInstance;
    bool checked = false;
    for (float wallZ = 0.3f; wallZ < 3.0f && !checked; wallZ += 0.05f) {
        gWorldGrid.clear();
        loadWorld(wallZ);
        m.setPoseToFrame(0, 0.0f);
        m.blendRotation(quatFromAngleX(-kPi / 2), 1.0f, gLucindaBones.rClavicle, constantBoneWeight);
        m.buildBoneMatrices();
        if (!hero->isArmBlocked(1, 0.0f) || hero->isArmBlocked(1, 1.0f)) continue;
        SCOPED_TRACE(wallZ);
        float brute = 1.0f;
        for (int k = 0; k <= 128; ++k)
            if (!hero->isArmBlocked(1, static_cast<float>(k) / 128.0f)) {
                brute = static_cast<float>(k) / 128.0f;
                break;
            }
        // dt 0.05 opens the whole range 0..1 in one frame.
        const float found = hero->fitArmToWall(1, 0.0f, 0.05f);
        EXPECT_NEAR(found, brute, 1.0f / 128.0f);
        EXPECT_FALSE(hero->isArmBlocked(1, found));
        checked = true;
    }
    EXPECT_TRUE(checked) << "no wall distance blocked the raised arm and freed the lowered one";
}

TEST_F(LucindaUpdate, AFreedActorLeavesNoneOfHerReferencesBehind) {
    auto* box = new CBoxActor;
    auto* enemy = new CAimDummy;
    auto* ladder = new CLadder;
    hero->aimTarget = enemy;
    hero->grabbedBy = enemy;
    hero->pushedObject = box;
    hero->ladderToClimb = ladder;
    delete enemy;
    EXPECT_EQ(hero->aimTarget.get(), nullptr);
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
    EXPECT_EQ(hero->pushedObject.get(), box);
    delete box;
    delete ladder;
    EXPECT_EQ(hero->pushedObject.get(), nullptr);
    EXPECT_EQ(hero->ladderToClimb.get(), nullptr);
    // Without a local hero the computer-controlled Lucinda stands.
    hero->controlType = 2;
    hero->AITask = 1;
    for (CHero*& slot : heroes)
        if (slot == hero) slot = nullptr;
    hero->computeAIControls();
    EXPECT_EQ(hero->controls.forward, 0);
    EXPECT_EQ(hero->controls.turn, 0.0f);
}

TEST_F(LucindaUpdate, TheComputerDrawsTurnsAndFiresOnlyWhenLinedUp) {
    CLucinda* leader = makeLucinda({0, 0, -2.0f});
    leader->controlType = 0;
    const int savedLocal = localHeroIndex;
    localHeroIndex = 1; // the leader, 2 behind her
    struct SRestore {
        int index;
        ~SRestore() { localHeroIndex = index; }
    } restore{savedLocal};
    CAimDummy* enemy = own(std::make_unique<CAimDummy>());
    addToSet(enemy);
    gSet->enemies.actors[gSet->enemies.count++] = enemy;
    hero->controlType = 2;
    giveGun();
    struct Case {
        const char* name;
        int task;
        float enemyX; // the enemy 10 ahead, this far to the side
        int drawFlags;
        int draw, fire;
        float turn;
    } cases[] = {
        {"lined up: draws and fires", 2, 0.0f, 0, 1, 1, 0.0f},
        {"lined up and drawn: fires", 3, 0.0f, 2, 0, 1, 0.0f},
        {"off to the side: turns without firing", 2, 6.0f, 2, 0, 0, 0.25f},
        {"following only: never draws", 1, 0.0f, 0, 0, 0, 0.0f},
        {"following only: holsters", 1, 0.0f, 2, 1, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->AITask = c.task;
        hero->drawFlags = c.drawFlags;
        enemy->position = CVector(c.enemyX, 0, 10.0f);
        enemy->updateOrientation();
        gSet->buildCollisionActorList();
        hero->computeAIControls();
        EXPECT_EQ(hero->controls.draw, c.draw);
        EXPECT_EQ(hero->controls.fire, c.fire);
        EXPECT_EQ(hero->controls.forward, 0);
        if (c.task != 1) EXPECT_NEAR(hero->controls.turn, c.turn, 1e-5f);
    }
    hero->drawFlags = 0;
}

TEST_F(LucindaUpdate, AnAmmoBagOpensWithTheMotionAndGivesItsRounds) {
    CAmmoBox* bag = own(std::make_unique<CAmmoBox>());
    std::strcpy(bag->name, "Bag0");
    bag->model.setModelName("gabgun.kfm");
    bag->setup();
    bag->position = CVector(-0.08f, 0.44f, 1.92f); // her kind-1 reach point, she behind it
    bag->updateOrientation();
    addToSet(bag);
    SHeroControls use;
    use.useItem = 1;
    hold(1, use);
    ASSERT_EQ(hero->objectToPickUp.get(), bag);
    const int before = hero->inventories[0].count;
    float widest = 0.0f;
    for (int frame = 0; frame < 60 && hero->objectToPickUp.get(); ++frame) {
        hold(1, SHeroControls{});
        widest = std::max(widest, bag->openPct);
    }
    EXPECT_GT(widest, 0.0f);
    EXPECT_EQ(hero->objectToPickUp.get(), nullptr);
    EXPECT_EQ(hero->inventories[0].count, before + 1);
    EXPECT_EQ(bag->ammoCount, 0);
}

TEST_F(LucindaUpdate, PushingHoldsWhileFireIsHeldAndTheBoxIsInReach) {
    CBoxActor* box = own(fixture::makePushBox(tree.root(), CVector(0, 0.5f, 3.0f)));
    ASSERT_NE(box, nullptr);
    addToSet(box);
    struct Case {
        const char* name;
        CVector at; // the box's origin (its centre is 1 higher)
        int fire;
        bool keeps;
    } cases[] = {
        {"in reach, fire held", {0, 0.5f, 3.0f}, 1, true},
        {"fire released", {0, 0.5f, 3.0f}, 0, false},
        {"too far", {0, 0.5f, 4.5f}, 1, false},
        {"too low", {0, -0.5f, 3.0f}, 1, false},
        {"off to the side", {3.5f, 0.5f, 3.0f}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->position = CVector(0, 0, 0);
        hero->orient = CVector(0, 0, 0);
        hero->updateOrientation();
        box->position = c.at;
        box->updateOrientation();
        hero->pushedObject = box;
        box->pushedByActor = hero;
        hero->controls = SHeroControls{};
        hero->controls.fire = c.fire;
        hero->processPushing(kStep);
        EXPECT_EQ(hero->pushedObject.get(), c.keeps ? box : nullptr);
        EXPECT_EQ(box->pushedByActor.get(), c.keeps ? hero : nullptr);
    }
    hero->pushedObject = nullptr;
    box->pushedByActor = nullptr;
}

// Pushing with fire held: her outstretched hands walk into the box's near face and the box goes ahead of
// them along her heading; released, she stops and the box stays where it was left.
TEST_F(LucindaUpdate, HerPushMovesTheBoxAheadOfHerHands) {
    // The near face just beyond her outstretched hands.
    CBoxActor* box = own(fixture::makePushBox(tree.root(), CVector(0, 0.5f, 2.1f)));
    ASSERT_NE(box, nullptr);
    addToSet(box);
    hero->controls.fire = 1;
    ASSERT_EQ(hero->findObjectToPush(), 1);
    ASSERT_EQ(hero->pushedObject.get(), box);
    hero->modelInstance.setDesiredState(kLucindaPush, 1);
    SHeroControls fire;
    fire.fire = 1;
    float handsZ = 0.0f;
    int pushes = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const float boxBefore = box->position.z;
        hold(1, fire);
        handsZ = hero->getHandsCentre().z;
        // Never behind the hands: a push moves the box by what of the hands' path lies inside it (and 1
        // percent more), so the near face ends just past them.
        const float face = box->position.z - 1.0f;
        EXPECT_GE(face, handsZ - 0.05f) << "frame " << frame;
        if (box->position.z > boxBefore) {
            ++pushes;
            EXPECT_LE(face - handsZ, 0.005f) << "frame " << frame;
        }
    }
    EXPECT_EQ(hero->currentState(), kLucindaPush);
    EXPECT_GT(pushes, 30);
    EXPECT_GT(hero->position.z, 1.0f) << "she walked on behind the box";
    EXPECT_GT(box->position.z, 3.1f);
    EXPECT_NEAR(box->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(box->position.y, 0.5f, 1e-3f);

    // Released, the push ends at once, she comes to a stand and the box stays where it was left.
    const CVector left = box->position;
    const float stoppedAt = hero->position.z;
    hold(1, SHeroControls{});
    EXPECT_EQ(hero->pushedObject.get(), nullptr);
    EXPECT_EQ(box->pushedByActor.get(), nullptr);
    hold(30, SHeroControls{});
    EXPECT_EQ(hero->currentState(), kLucindaStand);
    EXPECT_NEAR(hero->position.z, stoppedAt, 0.15f);
    EXPECT_FLOAT_EQ(box->position.z, left.z);
}

// Held by a grabber of grab type 0 she turns by at most pi x dt a frame until she faces it, or, when it is
// behind her shoulders, until her back is to it; other grab types leave her heading alone.
TEST_F(LucindaUpdate, HeldSheTurnsToFaceHerGrabberOrPutsHerBackToIt) {
    CHoldingDummy* grabber = own(std::make_unique<CHoldingDummy>());
    const float most = kPi * kStep;
    struct Case {
        const char* name;
        float bearing; // of the grabber from her heading, 5 away
        int grabType;
        float firstTurn, heading; // after one frame, and after a second
    } cases[] = {
        {"just to one side", 0.05f, 0, 0.05f, 0.05f},
        {"ahead to one side", 1.0f, 0, most, 1.0f},
        {"ahead to the other side", -1.0f, 0, -most, -1.0f},
        {"behind to one side: her back to it", 2.5f, 0, -most, 2.5f - kPi},
        {"behind to the other side: her back to it", -2.5f, 0, most, kPi - 2.5f},
        {"grab type 1", 1.0f, 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->position = CVector(0, 0, 0);
        hero->orient = CVector(0, 0, 0);
        hero->updateOrientation();
        grabber->position =
            hero->localToWorld(CVector(5.0f * std::sin(c.bearing), 0, 5.0f * std::cos(c.bearing)));
        grabber->updateOrientation();
        hero->grabbedBy = grabber;
        hero->grabbedType = c.grabType;
        hold(1, SHeroControls{});
        EXPECT_NEAR(hero->orient.y, c.firstTurn, 1e-4f);
        hold(29, SHeroControls{});
        EXPECT_EQ(hero->grabbedBy.get(), grabber);
        EXPECT_NEAR(wrapAngle(hero->orient.y - c.heading), 0.0f, 1e-3f);
        EXPECT_NEAR(hero->position.x, 0.0f, 1e-4f);
        EXPECT_NEAR(hero->position.z, 0.0f, 1e-4f);
    }
    hero->grabbedBy = nullptr;
}
