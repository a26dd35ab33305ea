// The companion frame: the shared update steps, the action button, grabs, movement, head look, the
// companion AI and the family's takeHit.
#include "core/heroes/companion.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/gore/gore.h"
#include "core/math/quaternion.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxSignalSteps = 10000; // a guard only: the loop ends on its own when time stops passing
constexpr float kNearDistance = 6.0f;
constexpr float kRunDistance = 10.0f;
constexpr float kAITurnLimit = 0.25f;
constexpr float kHeadLimit = kPi / 4;
constexpr int kFlyGather = 50;
constexpr float kFlyRate = 50.0f;

float bearing(const CVector& v) {
    return std::atan2(v.x, v.z);
}

// The control turn toward a heading difference: a quarter turn per pi/4, limited to the control range.
float controlTurn(float difference) {
    // The limit is met at pi/16: a difference of pi/32 gives 0.125, pi/16 gives 0.25, and anything
    // wider stays at 0.25.
    return std::clamp(wrapAngle(difference) / kPi * 4.0f, -kAITurnLimit, kAITurnLimit);
}

} // namespace

CCompanionHero::CCompanionHero() {
    // Saved before the model is bound (a hero made by name), the block still names a motion; binding the
    // motion list takes its first motion when no motion has that name.
    std::strcpy(modelInstance.savedMotionName, "stand");
}

// The order must match CompanionBone, since setupFrame stores the bone found for name i at index
// i.
const char* const kCompanionBoneNames[eCompanionCommonBones] = {
    "Bip01 head",      "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm", "Bip01 R UpperArm",
    "Bip01 L ForeArm", "Bip01 R ForeArm",  "Bip01 L Foot",     "Bip01 R Foot",     "Bip01 L Thigh",
    "Bip01 R Thigh",   "Bip01 L Calf",     "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",
    "Bip01 Spine2",    "Bip01 Spine"};

int CCompanionHero::currentState() const {
    if (!modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

void CCompanionHero::askState(int state) {
    // A state of -1 from the traits is dropped here, so callers may ask for one the class lacks.
    if (state < 0 || !modelInstance.getMotionList()) return;
    modelInstance.setDesiredState(state, 1);
}

bool CCompanionHero::isControlState(int state) const {
    // The range test comes before the shift, which is undefined for a negative count or one of 64
    // and more. It also turns away the -1 that currentState gives without a motion list.
    return state >= 0 && state < 64 && (traits().controlStates >> state & 1u) != 0;
}

CVector CCompanionHero::boneWorld(int which) const {
    return localToWorld(modelInstance.getBonePosition(bone(which)));
}

void CCompanionHero::setupFrame() {
    CHero::setup();
    const SCompanionTraits& t = traits();
    if (hasModel()) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < eCompanionCommonBones; ++i)
            t.bones[i] = skeleton->findBone(kCompanionBoneNames[i], 1);
        for (int i = 0; i < t.extraBoneCount; ++i)
            t.bones[eCompanionCommonBones + i] = skeleton->findBone(t.extraBones[i], 1);
    }
    weaponDrawn = 0;
}

void CCompanionHero::countImmunity(float dt) {
    // Stops at exactly 0, because takeHit treats any other value, a negative one too, as immune.
    invulnerableTime = std::max(0.0f, invulnerableTime - dt);
}

void CCompanionHero::advanceMotion(float dt) {
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (!modelInstance.getMotionList()) return;
    float remaining = dt;
    for (int step = 0; step < kMaxSignalSteps && remaining > 0.0f; ++step) {
        const float before = remaining;
        // advance takes the time it used off remaining, so after a signal the loop plays the rest
        // of the frame. A handler that asks for a new state thereby affects that rest.
        const int signal = modelInstance.advance(&remaining);
        if (signal != 0)
            handleSignal(signal);
        else if (remaining == before)
            break;
    }
}

bool CCompanionHero::scriptWalk(float dt, bool discardMove) {
    // A true result tells process to skip controlStep, so the script's states are not overridden
    // by the controls.
    if (!processWalkTo(dt)) return false;
    if (discardMove) modelInstance.rootMotion = CVector(0, 0, 0);
    const SCompanionTraits& t = traits();
    switch (walkState) {
    case 1:
        askState(t.walk);
        break;
    case 2:
        askState(t.run >= 0 ? t.run : t.walk);
        break;
    case 3:
        gConsole->printf("%s confused while walking to scriptDest!\n", name);
        askState(t.stand);
        break;
    default:
        askState(t.stand);
        break;
    }
    return true;
}

int CCompanionHero::restingState() {
    const SCompanionTraits& t = traits();
    return weaponDrawn && t.ready >= 0 ? t.ready : t.stand;
}

int CCompanionHero::attackState(int wanted) {
    controls.fire = 0;
    return wanted;
}

