/*
 * Gives monster classes common building blocks for their frame, sounds, blows, limb loss and
 * falling apart; the functions keep no state between calls but work on the enemy, handle or array
 * passed in. In a frame, advanceMotion() gathers root motion and moveWithGravity() later spends
 * it, so they belong in that order. Limb loss reads a table that bipedLimbs() can fill. Falling
 * apart and rising again share one box array, in the order scatterParts(), beginReassembly(),
 * glideParts() with a growing parameter, finishReassembly().
 */
#include "core/enemies/monster_kit.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/gore/gore.h"
#include "core/items/body_part.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <cmath>

namespace monster_kit {

namespace {

// Bounds the loop in advanceMotion(), so a motion that uses up no time cannot hang the frame.
constexpr int kMaxMotionPasses = 64;

bool hasMotions(const CEnemy* enemy) {
    return enemy->hasModel() && enemy->modelInstance.getMotionList();
}

} // namespace

const char* const kBipedBoneNames[kBipedBones] = {"Bip01 Head",       "Bip01 L Hand",    "Bip01 R Hand",
                                                  "Bip01 L ForeArm",  "Bip01 R ForeArm", "Bip01 L UpperArm",
                                                  "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",
                                                  "Bip01 Spine",      "Bip01 Spine2"};

// Needs an enemy with a model and an array of kBipedBones entries, filled in the order of the name
// table.
void findBipedBones(const CEnemy* enemy, int* bones) {
    const CSkeleton* skeleton = enemy->modelInstance.getSkeleton();
    for (int i = 0; i < kBipedBones; ++i)
        bones[i] = skeleton->findBone(kBipedBoneNames[i], 1);
}

// Returns -1 without motions, which matches no state number, so callers can compare without
// checking first.
int currentState(const CEnemy* enemy) {
    if (!hasMotions(enemy)) return -1;
    return enemy->modelInstance.getCurrentMotion()->state;
}

// Ignores states the motion list does not have, so shared behaviour can ask for a motion that a
// given model lacks.
void wantState(CEnemy* enemy, int state) {
    if (state < 0 || !hasMotions(enemy)) return;
    if (state >= enemy->modelInstance.getMotionList()->stateCount) return;
    enemy->modelInstance.setDesiredState(state, 1);
}

void advanceMotion(CEnemy* enemy, float dt, const std::function<void(int)>& onSignal) {
    enemy->modelInstance.rootMotion = CVector(0, 0, 0);
    if (!hasMotions(enemy)) return;
    // Speed stretches the motion's time: a frame of 0.05 at speed 2 plays 0.1. The motion may stop
    // early at a signal, and the loop then goes on with the rest, so several signals in one frame
    // arrive in order.
    float remaining = dt * enemy->speed;
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
        const int signal = enemy->modelInstance.advance(&remaining);
        if (signal != 0) onSignal(signal);
    }
}

// Returns -1 when no scripted walk is running and otherwise the walk's state. The pending move is
// dropped, so it is not added to the scripted steps.
int scriptedWalk(CEnemy* enemy, float dt) {
    if (!enemy->processWalkTo(dt)) return -1;
    const int mode = enemy->walkState;
    if (mode == 3 && gConsole) gConsole->printf("%s confused while walking to scriptDest!\n", enemy->name);
    enemy->pendingMove = CVector(0, 0, 0);
    return mode;
}

// Gravity goes first, so the speed already includes this frame's fall. Speed is multiplied by dt,
// while root motion and the pending move are distances already.
void moveWithGravity(CEnemy* enemy, float dt, CVantorActor* held) {
    if (!enemy->isInMotion()) {
        enemy->modelInstance.rootMotion = CVector(0, 0, 0);
        return;
    }
    enemy->applyGravity(dt);
    const CVector move = enemy->speedVector * dt + enemy->modelInstance.rootMotion + enemy->pendingMove;
    // Both are cleared once summed, so no later frame moves the enemy by them again.
    enemy->pendingMove = CVector(0, 0, 0);
    enemy->modelInstance.rootMotion = CVector(0, 0, 0);
    // A held victim touches its holder and would block the move if it were not ignored.
    if (held && gSet) gSet->ignore(held);
    enemy->moveWithCollision(move);
}

// May end slightly below zero, so callers should test for zero or less.
void countAttackDelay(CEnemy* enemy, float dt) {
    if (enemy->attackDelay > 0.0f) enemy->attackDelay -= dt;
}

void poseAndAnimate(CEnemy* enemy, float dt) {
    if (hasMotions(enemy)) enemy->modelInstance.applyMotion();
    enemy->animate(dt);
}

// A sound still playing on the second handle also holds this one back, which keeps two voices of
// one monster apart.
void playUnlessPlaying(CEnemy* enemy, SfxHandle& handle, const char* sfx, const SfxHandle* also,
                       bool follow) {
    if (gSound.isSfxPlaying(handle)) return;
    if (also && gSound.isSfxPlaying(*also)) return;
    handle = follow ? enemy->playSfxFollow(sfx) : enemy->playSfx(sfx);
}

