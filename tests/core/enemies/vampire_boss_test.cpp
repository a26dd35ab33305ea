// The vampire boss: his blocks, the fatals without way points, the morphs over time, the bat form's
// flight and flight legs, the hits of both forms, the holy blow and the burst that kills his bats.
#include "core/enemies/vampire_boss.h"

#include "core/actor/actor_type.h"
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/character/waypoint.h"
#include "core/enemies/tvbat.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/drip.h"
#include "core/items/emitter.h"
#include "core/items/trap_effects.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/vampire_world.h"
#include "tests/fixtures/fatal_catch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class VampireBoss : public VampireWorld {
  protected:
    // Way points at the corners of a square of 40 round the origin, 0 to 3 counter-clockwise from (-20, -20).
    void placeWayPoints() {
        const CVector at[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(points[i].name, sizeof points[i].name, "wayPoint%d", i);
            points[i].position = at[i];
            addToSet(&points[i]);
            gSit.addActor(&points[i]); // found by name when a block is read
        }
    }
    CVampireBoss* addBoss(const CVector& at) {
        CVampireBoss* boss = addMonster<CVampireBoss>(at);
        for (int i = 0; i < 4; ++i)
            boss->wayPoint[i] = &points[i];
        return boss;
    }
    // Steps the event list and the actor; the boss's events raised on the way are kept in raised.
    void run(CVantorActor* actor, int frames) {
        for (int i = 0; i < frames; ++i) {
            gEventList.process();
            actor->process(kStep);
            for (const char* name : {"morphCompleted", "backToHuman", "VampireBossBitesIt"})
                if (gEventList.isRaised(name)) raised.insert(name);
        }
    }
    std::set<std::string> raised;
    static int humanState(CVampireBoss* boss) { return boss->modelInstance.getCurrentMotion()->state; }
    void TearDown() override {
        for (CWayPoint& point : points)
            gSit.removeActor(&point);
        gSet->setActors.count = 0;
        VampireWorld::TearDown();
    }
    CWayPoint points[4];
};

// Blocks of versions 1 to 4 cut from the current one: the two motion states from 2, the way points from
// 3, form and morphT at 4.
TEST_F(VampireBoss, BlocksOfEveryVersionReadAndWriteBack) {
    std::unique_ptr<CVantorActor> created(createActor("CVampireBoss"));
    ASSERT_NE(dynamic_cast<CVampireBoss*>(created.get()), nullptr);
    placeWayPoints();
    CVampireBoss boss;
    std::strcpy(boss.name, "Nosfer");
    for (int i = 0; i < 4; ++i)
        boss.wayPoint[i] = &points[i];
    boss.form = 3;
    boss.morphT = 0.25f;
    const std::string whole = saveText(boss);
    const size_t enemyEnd = whole.find("// victim\n") + std::strlen("// victim\n");
    const std::vector<std::string> rows = blockRows(whole, enemyEnd);
    ASSERT_EQ(rows.size(), 8u);
    const size_t rowsOf[5] = {0, 0, 2, 6, 8};
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        std::string text = whole.substr(0, enemyEnd);
        for (size_t r = 0; r < rowsOf[version]; ++r)
            text += rows[r];
        text += "} CVampireBoss \"Nosfer\"\n";
        const auto read =
            readAtVersion("CVampireBoss", "Nosfer", text, &CVampireBoss::loadedVersion, version);
        const auto& copy = static_cast<const CVampireBoss&>(*read);
        EXPECT_EQ(copy.wayPoint[2].get() == &points[2], version >= 3);
        EXPECT_EQ(copy.form, version >= 4 ? 3 : 0);
        EXPECT_EQ(copy.morphT, version >= 4 ? 0.25f : 0.0f);
    }
}

TEST_F(VampireBoss, WithoutFourWayPointsTheMissionEnds) {
    loadFloor();
    addHero({0, 0, 30});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    boss->wayPoint[3] = nullptr;
    EXPECT_EXIT(boss->process(kStep), ::testing::ExitedWithCode(1),
                "CVampireBoss::process - Need 4 waypoints");
    boss->wayPoint[3] = &points[3];
    boss->wayPoint[2] = nullptr;
    EXPECT_EXIT(boss->chooseDestWayPoint(), ::testing::ExitedWithCode(1),
                "CVampireBoss::chooseDestWayPoint - wayPoint\\[2\\] == NULL");
}

