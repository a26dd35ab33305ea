// CDrifter's update run: his breath and pick-up pause, permissions, the ladder, turret, grab, push and
// script-walk modes, locomotion with his jump member, jump and fall physics with his rates and limits, and
// the draw and weapon-light keys, in their fixed order.
#include "core/actor/damage_info.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/heroes/drifter.h"
#include "core/heroes/main_hero_common.h"
#include "core/items/ammo.h"
#include "core/items/ladder.h"
#include "core/model/cloth.h"

#include <algorithm>

namespace {

// Runs one update of the hero and holds his movement rules. updateHero advances the motion early,
// since its signals and root motion feed the rest, then works out what he may do, runs one
// movement mode, moves him, and last poses, aims and fires. locomotion picks a motion and leaves
// pendingMove and pendingTurn behind; physicsStep uses up pendingMove with the root motion, and
// calls takeHit itself after a hard landing.
constexpr float kFallGravity = 32.0f;
constexpr float kRunJumpSpeed = 18.0f;
constexpr float kStandJumpSpeed = 10.0f;
constexpr float kRunJumpRunDown = 9.0f;   // forward speed lost a second in the running jump's air
constexpr float kStandJumpRunDown = 5.0f; // and in the standing jump's
constexpr float kHurtImpact = 20.0f;
constexpr float kFastFall = -20.0f;
constexpr float kFallLimit = 0.5f;    // seconds off the floor before he falls
constexpr float kRunFallLimit = 1.0f; // while running

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// An update starts with everything allowed; the modes take permissions away, and only physics can
// be given back.
struct SPermissions {
    bool controls = true, physics = true, weapons = true, actions = true, aiming = true;
};

} // namespace

