// CLucinda's frame: controls into motion and movement, the grab, pushing, picking up, ladders, the gun
// toggle, the carried light, the draw blends, the hero actions, weapon placement, aiming, firing and the
// companion AI that fills her controls.
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/heroes/aim_score.h"
#include "core/heroes/lucinda.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/crossbow.h"
#include "core/items/door.h"
#include "core/items/dynamite.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/items/platform.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// The cast relies on asActorOfType() having matched T's own type hash, so T has to declare its
// actorType. A mismatch is expected back as null, which is why callers test the result.
template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// Gives the heading of a vector about the vertical axis: 0 along +z and pi/2 along +x. The height
// of the vector plays no part.
float headingOf(const CVector& v) {
    return std::atan2(v.x, v.z);
}

// These states are driven by the controls: controlMotion() takes orders only in them, and
// process() leaves out their root motion because the speeds in gLucindaConstants move her instead.
// A state added here without such a speed would play on the spot.
bool isControlState(int state) {
    return (state >= kLucindaStand && state <= kLucindaBackUp) || state == 16 || state == 17 ||
           state == kLucindaStrafeLeft || state == kLucindaStrafeRight;
}

// Steps value toward target by at most step, the shorter way round. From 3.0 to -3.0 the
// difference of -6.0 wraps to about 0.28, so the value climbs past pi rather than going back
// through zero. The result itself is not wrapped.
float approach(float value, float target, float step) {
    const float d = wrapAngle(target - value);
    return value + std::clamp(d, -step, step);
}

} // namespace

// Averages the two hand bones in body space and returns the point in world space. Without a model
// or without both bones it falls back to her position.
CVector CLucinda::getHandsCentre() const {
    const SLucindaBones& b = gLucindaBones;
    if (b.lHand < 0 || b.rHand < 0 || !modelInstance.modelPtr) return position;
    return localToWorld((modelInstance.getBonePosition(b.lHand) + modelInstance.getBonePosition(b.rHand)) *
                        0.5f);
}

int CLucinda::isBusy() {
    if (hitPoints <= 0.0f || grabbedBy.get() || pushedObject.get() || ladderToClimb.get()) return 1;
    // Weights are tested rather than the current state, so she stays busy until the last of these
    // states has blended out completely.
    for (int state : {kLucindaHurt, kLucindaDead1, kLucindaDead2, kLucindaDoor})
        if (stateWeight(state) > 0.0f) return 1;
    return 0;
}

