// Trigger regions: the state rules over one stimulus sequence, each kind of stimulus, the inside test,
// hit points, collision answers, set-up, the freed-actor drop and the saved block.
#include "core/actor/laser_params.h"
#include "core/actor/property_io.h"
#include "core/camera/point_light.h"
#include "core/character/trigger.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/script/script_context.h"
#include "core/set/set.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/switch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fnmatch.h>
#include <random>
#include <string>

namespace {

void setText(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}
#define SET_TEXT(field, text) setText(field, sizeof field, text)

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

void loadText(CVantorActor& actor, const std::string& text, int version) {
    setLoadedVersionsToCurrent();
    CTrigger::loadedVersion = version;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
    setLoadedVersionsToCurrent();
}

class TriggerWorld : public ItemsWorld {
  protected:
    CTrigger* trigger(int who, int type = 0) {
        CTrigger* t = add<CTrigger>("Zone", {0, 0, 0});
        t->whoTriggers = who;
        t->triggerType = type;
        SET_TEXT(t->onName, "incCounter(on)");
        SET_TEXT(t->offName, "incCounter(off)");
        t->setup();
        return t;
    }
    static int runs(const char* list) { return gEventList.getCounter(list); }
};

} // namespace

TEST_F(TriggerWorld, StateRulesOverOneStimulusSequence) {
    // The action button pressed on frames 2, 3 and 6.
    const int pressed[] = {0, 1, 1, 0, 0, 1};
    struct Case {
        int type;
        const char* states;
    } cases[] = {
        {0, "011001"}, // level
        {1, "011111"}, // latch
        {2, "010001"}, // on-edge
        {3, "000100"}, // off-edge
        {7, "000000"}, // unknown: unchanged
    };
    for (const Case& c : cases) {
        CTrigger* t = trigger(3, c.type);
        std::string states;
        gEventList.clear();
        for (int s : pressed) {
            if (s) EXPECT_EQ(t->processActionButton(), 1);
            frame({t});
            states += static_cast<char>('0' + t->triggerState);
        }
        EXPECT_EQ(states, c.states) << "type " << c.type;
        const int on = static_cast<int>(std::count(states.begin(), states.end(), '1'));
        EXPECT_EQ(runs("on"), on) << "type " << c.type;
        EXPECT_EQ(runs("off"), 6 - on) << "type " << c.type;
        forget(t);
    }
}

// A saved game keeps the state but not the stimulus before it. Read back from one with the button still
// held, an on-edge region does not go off again, and an off-edge region still goes off on the release;
// read from a mission as it starts, the held button is an edge as before.
TEST_F(TriggerWorld, ASavedGameDoesNotSetAnEdgeOffAgain) {
    struct Case {
        int type, loadingGame;
        const char* states; // over: held, held, released
    } cases[] = {
        {2, 1, "000"},
        {2, 0, "100"},
        {3, 1, "001"},
    };
    for (const Case& c : cases) {
        CTrigger* saved = trigger(3, c.type);
        saved->previousStimulus = 1;
        const std::string block = saveText(*saved);
        forget(saved);
        CTrigger* t = trigger(3, c.type);
        gGame.loadingGame = c.loadingGame;
        loadText(*t, block, CTrigger::actorType.currentVersion);
        gGame.loadingGame = 0;
        gEventList.clear();
        std::string states;
        for (int held : {1, 1, 0}) {
            if (held) EXPECT_EQ(t->processActionButton(), 1);
            frame({t});
            states += static_cast<char>('0' + t->triggerState);
        }
        EXPECT_EQ(states, c.states) << "type " << c.type << ", loading a game " << c.loadingGame;
        forget(t);
    }
}