void CDrifter::updateHero(float dt) {
    emitBreath(dt);
    pickUpPause = std::max(0.0f, pickUpPause - dt);
    const bool debug = gEventList.testCondition("DebugActionPending") != 0;
    auto note = [&](const char* format, const char* text) {
        if (debug) gConsole->printf(format, text);
    };

    CVantorActor* held = hands[1].actor.get();
    // A maximum this low marks a box not measured yet, so the bounds are taken once for the held
    // object; the reach and the crate grip read them.
    if (held && carryBoxMax.x < -999999.0f) {
        const CBoundingBox3D box = held->getLocalBox();
        carryBoxMin = box.min;
        carryBoxMax = box.max;
        carryCentre = worldToLocal(held->localToWorld((box.min + box.max) * 0.5f));
    }

    gGameState->slamDT(dt);
    invulnerableTime = std::max(0.0f, invulnerableTime - dt);
    modelInstance.rootMotion = CVector(0, 0, 0);
    const CVector handsBefore = localToWorld(mainHeroHandsMidpoint(*this, gDrifterClass));
    advanceMotion(dt);

    SPermissions allow;
    if (CVantorActor* grabber = grabbedBy.get()) {
        allow = {false, false, false, false, false};
        note("grabbedBy=%s\n", grabber->name);
    }
    if (CVantorActor* pushed = pushedObject.get()) {
        allow.controls = allow.weapons = allow.actions = allow.aiming = false;
        note("pushedObject=%s\n", pushed->name);
    }
    if (ladderToClimb.get() || ladderToDescend.get()) {
        allow = {false, false, false, false, false};
        note("%s", "ladder\n");
    }
    // Weapons stay allowed, because updateLayerActions has to bring a picked-up weapon into the
    // coat.
    if (objectToPickUp.get() || actionPending == kPendingPickUp) {
        allow.controls = allow.actions = allow.aiming = false;
        note("%s", "pickup\n");
    }
    // Any weight above zero counts, so the lock holds until the motion has blended out completely.
    if (stateWeight(kDrifterHurt) > 0.0f || stateWeight(kDrifterDying2) > 0.0f ||
        stateWeight(kDrifterDying1) > 0.0f || hitPoints <= 0.0f) {
        allow.controls = allow.weapons = allow.actions = allow.aiming = false;
        note("%s", "hurt\n");
    }
    if (stateWeight(kDrifterDoorA) > 0.0f || stateWeight(kDrifterDoorB) > 0.0f ||
        stateWeight(kDrifterDoorC) > 0.0f || actionPending == kPendingDoor || doorToOpen.get()) {
        allow.controls = allow.actions = allow.aiming = false;
        note("%s", "door\n");
    }
    if (stateWeight(kDrifterSeated) > 0.0f) {
        allow = {false, false, false, false, false};
        note("%s", "sitting\n");
    }
    static const struct {
        int code;
        const char* line;
    } kPendingLines[] = {{kPendingStash, "stashinventory\n"},
                         {kPendingPlace, "placeobject\n"},
                         {kPendingPutDown, "putdownobject\n"},
                         {kPendingToss, "toss\n"},
                         {kPendingMelee, "attackmelee\n"}};
    for (const auto& pending : kPendingLines)
        if (actionPending == pending.code) {
            allow.actions = allow.aiming = false;
            note("%s", pending.line);
        }
    // Off his floor height or on a platform he gets physics back, for example when seated, but a
    // grab rules this out. On a ladder it changes nothing, as the ladder branch below comes before
    // physicsStep.
    if (!grabbedBy.get() && (platform || position.y != floorHeight)) allow.physics = true;

    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt);
    const float turretChange = 2.0f * dt;
    turretViewBlend =
        std::clamp(turretViewBlend + (operatedTurret.get() ? turretChange : -turretChange), 0.0f, 1.0f);

    const int stateNow = currentState();
    if (stateNow == kRookStrafeLeft || stateNow == kRookStrafeRight) modelInstance.rootMotion.x *= 2.0f;

    CLadder* climb = as<CLadder>(ladderToClimb.get());
    CLadder* descend = as<CLadder>(ladderToDescend.get());
    // One branch runs per update, in this order of rank: ladder, turret, grab, push, scripted
    // walk, then the keys.
    if (climb) {
        if (stateWeight(kDrifterClimbUp) > 0.0f) {
            // Standing is asked for 4 units below the top, above 16 on a ladder from 0 to 20. The
            // ladder is let go only when the climbing motion has no weight left, so the blend ends
            // on it.
            if (position.y > climb->localToWorld(CVector(0, climb->ladderSize.y, 0)).y - 4.0f)
                modelInstance.setDesiredState(kRookStand, 0);
        } else {
            ladderToClimb = nullptr;
        }
        ladderGlide(dt);
    } else if (descend) {
        if (stateWeight(kDrifterClimbDown) > 0.0f) {
            if (position.y < descend->position.y + 1.0f) modelInstance.setDesiredState(kRookStand, 0);
        } else {
            ladderToDescend = nullptr;
        }
        ladderGlide(dt);
        // Ladder movement bypasses physicsStep, so the floor under him is looked up here.
        floorHeight = findFloor(floorProbe, nullptr);
    } else if (CVantorActor* turret = operatedTurret.get()) {
        mainHeroTurretMode(*this, turret, turretViewBlend, dt);
    } else if (CVantorActor* grabber = grabbedBy.get()) {
        mainHeroGrabMode(*this, gDrifterClass, grabber, grabTime, dt);
    } else if (CVantorActor* box = pushedObject.get()) {
        mainHeroPushMode(*this, box, dt);
    } else if (processWalkTo(dt)) {
        const int walkStates[] = {kRookStand, kRookWalk, kRookRun, kRookStand};
        if (walkState == 3) gConsole->printf("%s confused while walking to scriptDest!\n", name);
        modelInstance.setDesiredState(walkState >= 1 && walkState <= 3 ? walkStates[walkState] : kRookStand,
                                      0);
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else if (allow.controls) {
        const int state = currentState();
        // The two tests rely on the order of the state values: standing to strafing takes the
        // keys, take-off to landing keeps him marked as in the air.
        if (state >= kRookStand && state <= kRookStrafeRight) {
            if (onGround) locomotion(dt);
        } else if (state >= kRookRunJumpTakeOff && state <= kRookStandJumpLand) {
            onGround = 0;
        }
    }

    if (currentState() == kRookOpenAmmoBag)
        if (CAmmoBox* bag = as<CAmmoBox>(objectToPickUp.get()))
            bag->setOpenPct(modelInstance.getMarkerPosition());

    applyPendingTurn();
    updateTurnStep(dt);

    if (climb || descend) {
        // On a ladder the root motion moves him directly, with neither gravity nor collision, and
        // the zero airTime keeps the climb from counting as a fall.
        position += localToWorldDir(modelInstance.rootMotion);
        modelInstance.rootMotion = CVector(0, 0, 0);
        airTime = 0.0f;
    } else if (allow.physics) {
        physicsStep(dt);
    } else {
        airTime = 0.0f;
    }

    if (allow.controls) updateKeys();
    if (!inventories[0].getCurrentWeapon()) gGameState->heroActionFlag = 0;
    if (allow.weapons) updateLayerActions(dt);

    // v[4] holds back the next shot in handleFireButton and runs from 1 down to 0 in 0.2 seconds.
    for (SArmAim* aim : {&leftArmAim, &rightArmAim})
        aim->v[4] = std::max(0.0f, aim->v[4] - dt / 0.2f);
    if (allow.actions) handleActionButton();

    poseUpperBody();
    CWeapon* worn = static_cast<CWeapon*>(asActorOfType(weapon.get(), CWeapon::actorType.hash));
    // The left pistol is aimed from a finished first pose; the second pass brings the new aim into
    // the arms within the same update.
    if (aimMode == 2 && worn && worn->weaponKind == 0) {
        modelInstance.buildBoneMatrices();
        placeWornWeapon(0);
        aimLeftPistol();
        poseUpperBody();
    }
    updateGunRaise(dt, allow.aiming ? 1 : 0);
    updateCloth();
    animate(dt);
    mainHeroPushStep(*this, handsBefore, localToWorld(mainHeroHandsMidpoint(*this, gDrifterClass)));
    placeWornWeapon(0);
    autoAimArm(0, dt);
    autoAimArm(1, dt);
    // Firing comes after the weapon is placed and the arms have aimed, and processWeapon stays
    // last because it can clear weapon when a stick burns out.
    handleFireButton(dt);
    inventories[0].updateBattery(dt);
    processWeapon(dt);
}

