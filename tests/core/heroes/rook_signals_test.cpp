// The hero's motion signals: signals in frame order, a sword taken into use and a lantern taken to be held
// through the whole pick-up, and the warnings of mismatched body actions.
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/items/gun.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/toolkit_screen.h"

#include <filesystem>

#include <cstring>
#include <string>

namespace {

// Toolkit boxes on a headless screen, each answered with Enter at its first frame.
class RookSignals : public RookScreenTest {
  protected:
    void TearDown() override {
        gEventList.setGameFlag("DebugActionPending", 0);
        RookScreenTest::TearDown();
    }
    static std::string dialogs() {
        std::string text;
        for (const SToolkitDialogRecord& d : toolkitDialogLog())
            text += d.text + "|";
        return text;
    }
    // An item in the set the hero can take.
    CKeyActor* key(const char* name) {
        auto actor = std::make_unique<CKeyActor>();
        std::strcpy(actor->name, name);
        CKeyActor* k = actor.get();
        owned.push_back(std::move(actor));
        return k;
    }
    void releaseFromOwned(CVantorActor* actor) {
        for (auto& a : owned)
            if (a.get() == actor) (void)a.release();
    }
};

TEST_F(RookSignals, TwoSignalsInOneRunAreHandledInFrameOrder) {
    CRook* rook = makeRook();
    CKeyActor* k = key("Key1");
    rook->objectToPickUp = k;
    rook->actionPending = kPendingPickUp;
    rook->modelInstance.setMotionByName("pickup", 0.0f);
    rook->advanceMotion(0.05f); // frames 1 (the hand) and 2 (the stash) at 60 a second
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->inventories[0].count, 1);
    EXPECT_EQ(rook->inventories[0].items[0], k);
    EXPECT_EQ(dialogs(), "");
    releaseFromOwned(k);
}

// A sword goes straight into use when the hand closes on it; the pick-up motion's stash signal that
// follows finds nothing to stash and no mismatch, and the press that started the pick-up swings nothing.
TEST_F(RookSignals, ASwordPickedUpThroughTheWholeMotionIsWornWithoutAWarning) {
    CRook* rook = makeRook();
    auto blade = std::make_unique<CMelee>();
    std::strcpy(blade->name, "Sword1");
    blade->canGoInInventory = 1;
    CMelee* sword = blade.get();
    owned.push_back(std::move(blade));
    rook->objectToPickUp = sword;
    rook->actionPending = kPendingPickUp;
    rook->controls.fire = 1; // the press that started the pick-up, still held
    rook->modelInstance.setMotionByName("pickup", 0.0f);
    rook->advanceMotion(0.05f); // frames 1 (the hand) and 2 (the stash) at 60 a second
    gGame.frameTime = 0.05f;
    rook->updateHero(0.05f); // the held press does not swing the sword
    EXPECT_EQ(dialogs(), "");
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->weapon.get(), sword);
    EXPECT_EQ(rook->gunDrawn, 1);
    EXPECT_EQ(rook->inventories[0].count, 1);
    releaseFromOwned(sword); // the inventory holds it now
}

// A prop taken to be held (pick-up kind 3, as a lantern) stays in his right hand through the whole pick-up
// motion: its stash signal finds no stash asked for, stashes nothing and warns of nothing.
TEST_F(RookSignals, AHeldPropPickedUpThroughTheWholeMotionStaysInTheHand) {
    CRook* rook = makeRook();
    auto owner = std::make_unique<CBoxActor>();
    std::strcpy(owner->name, "Lantern");
    owner->pickupType = 3;
    CBoxActor* lantern = owner.get();
    owned.push_back(std::move(owner));
    rook->objectToPickUp = lantern;
    rook->actionPending = kPendingPickUp;
    rook->modelInstance.setMotionByName("pickup", 0.0f);
    rook->advanceMotion(0.05f); // frames 1 (the hand) and 2 (the stash) at 60 a second
    EXPECT_EQ(dialogs(), "");
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->hands[1].actor.get(), lantern);
    EXPECT_EQ(rook->inventories[0].count, 0);
    rook->hands[1].actor = nullptr;
}

TEST_F(RookSignals, MismatchedActionsAreWarnedAndKept) {
    CRook* rook = makeRook();
    struct Case {
        const char* what;
        int signal;
        int pending;
        bool object;
        bool weapon;
        const char* warnings;
        int pendingAfter;
    };
    const Case cases[] = {
        {"pick-up, code not 4", 2, kPendingNone, true, false, "actionPending = 0\nrook line 2202|",
         kPendingStash},
        {"pick-up, no object", 2, kPendingPickUp, false, false,
         "Object to pick up is now NULL\nrook line 2208|", kPendingNone},
        {"weapon, code not 0", 2, kPendingToss, true, true,
         "actionPending = 3\nrook line 2202|actionPending = 3\nrook line 2243|", kPendingToss},
        {"release, code not 2 or 6", 3, kPendingNone, false, false, "actionPending = 0\nrook line 2171|",
         kPendingNone},
        {"stash, code not 1", 21, kPendingToss, false, false, "actionPending = 3\nrook line 2323|",
         kPendingToss},
        {"door, code not 5, no door", 22, kPendingNone, false, false,
         "actionPending = 0\nrook line 2418|doorToOpen == NULL\nrook line 2424|", kPendingNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToolkitDialogLog();
        rook->actionPending = c.pending;
        CVantorActor* object = nullptr;
        if (c.object && c.weapon) {
            auto shotgun = std::make_unique<CShotgun>();
            shotgun->weaponKind = 1;
            object = shotgun.get();
            owned.push_back(std::move(shotgun));
        } else if (c.object) {
            object = key("Key2");
        }
        rook->objectToPickUp = object;
        rook->handleSignal(c.signal);
        EXPECT_EQ(dialogs(), c.warnings);
        EXPECT_EQ(rook->actionPending, c.pendingAfter);
        rook->hands[1].actor = nullptr;
        rook->objectToPickUp = nullptr;
        rook->inventories[0].reset();
    }
}

} // namespace