TEST_F(TriggerWorld, HeroAndNamedActorKinds) {
    CBoxHero* far = addHero("far", {40, 0, 0});
    CTrigger* t = trigger(0);
    frame({t});
    EXPECT_EQ(t->triggerState, 0);
    CBoxHero* near = addHero("near", {1, 0, 2});
    frame({t});
    EXPECT_EQ(t->triggerState, 1);
    EXPECT_EQ(t->triggeringActor, near);
    EXPECT_EQ(gameScriptContext()->triggerActor(t), near);
    EXPECT_EQ(gameScriptContext()->triggerActor(far), nullptr); // not a trigger
    // No hero within the test radius: nothing else is tested.
    t->testRadius = 2.0f;
    frame({t});
    EXPECT_EQ(t->triggerState, 0);
    EXPECT_EQ(t->triggeringActor, nullptr);

    // Named actor: looked up once and kept while it lives; dropped when freed, then found again.
    CTrigger* n = add<CTrigger>("Named", {0, 0, 0});
    n->whoTriggers = 1;
    SET_TEXT(n->actorTriggerName, "CRATE");
    SET_TEXT(n->onName, "on");
    n->setup();
    CBoxProp* crate = add<CBoxProp>("Crate", {0, 0, 0});
    frame({n});
    EXPECT_EQ(n->namedActor, crate);
    EXPECT_EQ(n->triggeringActor, crate);
    CBoxProp* twin = add<CBoxProp>("crate", {0, 0, 1});
    crate->position.x = 30.0f; // outside; the second one is not looked up
    frame({n});
    EXPECT_EQ(n->namedActor, crate);
    EXPECT_EQ(n->triggerState, 0);
    crate->position.x = 0.0f;
    frame({n});
    forget(crate); // freed while the trigger holds it (ASan sees any later read)
    EXPECT_EQ(n->namedActor, nullptr);
    EXPECT_EQ(n->triggeringActor, nullptr);
    frame({n});
    EXPECT_EQ(n->namedActor, twin);
    EXPECT_EQ(n->triggerState, 1);
    twin->wasCreated = 2; // not created: no stimulus
    frame({n});
    EXPECT_EQ(n->triggerState, 0);
}

TEST_F(TriggerWorld, ShotLaserBlastDamageMovingAndTypeKinds) {
    addHero("hero", {3, 0, 0});
    // Shot: one frame per shot; only a shot trigger takes it.
    CTrigger* shot = trigger(4);
    shot->onShot();
    frame({shot});
    EXPECT_EQ(shot->triggerState, 1);
    frame({shot});
    EXPECT_EQ(shot->triggerState, 0);
    CTrigger* hero = trigger(0);
    hero->onShot();
    EXPECT_EQ(hero->hitFlag, 0);

    // Laser: a beam of its kind sets it; every beam passes on whole.
    CTrigger* laser = trigger(5);
    laser->laserType = 2;
    for (int kind : {1, 2}) {
        SLaserBeamParams beam;
        beam.rayParam = kind;
        beam.incidence = 0.25f;
        laser->getParticleResponse(&beam);
        EXPECT_EQ(beam.passThrough, 1.0f);
        EXPECT_EQ(beam.reflection, 0.0f);
        EXPECT_EQ(beam.outgoingAngle, 0.25f);
        EXPECT_EQ(beam.rayParam, kind);
        frame({laser});
        EXPECT_EQ(laser->triggerState, kind == 2 ? 1 : 0) << kind;
    }

    // Blast: a live explosion (size 2) reaching the region's reach, the length of its size (7), only
    // with a hero near.
    CTrigger* blast = trigger(6);
    blast->triggerSize = CVector(2, 3, 6);
    gFire.reset();
    CExplosion& bang = gExplosionPool.take();
    bang.timeLeft = 1.0f;
    bang.size = 2.0f;
    for (const auto& [x, expected] : {std::pair{7.9f, 1}, std::pair{8.1f, 0}}) {
        bang.position = CVector(0, 0, x);
        frame({blast});
        EXPECT_EQ(blast->triggerState, expected) << x;
    }
    bang.position = CVector(0, 0, 1);
    blast->testRadius = 2.0f;
    frame({blast});
    EXPECT_EQ(blast->triggerState, 0);
    gFire.reset();

    // Hit points: stimulated once at 0.
    CTrigger* damage = trigger(7);
    frame({damage});
    EXPECT_EQ(damage->triggerState, 0);
    damage->hitPoints = 0.0f;
    frame({damage});
    EXPECT_EQ(damage->triggerState, 1);

    // Moving actor: the first of the set's list that moves and is inside.
    CTrigger* moving = trigger(8);
    CBoxProp* still = add<CBoxProp>("still", {0, 0, 0});
    CBoxProp* rolling = add<CBoxProp>("rolling", {1, 0, 1});
    frame({moving});
    EXPECT_EQ(moving->triggerState, 0);
    rolling->moving = 1;
    frame({moving});
    EXPECT_EQ(moving->triggeringActor, rolling);
    still->moving = 1;
    frame({moving});
    EXPECT_EQ(moving->triggeringActor, still);

    // Actor types: class expression, name pattern (case ignored), the trigger itself never counts.
    CTrigger* types = trigger(9);
    struct Case {
        const char* classes;
        const char* pattern;
        CVantorActor* expected;
    } cases[] = {
        {"CCharacter", "*", nullptr}, // heroes are characters, but the hero stands outside
        {"CVantorActor & !CTrigger", "ROLL*", rolling},
        {"CVantorActor & !CTrigger", "st?ll", still},
        {"CTrigger", "zone", shot}, // another trigger counts: the first of the list
        {"CVantorActor", "r?ling", nullptr},
    };
    for (const Case& c : cases) {
        SET_TEXT(types->actorTriggerTypes, c.classes);
        SET_TEXT(types->actorTriggerName, c.pattern);
        frame({types});
        EXPECT_EQ(types->triggeringActor, c.expected) << c.classes << " " << c.pattern;
        EXPECT_EQ(types->triggerState, c.expected ? 1 : 0) << c.classes << " " << c.pattern;
    }
}

