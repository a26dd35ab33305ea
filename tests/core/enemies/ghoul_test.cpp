// The ghoul: its property block at every version, its body recipe, the weighted attack choice, limb loss,
// death states, rising and hiding at dark points.
#include "core/enemies/ghoul.h"

#include "core/actor/property_io.h"
#include "core/character/waypoint.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class Ghoul : public MonsterWorld {};

// The ghoul's own lines of a block of the version after the monster base's lines, as the files of that
// version hold them.
std::string ghoulTail(int version) {
    std::string t;
    if (version < 4) t += "\t1.05    // speed\n";
    t += "\t\"guul.dfm\"    // modelName\n";
    if (version >= 2 && version <= 6) t += "\t7    // guardDistance\n";
    if (version > 2) t += "\t7    // livesLeft\n";
    if (version > 4) t += "\t{ // motion state\n\t\t\"dead\",0 // current motion name, curFrameNumber\n\t}\n";
    if (version >= 6) {
        t += "\t{ // partStatus\n\t\t30\n\t\t1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 \n"
             "\t\t0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n\t}\n";
        t += "\t1    // spasmCount\n\t7    // livesLeft\n\t12345    // ariseTimer\n";
    }
    return t;
}

TEST_F(Ghoul, BlocksOfEveryVersionReadAndWriteBack) {
    CGhoul current;
    std::strcpy(current.name, "G");
    const std::string whole = saveText(current);
    const size_t cut = whole.find("\n", whole.find("// victim\n") - 1);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    (void)cut;
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        const std::string text = head + ghoulTail(version) + "} CGhoul \"G\"\n";
        CGhoul copy;
        std::strcpy(copy.name, "G");
        CGhoul::loadedVersion = version;
        loadText(copy, text);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.livesLeft == 7, version > 2); // the constructor draws 1..3
        EXPECT_EQ(copy.spasmCount == 1, version >= 6);
        EXPECT_EQ(copy.ariseTimer == 12345, version >= 6);
        EXPECT_EQ(copy.speed == 1.05f, version < 4);
        EXPECT_EQ(copy.guardDistance == 7.0f, version >= 2 && version <= 6);
        EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), version > 4 ? "dead" : "");
        EXPECT_EQ(copy.modelInstance.partStatus[29], version >= 6 ? 0 : 1);
        const std::string saved = saveText(copy);
        CGhoul again;
        std::strcpy(again.name, "G");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

// A version-6 or 7 block carries "livesLeft" twice: the second value is the one kept.
TEST_F(Ghoul, TheSecondLivesLeftWins) {
    for (int version : {6, 7}) {
        SCOPED_TRACE(version);
        CGhoul ghoul;
        std::strcpy(ghoul.name, "G");
        ghoul.livesLeft = 5; // the constructor draws 1..3
        CGhoul::loadedVersion = version;
        std::string text = saveText(ghoul);
        const size_t first = text.find("// livesLeft");
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(text.find("// livesLeft", first + 1), std::string::npos);
        const size_t lineStart = text.rfind('\n', first) + 1;
        const size_t value = text.find('5', lineStart);
        ASSERT_LT(value, first);
        text[value] = '1';
        CGhoul copy;
        std::strcpy(copy.name, "G");
        loadText(copy, text);
        EXPECT_EQ(copy.livesLeft, 5);
    }
    setLoadedVersionsToCurrent();
}

TEST_F(Ghoul, TheRecipeHoldsTheBonesPartsAndStates) {
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    for (int part : ghoul->parts)
        EXPECT_GE(part, 0);
    for (int bone : CGhoul::bones)
        EXPECT_GE(bone, 0);
    EXPECT_EQ(ghoul->modelInstance.getMotionList()->stateCount, 18);
    EXPECT_GE(ghoul->modelInstance.getSkeleton()->findMotion("guul flinch1", 0), 0);
    EXPECT_GE(ghoul->modelInstance.getSkeleton()->findMotion("guul flinch2", 0), 0);
    const struct {
        int state;
        int deathState;
    } deaths[] = {{0, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 2}, {16, 0}};
    for (const auto& k : deaths) {
        playState(ghoul, k.state);
        EXPECT_EQ(ghoul->getDeathState(), k.deathState) << k.state;
    }
}

