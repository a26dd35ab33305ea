// The mobster at play at 1/30 s steps from fixed seeds: bursts that leave the magazine as it was, the aim
// turning the upper body, punches within the cone and their blows, the four-taunter limit, riding and
// stepping out of a car, the two-gun taunt on a body without its state, its post, fetching a free tommy
// gun, the head loss and the blood pool.
#include "core/actor/damage_info.h"
#include "core/enemies/mobster.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/items/gun.h"
#include "core/items/tommy_gun.h"
#include "core/math/random.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/demo_gangsters.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gunSounds = 0;

class MobsterAtPlay : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "mobster1"));
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        flushSkeletons();
        loadFloor();
        setRandomSeed(58);
    }
    CMobster* addMobster(const CVector& at) {
        CMobster* mobster = addMonster<CMobster>(at);
        mobster->sightTauntDone = 1;
        return mobster;
    }
    CTommyGun* addGun(const CVector& at) {
        auto* gun = new CTommyGun;
        monsters.emplace_back(gun);
        std::snprintf(gun->name, sizeof gun->name, "gun%zu", monsters.size());
        gun->position = at;
        gun->updateOrientation();
        gun->setup();
        gSet->setActors.actors[gSet->setActors.count++] = gun;
        return gun;
    }
    static void run(CMobster* mobster, int frames) {
        for (int i = 0; i < frames; ++i)
            mobster->process(kStep);
    }
};

// Holding its place it aims at the hero straight ahead: the aim passes 0.5 just after half a second, then
// the burst fires the gun (five rounds in its magazine) at a full one and puts the five back.
TEST_F(MobsterAtPlay, AimThenABurstThatLeavesTheMagazineAsItWas) {
    CPreyHero* hero = addHero({0, 0, 12});
    CMobster* mobster = addMobster({0, 0, 0});
    CTommyGun* gun = addGun({0, 0, 0});
    mobster->pickupObjectNow(1, gun, 0.0f, nullptr);
    gun->ammoCount = 5;
    mobster->holdPosFlag = 1;
    gunSounds = 0;
    gGunSoundTrace = [](CVantorActor*, const char*) { ++gunSounds; };
    int aimedAt = -1, burstAt = -1;
    for (int frame = 1; frame <= 60; ++frame) {
        run(mobster, 1);
        if (aimedAt < 0 && mobster->aimWeight > 0.5f) aimedAt = frame;
        if (burstAt < 0 && mobster->modelInstance.desiredState == 2) burstAt = frame;
        EXPECT_EQ(gun->ammoCount, 5) << frame;
    }
    EXPECT_EQ(mobster->victim.get(), hero);
    // 0.5 s is 15 steps of 1/30 s: the weight passes 0.5 on the 16th.
    EXPECT_EQ(aimedAt, 16);
    EXPECT_GE(burstAt, aimedAt);
    EXPECT_GT(gunSounds, 0);
    gGunSoundTrace = nullptr;
}

// An empty hand or no victim leaves the aim at rest; only something held that is not a weapon is fatal.
TEST_F(MobsterAtPlay, AimingWithoutAGunRestsButAHeldNonWeaponIsFatal) {
    CPreyHero* hero = addHero({0, 0, 12});
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->victim = hero;
    mobster->aimWeight = 0.7f;
    mobster->aimTommyGun(kStep);
    EXPECT_EQ(mobster->aimWeight, 0.0f);

    CTommyGun* gun = addGun({0, 0, 0});
    mobster->pickupObjectNow(1, gun, 0.0f, nullptr);
    mobster->victim = ActorRef();
    mobster->aimWeight = 0.7f;
    mobster->aimTommyGun(kStep);
    EXPECT_EQ(mobster->aimWeight, 0.0f);

    auto* brick = new CMobster;
    monsters.emplace_back(brick);
    mobster->hands[1].actor = brick;
    mobster->victim = hero;
    const std::string text = fatalTextOf([&] { mobster->aimTommyGun(kStep); });
    EXPECT_EQ(text, "CMobster::aimTommyGun - I'm not carrying one!");
    mobster->hands[1].actor = ActorRef();
}