// Runs one frame in a fixed order: controls, motion, choice of mode (ladder, grabbed, pushing,
// scripted walk, player control), movement, blends and aim, pose, then the steps that read the
// finished bones. Ladder, grab and push shut out the modes after them, so a grabbed Lucinda
// doesn't answer the movement controls.
void CLucinda::process(float dt) {
    if (!updateCommon(dt)) return;
    if (controlType == 2) computeAIControls();
    invulnerableTime = std::max(0.0f, invulnerableTime - dt);
    // Sampled before the motion and the position change. pushBox() subtracts it from the hands'
    // centre after posing, so taking it later would lose part of the push.
    handsCentreAtStart = getHandsCentre();
    modelInstance.rootMotion = CVector(0, 0, 0);
    advanceMotion(dt);
    // Taken once, and used by the rest of the frame. A push or a climb that tryHeroActions()
    // starts further down therefore counts as busy from the next frame on.
    busy = isBusy();

    float forward = 0.0f, strafe = 0.0f;
    if (onGround) {
        const SLucindaConstants& k = gLucindaConstants;
        // Speeds are mixed by state weight, so they change smoothly while motions blend: half walk
        // and half run gives the mean of walkSpeed and runSpeed.
        forward = stateWeight(kLucindaWalk) * k.walkSpeed + stateWeight(kLucindaRun) * k.runSpeed -
                  stateWeight(kLucindaBackUp) * k.backUpSpeed;
        strafe = (stateWeight(kLucindaStrafeRight) - stateWeight(kLucindaStrafeLeft)) * k.strafeSpeed;
    }
    setTurnRate(dt);
    forward *= dt;
    strafe *= dt;

    CVector controlMove(0, 0, 0);
    CLadder* ladder = as<CLadder>(ladderToClimb.get());
    if (!ladder) {
        if (grabbedBy.get()) {
            processGrabbed(dt);
        } else if (pushedObject.get()) {
            processPushing(dt);
        } else if (processWalkTo(dt)) {
            switch (walkState) {
            case 1:
                modelInstance.setDesiredState(kLucindaWalk, 0);
                break;
            case 2:
                modelInstance.setDesiredState(kLucindaRun, 0);
                break;
            case 3:
                modelInstance.setDesiredState(kLucindaStand, 0);
                gConsole->printf("%s confused while walking to scriptDest!\n", name);
                break;
            default:
                modelInstance.setDesiredState(kLucindaStand, 0);
                break;
            }
        } else if (!busy) {
            controlMotion(dt, forward, strafe, &controlMove);
        }
    }

    // Movement.
    const int state = currentState();
    const bool onPlatform = platform && as<CPlatform>(platform);
    if (ladder) {
        climbLadder(dt);
    } else if (!busy || state == kLucindaPush || onPlatform) {
        CVector move = controlMove;
        if (!isControlState(state)) move += modelInstance.rootMotion;
        move += pendingMove;
        pendingMove = CVector(0, 0, 0);
        applyGravity(dt);
        move += worldToLocalDir(speedVector * dt);
        moveWithCollision(move);
        if (position.y < floorHeight + 0.1f) onGround = 1;
    }
    modelInstance.rootMotion = CVector(0, 0, 0);
    applyPendingTurn();

    toggleGun();
    updateCarriedLight(dt);
    updateBlends(dt);
    // While she is busy the light arm drops three times as fast: from 0.9 to 0 in 0.36 seconds
    // instead of 1.08.
    lightArmBlend = busy ? lightArmBlend - 3.0f * dt / 1.2f : lightArmBlend;
    if (!busy) {
        CLightActor* light = as<CLightActor>(hands[0].actor.get());
        if (light && light->light.on && currentState() != kLucindaPutDown)
            lightArmBlend += dt / 1.1f;
        else
            lightArmBlend -= dt / 1.2f;
    }
    lightArmBlend = std::clamp(lightArmBlend, 0.0f, 0.9f);
    updateAim(dt);

    fireRecoil = std::max(0.0f, fireRecoil - dt / 0.2f);
    // The fire control has two meanings. With the gun fully away it looks for something to do
    // nearby; with the gun out it starts a shot at state 3. During holstering, with drawFlags
    // already 0 but drawBlend above 0, it does neither.
    if (fireRecoil == 0.0f && !busy && controls.fire && fireState == 0) {
        if (drawFlags == 0 && drawBlend == 0.0f)
            tryHeroActions();
        else if (drawFlags != 0)
            fireState = 3;
    }

    if (hasModel()) {
        // The upper body is posed on top of the motion, and the matrices are built after both.
        // pushBox() and placeWeapon() read the result, so they have to follow.
        modelInstance.applyMotion();
        poseUpperBody();
        keepHandsClear(dt);
    }
    animate(dt);
    if (hasModel()) modelInstance.buildBoneMatrices();

    if (pushedObject.get()) pushBox();
    placeWeapon();
    updateFiring(dt);
    if (getDeathState() != 2 && coat.boneCount >= 0 && hasModel())
        coat.update(position, orient, dt, floorHeight, &modelInstance);
    if (CWeapon* weapon = currentWeapon()) {
        weapon->process(dt);
        if (weapon->drawSecondPass) drawSecondPass = 1;
    }
}

