/*
 * Runs a companion hero whose right hand decides how he fights: empty, he throws blows from a
 * five-place round; with the gun, he shoots. process takes the controls, from runAI when no player
 * steers him, advances the motion and then turns the controls into a wanted state. Blows and gun
 * changes come later, from signals inside the motion, through handleSignal. holdingGun is read
 * from hands[1] once a frame, before the steps that choose a state or a pose by it. setup must run
 * first, since it finds the bones for the hands, the blows and the gun pose.
 */
#include "core/heroes/boxcar.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/items/tommy_gun.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CBoxcar, CHero, 1)

namespace {

// One table for the class, not one per hero: each setup writes it again through
// kBoxcarTraits.bones.
int gBoxcarBones[kCompanionMaxBones];
const char* const kBoxcarExtraBones[] = {"Bip01 Spine1"};
// Index 17, where setupFrame stores the first extra bone.
constexpr int kBoneSpine1 = eCompanionCommonBones;

constexpr float kPi = 3.14159265358979f;
constexpr int kPunch1 = 14, kPunch2 = 15, kPunch3 = 16, kFlourish = 21, kPickUpGun = 19, kDropGun = 22;
constexpr int kComboLength = 5;
constexpr float kPunchLow = 90.0f, kPunchHigh = 130.0f, kPunchFactor = 0.5f, kPunchMargin = 1.0f;
constexpr float kGunReachBest = 4.0f; // squared
constexpr float kGunReachHeight = 2.0f;
constexpr float kLocalHeroRadius = 1.5f;
constexpr float kAimBlendRate = 2.0f;
constexpr int kGunRounds = 100;

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

} // namespace

// The numbers fill SCompanionTraits by position. The control states give the mask 0x20040F: bits 0
// to 3, 10 for ready and 21 for the flourish, which the controls can thus cut short. The blows, 14
// to 16, are left out, so one must end before controlStep accepts another.
const SCompanionTraits kBoxcarTraits = {"boxcar.dfm",
                                        0,
                                        1,
                                        2,
                                        3,
                                        10,
                                        4,
                                        11,
                                        8,
                                        9,
                                        17,
                                        companionStates({0, 1, 2, 3, 10, 21}),
                                        3.0f,
                                        eCompanionAIFull,
                                        1,
                                        kBoxcarExtraBones,
                                        gBoxcarBones};

CBoxcar::CBoxcar() {
    modelInstance.setModelName(kBoxcarTraits.modelName);
    hitPoints = 300.0f;
}

const SCompanionTraits& CBoxcar::traits() const {
    return kBoxcarTraits;
}

void CBoxcar::setup() {
    // Must come first: it fills the table that bone() reads for the hands.
    setupFrame();
    hands[0].bone = bone(eBoneLHand);
    hands[1].bone = bone(eBoneRHand);
    hands[0].part = hands[1].part = -1;
    weaponDrawn = 0;
    gunToPickUp = nullptr;
    missSfx = hurtSfx = 0;
    gunAimPitch = 0.0f;
    if (localHero() == this) radius = kLocalHeroRadius;
}

void CBoxcar::process(float dt) {
    if (!updateCommon(dt)) return;
    // Task 4 ends the frame here, with no AI, motion, controls or movement.
    if (AITask == 4) return;
    runAI(dt);
    // advanceMotion can still change the hand below, so a gun taken at signal 104 counts as held
    // from the next frame.
    holdingGun = hands[1].actor.get() ? 1 : 0;
    setTurnRate(dt);
    countImmunity(dt);
    advanceMotion(dt);
    copyForwardMove();
    if (!scriptWalk(dt, true)) {
        controlStep();
        if (controls.useItem) {
            // A full right hand only drops; an empty one looks for a gun first.
            if (holdingGun || !pickUpGun()) dropGun();
        }
    }
    if (currentState() == kBoxcarTraits.dead) return;
    grabbedOrMove(dt);
    inventories[0].updateBattery(dt);
    if (CWeapon* weapon = as<CWeapon>(hands[1].actor.get())) {
        weapon->process(dt);
        // Set back to 100 on each frame that gets here, so shots do not wear the supply down over
        // time.
        weapon->ammoCount = kGunRounds;
    }
    finishFrame(dt);
}