// Clearing the caller's handle keeps later checks from referring to a sound already stopped.
void stopSound(SfxHandle& handle) {
    if (handle) gSound.killSfx(handle);
    handle = 0;
}

// Meant to be called every frame: it starts the loop when active and near the listener, leaves a
// running one alone, and stops it otherwise.
void walkLoop(CEnemy* enemy, SfxHandle& handle, const char* sfx, bool active, float range) {
    const CVector& p = enemy->position;
    if (active && isNearListener(p.x, p.y, p.z, range)) {
        if (gSound.isSfxPlaying(handle)) return;
        pushSfxOptions();
        // A random starting point keeps several walkers from stepping in unison; the push and pop
        // limit that setting to this one sound.
        setNextSfxStartPos(randomUnit(), 2);
        handle = enemy->playSfxFollow(sfx);
        popSfxOptions(0);
        return;
    }
    stopSound(handle);
}

int strikeAtPoint(CEnemy* enemy, const CVector& world, float reach, float amount, CVantorActor* attacker,
                  CVantorActor* carrier) {
    SDamageInfo damage;
    damage.amount = amount;
    damage.attacker = attacker;
    damage.attackerCarrier = carrier;
    return enemy->hitVictimAtPoint(world, reach, &damage);
}

int strikeAtBone(CEnemy* enemy, int bone, const CVector& offset, float reach, float amount) {
    if (bone < 0 || !enemy->hasModel()) return 0;
    return strikeAtPoint(enemy, enemy->boneToWorld(bone, offset), reach, amount, enemy, nullptr);
}

float groundDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The flag allows one pool per body. On a platform the function returns without setting it, so the
// pool can still come later; a negative blood kind sets it without a pool.
void poolOnce(CEnemy* enemy, int bloodKind) {
    if (enemy->poolMe || enemy->platform) return;
    if (bloodKind >= 0) {
        // The root bone gives the place, as a fallen body may lie away from its position, while
        // the height stays the enemy's own.
        const CVector root = enemy->hasModel() ? enemy->boneToWorld(0, CVector(0, 0, 0)) : enemy->position;
        gGore.addBloodPool(CVector(root.x, enemy->position.y, root.z), bloodKind);
    }
    enemy->poolMe = 1;
}

bool isHeldByOther(CVantorActor* actor, CVantorActor* by) {
    CCharacter* character = asCharacter(actor);
    if (!character) return false;
    CVantorActor* grabber = character->getGrabber();
    return grabber && grabber != by;
}

// Tries a step of 0.05 in each of four directions; a sweep that stops short of 1 means an
// obstacle. The enemy is ignored anew after each reset, or its own body could count as one.
bool blockedAround(CEnemy* enemy, float radius, float bottom, float top) {
    if (!gSet) return false;
    static const float kSteps[4][2] = {{0, 0.05f}, {0.05f, 0}, {0, -0.05f}, {-0.05f, 0}};
    bool blocked = false;
    for (const auto& step : kSteps) {
        gSet->resetRaytraceState();
        gSet->ignore(enemy);
        if (gSet->sweepCylinder(enemy->position.x, enemy->position.z, step[0], step[1], radius, bottom, top) <
            1.0f)
            blocked = true;
    }
    gSet->resetRaytraceState();
    return blocked;
}

// Fills six entries, with -1 for unused slots. A cut upper arm takes its forearm along in the same
// piece, while a cut torso makes arms and head fall separately. The third value scales the chance:
// at factor 1 an arm comes off for certain, the head in 5 percent of cases.
void bipedLimbs(SLimb* out, int upperA, int foreA, int upperB, int foreB, int head, int torso) {
    out[0] = {upperA, 1.0f, {foreA, -1}, {-1, -1, -1, -1, -1}};
    out[1] = {foreA, 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}};
    out[2] = {upperB, 1.0f, {foreB, -1}, {-1, -1, -1, -1, -1}};
    out[3] = {foreB, 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}};
    out[4] = {head, 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}};
    out[5] = {torso, 0.02f, {-1, -1}, {upperB, foreB, upperA, foreA, head}};
}

// Returns the part cut off, or -1 if none was. The part chosen for a hit without one is written
// back to the record, where the caller can read it.
int limbLoss(CEnemy* enemy, SDamageInfo* damage, const SLimb* limbs, int count, int headPart, bool certain) {
    if (damage->factor > 0.0f && damage->source == -1 && count > 0)
        damage->source = limbs[randomInt(0, count - 1)].part;
    const SLimb* limb = nullptr;
    for (int i = 0; i < count; ++i)
        if (limbs[i].part == damage->source) limb = &limbs[i];
    if (!limb || !enemy->isPartOn(limb->part)) return -1;
    float chance = damage->factor * limb->chanceScale;
    // The later line wins: switching blood off overrides gratuitous dismemberment, and a certain
    // cut overrides both.
    if (gGameState->gratuitousDismemberment) chance = 1.0f;
    if (!gGameState->bloodFlag) chance = 0.0f;
    if (certain) chance = 1.0f;
    if (!(randomUnit() < chance)) return -1;

    const CVector* direction = &damage->direction;
    CBodyPart* bodyPart =
        createBodyPart(enemy->position, enemy->orient, direction, enemy, 0, 0, enemy->bloodKind);
    enemy->moveAttachmentsToBodyPart(bodyPart, limb->part, 0);
    for (int along : limb->sameBody)
        if (along >= 0) enemy->moveAttachmentsToBodyPart(bodyPart, along, 0);
    for (int along : limb->severedAlong)
        if (along >= 0) enemy->severPart(along, direction, 0);
    enemy->playSoundLimited("limb?.wav");
    // The mesh is set up after the pieces have been moved over, so it includes them.
    if (bodyPart) bodyPart->setupMesh();
    // Checked after the cutting, so a torso that took the head along kills as well.
    if (headPart >= 0 && !enemy->isPartOn(headPart)) damage->amount = 9999.0f;
    damage->bloodFactor *= 7.0f;
    return limb->part;
}

