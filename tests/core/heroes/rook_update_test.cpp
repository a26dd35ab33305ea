// The hero's update on the fixture floor beyond the control table: the floor key's pick-up and an ammunition
// bag's rummage through their motion signals, the box riding on his hands, and the turn step's twist.
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/item_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 30.0f;

TEST_F(RookTest, TheFireKeyPicksUpTheFloorKeyThroughThePickUpMotion) {
    loadWorld();
    CRook* rook = makeRook();
    auto key = std::make_unique<CKeyActor>();
    std::strcpy(key->name, "FloorKey");
    CKeyActor* floorKey = placeInSet(std::move(key), CVector(0, 0, 1));
    pressFireOnTheFoundPickUp(rook);
    EXPECT_EQ(rook->actionPending, kPendingPickUp);
    EXPECT_EQ(rook->objectToPickUp.get(), floorKey);
    run(rook, 10, kStep);
    const CInventory& inventory = rook->inventories[0];
    bool found = false;
    for (int i = 0; i < inventory.count; ++i)
        found |= inventory.items[i] == floorKey;
    EXPECT_TRUE(found);
    if (found) // the inventory owns it now
        for (auto& actor : owned)
            if (actor.get() == floorKey) (void)actor.release();
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
}

// The fire button by an ammunition bag rummages it: the bag opens as far as the rummage motion has come
// to its marker, with its open sound once, until the motion's signal 19 hands the bag's rounds to the
// inventory; the stash signal after it finds nothing in his hand, and he stands again with nothing pending.
TEST_F(RookTest, RummagingABagOpensItAndTakesItsRoundsIntoTheInventory) {
    loadWorld();
    auto recorder = std::make_unique<CRecordingRook>();
    CRecordingRook* rook = recorder.get();
    makeRook(CVector(0, 0, 0), std::move(recorder));
    struct CListenedBag : CAmmoBox {
        std::vector<std::string> sounds;
        SfxHandle playSfx(const char* sfx) override {
            sounds.emplace_back(sfx);
            return 0;
        }
    };
    auto owner = std::make_unique<CListenedBag>();
    CListenedBag* bag = owner.get();
    std::strcpy(bag->name, "Bag");
    std::strcpy(bag->weaponClassName, "CGun");
    std::strcpy(bag->openSound, "zip.wav");
    bag->ammoCount = 12;
    placeInSet(std::move(owner), CVector(0, 0, 1));
    pressFireOnTheFoundPickUp(rook);
    EXPECT_EQ(rook->modelInstance.desiredState, kRookOpenAmmoBag);
    EXPECT_EQ(rook->actionPending, kPendingPickUp);
    EXPECT_NE(rookConsoleText().find("Rummaging Bag"), std::string::npos) << rookConsoleText();
    float opened = 0.0f;
    int frames = 0;
    bool rummaging = false;
    while (rook->objectToPickUp.get() == bag && frames++ < 60) {
        EXPECT_EQ(bag->ammoCount, 12) << "the rounds stay in the bag until the signal";
        run(rook, 1, kStep);
        rummaging |= rook->currentState() == kRookOpenAmmoBag;
        EXPECT_GE(bag->openPct, opened) << "frame " << frames;
        opened = bag->openPct;
    }
    EXPECT_TRUE(rummaging);
    // The fixture's rummage has its marker at frame 19 and signal 19 at frame 12: the bag stops opening
    // where the signal leaves it, about 12/19 of the way.
    EXPECT_GT(opened, 10.0f / 19.0f);
    EXPECT_LE(opened, 12.0f / 19.0f + 1e-4f);
    EXPECT_EQ(bag->sounds, std::vector<std::string>{"zip.wav"});
    EXPECT_EQ(bag->ammoCount, 0);
    EXPECT_EQ(rook->objectToPickUp.get(), nullptr);
    EXPECT_EQ(rook->actionPending, kPendingStash);
    CAmmo* rounds = nullptr;
    for (int i = 0; i < rook->inventories[0].count; ++i)
        if (CAmmo* a = actorAs<CAmmo>(rook->inventories[0].items[i])) rounds = a;
    ASSERT_NE(rounds, nullptr);
    EXPECT_EQ(rounds->ammoCount, 12);
    EXPECT_STREQ(rounds->weaponClassName, "CGun");
    run(rook, 30, kStep);
    EXPECT_EQ(rook->actionPending, kPendingNone);
    EXPECT_EQ(rook->currentState(), kRookStand);
    EXPECT_EQ(bag->canBePickedUpBy(rook), 0) << "an emptied bag is not rummaged again";
    EXPECT_EQ(rookConsoleText().find("rook line"), std::string::npos) << rookConsoleText();
}

