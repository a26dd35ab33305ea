/*
 * Runs an armed companion whose upper body is layered over his motions. States move the whole
 * body, while two layer actions take the arm from rest to the coat pocket and on to aim.
 * weaponDrawn says what is wanted and heldWeapon what he has; weaponChange brings the second into
 * line with the first as layer states are reached. A vizier weapon uses no layer but has its own
 * stand, walk and back-up states. In process the AI fills the controls and quillControls uses
 * them; weapon change, aim, pose and arm blend follow in that order.
 */
#include "core/heroes/quill.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/enemy.h"
#include "core/heroes/aim_score.h"
#include "core/heroes/vizier.h"
#include "core/math/quaternion.h"
#include "core/math/xform.h"
#include "core/path/path_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CQuill, CHero, 1)

namespace {

int gQuillBones[kCompanionMaxBones];
const char* const kQuillExtraBones[] = {"Bip01 Spine1"};
constexpr int kSpine1 = eCompanionCommonBones;
constexpr float kPi = 3.14159265358979f;
constexpr int kStand = 0, kWalk = 1, kRun = 2, kBackUp = 3, kDying = 4, kDead = 5, kCalling = 6,
              kVizierStand = 7, kVizierWalk = 9, kVizierBackUp = 10, kCommand = 11, kHurt = 12,
              kHurtVizier = 13, kLowered = 14, kStruggle = 15;
constexpr int kWeaponGroupAll = 5;
constexpr float kGrabberBlow = 5.0f;
constexpr float kAimReadyLimit = 0.02f;
constexpr float kSightWeight = 0.95f;
constexpr float kAITurnLimit = 0.25f;

// Turns an angle in radians into a controls.turn of at most 0.25 either way: pi / 32 gives 0.125,
// and from pi / 16, about 11 degrees, the limit holds.
float controlTurn(float difference) {
    return std::clamp(wrapAngle(difference) / kPi * 4.0f, -kAITurnLimit, kAITurnLimit);
}

// Takes the shorter way round: from 3.0 to -3.0 the wrapped difference is about 0.28, so a step of
// 0.1 gives 3.1 and not 2.9. The result is not wrapped again, so differences from it have to go
// through wrapAngle.
float stepToward(float from, float to, float step) {
    return from + std::clamp(wrapAngle(to - from), -step, step);
}

} // namespace

bool isVizierWeapon(const CVantorActor* weapon) {
    return weapon && isActorOfTypeHash(weapon, CWeapon::actorType.hash) &&
           static_cast<const CWeapon*>(weapon)->weaponKind == kVizierWeaponKind;
}

// The layer state in which a weapon rests once held: 0, no layer, for a vizier weapon and 2, the
// aim, for others. Null would give 2 as well, so weaponChange handles the empty hand before
// asking.
int layerStateFor(const CVantorActor* weapon) {
    return isVizierWeapon(weapon) ? 0 : 2;
}

const SCompanionTraits kQuillTraits = {"quill.dfm", kStand,
                                       kWalk,       kRun,
                                       kBackUp,     kVizierStand,
                                       kHurt,       kHurtVizier,
                                       kDying,      kDead,
                                       kStruggle,   companionStates({0, 1, 2, 3, 7, 9, 10}),
                                       0.5f,        eCompanionAIBasic,
                                       1,           kQuillExtraBones,
                                       gQuillBones};

CQuill::CQuill() {
    modelInstance.setModelName(kQuillTraits.modelName);
    resetInventory();
    // Layer state 0 is no layer, 1 the hand at the coat pocket and 2 the aim. blendLayerAndAimArm
    // tests for action index 1, so the order of these two calls matters.
    addLayerAction(0, 1, "draw_stand2coatPocket", 0);
    addLayerAction(1, 2, "draw_coatPocket2aimPistols", 0);
}

const SCompanionTraits& CQuill::traits() const {
    return kQuillTraits;
}

void CQuill::resetInventory() {
    CInventory& inventory = inventories[0];
    inventory.reset();
    CVantorActor* proxy = createActor("CVizierWeapon");
    if (!proxy) return;
    std::snprintf(proxy->name, sizeof proxy->name, "%s", "VizierProxy");
    // A proxy the inventory refuses has no other owner and is deleted here.
    if (!inventory.addItem(proxy, 0)) {
        delete proxy;
        return;
    }
    inventory.nextWeapon(nullptr, kWeaponGroupAll, 1);
}

void CQuill::setup() {
    setupFrame();
    if (hasModel()) gestureBranchRoot = bone(kSpine1);
}

CWeapon* CQuill::held() const {
    CVantorActor* weapon = heldWeapon.get();
    if (!weapon || !isActorOfTypeHash(weapon, CWeapon::actorType.hash)) return nullptr;
    return static_cast<CWeapon*>(weapon);
}

