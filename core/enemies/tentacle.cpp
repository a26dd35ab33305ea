/*
 * Runs a rooted monster from its motion states: 0 rests and looks for a victim, 2 stands risen and
 * turns to it, 6 lashes out. process() advances the motion first, so signal 100, which seizes, and
 * signal 101, which marks the held victim with wasCreated 2, act before the state is looked at.
 * seize() records the victim's place in the tip's frame; pushedBy() then carries the victim along
 * from that record, holdBlend and the tip's present pose. Transforms are multiplied child first,
 * then parent.
 */
#include "core/enemies/tentacle.h"

#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/gore/gore.h"
#include "core/items/grave.h"
#include "core/math/quaternion.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CTentacle, CEnemy, 2)

namespace kit = monster_kit;

// Shared by all tentacles and written again by each set-up, so their models must number these four
// bones alike; -1 until the first set-up with a model.
int CTentacle::tipBones[CTentacle::kTipBones] = {-1, -1, -1, -1};

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
const char* const kTipBoneNames[CTentacle::kTipBones] = {"bipp02", "bipp05", "bipp06", "bipp09"};

CXForm actorXForm(const CVantorActor* actor) {
    CXForm xf;
    xformFromAngles(xf, actor->position, actor->orient);
    return xf;
}
} // namespace