// 10,000 arrivals 2.5 from the victim: weights 0.221 (swipe 2), 0.4 (swipe 12) and 0.3 (grab 11).
TEST_F(Ghoul, ArrivalsChooseTheirAttackByWeight) {
    CTestFoeHero* hero = addHero({0, 0, 2.5f});
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    ghoul->victim = hero;
    int counts[18] = {};
    for (int i = 0; i < 10000; ++i) {
        playState(ghoul, 1);
        ghoul->attackDelay = 0.0f;
        ghoul->pickAttack();
        ASSERT_EQ(ghoul->attackDelay, 0.7f);
        const int state = ghoul->modelInstance.getCurrentMotion()->state;
        ASSERT_TRUE(state == 2 || state == 11 || state == 12) << state;
        ++counts[state];
    }
    EXPECT_NEAR(counts[2] / 10000.0, 0.2206 / 0.9206, 0.015);
    EXPECT_NEAR(counts[12] / 10000.0, 0.4 / 0.9206, 0.015);
    EXPECT_NEAR(counts[11] / 10000.0, 0.3 / 0.9206, 0.015);
}

// Limb loss by the record's factor and part, the blood setting and the dismemberment cheat.
TEST_F(Ghoul, LimbsAreSeveredByTheirTable) {
    enum { rHigh, rLo, lHigh, lLo, head, torso };
    const int slots[] = {CGhoul::eRHighArm, CGhoul::eRLoArm, CGhoul::eLHighArm,
                         CGhoul::eLLoArm,   CGhoul::eHead,   CGhoul::eHighTorso};
    const struct {
        const char* what;
        int part; // index into slots
        float factor;
        int blood, cheat;
        std::vector<int> gone;
        bool dead;
    } cases[] = {
        {"a forearm at factor 1", lLo, 1.0f, 1, 0, {lLo}, false},
        {"a revolver's factor 0", rLo, 0.0f, 1, 0, {}, false},
        {"factor 0 with the cheat", rLo, 0.0f, 1, 1, {rLo}, false},
        {"blood off wins over the cheat", head, 1.0f, 0, 1, {}, false},
        {"an upper arm takes its forearm", rHigh, 1.0f, 1, 0, {rHigh, rLo}, false},
        {"the head kills", head, 0.0f, 1, 1, {head}, true},
        {"the upper torso takes four arms and the head",
         torso,
         0.0f,
         1,
         1,
         {rHigh, rLo, lHigh, lLo, head, torso},
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        gGame.bloodFlag = k.blood;
        gGame.gratuitousDismemberment = k.cheat;
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        ghoul->livesLeft = 2;
        SDamageInfo damage;
        damage.amount = 1.0f;
        damage.factor = k.factor;
        damage.source = ghoul->parts[slots[k.part]];
        ghoul->takeHit(&damage);
        for (int s = 0; s < 6; ++s) {
            const bool expectGone = std::find(k.gone.begin(), k.gone.end(), s) != k.gone.end();
            EXPECT_EQ(ghoul->partOn(slots[s]), !expectGone) << s;
        }
        EXPECT_EQ(ghoul->hitPoints == 0.0f, k.dead);
        if (k.dead) EXPECT_EQ(ghoul->livesLeft, 0);
    }
}

// The amount is scaled by where the hit lands: head 2.5, torso 1, anywhere else 0.5.
TEST_F(Ghoul, DamageIsScaledByThePartHit) {
    gGame.bloodFlag = 0;
    const struct {
        int slot;
        float left;
    } cases[] = {{CGhoul::eHead, 75.0f},
                 {CGhoul::eHighTorso, 90.0f},
                 {CGhoul::eLoTorso, 90.0f},
                 {CGhoul::eLShin, 95.0f},
                 {-1, 90.0f}};
    for (const auto& k : cases) {
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.source = k.slot >= 0 ? ghoul->parts[k.slot] : -1;
        ghoul->takeHit(&damage);
        EXPECT_FLOAT_EQ(ghoul->hitPoints, k.left) << k.slot;
    }
}

// A killing hit: state 8 with a stake in the upper torso, 6 with a stake elsewhere, else 6 or 7.
TEST_F(Ghoul, TheDeathStateFollowsTheStakes) {
    const struct {
        int stakeSlot; // -1 no stake
        std::vector<int> states;
    } cases[] = {{CGhoul::eHighTorso, {8}}, {CGhoul::eLShin, {6}}, {-1, {6, 7}}};
    for (const auto& k : cases) {
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        ghoul->livesLeft = 2;
        if (k.stakeSlot >= 0) {
            ghoul->stakeCount = 1;
            ghoul->stakes[0].part = ghoul->parts[k.stakeSlot];
        }
        SDamageInfo damage;
        damage.amount = 500.0f;
        ghoul->takeHit(&damage);
        const int state = ghoul->modelInstance.getCurrentMotion()->state;
        EXPECT_NE(std::find(k.states.begin(), k.states.end(), state), k.states.end()) << state;
        EXPECT_EQ(ghoul->livesLeft, 1);
        EXPECT_EQ(ghoul->ariseTimer, 10 * 65536);
    }
}

// Lying dead with a negative arise timer: a victim within 8.0 makes it rise early, one beyond does not.
TEST_F(Ghoul, AVictimCloseByMakesItRiseEarly) {
    loadFloor();
    for (float distance : {7.9f, 8.1f}) {
        SCOPED_TRACE(distance);
        CTestFoeHero* hero = addHero({0, 0, distance});
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        ghoul->livesLeft = 1;
        ghoul->spasmCount = 0;
        playState(ghoul, 10);
        ghoul->ariseTimer = -20 * 65536;
        ghoul->victim = hero;
        ghoul->lookTimer = 5.0f;
        ghoul->process(kStep);
        EXPECT_EQ(ghoul->modelInstance.desiredState == 16, distance < 8.0f);
        if (distance < 8.0f) {
            EXPECT_GE(ghoul->hitPoints, 10.0f);
            EXPECT_LE(ghoul->hitPoints, 20.0f);
        }
        emptySetLists();
    }
}

// A rise next to a pillar is blocked: the victim is dropped and the timer restarts at 3 ticks; the first
// clear try rises with 10 .. 10 x (lives + 1) hit points.
TEST_F(Ghoul, ABlockedRiseWaitsAndTriesAgain) {
    loadFloor(true, 0.0f, 2.0f);
    CTestFoeHero* hero = addHero({20, 0, 0});
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0.45f});
    ghoul->livesLeft = 2;
    playState(ghoul, 10);
    ghoul->ariseTimer = 0;
    ghoul->victim = hero;
    ghoul->lookTimer = 5.0f;
    ghoul->process(kStep);
    EXPECT_EQ(ghoul->ariseTimer, 3);
    EXPECT_EQ(ghoul->victim.get(), nullptr);
    EXPECT_NE(ghoul->modelInstance.desiredState, 16);
    ghoul->position = CVector(10, 0, 10);
    ghoul->ariseTimer = 0;
    ghoul->process(kStep);
    EXPECT_EQ(ghoul->modelInstance.desiredState, 16);
    EXPECT_GE(ghoul->hitPoints, 10.0f);
    EXPECT_LE(ghoul->hitPoints, 30.0f);
}

