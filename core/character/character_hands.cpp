// Hands and grabbing: picking an actor up into a hand (keeping its pose relative to the hand's bone, or
// blending it to a target pose), placing held actors every frame, letting go, and the grab record.
#include "core/base/fatal.h"
#include "core/character/character.h"
#include "core/math/quaternion.h"

namespace {

// The actor's own space to world space.
CXForm actorToWorld(const CVantorActor* actor) {
    // The rotation is read from the actor's matrix, not from orient, so updateOrientation must
    // have run after any change to orient or the transform is out of date.
    CXForm xf;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            xf.r(i, j) = actor->matrix.m[i * 3 + j];
    xf.t(0) = actor->position.x, xf.t(1) = actor->position.y, xf.t(2) = actor->position.z;
    return xf;
}

} // namespace

CXForm CCharacter::bodyToWorld() const {
    return actorToWorld(this);
}

void CCharacter::pickupObjectNow(int hand, CVantorActor* actor, float blendTime, const CXForm* target) {
    if (hand < 0 || hand >= kCharacterHands) FATAL("CCharacter::pickupObjectNow - invalid hand index");
    if (!actor) return;
    SCarryHand& h = hands[hand];
    // A hand whose part has been cut off picks nothing up. A part outside the valid range skips
    // this test, so such a hand depends on its bone alone.
    if (h.part >= 0 && h.part < kModelPartCount && modelInstance.partStatus[h.part] == 0) return;
    if (h.bone < 0) FATAL("CCharacter::pickupObjectNow - invalid bone!");
    actor->pickedUp(this);
    h.actor = actor;
    computePickup(hand, blendTime, target);
}

void CCharacter::computePickup(int hand, float blendTime, const CXForm* target) {
    SCarryHand& h = hands[hand];
    if (h.bone < 0)
        FATAL("CCharacter::computePickup - invalid hand!  Character is %s, hand is %d", name, hand);
    if (CVantorActor* held = h.actor.get()) {
        // This chain leads from the bone through the body and the world into the held actor's
        // space; its inverse is the actor's pose as seen from the bone. Unrotated, with the bone
        // at height 5 and the actor 2 ahead of it, attach has the offset (0, 0, 2).
        const CXForm boneToHeld =
            multiplyXForm(multiplyXForm(modelInstance.boneMatrices[h.bone], actorToWorld(this)),
                          inverse(actorToWorld(held)));
        h.attach = inverse(boneToHeld);
    }
    // A blend of 1 means the goal has been reached, so a blend time of zero or less skips the
    // blend. A time of 0.5 gives a rate of 2 per unit of time.
    if (blendTime <= 0.0f) {
        h.blend = 1.0f;
        h.blendRate = 0.0f;
    } else {
        h.blend = 0.0f;
        h.blendRate = 1.0f / blendTime;
    }
    h.hasTarget = target != nullptr;
    if (target) h.target = *target;
}

CXForm CCharacter::getCarryObjToBodyXForm(int hand) {
    const SCarryHand& h = hands[hand];
    // The stored pose is combined with the bone's current matrix, so the result follows the hand.
    // It is in body space.
    return multiplyXForm(h.attach, modelInstance.boneMatrices[h.bone]);
}

int CCharacter::isCarrying() const {
    return hands[0].actor.get() != nullptr || hands[1].actor.get() != nullptr;
}

void CCharacter::updateCarriedActors(float dt) {
    for (int hand = 0; hand < kCharacterHands; ++hand) {
        SCarryHand& h = hands[hand];
        CVantorActor* held = h.actor.get();
        if (!held || h.bone < 0) continue;
        const CXForm& bone = modelInstance.boneMatrices[h.bone];
        // The matrices of this frame's pose and the character's final position must be ready
        // before this runs, or held actors trail behind the hand.
        const CXForm goal = h.hasTarget ? multiplyXForm(h.target, bone) : getCarryObjToBodyXForm(hand);
        CXForm pose = goal;
        if (h.blend < 1.0f) {
            h.blend += h.blendRate * dt;
            if (h.blend <= 1.0f) {
                // The blend happens in the bone's space, so the object stays with a moving hand
                // while it slides from its pickup pose to the target. Without a target both ends
                // are the same pose.
                const CXForm goalInBone = multiplyXForm(goal, inverse(bone));
                pose = multiplyXForm(interpolateXForm(h.attach, goalInBone, h.blend), bone);
            } else {
                h.blend = 1.0f;
            }
        }
        const CXForm world = multiplyXForm(pose, actorToWorld(this));
        held->position = getXFormTranslation(world);
        held->orient = xformToAngles(world);
        held->updateOrientation();
    }
}

void CCharacter::releaseHand(int hand, const CVector* releaseVector) {
    if (hand < 0 || hand >= kCharacterHands) return;
    SCarryHand& h = hands[hand];
    CVantorActor* held = h.actor.get();
    if (!held) return;
    // The hand is emptied before dropped() is called, so the actor already finds it free. The
    // release vector is in body space and is turned to world space first.
    h.actor = nullptr;
    if (releaseVector) {
        const CVector world = localToWorldDir(*releaseVector);
        held->dropped(&world);
    } else {
        held->dropped(nullptr);
    }
}

void CCharacter::releaseBothHands() {
    releaseHand(0, nullptr);
    releaseHand(1, nullptr);
}

void CCharacter::dropHeldActor(CVantorActor* actor) {
    // Without this test a null argument would match an empty hand and dropped() would be called on
    // it.
    if (!actor) return;
    for (SCarryHand& h : hands)
        if (h.actor.get() == actor) {
            h.actor = nullptr;
            actor->dropped(nullptr);
        }
}

int CCharacter::canBeGrabbed(CVantorActor*) {
    return 0;
}

int CCharacter::startGettingGrabbed(CVantorActor*, int) {
    return 0;
}

int CCharacter::stopGettingGrabbed() {
    CVantorActor* grabber = grabbedBy.get();
    if (!grabber) return 0;
    // The record is cleared before the grabber is told, so getGrabber already answers null while
    // releaseGrabbed runs.
    grabbedBy = nullptr;
    CCharacter* character = asCharacter(grabber);
    return character ? character->releaseGrabbed(this) : 0;
}

CVantorActor* CCharacter::getGrabber() {
    return grabbedBy.get();
}

int CCharacter::stopGrabbing() {
    return 0;
}

int CCharacter::releaseGrabbed(CVantorActor*) {
    return 0;
}