void CDrifter::updateKeys() {
    // gunDrawn is only the wish; updateLayerActions, later in the update, moves the hand and swaps
    // the weapon.
    if (controls.draw) {
        if (gunDrawn) {
            gunDrawn = 0;
            if (gGameState->heroActionFlag) {
                gGameState->heroActionFlag = 0;
                playSfx("flashlit.wav");
            }
        } else {
            gunDrawn = 1;
        }
    }
    if (controls.light) {
        CWeapon* current = inventories[0].getCurrentWeapon();
        if (current && current->canAttachLight) {
            gGameState->heroActionFlag = !gGameState->heroActionFlag;
            if (gGameState->heroActionFlag) gunDrawn = 1;
            playSfx("flashlit.wav");
        }
    }
}

void CDrifter::locomotion(float dt) {
    int desired = kRookStand;
    if (controls.forward)
        desired = controls.run ? kRookRun : kRookWalk;
    else if (controls.back)
        desired = kRookBackUp;
    else if (controls.strafe < -0.01f)
        desired = kRookStrafeLeft;
    else if (controls.strafe > 0.01f)
        desired = kRookStrafeRight;

    // Sideways drift while moving forward or back, by blend: half walk and half run give 1.25 +
    // 1.75 = 3 units a second at a strafe of 1. The strafing states add nothing here, as their
    // root motion carries him.
    const float sideways =
        2.5f * stateWeight(kRookWalk) + 3.5f * stateWeight(kRookRun) + 1.5f * stateWeight(kRookBackUp);
    pendingMove.x += controls.strafe * dt * sideways;

    pendingTurn = controls.turn * turnStep;
    // The twist and the aims lose what the body gains, so they hold their direction while he
    // turns.
    standTwist -= pendingTurn;
    for (SArmAim* aim : {&leftArmAim, &rightArmAim}) {
        aim->v[1] -= pendingTurn;
        aim->v[3] -= pendingTurn;
    }

    // The jump member: no key feeds it; network frames and scripts of tests set it.
    if (controls.reserved && layerActionIndex != kDrifterHoldCrate) {
        desired = currentState() == kRookRun ? kRookRunJumpTakeOff : kRookStandJumpTakeOff;
        onGround = 0;
    }
    if (desired != currentState()) modelInstance.setDesiredState(desired, 1);
    if (controls.useItem) useCurrentItem();
}

