/*
 * Runs the behaviour shared by the basic enemies: motion, AI states, damage, fading, drawing and
 * saving. Each frame process advances the motion, lets either a walk goal or the AI state table
 * decide, moves and poses the body, then steps the fade and the stun. takeHit feeds that loop by
 * setting stunned or requesting the "Death" state, and render and renderSecondPass share the
 * drawing according to drawSecondPass. archive only requests the saved state; setup makes it
 * current.
 */
#include "core/character/basic_enemy.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_hook.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/font2d.h"
#include "engine/fixed/render_vertex.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CBasicEnemy, CEnemy, 10)

namespace {

constexpr int kMaxMotionPasses = 64;
constexpr uint32_t kDogHash = hashActorTypeName("CDog");

} // namespace

CBasicEnemy* asBasicEnemy(CVantorActor* actor) {
    return static_cast<CBasicEnemy*>(asActorOfType(actor, CBasicEnemy::actorType.hash));
}

// stateTable runs before the names are used, because addTransition and setInitialState refuse a
// state that is not declared. reset then makes "Nothing" current at once, without waiting for an
// update.
CBasicEnemy::CBasicEnemy() {
    activityHeight = 50.0f;
    activityRadius = 200.0f;
    CBasicEnemy::stateTable(0.0f, 0);
    aiStates.addTransition("ChaseComplete", "Chasing");
    aiStates.setInitialState("Nothing");
    aiStates.reset();
    aiStates.addTransition("BurnComplete", "Nothing");
}

CBasicEnemy::~CBasicEnemy() = default;

void CBasicEnemy::setup() {
    if (hasModel()) modelInstance.preCache();
    CEnemy::setup();
    skeleton = hasModel() ? modelInstance.getSkeleton() : nullptr;
    if (skeleton) {
        // -999 marks a bone that has not been chosen, so an index set before setup is kept.
        if (headBone == -999) headBone = skeleton->findBone("Bip01 Head", 1);
        if (spineBone == -999) spineBone = skeleton->findBone("Bip01 Spine1", 1);
    }
    // The distance is copied, so a change to AlertDistance after setup does not reach
    // sightDistance from here.
    sightDistance = AlertDistance;
    if (hitReactionEnabled && skeleton) {
        // A missing motion or one without frames would give a duration of 0 and a motion of -1.
        const int motion = skeleton->findMotion(hitReactionName, 0);
        if (motion < 0 || skeleton->motions[motion].frameCount <= 0 ||
            skeleton->motions[motion].fps <= 0.0f) {
            if (gConsole) gConsole->printf("%s: no hit reaction motion %s\n", name, hitReactionName);
            hitReactionEnabled = 0;
        } else {
            hitReactionMotion = motion;
            hitReactionFrames = skeleton->motions[motion].frameCount;
            // 12 frames at 24 frames per second last 0.5 seconds. process ends the stun after this
            // time and moveStep uses it to pick the frame.
            hitReactionDuration = static_cast<float>(hitReactionFrames) / skeleton->motions[motion].fps;
            hitReactionTime = 0.0f;
            stunned = 0;
        }
    }
    // A state requested before setup, as archive does on loading, becomes current here instead of
    // at the first update.
    aiStates.applyPendingState();
    if (hasModel()) clothList.updateAll(position, orient, 10.0f, floorHeight, &modelInstance);
}

// A negative or too large state number is ignored, and the enemy keeps the motion it has.
void CBasicEnemy::playMotionState(int state) {
    if (state < 0 || !hasModel() || !modelInstance.getMotionList()) return;
    if (state >= modelInstance.getMotionList()->stateCount) return;
    modelInstance.setDesiredState(state, 1);
}

