// The hero's action button: each search over actors placed just inside and just outside its bounds, the
// order and blocking of the searches, carrying out each action type, the pending interactions, the use of
// the selected item and the automatic aim target.
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/enemies/mobster.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/body_part.h"
#include "core/items/box_actor.h"
#include "core/items/destination.h"
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/gun.h"
#include "core/items/lever.h"
#include "core/items/pickups.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/toolkit/toolkit_frame.h"
#include "sound/sndmain.h"
#include "tests/core/actor/test_actors.h"
#include "tests/fixtures/hero_writer.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class CActionHero : public CStandInHero {
  public:
    int deathState = 0;
    int dormant = 0;
    int targetPoints = 1;
    int getDeathState() override { return deathState; }
    int isDormant() override { return dormant; }
    int getTargetPoints(CVector*) override { return targetPoints; }
};

// An actor with its own action: a fixed distance, optionally redirecting to another target.
class CTestActionActor : public CTestLever {
  public:
    // Negative means that no action is offered: the full-hand test sets -1 to take the actor out
    // of the search and 1 to bring it back.
    float distance = -1.0f;
    CVantorActor* redirect = nullptr;
    int answer = 0, presses = 0;
    float getActionDistance(CHero*, const CVector&, CVantorActor** target) override {
        // Without a redirect the out parameter stays untouched, so whatever the caller put there
        // stands.
        if (redirect) *target = redirect;
        return distance;
    }
    int processActionButton() override {
        ++presses;
        // Non-zero tells the hero that the press was handled, and the hero then clears the fire
        // button.
        return answer;
    }
};

// Its 0.1 undercuts the distances the other actors report, so only a running simTimer can keep
// this weapon from being chosen.
class CTestWeapon : public CGun {
  public:
    float getActionDistance(CHero*, const CVector&, CVantorActor**) override { return 0.1f; }
};

// A push box 1 x 2 x 1 standing on its origin.
class CTestBox : public CBoxActor {
  public:
    CBoundingBox3D getLocalBox() override { return {{-0.5f, 0.0f, -0.5f}, {0.5f, 2.0f, 0.5f}}; }
};

// A turret with a switchable aimable flag. The actor passed to startManualAim comes back as the
// operator in the aim info, and stops counts the releases; a release leaves aimer as it was.
class CTestTurret : public CTestLever {
  public:
    int aimable = 1;
    CVantorActor* aimer = nullptr;
    int stops = 0;
    void getManualAimInfo(SManualAimInfo* info) override {
        CVantorActor::getManualAimInfo(info); // seat at z -2
        // The base call above fills the whole info, seat included, so these two fields must be set
        // after it or they would be overwritten.
        info->aimable = aimable;
        info->aimOperator = aimer;
    }
    int startManualAim(CVantorActor* by) override {
        aimer = by;
        return 1;
    }
    void stopManualAim(CVantorActor*) override { ++stops; }
};

// Gives the same non-zero answer to whoever asks, so neither the hero's place nor state plays a
// part in it.
class CTestBodyPart : public CBodyPart {
  public:
    int canBePickedUpBy(CVantorActor*) override { return 2; }
};

// Reports a target point, so when the aim search passes over it the reason can't be a lack of
// points.
class CTestVehicle : public CVehicle {
  public:
    int getTargetPoints(CVector*) override { return 1; }
};

// A door that counts the sounds it starts (its locked sound) instead of playing them.
class CTestDoor : public CDoor {
  public:
    int lockedSounds = 0;
    SfxHandle playSfx(const char*) override {
        ++lockedSounds;
        return 0;
    }
    // A door the hero (at its -z side) may pass as `moveType`: 0 refused (no side allowed, silently), 1 a
    // trapdoor, 2 and 3 a hinged door swinging away from or toward the hero.
    void passAs(int moveType) {
        // For example, passAs(3) gives sides 3, type 0, swing 0; passAs(2) differs from it only in
        // the swing.
        allowedSides = moveType == 0 ? 0 : 3;
        doorType = moveType == 1 ? 3 : 0;
        doorSwing = moveType == 2 ? 1 : 0;
    }
};

// Has a target point like the other enemies, so only its vehicle reference decides whether the aim
// search takes it.
class CTestMobster : public CMobster {
  public:
    int getTargetPoints(CVector*) override { return 1; }
};

// Joins the non-zero characters of the console buffer in storage order and puts no separator where
// it drops zeros. That suits searches for a piece of text, not comparisons of the whole.
std::string consoleText() {
    std::string text;
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}