// Standing with a victim 3.5 away it punches within 30 degrees of its heading; the chase it then wants
// replaces the punch as the wanted motion unless the victim is beyond the guard distance (-1: nothing
// wanted).
TEST_F(MobsterAtPlay, APunchNeedsTheConeAndTheChaseReplacesIt) {
    struct Case {
        float degrees, guard;
        int wanted;
        bool punched;
    };
    const Case cases[] = {{29, 100, 1, true}, {31, 100, 1, false}, {29, 3, 9, true}, {31, 3, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees + c.guard);
        const float a = c.degrees * 3.14159265f / 180.0f;
        CPreyHero* hero = addHero({3.5f * std::sin(a), 0, 3.5f * std::cos(a)});
        CMobster* mobster = addMobster({0, 0, 0});
        mobster->scriptVictim = hero;
        mobster->guardDistance = c.guard;
        run(mobster, 1);
        EXPECT_EQ(mobster->modelInstance.desiredState, c.wanted);
        EXPECT_EQ(mobster->attackDelay > 1.9f, c.punched);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

// The punch (state 9) strikes from each fist still on its arm: a victim standing at the right fist takes
// blows of 7 to 15 from the mobster; one 3 farther off takes none, and neither does one at the fist of a
// mobster without forearms.
TEST_F(MobsterAtPlay, APunchLandsFromTheFistsOnly) {
    struct Case {
        float beyond;
        bool forearms;
        bool struck;
    };
    const Case cases[] = {{0, true, true}, {3, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond + (c.forearms ? 10 : 0));
        CPreyHero* hero = addHero({0, 0, 20});
        CMobster* mobster = addMobster({0, 0, 0});
        if (!c.forearms)
            for (int part : {CMobster::eL4Arm, CMobster::eR4Arm})
                mobster->modelInstance.partStatus[mobster->parts[part]] = 0;
        mobster->victim = hero;
        mobster->scriptVictim = hero;
        playState(mobster, 9);
        const CVector fist = mobster->boneToWorld(CMobster::bones[CMobster::bRHand], CVector(0, 0, 0));
        hero->position = CVector(fist.x, 0, fist.z + c.beyond);
        hero->updateOrientation();
        run(mobster, 1);
        EXPECT_EQ(!hero->hits.empty(), c.struck) << fist.x << "," << fist.y << "," << fist.z;
        for (const SDamageInfo& hit : hero->hits) {
            EXPECT_GE(hit.amount, 7.0f);
            EXPECT_LE(hit.amount, 15.0f);
            EXPECT_EQ(hit.attacker.get(), mobster);
        }
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

// At most four mobsters' taunts sound at once: a fifth takes its line and waits its time, but is not heard.
TEST_F(MobsterAtPlay, AFifthMobsterTauntsUnheard) {
    for (int line = 1; line <= 6; ++line)
        tree.write("sound/mobster-cheese-b-a-" + std::to_string(line) + ".wav",
                   wavFile(pcm16Bytes(noise16(22050, 1))));
    CPlayingSoundLayer sound; // so that taunts play
    ASSERT_TRUE(sound.started());
    std::fill(std::begin(CMobster::tauntLines), std::end(CMobster::tauntLines), 0);
    std::vector<CMobster*> gang;
    for (int i = 0; i < 5; ++i) {
        CMobster* mobster = addMobster({3.0f * i, 0, 0});
        mobster->voiceLetter = 'b';
        mobster->taunt(1);
        gang.push_back(mobster);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(gSound.isSfxPlaying(gang[i]->tauntSound)) << i;
    EXPECT_EQ(gang[4]->tauntSound, 0);
    EXPECT_EQ(CMobster::tauntLines[0], 5);
    EXPECT_NEAR(gang[4]->tauntTimer, 1.0f + 5.0f, 1e-3f);
}

// Riding, it keeps to its seat as the car moves; with a gun aimed at the hero it sooner or later steps out
// beside the car (one chance in four each time its aim holds) and runs.
TEST_F(MobsterAtPlay, ARiderKeepsItsSeatThenStepsOutToFight) {
    CPreyHero* hero = addHero({0, 0, 20});
    CVantorActor car;
    car.position = CVector(0, 2.35f, 0);
    car.updateOrientation();
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->pickupObjectNow(1, addGun({0, 0, 0}), 0.0f, nullptr);
    mobster->vehicle = &car;
    mobster->sideOfCar = 1;
    int frame = 0;
    for (; frame < 900 && mobster->vehicle.get(); ++frame) {
        car.position.x += 0.05f;
        car.updateOrientation();
        run(mobster, 1);
        if (!mobster->vehicle.get()) break;
        const CVector seat = car.localToWorld(CVector(-2.2f, -2.35f, -1.6f));
        ASSERT_NEAR(mobster->position.x, seat.x, 1e-4f) << frame;
        ASSERT_NEAR(mobster->position.y, seat.y, 1e-4f) << frame;
        ASSERT_NEAR(mobster->position.z, seat.z, 1e-4f) << frame;
    }
    ASSERT_EQ(mobster->vehicle.get(), nullptr) << "still riding after " << frame << " frames";
    EXPECT_GT(frame, 15) << "it aims first";
    const CVector out = car.localToWorld(CVector(-4.2f, -2.35f, -1.6f));
    EXPECT_NEAR(mobster->position.x, out.x, 1e-4f);
    EXPECT_NEAR(mobster->position.z, out.z, 1e-4f);
    EXPECT_EQ(mobster->modelInstance.desiredState, 8);
    (void)hero;
}

// Two guns in its hands and a kind-2 line to say, the chasing mobster taunts in state 11 before it fires.
// A body whose motion list stops at state 10 is not asked for it (the monster kit drops a wanted state past
// the list): the mobster goes on without the taunt motion, no fatal and no read past the list.
TEST_F(MobsterAtPlay, TheTwoGunTauntIsDroppedOnABodyWithoutItsState) {
    ASSERT_TRUE(writeMonsterModel(tree.root(), "mobster_short"));
    tree.write("sound/mobster-cheese-b-b-1.wav", wavFile(pcm16Bytes(noise16(2205, 1))));
    gSound.resetForTests();
    gSound.init();
    for (const char* model : {"mobster1.dfm", "mobster_short.dfm"}) {
        SCOPED_TRACE(model);
        CPreyHero* hero = addHero({0, 0, 12});
        auto* mobster = new CMobster;
        monsters.emplace_back(mobster);
        std::snprintf(mobster->name, sizeof mobster->name, "mobster%zu", monsters.size());
        mobster->modelInstance.setModelName(model);
        mobster->setup();
        addToSet(mobster);
        mobster->sightTauntDone = 1;
        mobster->voiceLetter = 'b';
        mobster->pickupObjectNow(0, addGun({0, 0, 0}), 0.0f, nullptr);
        mobster->pickupObjectNow(1, addGun({0, 0, 0}), 0.0f, nullptr);
        mobster->victim = hero;
        playState(mobster, 1);
        const bool full = std::strcmp(model, "mobster1.dfm") == 0;
        bool taunted = false;
        int lines = 0;
        const std::string fatal = fatalTextOf([&] {
            for (int frame = 0; frame < 1800 && !(full ? taunted : lines > 0); ++frame) {
                hero->position = mobster->position + CVector(0, 0, 12); // it never reaches him
                CMobster::tauntLines[1] = 0;
                run(mobster, 1);
                lines += CMobster::tauntLines[1];
                taunted = taunted || mobster->modelInstance.desiredState == 11;
            }
        });
        EXPECT_EQ(fatal, "");
        EXPECT_EQ(taunted, full);
        if (!full) EXPECT_GT(lines, 0) << "it never tried a taunt";
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
    gSound.resetForTests();
}

// A guard more than 2 from its post runs back to it first.
TEST_F(MobsterAtPlay, AGuardRunsBackToAFarPost) {
    struct Case {
        float away;
        int postMode, wanted;
    };
    const Case cases[] = {{1.9f, 0, 1}, {2.1f, 1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        CPreyHero* hero = addHero({0, 0, 10});
        auto* post = new CVantorActor;
        monsters.emplace_back(post);
        post->position = CVector(-c.away, 0, 0);
        CMobster* mobster = addMobster({0, 0, 0});
        mobster->ourPost = post;
        mobster->scriptVictim = hero;
        run(mobster, 1);
        EXPECT_EQ(mobster->postMode, c.postMode);
        EXPECT_EQ(mobster->modelInstance.desiredState, c.wanted);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

TEST_F(MobsterAtPlay, TheHoldConditionSetsTheFlagOnce) {
    addHero({0, 0, 10});
    CMobster* mobster = addMobster({0, 0, 0});
    std::snprintf(mobster->holdPosCond, sizeof mobster->holdPosCond, "doorOpen");
    run(mobster, 2);
    EXPECT_EQ(mobster->holdPosFlag, 0);
    gEventList.setGameFlag("doorOpen", 1);
    run(mobster, 1);
    EXPECT_EQ(mobster->holdPosFlag, 1);
    gEventList.setGameFlag("doorOpen", 0);
    run(mobster, 1);
    EXPECT_EQ(mobster->holdPosFlag, 1);
}

// A free gun counts between 5 and 15 away, the height difference to the eighth power: 2 up adds 256.
TEST_F(MobsterAtPlay, AFreeGunIsFetchedOnlyWithinItsDistances) {
    struct Case {
        CVector at;
        bool fetched;
    };
    const Case cases[] = {{{4.9f, 0, 0}, false},  {{5, 0, 0}, true},   {{0, 0, 15}, true},
                          {{0, 0, 15.1f}, false}, {{10, 2, 0}, false}, {{10, 1, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.z * 10 + c.at.y * 100);
        CMobster* mobster = addMobster({0, 0, 0});
        CTommyGun* gun = addGun(c.at);
        EXPECT_EQ(mobster->fetchTommyGun(kStep), c.fetched);
        EXPECT_EQ(mobster->gunTarget.get() == gun, c.fetched);
        EXPECT_EQ(mobster->gunSearchTimer, c.fetched ? -40.0f : 0.0f);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

// A gun someone else took meanwhile is forgotten; after a failed fetch the pause runs first; an armed
// mobster fetches nothing.
TEST_F(MobsterAtPlay, AGunTakenMeanwhileOrAPauseStopsTheFetch) {
    CMobster* mobster = addMobster({0, 0, 0});
    CMobster* other = addMobster({20, 0, 0});
    CTommyGun* gun = addGun({8, 0, 0});
    ASSERT_TRUE(mobster->fetchTommyGun(kStep));
    other->pickupObjectNow(1, gun, 0.0f, nullptr);
    EXPECT_FALSE(mobster->fetchTommyGun(kStep));
    EXPECT_EQ(mobster->gunTarget.get(), nullptr);
    EXPECT_EQ(mobster->gunSearchTimer, 0.0f);
    EXPECT_EQ(mobster->modelInstance.desiredState, 1);

    CTommyGun* spare = addGun({0, 0, 8});
    mobster->gunSearchTimer = 0.02f;
    EXPECT_FALSE(mobster->fetchTommyGun(kStep));
    EXPECT_EQ(mobster->gunSearchTimer, 0.0f);
    EXPECT_TRUE(mobster->fetchTommyGun(kStep));
    EXPECT_EQ(mobster->gunTarget.get(), spare);
    mobster->gunTarget = ActorRef();
    mobster->gunSearchTimer = 0.0f;
    mobster->pickupObjectNow(1, addGun({0, 0, 0}), 0.0f, nullptr);
    EXPECT_FALSE(mobster->fetchTommyGun(kStep));
}

// Without its head it dies on the next step by its own 999.9; once dead that hit does not come again (it
// would make the mobster its own victim every frame).
TEST_F(MobsterAtPlay, HeadLossKillsOnTheNextStepOnce) {
    CPreyHero* hero = addHero({0, 0, 10});
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->hitPoints = 100.0f;
    mobster->modelInstance.partStatus[mobster->parts[CMobster::eHead]] = 0;
    run(mobster, 1);
    EXPECT_EQ(mobster->hitPoints, 0.0f);
    EXPECT_EQ(mobster->modelInstance.desiredState, 4);
    mobster->victim = hero;
    run(mobster, 5);
    EXPECT_EQ(mobster->victim.get(), hero);
}

// In the dead motion it leaves one pool, however long it lies there.
TEST_F(MobsterAtPlay, TheDeadLeaveOnePool) {
    addHero({0, 0, 10});
    const int before = gBloodPools.count;
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->hitPoints = 0.0f;
    playState(mobster, 5);
    run(mobster, 10);
    EXPECT_EQ(gBloodPools.count - before, 1);
    EXPECT_EQ(mobster->poolMe, 1);
}

} // namespace

namespace {

// A torso hit moves to the left arm for a draw below 0.333, to the right below 0.666, and stays otherwise:
// over many seeded hits without blood (nothing cut) a third lands on each, read from the part scaling (the
// arms halve the amount, the torso keeps it).
TEST_F(MobsterAtPlay, TorsoHitsSplitAcrossTheArmsAndTheTorso) {
    gGame.bloodFlag = 0;
    CMobster* mobster = addMobster({0, 0, 0});
    int halved = 0, kept = 0;
    const int hits = 600;
    for (int i = 0; i < hits; ++i) {
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.source = mobster->parts[CMobster::eTorso];
        mobster->dismember(&hit);
        if (hit.amount == 5.0f) {
            ++halved;
            EXPECT_TRUE(hit.source == mobster->parts[CMobster::eLArm] ||
                        hit.source == mobster->parts[CMobster::eRArm]);
        } else {
            ++kept;
            EXPECT_EQ(hit.source, mobster->parts[CMobster::eTorso]);
        }
    }
    EXPECT_NEAR(halved / static_cast<float>(hits), 0.666f, 0.06f);
    EXPECT_NEAR(kept / static_cast<float>(hits), 0.334f, 0.06f);
}

// Held things sit at their hand's bone by the fixed attach transforms: the left hand's, the right hand's for
// the elephant gun and for anything else; the object's origin lands on the bone plus the turned offset.
TEST_F(MobsterAtPlay, CarryTransformsPlaceTheHeldGunAtTheHand) {
    CMobster* mobster = addMobster({0, 0, 0});
    CTommyGun* gun = addGun({0, 0, 0});
    struct Case {
        int hand;
        CVector offset;
    };
    const Case cases[] = {{0, {-0.248f, -0.14f, -0.175f}}, {1, {0.228082f, -0.13793f, -0.112196f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hand);
        mobster->hands[1].actor = c.hand == 1 ? ActorRef(gun) : ActorRef();
        const CXForm xf = mobster->getCarryObjToBodyXForm(c.hand);
        const CXForm& bone = mobster->modelInstance.boneMatrices[mobster->hands[c.hand].bone];
        // The offset turned by the bone, then moved to the bone: the object's origin.
        const CVector want = transformPoint(c.offset, bone);
        const CVector got = transformPoint(CVector(0, 0, 0), xf);
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
    mobster->hands[1].actor = ActorRef();
}

} // namespace

namespace {

// The first sighting taunts with chance 0.7 and is never tried again: over 200 seeds about 70 % taunt.
TEST_F(MobsterAtPlay, TheSightingTauntComesAboutSevenTimesInTen) {
    for (char voice = 'b'; voice <= 'e'; ++voice)
        tree.write(std::string("sound/mobster-cheese-") + voice + "-a-1.wav",
                   wavFile(pcm16Bytes(noise16(2205, 1))));
    gSound.resetForTests();
    gSound.init();
    CPreyHero* hero = addHero({0, 0, 10});
    int taunted = 0;
    const int seeds = 200;
    for (int seed = 0; seed < seeds; ++seed) {
        setRandomSeed(static_cast<uint32_t>(seed));
        CMobster* mobster = addMobster({0, 0, 0});
        mobster->sightTauntDone = 0;
        mobster->scriptVictim = hero;
        std::fill(std::begin(CMobster::tauntLines), std::end(CMobster::tauntLines), 0);
        run(mobster, 1);
        EXPECT_EQ(mobster->sightTauntDone, 1);
        const bool first = CMobster::tauntLines[0] == 1;
        taunted += first ? 1 : 0;
        mobster->tauntTimer = 0.0f;
        playState(mobster, 0);
        run(mobster, 1);
        EXPECT_EQ(CMobster::tauntLines[0], first ? 1 : 0);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
        addToSet(hero);
        gSet->enemies.count = 0;
    }
    EXPECT_NEAR(taunted / static_cast<float>(seeds), 0.7f, 0.08f);
    gSound.resetForTests();
}

} // namespace

namespace {

double soxLength(const std::string& wav) {
    std::FILE* pipe = popen(("soxi -D '" + wav + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return -1.0;
    double length = -1.0;
    if (std::fscanf(pipe, "%lf", &length) != 1) length = -1.0;
    pclose(pipe);
    return length;
}

// The demo's taunts: sox reads each file as long as the sound layer does (within 1 ms), and a taunt's
// timer is that length plus 5 s.
TEST_F(MobsterAtPlay, DemoTauntsLastAsSoxHearsThem) {
    if (std::system("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "soxi missing";
    ASSERT_TRUE(writeDemoGangsters(tree.root()));
    gSound.resetForTests();
    gSound.init();
    for (const char* line : {"b-a-1", "c-a-6", "d-b-3", "e-c-2"}) {
        SCOPED_TRACE(line);
        const std::string sfx = std::string("mobster-cheese-") + line + ".wav";
        const double sox = soxLength(tree.root() + "/sound/" + sfx);
        ASSERT_GT(sox, 0.0);
        EXPECT_NEAR(gSound.getSfxLength(sfx.c_str()), sox, 0.001);
    }
    CMobster* mobster = addMobster({0, 0, 0});
    mobster->voiceLetter = 'c';
    std::fill(std::begin(CMobster::tauntLines), std::end(CMobster::tauntLines), 0);
    mobster->taunt(3);
    EXPECT_NEAR(mobster->tauntTimer, soxLength(tree.root() + "/sound/mobster-cheese-c-c-1.wav") + 5.0, 0.001);
    gSound.resetForTests();
}

} // namespace