CTentacle::CTentacle() {
    modelInstance.setModelName("tentacle.dfm");
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

void CTentacle::setup() {
    if (hasModel()) modelInstance.preCache();
    CEnemy::setup();
    if (hasModel())
        for (int i = 0; i < kTipBones; ++i)
            tipBones[i] = modelInstance.getSkeleton()->findBone(kTipBoneNames[i], 1);
}

void CTentacle::archive() {
    CEnemy::archive();
    propDeformableModel(&modelInstance, "modelName");
    // Only blocks older than version 2 hold guardDistance at this place; the order of these calls
    // is the order in the block.
    if (loadedVersion < 2) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
    propPartStatus(&modelInstance, "partStatus");
    propActorRef(&graveActor, "graveActor");
}

// While the motion named "wait" plays, in any case of letters, the tentacle is dormant whatever
// the base class says, and render() then draws nothing.
int CTentacle::isDormant() {
    if (hasModel() && modelInstance.getCurrentMotion() &&
        strcasecmp(modelInstance.getCurrentMotion()->name, "wait") == 0)
        return 1;
    return CEnemy::isDormant();
}

int CTentacle::render() {
    if (isDormant()) return 0;
    return CEnemy::render();
}

CXForm CTentacle::tipXForm() const {
    const CXForm* m = modelInstance.boneMatrices;
    return interpolateXForm(interpolateXForm(m[tipBones[0]], m[tipBones[1]], 0.5f),
                            interpolateXForm(m[tipBones[2]], m[tipBones[3]], 0.5f), 0.5f);
}

CXForm CTentacle::worldXForm() const {
    return actorXForm(this);
}

// Takes the first match in list order, not the nearest, and leaves the old victim in place when
// nothing matches.
bool CTentacle::findVictim(const char* classes) {
    for (int i = 0; i < gSet->characters.count; ++i) {
        CVantorActor* actor = gSet->characters.actors[i];
        if (actor == this || !isActorOfClassName(actor, classes)) continue;
        const CVector d = actor->position - position;
        // A target 4 away on the ground and 3 higher counts as sqrt(16 + 81), about 9.8, so height
        // puts a target out of reach sooner than ground distance does.
        if (std::sqrt(d.x * d.x + 9.0f * d.y * d.y + d.z * d.z) < guardDistance) {
            victim = actor;
            return true;
        }
    }
    return false;
}

// Answers only the character this tentacle is holding; any other pusher gets 0 and is not moved.
int CTentacle::pushedBy(CVantorActor* pusher, const CVector&) {
    CCharacter* held = asCharacter(victim.get());
    if (!pusher || pusher != held || held->getGrabber() != this) return 0;
    // Victim to tip, tip to model, model to world: the victim follows the tip as the motion swings
    // it, while holdBlend slides it from where it was seized to the tip's origin.
    const CXForm world = multiplyXForm(
        multiplyXForm(interpolateXForm(holdStart, holdEnd, holdBlend), tipXForm()), worldXForm());
    held->position = getXFormTranslation(world);
    CMatrix rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.m[r * 3 + c] = world.r(r, c);
    held->setOrientation(rotation.toEulerAngles());
    return 1;
}

void CTentacle::seize() {
    CCharacter* target = asCharacter(victim.get());
    if (!target || target->getGrabber() || !hasModel()) return;
    // The motion has just been advanced, so the bone matrices are built anew before the tip is
    // read from them.
    modelInstance.buildBoneMatrices();
    const CXForm tipWorld = multiplyXForm(tipXForm(), worldXForm());
    const CVector tip = getXFormTranslation(tipWorld);
    if (std::fabs(target->position.y - tip.y) > 6.0f || kit::groundDistance(target->position, tip) > 4.0f)
        return;
    // The target may refuse the grab; the hold values are changed only after it has accepted.
    if (!target->startGettingGrabbed(this, 1)) return;
    holdBlend = 0.0f;
    // The target's pose times the inverse of the tip's: multiplied by the tip again in pushedBy(),
    // it gives back the pose at the grab, so the victim does not jump at holdBlend 0.
    holdStart = multiplyXForm(actorXForm(target), inverse(tipWorld));
    holdEnd = holdStart;
    xformClearTranslation(holdEnd);
    for (int i = 0; i < 70; ++i) {
        const CVector v{randomFloat(-7.0f, 7.0f), randomFloat(-1.0f, 15.0f), randomFloat(-7.0f, 7.0f)};
        gGore.spawnBloodParticle(tip, &v, target->bloodKind);
    }
}

void CTentacle::turnToVictim(float rate, float dt) {
    CVantorActor* target = victim.get();
    if (!target) return;
    const CVector local = worldToLocal(target->position);
    const float off = std::atan2(local.x, local.z);
    const float step = rate * dt;
    orient.y = wrapAngle(orient.y + std::clamp(off, -step, step));
    updateOrientation();
}

void CTentacle::process(float dt) {
    if (!updateCommon(dt)) return;
    kit::advanceMotion(this, dt, [this](int signal) {
        if (signal == 100) {
            seize();
        } else if (signal == 101) {
            CCharacter* held = asCharacter(victim.get());
            if (held && held->getGrabber() == this) held->wasCreated = 2;
        }
    });
    switch (kit::currentState(this)) {
    case 0:
        upTimer = 0.0f;
        if (restTimer > 0.0f) restTimer -= dt;
        if (restTimer <= 0.0f) {
            // With a grave still linked, enemies do not wake the tentacle. The first rise starts
            // the grave and drops the link, so later rises accept enemies as well.
            auto* grave = static_cast<CGrave*>(asActorOfType(graveActor.get(), CGrave::actorType.hash));
            if (!grave) {
                if (findVictim("CEnemy CHero CNPC")) {
                    kit::wantState(this, 2);
                    restTimer = 0.0f;
                }
            } else if (findVictim("CHero CNPC")) {
                kit::wantState(this, 2);
                restTimer = 0.0f;
                grave->start();
                graveActor = ActorRef();
            }
        }
        break;
    case 2:
        upTimer += dt;
        // upTimer grows only in state 2 and is cleared in state 0. After 25 seconds there the
        // tentacle goes down and rests for 25 more.
        if (upTimer < 25.0f) {
            lookForHero(dt);
            CVantorActor* target = victim.get();
            if (!target) break;
            turnToVictim(kPi / 4.0f, dt);
            if (upTimer > 5.0f) {
                const CVector local = worldToLocal(target->position);
                const float flat = kit::groundDistance(target->position, position);
                // The lash needs the victim within 10 degrees of straight ahead, at most 4 higher
                // or lower, and in the ring between 7 and 12 on the ground.
                if (std::fabs(std::atan2(local.x, local.z)) <= 10.0f * kDegree &&
                    std::fabs(target->position.y - position.y) <= 4.0f && flat > 7.0f && flat < 12.0f) {
                    kit::wantState(this, 6);
                    restTimer = 25.0f;
                }
            }
        } else {
            kit::wantState(this, 0);
            restTimer = 25.0f;
        }
        break;
    case 6: {
        CCharacter* target = asCharacter(victim.get());
        if (target && target->getDeathState() < 1 && !target->getGrabber()) turnToVictim(kPi / 3.0f, dt);
        break;
    }
    default:
        break;
    }
    // The slide takes half a second: a dt of 0.1 adds 0.2. The value then stays at 1 until the
    // next seizure sets it to 0.
    holdBlend = std::min(holdBlend + dt / 0.5f, 1.0f);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}