// Makes one loose piece per model part, with box i belonging to part i. Too small an array is
// fatal, and a piece that could not be made leaves an empty box that the later steps skip.
int scatterParts(CEnemy* enemy, SBoneGuyBox* boxes, int capacity, const char* tooMany, int keepPickable) {
    if (!enemy->hasModel()) return 0;
    const int count = enemy->modelInstance.getModelPtr()->partCount;
    if (count > capacity) FATAL("%s", tooMany);
    for (int i = 0; i < count; ++i) {
        const CVector throwSpeed{randomFloat(-5.0f, 5.0f), randomFloat(0.0f, 10.0f),
                                 randomFloat(-5.0f, 5.0f)};
        CBodyPart* part = createBodyPart(enemy->position, enemy->orient, &throwSpeed, enemy, 1, 1, 2);
        enemy->moveAttachmentsToBodyPart(part, i, 0);
        SBoneGuyBox& box = boxes[i];
        box.boxListPart = part;
        if (!part) continue;
        part->dontPickMeUp = i == keepPickable ? 0 : 1;
        part->setupMesh();
        // This is the pose to return to, recorded before the pieces fly apart.
        box.boxListPos = part->position;
        box.boxListOrient = part->orient;
        box.boxListStartOrient = quatFromAngles(part->orient);
    }
    return count;
}

void beginReassembly(SBoneGuyBox* boxes, int count) {
    for (int i = 0; i < count; ++i) {
        auto* part =
            static_cast<CBodyPart*>(asActorOfType(boxes[i].boxListPart.get(), CBodyPart::actorType.hash));
        if (!part) continue;
        // Despite its name, this holds the orientation in which the piece now lies, where the
        // glide begins.
        boxes[i].boxListDestOrient = quatFromAngles(part->orient);
        // Physics is switched off so that it does not pull against the glide.
        part->simBox.active = 0;
        boxes[i].sourcePos = part->position;
    }
}

// At 0 a piece lies where it fell, at 1 it is back at its recorded pose.
void glideParts(SBoneGuyBox* boxes, int count, float param) {
    for (int i = 0; i < count; ++i) {
        const SBoneGuyBox& box = boxes[i];
        auto* part = static_cast<CBodyPart*>(asActorOfType(box.boxListPart.get(), CBodyPart::actorType.hash));
        if (!part) continue;
        part->position = box.sourcePos + (box.boxListPos - box.sourcePos) * param;
        CVector angles = quatToAngles(quatSlerp(box.boxListDestOrient, box.boxListStartOrient, param));
        // Adds one full turn over the glide: half a turn at 0.5, and at 1 a whole one, which
        // leaves the final orientation unchanged.
        angles.x += param * 6.2831853f;
        part->orient = angles;
        part->updateOrientation();
        // The physics box is kept in step with the piece, as its own simulation is off.
        part->simBox.position = part->position;
        part->simBox.angles = part->orient;
        part->simBox.orientation = part->matrix;
    }
}

// Shows the enemy's own parts again and queues the loose ones for deletion; clearing the
// references makes a second call find nothing to delete.
void finishReassembly(CEnemy* enemy, SBoneGuyBox* boxes, int count) {
    enemy->modelInstance.resetPartStatus();
    for (int i = 0; i < count; ++i) {
        if (CVantorActor* part = boxes[i].boxListPart.get()) gMissionActors->markActorToDelete(part, 1);
        boxes[i].boxListPart = ActorRef();
    }
}

void archiveBoxes(SBoneGuyBox* boxes, int capacity, int* count) {
    // The count must be loaded before this call, and it is checked first because it steers the
    // loop through a fixed array.
    if (*count < 0 || *count > capacity) propertyValueError("boxCount");
    for (int i = 0; i < *count; ++i) {
        SBoneGuyBox& box = boxes[i];
        propVector(&box.boxListPos, "boxListPos");
        propVector(&box.boxListOrient, "boxListOrient");
        propQuaternion(&box.boxListDestOrient, "boxListDestOrient");
        propQuaternion(&box.boxListStartOrient, "boxListStartOrient");
        propVector(&box.sourcePos, "sourcePos");
        propActorRef(&box.boxListPart, "boxListPart");
    }
}

} // namespace monster_kit