// Pushing with fire held: the hands walk into the box's near face and the box goes ahead of them along the
// hero's heading; released, the hero stops and the box stays where it was left.
TEST_F(RookTest, HisPushMovesTheBoxAheadOfHisHands) {
    loadWorld();
    // The near face just beyond his outstretched hands.
    std::unique_ptr<CBoxActor> owner = fixture::makePushBox(tree.root(), CVector(0, 0.5f, 2.1f));
    ASSERT_NE(owner, nullptr);
    CBoxActor* box = owner.get();
    owned.push_back(std::move(owner));
    CRook* rook = makeRook();
    addToSet(box);
    rook->controls.fire = 1;
    ASSERT_EQ(rook->findObjectToPush(), 1);
    ASSERT_EQ(rook->pushedObject.get(), box);
    rook->modelInstance.setDesiredState(kRookPush, 1);
    float handsZ = 0.0f;
    int pushes = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rook->controls.fire = 1;
        const float boxBefore = box->position.z;
        run(rook, 1, kStep);
        const CVector hands = rook->localToWorld(rook->getHandsMidpoint());
        handsZ = hands.z;
        // Never behind the hands: a push moves the box by what of the hands' path lies inside it (and 1
        // percent more), so the near face ends just past them.
        const float face = box->position.z - 1.0f;
        EXPECT_GE(face, hands.z - 0.05f) << "frame " << frame;
        if (box->position.z > boxBefore) {
            ++pushes;
            EXPECT_LE(face - hands.z, 0.005f) << "frame " << frame;
        }
    }
    EXPECT_GT(pushes, 30);
    EXPECT_GT(rook->position.z, 1.0f) << "he walked on behind the box";
    EXPECT_GT(box->position.z, 3.1f);
    EXPECT_NEAR(box->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(box->position.y, 0.5f, 1e-3f);
    EXPECT_NEAR(box->position.z - 1.0f, handsZ, 0.3f) << "the near face rides on the hands";

    // Released, the push ends at once, he comes to a stand and the box stays where it was left. (Standing
    // within reach, the action search takes the box up again, and the released fire control lets it go.)
    const CVector left = box->position;
    const float stoppedAt = rook->position.z;
    rook->controls.fire = 0;
    run(rook, 1, kStep);
    EXPECT_EQ(rook->pushedObject.get(), nullptr);
    EXPECT_EQ(box->pushedByActor.get(), nullptr);
    run(rook, 30, kStep);
    EXPECT_EQ(rook->currentState(), kRookStand);
    EXPECT_NEAR(rook->position.z, stoppedAt, 0.15f);
    EXPECT_FLOAT_EQ(box->position.z, left.z);
}

// A pushable box that counts the starts of its sliding sound instead of playing them.
class CCountingPushBox : public CBoxActor {
  public:
    int slideStarts = 0;
    SfxHandle playSfxFollow(const char*) override {
        ++slideStarts;
        return 0;
    }
};

// The action button alone starts the push of a box standing on his floor (its centre 1.0 above his feet,
// the lowest the search takes): the search takes the box and he goes into his push motion, so the box stays
// his and its sliding sound starts once for the whole push. (Without the motion, or with a hold narrower
// than the search, he let go of the box at once and the next search started the sound again.) Before that,
// without the button, the search that runs every half second finds the box but neither takes it nor
// starts its sound. This box is below his pushing hands; the push's moving of a box is the test above.
TEST_F(RookTest, TheActionButtonStartsOnePushWithOneSlidingSound) {
    loadWorld();
    ASSERT_NE(fixture::makePushBox(tree.root(), CVector(0, 0, 2.1f)), nullptr); // writes its model
    auto owner = std::make_unique<CCountingPushBox>();
    CCountingPushBox* box = owner.get();
    std::strcpy(box->name, "PushBox");
    box->model.setModelName("pushbox.kfm");
    box->canBePushed = 1;
    std::strcpy(box->pushSound, "slide.wav");
    box->position = CVector(0, 0, 2.1f);
    box->updateOrientation();
    box->setup();
    owned.push_back(std::move(owner));
    CRook* rook = makeRook();
    addToSet(box);
    // Standing by it without the action button, the half-second search finds the box but never takes it.
    for (int frame = 0; frame < 45; ++frame) {
        rook->controls.fire = 0;
        run(rook, 1, kStep);
        EXPECT_EQ(rook->pushedObject.get(), nullptr) << frame;
    }
    EXPECT_EQ(box->slideStarts, 0);
    int heldFrames = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rook->controls.fire = 1;
        run(rook, 1, kStep);
        heldFrames += rook->pushedObject.get() == box;
    }
    EXPECT_GT(rook->stateWeight(kRookPush), 0.0f);
    EXPECT_EQ(heldFrames, 60);
    EXPECT_EQ(box->slideStarts, 1);
}

TEST_F(RookTest, TheTwistReversingDropsTheBlend) {
    CRook* rook = makeRook();
    rook->standTwist = 0.3f;
    rook->updateTurnStep(0.01f);
    EXPECT_NEAR(rook->turnStepBlend, 0.3f / 3.14159265f, 1e-5f);
    rook->standTwist = -0.3f;
    rook->updateTurnStep(0.01f);
    EXPECT_FLOAT_EQ(rook->turnStepBlend, 0.0f);
}

} // namespace
