// The construct: its block at every version (three old properties read and dropped), the checked count,
// the hanging wait, the drop, the head a hero may lift while it lies scattered, the return with full hit
// points and the strike with both arms.
#include "core/enemies/construct.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/body_part.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstring>
#include <string>

namespace {

class Construct : public MonsterWorld {
  protected:
    static std::string baseLines() {
        CConstruct current;
        std::strcpy(current.name, "C");
        const std::string whole = saveText(current);
        return whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    }
    static std::string tail(int version, int count) {
        std::string t = "\t1.05    // speed\n\t\"construct1.dfm\"    // modelName\n"
                        "\t{ // motion state\n\t\t\"hang\",0 // current motion name, curFrameNumber\n\t}\n"
                        "\t\"heroNear\"    // fallEvent\n";
        if (version < 3) t += "\t2    // mistState\n\t1.5    // vanishTimer\n\t1,2,3    // newPos\n";
        if (version >= 2) {
            t += "\t\"crushed\"    // deathEvent\n\t6    // recombineTime\n\t0    // blownUp\n\t0    // "
                 "param\n";
            t += "\t" + std::to_string(count) + "    // boxCount\n";
            t += "\t{ // partStatus\n\t\t30\n\t\t1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                 "\n"
                 "\t\t0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n\t}\n";
            for (int i = 0; i < count; ++i)
                t += "\t1,2,3    // boxListPos\n\t0,0.5,0    // boxListOrient\n\t1,0,0,0    // "
                     "boxListDestOrient\n"
                     "\t1,0,0,0    // boxListStartOrient\n\t4,5,6    // sourcePos\n\t\"(none)\"\t\t// "
                     "boxListPart\n";
        }
        return t;
    }
};

TEST_F(Construct, BlocksOfEveryVersionReadAndWriteBack) {
    const std::string head = baseLines();
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        CConstruct copy;
        std::strcpy(copy.name, "C");
        CConstruct::loadedVersion = version;
        loadText(copy, head + tail(version, 1) + "} CConstruct \"C\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        EXPECT_STREQ(copy.fallEvent, "heroNear");
        EXPECT_STREQ(copy.deathEvent, version >= 2 ? "crushed" : "none");
        EXPECT_EQ(copy.recombineTime, version >= 2 ? 6.0f : 8.0f);
        EXPECT_EQ(copy.boxCount, version >= 2 ? 1 : 0);
        const std::string saved = saveText(copy);
        EXPECT_EQ(saved.find("mistState"), std::string::npos);
        CConstruct again;
        std::strcpy(again.name, "C");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Construct, ContainerCountsOutsideTheTableAreRefused) {
    const std::string head = baseLines();
    for (int count : {24, 25}) {
        SCOPED_TRACE(count);
        CConstruct copy;
        std::strcpy(copy.name, "C");
        const std::string fatal =
            fatalTextOf([&] { loadText(copy, head + tail(3, count) + "} CConstruct \"C\"\n"); });
        EXPECT_EQ(fatal.find("boxCount") != std::string::npos, count > 24) << fatal;
    }
}

// A 25-part model is fatal when it scatters.
TEST_F(Construct, AModelOfMoreThanTwentyFourPartsIsFatal) {
    EXPECT_EXIT(
        {
            CConstruct construct;
            construct.modelInstance.setModelName("construct25.dfm");
            construct.setup();
            construct.explode();
        },
        ::testing::ExitedWithCode(1), "CConstruct::explode - Not enough containers");
}

TEST_F(Construct, TheRecipeHoldsTheBonesPartsAndStates) {
    CConstruct* construct = addMonster<CConstruct>({0, 0, 0});
    for (int bone : CConstruct::bones)
        EXPECT_GE(bone, 0);
    for (int part : construct->parts)
        EXPECT_GE(part, 0);
    EXPECT_EQ(construct->modelInstance.getModelPtr()->partCount, 24);
    EXPECT_EQ(construct->modelInstance.getMotionList()->stateCount, 16);
    EXPECT_EQ(construct->setupHitPoints, 100);
}

// Hanging (state 12) it neither falls nor moves for 10 s while no hero is in sight; its fall condition
// makes it drop.
TEST_F(Construct, HangingWaitsUnmovedUntilItsCondition) {
    loadFloor();
    addHero({0, 0, 70}); // within the activity range, beyond sight
    CConstruct* construct = addMonster<CConstruct>({0, 8, 0});
    std::strcpy(construct->fallEvent, "dropNow");
    playState(construct, 12);
    for (int i = 0; i < 300; ++i)
        construct->process(kStep);
    EXPECT_EQ(construct->position, CVector(0, 8, 0));
    EXPECT_EQ(construct->modelInstance.getCurrentMotion()->state, 12);
    gEventList.runScript("flagOn(dropNow)");
    construct->process(kStep);
    construct->process(kStep);
    EXPECT_EQ(construct->modelInstance.getCurrentMotion()->state, 14);
    for (int i = 0; i < 60; ++i)
        construct->process(kStep);
    EXPECT_LT(construct->position.y, 8.0f);
}

// Scattered, only the head can be picked up; lifted by the hero it runs its death statements and the
// hero lets go. Left alone it comes back after recombineTime (8 s) plus the 2 s glide with full hit points.
TEST_F(Construct, TheHeadLiftedEndsItElseItComesBack) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 30});
    CConstruct* construct = addMonster<CConstruct>({0, 0, 0});
    std::strcpy(construct->deathEvent, "flagOn(constructGone)");
    SDamageInfo damage;
    damage.amount = 500.0f;
    construct->takeHit(&damage);
    ASSERT_EQ(construct->blownUp, 1);
    ASSERT_EQ(construct->headBox, construct->parts[CConstruct::pHead]);
    for (int i = 0; i < construct->boxCount; ++i) {
        auto* part = static_cast<CBodyPart*>(construct->boxes[i].boxListPart.get());
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->dontPickMeUp, i == construct->headBox ? 0 : 1) << i;
    }

    // Left alone: back whole after 8 s + 2 s, recombineTime unchanged.
    int frames = 0;
    while (construct->blownUp != 0 && frames < 400) {
        construct->process(kStep);
        ++frames;
    }
    EXPECT_EQ(construct->blownUp, 0);
    EXPECT_NEAR(frames * kStep, 10.0f, 0.1f);
    EXPECT_EQ(construct->hitPoints, 100.0f);
    EXPECT_EQ(construct->recombineTime, 8.0f);
    gSit.processDeleteQueue();

    // Scattered again; the hero lifts the head.
    construct->takeHit(&damage);
    ASSERT_EQ(construct->blownUp, 1);
    CVantorActor* head = construct->boxes[construct->headBox].boxListPart.get();
    hero->hands[0].actor = head; // the hero (without a body) holds it
    head->pickedUp(hero);
    ASSERT_EQ(head->getCarrier(), hero);
    construct->process(kStep);
    EXPECT_TRUE(gEventList.testCondition("constructGone"));
    EXPECT_EQ(hero->hands[0].actor.get(), nullptr);
}