void CLucinda::processGrabbed(float dt) {
    CVantorActor* grabber = grabbedBy.get();
    if (grabbedType == 0) {
        float error = wrapAngle(headingOf(worldToLocal(grabber->position)));
        // Folds the error into a quarter turn either way, so she turns her face or her back to the
        // grabber, whichever is nearer. A grabber at 150 degrees gives -30, and she ends with her
        // back to him.
        if (error > kPi / 2) error -= kPi;
        if (error < -kPi / 2) error += kPi;
        pendingTurn += std::clamp(error, -kPi * dt, kPi * dt);
    }
    // The grab lasts as long as the grabber's pushedBy() returns nonzero. A grabber that is not a
    // character cannot hold her, so she is let go in the same frame.
    CCharacter* holder = asCharacter(grabber);
    const int held = holder && holder->pushedBy(this, modelInstance.getBonePosition(0));
    if (!held) {
        grabbedBy = nullptr;
        modelInstance.setDesiredState(kLucindaStand, 1);
    } else if (controls.fire) {
        modelInstance.setDesiredState(kLucindaKick, 1);
    }
}

// Keeps the push going while fire is held and the box stays close ahead, turning her toward its
// centre by at most half a turn per second. Distance is taken less half the diagonal of the base:
// a 2 by 2 box has 1.41, so its centre may be up to 4.41 ahead.
void CLucinda::processPushing(float dt) {
    CVantorActor* box = pushedObject.get();
    const CBoundingBox3D local = box->getLocalBox();
    const CVector c = worldToLocal(box->localToWorld((local.min + local.max) * 0.5f));
    const CVector h = (local.max - local.min) * 0.5f;
    const float heading = headingOf(c);
    if (controls.fire && c.z - std::sqrt(h.x * h.x + h.z * h.z) < 3.0f && c.y > 1.0f && c.y < 5.0f &&
        std::fabs(heading) < kPi / 4) {
        pendingTurn += std::clamp(heading, -kPi * dt, kPi * dt);
        return;
    }
    modelInstance.setDesiredState(kLucindaStand, 0);
    stopPushing();
}

void CLucinda::pushBox() {
    // Once the push state has no weight left the box is released, which also clears the busy state
    // that pushedObject causes.
    if (stateWeight(kLucindaPush) <= 0.0f) {
        stopPushing();
        return;
    }
    CBoxActor* box = as<CBoxActor>(pushedObject.get());
    // The box stays put until the push motion's marker has passed 1.
    if (!box || modelInstance.getMarkerPosition() <= 1.0f) return;
    const CVector moved = getHandsCentre() - handsCentreAtStart;
    // The push follows the hands' path from where they were, so it moves the box by what of the path lies
    // inside it.
    if (worldToLocalDir(moved).z > 0.0f) box->push(handsCentreAtStart, moved);
}

// Turns the controls into a wanted state, a turn and a local movement. Back wins over forward when
// both are held, and run counts only together with forward.
void CLucinda::controlMotion(float dt, float forward, float strafe, CVector* controlMove) {
    const int state = currentState();
    if (isControlState(state) && onGround) {
        int desired = kLucindaStand;
        if (controls.back)
            desired = kLucindaBackUp;
        else if (controls.forward)
            desired = controls.run ? kLucindaRun : kLucindaWalk;
        if (desired != state) modelInstance.setDesiredState(desired, 0);
        pendingTurn += controls.turn * turnStep;
        controlMove->z += forward;
        controlMove->x += strafe;
        // Use first tries to pick something up. When nothing suits, which includes a full hand, it
        // puts down what she holds.
        if (controls.useItem && !findPickUp()) {
            if (hands[0].actor.get()) modelInstance.setDesiredState(kLucindaPutDown, 1);
            objectToPickUp = nullptr;
        }
    }
    // The bag's opening follows the marker of the pick-up motion, so the two stay in step at
    // whatever rate the motion plays.
    if (state == kLucindaPickUpKind1)
        if (CAmmoBox* bag = as<CAmmoBox>(objectToPickUp.get()))
            bag->setOpenPct(modelInstance.getMarkerPosition());
    (void)dt;
}