// The way point with the largest sum of squared distances to hero and boss; the first of equal sums
// (values from models/boss_flight.py).
TEST_F(VampireBoss, ChoosesTheFarthestWayPoint) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 0});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    const struct {
        CVector hero, boss;
        int chosen;
    } cases[] = {
        {{-15, 0, -15}, {-18, 0, -18}, 2},
        {{18, 0, 18}, {0, 0, 0}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{25, 0, -5}, {10, 5, 0}, 3},
    };
    for (const auto& c : cases) {
        hero->position = c.hero;
        boss->position = c.boss;
        boss->destWayPoint = 1;
        boss->chooseDestWayPoint();
        EXPECT_EQ(boss->destWayPoint, c.chosen);
    }
}

// Regaining past 50 hit points at his way point he turns into a bat over 5 s, rising a unit a second;
// "morphCompleted" is raised as the bat form begins.
TEST_F(VampireBoss, RegainingHeTurnsIntoABat) {
    loadFloor();
    addHero({0, 0, 40});
    placeWayPoints();
    CVampireBoss* boss = addBoss({-20, 0, -20});
    boss->hitPoints = 49.99f;
    run(boss, 3);
    EXPECT_EQ(boss->form, 1);
    EXPECT_EQ(boss->batState, 1);
    const float startY = boss->position.y;
    run(boss, 74);
    EXPECT_EQ(boss->form, 1);
    EXPECT_NEAR(boss->morphT, 76.0f * kStep / 5.0f, 1e-4f); // the morph began in the first frame
    EXPECT_NEAR(boss->position.y - startY, 74.0f * kStep, 1e-3f);
    SDamageInfo blow;
    blow.amount = 30.0f;
    boss->takeHit(&blow);
    EXPECT_EQ(blow.amount, 0.0f); // no damage while turning
    run(boss, 76);
    EXPECT_EQ(boss->form, 2);
    EXPECT_EQ(boss->morphT, 1.0f);
    EXPECT_EQ(raised.count("morphCompleted"), 1u);
    EXPECT_EQ(raised.count("backToHuman"), 0u);
}

// 180 steps of the bat form's flight toward a hero standing still, against models/boss_flight.py: the
// approach, the bites within 5.0 and the pull-away.
TEST_F(VampireBoss, BatFlightFollowsTheModel) {
    loadFloor();
    CPreyHero* hero = addHero({3, 0, 45});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 10, 0});
    boss->form = 2;
    boss->batState = 1;
    boss->actionTimer = 2.0f;
    boss->hitPoints = 100.0f;
    struct Row {
        int step;
        CVector position;
        float pitch, heading;
        int batState;
        size_t bites;
    };
    const Row rows[] = {
        {1, {0.001775f, 9.996473f, 0.666655f}, 0.005290f, 0.002663f, 0, 0},
        {30, {0.660153f, 8.687171f, 19.932669f}, 0.114935f, 0.058016f, 0, 0},
        {60, {2.207155f, 5.599845f, 39.625977f}, 0.194532f, 0.098702f, 0, 0},
        {120, {-27.139179f, 10.394871f, 50.743473f}, -0.192450f, -1.778534f, 1, 15},
        {180, {-30.632996f, 11.881603f, 27.976597f}, 0.136643f, 1.847392f, 0, 15},
    };
    int done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        run(boss, row.step - done);
        done = row.step;
        EXPECT_NEAR(boss->position.x, row.position.x, 1e-3f);
        EXPECT_NEAR(boss->position.y, row.position.y, 1e-3f);
        EXPECT_NEAR(boss->position.z, row.position.z, 1e-3f);
        EXPECT_NEAR(boss->orient.x, row.pitch, 1e-4f);
        EXPECT_NEAR(boss->orient.y, row.heading, 1e-4f);
        EXPECT_EQ(boss->batState, row.batState);
        EXPECT_EQ(hero->hits.size(), row.bites);
    }
    ASSERT_FALSE(hero->hits.empty());
    EXPECT_EQ(hero->hits[0].amount, 10.0f);
    EXPECT_EQ(hero->hits[0].attacker.get(), boss);
}