void CDrifter::ladderGlide(float dt) {
    mainHeroLadderGlide(*this, dt, snapTime, snapMove, snapHeading);
}

void CDrifter::physicsStep(float dt) {
    const float s = 18.0f * dt;
    CVector step = modelInstance.rootMotion + pendingMove;
    modelInstance.rootMotion = CVector(0, 0, 0);
    pendingMove = CVector(0, 0, 0);
    float& v = speedVector.y;
    const int state = currentState();
    bool gravity = true;
    // Carries the forward speed of a jump and holds airTime at zero, so time alone cannot turn it
    // into a fall. The speed running out does: 18 at 9 a second, or 10 at 5, lasts 2 seconds.
    auto runDown = [&](float rate) {
        step = CVector(0, 0, jumpSpeed * dt);
        airTime = 0.0f;
        jumpSpeed -= rate * dt;
        if (jumpSpeed < 0.0f) {
            jumpSpeed = 0.0f;
            modelInstance.setDesiredState(kRookFalling, 0);
        }
    };
    switch (state) {
    case kRookRunJumpTakeOff:
    case kRookRunJumpTakeOff2:
        step = CVector(0, 0, s);
        jumpSpeed = kRunJumpSpeed;
        airTime = 0.0f;
        gravity = state == kRookRunJumpTakeOff2;
        break;
    case kRookRunJumpAir:
        runDown(kRunJumpRunDown);
        break;
    case kRookRunJumpLand:
        step = CVector(0, 0, s * 0.5f);
        gravity = false;
        break;
    case kRookStandJumpTakeOff:
        jumpSpeed = kStandJumpSpeed;
        airTime = 0.0f;
        gravity = false;
        break;
    case kRookStandJumpTakeOff2:
        step.x = 0.0f;
        step.z = kStandJumpSpeed * dt;
        jumpSpeed = kStandJumpSpeed;
        airTime = 0.0f;
        break;
    case kRookStandJumpAir:
        runDown(kStandJumpRunDown);
        break;
    case kRookStandJumpLand:
        step.y = 0.0f;
        gravity = false;
        break;
    case kRookFalling:
        step = CVector(0, 0, 0);
        airTime = 9999.9f;
        break;
    case kRookFallLand:
        step = CVector(0, 0, 0);
        break;
    default:
        break;
    }
    if (gravity) v -= kFallGravity * dt;
    // The speed is kept in world space and the step in his own, so it is converted before it is
    // added.
    step += worldToLocalDir(speedVector * dt);
    // Kept before the move, as the landing below needs the speed he came down with, whatever the
    // collision does to speedVector.
    lastFallSpeed = v;
    moveWithCollision(step);
    if (position.y < floorHeight + 0.1f) onGround = 1;

    const bool airborne = state == kRookRunJumpAir || state == kRookStandJumpAir || state == kRookFalling;
    if (airborne && onGround && !landedThisFrame && !mainHeroLandingAsked(*this)) {
        landedThisFrame = 1;
        gConsole->printf("Splat at %3.2f fps\n", static_cast<double>(lastFallSpeed));
        const float impact = -lastFallSpeed;
        bool groundSound = true;
        int landing = state == kRookStandJumpAir ? kRookStandJumpLand
                      : state == kRookRunJumpAir ? kRookRunJumpLand
                                                 : kRookFallLand;
        if (impact >= kHurtImpact) {
            SDamageInfo damage;
            // 5 points for each unit of speed above 20: impact 30 gives 50 and 40 gives 100, while
            // anything above 100 becomes 9999.
            damage.amount = (impact - kHurtImpact) * 0.05f * 100.0f;
            if (damage.amount > 100.0f) damage.amount = 9999.0f;
            // A hit just before must not shield him from the landing, so the immunity is ended
            // first.
            invulnerableTime = 0.0f;
            takeHit(&damage);
            landing = kRookHardLanding;
            // Read after takeHit, which zeroes the amount in god mode, so such a landing is not
            // fatal by its damage.
            if (hitPoints <= 0.0f || damage.amount > 100.0f) {
                landing = kRookFatalLanding;
                groundSound = false;
                playSfx("fall-?.wav");
            }
        }
        modelInstance.setDesiredState(landing, 0);
        if (groundSound) playFootstepAt(CVector(0, 0, 0), 1.0f + impact * 0.025f);
    } else if (onGround) {
        airTime = 0.0f;
    }
    if (!onGround) {
        airTime += dt;
        // A run gets a full second, so short dips in the ground do not break it; a fast drop
        // counts as a fall without waiting.
        const float limit = state == kRookRun ? kRunFallLimit : kFallLimit;
        if (airTime > limit || lastFallSpeed < kFastFall) {
            if (state != kRookFalling) modelInstance.setDesiredState(kRookFalling, 0);
            onGround = 0;
        }
    }
}

