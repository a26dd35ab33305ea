// The mobster: its registration and property block at every version, its body set-up, aim points, carry
// transforms and vehicle seats, and the start of a burst.
#include "core/enemies/mobster.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/items/vehicle.h"
#include "core/math/xform.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/wav_writer.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Covers a mobster from its creation through the text of its block to its body, its seat in a car,
// its bursts, hits and taunts. The fixture writes three bodies to disk for the tests that need
// parts and bones, while the tests of registration and of the block run without a body. Each
// fixture test sets fields on a mobster directly, makes one call and reads the result back, with
// no time steps in between. The game flags and the taunt counters are shared by all mobsters, so a
// test sets the ones it depends on before it calls anything.
class Mobster : public MonsterWorld {
  protected:
    // The base set-up comes before the first write to the tree. A failed write returns from here
    // at once, and the test body is then skipped.
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"mobster1", "mobster3", "guul"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        // Has to follow the writes, so that no skeleton kept from an earlier test stands in for
        // the bodies just written.
        flushSkeletons();
    }
    // The new mobster goes into monsters at once, so callers never delete it. Model and placement
    // must be set before setup, which looks up bones and parts in that model. A body without a
    // needed part ends in a fatal there, before the mobster joins the set.
    CMobster* addMobster(const CVector& at, const char* model = "mobster1.dfm") {
        auto* mobster = new CMobster;
        monsters.emplace_back(mobster);
        // The size is taken after the insertion, so the first is "mobster1". Posts and held
        // objects put into monsters count too, which can leave gaps in the numbers but no repeats.
        std::snprintf(mobster->name, sizeof mobster->name, "mobster%zu", monsters.size());
        mobster->modelInstance.setModelName(model);
        mobster->position = at;
        mobster->orient = CVector(0, 0, 0);
        mobster->updateOrientation();
        mobster->setup();
        addToSet(mobster);
        return mobster;
    }
};

TEST(MobsterClass, TheRegistryCreatesItWithItsDefaults) {
    std::unique_ptr<CVantorActor> made(createActor("CMobster"));
    // This cast checks nothing at run time; the two type tests below establish what was made. Both
    // must hold, as a mobster also has to answer to its base type.
    auto* mobster = static_cast<CMobster*>(made.get());
    ASSERT_NE(mobster, nullptr);
    EXPECT_TRUE(isActorOfTypeHash(mobster, CMobster::actorType.hash));
    EXPECT_TRUE(isActorOfTypeHash(mobster, CEnemy::actorType.hash));
    EXPECT_STREQ(mobster->modelName(), "mobster1.dfm");
    EXPECT_EQ(mobster->floorProbe, 0.6f);
    EXPECT_EQ(mobster->radius, 0.9f);
    EXPECT_EQ(mobster->activityHeight, 50.0f);
    EXPECT_EQ(mobster->activityRadius, 100.0f);
    EXPECT_EQ(mobster->victimHeight, 40.0f);
    EXPECT_EQ(mobster->sensePaths, 0);
    EXPECT_STREQ(mobster->holdPosCond, "none");
    // The letter may be any from b to e, so only the range is checked.
    EXPECT_GE(mobster->voiceLetter, 'b');
    EXPECT_LE(mobster->voiceLetter, 'e');
    EXPECT_EQ(mobster->mobsterExtra(), 0);
}

// The mobster's own lines of a block of the version, as the files of that version hold them.
std::string mobsterTail(int version) {
    // Speed, model and motion state stand in every version and the rest come and go: version 2
    // adds guardDistance and clothList, version 4 adds nothing. The lines must keep this order,
    // and the values differ from those the test expects when a property is absent.
    std::string t = "\t1.05    // speed\n\t\"mobster3.dfm\"    // modelName\n";
    if (version <= 3) t += "\t7    // guardDistance\n";
    t += "\t{ // motion state\n\t\t\"run\",0 // current motion name, curFrameNumber\n\t}\n";
    if (version == 2) t += "\t{ // clothList\n\t\t0 // count\n\t}\n";
    if (version >= 5) t += "\t1    // postMode\n\t\"(none)\"    // ourPost\n";
    if (version >= 6) t += "\t\"(none)\"    // vehicle\n\t1    // sideOfCar\n";
    if (version >= 7) t += "\t1    // holdPosFlag\n\t\"doorOpen\"    // holdPosCond\n";
    return t;
}