void CBasicEnemy::process(float dt) {
    if (!updateCommon(dt)) {
        active = 0;
        return;
    }
    active = 1;
    advanceMotion(dt);
    // A walk goal takes precedence: while processWalkTo reports one, aiStates.update and
    // stateTable do not run, so AI delays stand still and requested states wait.
    if (processWalkTo(dt)) {
        switch (walkState) {
        case 0:
            playMotionState(idleMotion);
            break;
        case 1:
            playMotionState(walkMotion);
            break;
        case 2:
            playMotionState(runMotion);
            break;
        case 3:
            playMotionState(noGoalMotion);
            break;
        default:
            playMotionState(idleMotion);
            break;
        }
    } else {
        aiStates.update(dt);
        stateTable(dt, 1);
    }
    moveStep(dt);
    if (FadeState) {
        FadeTimer -= dt;
        // A fade time of 0 or less has no course to follow: it ends at once.
        if (FadeTimer <= 0.0f || FadeTime <= 0.0f) {
            FadeState = 0;
            FadeVal = FadeEnd;
        } else {
            // FadeTimer counts down, so the share done is the time already used. Fading from 1 to
            // 0 over 2 seconds with 0.5 left gives 1 + 0.75 x -1 = 0.25.
            FadeVal = std::clamp(FadeStart + ((FadeTime - FadeTimer) / FadeTime) * (FadeEnd - FadeStart),
                                 0.0f, 1.0f);
        }
    }
    // takeHit sets hitReactionTime back to 0, so a new hit during a stun makes it last a full
    // duration again.
    if (stunned) {
        hitReactionTime += dt;
        if (hitReactionTime > hitReactionDuration) {
            stunned = 0;
            hitReactionTime = 0.0f;
        }
    }
    updatePhantomEyes(dt);
    thinkExtra(dt);
}

// Plays dt x speed of motion and gathers the root motion that moveStep uses later in the same
// frame. rootMotion is cleared even without a model, so the last frame's movement is not applied
// twice.
void CBasicEnemy::advanceMotion(float dt) {
    modelInstance.rootMotion = CVector(0, 0, 0);
    if (hasModel() && modelInstance.getMotionList()) {
        float remaining = dt * speed;
        // One frame can cross several motion events, so the loop goes on with the time that
        // advance leaves in remaining. The cap on passes ends the frame's work even if that time
        // does not run out.
        for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f; ++pass) {
            const int signal = modelInstance.advance(&remaining);
            // Signals 1 to 99 are events and those above 100 go to handleMotionSignal; 0, negative
            // values and exactly 100 are dropped.
            if (signal > 0 && signal < 100)
                handleMotionEvent(signal);
            else if (signal > 100)
                handleMotionSignal(signal);
        }
    }
    // The base class has to be named because this class's own moveStep method hides the field.
    CCharacter::moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed * turnFactor);
}

void CBasicEnemy::moveStep(float dt) {
    lastMove = CVector(0, 0, 0);
    if (isInMotion()) {
        // lastMove is taken before applyGravity, and the move is worked out again after it, so
        // that a change gravity makes to speedVector counts in this frame's movement but not in
        // lastMove.
        lastMove = speedVector * dt + pendingMove + modelInstance.rootMotion;
        applyGravity(dt);
        const CVector move = speedVector * dt + pendingMove + modelInstance.rootMotion;
        // The pending move is used once. While isInMotion answers no it is kept for a later frame.
        pendingMove = CVector(0, 0, 0);
        modelInstance.rootMotion = CVector(0, 0, 0);
        moveWithCollision(move);
    }
    applyPendingTurn();
    if (hasModel() && modelInstance.getMotionList()) {
        modelInstance.applyMotion();
        // The hit reaction is blended over the pose that applyMotion has just set, so it must come
        // after it. At 0.25 of 0.5 seconds a motion of 12 frames shows frame 6. The test of the
        // duration also keeps the division from a zero.
        if (hitReactionEnabled && stunned && getDeathState() == 0 && hitReactionDuration > 0.0f)
            modelInstance.blendMotionFrame(hitReactionMotion,
                                           static_cast<float>(hitReactionFrames) *
                                               (hitReactionTime / hitReactionDuration),
                                           0.99f, spineBone, constantBoneWeight);
    }
    lookTarget = victim.get();
    updateLookAt(dt, !lookAtTarget.get() && !victim.get());
    animate(dt);
}

void CBasicEnemy::handleMotionSignal(int signal) {
    if (signal == 7000 && signalSound[0]) playSfx(signalSound);
}