void CDrifter::updateCloth() {
    if (clothList.count < 1 || !clothList.cloths[0]) return;
    CCloth* coat = clothList.cloths[0];
    const int state = currentState();
    if (state == kDrifterClimbUp) coat->impulse = CVector(0, 0, -20.0f);
    if (state == kDrifterClimbDown) coat->impulse = CVector(0, 0, 20.0f);
    if (getDeathState() >= 2) return;
    // The coat's hems go with the forearms while the hands are at the holsters or the coat pocket.
    const int index = layerActionIndex;
    const float t = layerBlend;
    // Actions 0 and 1 meet at the holsters: 0 counts near its end, above 0.7, and 1 near its
    // start, below 0.3.
    const bool holsters = (index == 0 && t > 0.7f) || (index == 1 && t < 0.3f);
    const bool pocket = (index == 2 && t > 0.5f) || (index == 3 && t < 0.5f) || (index == 4 && t < 0.4f) ||
                        (index == 5 && t > 0.6f) || (index == 9 && t < 0.4f) ||
                        (index == 15 && t > 0.3f && t < 0.8f);
    // Grabbing or releasing is decided anew on each pass, so a changed action lets the coat go by
    // itself. The pocket takes just point 50 here and 47 below.
    for (int v = 50; v <= 55; ++v)
        if (holsters || (pocket && v == 50))
            coat->grabCloth("Bip01 L Forearm", v);
        else
            coat->releaseCloth(v);
    for (int v = 32; v <= 37; ++v)
        if (holsters)
            coat->grabCloth("Bip01 R Forearm", v);
        else
            coat->releaseCloth(v);
    if (pocket)
        coat->grabCloth("Bip01 L Forearm", 47);
    else
        coat->releaseCloth(47);
}