// Builds a block of each version from a common head and the tail above, reads it, then saves and
// reads again. Properties that a version lacks must keep their starting values.
TEST(MobsterClass, BlocksOfEveryVersionReadAndWriteBack) {
    CMobster current;
    std::strcpy(current.name, "M");
    const std::string whole = saveText(current);
    // Everything up to and including the victim line is cut from a fresh save, so only the
    // mobster's own lines vary with the version.
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        const std::string text = head + mobsterTail(version) + "} CMobster \"M\"\n";
        CMobster copy;
        std::strcpy(copy.name, "M");
        // The version is static and tells the reader how to take the text. It goes back to current
        // straight after the load, because the second load below reads a block saved as version 7.
        CMobster::loadedVersion = version;
        loadText(copy, text);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 1.05f);
        EXPECT_STREQ(copy.modelName(), "mobster3.dfm");
        EXPECT_EQ(copy.guardDistance == 7.0f, version <= 3);
        EXPECT_EQ(std::string(copy.modelInstance.savedMotionName), "run");
        EXPECT_EQ(copy.postMode, version >= 5 ? 1 : 0);
        EXPECT_EQ(copy.sideOfCar, version >= 6 ? 1 : 0);
        EXPECT_EQ(copy.holdPosFlag, version >= 7 ? 1 : 0);
        EXPECT_EQ(std::string(copy.holdPosCond), version >= 7 ? "doorOpen" : "none");
        // A save writes version 7: the older-only properties are gone.
        const std::string saved = saveText(copy);
        // Cutting at the victim line keeps the searches to the mobster's own lines, so a
        // like-named property higher in the block cannot affect them.
        const std::string own = saved.substr(saved.find("// victim\n"));
        EXPECT_EQ(own.find("guardDistance"), std::string::npos);
        EXPECT_EQ(own.find("clothList"), std::string::npos);
        EXPECT_NE(own.find("// holdPosCond"), std::string::npos);
        CMobster again;
        std::strcpy(again.name, "M");
        loadText(again, saved);
        // Comparing whole texts catches a property that is lost, changed or moved on the second
        // trip, without naming each one.
        EXPECT_EQ(saveText(again), saved);
    }
}

TEST_F(Mobster, SetupFindsHandsPartsAndTracksFromAPost) {
    CMobster* plain = addMobster({0, 0, 0});
    EXPECT_EQ(plain->hands[0].bone, plain->modelInstance.getSkeleton()->findBone("Bip01 L Hand", 1));
    EXPECT_EQ(plain->hands[1].bone, plain->modelInstance.getSkeleton()->findBone("Bip01 R Hand", 1));
    // Each hand is tied to the forearm that carries it, hand 0 left and hand 1 right; losing that
    // part is what makes the hand let go.
    EXPECT_EQ(plain->hands[0].part, plain->parts[CMobster::eL4Arm]);
    EXPECT_EQ(plain->hands[1].part, plain->parts[CMobster::eR4Arm]);
    for (int slot = 0; slot < kMobsterParts; ++slot)
        EXPECT_TRUE(plain->partOn(slot)) << slot;
    EXPECT_EQ(plain->sensePaths, 0);

    auto* post = new CVantorActor;
    monsters.emplace_back(post);
    // Built by hand and not with addMobster, because the post must be in place before setup, which
    // turns path sensing on for a mobster that has one.
    auto* guard = new CMobster;
    monsters.emplace_back(guard);
    guard->modelInstance.setModelName("mobster1.dfm");
    guard->ourPost = post;
    // Values other than zero, so that the checks below prove setup clears them.
    guard->aimWeight = 0.8f;
    guard->burstTimer = 2.0f;
    guard->setup();
    EXPECT_EQ(guard->sensePaths, 1);
    EXPECT_EQ(guard->aimWeight, 0.0f);
    EXPECT_EQ(guard->burstTimer, 0.0f);
}