// Chooses the nearest object whose place fits a pick-up motion, measured from the point that
// motion's hand reaches rather than from her feet. The object must lie within 2 units of that
// point, both level and in height. Returns 1 once the motion has been asked for.
int CLucinda::findPickUp() {
    objectToPickUp = nullptr;
    if (!gSet) return 0;
    // Indexed by kind, in her body space; entry 0 is a filler because kinds start at 1.
    static const CVector kReach[4] = {{0, 0, 0}, {-0.08f, 0.44f, 1.92f}, {-0.65f, 0.0f, 2.12f}, {0, 0, 2.0f}};
    CVantorActor* best = nullptr;
    int bestKind = 0;
    CVector bestReach(0, 0, 0);
    float bestDistance = 4.0f;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* actor = list.actors[i];
        if (!actor || actor == this || actor->getCarrier()) continue;
        const int kind = actor->canBePickedUpBy(this);
        // Kinds other than 1..3 (a heavy object among them) have no motion of hers.
        if (kind < 1 || kind > 3 || hands[0].actor.get()) continue;
        if (kind == 1) {
            // Kind 1 has to be approached from its back: she must stand within about 37 degrees of
            // the object's -z axis, the angle whose cosine is 0.8. Standing exactly on it gives no
            // direction and is refused.
            const CVector toHer = actor->worldToLocalDir(position - actor->position);
            const float length = toHer.length();
            if (length <= 0.0f || toHer.z / length > -0.8f) continue;
        }
        const CVector reach = localToWorld(kReach[kind]);
        const CVector d = actor->position - reach;
        if (std::fabs(d.y) > 2.0f) continue;
        // Compared squared, so the starting 4.0 stands for a distance of 2.
        const float squared = d.x * d.x + d.z * d.z;
        if (squared >= bestDistance) continue;
        best = actor;
        bestKind = kind;
        bestReach = reach;
        bestDistance = squared;
    }
    if (!best) return 0;
    objectToPickUp = best;
    const CVector shift = best->position - bestReach;
    // Slides her level by the gap between the object and the reach point, so the hand of a fixed
    // motion meets it. An object 0.5 beyond the reach point moves her 0.5 toward it. The movement
    // step of the same frame applies the shift.
    pendingMove += worldToLocalDir(CVector(shift.x, 0.0f, shift.z));
    const int motion = bestKind == 1   ? kLucindaPickUpKind1
                       : bestKind == 2 ? kLucindaPickUpKind2
                                       : kLucindaPickUpKind3;
    modelInstance.setDesiredState(motion, 1);
    return 1;
}

// Looks for a ladder she stands squarely in front of: 0.5 to 3 units ahead, at most 0.3 to the
// side seen from both her and the ladder, and facing within 10 degrees of its own heading. The
// first match is taken and she is placed on its centre line.
int CLucinda::findLadder() {
    if (!gSet) return 0;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CLadder* ladder = as<CLadder>(list.actors[i]);
        if (!ladder) continue;
        const CVector d = ladder->position - position;
        if (std::fabs(d.y) > 5.0f || std::sqrt(d.x * d.x + d.z * d.z) > 3.0f) continue;
        const CVector inHer = worldToLocal(ladder->position);
        if (std::fabs(inHer.x) > 0.3f || inHer.z < 0.5f || inHer.z > 3.0f) continue;
        if (std::fabs(wrapAngle(ladder->orient.y - orient.y)) > 0.17453f) continue;
        const CVector inLadder = ladder->worldToLocal(position);
        const float ahead = std::fabs(inLadder.z);
        if (std::fabs(inLadder.x) > 0.3f || ahead < 0.5f || ahead > 3.0f) continue;
        ladderToClimb = ladder;
        modelInstance.setDesiredState(kLucindaClimb, 1);
        // The press is used up, so it can't act again later in the frame.
        controls.fire = 0;
        // She is set 2 units from the ladder on the side she came from, and then turned to face
        // it.
        const float side = inLadder.z < 0.0f ? -2.0f : 2.0f;
        position = ladder->localToWorld(CVector(0, 0, side));
        CVector face = orient;
        face.y = headingOf(ladder->position - position);
        setOrientation(face);
        return 1;
    }
    return 0;
}

