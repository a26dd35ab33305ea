// The sentinel: its blocks, the seize and its refusals, the hold and where the held victim hangs, the
// squeeze without an attacker, the release when the hold ends, its radius by state and its strike.
#include "core/enemies/sentinel.h"

#include "core/actor/property_io.h"
#include "core/enemies/hot_demon.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;

int currentState(CSentinel* sentinel) {
    return sentinel->modelInstance.getCurrentMotion()->state;
}

class Sentinel : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"sentinel", "hotdemon"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model));
    }
};

TEST_F(Sentinel, BlocksOfEveryVersionReadAndWriteBack) {
    CSentinel current;
    std::strcpy(current.name, "S");
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::string tail = "\t\"sentinel.dfm\"    // modelName\n";
        if (version == 1) tail += "\t8.5    // guardDistance\n";
        tail += "\t{ // motion state\n\t\t\"fly\",2 // current motion name, curFrameNumber\n\t}\n";
        CSentinel copy;
        std::strcpy(copy.name, "S");
        CSentinel::loadedVersion = version;
        loadText(copy, head + tail + "} CSentinel \"S\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.guardDistance == 8.5f, version == 1);
        EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), "fly");
        const std::string saved = saveText(copy);
        CSentinel again;
        std::strcpy(again.name, "S");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

// Signal 100 seizes a victim near the point 4.0 ahead; each refusal wants 0 and leaves him free.
TEST_F(Sentinel, TheSeizeAndItsRefusals) {
    const struct {
        const char* what;
        CVector at;
        int grabbable;
        bool heldByOther;
        bool dead;
        bool seized;
    } cases[] = {
        {"at the point", {0, 0, 4.0f}, 1, false, false, true},
        {"0.7 across", {0.7f, 0, 4.0f}, 1, false, false, true},
        {"0.9 across", {0.9f, 0, 4.0f}, 1, false, false, false},
        {"3.9 up", {0, 3.9f, 4.0f}, 1, false, false, true},
        {"4.1 up", {0, 4.1f, 4.0f}, 1, false, false, false},
        {"4.1 down", {0, -4.1f, 4.0f}, 1, false, false, false},
        {"refusing", {0, 0, 4.0f}, 0, false, false, false},
        {"held by another", {0, 0, 4.0f}, 1, true, false, false},
        {"dead", {0, 0, 4.0f}, 1, false, true, false},
    };
    CPreyHero* hero = addHero({0, 0, 4.0f});
    CSentinel* sentinel = addMonster<CSentinel>({0, 0, 0});
    CPreyHero other;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hero->position = c.at;
        hero->grabbable = c.grabbable;
        hero->grabbedBy = c.heldByOther ? ActorRef(&other) : ActorRef();
        hero->deathState = c.dead ? 2 : 0;
        sentinel->victim = hero;
        playState(sentinel, 10);
        sentinel->handleSignal(100);
        EXPECT_EQ(hero->getGrabber() == sentinel, c.seized);
        EXPECT_EQ(sentinel->modelInstance.desiredState, c.seized ? 10 : 0);
        if (hero->getGrabber() == sentinel) sentinel->handleSignal(101);
        EXPECT_NE(hero->getGrabber(), sentinel);
    }
    hero->deathState = 0;
    sentinel->victim = ActorRef();
    playState(sentinel, 10);
    sentinel->handleSignal(100);
    EXPECT_EQ(sentinel->modelInstance.desiredState, 0);
}

// The squeeze (102) hands the victim a record with neither attacker nor carrier: a hero and an enemy both
// take it.
TEST_F(Sentinel, TheSqueezeHasNoAttacker) {
    CPreyHero* hero = addHero({0, 0, 4.0f});
    CSentinel* sentinel = addMonster<CSentinel>({0, 0, 0});
    sentinel->victim = hero;
    for (int i = 0; i < 20; ++i)
        sentinel->handleSignal(102);
    ASSERT_EQ(hero->hits.size(), 20u);
    for (const SDamageInfo& hit : hero->hits) {
        EXPECT_EQ(hit.attacker.get(), nullptr);
        EXPECT_EQ(hit.attackerCarrier.get(), nullptr);
        EXPECT_GE(hit.amount, 1.0f);
        EXPECT_LE(hit.amount, 5.0f);
    }
    CHotDemon* demon = addMonster<CHotDemon>({0, 0, 4.0f});
    demon->hitPoints = 100.0f;
    sentinel->victim = demon;
    sentinel->handleSignal(102);
    EXPECT_LT(demon->hitPoints, 100.0f);
    EXPECT_GE(demon->hitPoints, 95.0f);
    EXPECT_EQ(demon->victim.get(), nullptr); // no attacker to turn on
}