TEST_F(Mobster, AMissingPartIsFatal) {
    const std::string text = fatalTextOf([&] { addMobster({0, 0, 0}, "guul.dfm"); });
    EXPECT_NE(text.find("larm01"), std::string::npos) << text;
}

// The head always comes first, and the other points close up behind it: with the waist gone, the
// chest moves from index 2 to index 1.
TEST_F(Mobster, AimPointsFollowTheWaistAndTorso) {
    CMobster* mobster = addMobster({0, 0, 0});
    const CSkeleton* skeleton = mobster->modelInstance.getSkeleton();
    const CVector head = mobster->modelInstance.getBonePosition(skeleton->findBone("Bip01 Head", 1));
    const CVector spine = mobster->modelInstance.getBonePosition(skeleton->findBone("Bip01 Spine", 1));
    const CVector chest = mobster->modelInstance.getBonePosition(skeleton->findBone("Bip01 Spine2", 1));
    struct Case {
        bool waist, torso;
        std::vector<CVector> points;
    };
    const Case cases[] = {{true, true, {head, spine, chest}},
                          {false, true, {head, chest}},
                          {true, false, {head, spine}},
                          {false, false, {head}}};
    for (const Case& c : cases) {
        // The status is written directly and not through a hit, so no damage or cut effects mix
        // in.
        mobster->modelInstance.partStatus[mobster->parts[CMobster::eWaist]] = c.waist;
        mobster->modelInstance.partStatus[mobster->parts[CMobster::eTorso]] = c.torso;
        CVector out[8];
        // Stops the test on a wrong count, as the loop would otherwise compare entries that were
        // never filled.
        ASSERT_EQ(mobster->getTargetPoints(out), static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(out[i].x, c.points[i].x);
            EXPECT_EQ(out[i].y, c.points[i].y);
            EXPECT_EQ(out[i].z, c.points[i].z);
        }
    }
}

// A car turned a quarter turn: its +x is world -z. Seats at 2.2 and the step-outs at 4.2 to either side,
// 2.35 down and 1.6 back (its -z, world -x).
TEST_F(Mobster, SeatsAndStepOutsBesideTheCar) {
    CVantorActor car;
    car.position = CVector(10, 5, 20);
    car.orient = CVector(0, 1.5707963f, 0);
    car.updateOrientation();
    const CVector carX = car.localToWorldDir(CVector(1, 0, 0));
    const CVector carZ = car.localToWorldDir(CVector(0, 0, 1));
    struct Case {
        int side;
        bool leave;
        float across;
        float heading;
    };
    // The mobster faces away from the car on its own side: the car's quarter turn plus another
    // gives pi on side 0, and minus one gives 0 on side 1.
    const Case cases[] = {{0, false, 2.2f, 1.5707963f * 2},
                          {1, false, -2.2f, 0.0f},
                          {0, true, 4.2f, 1.5707963f * 2},
                          {1, true, -4.2f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 2 + c.leave);
        CMobster* mobster = addMobster({0, 0, 0});
        mobster->vehicle = &car;
        mobster->sideOfCar = c.side;
        if (c.leave)
            mobster->leaveVehicle();
        else
            mobster->seatInVehicle();
        // For side 0 seated this is x = 10 - 1.6 = 8.4, y = 5 - 2.35 = 2.65 and z = 20 - 2.2 =
        // 17.8. Stepping out on side 1 gives z = 20 + 4.2 = 24.2 with the same x and y.
        const CVector want = car.position + carX * c.across + CVector(0, -2.35f, 0) + carZ * -1.6f;
        EXPECT_NEAR(mobster->position.x, want.x, 1e-4f);
        EXPECT_NEAR(mobster->position.y, want.y, 1e-4f);
        EXPECT_NEAR(mobster->position.z, want.z, 1e-4f);
        // Headings wrap into [-pi, pi]: compare on the circle.
        EXPECT_NEAR(std::cos(mobster->orient.y - c.heading), 1.0f, 1e-5f);
        EXPECT_EQ(mobster->vehicle.get() == nullptr, c.leave);
        if (c.leave) EXPECT_EQ(mobster->modelInstance.desiredState, 8);
    }
}