// Both tests are needed: weaponDrawn changes at once on a press, while heldWeapon follows later in
// weaponChange.
bool CQuill::vizierDrawn() const {
    return weaponDrawn && isVizierWeapon(heldWeapon.get());
}

void CQuill::process(float dt) {
    if (!updateCommon(dt)) return;
    setTurnRate(dt);
    countImmunity(dt);
    advanceMotion(dt);
    copyForwardMove();
    if (processWalkTo(dt)) {
        quillScriptWalk();
    } else {
        if (controlType == 2) quillAI(dt);
        quillControls();
    }
    if (currentState() == kDead) return;
    grabbedOrMove(dt);
    inventories[0].updateBattery(dt);
    if (CWeapon* weapon = held()) weapon->process(dt);
    weaponChange(dt);
    applyPendingTurn();
    const bool isBusy = busy();
    aim(dt, isBusy);
    if (hasModel() && modelInstance.getMotionList()) {
        // applyMotion writes the base pose, so the layer and the arm are blended in after it; the
        // other way round they would be overwritten.
        modelInstance.applyMotion();
        blendLayerAndAimArm();
    }
    if (!vizierDrawn() && getDeathState() == 0) applyHeadLook();
    animate(dt);
    // Done last, because the weapon hangs from the hand bone and the position this frame ended
    // with.
    placeHeldWeapon();
}

void CQuill::quillScriptWalk() {
    // The scripted walk does the moving, so the motion's own step is dropped and not added to it.
    modelInstance.rootMotion = CVector(0, 0, 0);
    const bool vd = vizierDrawn();
    switch (walkState) {
    case 1:
        askState(vd ? kVizierWalk : kWalk);
        break;
    // The vizier states include no run, so a scripted run becomes a walk.
    case 2:
        askState(vd ? kVizierWalk : kRun);
        break;
    case 3:
        gConsole->printf("%s confused while walking to scriptDest!\n", name);
        askState(vd ? kVizierStand : kStand);
        break;
    default:
        askState(vd ? kVizierStand : kStand);
        break;
    }
}

void CQuill::quillControls() {
    const int current = currentState();
    // kCalling, kCommand and the hurt states are outside the control set, so controls do not cut
    // their motions short.
    if (!isControlState(current) || !onGround) return;
    const bool vd = vizierDrawn();
    int wanted = vd ? kVizierStand : kStand;
    if (controls.forward) wanted = vd ? kVizierWalk : (controls.run ? kRun : kWalk);
    if (controls.back) wanted = vd ? kVizierBackUp : kBackUp;
    CWeapon* weapon = held();
    // A weapon that is not ready leaves the press standing, and aim reads it later in the frame.
    // With a vizier weapon the command state is set after the moves and so overrides them.
    if (controls.fire && weaponDrawn && weapon && weapon->isReady()) {
        weapon->fire();
        controls.fire = 0;
        if (isVizierWeapon(weapon)) wanted = kCommand;
    }
    pendingTurn += controls.turn * turnStep;
    if (wanted != current) askState(wanted);
    if (controls.draw) {
        controls.draw = 0;
        // Only the wish changes here; weaponChange moves the weapon.
        setWeaponDrawn(!weaponDrawn);
    }
}

bool CQuill::busy() {
    if (hitPoints <= 0.0f || getGrabber()) return true;
    if (!modelInstance.getMotionList()) return false;
    // Any weight counts, so he is still busy while a hurt motion fades out.
    for (int state : {kHurt, kHurtVizier, kDying, kDead})
        if (modelInstance.getStateWeight(state) > 0.0f) return true;
    return false;
}

void CQuill::weaponChange(float dt) {
    const int state = currentState();
    if (state == kHurt || state == kHurtVizier || layerActionCount == 0) return;
    CVantorActor* wanted = weaponDrawn ? inventories[0].getCurrentWeapon() : nullptr;
    // A vizier weapon that is no longer wanted is let go only in the plain stand. From another
    // state he is first asked to go there and keeps the weapon until then.
    if (isVizierWeapon(heldWeapon.get()) && wanted != heldWeapon.get()) {
        if (state == kStand)
            heldWeapon = nullptr;
        else
            askState(kStand);
    }
    float time = dt;
    // The second pass spends the time the first left over, so reaching a layer state need not cost
    // a frame. To draw an ordinary weapon the target is 1; at the pocket the weapon enters the
    // hand, wanted equals holding, and the target becomes 2.
    for (int pass = 0; pass < 2 && time > 0.0f; ++pass) {
        CVantorActor* holding = heldWeapon.get();
        int target;
        if (wanted == holding)
            target = holding ? layerStateFor(holding) : 0;
        else if (!holding)
            target = wanted && !isVizierWeapon(wanted) ? 1 : 0;
        else
            target = isVizierWeapon(holding) ? 0 : 1;
        const int reached = advanceLayerAction(&time, target);
        if (reached < 0) continue;
        if (wanted != heldWeapon.get()) {
            CWeapon* current = held();
            // Two ordinary weapons change places in one pass, both at state 1. Going from an
            // ordinary to a vizier weapon, the hand empties at 1 and the taking waits for state 0.
            if (current && reached == (isVizierWeapon(current) ? 0 : 1)) {
                current->setWeaponState(1);
                heldWeapon = nullptr;
            }
            const int takeFrom = wanted && !isVizierWeapon(wanted) ? 1 : 0;
            if (weaponDrawn && reached == takeFrom) {
                heldWeapon = wanted;
                if (CWeapon* now = held()) {
                    now->setWeaponState(2);
                    if (isVizierWeapon(now)) askState(kCalling);
                }
            }
        }
        chooseNextLayerAction(target);
    }
}