// Moves her by the climb motion alone, without gravity or collision. The caller has already
// checked that ladderToClimb is a ladder.
void CLucinda::climbLadder(float) {
    CLadder* ladder = as<CLadder>(ladderToClimb.get());
    position += localToWorldDir(modelInstance.rootMotion);
    modelInstance.rootMotion = CVector(0, 0, 0);
    const float top = ladder->localToWorld(CVector(0, ladder->ladderSize.y, 0)).y;
    // Past the top she is moved 0.5 up and 4 ahead, clear of the ladder. The floor is looked up
    // afresh there, because the height known before belongs to the foot of the climb.
    if (position.y > top) {
        ladderToClimb = nullptr;
        position += localToWorldDir(CVector(0, 0.5f, 4.0f));
        floorHeight = findFloor(floorProbe, nullptr);
        onGround = position.y <= floorHeight + 0.01f ? 1 : 0;
        modelInstance.setDesiredState(kLucindaStand, 1);
    }
}

void CLucinda::toggleGun() {
    if (busy || !controls.draw || !currentWeapon()) return;
    if (drawFlags == 0) {
        drawFlags = 2;
    } else {
        // Holstering drops a shot still waiting, so the arm comes down and the next draw starts clean.
        drawFlags = 0;
        fireState = 0;
        throwPower = 10.0f;
    }
}

void CLucinda::updateCarriedLight(float dt) {
    CLightActor* light = as<CLightActor>(hands[0].actor.get());
    if (!light) return;
    if (controls.light && !busy) {
        light->light.on = !light->light.on;
        if (light->lightType == 1) playSfx("flashlit.wav");
    }
    if (light->light.on) {
        // Types 2 and 3 can be lowered to 60 degrees and no further; other types may swing to just
        // under a right angle.
        const float lowest = light->lightType == 2 || light->lightType == 3 ? -kPi / 3 : -1.563f;
        lightPitch = std::clamp(lightPitch + controls.pitch * kPi * 2.0f * dt, lowest, 1.563f);
    }
}

// Moves the draw and head blends at fixed rates: 1.1 seconds to come up and 1.2 to go down. A
// sound plays in the frame a threshold is crossed, which is why the old value is kept for
// comparison.
void CLucinda::updateBlends(float dt) {
    const float before = drawBlend;
    drawBlend = std::clamp(drawBlend + ((drawFlags & 2) ? dt / 1.1f : -dt / 1.2f), 0.0f, 1.0f);
    headBlend = std::clamp(headBlend + (drawFlags ? dt / 1.1f : -dt / 1.2f), 0.0f, 1.0f);
    if (before >= 0.78f && drawBlend < 0.78f) playSfx("undraw-s.wav @ .7");
    if (before <= 0.49f && drawBlend > 0.49f) {
        inventories[0].showWeaponBox(1);
        playSfx("draw-f.wav @ 1.5");
    }
}

// Tries the possible actions in order of priority and stops at the first found, so a door is
// preferred to a crate beside it and a ladder comes last. The searches leave their find in
// heroActionTarget, which has to be copied before clearHeroAction().
void CLucinda::tryHeroActions() {
    if (findActorSpecificAction()) {
        doHeroAction();
        return;
    }
    if (findDoorToOpen(0)) {
        // The pending action's move type: 2 and 3 reach for the door, other types open it at once.
        const int moveType = heroActionDest.moveType;
        doorToOpen = heroActionTarget;
        clearHeroAction();
        if (moveType == 2 || moveType == 3)
            modelInstance.setDesiredState(kLucindaDoor, 1);
        else if (moveType != 0)
            openDoorWithKey();
        return;
    }
    if (findCharacterToTalkTo()) {
        doHeroAction();
        return;
    }
    if (findObjectToPush()) {
        clearHeroAction();
        modelInstance.setDesiredState(kLucindaPush, 1);
        return;
    }
    if (findLeverToPull()) {
        leverToPull = heroActionTarget;
        clearHeroAction();
        toggleLeverNow();
        return;
    }
    findLadder();
}

