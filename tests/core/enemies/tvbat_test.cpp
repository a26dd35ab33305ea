// The circling bat: its blocks of every version, the flight against an independent model, the leash and
// the boss's orders, the bite, the fall and a frame without time.
#include "core/enemies/tvbat.h"

#include "core/actor/actor_type.h"
#include "core/net/net_game.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/vampire_world.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class TVBat : public VampireWorld {
  protected:
    CTVBat* steadyBat(const CVector& at) {
        CTVBat* bat = addMonster<CTVBat>(at);
        bat->speed = 1.0f;
        bat->rotSpeed = 2.0f;
        bat->moveSpeed = 10.0f;
        bat->heightPhase = 0.5f;
        return bat;
    }
    static void run(CTVBat* bat, int frames) {
        for (int i = 0; i < frames; ++i)
            bat->process(kStep);
    }
};

bool hasLine(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

// Blocks of versions 1 to 5 cut from the current one by the rows each version has: before 3 the actor
// base's rows only, "state" from 4, the periodic sound (a line without comment) at 5.
TEST_F(TVBat, BlocksOfEveryVersionReadAndWriteBack) {
    std::unique_ptr<CVantorActor> created(createActor("CTVBat"));
    ASSERT_NE(dynamic_cast<CTVBat*>(created.get()), nullptr);
    CTVBat bat;
    std::strcpy(bat.name, "Bat");
    bat.homePos = CVector(1, 2, 3);
    bat.speed = 1.05f;
    bat.followOrders = 1;
    bat.state = 2;
    std::strcpy(bat.periodicSound, "squeak?.wav @0.5");
    bat.periodicSoundTimerMin = 3.0f;
    const std::string whole = saveText(bat);
    ASSERT_TRUE(hasLine(whole, "\t\"squeak?.wav @0.5\"\n"));
    const size_t enemyEnd = whole.find("// victim\n") + std::strlen("// victim\n");
    const size_t baseEnd = whole.find('\n', whole.rfind("// ParticleSystem4")) + 1;
    const std::vector<std::string> rows = blockRows(whole, enemyEnd);
    ASSERT_EQ(rows.size(), 12u);
    const size_t rowsOf[6] = {0, 2, 8, 8, 9, 12};
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        std::string text = whole.substr(0, version >= 3 ? enemyEnd : baseEnd);
        for (size_t r = 0; r < rowsOf[version]; ++r)
            text += rows[r];
        text += "} CTVBat \"Bat\"\n";
        const auto read = readAtVersion("CTVBat", "Bat", text, &CTVBat::loadedVersion, version);
        const auto& copy = static_cast<const CTVBat&>(*read);
        EXPECT_EQ(copy.homePos.y, 2.0f);
        EXPECT_EQ(copy.followOrders, version >= 2 ? 1 : 0);
        EXPECT_EQ(copy.state, version >= 4 ? 2 : 0);
        EXPECT_STREQ(copy.periodicSound, version >= 5 ? "squeak?.wav @0.5" : "");
    }
}

// Whatever a file holds, set-up gives a bat 10 hit points; a periodic sound longer than the field is cut
// to its 99 characters.
TEST_F(TVBat, SetUpGivesTenHitPointsAndALongSoundIsCut) {
    CTVBat bat;
    std::strcpy(bat.name, "Bat");
    bat.hitPoints = 3.0f;
    const std::string text = saveText(bat);
    CTVBat copy;
    std::strcpy(copy.name, "Bat");
    loadText(copy, text);
    setLoadedVersionsToCurrent();
    EXPECT_EQ(copy.hitPoints, 3.0f);
    copy.setup();
    EXPECT_EQ(copy.hitPoints, 10.0f);

    std::string longSound(150, 'a');
    std::string five = saveText(bat);
    const size_t at = five.find("\t\"\"\n");
    ASSERT_NE(at, std::string::npos);
    five.replace(at, 4, "\t\"" + longSound + "\"\n");
    CTVBat cut;
    std::strcpy(cut.name, "Bat");
    loadText(cut, five);
    EXPECT_EQ(std::string(cut.periodicSound), std::string(99, 'a'));
}

