#include "core/enemies/monster_kit.h"

#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/model/body_part.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <cmath>

namespace monster_kit {

namespace {

constexpr int kMaxMotionPasses = 64;

bool hasMotions(const CEnemy* enemy) {
    return enemy->hasModel() && enemy->modelInstance.getMotionList();
}

} // namespace

int currentState(const CEnemy* enemy) {
    if (!hasMotions(enemy)) return -1;
    return enemy->modelInstance.getCurrentMotion()->state;
}

void wantState(CEnemy* enemy, int state) {
    if (state < 0 || !hasMotions(enemy)) return;
    if (state >= enemy->modelInstance.getMotionList()->stateCount) return;
    enemy->modelInstance.setDesiredState(state, 1);
}

void advanceMotion(CEnemy* enemy, float dt, const std::function<void(int)>& onSignal) {
    enemy->modelInstance.rootMotion = CVector(0, 0, 0);
    if (!hasMotions(enemy)) return;
    float remaining = dt * enemy->speed;
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
        const int signal = enemy->modelInstance.advance(&remaining);
        if (signal != 0) onSignal(signal);
    }
}

int scriptedWalk(CEnemy* enemy, float dt) {
    if (!enemy->processWalkTo(dt)) return -1;
    const int mode = enemy->walkState;
    if (mode == 3 && gConsole) gConsole->printf("%s confused while walking to scriptDest!\n", enemy->name);
    enemy->pendingMove = CVector(0, 0, 0);
    return mode;
}

void moveWithGravity(CEnemy* enemy, float dt, CVantorActor* held) {
    if (!enemy->isInMotion()) {
        enemy->modelInstance.rootMotion = CVector(0, 0, 0);
        return;
    }
    enemy->applyGravity(dt);
    const CVector move = enemy->speedVector * dt + enemy->modelInstance.rootMotion + enemy->pendingMove;
    enemy->pendingMove = CVector(0, 0, 0);
    enemy->modelInstance.rootMotion = CVector(0, 0, 0);
    if (held && gSet) gSet->ignore(held);
    enemy->moveWithCollision(move);
}

void countAttackDelay(CEnemy* enemy, float dt) {
    if (enemy->attackDelay > 0.0f) enemy->attackDelay -= dt;
}

void poseAndAnimate(CEnemy* enemy, float dt) {
    if (hasMotions(enemy)) enemy->modelInstance.applyMotion();
    enemy->animate(dt);
}

void playUnlessPlaying(CEnemy* enemy, SfxHandle& handle, const char* sfx, const SfxHandle* also,
                       bool follow) {
    if (gSound.isSfxPlaying(handle)) return;
    if (also && gSound.isSfxPlaying(*also)) return;
    handle = follow ? enemy->playSfxFollow(sfx) : enemy->playSfx(sfx);
}

void stopSound(SfxHandle& handle) {
    if (handle) gSound.killSfx(handle);
    handle = 0;
}

void walkLoop(CEnemy* enemy, SfxHandle& handle, const char* sfx, bool active, float range) {
    const CVector& p = enemy->position;
    if (active && isNearListener(p.x, p.y, p.z, range)) {
        if (gSound.isSfxPlaying(handle)) return;
        pushSfxOptions();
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

void poolOnce(CEnemy* enemy, int bloodKind) {
    if (enemy->poolMe || enemy->platform) return;
    if (bloodKind >= 0) {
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

int limbLoss(CEnemy* enemy, SDamageInfo* damage, const SLimb* limbs, int count, int headPart) {
    if (damage->factor > 0.0f && damage->source == -1 && count > 0)
        damage->source = limbs[randomInt(0, count - 1)].part;
    const SLimb* limb = nullptr;
    for (int i = 0; i < count; ++i)
        if (limbs[i].part == damage->source) limb = &limbs[i];
    if (!limb || !enemy->isPartOn(limb->part)) return -1;
    float chance = damage->factor * limb->chanceScale;
    if (gGame.gratuitousDismemberment) chance = 1.0f;
    if (!gGame.bloodFlag) chance = 0.0f;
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
    if (bodyPart) bodyPart->setupMesh();
    if (headPart >= 0 && !enemy->isPartOn(headPart)) damage->amount = 9999.0f;
    damage->bloodFactor *= 7.0f;
    return limb->part;
}

} // namespace monster_kit