void CQuill::aim(float dt, bool isBusy) {
    aimReady = 0;
    // Running counts as busy for aiming, so outside manual aim the target is dropped.
    if (!isBusy && currentState() == kRun) isBusy = true;
    float wantedPitch = aimPitch;
    float wantedYaw = aimYaw;
    if (aimMode && controlType != 2) {
        // A pitch of 1 asks for 360 degrees a second, but the step limit below lets only 270
        // through.
        wantedPitch = std::clamp(aimPitch + controls.pitch * kPi * 2.0f * dt, -kPi / 2, kPi / 2);
        wantedYaw = 0.0f;
    } else {
        // A target is chosen anew only while no fire press is standing; during one the old target
        // is kept.
        if (!weaponDrawn || isBusy)
            aimTarget = nullptr;
        else if (!controls.fire)
            aimTarget = chooseAimTarget(this, aimTarget.get());
        CVantorActor* target = aimTarget.get();
        if (controls.fire && !target) {
            // With no target to fire at, the aim jumps straight ahead without the step limit.
            aimPitch = aimYaw = wantedPitch = wantedYaw = 0.0f;
        } else if (target) {
            const CVector point = aimPointOf(target);
            const CVector forearm =
                hasModel() ? modelInstance.computeBonePosition(bone(eBoneRForeArm)) : CVector();
            // Both points are in body space, so the angles are relative to the way he faces.
            const CVector angles = directionToAngles(worldToLocal(point) - forearm);
            wantedPitch = angles.x;
            wantedYaw = angles.y;
        }
    }
    const float step = dt * kPi * 1.5f;
    aimYaw = stepToward(aimYaw, wantedYaw, step);
    aimPitch = stepToward(aimPitch, wantedPitch, step);
    // Yaw within 0.02 radians, a little over one degree, counts as aimed. quillAI runs earlier in
    // process, so it reads this value on the next frame.
    if (aimTarget.get() && !isBusy && std::fabs(wrapAngle(aimYaw - wantedYaw)) < kAimReadyLimit) aimReady = 1;
}

// Fades the layer at its state 0 end and lets the dying, hurt and lowered poses push it out.
// Halfway through action 0 with a hurt weight of 0.4 it gives 0.5 * (1 - 0.4) = 0.3. Action 1 does
// not touch state 0, so it starts from a full 1.
float CQuill::layerWeight() const {
    float weight = 1.0f;
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount) return 0.0f;
    const SLayerAction& action = layerActions[layerActionIndex];
    if (action.fromState == 0) weight = layerBlend;
    if (action.toState == 0) weight *= 1.0f - layerBlend;
    if (modelInstance.getMotionList()) {
        float poses = 0.0f;
        for (int state : {kDying, kDead, kHurt, kHurtVizier, kLowered})
            poses += modelInstance.getStateWeight(state);
        weight *= 1.0f - poses;
    }
    return std::max(weight, 0.0f);
}

void CQuill::blendLayerAndAimArm() {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount) return;
    const SLayerAction& action = layerActions[layerActionIndex];
    const float weight = layerWeight();
    if (weight > 0.0001f && weight <= 1.0f)
        modelInstance.blendMotionFrame(action.motionNumber,
                                       modelInstance.getFrameAtMarker(action.motionNumber, layerBlend),
                                       weight, bone(kSpine1), constantBoneWeight);
    // Only the pocket-to-aim action turns the arm. layerBlend fades the turn in, so at the pocket
    // the arm keeps the pose blended above.
    if (layerActionIndex != 1 || layerBlend <= 0.0f) return;
    const CQuaternion a = quatFromAngleY(-kPi / 2);
    const CQuaternion b = quatFromAngleZ(-kPi / 2);
    const CQuaternion aimRotation = quatMultiply(quatFromAngleX(aimPitch), quatFromAngleY(aimYaw));
    CQuaternion identity;
    quatSetIdentity(identity);
    // The upper arm takes 0.95 of the quarter turn, 85.5 degrees, combined with the aim.
    const CQuaternion upper = quatMultiply(quatSlerp(identity, a, 0.95f), aimRotation);
    CQuaternion& own = modelInstance.boneRotations[bone(eBoneRUpperArm)];
    own = quatSlerp(own, upper, layerBlend);
    modelInstance.blendRotation(quatMultiply(quatMultiply(a, b), aimRotation), layerBlend,
                                bone(eBoneRForeArm), constantBoneWeight);
}