// 300 steps of 1/30 s about a hero standing still, against the single-precision model in
// models/tvbat_flight.py (the bat first in the set's list flies 2.0 below its phase).
TEST_F(TVBat, FlightFollowsTheModel) {
    loadFloor();
    addHero({10, 0, 10});
    CTVBat* bat = steadyBat({3, 8, -6});
    bat->homePos = CVector(0, 5, 0);
    bat->maxDistance = 1000.0f;
    bat->maxHeight = 1000.0f;
    struct Row {
        int step;
        CVector position, orient;
        float flapRate, frame;
    };
    const Row rows[] = {
        {1, {3.000000f, 8.000000f, -5.666667f}, {0.020340f, 0.027494f, -0.137470f}, 24.500000f, 0.816667f},
        {30, {5.576188f, 6.047067f, 3.323921f}, {0.333403f, 0.463441f, -0.041730f}, 22.224638f, 0.740821f},
        {100, {7.028193f, 2.456243f, 8.047502f}, {-0.095488f, -0.335892f, -0.441021f}, 39.107914f, 1.303597f},
        {200, {13.173547f, 2.518489f, 9.119092f}, {0.001506f, -2.825949f, -0.508797f}, 34.957722f, 1.165257f},
        {300, {8.150346f, 2.500154f, 12.721080f}, {0.000202f, 1.024584f, -0.506660f}, 34.991390f, 1.166380f},
    };
    int done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        run(bat, row.step - done);
        done = row.step;
        EXPECT_NEAR(bat->position.x, row.position.x, 1e-4f);
        EXPECT_NEAR(bat->position.y, row.position.y, 1e-4f);
        EXPECT_NEAR(bat->position.z, row.position.z, 1e-4f);
        EXPECT_NEAR(bat->orient.x, row.orient.x, 1e-4f);
        EXPECT_NEAR(bat->orient.y, row.orient.y, 1e-4f);
        EXPECT_NEAR(bat->orient.z, row.orient.z, 1e-4f);
        EXPECT_NEAR(bat->flapRate, row.flapRate, 1e-3f);
        EXPECT_NEAR(bat->frame, row.frame, 1e-4f);
    }
}

// Beyond its leash (distance or height) a bat heads home; an order takes it to the hero even then, and
// only a bat under orders bites.
TEST_F(TVBat, LeashOrdersAndTheBite) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 20});
    struct Case {
        CVector at;
        int ordered;
        float wantHeading; // the heading the first step turns toward, by sign
    };
    // Home at the origin 5 up; the hero lies along +z, home along -z from the bats below.
    const Case cases[] = {
        {{0, 5, 16}, 0, -1.0f}, // 16 from home: home is behind it
        {{0, 11, 2}, 0, -1.0f}, // 6 above home (and 2 along z): home is below and behind
        {{0, 5, 16}, 1, 1.0f},  // under orders the hero wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ordered);
        CTVBat* bat = steadyBat(c.at);
        bat->orient = CVector(0, 1.5707963f, 0); // facing +x, so either way is a turn
        bat->updateOrientation();
        bat->homePos = CVector(0, 5, 0);
        if (c.ordered) bat->attackHero();
        bat->process(kStep);
        // Turning toward +z makes the heading fall from pi/2; toward -z it rises.
        EXPECT_EQ(bat->orient.y<1.5707963f, c.wantHeading> 0.0f);
    }
    EXPECT_TRUE(hero->hits.empty());

    // An ordered bat of a boss, inside the hero's cylinder (0.5 .. 2.0 above his feet) and 0.5 away, bites
    // 1.0 every frame it stays there.
    hero->stepHeight = 0.5f;
    hero->collisionTop = 2.0f;
    CTVBat* biter = steadyBat({0, 1.0f, 20.5f});
    biter->followOrders = 1;
    biter->homePos = CVector(0, 5, 20);
    biter->attackHero();
    run(biter, 3);
    ASSERT_EQ(hero->hits.size(), 3u);
    EXPECT_EQ(hero->hits[0].amount, 1.0f);
    EXPECT_EQ(hero->hits[0].attacker.get(), biter);
    EXPECT_NEAR(biter->orderTimer, 3.0f - 3 * kStep, 1e-5f);
    run(biter, 100);
    EXPECT_EQ(biter->orderTimer, 0.0f);
}

