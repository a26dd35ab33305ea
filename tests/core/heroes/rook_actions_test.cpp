// The main hero's action button: doors by the side he stands on, pick-ups by kind and height, an item set
// on a place, levers, the error boxes for a pending action of the wrong class, and the poses and wishes that
// refuse a search.
#include "core/base/console.h"
#include "core/heroes/rook.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "core/mission/mission.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/heroes/rook_fixture.h"

#include <string>

namespace {

// A door that stays quiet when it refuses the hero.
class CQuietDoor : public CDoor {
  public:
    SfxHandle playSfx(const char*) override { return 0; }
};

// An object of a pick-up kind whose box is centred `height` above its origin.
class CPickProp : public CVantorActor {
  public:
    int kind = 2;
    float height = 0.0f;
    // The answer is permission and kind at once: 0 makes the hero leave the prop alone, while 1 to
    // 4 let him take it and steer which motion he is given.
    int canBePickedUpBy(CVantorActor*) override { return kind; }
    // The plain base type makes the prop neither a door nor a lever, which the wrong-class cases
    // below depend on.
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    // A cube of side 1 in the prop's own space. With height 2.5 it spans y from 2.0 to 3.0, so
    // moving the box alone tests the height choice while the prop's origin stays on the floor.
    CBoundingBox3D getLocalBox() override {
        return {{-0.5f, height - 0.5f, -0.5f}, {0.5f, height + 0.5f, 0.5f}};
    }
};

using RookActions = RookScreenTest;

// doHeroAction turns the stored type, target and destination into a wished motion and a pending
// action. For move types 2 to 5 the door is also kept in doorToOpen, for the motion to act on
// later.
TEST_F(RookActions, DoorsOpenByTheSideTheHeroStandsOn) {
    struct Case {
        int moveType;
        int motion, pending;
        bool keepsDoor;
    };
    // Types 1, 6 and 7 try the hero's keys: he has none, so the door stays shut and is let go.
    const Case cases[] = {{0, kRookStand, kPendingNone, false}, {1, kRookStand, kPendingNone, false},
                          {2, 31, kPendingDoor, true},          {3, 32, kPendingDoor, true},
                          {4, 29, kPendingDoor, true},          {5, 30, kPendingDoor, true},
                          {6, kRookStand, kPendingNone, false}, {7, kRookStand, kPendingNone, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveType);
        CRook* rook = makeRook();
        CQuietDoor door;
        // A known starting wish: in the refused cases kRookStand must still be here afterwards,
        // which shows that no door motion was asked for.
        rook->modelInstance.desiredState = kRookStand;
        // Set so that the zero expected below proves the press was used up, also when the door
        // stays shut.
        rook->controls.fire = 1;
        rook->heroActionType = eHeroActionOpenDoor;
        rook->heroActionTarget = &door;
        rook->heroActionDest.moveType = c.moveType;
        rook->doHeroAction();
        EXPECT_EQ(rook->modelInstance.desiredState, c.motion);
        EXPECT_EQ(rook->actionPending, c.pending);
        EXPECT_EQ(rook->doorToOpen.get() == &door, c.keepsDoor);
        EXPECT_EQ(rook->controls.fire, 0);
        EXPECT_EQ(rook->heroActionType, eHeroActionNone);
        // The door is a local that ends with this pass, so the hero must not go on referring to
        // it.
        rook->doorToOpen = nullptr;
    }
}

TEST_F(RookActions, PickUpsByKindAndHeight) {
    struct Case {
        int kind;
        float height;
        int motion, pending;
        const char* line;
    };
    // The heights straddle the limits: a crate centred at 2.5 is lifted from the floor but at 2.6
    // comes off a shelf, and a smaller item at 2.0 is taken from the ground but at 2.1 at waist
    // level.
    const Case cases[] = {
        {1, 0.5f, kRookOpenAmmoBag, kPendingPickUp, "Rummaging Prop"},
        {4, 2.5f, kRookLiftCrate, kPendingPickUp, "Picking up heavy Prop crate"},
        {4, 2.6f, kRookCrateOffShelf, kPendingPickUp, "Picking up heavy Prop shelf"},
        {2, 2.0f, kRookPickUpGround, kPendingPickUp, "Picking up Prop off ground"},
        {3, 2.1f, kRookPickUpWaist, kPendingPickUp, "Picking up Prop waist level"},
        {0, 0.5f, kRookStand, kPendingNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CRook* rook = makeRook();
        CPickProp prop;
        std::snprintf(prop.name, sizeof prop.name, "Prop");
        prop.kind = c.kind;
        prop.height = c.height;
        prop.position = CVector(0, 0, 1.5f);
        prop.updateOrientation();
        rook->modelInstance.desiredState = kRookStand;
        rook->heroActionType = eHeroActionPickUp;
        rook->heroActionTarget = &prop;
        // Emptied for each case, or a line printed by an earlier one could satisfy the search
        // below.
        gConsole->clear();
        rook->doHeroAction();
        EXPECT_EQ(rook->modelInstance.desiredState, c.motion);
        EXPECT_EQ(rook->actionPending, c.pending);
        // The object is held exactly when a pick-up is pending; a refused one leaves no reference
        // behind.
        EXPECT_EQ(rook->objectToPickUp.get() == &prop, c.pending != kPendingNone);
        EXPECT_NE(rookConsoleText().find(c.line), std::string::npos) << rookConsoleText();
        rook->objectToPickUp = nullptr;
        rook->actionPending = kPendingNone;
    }
}

TEST_F(RookActions, AnActionOfTheWrongClassGoesToTheErrorBox) {
    CPickProp plain;
    struct Case {
        int type;
        const char* text;
    };
    const Case cases[] = {
        {eHeroActionOpenDoor,
         "CHero::doHeroAction - type=eHeroActionOpenDoor, but actor is NULL or isn't a door"},
        {eHeroActionPullLever,
         "CRook::doHeroAction - type=eHeroActionPullLever, but actor is NULL or isn't a lever"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CRook* rook = makeRook();
        // The count of one below must cover this case's box alone.
        clearToolkitDialogLog();
        rook->heroActionType = c.type;
        // A real actor rather than null, so it is the class check that fails here. The action must
        // still be cleared afterwards, or it would remain set for the next call.
        rook->heroActionTarget = &plain;
        rook->doHeroAction();
        ASSERT_EQ(toolkitDialogLog().size(), 1u);
        EXPECT_EQ(toolkitDialogLog()[0].text, c.text);
        EXPECT_EQ(rook->heroActionType, eHeroActionNone);
    }
    clearToolkitDialogLog();
}

// An inventory item used before a place that takes it: it leaves the inventory for his right hand, his
// placing motion starts, and its release sets the item on the place, turned as the place is.
TEST_F(RookActions, AnItemUsedBeforeAPlaceIsSetThereByHisPlacingMotion) {
    CRook* rook = makeRook();
    CPickProp reel, place;
    std::snprintf(reel.name, sizeof reel.name, "Reel");
    place.position = CVector(1.0f, 2.0f, 2.5f);
    place.orient = CVector(0, 0.5f, 0);
    place.updateOrientation();
    rook->inventories[0].addItem(&reel, 0);
    rook->modelInstance.desiredState = kRookStand;
    rook->heroActionType = eHeroActionPlaceObject;
    // For placing, the target is the item itself and the place travels in heroActionDest, whereas
    // for a door or a lever the target is the thing acted on.
    rook->heroActionTarget = &reel;
    rook->heroActionDest.actor = &place;
    rook->doHeroAction();
    EXPECT_EQ(rook->heroActionType, eHeroActionNone);
    EXPECT_EQ(rook->inventories[0].count, 0);
    EXPECT_EQ(rook->hands[1].actor.get(), &reel);
    EXPECT_EQ(rook->actionPending, kPendingPlace);
    EXPECT_EQ(rook->modelInstance.desiredState, kRookPlaceObject);
    // doHeroAction only moves the reel to the hand and starts the motion; this signal does the
    // setting down, so the checks on the reel's position and heading have to follow it.
    rook->handleSignal(3); // the placing motion lets go
    EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_NEAR((reel.position - place.position).length(), 0.0f, 1e-6f);
    EXPECT_NEAR(reel.orient.y, 0.5f, 1e-6f);
    // The reel is a local and goes back into the inventory in the cases below, so it is taken out
    // of gSit first.
    gSit.removeActor(&reel);

    // Hands already full, or no place: nothing leaves the inventory.
    struct Case {
        const char* what;
        bool handFull;
        bool placed;
        const char* error;
    };
    // A full hand is refused silently, while a missing place raises one box. Both must leave the
    // count at 1 and nothing pending.
    const Case cases[] = {
        {"a hand full", true, true, nullptr},
        {"no place", false, false,
         "CHero::doHeroAction - type=eHeroActionPlaceObject, but destActor is NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPickProp held;
        rook->inventories[0].addItem(&reel, 0);
        // The other prop stands in the right hand, where the reel would have to go.
        rook->hands[1].actor = c.handFull ? &held : nullptr;
        clearToolkitDialogLog();
        rook->heroActionType = eHeroActionPlaceObject;
        rook->heroActionTarget = &reel;
        rook->heroActionDest.actor = c.placed ? &place : nullptr;
        rook->doHeroAction();
        EXPECT_EQ(rook->inventories[0].count, 1);
        EXPECT_EQ(rook->actionPending, kPendingNone);
        EXPECT_EQ(toolkitDialogLog().size(), c.error ? 1u : 0u);
        // EXPECT_EQ does not stop the test when the count is wrong, so the log is checked for
        // being empty before its first entry is read.
        if (c.error && !toolkitDialogLog().empty()) EXPECT_EQ(toolkitDialogLog()[0].text, c.error);
        rook->hands[1].actor = nullptr;
        rook->inventories[0].removeItem(&reel, 0);
    }
    clearToolkitDialogLog();
}

// The pull shows in leverToPull and the wished motion, and the press is spent as it is for a door.
TEST_F(RookActions, ALeverTurnsOnTheHerosPull) {
    CRook* rook = makeRook();
    CLever lever;
    rook->controls.fire = 1;
    rook->heroActionType = eHeroActionPullLever;
    rook->heroActionTarget = &lever;
    rook->doHeroAction();
    EXPECT_EQ(rook->leverToPull.get(), &lever);
    EXPECT_EQ(rook->modelInstance.desiredState, kRookPullLever);
    EXPECT_EQ(rook->controls.fire, 0);
    rook->leverToPull = nullptr;
}

TEST_F(RookActions, BusyHandsAndPosesRefuseTheSearch) {
    struct Case {
        const char* what;
        void (*set)(CRook*);
        int pickUp, door, lever;
    };
    // A wished weapon or a pending action refuses all three searches. The turn on the spot refuses
    // only pick-ups and doors, so a lever can still be pulled during it.
    const Case cases[] = {
        {"standing", [](CRook*) {}, 1, 1, 1},
        {"a weapon wished", [](CRook* r) { r->gunDrawn = 1; }, 0, 0, 0},
        {"a body action under way", [](CRook* r) { r->actionPending = kPendingPickUp; }, 0, 0, 0},
        {"turning on the spot", [](CRook* r) { r->modelInstance.setMotionByName("turnrstart", 0.0f); }, 0, 0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new hero for each case keeps the pose or wish set by one from refusing the searches of
        // the next.
        CRook* rook = makeRook();
        c.set(rook);
        EXPECT_EQ(rook->canDoHeroAction(eHeroActionPickUp), c.pickUp);
        EXPECT_EQ(rook->canDoHeroAction(eHeroActionOpenDoor), c.door);
        EXPECT_EQ(rook->canDoHeroAction(eHeroActionPullLever), c.lever);
    }
}

TEST_F(RookActions, TheFireControlIsSpentWhenNothingIsFoundUnlessAWeaponOrTheLightIsUp) {
    struct Case {
        const char* what;
        int gunDrawn;
        float flashlightRaise;
        int fireAfter;
    };
    // The action button shares the fire control, so clearing it while a weapon is wished would
    // swallow the shot. A light raised only half way, at 0.5, already keeps the press too.
    const Case cases[] = {
        {"nothing around", 0, 0.0f, 0}, {"a weapon wished", 1, 0.0f, 1}, {"the light raised", 0, 0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = makeRook();
        rook->gunDrawn = c.gunDrawn;
        rook->flashlightRaise = c.flashlightRaise;
        rook->controls.fire = 1;
        // No action is set up beforehand: this call does the searching itself, unlike the tests
        // above that fill in the action and call doHeroAction.
        rook->handleActionButton();
        EXPECT_EQ(rook->controls.fire, c.fireAfter);
    }
}

} // namespace