// The searches read the global set, so the fixture swaps its three actor lists for nearly empty
// ones and puts the saved lists back afterwards. Table-driven tests call reset before each row to
// start from those lists again.
class HeroAction : public ::testing::Test {
  protected:
    // Declared before screen, whose initializer needs the root of this tree.
    CTempTree tree;
    CToolkitScreen screen{32, tree.root()};
    CActionHero hero;
    // Keeps placed actors alive until the fixture is destroyed, even after reset has taken them
    // off the lists. Being declared after hero, it is destroyed first.
    std::vector<std::unique_ptr<CVantorActor>> owned;
    SSetActorList savedActors, savedCharacters, savedEnemies;

    void SetUp() override {
        // The lists must be copied before reset sets their counts to zero.
        savedActors = gSet->setActors;
        savedCharacters = gSet->characters;
        savedEnemies = gSet->enemies;
        reset();
    }
    // Empty lists but for the hero, who stands at the origin facing +z with nothing pending.
    void reset() {
        // Zero counts only unlist the actors. The hero's inventory, controls and references are
        // not touched here, so a row that needs them in a known state has to set them itself.
        gSet->setActors.count = gSet->characters.count = gSet->enemies.count = 0;
        std::strcpy(hero.name, "Hero0");
        hero.onGround = 1;
        add(&hero);
        // The hero is now in both the actors and the characters, so a search over either list also
        // meets the hero and must not choose it.
        gSet->characters.actors[gSet->characters.count++] = &hero;
        heroes[0] = &hero;
        localHeroIndex = 0;
        gConsole->clear();
        clearToolkitDialogLog();
        gEventList.eventCount = 0;
    }
    void TearDown() override {
        gEventList.eventCount = 0;
        // Hands and inventory are emptied while the held actors still exist, since the members are
        // destroyed only after TearDown.
        for (SCarryHand& hand : hero.hands)
            hand.actor = nullptr;
        hero.inventories[0].clear();
        gSet->setActors = savedActors;
        gSet->characters = savedCharacters;
        gSet->enemies = savedEnemies;
        // The hero is a member of this fixture, so the global slot must not keep pointing at it.
        heroes[0] = nullptr;
        gConsole->clear();
    }
    static void add(CVantorActor* actor, SSetActorList* list = nullptr) {
        // With no list given the actor goes into the set's actors. The list must have a free slot,
        // as the entry is written at the current count.
        SSetActorList& l = list ? *list : gSet->setActors;
        l.actors[l.count++] = actor;
    }
    // A new actor of T, named, placed from the hero and put into the set's actors.
    template <class T> T* place(const char* name, float distance, float angle, float height = 0.0f) {
        // The angle is in degrees off the hero's facing and the height is measured from the hero.
        // The new actor goes straight into owned, before any later step can use it.
        T* actor = new T;
        owned.emplace_back(actor);
        std::strcpy(actor->name, name);
        placeFromHero(actor, hero, distance, angle, height);
        add(actor);
        return actor;
    }
    CTestDoor* door(const char* name, float distance, float angle) {
        CTestDoor* d = place<CTestDoor>(name, distance, angle);
        // Moving the opening point onto the door makes a row's distance and angle true for
        // whichever of the two points a search measures.
        d->openPoint = d->position;
        return d;
    }
    CActionHero* talker(const char* name, float distance, float angle, float height, const char* event) {
        CActionHero* c = place<CActionHero>(name, distance, angle, height);
        std::strcpy(c->talkToMeEvent, event);
        // Listed a second time: place has already put it among the set's actors, and the talk
        // search needs it among the characters.
        add(c, &gSet->characters);
        return c;
    }
    void expectAction(int type, CVantorActor* target) {
        EXPECT_EQ(hero.heroActionType, type);
        EXPECT_EQ(hero.heroActionTarget, target);
    }
};