// 1,000 damage in bat form leaves 24.999 hit points; he flees to way point 3 - destWayPoint, then to the
// chosen one, and turns human, touching down as the morph ends ("backToHuman").
TEST_F(VampireBoss, WornDownHeFleesInTwoLegsAndTurnsHuman) {
    loadFloor();
    addHero({-15, 0, -15});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 6, 0});
    boss->form = 2;
    SDamageInfo blow;
    blow.amount = 1000.0f;
    boss->takeHit(&blow);
    EXPECT_EQ(boss->hitPoints, 24.999f);
    run(boss, 1);
    EXPECT_EQ(boss->hitPoints, 24.999f);
    ASSERT_EQ(boss->destWayPoint, 2); // farthest from hero and boss
    EXPECT_EQ(boss->batState, 2);
    // The first leg heads for way point 1 (3 - 2): (20, -20) lies ahead to the right of +z.
    int frames = 0;
    float nearestFirst = 1e9f;
    while (boss->batState == 2 && frames < 400) {
        run(boss, 1);
        ++frames;
        const CVector d = boss->position - points[1].position;
        nearestFirst = std::min(nearestFirst, std::sqrt(d.x * d.x + d.z * d.z));
    }
    EXPECT_EQ(boss->batState, 3);
    EXPECT_LE(frames, 151); // fleeTimer 5 s at most
    EXPECT_LT(nearestFirst, 15.0f);
    while (boss->form == 2 && frames < 800) {
        run(boss, 1);
        ++frames;
    }
    ASSERT_EQ(boss->form, 3);
    EXPECT_EQ(humanState(boss), 0); // the "float" motion is a gesture of the free state
    run(boss, 151);
    EXPECT_EQ(boss->form, 0);
    EXPECT_EQ(raised.count("backToHuman"), 1u);
    EXPECT_NEAR(boss->position.y, boss->floorHeight, 0.2f);
}

// In human form bullets, stakes, fire and lithium leave him whole (lithium still sparks, five times).
TEST_F(VampireBoss, InHumanFormOnlyTheHolyWeaponCounts) {
    loadFloor();
    addHero({0, 0, 30});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    const struct { int effect, kind; } hits[] = {{0, 100}, {2, 104}, {5, 100}, {7, 100}, {1, 100}};
    for (const auto& h : hits) {
        SCOPED_TRACE(h.effect);
        const int sparks = gSparkPool.next;
        SDamageInfo blow;
        blow.amount = 500.0f;
        blow.effect = h.effect;
        blow.kind = h.kind;
        blow.attacker = addHero({0, 0, 29}); // a hero's blow, not a melee weapon's
        heroes[0] = static_cast<CHero*>(heroList.front().get());
        boss->takeHit(&blow);
        EXPECT_EQ(boss->hitPoints, 100.0f);
        EXPECT_EQ(boss->stakeCount, 0);
        EXPECT_EQ(boss->fireCount, 0);
        EXPECT_EQ((gSparkPool.next - sparks + 256) % 256, h.effect == 7 ? 5 : 0);
    }
}

// The holy blow kills at any hit points: the weapon leaves the hero's hand and inventory (undeleted) for
// the mission and the boss's chest, once; signal 666 of the death bursts him and drops the bats he owns.
TEST_F(VampireBoss, TheHolyBlowAndTheBurst) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    boss->hitPoints = 1000.0f;
    CTVBat* owned = addMonster<CTVBat>({0, 5, 0});
    owned->followOrders = 1;
    CTVBat* wild = addMonster<CTVBat>({5, 5, 0});
    auto* weapon = static_cast<CWeapon*>(createActor("CMelee"));
    std::strcpy(weapon->name, "Stake1");
    weapon->ammoType = 1;
    ASSERT_EQ(hero->inventories[0].addItem(weapon, 0), 1);
    weapon->pickedUp(hero);
    hero->hands[0].actor = weapon;
    SDamageInfo blow;
    blow.amount = 1.0f;
    blow.effect = 1;
    blow.attacker = weapon;
    blow.attackerCarrier = hero;
    EXPECT_EQ(boss->takeHit(&blow), 1);
    EXPECT_EQ(boss->hitPoints, 0.0f);
    EXPECT_EQ(hero->inventories[0].findItemByName("Stake1"), nullptr);
    EXPECT_EQ(hero->hands[0].actor.get(), nullptr);
    EXPECT_EQ(boss->hands[0].actor.get(), weapon);
    int inMission = 0;
    for (CVantorActor* a = gSit.firstActor; a; a = a->nextInMission)
        inMission += a == weapon;
    EXPECT_EQ(inMission, 1);
    // A second blow with it changes nothing.
    boss->takeHit(&blow);
    inMission = 0;
    for (CVantorActor* a = gSit.firstActor; a; a = a->nextInMission)
        inMission += a == weapon;
    EXPECT_EQ(inMission, 1);
    EXPECT_TRUE(gEventList.isRaised("VampireBossBitesIt"));
    // The death motion's signal 666 at frame 3.
    run(boss, 2);
    EXPECT_EQ(humanState(boss), 10);
    run(boss, 12);
    EXPECT_EQ(owned->state, 1);
    EXPECT_EQ(owned->hitPoints, 0.0f);
    EXPECT_EQ(wild->state, 0);
    EXPECT_EQ(boss->hands[0].actor.get(), nullptr);
}