// Later choices win: back beats forward, a draw beats both, and fire comes last. Outside a control
// state or off the floor nothing is read, and draw and fire stay as they were.
void CCompanionHero::controlStep() {
    const int current = currentState();
    if (!isControlState(current) || !onGround) return;
    const SCompanionTraits& t = traits();
    int wanted = restingState();
    if (controls.forward) wanted = controls.run && t.run >= 0 ? t.run : t.walk;
    if (controls.back) wanted = t.backUp;
    if (controls.draw) {
        // Cleared so that one press toggles once. The resting state is asked for again because it
        // depends on weaponDrawn.
        controls.draw = 0;
        weaponDrawn = !weaponDrawn;
        wanted = restingState();
    }
    if (controls.fire) {
        // A hero under the AI (controlType 2) goes to attackState even with the weapon away, so
        // the AI does not set off doors, talks or levers.
        if (!weaponDrawn && controlType != 2) {
            if (!actionButton()) controls.fire = 0;
        } else {
            wanted = attackState(wanted);
        }
    }
    pendingTurn = controls.turn * turnStep;
    // The hook runs on a change only, not on each frame of a lasting state.
    if (wanted != current) {
        onNewControlState(wanted);
        askState(wanted);
    }
}

bool CCompanionHero::strikeOthers(const std::function<void(SDamageInfo&)>& fill,
                                  const std::function<int(CCharacter*, SDamageInfo&)>& test) {
    bool hit = false;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count; ++i) {
        CCharacter* other = asCharacter(list.actors[i]);
        if (!other || other == this) continue;
        // Made anew for each character, so nothing a test writes into it reaches the next one. The
        // loop goes on after a hit, and one blow can strike several.
        SDamageInfo damage;
        fill(damage);
        if (test(other, damage)) hit = true;
    }
    return hit;
}

// The first search that finds something wins. A door ends the search even when its move type is 0
// and it is not opened here.
int CCompanionHero::actionButton() {
    if (findActorSpecificAction()) {
        doHeroAction();
        return 1;
    }
    if (findDoorToOpen(0)) {
        // The search leaves the door's move type with the pending action: any kind opens it with the key.
        if (heroActionDest.moveType != 0) {
            doorToOpen = heroActionTarget;
            openDoorWithKey();
        }
        return 1;
    }
    if (findCharacterToTalkTo()) {
        doHeroAction();
        return 1;
    }
    if (findLeverToPull()) {
        leverToPull = heroActionTarget;
        toggleLeverNow();
        return 1;
    }
    return 0;
}

void CCompanionHero::beingGrabbed(float dt) {
    CVantorActor* grabber = grabbedBy.get();
    if (grabbedType == 0) {
        float a = wrapAngle(bearing(worldToLocal(grabber->position)));
        // Folds the angle into a quarter turn either way, so he ends up facing the grabber or with
        // his back to it, whichever is nearer: 170 degrees becomes -10. The turn is limited to pi
        // per second.
        if (a < -kPi * 0.5f) a += kPi;
        if (a > kPi * 0.5f) a -= kPi;
        CVector turned = orient;
        turned.y += std::clamp(a, -kPi * dt, kPi * dt);
        setOrientation(turned);
    }
    CCharacter* holder = asCharacter(grabber);
    const int held = holder ? holder->pushedBy(this, modelInstance.getBonePosition(0)) : 0;
    // The holder can refuse, which ends the grab here, or clear grabbedBy inside pushedBy, which
    // is why it is read again below.
    if (!held) {
        grabbedBy = nullptr;
        askState(traits().stand);
    } else if (!grabbedBy.get()) {
        askState(traits().stand);
    } else if (controls.fire) {
        askState(traits().struggle);
    }
}

void CCompanionHero::moveStepFrame(float dt) {
    applyGravity(dt);
    // The sum is in the hero's own frame, so the world speed is turned into it first. It is taken
    // before the clearing below and after gravity.
    const CVector move = modelInstance.rootMotion + pendingMove + worldToLocalDir(speedVector * dt);
    if (!keepsMoveAfterMoving()) {
        modelInstance.rootMotion = CVector(0, 0, 0);
        pendingMove = CVector(0, 0, 0);
    }
    moveWithCollision(move);
}

// A grab replaces the movement step, gravity included.
void CCompanionHero::grabbedOrMove(float dt) {
    if (grabbedBy.get())
        beingGrabbed(dt);
    else
        moveStepFrame(dt);
}

void CCompanionHero::applyHeadLook() {
    if (!hasModel() || !modelInstance.getMotionList()) return;
    const CQuaternion look = quatFromAngles(CVector(headLook[0], headLook[1], headLook[2]));
    modelInstance.blendRotation(look, headLook[3], bone(eBoneHead), constantBoneWeight);
}

void CCompanionHero::finishFrame(float dt) {
    // The order matters: the head look blends into bones that applyMotion has posed, and the
    // class's own posing comes after both.
    applyPendingTurn();
    if (hasModel() && modelInstance.getMotionList()) modelInstance.applyMotion();
    if (getDeathState() == 0 && !skipsHeadLook()) applyHeadLook();
    afterHeadLook(dt);
    animate(dt);
}

