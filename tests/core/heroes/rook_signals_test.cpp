// The hero's motion signals and what the update does with the keys: signals in frame order, the
// warnings of mismatched body actions, grabs broken by the kick (or never), the draw and light keys, the
// drop key under a raised flashlight and the pending-action lines.
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "shape/toolkit_frame.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/rook_boxman.h"
#include "tests/fixtures/toolkit_screen.h"

#include <filesystem>

#include <cstring>
#include <string>

namespace {

constexpr float kStep = 1.0f / 30.0f;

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

// A creature that holds on while it grabs and counts its hits.
class CTestGrabber : public CEnemy {
  public:
    int hits = 0;
    float amount = 0.0f;
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
    int takeHit(SDamageInfo* damage) override {
        ++hits;
        amount = damage->amount;
        return 1;
    }
};

TEST_F(RookSignals, AGrabOfTypeZeroIsKickedFreeAfterASecondAndAHalfButTypeOneHolds) {
    loadWorld();
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        CRook* rook = makeRook(CVector(static_cast<float>(4 * type), 0, 0));
        auto grabber = std::make_unique<CTestGrabber>();
        std::strcpy(grabber->name, "Ghoul");
        grabber->position = rook->position + CVector(0, 0, 1.5f);
        CTestGrabber* g = grabber.get();
        owned.push_back(std::move(grabber));
        rook->grabbedBy = g;
        rook->grabbedType = type;
        rook->modelInstance.setMotionByName("getgrabbed", 0.0f);
        rook->controls.fire = 1;
        run(rook, 40, kStep); // 1.33 s: held
        EXPECT_EQ(rook->grabbedBy.get(), g);
        for (int frame = 0; frame < 60; ++frame) {
            rook->controls.fire = 1;
            run(rook, 1, kStep);
        }
        if (type == 0) {
            EXPECT_EQ(rook->grabbedBy.get(), nullptr);
            EXPECT_EQ(g->hits, 1);
            EXPECT_GE(g->amount, 10.0f);
            EXPECT_LE(g->amount, 15.0f);
        } else {
            EXPECT_EQ(rook->grabbedBy.get(), g);
            EXPECT_EQ(rook->currentState(), kRookGrabbed);
            EXPECT_EQ(g->hits, 0);
            rook->grabbedBy = nullptr;
        }
    }
}

TEST_F(RookSignals, TheDrawKeyWithTheFlashlightOnDrawsOnlyAPistol) {
    loadWorld();
    struct Case {
        const char* weapon;
        int drawn;
    };
    for (const Case& c : {Case{"CShotgun", 0}, Case{"CGun", 1}}) {
        SCOPED_TRACE(c.weapon);
        CRook* rook = makeRook();
        CVantorActor* gun = createActor(c.weapon);
        std::strcpy(gun->name, "Weapon");
        ASSERT_EQ(rook->inventories[0].addItem(gun, 1), 1);
        rook->inventories[0].nextWeapon(gun, 5, 1);
        ASSERT_EQ(rook->inventories[0].getCurrentWeapon(), gun);
        rook->flashlightOn = 1;
        rook->flashlightRaise = 1.0f;
        rook->controls.draw = 1;
        run(rook, 1, kStep);
        EXPECT_EQ(rook->gunDrawn, c.drawn);
        rook->controls.draw = 0;
    }
}

TEST_F(RookSignals, TheLightKeyWaitsForFreeHands) {
    loadWorld();
    CRook* rook = makeRook();
    rook->controls.light = 1;
    run(rook, 1, kStep);
    EXPECT_EQ(rook->flashlightOn, 1);
    run(rook, 1, kStep); // the arm is still rising
    EXPECT_EQ(rook->flashlightOn, 1);
    rook->controls.light = 0;
    run(rook, 20, kStep);
    EXPECT_FLOAT_EQ(rook->flashlightRaise, 1.0f);
    rook->controls.light = 1;
    run(rook, 1, kStep);
    EXPECT_EQ(rook->flashlightOn, 0);
}

TEST_F(RookSignals, DropIsIgnoredWhileTheFlashlightIsRaised) {
    loadWorld();
    CRook* rook = makeRook();
    CKeyActor* k = key("Held");
    rook->hands[1].actor = k;
    rook->flashlightRaise = 0.01f;
    rook->controls.drop = 1;
    rook->locomotion(kStep);
    EXPECT_EQ(rook->activeInteraction.get(), nullptr);
    EXPECT_EQ(rookConsoleText().find("Dropitem"), std::string::npos);
    rook->flashlightRaise = 0.0f;
    rook->locomotion(kStep);
    EXPECT_EQ(rook->activeInteraction.get(), k);
    rook->hands[1].actor = nullptr;
}

TEST_F(RookSignals, APendingTossIsShownEveryUpdateRun) {
    loadWorld();
    CRook* rook = makeRook();
    gEventList.setGameFlag("DebugActionPending", 1);
    rook->actionPending = kPendingToss;
    rook->modelInstance.setMotionByName("rjumpair", 0.0f);
    gConsole->clear();
    run(rook, 1, kStep);
    const std::string text = rookConsoleText();
    size_t count = 0;
    for (size_t at = text.find("toss"); at != std::string::npos; at = text.find("toss", at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << text;
}

} // namespace