// A lesser weapon of the melee class (not holy ammunition) does nothing.
TEST_F(VampireBoss, AnUnholyMeleeBlowDoesNothing) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 3});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    std::unique_ptr<CWeapon> weapon(static_cast<CWeapon*>(createActor("CMelee")));
    weapon->ammoType = 2;
    weapon->pickedUp(hero);
    SDamageInfo blow;
    blow.amount = 1.0f;
    blow.effect = 1;
    blow.attacker = weapon.get();
    EXPECT_EQ(boss->takeHit(&blow), 0);
    EXPECT_EQ(boss->hitPoints, 100.0f);
}

// Summoning his bats (signal 3 of state 6) orders only the bats that follow him, for 3 s.
TEST_F(VampireBoss, SummonedBatsGetTheirOrders) {
    loadFloor();
    addHero({0, 0, 40});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    CTVBat* owned = addMonster<CTVBat>({0, 5, 0});
    owned->followOrders = 1;
    CTVBat* wild = addMonster<CTVBat>({5, 5, 0});
    playState(boss, 6);
    run(boss, 12); // the signal comes at frame 3 of 10 a second
    EXPECT_EQ(owned->orderTimer, 3.0f);
    EXPECT_EQ(wild->orderTimer, 0.0f);
    EXPECT_EQ(boss->actionTimer, 1.0f);
    // The owned bat circles 4 above him.
    owned->process(kStep);
    EXPECT_EQ(owned->homePos.y, boss->position.y + 4.0f);
}

// A boss saved in the middle of turning into a bat goes on from the saved morphT.
TEST_F(VampireBoss, ALoadMidMorphGoesOn) {
    loadFloor();
    addHero({0, 0, 40});
    placeWayPoints();
    CVampireBoss* boss = addBoss({-20, 0, -20});
    boss->hitPoints = 60.0f;
    run(boss, 30);
    ASSERT_EQ(boss->form, 1);
    const std::string text = saveText(*boss);
    CVampireBoss* restored = addBoss({0, 0, 0});
    loadText(*restored, text);
    restored->setup();
    EXPECT_EQ(restored->form, 1);
    EXPECT_NEAR(restored->morphT, boss->morphT, 1e-6f);
    const float from = restored->morphT;
    run(restored, 15);
    EXPECT_EQ(restored->form, 1);
    EXPECT_NEAR(restored->morphT, from + 15.0f * kStep / 5.0f, 1e-4f);
}

} // namespace

namespace {

int gFireballs = 0;

// Summoning rocks (signal 1 of state 4) drops each stalactite of type 2 with even chance; throwing rocks
// (signal 2 of state 5) makes each emitter of type 2 lob a fireball at the hero; other types stay.
TEST_F(VampireBoss, SummonedRocksFallAndFly) {
    loadFloor();
    addHero({0, 0, 40});
    placeWayPoints();
    CVampireBoss* boss = addBoss({0, 0, 0});
    std::vector<std::unique_ptr<CDrip>> drips;
    for (int i = 0; i < 50; ++i) {
        drips.emplace_back(new CDrip);
        drips.back()->type = i < 40 ? 2 : 1;
        drips.back()->dripTimer = 5.0f;
        addToSet(drips.back().get());
    }
    playState(boss, 4);
    run(boss, 12);
    int dropped = 0, otherDropped = 0;
    for (int i = 0; i < 50; ++i)
        (i < 40 ? dropped : otherDropped) += drips[static_cast<size_t>(i)]->dripTimer == 0.0f;
    EXPECT_GT(dropped, 8);
    EXPECT_LT(dropped, 32);
    EXPECT_EQ(otherDropped, 0);

    const STrapEffects saved = gTrapEffects;
    gTrapEffects.fireball = [](const CVector&, const CVector*, int, SfxHandle) { ++gFireballs; };
    gFireballs = 0;
    std::vector<std::unique_ptr<CEmitter>> emitters;
    for (int type : {2, 2, 1}) {
        emitters.emplace_back(new CEmitter);
        emitters.back()->emitterType = type;
        emitters.back()->position = CVector(0, 0, 20);
        addToSet(emitters.back().get());
    }
    playState(boss, 5);
    run(boss, 12);
    gTrapEffects = saved;
    EXPECT_EQ(gFireballs, 2);
    gSet->setActors.count = 0;
}

} // namespace
