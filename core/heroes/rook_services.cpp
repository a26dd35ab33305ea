// CRook's small services: being grabbed, the mission reset, target points, the inventory owner, the
// action slots and the busy test of the light key.
#include "core/base/console.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"

// Decides when the hero can be seized and tells other code when his hands are occupied. A grab is
// refused during a pick-up, door or lever action and during pending actions other than a toss; the
// base class then has the final say. The flashlight state is shared: changing inventory resets it
// and the busy test reads it.
int CRook::startGettingGrabbed(CVantorActor* by, int type) {
    if (!by) return 0;
    gConsole->printf("CRook::startGettingGrabbed by %s, type %d\n", by->name, type);
    gConsole->printf("  current motion is %s\n",
                     modelInstance.getMotionList() ? modelInstance.getCurrentMotion()->name : "(none)");
    if (objectToPickUp.get() || doorToOpen.get() || leverToPull.get()) return 0;
    if (actionPending != kPendingNone && actionPending != kPendingToss) return 0;
    const int taken = CHero::startGettingGrabbed(by, type);
    if (taken) {
        // Held props are let go, but the worn weapon stays in the hand.
        for (int hand = 0; hand < kCharacterHands; ++hand)
            if (hands[hand].actor.get() && hands[hand].actor != weapon.get()) releaseHand(hand, nullptr);
        grabTime = 0.0f;
    }
    return taken;
}

void CRook::resetForMission() {
    mainHeroResetForMission(*this, ladderToDescend, weapon, actionPending);
}

int CRook::getTargetPoints(CVector* points) {
    points[0] = modelInstance.getBonePosition(gRookBones.spine2);
    return 1;
}

void CRook::setInventoryIndex(int index) {
    CHero::setInventoryIndex(index);
    flashlightOn = 0;
    // Skips the gradual lowering, which would otherwise count as busy.
    flashlightRaise = 0.0f;
}

int CRook::isBusyWithHands() {
    if ((flashlightOn && flashlightRaise < 1.0f) || (!flashlightOn && flashlightRaise > 0.0f)) return 1;
    const int state = currentState();
    if (state >= kRookPickUpGround && state <= kRookPlaceObject) return 1;
    // One of the two layers must have full weight: a blend at 0.5 each is busy.
    if (layerWeight(kLayerEmpty) < 1.0f && layerWeight(kLayerPistolAim) < 1.0f) return 1;
    return hands[1].actor.get() ? 1 : 0;
}