void CLucinda::placeWeapon() {
    CWeapon* weapon = currentWeapon();
    if (!weapon || !hasModel()) return;
    const SLucindaConstants& k = gLucindaConstants;
    const SLucindaBones& b = gLucindaBones;
    CXForm local;
    if (drawBlend < 0.64f) {
        weapon->setWeaponState(1);
        xformFromAngles(local, k.holsterOffset, k.holsterAngles);
        local = multiplyXForm(local, modelInstance.boneMatrices[b.rThigh]);
    } else {
        weapon->setWeaponState(2);
        CXForm grip;
        xformFromAngles(grip, k.gunGrip, CVector(kPi / 2, kPi / 2, 0.0f));
        local = multiplyXForm(grip, modelInstance.boneMatrices[b.rHand]);
    }
    const CXForm world = multiplyXForm(local, bodyToWorld());
    CVector angles = xformToAngles(world);
    // The crossbow's roll fades as the aim comes up: half remains at aimBlend 0.5 and none at 1.
    if (as<CCrossbow>(weapon)) angles.z *= 1.0f - aimBlend;
    weapon->setPositionAndOrient(getXFormTranslation(world), angles);
}

// Keeps the aim angles and aimBlend. Automatic aim follows a chosen target, and the companion uses
// it whatever aimMode says; manual aim takes the pitch from the controls and keeps the heading
// straight ahead.
void CLucinda::updateAim(float dt) {
    const bool aimBusy = busy || currentState() == kLucindaRun;
    const bool automatic = aimMode == 0 || controlType == 2;
    if (automatic) {
        if (drawFlags == 0 || aimBusy)
            aimTarget = nullptr;
        else if (fireState == 0)
            aimTarget = chooseAimTarget(this, aimTarget.get());
        CVantorActor* target = aimTarget.get();
        // While a shot waits, the arm comes up in 0.15 seconds instead of 0.3. Without a target it
        // points straight ahead, so the shot can still be fired.
        if (fireState == 2) {
            aimBlend += dt / 0.15f;
            if (!target) targetAimPitch = targetAimHeading = aimPitch = aimHeading = 0.0f;
        } else if (!target) {
            // The arm stays up until the recoil has run out, then sinks.
            if (fireRecoil <= 0.0f) aimBlend -= dt / 0.3f;
        } else {
            CVector points[kMaxTargetPoints];
            CVector point;
            if (target->getTargetPoints(points) > 0) {
                point = target->localToWorld(points[0]);
            } else {
                const CBoundingBox3D box = target->getLocalBox();
                point = target->localToWorld((box.min + box.max) * 0.5f);
            }
            const CVector forearm =
                hasModel() ? modelInstance.getBonePosition(gLucindaBones.rForeArm) : CVector();
            // Both points are in body space, so the angles are relative to her own heading and
            // measured from the forearm.
            const CVector angles = directionToAngles(worldToLocal(point) - forearm);
            targetAimPitch = angles.x;
            targetAimHeading = angles.y;
            aimBlend += dt / 0.3f;
        }
    } else {
        targetAimPitch = std::clamp(targetAimPitch + controls.pitch * kPi * 2.0f * dt, -kPi / 2, kPi / 2);
        targetAimHeading = 0.0f;
        aimBlend += dt / 0.3f;
    }
    aimBlend = std::clamp(aimBlend, 0.0f, 1.0f);
    // With the arm fully down the angles jump to their goal unseen; once it shows, they turn at
    // 270 degrees per second at most.
    if (aimBlend > 0.0f) {
        aimPitch = approach(aimPitch, targetAimPitch, 1.5f * kPi * dt);
        aimHeading = approach(aimHeading, targetAimHeading, 1.5f * kPi * dt);
    } else {
        aimPitch = targetAimPitch;
        aimHeading = targetAimHeading;
    }
}

int CLucinda::canFire() {
    CWeapon* weapon = currentWeapon();
    return (drawFlags & 2) && drawBlend >= 1.0f && aimBlend >= 1.0f && fireRecoil == 0.0f && weapon &&
                   weapon->isReady()
               ? 1
               : 0;
}