// Two ghouls looking for dark points take different ones; the last reachable free point wins.
TEST_F(Ghoul, TwoGhoulsHideApart) {
    loadFloor();
    CWayPoint points[3];
    const char* names[] = {"darkPoint1", "DARKPOINT2", "lightPoint"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(points[i].name, names[i]);
        points[i].position = CVector(-10.0f + 10.0f * static_cast<float>(i), 0, 10);
        addToSet(&points[i]);
    }
    CGhoul* first = addMonster<CGhoul>({0, 0, 0});
    CGhoul* second = addMonster<CGhoul>({2, 0, 0});
    first->findDarkWayPoint(kStep);
    EXPECT_EQ(first->darkPoint.get(), &points[1]);
    second->findDarkWayPoint(kStep);
    EXPECT_EQ(second->darkPoint.get(), &points[0]);
    // A berserk ghoul does not look.
    CGhoul* third = addMonster<CGhoul>({4, 0, 0});
    third->berserk = 1;
    third->findDarkWayPoint(kStep);
    EXPECT_EQ(third->darkPoint.get(), nullptr);
    gSet->setActors.count = 0;
    gSet->enemies.count = 0;
    gSet->characters.count = 0;
}

// Hiding: within 4.0 of its dark point it heals a point a second; a hit while standing there turns it
// berserk and drops the point.
TEST_F(Ghoul, HidingHealsAndAHitTurnsItBerserk) {
    loadFloor();
    addHero({20, 0, 20});
    CWayPoint point;
    std::strcpy(point.name, "darkPoint");
    point.position = CVector(0, 0, 2);
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    ghoul->darkPoint = &point;
    ghoul->hideTimer = 20.0f;
    ghoul->hitPoints = 20.0f;
    playState(ghoul, 0);
    for (int i = 0; i < 30; ++i)
        ghoul->process(kStep);
    EXPECT_NEAR(ghoul->hitPoints, 21.0f, 1e-3f);
    EXPECT_NEAR(ghoul->hideTimer, 19.0f, 1e-3f);
    SDamageInfo damage;
    damage.amount = 1.0f;
    ghoul->takeHit(&damage);
    EXPECT_EQ(ghoul->berserk, 1);
    EXPECT_EQ(ghoul->darkPoint.get(), nullptr);
    EXPECT_EQ(ghoul->hideTimer, 30.0f);
}

} // namespace