void CBoxcar::handleSignal(int signal) {
    switch (signal) {
    case 100:
        punchCombo = (punchCombo + 1) % kComboLength;
        break;
    case 101:
        punch(bone(eBoneLHand));
        break;
    case 102:
        punch(bone(eBoneRHand));
        break;
    case 103:
        if ((nextRandom24() & 3) == 0) askState(kFlourish);
        break;
    case 104:
        if (CVantorActor* gun = gunToPickUp.get()) {
            gunToPickUp = nullptr;
            // Into an empty hand only, and never out of another carrier's.
            if (!hands[1].actor.get() && !gun->getCarrier()) pickupObjectNow(1, gun, 0.2f, nullptr);
        }
        break;
    case 105:
        releaseHand(1, nullptr);
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

int CBoxcar::restingState() {
    return weaponDrawn && !holdingGun ? kBoxcarTraits.ready : kBoxcarTraits.stand;
}

int CBoxcar::attackState(int wanted) {
    if (!weaponDrawn) return wanted; // no player: fire stays set and does nothing
    if (!holdingGun) {
        // Clearing fire makes one press one blow. Places 0 to 4 give states 14, 15, 14, 15 and 16.
        controls.fire = 0;
        static const int kCombo[kComboLength] = {kPunch1, kPunch2, kPunch1, kPunch2, kPunch3};
        return kCombo[std::clamp(punchCombo, 0, kComboLength - 1)];
    }
    // fire is left set here, so the gun is triggered again at each control step until the control
    // is released.
    if (CWeapon* weapon = as<CWeapon>(hands[1].actor.get())) weapon->fire();
    return wanted;
}

void CBoxcar::onNewControlState(int state) {
    if ((state == kPunch1 || state == kPunch2 || state == kPunch3) && !gSound.isSfxPlaying(missSfx))
        missSfx = playSfx("boxcar-miss?.wav");
}

int CBoxcar::pickUpGun() {
    gunToPickUp = nullptr;
    const CVector reach = localToWorld(CVector(1.0f, 0.0f, 2.0f));
    float best = kGunReachBest;
    CVantorActor* found = nullptr;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* actor = list.actors[i];
        if (!actor || actor->getCarrier() || !as<CTommyGun>(actor)) continue;
        if (std::fabs(actor->position.y - reach.y) > kGunReachHeight) continue;
        const float dx = actor->position.x - reach.x, dz = actor->position.z - reach.z;
        const float d2 = dx * dx + dz * dz;
        // An equal distance passes, so of two guns equally near the later one in the list wins.
        if (d2 > best) continue;
        found = actor;
        best = d2;
    }
    if (!found) return 0;
    gunToPickUp = found;
    // Brings the reach point over the gun. Unturned at (0, 0) in x and z he reaches (1, 2); a gun
    // at (2, 3) has d2 = 2, within 4, and moves him to (1, 1). The gun changes hands later, at
    // signal 104.
    position.x += found->position.x - reach.x;
    position.z += found->position.z - reach.z;
    askState(kPickUpGun);
    return 1;
}

int CBoxcar::dropGun() {
    if (!holdingGun) return 0;
    askState(kDropGun);
    return 1;
}

// The point is worked out once and shared by the tests, while the amount is rolled anew for each
// character, because strikeOthers calls the first function per target.
void CBoxcar::punch(int handBone) {
    const CVector point = localToWorld(modelInstance.getBonePosition(handBone));
    const bool hit = strikeOthers(
        [this](SDamageInfo& damage) {
            damage.amount = randomFloat(kPunchLow, kPunchHigh);
            damage.factor = kPunchFactor;
            damage.attacker = this;
            damage.attackerCarrier = this;
        },
        [&](CCharacter* other, SDamageInfo& damage) {
            return other->hitTestPoint(point, kPunchMargin, &damage);
        });
    if (hit) playSfx("boxcar-punch?.wav");
}

void CBoxcar::afterHeadLook(float dt) {
    if (holdingGun) poseGunAim(dt);
}

// finishFrame gets here after applying the motion, so the pose lies over it. At 2 per second the
// blend needs half a second from 0 to 1, and it moves even when there is no model to pose.
void CBoxcar::poseGunAim(float dt) {
    if (weaponDrawn)
        gunAimBlend = std::min(1.0f, gunAimBlend + kAimBlendRate * dt);
    else
        gunAimBlend = std::max(0.0f, gunAimBlend - kAimBlendRate * dt);
    if (!hasModel() || !modelInstance.getMotionList()) return;
    const int shoot = modelInstance.getMotionList()->findMotion("shoot", 1);
    const int spine = bone(kBoneSpine1);
    modelInstance.blendMotionFrame(shoot, 0.0f, gunAimBlend, spine, constantBoneWeight);
    // A pitch control of 1 turns 2 pi per second: 0.05 s adds 0.314, and the limit of 0.785 is met
    // after 0.125 s.
    gunAimPitch = std::clamp(gunAimPitch + controls.pitch * kPi * 2.0f * dt, -kPi / 4, kPi / 4);
    modelInstance.rotateBones(quatFromAngles(CVector(gunAimPitch, 0, 0)), gunAimBlend, spine,
                              constantBoneWeight);
}

CXForm CBoxcar::getCarryObjToBodyXForm(int hand) {
    if (hand != 1) FATAL("CBoxcar::getCarryObjToBodyXForm - wrong hand");
    CXForm offset;
    xformFromAngles(offset, CVector(0.45f, -0.229f, -0.02f), CVector(-0.39f, 1.176f, 1.433f));
    return multiplyXForm(offset, modelInstance.boneMatrices[hands[1].bone]);
}

void CBoxcar::beforeHit() {
    gSound.killSfx(missSfx);
}

void CBoxcar::deathBeforeFlies() {
    // Reached once per death, as takeHit skips it in the dying and dead states.
    releaseHand(1, nullptr);
}

void CBoxcar::deathAfterFlies() {
    gSound.killSfx(hurtSfx);
    playSfx("boxcar_die01.wav");
}

void CBoxcar::hurtExtras() {
    if (!gSound.isSfxPlaying(hurtSfx)) hurtSfx = playSfx("boxcar_injured??.wav");
}