void CCompanionHero::runAI(float dt) {
    if (controlType != 2) return;
    // Wiped each frame, even without a leader or with task 0, so such a hero stops instead of
    // repeating old controls.
    controls = SPlayerControls{};
    CHero* leader = localHero();
    if (!leader || AITask == 0) return;
    const SCompanionTraits& t = traits();
    const bool full = t.ai == eCompanionAIFull;
    const bool putsAway = t.ai != eCompanionAIBasic;
    const bool leaderAims = full && leader != this && leader->isWeaponDrawn();
    const float radius = leaderAims ? kCompanionWideAttackRadius : kCompanionAttackRadius;

    CVantorActor* target = leader;
    bool attacking = false;
    const float toLeader = (leader->position - position).length();
    // Task 2 looks for enemies only while the leader is within the radius, task 3 at any distance.
    // With the leader 25 away, task 2 just follows at radius 20 but searches when the radius is
    // 30.
    if ((AITask == 2 || AITask == 3) && (toLeader < radius || AITask == 3)) {
        float enemyDistance = 0.0f;
        CVantorActor* enemy = findAimTarget(&enemyDistance);
        if (enemy && enemyDistance < radius) {
            target = enemy;
            attacking = true;
        } else if (putsAway && weaponDrawn) {
            // draw is a toggle, so it is set only while the weapon is out.
            controls.draw = 1;
        }
    }
    // Cleared so that a turn found here after the steps below belongs to this frame; its sign then
    // replaces controls.turn at the full limit.
    if (full) pendingTurn = 0.0f;

    auto stepAside = [&] {
        if (!full || leaderAims) return;
        const int way = getOutOfHerosWay(dt);
        if (way == 1 || way == 2) controls.forward = 1;
        if (way == 2) controls.run = 1;
    };
    const int state = currentState();
    const float toTarget = (target->position - position).length();
    if (toTarget >= kNearDistance) {
        CPathMap* map = nullptr;
        if (!attacking) {
            map = leader->getPathMap();
            stepAside();
        } else if (full) {
            dodgeTimer = 0.0f;
        }
        // The leader's own map serves for following; an attack, or a leader without a map, needs
        // one toward the target.
        if (!map) map = getGoalPathMap(target->position);
        CVector angles(0, 0, 0);
        if (map->findDirection(position, &angles, 0)) {
            controls.turn = controlTurn(angles.y - orient.y);
            controls.forward = 1;
            if (toTarget >= kRunDistance || attacking) controls.run = 1;
        }
    } else {
        if (attacking) {
            if (!weaponDrawn)
                controls.draw = 1;
            else if (state != t.walk && state != t.run)
                controls.fire = 1;
            if (full) dodgeTimer = 0.0f;
            controls.turn = controlTurn(bearing(target->position - position) - orient.y);
            // Within pi/16 of the target he fires without turning: 0.1 rad off gives 0.127 and is
            // zeroed, while 0.3 rad is held at 0.25 and he keeps turning.
            if (controls.fire && controls.turn > -kAITurnLimit && controls.turn < kAITurnLimit)
                controls.turn = 0.0f;
        } else {
            if (putsAway && t.ready >= 0 && state == t.ready && weaponDrawn) controls.draw = 1;
            stepAside();
        }
    }
    if (full) {
        if (pendingTurn > 0.0f) {
            pendingTurn = 0.0f;
            controls.turn = kAITurnLimit;
        } else if (pendingTurn < 0.0f) {
            pendingTurn = 0.0f;
            controls.turn = -kAITurnLimit;
        }
    }
    const float wantedLook =
        std::clamp(wrapAngle(bearing(target->position - position) - orient.y), -kHeadLimit, kHeadLimit);
    const float step = kPi * dt;
    // The head follows the enemy or leader at pi per second, so a full 45 degrees takes a quarter
    // of a second.
    headLook[1] += std::clamp(wantedLook - headLook[1], -step, step);
}

int CCompanionHero::takeHit(SDamageInfo* damage) {
    beforeHit();
    const SCompanionTraits& t = traits();
    // The amount is zeroed in the record itself, so CCharacter::takeHit sees the same value at the
    // end.
    if (invulnerableTime != 0.0f || gGameState->godMode || !gGameState->allowDamageFlag)
        damage->amount = 0.0f;
    // Restarted by each hit, even one reduced to zero. With 3 seconds, hits at 0, 2 and 4 seconds
    // cost points once.
    invulnerableTime = t.hitImmunity;
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int state = currentState();
        // Further hits on a dying or dead hero skip this, so the death hooks and the flies come
        // once.
        if (state != t.dying && state != t.dead) {
            grabbedBy = nullptr;
            askState(t.dying);
            deathBeforeFlies();
            gGore.createFliesOnBody(this, kFlyGather, kFlyRate, nullptr);
            deathAfterFlies();
        }
    } else if (damage->amount > 0.0f) {
        askState(weaponDrawn && t.hurtReady >= 0 ? t.hurtReady : t.hurt);
        hurtExtras();
    }
    return CCharacter::takeHit(damage);
}