namespace {

class GhoulGrab : public MonsterWorld {
  protected:
    // The ghoul at the origin facing +z plays its grab (signal 5 at frame 2, bite 10 at frame 4) with the
    // hero at the place; frames at 1/30 s.
    void grabFrames(CGhoul* ghoul, int frames) {
        for (int i = 0; i < frames; ++i)
            ghoul->process(kStep);
    }
};

// The grab point is 2.5 in front: a victim more than 1.0 off it across or 4.0 up or down is refused.
TEST_F(GhoulGrab, TheGrabHoldsOnlyNearItsPoint) {
    loadFloor();
    const struct {
        const char* what;
        CVector at;
        bool held;
    } cases[] = {
        {"at the point", {0, 0, 2.5f}, true},
        {"0.9 to the side", {0.9f, 0, 2.5f}, true},
        {"1.1 to the side", {1.1f, 0, 2.5f}, false},
        {"4.1 above", {0, 4.1f, 2.5f}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emptySetLists();
        CPreyHero* hero = addHero(k.at);
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        playState(ghoul, 11);
        ghoul->victim = hero;
        ghoul->lookTimer = 100.0f;
        // It must not turn toward the victim: the grab point stays 2.5 ahead on +z.
        ghoul->turnRate = 0.0f;
        // Frame 2 of the grab has passed: 8 frames are 0.27 s, 2.4 to 2.9 motion frames at speed 0.9..1.1.
        grabFrames(ghoul, 8);
        EXPECT_EQ(hero->getGrabber() == ghoul, k.held);
        hero->grabbedBy = ActorRef();
    }
}

// Bites by a ghoul that holds its victim hurt it 15..25 each; a bite that takes its hit points to 0 lets
// go.
TEST_F(GhoulGrab, BitesToDeathThenRelease) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 2.5f});
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    ghoul->victim = hero;
    ghoul->lookTimer = 100.0f;
    hero->hitPoints = 40.0f;
    for (int bite = 0; bite < 4 && hero->hitPoints > 0.0f; ++bite) {
        ASSERT_TRUE(hero->grabbedBy.get() == nullptr || hero->grabbedBy.get() == ghoul);
        if (!hero->grabbedBy.get()) ASSERT_TRUE(hero->startGettingGrabbed(ghoul, 0));
        playState(ghoul, 11);
        const size_t before = hero->hits.size();
        grabFrames(ghoul, 15); // 4.5 to 5.5 motion frames: past the bite, before the grab ends
        ASSERT_EQ(hero->hits.size(), before + 1);
        EXPECT_GE(hero->hits.back().amount, 15.0f);
        EXPECT_LE(hero->hits.back().amount, 25.0f);
        EXPECT_EQ(hero->hits.back().attacker.get(), ghoul);
    }
    EXPECT_LE(hero->hitPoints, 0.0f);
    EXPECT_EQ(hero->getGrabber(), nullptr);
}