// Takes the damage off here and passes the hit to CEnemy only if the enemy survives. Returns 1 for
// a killing hit, 0 for one that invulnerability stops, and otherwise the answer of CEnemy.
int CBasicEnemy::takeHit(SDamageInfo* damage) {
    // kill deals exactly 9999: it gets through.
    if (invulnerableFlag && damage->amount != 9999.0f) {
        gEventList.runScript("ShotInvulnerable");
        return 0;
    }
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        if (deathSound[0]) playSfx(deathSound);
        hitPoints = 0.0f;
        // This is only a request: getDeathState goes on answering 0 until the state machine
        // applies it.
        aiStates.requestState("Death");
        return 1;
    }
    const int answer = CEnemy::takeHit(damage);
    // The first test keeps a hit without an attacker from matching an empty victim.
    if (damage->attackerCarrier.get() && damage->attackerCarrier == victim.get()) lookTimer = MadTimer;
    hitReactionTime = 0.0f;
    // A draw of 0.2 or less starts no stun, but it does not end one that is running either.
    if (randomUnit() > 0.2f) stunned = 1;
    // The handle of the last hurt sound is tested so that quick hits do not pile up cries.
    if (hurtSound[0] && !gSound.isSfxPlaying(hurtSoundHandle)) hurtSoundHandle = playSfx(hurtSound);
    return answer;
}

int CBasicEnemy::getDeathState() {
    return aiStates.isInState("Death") ? 1 : 0;
}

// The answer depends on the other enemy's allegiance and not on this one's, so two enemies can
// judge each other differently. An actor that is not a basic enemy is a foe, allegiance 0 is not,
// and allegiance 1 is a foe except to a CDog.
int CBasicEnemy::isFoe(CVantorActor* other) {
    if (other == this) return 0;
    CBasicEnemy* enemy = asBasicEnemy(other);
    if (!enemy) return 1;
    if (enemy->allegiance == 0) return 0;
    if (enemy->allegiance == 1) return isActorOfTypeHash(this, kDogHash) ? 0 : 1;
    return 1;
}

// A stunned enemy cannot land a blow. The strike is tested at the bone's origin in the world, so
// the result depends on the pose at the time of the call.
int CBasicEnemy::strikeWithBone(float amount, int bone, float margin) {
    if (stunned) return 0;
    SDamageInfo damage;
    damage.amount = amount;
    damage.attacker = this;
    damage.attackerCarrier = this;
    return hitVictimAtPoint(boneToWorld(bone, CVector(0, 0, 0)), margin, &damage);
}

// Only stores the course; startFade sets it going. process reads these values each frame, so
// calling this during a fade changes the running one.
void CBasicEnemy::setFade(float start, float end, float seconds) {
    FadeStart = start;
    FadeEnd = end;
    FadeTime = seconds;
}

// drawSecondPass moves the body from render to renderSecondPass. process does not clear it when
// the fade ends, so the enemy goes on being drawn there at its final FadeVal.
void CBasicEnemy::startFade() {
    FadeState = 0;
    drawSecondPass = 1;
    FadeTimer = FadeTime;
    FadeVal = FadeStart;
    FadeState = 1;
}

void CBasicEnemy::resetInitialPos() {
    initialPosition = position;
    initialSet = setIndex;
}

void CBasicEnemy::stateText(char* text, int size) {
    const char* state = aiStates.getCurrentStateName();
    const char* motion =
        hasModel() && modelInstance.getMotionList() ? modelInstance.getCurrentMotion()->name : "";
    std::snprintf(text, static_cast<size_t>(size), "(%s)\n%s:[%s] (%0.2f)", name, state ? state : "", motion,
                  static_cast<double>(FadeVal));
}