// With 0.2 s of pause left the call changes neither the timer nor the wanted state. At zero it
// draws a new pause of 0.5 to 1 s and asks for the firing motion.
TEST_F(Mobster, ABurstStartsOnlyAfterThePause) {
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->burstTimer = 0.2f;
    mobster->startBurst();
    EXPECT_EQ(mobster->burstTimer, 0.2f);
    EXPECT_NE(mobster->modelInstance.desiredState, 2);
    mobster->burstTimer = 0.0f;
    mobster->startBurst();
    EXPECT_GE(mobster->burstTimer, 0.5f);
    EXPECT_LE(mobster->burstTimer, 1.0f);
    EXPECT_EQ(mobster->modelInstance.desiredState, 2);
    // A plain actor is enough here: anything in hand 0 switches the burst from state 2 to state 6.
    auto* held = new CVantorActor;
    monsters.emplace_back(held);
    mobster->hands[0].actor = held;
    // The burst before left at least 0.5 s on the timer, which would block this one.
    mobster->burstTimer = 0.0f;
    mobster->startBurst();
    EXPECT_EQ(mobster->modelInstance.desiredState, 6);
    mobster->hands[0].actor = ActorRef();
}

// Without blood nothing is cut: the amount is scaled by the part hit alone.
TEST_F(Mobster, HitsScaleByThePartHit) {
    gGame.bloodFlag = 0;
    struct Case {
        int slot; // -1: no part named
        float lost;
    };
    // Of a 10-point hit the head takes 2.5 times, the waist the whole and a limb half. The -1 for
    // the torso marks a result with two possible values. The loss for the unnamed part is not
    // compared, since the part drawn may be the head, the torso or a limb.
    const Case cases[] = {{CMobster::eHead, 25.0f}, {CMobster::eTorso, -1.0f}, {CMobster::eWaist, 10.0f},
                          {CMobster::eLArm, 5.0f},  {CMobster::eRShin, 5.0f},  {-1, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        CMobster* mobster = addMobster({0, 0, 0});
        // The worst case costs 25, so every mobster survives and must end in the hit state 3, not
        // the dying state 4.
        mobster->hitPoints = 100.0f;
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.factor = 1.0f;
        hit.source = c.slot >= 0 ? mobster->parts[c.slot] : -1;
        mobster->takeHit(&hit);
        for (int slot = 0; slot < kMobsterParts; ++slot)
            EXPECT_TRUE(mobster->partOn(slot));
        // An unnamed part with a positive factor is one of the six at random: head, torso or a limb.
        // A torso hit moves to an arm two times in three (half), else stays whole.
        if (c.lost < 0.0f)
            EXPECT_TRUE(mobster->hitPoints == 95.0f || mobster->hitPoints == 90.0f) << mobster->hitPoints;
        else if (c.slot >= 0)
            EXPECT_NEAR(mobster->hitPoints, 100.0f - c.lost, 1e-4f);
        EXPECT_EQ(mobster->modelInstance.desiredState, 3);
    }
}

// Every cut succeeds with gratuitous dismemberment: a left forearm lets go of hand 0 only, a right one of
// both; with both forearms gone any hit kills; a lost head kills at once.
TEST_F(Mobster, CutsReleaseHandsAndKill) {
    gGame.gratuitousDismemberment = 1;
    CMobster* mobster = addMobster({0, 0, 0});
    auto* left = new CVantorActor;
    auto* right = new CVantorActor;
    monsters.emplace_back(left);
    monsters.emplace_back(right);
    mobster->hands[0].actor = left;
    mobster->hands[1].actor = right;
    // High enough that one-point hits cannot kill by their amount, so a drop to 0 can only come
    // from the rules about lost parts.
    mobster->hitPoints = 1000.0f;
    const auto cut = [&](int slot) {
        SDamageInfo hit;
        hit.amount = 1.0f;
        hit.factor = 1.0f;
        hit.source = mobster->parts[slot];
        mobster->takeHit(&hit);
    };
    cut(CMobster::eL4Arm);
    EXPECT_FALSE(mobster->partOn(CMobster::eL4Arm));
    EXPECT_EQ(mobster->hands[0].actor.get(), nullptr);
    EXPECT_EQ(mobster->hands[1].actor.get(), right);
    // A forearm counts as a limb: 1 point halved leaves 999.5, so losing one forearm does not
    // kill.
    EXPECT_NEAR(mobster->hitPoints, 999.5f, 1e-3f);
    cut(CMobster::eR4Arm);
    EXPECT_EQ(mobster->hands[1].actor.get(), nullptr);
    EXPECT_EQ(mobster->hitPoints, 0.0f);
    EXPECT_EQ(mobster->modelInstance.desiredState, 4);

    // A fresh mobster, as the first is already dead and would show nothing about the head.
    CMobster* other = addMobster({5, 0, 0});
    other->hitPoints = 1000.0f;
    SDamageInfo hit;
    hit.amount = 1.0f;
    hit.factor = 1.0f;
    hit.source = other->parts[CMobster::eHead];
    other->takeHit(&hit);
    EXPECT_FALSE(other->partOn(CMobster::eHead));
    EXPECT_EQ(other->hitPoints, 0.0f);
}

// Voice "b" has kind-1 lines 1 to 6 (line n lasts n / 10 s) and no line 7; kind 2 has none. A line past
// the last restarts at 1, line 6 is passed over without foul language, and each taunt waits for the last
// one's length plus 5 s.
TEST_F(Mobster, TauntLinesCycleAndSkip) {
    for (int line = 1; line <= 6; ++line)
        tree.write("sound/mobster-cheese-b-a-" + std::to_string(line) + ".wav",
                   wavFile(pcm16Bytes(noise16(2205 * line, 1))));
    gSound.resetForTests();
    gSound.init();
    const int savedFoul = gGame.foulLanguageFlag;
    struct Case {
        int foul;
        std::vector<int> lines; // the line each taunt in turn takes
    };
    const Case cases[] = {{0, {1, 2, 3, 4, 5, 1, 2}}, {1, {1, 2, 3, 4, 5, 6, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foul);
        gGame.foulLanguageFlag = c.foul;
        CMobster* mobster = addMobster({0, 0, 0});
        mobster->voiceLetter = 'b';
        // The counters outlive each mobster. Without this the second case would carry on from the
        // first one's last line, 2, and begin at 3.
        std::fill(std::begin(CMobster::tauntLines), std::end(CMobster::tauntLines), 0);
        for (int line : c.lines) {
            // Each taunt leaves more than 5 s on the timer, which would silence the next.
            mobster->tauntTimer = 0.0f;
            mobster->taunt(1);
            EXPECT_EQ(CMobster::tauntLines[0], line);
            EXPECT_NEAR(mobster->tauntTimer, line / 10.0f + 5.0f, 1e-4f);
        }
        // A taunt waits for the last one.
        mobster->tauntTimer = 0.5f;
        mobster->taunt(1);
        EXPECT_EQ(CMobster::tauntLines[0], c.lines.back());
        // A kind without any line tries three times and leaves its counter at 0 and the timer at 0.
        mobster->tauntTimer = 0.0f;
        mobster->taunt(2);
        // Kinds count from 1 and the counters from 0, so kind 2 uses entry 1.
        EXPECT_EQ(CMobster::tauntLines[1], 0);
        EXPECT_EQ(mobster->tauntTimer, 0.0f);
    }
    // The flag is global and would otherwise carry the last case's setting into later tests.
    gGame.foulLanguageFlag = savedFoul;
    gSound.resetForTests();
}

} // namespace