// With the local hero dead the ghoul chooses once how it feeds: no forearm stands (0), one forearm feeds
// from further away (14), two choose 13 or 14; choosing one sets the game's feeding flag.
TEST_F(GhoulGrab, FeedingIsChosenByTheForearmsLeft) {
    loadFloor();
    const struct {
        int forearmsOff;
        std::vector<int> motions;
    } cases[] = {{2, {0}}, {1, {14}}, {0, {13, 14}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.forearmsOff);
        gGame.monsterFeeding = 0;
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, 10});
        hero->deathState = 2;
        CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
        if (k.forearmsOff >= 1) ghoul->modelInstance.partStatus[ghoul->parts[CGhoul::eLLoArm]] = 0;
        if (k.forearmsOff >= 2) ghoul->modelInstance.partStatus[ghoul->parts[CGhoul::eRLoArm]] = 0;
        playState(ghoul, 1);
        ghoul->process(kStep);
        EXPECT_NE(std::find(k.motions.begin(), k.motions.end(), ghoul->feedMotion), k.motions.end())
            << ghoul->feedMotion;
        EXPECT_EQ(gGame.monsterFeeding, ghoul->feedMotion != 0 ? 1 : 0);
    }
}

} // namespace

namespace {

class GhoulLife : public MonsterWorld {};

// Running to its dark point without getting anywhere for a second, it gives up: hideTimer 30, no point,
// berserk off.
TEST_F(GhoulLife, AStuckRunGivesUpTheDarkPoint) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 20});
    CWayPoint point;
    std::strcpy(point.name, "darkPoint");
    point.position = CVector(20, 0, 0);
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    ghoul->speed = 0.0f; // no step, no motion: it cannot get anywhere
    ghoul->darkPoint = &point;
    ghoul->berserk = 1;
    ghoul->stuckTimer = 1.0f;
    ghoul->victim = hero;
    ghoul->lookTimer = 100.0f;
    playState(ghoul, 17);
    for (int i = 0; i < 25; ++i)
        ghoul->process(kStep);
    EXPECT_EQ(ghoul->darkPoint.get(), &point); // 0.83 s: still trying
    for (int i = 0; i < 10; ++i)
        ghoul->process(kStep);
    EXPECT_EQ(ghoul->darkPoint.get(), nullptr);
    EXPECT_EQ(ghoul->berserk, 0);
    EXPECT_NEAR(ghoul->hideTimer, 30.0f, 0.5f);
}