TEST_F(HeroAction, TalkFindsTheNearestCharacterWithAnEventInItsCone) {
    struct Case {
        const char* what;
        float distance, angle, height;
        const char* event;
        int found;
    };
    // Each row moves one value across a limit and keeps the others inside, so a failure points at
    // one bound: the cone ends between 19 and 21 degrees, the reach between 4.9 and 5.1, and a
    // height of exactly 4 still counts.
    const Case cases[] = {
        {"19 degrees off", 3.0f, 19.0f, 0.0f, "talked", 1},
        {"21 degrees off", 3.0f, 21.0f, 0.0f, "talked", 0},
        {"-19 degrees off", 3.0f, -19.0f, 0.0f, "talked", 1},
        {"4.9 away", 4.9f, 0.0f, 0.0f, "talked", 1},
        {"5.1 away", 5.1f, 0.0f, 0.0f, "talked", 0},
        {"4 above", 3.0f, 0.0f, 4.0f, "talked", 1},
        {"4.1 below", 3.0f, 0.0f, -4.1f, "talked", 0},
        {"no event", 1.0f, 0.0f, 0.0f, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        CActionHero* other = talker("Doc", c.distance, c.angle, c.height, c.event);
        EXPECT_EQ(hero.findHeroAction(0), c.found);
        expectAction(c.found ? eHeroActionTalkToCharacter : eHeroActionNone, c.found ? other : nullptr);
    }
    reset();
    talker("Far", 4.0f, 0.0f, 0.0f, "far");
    // Near is 10 degrees off but 2 away, while Far is dead ahead at 4: distance decides, not
    // alignment.
    CActionHero* nearer = talker("Near", 2.0f, 10.0f, 0.0f, "near");
    EXPECT_EQ(hero.findCharacterToTalkTo(), 1);
    EXPECT_EQ(hero.heroActionTarget, nearer);
    hero.doHeroAction();
    ASSERT_EQ(gEventList.eventCount, 1); // the event raised for the next frame
    // The character's event was given in lower case; the event list holds it in upper case.
    EXPECT_STREQ(gEventList.events[0], "NEAR");
    EXPECT_EQ(hero.heroActionType, eHeroActionNone);
    EXPECT_EQ(hero.actionSearchTimer, 1e30f);
}

TEST_F(HeroAction, DoorsInFrontWithinReachThatAreClosedAndPassable) {
    struct Case {
        const char* what;
        float distance, angle;
        int state, moveType;
        int found;
    };
    // The angle limit lies between 59 and 61 degrees and the reach between 3.9 and 4.1. The other
    // rows stand 2 away, so only the door's state, its refusal to be passed or its place behind
    // the hero can rule them out.
    const Case cases[] = {
        {"59 degrees off", 2.0f, 59.0f, 0, 2, 1}, {"61 degrees off", 2.0f, 61.0f, 0, 2, 0},
        {"3.9 away", 3.9f, 0.0f, 0, 2, 1},        {"4.1 away", 4.1f, 0.0f, 0, 2, 0},
        {"opening", 2.0f, 0.0f, 1, 2, 0},         {"cannot pass", 2.0f, 0.0f, 0, 0, 0},
        {"behind", 2.0f, 180.0f, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        CTestDoor* d = door("Door1", c.distance, c.angle);
        d->doorState = c.state;
        d->passAs(c.moveType);
        EXPECT_EQ(hero.findHeroAction(0), c.found);
        expectAction(c.found ? eHeroActionOpenDoor : eHeroActionNone, c.found ? d : nullptr);
        // The way through is found during the search and kept with the action. It matters later: a
        // door passed as type 1 asks for no key.
        if (c.found) EXPECT_EQ(hero.heroActionDest.moveType, c.moveType);
    }
}

TEST_F(HeroAction, OpeningADoorTriesRulesThenTheOpenEventOrTheKey) {
    struct Case {
        const char* what;
        int moveType, keyMask, haveKey, rule;
        int opened, locked;
    };
    // At most one of the last two columns is 1. Both are 0 for the rule row, because a rule that
    // runs takes the place of opening the door and of the locked sound.
    const Case cases[] = {
        {"move type 1 needs no key", 1, 4, 0, 0, 1, 0},
        {"locked without the key", 2, 4, 0, 0, 0, 1},
        {"unlocked by the key", 3, 4, 1, 0, 1, 0},
        {"a rule runs instead", 1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // A key left over from an earlier row would unlock this door, and reset does not empty the
        // inventory.
        hero.inventories[0].clear();
        CTestDoor* d = door("Door1", 2.0f, 0.0f);
        d->passAs(c.moveType);
        d->keyMask = c.keyMask;
        if (c.rule) {
            d->openRules.ruleCount = 1;
            // The condition always holds, so the rule is certain to run.
            std::strcpy(d->openRules.conditions[0], "TRUE");
            std::strcpy(d->openRules.actions[0], "ruleRan");
        }
        if (c.haveKey) {
            CKeyActor* key = new CKeyActor;
            // The mask is 5 and the door's is 4; they share bit 4, so an extra bit on the key does
            // not stop it from fitting.
            key->keyMask = 4 | 1;
            hero.inventories[0].addItem(key, 0);
        }
        ASSERT_EQ(hero.findHeroAction(0), 1);
        hero.doHeroAction();
        EXPECT_EQ(gEventList.isRaised(d->openEvent), c.opened); // the open list raised the door's event
        EXPECT_EQ(d->lockedSounds, c.locked);
        // Cleared after a refusal too; a door left pending here would block the next search.
        EXPECT_EQ(hero.doorToOpen.get(), nullptr);
        EXPECT_EQ(hero.heroActionType, eHeroActionNone);
    }
}

TEST_F(HeroAction, LeversFartherOffAxisWinAndTheLaterOfEquals) {
    CLever* ahead = place<CLever>("Ahead", 2.0f, 5.0f);
    // Both levers are 2 away, so the 30 degrees beat the 5 although Ahead is nearer the hero's
    // line of sight.
    CLever* aside = place<CLever>("Aside", 2.0f, 30.0f);
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionPullLever, aside);

    reset();
    place<CLever>("Left", 2.0f, -20.0f);
    // Equal distance and equal offset, 20 degrees to either side: the lever listed later replaces
    // the earlier one.
    CLever* right = place<CLever>("Right", 2.0f, 20.0f);
    EXPECT_EQ(hero.findLeverToPull(), 1);
    EXPECT_EQ(hero.heroActionTarget, right);

    struct Case {
        const char* what;
        float distance, angle, height;
        int allowedSides, found;
    };
    // A reach of exactly 3 counts as inside and 3.1 does not. The last two rows differ only in
    // allowedSides: 0 refuses the hero and 1 admits the hero's side.
    const Case cases[] = {
        {"3 ahead", 3.0f, 0.0f, 0.0f, 2, 1},          {"3.1 ahead", 3.1f, 0.0f, 0.0f, 2, 0},
        {"61 degrees off", 2.0f, 61.0f, 0.0f, 2, 0},  {"5.1 above", 1.0f, 0.0f, 5.1f, 2, 0},
        {"from its +z side", 2.0f, 0.0f, 0.0f, 0, 0}, {"from its -z side", 2.0f, 0.0f, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        CLever* lever = place<CLever>("Lever", c.distance, c.angle, c.height);
        lever->allowedSides = c.allowedSides; // the lever faces the hero's way: the hero is on its -z side
        EXPECT_EQ(hero.findLeverToPull(), c.found);
    }
    (void)ahead;
}

TEST_F(HeroAction, PullingALeverRunsItsRulesOrTogglesIt) {
    CLever* lever = place<CLever>("Lever", 2.0f, 0.0f);
    std::strcpy(lever->onEvent, "leverOn");
    ASSERT_EQ(hero.findHeroAction(0), 1);
    // Set so that the check below can show the pull using up the press.
    hero.controls.fire = 1;
    hero.doHeroAction();
    EXPECT_EQ(hero.controls.fire, 0);
    EXPECT_EQ(lever->moving, 1); // on its way to on
    EXPECT_EQ(lever->moveToPct, 1.0f);
    EXPECT_EQ(hero.leverToPull.get(), nullptr);
    const std::string text = consoleText();
    EXPECT_NE(text.find("CHero::doHeroAction - pull lever"), std::string::npos) << text;
    EXPECT_NE(text.find("CHero::toggleLeverNow"), std::string::npos);
    EXPECT_NE(text.find("  toggling lever Lever"), std::string::npos);

    lever->rules.ruleCount = 1;
    std::strcpy(lever->rules.conditions[0], "TRUE");
    std::strcpy(lever->rules.actions[0], "ruled");
    // Puts the lever at rest, fully on. A toggle would set it moving again, so unchanged values
    // show that only the rule ran.
    lever->moving = 0;
    lever->param = 1.0f;
    ASSERT_EQ(hero.findHeroAction(0), 1);
    hero.doHeroAction();
    EXPECT_EQ(lever->moving, 0); // the rule ran instead
    EXPECT_EQ(lever->param, 1.0f);

    // Emptied so that the message looked for can come only from the next call, which finds no
    // pending lever because the earlier pulls cleared it.
    gConsole->clear();
    EXPECT_EQ(hero.toggleLeverNow(), 0);
    EXPECT_NE(consoleText().find("  but no lever set!"), std::string::npos);
}

TEST_F(HeroAction, PushingTakesTheFirstFreeBoxInReachAndItsSoundFollows) {
    struct Case {
        const char* what;
        float distance, angle;
        int found;
    };
    // The box's near face is its centre less the half-diagonal of its 1 x 1 footprint (0.707).
    const Case cases[] = {
        {"face 1.19 ahead", 1.897f, 0.0f, 1},
        {"face 1.21 ahead", 1.917f, 0.0f, 0},
        {"34 degrees off", 1.5f, 34.0f, 1},
        {"36 degrees off", 1.5f, 36.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        CTestBox* box = place<CTestBox>("Crate", c.distance, c.angle);
        box->canBePushed = 1;
        std::strcpy(box->pushSound, "slide.wav");
        hero.controls.fire = 1; // the action button
        EXPECT_EQ(hero.findObjectToPush(), c.found);
        EXPECT_EQ(hero.heroActionType, eHeroActionNone); // a push records no action
        // A push is linked from both ends: the hero refers to the box and the box to its pusher.
        // Both must be set together.
        EXPECT_EQ(hero.pushedObject.get(), c.found ? box : nullptr);
        EXPECT_EQ(box->pushedByActor.get(), c.found ? &hero : nullptr);
        // Clears both ends of the link. It also runs for the rows that found nothing, where it
        // must do no harm.
        hero.stopPushing();
        EXPECT_EQ(box->pushedByActor.get(), nullptr);
        EXPECT_EQ(hero.pushedObject.get(), nullptr);
    }
    // Without the action button (the search that runs every half second) the box is found but not taken.
    reset();
    CTestBox* found = place<CTestBox>("Crate", 1.5f, 0.0f);
    found->canBePushed = 1;
    hero.controls.fire = 0;
    EXPECT_EQ(hero.findObjectToPush(), 1);
    EXPECT_EQ(hero.pushedObject.get(), nullptr);
    EXPECT_EQ(found->pushedByActor.get(), nullptr);
    reset();
    hero.controls.fire = 1;
    CTestBox* taken = place<CTestBox>("Taken", 1.5f, 0.0f);
    taken->canBePushed = 1;
    // Any pusher marks a box as taken, so the box itself serves as one here. Fixed is never marked
    // pushable, which leaves no box to find.
    taken->pushedByActor = taken;
    CTestBox* fixed = place<CTestBox>("Fixed", 1.5f, 0.0f);
    EXPECT_EQ(hero.findObjectToPush(), 0);
    (void)fixed;
}

TEST_F(HeroAction, TurretsAreTakenFromBehindWithTheSeatInReach) {
    struct Case {
        const char* what;
        float distance, turretHeading;
        int aimable, found;
    };
    // The turret faces the hero's way: its seat, 2 behind it, is distance - 2 from the hero.
    const Case cases[] = {
        {"seat 4.9 away", 6.9f, 0.0f, 1, 1},
        {"seat 5.1 away", 7.1f, 0.0f, 1, 0},
        {"facing the hero", 4.0f, 3.14159265f, 1, 0},
        {"not aimable", 4.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        CTestTurret* turret = place<CTestTurret>("Gun", c.distance, 0.0f);
        // Half a turn moves the seat to the turret's far side, 4 + 2 = 6 from the hero. The update
        // follows so that values derived from the heading agree with it before the search runs.
        turret->orient.y = c.turretHeading;
        turret->updateOrientation();
        turret->aimable = c.aimable;
        EXPECT_EQ(hero.findHeroAction(0), c.found);
        expectAction(c.found ? eHeroActionAimTurret : eHeroActionNone, c.found ? turret : nullptr);
        if (!c.found) continue;
        hero.doHeroAction();
        EXPECT_EQ(hero.operatedTurret.get(), turret);
        // Without the release the operated turret would stay pending and block the search in a
        // later row.
        hero.releaseTurret();
        EXPECT_EQ(turret->stops, 1);
        EXPECT_EQ(hero.operatedTurret.get(), nullptr);
    }
}

TEST_F(HeroAction, PickUpsComeBeforeDoorsAndBodyPartsLast) {
    CKeyActor* key = place<CKeyActor>("Key", 1.5f, 90.0f);
    // The arm is both the nearest and straight ahead, yet it is found last. The order of the
    // searches decides, and each step below removes the current winner to uncover the next.
    CTestBodyPart* arm = place<CTestBodyPart>("Arm", 1.0f, 0.0f);
    CDoor* d = door("Door1", 2.0f, 0.0f);
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionPickUp, key);
    key->position = CVector(0, 0, 2.5f); // out of the stand-in's reach
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionOpenDoor, d);
    // State 2 is not closed, so the door drops out and only the arm is left.
    d->doorState = 2;
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionPickUp, arm);
}

TEST_F(HeroAction, ActorSpecificActionsTakeTheNearestAndSkipSettlingWeapons) {
    CTestActionActor* far = place<CTestActionActor>("Far", 1.0f, 0.0f);
    CTestActionActor* near = place<CTestActionActor>("Near", 1.0f, 0.0f);
    CTestActionActor* tie = place<CTestActionActor>("Tie", 1.0f, 0.0f);
    CTestActionActor* elsewhere = place<CTestActionActor>("Elsewhere", 9.0f, 0.0f);
    far->distance = 2.0f;
    near->distance = 0.5f;
    // Ties with Near, which is listed first and stays chosen: an equal distance does not replace
    // the earlier actor, unlike with levers. All are placed alike, so these fields alone set the
    // order.
    tie->distance = 0.5f;
    near->redirect = elsewhere;
    CTestWeapon* settling = place<CTestWeapon>("Gun", 1.0f, 0.0f); // nearer still, but settling
    settling->simTimer = 1.0f;
    EXPECT_EQ(hero.findHeroAction(0), 1);
    EXPECT_EQ(hero.heroActionType, eHeroActionActorSpecific);
    // The target is the actor that was asked, while heroActionActor holds the one it redirected
    // to.
    EXPECT_EQ(hero.heroActionTarget, near);
    EXPECT_EQ(hero.heroActionActor, elsewhere);

    // The press goes to the found actor, not its redirection; a handled press does not also fire.
    near->answer = 1;
    hero.controls.fire = 1;
    hero.doHeroAction();
    EXPECT_EQ(near->presses, 1);
    EXPECT_EQ(elsewhere->presses, 0);
    EXPECT_EQ(hero.controls.fire, 0);
    // With the timer run out the gun's 0.1 beats Near's 0.5.
    settling->simTimer = 0.0f;
    EXPECT_EQ(hero.findHeroAction(0), 1);
    EXPECT_EQ(hero.heroActionTarget, settling);
}

TEST_F(HeroAction, PendingInteractionsOrAFullHandBlockTheSearches) {
    CTestActionActor* special = place<CTestActionActor>("Special", 1.0f, 0.0f);
    special->distance = 1.0f;
    CVantorActor thing;
    // Pointers to members let one loop fill each reference in turn. Only one is set at a time and
    // then emptied, so each is shown to block the search by itself while Special stays available.
    ActorRef CHero::*fields[] = {&CHero::operatedTurret,   &CHero::doorToOpen,  &CHero::objectToPickUp,
                                 &CHero::pushedObject,     &CHero::leverToPull, &CHero::ladderToClimb,
                                 &CHero::activeInteraction};
    for (ActorRef CHero::*field : fields) {
        hero.*field = &thing;
        EXPECT_EQ(hero.findHeroAction(0), 0);
        hero.*field = nullptr;
    }
    EXPECT_EQ(hero.canDoHeroAction(12), 0);
    EXPECT_EQ(hero.canDoHeroAction(11), 1);

    // With something in a hand: actor-specific and talk only.
    special->distance = -1.0f;
    door("Door1", 2.0f, 0.0f);
    hero.hands[1].actor = &thing;
    EXPECT_EQ(hero.findHeroAction(0), 0);
    CActionHero* doc = talker("Doc", 2.0f, 0.0f, 0.0f, "talk");
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionTalkToCharacter, doc);
    // The talker is still there, so Special being chosen shows that actor-specific actions come
    // before talk.
    special->distance = 1.0f;
    EXPECT_EQ(hero.findHeroAction(0), 1);
    expectAction(eHeroActionActorSpecific, special);
}

TEST_F(HeroAction, MissingTargetsGoToTheErrorBoxAndClearTheAction) {
    // Neither a character nor a door, so it is a wrong target for those types, and a valid object
    // that lacks only a destination for the second place row.
    CTestLever plain;
    struct Case {
        int type;
        CVantorActor* target;
        const char* text;
    };
    const Case cases[] = {
        {eHeroActionActorSpecific, nullptr,
         "CHero::doHeroAction - type=eHeroActionActorSpecific, but actor == NULL"},
        {eHeroActionTalkToCharacter, &plain,
         "CHero::doHeroAction - type=eHeroActionTalkToCharacter, but actor is NULL or isn't a character"},
        {eHeroActionOpenDoor, &plain,
         "CHero::doHeroAction - type=eHeroActionOpenDoor, but actor is NULL or isn't a door"},
        {eHeroActionPlaceObject, nullptr,
         "CHero::doHeroAction - type=eHeroActionPlaceObject, but actor is NULL"},
        {eHeroActionPlaceObject, &plain,
         "CHero::doHeroAction - type=eHeroActionPlaceObject, but destActor is NULL"},
        {eHeroActionPullLever, nullptr,
         "CHero::doHeroAction - type=eHeroActionPullLever, but actor is NULL or isn't a lever"},
        {eHeroActionAimTurret, nullptr, "CHero::doHeroAction - type=eHeroActionAimTurret, but actor == NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearToolkitDialogLog();
        // The action is written directly instead of being found, since a search would not yield
        // these targets.
        hero.heroActionType = c.type;
        hero.heroActionTarget = c.target;
        hero.heroActionDest.actor = nullptr;
        hero.doHeroAction();
        // The log is emptied for each row, so exactly one box must have come from this action.
        ASSERT_EQ(toolkitDialogLog().size(), 1u);
        EXPECT_EQ(toolkitDialogLog()[0].title, "Error");
        EXPECT_EQ(toolkitDialogLog()[0].text, c.text);
        EXPECT_EQ(hero.heroActionType, eHeroActionNone);
        EXPECT_EQ(hero.heroActionTarget, nullptr);
    }
    clearToolkitDialogLog();
    // These types end without a box even with no target: the last row above left the target null.
    for (int type : {int(eHeroActionPickUp), int(eHeroActionPushObject), 6, 10}) {
        hero.heroActionType = type;
        hero.doHeroAction();
    }
    EXPECT_TRUE(toolkitDialogLog().empty());
}

TEST_F(HeroAction, TheSelectedItemIsUsedOrPlaced) {
    CInventory& inventory = hero.inventories[0];
    CHealthItem* health = new CHealthItem;
    CGasMask* mask = new CGasMask;
    // The name is not what the hook matches; it goes by the class name set in destClass.
    std::strcpy(mask->name, "Mask");
    inventory.addItem(health, 0);
    inventory.addItem(mask, 0);
    hero.hitPoints = 50.0f;
    hero.weaponDrawn = 1;

    // The current item is kept per owner, so it is set in the slot of the inventory's own owner.
    inventory.currentItem[inventory.owner] = health; // used even with a weapon drawn
    hero.useCurrentItem();
    EXPECT_GT(hero.hitPoints, 50.0f);

    inventory.currentItem[inventory.owner] = mask; // not while a weapon is drawn
    EXPECT_EQ(hero.useCurrentItem(), 0);
    EXPECT_EQ(mask->worn, 0);
    hero.weaponDrawn = 0;
    hero.useCurrentItem();
    EXPECT_EQ(mask->worn, 1);

    // A place in front that takes the mask: it becomes the pending place action instead.
    CActorDestination* hook = place<CActorDestination>("Hook", 2.0f, 0.0f, 1.5f);
    std::strcpy(hook->destClass, "CGasMask");
    // The mask stays worn because the call only records the place action; nothing moves until
    // doHeroAction runs.
    EXPECT_EQ(hero.useCurrentItem(), 0);
    EXPECT_EQ(mask->worn, 1);
    expectAction(eHeroActionPlaceObject, mask);
    EXPECT_EQ(hero.heroActionDest.actor, hook);
    // A heading other than zero makes it visible that the mask takes over the hook's orientation
    // as well as its height.
    hook->orient = CVector(0, 1.0f, 0);
    hero.doHeroAction();
    EXPECT_FLOAT_EQ(mask->position.y, hook->position.y);
    EXPECT_FLOAT_EQ(mask->orient.y, 1.0f);

    struct Case {
        float distance, height;
        int found;
    };
    // Heights of 0.9 and 6.1 fall outside while exactly 6 is inside, and 0.4 ahead is too close.
    // Only the last row meets both limits.
    for (const Case& c :
         {Case{2.0f, 0.9f, 0}, Case{2.0f, 6.1f, 0}, Case{0.4f, 1.5f, 0}, Case{3.0f, 6.0f, 1}}) {
        hook->position = hero.position + CVector(0, c.height, c.distance);
        EXPECT_EQ(hero.findPlaceForObject(), c.found) << c.distance << " " << c.height;
    }
    inventory.currentItem[inventory.owner] = nullptr;
    EXPECT_EQ(hero.useCurrentItem(), 0);
}

TEST_F(HeroAction, PickingUpAndStowing) {
    CKeyActor* key = place<CKeyActor>("Key", 1.0f, 0.0f);
    // Nothing is pending yet, so there is nothing to pick up.
    EXPECT_EQ(hero.pickUpPendingObject(0), 0);
    // Both owners would otherwise delete the key. The last entry is the key only because nothing
    // has been placed after it.
    owned.back().release(); // the inventory owns it from here
    hero.hands[0].actor = key;
    hero.stowHeldItem(0);
    EXPECT_EQ(hero.hands[0].actor.get(), nullptr);
    EXPECT_NE(hero.inventories[0].findItemByName("Key"), nullptr);
    // Position 0 means that the message begins with these words.
    EXPECT_EQ(std::string(gGame.message).find("You've found : "), 0u); // the local hero announces it

    // A full inventory refuses the item: it stays in the hand.
    CAmmo* ammo = place<CAmmo>("63Ravinammo01", 1.0f, 0.0f);
    CInventory& inventory = hero.inventories[0];
    const int count = inventory.count;
    // Only the count claims to be full; the slots are not filled. It is put back below before
    // TearDown clears the inventory.
    inventory.count = kMaxInventoryItems;
    hero.hands[1].actor = ammo;
    hero.stowHeldItem(1);
    EXPECT_EQ(hero.hands[1].actor.get(), ammo);
    // The event is set although the item was refused. Being persistent, it is reset below so that
    // it doesn't reach later tests.
    EXPECT_EQ(gEventList.isPersistentEvent("searchedravine"), 1);
    inventory.count = count;
    gEventList.setPersistentEvent("searchedravine", 0);
    hero.hands[1].actor = nullptr;
}

TEST_F(HeroAction, AimTargetSkipsAndWeighsHeightDouble) {
    // Puts an enemy at an exact position and lists it only among the enemies, the list the aim
    // search reads.
    auto enemy = [&](const char* name, CVector at) {
        CActionHero* e = new CActionHero;
        owned.emplace_back(e);
        std::strcpy(e->name, name);
        e->position = at;
        add(e, &gSet->enemies);
        return e;
    };
    float distance = 0.0f;
    EXPECT_EQ(hero.findAimTarget(&distance), nullptr);
    // With no target found the distance still gets a value, this large one.
    EXPECT_FLOAT_EQ(distance, 9999.9f);
    CActionHero* high = enemy("High", CVector(0, 2, 3));      // 9 + (2 x 2)^2 = 25
    CActionHero* level = enemy("Level", CVector(4.5f, 0, 0)); // 20.25, though farther in plain distance
    EXPECT_EQ(hero.findAimTarget(&distance), level);
    // The height counts only in the choice: 20.25 beats 25, and its root is 4.5. High is nearer in
    // plain distance, at the root of 13, about 3.6.
    EXPECT_FLOAT_EQ(distance, 4.5f);

    struct Skip {
        const char* what;
        void (*spoil)(CActionHero&);
    };
    const Skip skips[] = {{"dead", [](CActionHero& e) { e.deathState = 2; }},
                          {"playing dead", [](CActionHero& e) { e.deathState = -2; }},
                          {"dormant", [](CActionHero& e) { e.dormant = 1; }},
                          {"no target points", [](CActionHero& e) { e.targetPoints = 0; }}};
    for (const Skip& s : skips) {
        SCOPED_TRACE(s.what);
        // The previous row's change is undone first, so each skip is tested alone. High must then
        // win, being the only one left.
        level->deathState = 0;
        level->dormant = 0;
        level->targetPoints = 1;
        s.spoil(*level);
        EXPECT_EQ(hero.findAimTarget(&distance), high);
    }
    level->targetPoints = 0;
    CTestVehicle* car = new CTestVehicle;
    owned.emplace_back(car);
    // The car and the mobster are each 1 away and would beat High's 25. They are passed over
    // because one is a vehicle and the other rides in it.
    car->position = CVector(1, 0, 0);
    add(car, &gSet->enemies);
    CTestMobster* riding = new CTestMobster;
    owned.emplace_back(riding);
    riding->position = CVector(0, 0, 1);
    riding->vehicle = car;
    add(riding, &gSet->enemies);
    EXPECT_EQ(hero.findAimTarget(&distance), high);
    // On foot the mobster becomes a target at once, while the car at the same distance is still
    // skipped.
    riding->vehicle = ActorRef();
    EXPECT_EQ(hero.findAimTarget(&distance), riding);
}

// The real sound layer on a pull device: the push sound follows the box and stops with the push.
class HeroPushSound : public SoundCoreTest {
  protected:
    SSetActorList savedActors;
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        // The file has to exist before the push asks for it by name, and the device is opened
        // before the sound layer starts.
        writeSound("slide.wav", wavFile(pcm16Bytes(noise16(22050, 1))));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
        savedActors = gSet->setActors;
        gSet->setActors.count = 0;
    }
    void TearDown() override {
        gSet->setActors = savedActors;
        // Undone in the reverse order of SetUp: the sound layer goes before the base fixture.
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
};

TEST_F(HeroPushSound, ThePushSoundFollowsTheBoxUntilThePushStops) {
    CActionHero hero;
    CTestBox box;
    box.canBePushed = 1;
    std::strcpy(box.pushSound, "slide.wav");
    placeFromHero(&box, hero, 1.5f, 0.0f);
    gSet->setActors.actors[gSet->setActors.count++] = &box;
    hero.controls.fire = 1;
    ASSERT_EQ(hero.findObjectToPush(), 1);
    SfxOptions options;
    ASSERT_TRUE(getSfxOptions(box.pushSfxHandle, &options));
    // The sound holds the address of the box's position, not a copy, and so follows the box as it
    // moves. The box must therefore outlive the sound, which the stop below ends in time.
    EXPECT_EQ(options.posPtr, &box.position.x);
    EXPECT_EQ(isSfxPlaying(box.pushSfxHandle), 1);
    hero.stopPushing();
    EXPECT_EQ(isSfxPlaying(box.pushSfxHandle), 0);
}

} // namespace