// In a network game the boss's order is dropped with its console line; the bat flies on.
TEST_F(TVBat, AnOrderInANetworkGameIsDropped) {
    loadFloor();
    addHero({0, 0, 20});
    CTVBat* bat = steadyBat({0, 5, 0});
    bat->followOrders = 1;
    bat->homePos = CVector(0, 5, 0);
    gNetGame.mode = CNetGame::kModeServer;
    bat->attackHero();
    run(bat, 2);
    EXPECT_EQ(bat->orderTimer, 0.0f);
    EXPECT_EQ(bat->state, 0);
    EXPECT_TRUE(hasLine(consoleText(), "CTVBat::process - can't follow orders in network game!"));
}

// A frame without time changes neither wing rate nor frame (no division by zero), and moves nothing.
TEST_F(TVBat, AZeroStepLeavesRateAndFrame) {
    loadFloor();
    addHero({0, 0, 20});
    CTVBat* bat = steadyBat({0, 5, 0});
    run(bat, 5);
    const float rate = bat->flapRate, frame = bat->frame;
    const CVector at = bat->position;
    bat->process(0.0f);
    EXPECT_EQ(bat->flapRate, rate);
    EXPECT_EQ(bat->frame, frame);
    EXPECT_EQ(bat->position.y, at.y);
    EXPECT_FALSE(std::isnan(bat->frame));
}

// Killed in flight it sprays blood and falls under gravity 32; the step that would cross the floor stops
// at 0.8 of the way to it, and it lies still once a step moves it less than 0.1.
TEST_F(TVBat, TheFallStopsAtEightTenthsAndLies) {
    loadFloor();
    addHero({0, 0, 20});
    CTVBat* bat = steadyBat({0, 3, 0});
    bat->invulnerableFlag = 1;
    SDamageInfo blow;
    blow.amount = 50.0f;
    EXPECT_EQ(bat->takeHit(&blow), 0);
    EXPECT_EQ(bat->hitPoints, 10.0f);
    bat->invulnerableFlag = 0;
    bat->takeHit(&blow);
    EXPECT_EQ(bat->hitPoints, 0.0f);
    EXPECT_EQ(bat->state, 1);
    EXPECT_EQ(bat->getDeathState(), 1);
    SCollisionInfo info;
    EXPECT_EQ(bat->getCollisionInfo(&info), eCollisionNone);
    // Killed in flight, it keeps its flight velocity (here 6 along z, so every step moves it more than 0.1).
    bat->velocity = CVector(0, 0, 6.0f);
    // Worked by hand: falling from y 3 with no vertical speed, v after n steps is -32 n / 30; y after n steps
    // is 3 - 32/900 x n(n+1)/2: step 13 ends below the floor (y 0.227 before it, -0.236 after), so it stops
    // at 0.227 - 0.8 x 0.227 = 0.045.
    float y = 3.0f, v = 0.0f;
    int crossing = 0;
    for (int n = 1; n < 40 && !crossing; ++n) {
        v -= 32.0f * kStep;
        const float end = y + v * kStep;
        if (end < 0.0f) {
            crossing = n;
            const float t = y / (y - end);
            const float stop = y + (end - y) * 0.8f * t;
            run(bat, 1);
            EXPECT_NEAR(bat->position.y, stop, 2e-3f);
            EXPECT_EQ(bat->velocity.y, 0.0f);
            break;
        }
        y = end;
        run(bat, 1);
    }
    ASSERT_GT(crossing, 0);
    run(bat, 20);
    EXPECT_EQ(bat->state, 2);
    EXPECT_EQ(bat->getDeathState(), 2);
    EXPECT_GT(bat->position.y, 0.0f);
}

} // namespace