TEST_F(TriggerWorld, InsideTestBoxCylinderAndPressurePlate) {
    CTrigger* t = add<CTrigger>("Zone", {10, 0, 0});
    t->triggerSize = CVector(4, 2, 9); // cylinder radius squared 4 x 9 / 4 = 9
    CBoxProp* p = add<CBoxProp>("p", {0, 0, 0});
    p->box = CBoundingBox3D{{-0.2f, -0.5f, -0.2f}, {0.2f, 0.5f, 0.2f}}; // tested at its position
    struct Case {
        int shape;
        CVector local; // the prop's place in trigger space
        int expected;
    } cases[] = {
        {0, {2.0f, 0.0f, 4.5f}, 1}, {0, {2.01f, 0.0f, 0.0f}, 0}, {0, {0.0f, -0.1f, 0.0f}, 1},
        {0, {0.0f, 2.1f, 0.0f}, 1}, {0, {0.0f, 2.11f, 0.0f}, 0}, {1, {0.0f, 1.0f, 2.99f}, 1},
        {1, {1.9f, 1.0f, 2.5f}, 0}, // inside the box, outside the circle
        {1, {0.0f, 2.2f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        t->shape = c.shape;
        p->position = t->localToWorld(c.local);
        EXPECT_EQ(t->containsActor(p), c.expected)
            << c.shape << " " << c.local.x << "," << c.local.y << "," << c.local.z;
    }
    EXPECT_EQ(t->containsActor(nullptr), 0);
    // Turned a quarter: the long side lies along x.
    t->shape = 0;
    t->orient.y = 1.5707963f;
    t->updateOrientation();
    for (const auto& [offset, expected] :
         {std::pair{CVector(4.0f, 0, 0), 1}, std::pair{CVector(0, 0, 3.0f), 0}}) {
        p->position = t->position + offset;
        EXPECT_EQ(t->containsActor(p), expected) << offset.x << "," << offset.z;
    }
    t->orient.y = 0.0f;
    t->updateOrientation();
    p->position = t->position;
    t->testRadius = 0.5f;
    EXPECT_EQ(t->containsActor(p), 1);
    p->position = t->localToWorld({0.0f, 0.0f, 0.6f});
    EXPECT_EQ(t->containsActor(p), 0); // beyond the test radius though inside the box

    // A pressure plate ignores a jumping hero over it and tests a prop at its feet.
    t->testRadius = 99999.9f;
    t->triggerSize = CVector(4, 0.5f, 4);
    CBoxHero* h = addHero("h", t->position + CVector(0, 0.3f, 0));
    CBoxProp* tall = add<CBoxProp>("tall", t->position);
    tall->box = CBoundingBox3D{{-0.5f, 0.0f, -0.5f}, {0.5f, 3.0f, 0.5f}};
    EXPECT_EQ(t->containsActor(tall), 0); // its centre at 1.5 is above the plate
    EXPECT_EQ(t->containsActor(h), 0);
    t->pressurePlate = 1;
    EXPECT_EQ(t->containsActor(tall), 1);
    EXPECT_EQ(t->containsActor(h), 1);
    h->onGround = 0;
    EXPECT_EQ(t->containsActor(h), 0);

    t->shape = 2;
    EXPECT_EQ(fatalTextOf([&] { t->containsActor(tall); }),
              "CTrigger::containsActor - invalid trigger shape 2 for Zone");
}

TEST_F(TriggerWorld, DamageTakesOneHitASecond) {
    CTrigger* t = trigger(7);
    CBoxProp* axe = add<CBoxProp>("AxeMan", {0, 0, 0});
    struct Accept {
        int who;
        const char* pattern;
        CVantorActor* attacker;
        int expected;
    } accepts[] = {
        {7, "", axe, 1}, {7, "axe*", axe, 1}, {7, "*Woman", axe, 0}, {7, "", nullptr, 0}, {4, "", axe, 0},
    };
    for (const Accept& a : accepts) {
        t->whoTriggers = a.who;
        SET_TEXT(t->damageActorWildcard, a.pattern);
        EXPECT_EQ(t->acceptsDamageFrom(a.attacker), a.expected) << a.who << " " << a.pattern;
    }
    t->whoTriggers = 7;
    gConsole->clear();
    t->takeDamage(30.0f);
    frame({t}, 0.5f);
    t->takeDamage(30.0f); // within the second: ignored
    EXPECT_EQ(t->hitPoints, 70.0f);
    EXPECT_TRUE(consoleShows("Zone received 30 damage, hitpoints 70\n"));
    frame({t}, 0.5f);
    t->takeDamage(95.5f);
    EXPECT_EQ(t->hitPoints, 0.0f);
    EXPECT_TRUE(consoleShows("Zone received 95.5 damage, hitpoints 0\n"));
    frame({t}, 1.0f);
    EXPECT_EQ(t->triggerState, 1);
    t->whoTriggers = 4;
    t->hitPoints = 50.0f;
    t->damageCooldown = 0.0f;
    t->takeDamage(10.0f);
    EXPECT_EQ(t->hitPoints, 50.0f);
}

TEST_F(TriggerWorld, CollisionTargetsActionAndSetUp) {
    CTrigger* t = add<CTrigger>("Zone", {0, 0, 0});
    struct Case {
        int who, rayType, laser, laserType;
        CollisionType expected;
    } cases[] = {
        {4, 1, 0, 1, eCollisionBox},  {7, 1, 0, 1, eCollisionBox},  {4, 0, 0, 1, eCollisionNone},
        {4, 3, 1, 1, eCollisionNone}, {5, 3, 2, 2, eCollisionBox},  {5, 3, 1, 2, eCollisionNone},
        {5, 1, 2, 2, eCollisionNone}, {0, 1, 0, 1, eCollisionNone}, {3, 1, 0, 1, eCollisionNone},
    };
    for (const Case& c : cases) {
        t->whoTriggers = c.who;
        t->laserType = c.laserType;
        SCollisionInfo info;
        info.rayType = c.rayType;
        info.laserParams[0] = c.laser;
        EXPECT_EQ(t->getCollisionInfo(&info), c.expected) << c.who << " " << c.rayType << " " << c.laser;
    }

    CVector points[kMaxTargetPoints];
    t->whoTriggers = 3;
    EXPECT_EQ(t->getTargetPoints(points), 0);
    t->whoTriggers = 4;
    ASSERT_EQ(t->getTargetPoints(points), 1);
    EXPECT_EQ(points[0], CVector(0, 4.5f, 0));

    CVantorActor* out = nullptr;
    EXPECT_EQ(t->getActionDistance(nullptr, {0, 1, 0}, &out), -1.0f); // not an action trigger
    t->whoTriggers = 3;
    EXPECT_EQ(t->getActionDistance(nullptr, {2.5f, 9.1f, -2.5f}, &out), 0.0f); // corner included
    EXPECT_EQ(out, t);
    CBoxProp* lamp = add<CBoxProp>("lamp", {0, 0, 0});
    t->hiliteActor = ActorRef(lamp);
    EXPECT_EQ(t->getActionDistance(nullptr, {0, 1, 0}, &out), 0.0f);
    EXPECT_EQ(out, lamp);
    EXPECT_EQ(t->getActionDistance(nullptr, {2.6f, 1, 0}, &out), -1.0f);

    struct SetUp {
        int who;
        const char *on, *off;
        int collisionOff, dontProcess;
    } setups[] = {
        {0, "none", "NONE", 1, 1}, {4, "go", "", 0, 0},    {5, "", "stop", 0, 0},
        {7, "", "", 0, 1},         {3, "x", "none", 1, 0},
    };
    for (const SetUp& s : setups) {
        t->whoTriggers = s.who;
        SET_TEXT(t->onName, s.on);
        SET_TEXT(t->offName, s.off);
        t->hitFlag = 1;
        t->setup();
        EXPECT_EQ(t->drawFirstPass, 0);
        EXPECT_EQ(t->collisionOff, s.collisionOff) << s.who;
        EXPECT_EQ(t->dontProcess, s.dontProcess) << s.on << "/" << s.off;
        EXPECT_EQ(t->hitFlag, 0);
    }
    EXPECT_STREQ(t->offName, "");
}

TEST(TriggerBlock, RoundTripAndTheVersionSevenRadius) {
    CTrigger t;
    std::strcpy(t.name, "Zone");
    t.whoTriggers = 9;
    t.shape = 1;
    t.testRadius = 12.5f;
    std::strcpy(t.onName, "raise go");
    std::strcpy(t.damageActorWildcard, "Zom*");
    const std::string text = saveText(t);
    CTrigger copy;
    loadText(copy, text, 12);
    EXPECT_EQ(copy.whoTriggers, 9);
    EXPECT_EQ(copy.shape, 1);
    EXPECT_EQ(copy.testRadius, 12.5f);
    EXPECT_EQ(copy.hiliteActor, &copy);
    EXPECT_EQ(saveText(copy), text);

    // Every version; the old rows that depend on the kind; a version 7 block derives the radius for
    // kinds 0 and 1: the default region's diagonal (5, 9.2, 5) is 11.6, plus 10, rounded up.
    struct Case {
        int version, who;
        float radius, hitPoints;
        int laserType;
        const char* types;
    } cases[] = {
        {1, 0, 99999.9f, 100, 1, "CVantorActor"}, {2, 7, 99999.9f, 100, 1, "CVantorActor"},
        {4, 5, 99999.9f, 100, 3, "CVantorActor"}, {5, 7, 99999.9f, 40, 1, "CVantorActor"},
        {5, 1, 99999.9f, 100, 1, "CBoxProp"},     {6, 5, 99999.9f, 100, 3, "CVantorActor"},
        {7, 0, 22.0f, 40, 3, "CBoxProp"},         {7, 1, 22.0f, 40, 3, "CBoxProp"},
        {7, 2, 99999.9f, 40, 3, "CBoxProp"},      {8, 0, 55.0f, 40, 3, "CBoxProp"},
        {12, 9, 55.0f, 40, 3, "CBoxProp"},
    };
    for (const Case& c : cases) {
        STriggerText w;
        w.version = c.version;
        w.whoTriggers = c.who;
        w.hitPoints = 40.0f;
        w.laserType = 3;
        w.actorTriggerTypes = "CBoxProp";
        w.testRadius = 55.0f;
        CTrigger read;
        loadText(read, writeTriggerBlock(w) + writeTriggerBlock(STriggerText{}), c.version);
        EXPECT_EQ(read.whoTriggers, c.version >= 2 ? c.who : 0) << c.version << "/" << c.who;
        EXPECT_EQ(read.testRadius, c.radius) << c.version << "/" << c.who;
        EXPECT_EQ(read.hitPoints, c.hitPoints) << c.version << "/" << c.who;
        EXPECT_EQ(read.laserType, c.laserType) << c.version << "/" << c.who;
        EXPECT_STREQ(read.actorTriggerTypes, c.types) << c.version << "/" << c.who;
        EXPECT_STREQ(read.onName, "go");
    }
}

namespace {

// A lamp that hands its point light to the set in its own process, as a torch or a muzzle flash does (the
// set's pass empties the frame's light lists first).
class CLampProp : public CBoxProp {
  public:
    SPointLight light;
    void process(float) override { gSet->addPointLight(&light); }
};

} // namespace

TEST_F(TriggerWorld, TheLightBandIncludesBothEnds) {
    addHero("hero", {0, 0, 0});
    CTrigger* t = trigger(2);
    t->position = CVector(3, 0, 4);
    t->updateOrientation();
    // A lamp of radius 4 two units beside the region's centre (3, 4.5, 4): (16 - 4) / 16 = 0.75 there.
    CLampProp* lamp = add<CLampProp>("lamp", {3, 4.5f, 6});
    lamp->processPriority = 0; // before the trigger (150)
    lamp->light.setPosition(lamp->position);
    lamp->light.setRadius(4.0f);
    // The lighting frame as the last drawn object left it: culled to a box far from the lamp.
    const CVector far(100, 0, 100), none(0, 0, 0), boxMin(-1, 0, -1), boxMax(1, 2, 1);
    gSet->setLightingFrame(&far, &none, &boxMin, &boxMax, nullptr);
    const int32_t centre[3] = {3 * 256, static_cast<int32_t>(4.5f * 256), 4 * 256};
    EXPECT_EQ(gSet->sumLightAtPoint(centre, nullptr), 0);
    struct Case {
        float min, max;
        int expected;
    } cases[] = {
        {0.75f, 1.75f, 1},
        {-0.25f, 0.75f, 1},
        {0.7501f, 1.75f, 0},
        {-0.25f, 0.7499f, 0},
    };
    SSetPass pass;
    for (const Case& c : cases) {
        t->lightMin = c.min;
        t->lightMax = c.max;
        pass.frame();
        EXPECT_EQ(t->triggerState, c.expected) << c.min << ".." << c.max;
    }
    // No hero within the test radius: nothing is measured.
    t->lightMin = 0.0f;
    t->lightMax = 1.0f;
    t->testRadius = 4.0f;
    pass.frame();
    EXPECT_EQ(t->triggerState, 0);
}

TEST_F(TriggerWorld, NoneListsAreNeverProcessedBySetsPass) {
    // Both regions hold the hero; the set's pass steps the one with lists and never the one without.
    addHero("hero", {0, 0, 0});
    CTrigger* quiet = add<CTrigger>("Quiet", {0, 0, 0});
    quiet->whoTriggers = 0;
    SET_TEXT(quiet->onName, "none");
    SET_TEXT(quiet->offName, "NONE");
    quiet->setup();
    CTrigger* live = trigger(0);
    SSetPass pass;
    for (int i = 0; i < 3; ++i)
        pass.frame();
    EXPECT_EQ(live->triggerState, 1);
    EXPECT_EQ(runs("on"), 3);
    EXPECT_EQ(quiet->triggerState, 0);
    EXPECT_STREQ(quiet->onName, "");
    EXPECT_STREQ(quiet->offName, "");
}

TEST(TriggerPatterns, AttackerNamesMatchLikeTheCLibrarysCaseFoldingMatcher) {
    // Random patterns of letters in both cases, "*" and "?" against random names, compared with fnmatch.
    std::mt19937 random(11);
    const char patternLetters[] = "aAbB*?";
    const char nameLetters[] = "abAB";
    CTrigger t;
    t.whoTriggers = 7;
    CTrigger attacker;
    int matches = 0;
    for (int n = 0; n < 5000; ++n) {
        std::string pattern, name;
        for (int i = std::uniform_int_distribution<int>(1, 6)(random); i > 0; --i)
            pattern += patternLetters[std::uniform_int_distribution<int>(0, 5)(random)];
        for (int i = std::uniform_int_distribution<int>(0, 6)(random); i > 0; --i)
            name += nameLetters[std::uniform_int_distribution<int>(0, 3)(random)];
        std::snprintf(t.damageActorWildcard, sizeof t.damageActorWildcard, "%s", pattern.c_str());
        std::snprintf(attacker.name, sizeof attacker.name, "%s", name.c_str());
        const int expected = fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 ? 1 : 0;
        EXPECT_EQ(t.acceptsDamageFrom(&attacker), expected) << pattern << " / " << name;
        matches += expected;
    }
    EXPECT_GT(matches, 500);
}