// Walks a shot through fireState, one step a call: 3 charges a throw or passes straight on, 2
// waits until canFire() agrees, 1 fires and returns to 0. Leaving out the wait would let a shot go
// before the arm is up.
void CLucinda::updateFiring(float dt) {
    CWeapon* weapon = currentWeapon();
    if (!weapon) return;
    switch (fireState) {
    case 3:
        if (CDynamite* stick = as<CDynamite>(weapon)) {
            if (!controls.fire) {
                fireState = 2;
                break;
            }
            // Power grows from 10 by 25 a second, so the limit of 60 is reached after 2 seconds
            // and ends the charge by itself. A hold of one second gives 35.
            throwPower += 25.0f * dt;
            if (throwPower > 60.0f) {
                controls.fire = 0;
                throwPower = 60.0f;
                fireState = 2;
            }
            CXForm turn;
            xformFromAngles(turn, CVector(0, 0, 0), CVector(aimPitch, orient.y, 0.0f));
            stick->throwVelocity = xformRotate(turn, CVector(0, 0, throwPower));
        } else {
            fireState = 2;
        }
        break;
    case 2:
        // Resetting the power here doesn't weaken the throw under way, whose velocity was already
        // stored on the stick in state 3.
        throwPower = 10.0f;
        if (canFire()) fireState = 1;
        break;
    case 1: {
        fireState = 0;
        const int fired = weapon->fire();
        if (fired && weapon->shotStyle == 1) fireRecoil = 1.0f;
        // A weapon without autoFire needs a new press. With it the held control stays set, so
        // process() starts the next shot as soon as the recoil is over.
        if (!weapon->autoFire) controls.fire = 0;
        break;
    }
    default:
        break;
    }
}

// Fills the controls a player would otherwise give, starting from blank each frame so that nothing
// stays pressed. Following comes before fighting: at 4 units or more from the hero she walks to
// him, and beyond 10 she runs. Task 3 skips following by taking the distance as 0.
void CLucinda::computeAIControls() {
    controls = SHeroControls{};
    CHero* hero = localHero();
    // Without a local hero there is nobody to follow or guard: she stands.
    if (!hero || hero == this || AITask == 0) return;
    const float distance = AITask == 3 ? 0.0f : (hero->position - position).length();
    if (distance >= 4.0f) {
        hero->pathMap.setGoal(hero->position, 0);
        CVector direction(0, 0, 0);
        if (hero->pathMap.findDirection(position, &direction, 0) != 0) {
            // The turn reaches its limit of 0.25 at 11.25 degrees off course and eases out below
            // that.
            controls.turn = std::clamp(wrapAngle(direction.y - orient.y) / kPi * 4.0f, -0.25f, 0.25f);
            controls.forward = 1;
            if (distance > 10.0f) controls.run = 1;
        }
        return;
    }
    const bool stands = currentState() == kLucindaStand;
    CVantorActor* target = nullptr;
    if (AITask == 2 || AITask == 3) {
        float targetDistance = 0.0f;
        target = findAimTarget(&targetDistance);
        if (targetDistance > 30.0f) target = nullptr;
    }
    if (!target) {
        if (drawFlags != 0 && stands) controls.draw = 1;
        return;
    }
    if (drawFlags == 0 && stands) controls.draw = 1;
    const float turn = wrapAngle(headingOf(target->position - position) - orient.y) / kPi * 4.0f;
    controls.turn = std::clamp(turn, -0.25f, 0.25f);
    // Still more than 2.25 degrees off the target, she goes on turning and holds her fire.
    if (turn < -0.05f || turn > 0.05f) return;
    const CBoundingBox3D mine = getLocalBox();
    const CVector start = position + (mine.min + mine.max) * 0.5f;
    const CBoundingBox3D theirs = target->getLocalBox();
    const CVector centre = target->localToWorld((theirs.min + theirs.max) * 0.5f);
    CVector line = centre - start;
    const float length = line.length();
    if (length <= 0.0f) return;
    // The line is carried 3 units past the target's centre, so it doesn't end inside the target.
    // She fires only if the first thing hit is the target itself.
    const CVector end = centre + line * (3.0f / length);
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    gSet->ignore(this);
    gSet->traceRay(start, end);
    CVantorActor* hit = gSet->ray.hitActor;
    gSet->resetRaytraceState();
    if (hit == target) controls.fire = 1;
}
