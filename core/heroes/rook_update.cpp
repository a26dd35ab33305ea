// CRook's update run: permissions, the special modes (ladder, turret, grab, push, script walk),
// locomotion, jump and fall physics with landing damage, the draw and light keys, particles, pushing and
// the goggle sounds, in their fixed order.
#include "core/actor/damage_info.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/heroes/main_hero_common.h"
#include "core/heroes/rook.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/math/random.h"
#include "core/particle/simple_particle_system.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFallGravity = 32.0f;
constexpr float kRunJumpSpeed = 18.0f;
constexpr float kStandJumpSpeed = 10.0f;
// Impact is the downward speed in units per second. Under a gravity of 32, a drop from rest
// reaches 20 after 0.625 s, about 6.25 units down.
constexpr float kHurtImpact = 20.0f;
constexpr float kFastFall = -20.0f;

// The cast is made on what the type check returns, and callers test the result for null before
// using it.
template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

// Everything starts out permitted. The checks in updateHero only take rights away, so several can
// apply at once, apart from the one late test that gives physics back.
struct SPermissions {
    bool controls = true, physics = true, weapons = true, actions = true, aiming = true;
};

} // namespace

// The order matters: motion is advanced first, then permissions are worked out, one mode is run,
// the turn and move are applied, the layer actions and pose follow, and the bones are built.
// Pushing and firing come last, so they work from this frame's pose.
void CRook::updateHero(float dt) {
    followSlots.update(dt);
    const bool debug = gEventList.testCondition("DebugActionPending") != 0;
    auto note = [&](const char* format, const char* text) {
        if (debug) gConsole->printf(format, text);
    };

    CVantorActor* held = hands[1].actor.get();
    // A carryBoxMax.x below -999999 marks the box as not yet measured, so the held object is
    // measured once and not again until that marker is put back.
    if (held && carryBoxMax.x < -999999.0f) {
        const CBoundingBox3D box = held->getLocalBox();
        carryBoxMin = box.min;
        carryBoxMax = box.max;
        // The centre goes from the object's space to the world and then into the hero's space, so
        // it stays valid as he moves and turns.
        carryCentre = worldToLocal(held->localToWorld((box.min + box.max) * 0.5f));
    }

    gGameState->slamDT(dt);
    invulnerableTime = std::max(0.0f, invulnerableTime - dt);

    // Clearing the root motion before advanceMotion keeps last frame's stride out of moveStep and
    // out of the physics step.
    modelInstance.rootMotion = CVector(0, 0, 0);
    // This must be taken before anything moves; mainHeroPushStep later compares it with the same
    // point after the move and the new pose.
    const CVector handsBefore = localToWorld(getHandsMidpoint());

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
    if (objectToPickUp.get() || actionPending == kPendingPickUp) {
        allow.controls = allow.actions = allow.aiming = false;
        note("%s", "pickup\n");
    }
    // Any remaining blend weight counts, so control comes back only when the hurt state has faded
    // out completely. Physics stays on so that a wounded hero can still fall.
    if (stateWeight(kRookHurt) > 0.0f || stateWeight(kRookDying1) > 0.0f || stateWeight(kRookDying2) > 0.0f ||
        hitPoints <= 0.0f) {
        allow.controls = allow.weapons = allow.actions = allow.aiming = false;
        note("%s", "hurt\n");
    }
    if (stateWeight(kRookDoor) > 0.0f || actionPending == kPendingDoor || doorToOpen.get()) {
        allow.controls = allow.actions = allow.aiming = false;
        note("%s", "door\n");
    }
    if (stateWeight(kRookSeated) > 0.0f) {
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
    if (leverToPull.get() || stateWeight(kRookPullLever) > 0.0f) {
        allow.controls = allow.weapons = allow.actions = allow.aiming = false;
        note("leverToPull=%s\n", leverToPull.get() ? leverToPull->name : "(none)");
    }
    // Off the floor or on a platform, physics returns even if a check above removed it, for
    // example when seated. A grabbed hero is the exception, and a ladder still wins because its
    // branch is tested before physics.
    if (!grabbedBy.get() && (platform || position.y != floorHeight)) allow.physics = true;

    // Read here because the script walk, the ladder branch and physicsStep all zero the root
    // motion later in the update.
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt);

    if (operatedTurret.get())
        turretViewBlend = std::min(1.0f, turretViewBlend + 2.0f * dt);
    else
        turretViewBlend = std::max(0.0f, turretViewBlend - 4.0f * dt);

    // These pointers are kept for the whole update. When a ladder is let go below, the later
    // movement branch still treats this frame as a ladder frame.
    CLadder* climb = as<CLadder>(ladderToClimb.get());
    CLadder* descend = as<CLadder>(ladderToDescend.get());
    if (climb) {
        if (stateWeight(kRookClimbUp) > 0.0f) {
            // Within 4 units of the ladder's top he is asked to stand, but the ladder is kept
            // until the climbing state has no weight left, so the glide goes on through the blend.
            if (position.y > climb->localToWorld(CVector(0, climb->ladderSize.y, 0)).y - 4.0f)
                modelInstance.setDesiredState(kRookStand, 0);
        } else {
            ladderToClimb = nullptr;
        }
        ladderGlide(dt);
    } else if (descend) {
        if (stateWeight(kRookClimbDown) > 0.0f) {
            if (position.y < descend->position.y + 1.0f) modelInstance.setDesiredState(kRookStand, 0);
        } else {
            ladderToDescend = nullptr;
        }
        ladderGlide(dt);
        // The physics step is skipped on a ladder, so the floor under him has to be looked up here
        // as he descends.
        floorHeight = findFloor(floorProbe, nullptr);
    } else if (CVantorActor* turret = operatedTurret.get()) {
        mainHeroTurretMode(*this, turret, turretViewBlend, dt);
    } else if (CVantorActor* grabber = grabbedBy.get()) {
        mainHeroGrabMode(*this, gRookClass, grabber, grabTime, dt);
    } else if (CVantorActor* box = pushedObject.get()) {
        mainHeroPushMode(*this, box, dt);
    } else if (processWalkTo(dt)) {
        switch (walkState) {
        case 1:
            modelInstance.setDesiredState(kRookWalk, 0);
            break;
        case 2:
            modelInstance.setDesiredState(kRookRun, 0);
            break;
        case 3:
            gConsole->printf("%s confused while walking to scriptDest!\n", name);
            modelInstance.setDesiredState(kRookStand, 0);
            break;
        default:
            modelInstance.setDesiredState(kRookStand, 0);
            break;
        }
        // Without this, physicsStep would add the animation's stride to the scripted walk.
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else if (allow.controls) {
        const int state = currentState();
        // Both range tests depend on the order of the state values; a new state placed between
        // these ends would be treated as walking or as jumping.
        if (state >= kRookStand && state <= kRookStrafeRight) {
            if (onGround) locomotion(dt);
        } else if (state >= kRookRunJumpTakeOff && state <= kRookStandJumpLand) {
            onGround = 0;
        }
    }

    if (currentState() == kRookOpenAmmoBag)
        if (CAmmoBox* bag = as<CAmmoBox>(objectToPickUp.get()))
            bag->setOpenPct(modelInstance.getMarkerPosition());

    // The turn set by locomotion is applied before the move, so that this frame's local step
    // follows the new heading.
    applyPendingTurn();
    updateTurnStep(dt);

    // On a ladder the root motion goes straight into the position, with no gravity or collision,
    // and the air time is held at zero so that stepping off does not count as a long fall.
    if (climb || descend) {
        position += localToWorldDir(modelInstance.rootMotion);
        modelInstance.rootMotion = CVector(0, 0, 0);
        airTime = 0.0f;
    } else if (allow.physics) {
        physicsStep(dt);
    } else {
        airTime = 0.0f;
    }

    if (allow.controls) {
        if (controls.draw) {
            if (gunDrawn) {
                gunDrawn = 0;
            } else {
                CVantorActor* current = inventories[0].getCurrentWeapon();
                // With the lantern lit only a gun can be drawn; other weapons stay put until the
                // light is off.
                if (!flashlightOn || as<CGun>(current)) gunDrawn = 1;
            }
        }
        if (controls.light) {
            // A light prop held in the right hand is switched by the light key (the hero's own lantern stays
            // down while the hand is full); not while the hands take or set down something.
            const int state = currentState();
            if (CLightActor* held = as<CLightActor>(hands[1].actor.get())) {
                if (state < kRookPickUpGround || state > kRookPlaceObject) {
                    held->light.on = !held->light.on;
                    if (held->lightType == 1) playSfx("flashlit.wav");
                }
            } else if (!isBusyWithHands()) {
                flashlightOn = !flashlightOn;
            }
        }
    }

    if (allow.weapons) updateLayerActions(dt);

    // A value of 1 runs down to 0 in 0.2 s. handleFireButton refuses a shot while the left arm's
    // value is above 0, so this sets the pause between shots.
    for (SArmAim* aim : {&leftArmAim, &rightArmAim})
        aim->v[4] = std::max(0.0f, aim->v[4] - dt / 0.2f);
    if (allow.actions) handleActionButton();

    poseUpperBody();
    updateGunRaise(dt, allow.aiming ? 1 : 0);
    updateClothWind();
    updateLookAt(dt, 0);
    animate(dt);
    // The particles, the push step and the weapon code below use bone positions, so the matrices
    // must be built first.
    modelInstance.buildBoneMatrices();

    particleTimer -= dt;
    if (particleTimer <= 0.0f && particleSystems[0].isActive()) {
        particleTimer = 0.1f;
        emitChestParticles();
    }

    mainHeroPushStep(*this, handsBefore, localToWorld(getHandsMidpoint()));

    autoAimArm(0, dt);
    handleFireButton(dt);
    inventories[0].updateBattery(dt);
    processWeapon(dt);

    if (allow.actions) {
        actionSearchTimer += dt;
        // The search waits until the timer has passed half a second, whereas a found action is
        // dropped at once when actions are not allowed.
        if (actionSearchTimer > 0.5f) findHeroAction(1);
    } else {
        clearHeroAction();
    }

    if (CVantorActor* worn = weapon.get(); worn && worn->drawSecondPass) drawSecondPass = 1;

    updateGoggleSounds();
}

// Forward wins over back, and back over strafing. The chosen state is only requested; the sideways
// slide, the turn and the drop request are left in members for later steps of the same update.
void CRook::locomotion(float dt) {
    int desired = kRookStand;
    if (controls.forward)
        desired = controls.run ? kRookRun : kRookWalk;
    else if (controls.back)
        desired = kRookBackUp;
    else if (controls.strafe < -0.01f)
        desired = kRookStrafeLeft;
    else if (controls.strafe > 0.01f)
        desired = kRookStrafeRight;

    // Weighting by state keeps the sideways speed smooth through blends: half walk and half run at
    // full strafe gives 1.25 + 1.75 = 3 units per second. The strafe states add nothing here.
    const float sideways =
        2.5f * stateWeight(kRookWalk) + 3.5f * stateWeight(kRookRun) + 1.5f * stateWeight(kRookBackUp);
    pendingMove.x += controls.strafe * dt * sideways;

    pendingTurn = controls.turn * turnStep;
    // The turn is taken back out of the twist and the arm angles, so that they keep their
    // direction in the world while the body turns under them.
    standTwist -= pendingTurn;
    for (SArmAim* aim : {&leftArmAim, &rightArmAim}) {
        aim->v[1] -= pendingTurn;
        aim->v[3] -= pendingTurn;
    }

    if (desired != currentState()) modelInstance.setDesiredState(desired, 1);
    // Using an item in front of a place that takes it records the place action; the hero carries it out.
    if (controls.useItem && !useCurrentItem() && heroActionType == eHeroActionPlaceObject) doHeroAction();
    // The request is only recorded in activeInteraction, and updateLayerActions carries it out. An
    // object in the right hand goes first; with a drawn weapon nothing is dropped; otherwise the
    // current inventory item is chosen.
    if (controls.drop && flashlightRaise == 0.0f) {
        gConsole->printf("Dropitem\n");
        CVantorActor* right = hands[1].actor.get();
        if (right)
            activeInteraction = right;
        else if (weapon.get() && gunDrawn)
            activeInteraction = nullptr;
        else
            activeInteraction = inventories[0].currentItem[inventories[0].owner];
    }
}

void CRook::ladderGlide(float dt) {
    mainHeroLadderGlide(*this, dt, snapTime, snapMove, snapHeading);
}

// Each state first shapes the local step and decides whether gravity acts; then velocity is added,
// the move is made, and landing and air time are judged from the result.
void CRook::physicsStep(float dt) {
    const float s = 18.0f * dt;
    CVector step = modelInstance.rootMotion + pendingMove;
    // Both sources are consumed here, so a step can't be applied again next frame.
    modelInstance.rootMotion = CVector(0, 0, 0);
    pendingMove = CVector(0, 0, 0);
    float& v = speedVector.y;
    auto gravity = [&] { v -= kFallGravity * dt; };
    const int state = currentState();
    switch (state) {
    case kRookRunJumpTakeOff:
    case kRookRunJumpTakeOff2:
        step = CVector(0, 0, s);
        jumpSpeed = kRunJumpSpeed;
        airTime = 0.0f;
        if (state == kRookRunJumpTakeOff2) gravity();
        break;
    case kRookRunJumpAir:
        // Forward speed falls from 18 at 36 per second, so the leap lasts about 0.5 s and covers
        // roughly 4.5 units before he goes over to falling.
        step = CVector(0, 0, jumpSpeed * dt);
        airTime = 0.0f;
        jumpSpeed -= 36.0f * dt;
        gravity();
        if (jumpSpeed < 0.0f) {
            jumpSpeed = 0.0f;
            modelInstance.setDesiredState(kRookFalling, 0);
        }
        break;
    case kRookRunJumpLand:
        step = CVector(0, 0, s * 0.5f);
        break;
    case kRookStandJumpTakeOff:
        jumpSpeed = kStandJumpSpeed;
        airTime = 0.0f;
        break;
    case kRookStandJumpTakeOff2:
        step.x = 0.0f;
        step.z = kStandJumpSpeed * dt;
        jumpSpeed = kStandJumpSpeed;
        airTime = 0.0f;
        gravity();
        break;
    case kRookStandJumpAir:
        step = CVector(0, 0, jumpSpeed * dt);
        airTime = 0.0f;
        gravity();
        if (jumpSpeed < 0.0f) {
            jumpSpeed = 0.0f;
            modelInstance.setDesiredState(kRookFalling, 0);
        }
        break;
    case kRookStandJumpLand:
        step.y = 0.0f;
        break;
    case kRookFalling:
        step = CVector(0, 0, 0);
        // This is far above both air-time limits tested below, so a falling hero who has not
        // touched down stays off the ground.
        airTime = 9999.9f;
        gravity();
        break;
    case kRookFallLand:
        step = CVector(0, 0, 0);
        gravity();
        break;
    // Gravity also acts in the standing and walking states, so walking off an edge starts a drop
    // before the state changes.
    default:
        gravity();
        break;
    }
    // The step is in the hero's space and the velocity in the world's, hence the conversion before
    // adding.
    step += worldToLocalDir(speedVector * dt);
    // The speed is saved before the collision move, which may change it; the damage must depend on
    // the speed at impact.
    lastFallSpeed = v;
    moveWithCollision(step);
    if (position.y < floorHeight + 0.1f) onGround = 1;

    const bool airborne = state == kRookRunJumpAir || state == kRookStandJumpAir || state == kRookFalling;
    // The state from before this step is used, so a jump that switched to falling just above still
    // lands as a jump. landedThisFrame stops one touch-down from being handled twice.
    if (airborne && onGround && !landedThisFrame && !mainHeroLandingAsked(*this)) {
        landedThisFrame = 1;
        gConsole->printf("Splat at %3.2f fps\n", static_cast<double>(lastFallSpeed));
        const float impact = -lastFallSpeed;
        bool groundSound = true;
        if (impact >= kHurtImpact) {
            SDamageInfo damage;
            // An impact of 24 costs 20 points and one of 40 exactly 100; anything faster is raised
            // to 9999 so that it kills.
            damage.amount = (impact - kHurtImpact) * 0.05f * 100.0f;
            if (damage.amount > 100.0f) damage.amount = 9999.0f;
            // Any protection left from an earlier hit is ended, so that the fall is not excused.
            invulnerableTime = 0.0f;
            takeHit(&damage);
            if (hitPoints <= 0.0f || damage.amount > 100.0f) {
                modelInstance.setDesiredState(kRookFatalLanding, 0);
                groundSound = false;
            } else {
                modelInstance.setDesiredState(kRookHardLanding, 0);
            }
        } else {
            modelInstance.setDesiredState(state == kRookStandJumpAir ? kRookStandJumpLand
                                          : state == kRookRunJumpAir ? kRookRunJumpLand
                                                                     : kRookFallLand,
                                          0);
        }
        if (groundSound) playFootstepAt(CVector(0, 0, 0), 1.0f + impact * 0.025f);
    } else if (onGround) {
        airTime = 0.0f;
    }
    if (!onGround) {
        airTime += dt;
        // From rest, gravity passes the speed limit after 0.625 s, so the time limit matters
        // mainly where the fall is kept slow.
        const float limit = state == kRookRun ? 4.0f : 2.0f;
        if (airTime > limit || lastFallSpeed < kFastFall) {
            if (state != kRookFalling) modelInstance.setDesiredState(kRookFalling, 0);
            onGround = 0;
        }
    }
}

// Only the first cloth is pushed, in opposite directions for climbing up and down; in other states
// its impulse is left alone.
void CRook::updateClothWind() {
    if (clothList.count < 1 || !clothList.cloths[0]) return;
    const int state = currentState();
    if (state == kRookClimbUp) clothList.cloths[0]->impulse = CVector(0, 0, -20.0f);
    if (state == kRookClimbDown) clothList.cloths[0]->impulse = CVector(0, 0, 20.0f);
}

// A burst has at most 15 particles, because each one must pass the density test on its own.
void CRook::emitChestParticles() {
    const CVector chest = modelInstance.getBonePosition(gRookBones.spine1);
    for (int i = 0; i < 15; ++i) {
        if (!testParticleDensity()) continue;
        const CVector angles{randomFloat(0.0f, 2.0f * kPi), randomFloat(0.0f, 2.0f * kPi),
                             randomFloat(0.0f, 2.0f * kPi)};
        const CXForm turn =
            multiplyXForm(multiplyXForm(xformFromRotationX(angles.x), xformFromRotationY(angles.y)),
                          xformFromRotationZ(angles.z));
        // The random offset is 1 to 2 units long. It places the particle around the chest and is
        // also passed to emit as a vector of its own.
        const CVector offset = xformRotate(turn, CVector(0, randomFloat(1.0f, 2.0f), 0));
        const CVector at = chest + offset;
        const CVector rise(0, 5.0f, 0);
        const float red = randomFloat(0.2f, 0.4f);
        const float green = randomFloat(0.0f, 0.2f);
        particleSystems[0].emit(0.6f, 1.0f, 0.0f, 0.7f, 0.0f, red, green, 0.0f, &at, &offset, &rise, 0);
    }
}

// The playing loop serves as the memory of whether the goggles are on. If it ends while the head
// view is still on, the switch-on sounds start again.
void CRook::updateGoggleSounds() {
    if (goggleLoopSfx && gSound.isSfxPlaying(goggleLoopSfx)) {
        if (!gGameState->headView) {
            gSound.killSfx(goggleSfx);
            gSound.killSfx(goggleLoopSfx);
            goggleSfx = goggleLoopSfx = 0;
            gSound.playSfx2D(this, "goggle-off.wav");
        }
    } else if (gGameState->headView) {
        gSound.killSfx(goggleSfx);
        goggleSfx = gSound.playSfx2D(this, "goggle-on.wav");
        goggleLoopSfx = gSound.playSfx2D(this, "goggle-loop.wav@0");
        if (goggleLoopSfx) fadeSfx(goggleLoopSfx, 1.0f, 1.0f, 0);
        if (gGameState->heroActionFlag) { // putting the goggles on switches a weapon's light off
            gGameState->heroActionFlag = 0;
            playSfx("flashlit.wav");
        }
    }
}