void CQuill::placeHeldWeapon() {
    CWeapon* weapon = held();
    if (!weapon || isVizierWeapon(weapon) || !hasModel()) return;
    CXForm grip;
    xformFromAngles(grip, CVector(0.390807f, -0.103151f, 0.109206f), CVector(0.0f, kPi / 2, kPi / 2));
    CXForm body;
    xformFromAngles(body, position, orient);
    // The order carries the grip through the hand bone into the body and then into the world.
    const CXForm world =
        multiplyXForm(multiplyXForm(grip, modelInstance.boneMatrices[bone(eBoneRHand)]), body);
    weapon->setPositionAndOrient(getXFormTranslation(world), xformToAngles(world));
}

int CQuill::render() {
    const int drawn = CCharacter::render();
    CWeapon* weapon = held();
    if (drawn && weapon && !isVizierWeapon(weapon)) {
        weapon->render();
        // The sight shows only when the arm is almost fully at aim.
        if (getLayerActionWeight(layerStateFor(weapon)) > kSightWeight) weapon->drawLaserSight();
    }
    return drawn;
}

void CQuill::handleSignal(int signal) {
    if (signal != 100) {
        handleMotionEvent(signal);
        return;
    }
    CCharacter* grabber = asCharacter(grabbedBy.get());
    // Without a grabber, or with one who is not an enemy, the signal strikes nobody.
    if (!grabber || !asEnemy(grabber)) return;
    SDamageInfo damage;
    damage.amount = kGrabberBlow;
    damage.attacker = this;
    damage.attackerCarrier = this;
    grabber->takeHit(&damage);
}

void CQuill::hurtExtras() {
    askState(vizierDrawn() ? kHurtVizier : kHurt);
    playSfx("quill-hurt-?.wav");
}

int CQuill::takeHit(SDamageInfo* damage) {
    const int result = CCompanionHero::takeHit(damage);
    if (hitPoints <= 0.0f) playSfx("quill-die-?.wav");
    return result;
}

void CQuill::quillAI(float) {
    // Task 0 returns before the clearing, so the controls stay as they were.
    if (AITask == 0) return;
    controls = SPlayerControls{};
    CHero* leader = localHero();
    if (!leader) return;
    CVantorActor* target = leader;
    bool attacking = false;
    CWeapon* current = inventories[0].getCurrentWeapon();
    if ((AITask == 2 || AITask == 3) && current && current->ammoCount > 0) {
        float distance = 0.0f;
        CVantorActor* enemy = findAimTarget(&distance);
        if (enemy && distance < 30.0f) {
            target = enemy;
            attacking = true;
        }
    }
    // The draw control is a toggle, so it is pressed only while weaponDrawn disagrees with the
    // need.
    if (attacking != (weaponDrawn != 0)) controls.draw = 1;
    // Task 3 counts the distance as 0, so the range tests below hold him in place and the path
    // finding is not reached.
    const float d = AITask == 3 ? 0.0f : (target->position - position).length();
    CWeapon* inHand = held();
    if (!inHand) return;
    if (isVizierWeapon(inHand)) {
        if (d < 8.0f) {
            if (currentState() == kVizierStand && weaponDrawn) controls.fire = 1;
            return;
        }
    } else if (d < 15.0f) {
        if (weaponDrawn && attacking) {
            if (layerBlend > 0.9f && aimReady) controls.fire = 1;
            turnTowardPoint(target->position);
        }
        controls.forward = 0;
        controls.run = 0;
        return;
    }
    CPathMap* map = target->getPathMap();
    if (!map) map = getGoalPathMap(target->position);
    CVector angles(0, 0, 0);
    if (map && map->findDirection(position, &angles, 0)) {
        controls.turn = controlTurn(angles.y - orient.y);
        controls.forward = 1;
        // Between 8 and 10 units, which gets this far only with a vizier weapon, he is not asked
        // to run. With an ordinary weapon he sets off at 15 or more, so he always is.
        if (d >= 10.0f) controls.run = 1;
    }
}