// Places the text one unit above the head bone. The point is brought into the object's own frame
// first because transformObjectPoint expects it there.
void CBasicEnemy::drawStateText() {
    if (headBone < 0 || !hasModel()) return;
    const CVector above = boneToWorld(headBone, CVector(0, 0, 0)) + CVector(0, 1.0f, 0);
    int32_t point[3];
    worldToLocal(above).toFixed(point);
    pushTransform();
    SRenderVertex vertex{};
    const uint32_t clip = transformObjectPoint(&vertex, point);
    popTransform();
    // A point behind the eye has no usable screen position, so this test comes before screenX and
    // screenY are read.
    if ((clip & kClipBehind) || vertex.z <= 0) return;
    char text[160];
    stateText(text, sizeof text);
    int y = vertex.screenY >> 16;
    // strtok cuts the local buffer at the line break that stateText writes, and the second line
    // lands 11 pixels lower.
    for (char* line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n"), y += 11)
        drawString2D(line, vertex.screenX >> 16, y);
}

int CBasicEnemy::render() {
    int drawn = 0;
    if (!drawSecondPass) drawn = CCharacter::render();
    if (!gRenderer->isShadowMode() && gGameHook && gGameHook->DebugStateDisplay) drawStateText();
    return drawn;
}

int CBasicEnemy::renderSecondPass() {
    if (!drawSecondPass) return 0;
    // FadeVal of 0.5 gives a shade of 32767. The cloths carry their own opacity and need the same
    // value, or they would not fade with the body.
    gRenderer->setShade(static_cast<int32_t>(FadeVal * 65535.0f));
    for (int i = 0; i < clothList.count; ++i)
        if (clothList.cloths[i]) clothList.cloths[i]->opacity = FadeVal;
    return CCharacter::renderSecondPass();
}

// Loading and saving go through the same calls, so their order and names must stay as they are for
// existing data. The version is copied before CEnemy::archive runs, so the tests below do not
// depend on what that call leaves in loadedVersion.
void CBasicEnemy::archive() {
    const int version = loadedVersion;
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "MotionState");
    propVector(&initialPosition, "initialPosition");
    const bool loading = propertyMode() == ePropLoad;
    if (version >= 2) {
        // States are saved by name, so their numbers may change without spoiling saved data.
        char state[kAIStateNameSize + 64] = "";
        char initial[kAIStateNameSize + 64] = "";
        if (!loading) {
            const char* current = aiStates.getCurrentStateName();
            const char* first = aiStates.getInitialStateName();
            std::snprintf(state, sizeof state, "%s", current ? current : "");
            std::snprintf(initial, sizeof initial, "%s", first ? first : "");
        }
        propString(state, sizeof state, "AIState");
        propString(initial, sizeof initial, "InitialAIState");
        if (loading) {
            // A name that names no state keeps the state the constructor chose.
            if (!aiStates.requestState(state) && gConsole)
                gConsole->printf("%s: no AI state %s\n", name, state);
            if (!aiStates.setInitialState(initial) && gConsole)
                gConsole->printf("%s: no AI state %s\n", name, initial);
        }
        propFloat(&AlertDistance, "AlertDistance");
    }
    if (version >= 3) {
        propFloat(&GiveupDistance, "GiveupDistance");
        propFloat(&MadTimer, "MadTimer");
    }
    if (version >= 4) {
        propActorRef(&PatrolGoal, "PatrolGoal");
        propActorRef(&PatrolNext, "PatrolNext");
        propInt(&PatrolDirection, "PatrolDirection");
    }
    if (version >= 5) propInt(&AnimationState, "AnimationState");
    // These two strings reach no member; the calls keep the properties in their place in the
    // format.
    if (version >= 6) {
        char dummy[32] = "Dummy";
        propString(dummy, sizeof dummy, "Dummy");
    }
    if (version >= 7) {
        char dummy[32] = "DummyVal";
        propString(dummy, sizeof dummy, "Dummy1");
    }
    if (version >= 8) {
        propInt(&FadeDirection, "FadeDirection");
        propInt(&FadeState, "FadeState");
        propFloat(&FadeStart, "FadeStart");
        propFloat(&FadeEnd, "FadeEnd");
        propFloat(&FadeVal, "FadeVal");
        propFloat(&FadeTime, "FadeTime");
        propFloat(&FadeTimer, "FadeTimer");
    }
    if (version >= 9) {
        // Saving writes the number of transitions and loading replaces it with the stored one,
        // which is checked before it drives the loop.
        int count = aiStates.getTransitionCount();
        propInt(&count, "RefStateCount");
        if (count < 0 || count > kMaxAITransitions) propertyFormatError("RefStateCount", "Integer");
        for (int i = 0; i < count; ++i) {
            char transition[kAITransitionNameSize + 64] = "";
            char target[kAIStateNameSize + 64] = "";
            if (!loading) {
                std::snprintf(transition, sizeof transition, "%s", aiStates.getTransitionName(i));
                std::snprintf(target, sizeof target, "%s", aiStates.getTransitionTargetName(i));
            }
            propString(transition, sizeof transition, "RefStateIdentifier");
            propString(target, sizeof target, "RefState");
            // The target is looked up by name, so a transition to a state that is not declared is
            // left out.
            if (loading) aiStates.addTransition(transition, target);
        }
    }
    if (version >= 10) propInt(&CanBurn, "CanBurn");
}