// With no lives left it lies dead, pools its blood once, has its last spasms and only then may be drawn
// into the background.
TEST_F(GhoulLife, TheLastSpasmsThenTheBackground) {
    loadFloor();
    addHero({0, 0, 30});
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    ghoul->livesLeft = 0;
    ghoul->spasmCount = 2;
    ghoul->spasmTimer = 1;
    playState(ghoul, 10);
    ghoul->process(kStep);
    EXPECT_EQ(ghoul->poolMe, 1);
    EXPECT_EQ(ghoul->spasmCount, 1);
    EXPECT_EQ(ghoul->modelInstance.getCurrentMotion()->state, 15);
    ghoul->renderToBackground(1);
    EXPECT_EQ(ghoul->drawnIntoBackground, 0); // a spasm is still to come
    for (int i = 0; i < 30 * 14 && ghoul->spasmCount > 0; ++i)
        ghoul->process(kStep);
    EXPECT_EQ(ghoul->spasmCount, 0);
    ghoul->renderToBackground(1);
    EXPECT_EQ(ghoul->drawnIntoBackground, 1);
}

} // namespace

namespace {

// A ghoul that keeps the delayed sounds it asks for instead of playing them.
class CListeningGhoul : public CGhoul {
  public:
    struct SDelayed {
        std::string name;
        float delay;
    };
    std::vector<SDelayed> delayed;
    SfxHandle playSfxDelayed(const char* sfx, float delaySeconds) override {
        delayed.push_back({sfx, delaySeconds});
        return 0;
    }
};

class GhoulFeeding : public MonsterWorld {};

// Feeding close to the dead hero (13), it screams once on arrival, after 0.5 to 1.2 s; feeding from
// further away (14) it does not scream.
TEST_F(GhoulFeeding, CloseFeedingScreamsOnceOnArrivalAfterADelay) {
    loadFloor();
    for (int motion : {13, 14}) {
        SCOPED_TRACE(motion);
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, 0});
        hero->deathState = 2;
        CListeningGhoul* ghoul = addMonster<CListeningGhoul>({0, 0, 20});
        ghoul->feedMotion = motion;
        playState(ghoul, 1);
        int arrived = -1;
        for (int i = 0; i < 30 * 20; ++i) {
            ghoul->process(kStep);
            if (arrived < 0 && ghoul->modelInstance.desiredState == motion) arrived = i;
        }
        ASSERT_GE(arrived, 0) << "it never reached the body";
        if (motion == 14) {
            EXPECT_TRUE(ghoul->delayed.empty());
            continue;
        }
        ASSERT_EQ(ghoul->delayed.size(), 1u);
        EXPECT_EQ(ghoul->delayed[0].name, "ghoul-scream-!-?.wav");
        EXPECT_GE(ghoul->delayed[0].delay, 0.5f);
        EXPECT_LE(ghoul->delayed[0].delay, 1.2f);
    }
}

// Only while its grab (state 11) weighs in the pose does it hold a victim, at the middle of its two
// hand-and-forearm midpoints, found here by the bones' names.
TEST_F(GhoulFeeding, ThePushTargetIsBetweenItsHandsOnlyWhileGrabbing) {
    loadFloor();
    addHero({0, 0, 30});
    CGhoul* ghoul = addMonster<CGhoul>({0, 0, 0});
    CVector point(99, 99, 99);
    playState(ghoul, 0);
    EXPECT_EQ(ghoul->getPushTarget(&point), 0);
    EXPECT_EQ(point, CVector(99, 99, 99));

    playState(ghoul, 11);
    ASSERT_EQ(ghoul->getPushTarget(&point), 1);
    const CSkeleton* skeleton = ghoul->modelInstance.getSkeleton();
    CVector sum(0, 0, 0);
    for (const char* bone : {"Bip01 L Hand", "Bip01 L ForeArm", "Bip01 R Hand", "Bip01 R ForeArm"})
        sum = sum + ghoul->boneToWorld(skeleton->findBone(bone, 1), CVector(0, 0, 0));
    const CVector expected = sum * 0.25f;
    EXPECT_NEAR(point.x, expected.x, 1e-4f);
    EXPECT_NEAR(point.y, expected.y, 1e-4f);
    EXPECT_NEAR(point.z, expected.z, 1e-4f);
    EXPECT_GT(point.y, 0.0f); // held off the floor
}

} // namespace