// The held victim hangs 4.0 below the point 0.5 behind the hands' midpoint, his orientation kept.
TEST_F(Sentinel, TheHeldVictimHangsBelowTheHands) {
    CPreyHero* hero = addHero({0, 0, 4.0f});
    CSentinel* sentinel = addMonster<CSentinel>({3.0f, 1.0f, -2.0f});
    sentinel->orient = CVector(0, kPi / 2.0f, 0);
    sentinel->updateOrientation();
    hero->orient = CVector(0, 0.25f, 0);
    EXPECT_EQ(sentinel->pushedBy(nullptr, CVector(0, 0, 0)), 0);
    ASSERT_EQ(sentinel->pushedBy(hero, CVector(9, 9, 9)), 1);
    const CVector l = sentinel->modelInstance.getBonePosition(CSentinel::bones[CSentinel::bLHand]);
    const CVector r = sentinel->modelInstance.getBonePosition(CSentinel::bones[CSentinel::bRHand]);
    // Facing +x (heading pi/2), "behind" is toward -x: the local point (mx, my, mz - 0.5) lands at
    // (3 + mz - 0.5, 1 + my, -2 - mx).
    const float mx = (l.x + r.x) / 2, my = (l.y + r.y) / 2, mz = (l.z + r.z) / 2;
    EXPECT_NEAR(hero->position.x, 3.0f + mz - 0.5f, 1e-4f);
    EXPECT_NEAR(hero->position.y, 1.0f + my - 4.0f, 1e-4f);
    EXPECT_NEAR(hero->position.z, -2.0f - mx, 1e-4f);
    EXPECT_NEAR(hero->orient.y, 0.25f, 1e-6f);
}

// The held victim's place worked out by hand from the fixture's data, not from the model's bones. The hold's
// frames keep the bind pose (no bone turned) with the root 1.0 up, so each bone lies at its bind joint raised
// by 1.0: the hands' joints (0.2, 0.92, 0) and (-0.2, 0.92, 0) put the hands' midpoint at (0, 1.92, 0), and
// 0.5 behind it is the local point (0, 1.92, -0.5). Turned by the heading h (local z goes to
// (sin h, 0, cos h)) it lies at (-0.5 sin h, 1.92, -0.5 cos h) from the sentinel, and the victim hangs 4.0
// below that: 2.08 below the sentinel's feet, 0.5 behind its facing.
TEST_F(Sentinel, TheHeldVictimHangsWhereWorkedOutByHand) {
    struct Case {
        CVector at;
        float heading;
        CVector victim;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, {0, -2.08f, -0.5f}},
        {{3, 1, -2}, kPi / 2, {2.5f, -1.08f, -2.0f}},
        {{-4, 2.5f, 7}, kPi, {-4.0f, 0.42f, 7.5f}},
        {{10, 0, 5}, -kPi / 6, {10.25f, -2.08f, 4.5669873f}}, // sin -30 deg = -0.5, cos = 0.8660254
    };
    CPreyHero* hero = addHero({0, 0, 40.0f});
    const CVector heroOrient(0.1f, 1.1f, -0.2f);
    for (const Case& c : cases) {
        CSentinel* sentinel = addMonster<CSentinel>(c.at);
        sentinel->orient = CVector(0, c.heading, 0);
        sentinel->updateOrientation();
        playState(sentinel, 10);
        sentinel->modelInstance.setMotion(sentinel->modelInstance.curMotionNumber, 30.0f);
        sentinel->modelInstance.updatePose();
        hero->orient = heroOrient;
        hero->updateOrientation();
        ASSERT_EQ(sentinel->pushedBy(hero, CVector(9, 9, 9)), 1);
        EXPECT_NEAR(hero->position.x, c.victim.x, 1e-4f) << c.heading;
        EXPECT_NEAR(hero->position.y, c.victim.y, 1e-4f) << c.heading;
        EXPECT_NEAR(hero->position.z, c.victim.z, 1e-4f) << c.heading;
        EXPECT_EQ(hero->orient, heroOrient) << c.heading;
    }
}

// The hold ends by 5 s; the radius is 0.5 while holding and 2.0 once it has let go, and a hold left without
// its release still lets the victim go.
TEST_F(Sentinel, TheHoldEndsAndLetsGo) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 4.0f});
    CSentinel* sentinel = addMonster<CSentinel>({0, 0, 0});
    sentinel->victim = hero;
    playState(sentinel, 10);
    sentinel->holdTimer = 5.0f;
    int frames = 0;
    while (currentState(sentinel) == 10 && frames < 200) {
        sentinel->process(kStep);
        if (currentState(sentinel) == 10) EXPECT_EQ(sentinel->radius, 0.5f);
        ++frames;
    }
    EXPECT_LE(frames * kStep, 5.0f + 2 * kStep);
    EXPECT_GE(frames * kStep, 5.0f - 2 * kStep);
    EXPECT_EQ(hero->hits.size(), 2u); // the two squeezes of the hold
    playState(sentinel, 0);
    hero->grabbedBy = sentinel;
    sentinel->process(kStep);
    EXPECT_EQ(sentinel->radius, 2.0f);
    EXPECT_NE(hero->getGrabber(), sentinel);
}

// A strike frame deals both blows: the hand's 7..15, then the head's 15..30.
TEST_F(Sentinel, AStrikeFrameDealsTwoBlows) {
    CPreyHero* hero = addHero({0, 0, 2.0f});
    hero->radius = 20.0f;
    hero->modelBox.min = CVector(-20, -20, -20);
    hero->modelBox.max = CVector(20, 20, 20);
    CSentinel* sentinel = addMonster<CSentinel>({0, 0, 0});
    sentinel->victim = hero;
    for (int frame = 0; frame < 20; ++frame) {
        hero->hits.clear();
        sentinel->think(4, kStep);
        ASSERT_EQ(hero->hits.size(), 2u);
        EXPECT_GE(hero->hits[0].amount, 7.0f);
        EXPECT_LE(hero->hits[0].amount, 15.0f);
        EXPECT_GE(hero->hits[1].amount, 15.0f);
        EXPECT_LE(hero->hits[1].amount, 30.0f);
        EXPECT_EQ(hero->hits[1].attackerCarrier.get(), sentinel);
    }
}

} // namespace