// A strike tests both arm points, each with its own copy of the record: a miss at one point leaves the
// other's amount whole.
TEST_F(Construct, BothArmsStrikeWithTheirOwnRecords) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 0.5f});
    hero->modelBox.min = CVector(-4, 0, -4);
    hero->modelBox.max = CVector(4, 4, 4);
    CConstruct* construct = addMonster<CConstruct>({0, 0, 0});
    playState(construct, 5);
    construct->victim = hero;
    construct->lookTimer = 5.0f;
    construct->process(kStep);
    ASSERT_EQ(hero->hits.size(), 2u);
    EXPECT_GE(hero->hits[0].amount, 7.0f);
    EXPECT_EQ(hero->hits[0].amount, hero->hits[1].amount);
}

} // namespace

namespace {

class ConstructHead : public MonsterWorld {};

// While it reassembles (blownUp 2) the lifted head does nothing: the glide goes on.
TEST_F(ConstructHead, LiftingTheHeadDuringReassemblyDoesNothing) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 30});
    CConstruct* construct = addMonster<CConstruct>({0, 0, 0});
    std::strcpy(construct->deathEvent, "flagOn(constructGoneEarly)");
    SDamageInfo damage;
    damage.amount = 500.0f;
    construct->takeHit(&damage);
    construct->reassemble();
    CVantorActor* head = construct->boxes[construct->headBox].boxListPart.get();
    ASSERT_NE(head, nullptr);
    hero->hands[0].actor = head;
    head->pickedUp(hero);
    construct->process(kStep);
    EXPECT_EQ(construct->blownUp, 2);
    EXPECT_FALSE(gEventList.testCondition("constructGoneEarly"));
    EXPECT_EQ(hero->hands[0].actor.get(), head);
}

} // namespace

namespace {

class ConstructChase : public MonsterWorld {};

// Chasing, it gives up for its stand (state 0) once the victim is farther than four guard distances (8.0
// for a guard distance of 2.0) and chases on within that.
TEST_F(ConstructChase, AVictimBeyondFourGuardDistancesSendsItBackToStand) {
    loadFloor();
    const struct {
        float distance;
        bool stands;
    } cases[] = {{7.5f, false}, {8.5f, true}, {20.0f, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, k.distance});
        CConstruct* construct = addMonster<CConstruct>({0, 0, 0});
        construct->guardDistance = 2.0f;
        playState(construct, 3);
        construct->victim = hero;
        construct->lookTimer = 5.0f;
        construct->process(kStep);
        EXPECT_EQ(construct->victim.get(), hero);
        EXPECT_EQ(construct->modelInstance.desiredState == 0, k.stands)
            << construct->modelInstance.desiredState;
    }
}

} // namespace
