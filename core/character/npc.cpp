/*
 * Runs a non-player character: each frame it advances the motion, lays the blood pool of a dead
 * body, follows a scripted walk and then moves the body once with collision. Motions are chosen by
 * state name, and a missing state yields 0 so that callers can fall back to another. poolMe links
 * the parts: once the pool is laid, normal drawing stops and only the background pass draws the
 * body.
 */
#include "core/character/npc.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/set/effects.h"
#include "engine/render/renderer.h"

#include <cstdio>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CNPC, CCharacter, 6)

namespace {

// Motion passes per frame at most: each pass ends at a signal, so a frame full of signals still ends.
constexpr int kMaxMotionPasses = 64;

} // namespace

CNPC::CNPC() : speed(randomFloat(0.9f, 1.1f)) {
    floorProbe = 0.6f;
    radius = 0.9f;
    stepHeight = 1.6f;
    collisionTop = -999.0f;
    burnable = 0;
    modelInstance.setModelName("morchar.dfm");
}

void CNPC::setup() {
    CCharacter::setup();
    if (strcasecmp(modelName(), "priest.dfm") == 0) bloodKind = 2;
    hands[0].bone = findBodyBone("Bip01 L Hand");
    hands[1].bone = findBodyBone("Bip01 R Hand");
    if (spectralFlag) drawSecondPass = 1;
}

int CNPC::playState(const char* stateName) {
    if (!hasModel() || !modelInstance.getMotionList()) return 0;
    const int state = modelInstance.getMotionList()->findState(stateName, 0);
    if (state < 0) return 0;
    modelInstance.setDesiredState(state, 1);
    return 1;
}

int CNPC::playRandomMotion(const char* baseName) {
    if (!hasModel() || !modelInstance.getMotionList()) return 0;
    const CMotionList* list = modelInstance.getMotionList();
    char variant[64];
    int count = 0;
    // Variants are counted from _1 up to the first gap: with DIE_1, DIE_2 and DIE_4 the count is
    // 2, and DIE_4 is never picked. With no variant the bare name is tried.
    for (;;) {
        std::snprintf(variant, sizeof variant, "%s_%d", baseName, count + 1);
        if (list->findState(variant, 0) < 0) break;
        ++count;
    }
    if (count > 0) {
        std::snprintf(variant, sizeof variant, "%s_%d", baseName, randomInt(1, count));
        return playState(variant);
    }
    return playState(baseName);
}

void CNPC::process(float dt) {
    if (!updateCommon(dt)) return;
    emitBreath(dt);
    const bool animated = hasModel() && modelInstance.getMotionList();
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (animated) {
        // advance lowers remaining and stops at a signal, so the loop handles every signal before
        // using up the rest of the frame.
        float remaining = dt * speed;
        for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
            const int signal = modelInstance.advance(&remaining);
            if (signal) handleMotionEvent(signal);
        }
    }
    const int pooledNow = layBloodPoolWhenDead();
    // Taken before the walk below can zero the root motion.
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);
    if (processWalkTo(dt)) {
        switch (walkState) {
        case 2:
            if (!playState("RUN")) playState("WALK");
            break;
        case 1:
            playState("WALK");
            break;
        case 3:
            playState("STAND");
            if (gConsole) gConsole->printf("%s confused while walking to scriptDest!\n", name);
            break;
        default:
            playState("STAND");
            break;
        }
        // During a scripted walk the animation's own displacement is discarded, leaving
        // speedVector and pendingMove to move the body.
        modelInstance.rootMotion = CVector(0, 0, 0);
    }
    applyGravity(dt);
    // Only speedVector is a rate and needs dt; the other two are already distances for this frame.
    // Both are cleared next so that they are not applied again.
    const CVector move = speedVector * dt + pendingMove + modelInstance.rootMotion;
    pendingMove = CVector(0, 0, 0);
    modelInstance.rootMotion = CVector(0, 0, 0);
    moveWithCollision(move);
    applyPendingTurn();
    if (animated) modelInstance.applyMotion();
    updateLookAt(dt, pooledNow);
    animate(dt);
}

int CNPC::layBloodPoolWhenDead() {
    // poolMe makes this happen once per body. A body on a platform gets no pool and so goes on
    // being drawn normally.
    if (getDeathState() <= 1 || wasCreated != 1 || poolMe || platform) return 0;
    const bool animated = hasModel() && modelInstance.getMotionList();
    // An animated body may lie away from its actor position, so the pool goes under bone 0
    // instead.
    effects().addBloodPool(animated ? boneToWorld(0, CVector(0, 0, 0)) : position, bloodKind);
    poolMe = 1;
    return 1;
}

int CNPC::takeHit(SDamageInfo* damage) {
    const bool exactlyNPC = getActorType() == &CNPC::actorType;
    // A subclass gets neither the hit point loss nor the death motion here, only the hurt
    // reaction. For a plain CNPC with 10 points, a blow of 15 gives -5, which is set to 0 and
    // starts the death.
    if (exactlyNPC) hitPoints -= damage->amount;
    if (exactlyNPC && hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        getFlies(50, 25.0f);
        releaseBothHands();
        playRandomMotion("DIE");
    } else if (damage->amount > 0.0f && !grabbedBy.get()) {
        if (!playRandomMotion("HURT") && !playRandomMotion("DAMAGE")) playRandomMotion("SHOT");
    }
    return CCharacter::takeHit(damage);
}

int CNPC::render() {
    if (poolMe) return 0;
    if (!spectralFlag) return CCharacter::render();
    if (!gGameState->headView) return 0;
    // Both ends of the range count, as in playRandomMotion, so a spectral body is drawn in about
    // one call of three and flickers.
    if (randomInt(0, 2) != 0) return 0;
    if (gRenderer->isShadowMode() && !gEventList.isEventTrue("heroCanSee")) return 0;
    return CCharacter::render();
}

int CNPC::renderSecondPass() {
    if (!spectralFlag || !gEventList.isEventTrue("heroCanSee") || poolMe) return 0;
    CCharacter::renderSecondPass();
    return renderedThisFrame;
}

void CNPC::renderToBackground(int flag) {
    if (!poolMe) return;
    if (flag) drawnIntoBackground = 1;
    CCharacter::renderToBackground(flag);
}

void CNPC::archive() {
    const int version = loadedVersion;
    if (version < 2) {
        CVantorActor::archive();
        propFloat(&hitPoints, "hitPoints");
        return;
    }
    CCharacter::archive();
    if (version >= 3) {
        propDeformableModel(&modelInstance, "modelName");
        propBodyMotionState(&modelInstance, "motion state");
    }
    if (version >= 4) propInt(&shootMe, "shootMe");
    if (version >= 5) propInt(&poolMe, "poolMe");
    // Older blocks lack the speed, so the random factor from the constructor stays.
    if (version >= 6) propFloat(&speed, "speed");
}
