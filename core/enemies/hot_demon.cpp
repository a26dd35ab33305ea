/*
 * Runs a monster whose motion states come in a ground set and an air set, choosing its behaviour
 * from the current state and the distance to its victim. Each step, process() advances the motion,
 * which can raise events, then lets either a scripted walk or think() request the next state, and
 * afterwards moves, turns and poses the body. takeHit() works outside that step and requests the
 * hurt and dying states through the same kit::wantState(). setup() has to find the bones before
 * target points or claw strikes can be computed.
 */
#include "core/enemies/hot_demon.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/game_state.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CHotDemon, CEnemy, 1)

namespace kit = monster_kit;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

// Same order as EBone, since setup() stores the index found for entry i in bones[i].
const char* const kBoneNames[CHotDemon::kBones] = {"Bip01 Head",       "Bip01 L ForeArm",  "Bip01 R ForeArm",
                                                   "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
                                                   "Bip01 R Foot",     "Bip01 L Hand",     "Bip01 R Hand",
                                                   "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};

// Whether the victim lies within pi/6 of the heading.
bool facing(const CEnemy* body, const CVantorActor* victim) {
    const CVector d = victim->position - body->position;
    // The bearing is measured from +z towards +x, and wrapAngle() keeps a difference across the pi
    // seam small. At heading 0, an offset of x 1, z 2 gives about 0.46 rad and passes the 0.52
    // limit, while x 1, z 1 gives 0.79 and fails. Height plays no part.
    return std::fabs(wrapAngle(std::atan2(d.x, d.z) - body->orient.y)) < kPi / 6.0f;
}

} // namespace

int CHotDemon::bones[CHotDemon::kBones] = {};

CHotDemon::CHotDemon() {
    modelInstance.setModelName("hotdemon.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CHotDemon::~CHotDemon() {
    kit::stopSound(attackSound);
    kit::stopSound(hurtSound);
}

void CHotDemon::setup() {
    const char* model = gGameState->nudityFlag ? "hotdemon.dfm" : "hotdemonx.dfm";
    if (strcasecmp(modelInstance.getModelName(), model) != 0) {
        // The saved motion name is put aside and written back, so the model swap leaves it as it
        // was whatever setModelName() does to it.
        char motion[sizeof modelInstance.savedMotionName];
        std::memcpy(motion, modelInstance.savedMotionName, sizeof motion);
        modelInstance.setModelName(model);
        std::memcpy(modelInstance.savedMotionName, motion, sizeof motion);
    }
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
    }
    attackSound = 0;
    hurtSound = 0;
}

// The sound handles are not stored, which agrees with setup() zeroing them.
void CHotDemon::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
}

int CHotDemon::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = modelInstance.getBonePosition(bones[bHead]);
    out[1] = modelInstance.getBonePosition(bones[bSpine]);
    out[2] = modelInstance.getBonePosition(bones[bSpine2]);
    return 3;
}

// Goes by the motion state alone, not by hitPoints.
int CHotDemon::getDeathState() {
    const int state = kit::currentState(this);
    if (state == 4 || state == 10) return 1;
    if (state == 5 || state == 11) return 2;
    return 0;
}

void CHotDemon::attackCry() {
    kit::playUnlessPlaying(this, attackSound, "hotdemon-attack.wav");
}

void CHotDemon::process(float dt) {
    if (!updateCommon(dt)) return;
    // Cleared before the motion advances, so that no root motion left from the last step reaches
    // moveStep.
    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    CCharacter::moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);
    // Read after advanceMotion(), because a signal handled there may have changed the state.
    const int state = kit::currentState(this);
    // A negative result leaves the decision to think(); modes 1 and 2 ask for walking, other modes
    // for standing.
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        think(state, dt);
    kit::countAttackDelay(this, dt);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

void CHotDemon::think(int state, float dt) {
    switch (state) {
    case 0:
    case 6: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            if (patrol(dt)) kit::wantState(this, 1);
            break;
        }
        const float d = (target->position - position).length();
        if (d < 2.0f && facing(this, target)) {
            kit::wantState(this, state == 0 ? 2 : 8);
            attackCry();
        }
        // Picks walking or flight by distance: with a guardDistance of 20, a victim at 6 gets
        // state 1 and one at 14 gets state 7. Clearing attackDelay lets the chase strike as soon
        // as it is in reach.
        if (d < guardDistance) {
            kit::wantState(this, d < 10.0f ? 1 : 7);
            attackDelay = 0.0f;
        }
        break;
    }
    case 1:
    case 7:
    case 15: {
        lookForHero(dt);
        CCharacter* target = asCharacter(victim.get());
        if (!target) {
            if (patrol(dt))
                kit::wantState(this, 1);
            else
                kit::wantState(this, state == 1 ? 0 : 6);
            break;
        }
        // moveStep was already taken from this in process(), so clearing it here does not cancel
        // the forward step.
        modelInstance.rootMotion = CVector(0, 0, 0);
        if (walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 2.0f), 0.5f, 10.0f * kDegree) ==
            -1)
            break;
        const float h = kit::groundDistance(target->position, position);
        // Flight starts beyond 10, but with a victim present nothing in this branch asks for state
        // 1 again, so a flying demon stays in the air as it closes in.
        if (h > 10.0f && state != 7) {
            attackDelay = 0.0f;
            kit::wantState(this, 7);
        }
        // Reach is measured on the ground plane here. Setting the delay to 2 keeps the next claw
        // from following at once.
        if (h <= 2.0f && attackDelay <= 0.0f && facing(this, target)) {
            kit::wantState(this, state == 7 ? 8 : 2);
            attackCry();
            attackDelay = 2.0f;
        }
        if (h > guardDistance) {
            kit::wantState(this, state == 7 ? 6 : 0);
            attackDelay = 0.0f;
        }
        break;
    }
    case 2:
    case 8:
        // Done on each step spent in the claw states, at the right hand's present world position
        // and with a fresh damage roll from 7 to 15.
        if (hasModel())
            kit::strikeAtPoint(this, boneToWorld(bones[bRHand], CVector(0, 0, 0)), 0.4f,
                               randomFloat(7.0f, 15.0f), this, this);
        break;
    case 5:
    case 11:
        kit::poolOnce(this, bloodKind);
        break;
    default:
        break;
    }
}

int CHotDemon::takeHit(SDamageInfo* damage) {
    kit::stopSound(attackSound);
    // The doubled amount is written into the damage record, so the base takeHit() below sees it
    // too: 10 becomes 20, and 15 hit points end at 0.
    if (damage->effect == 8) {
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
    }
    hitPoints -= damage->amount;
    const int state = kit::currentState(this);
    if (hitPoints > 0.0f) {
        kit::wantState(this, state >= 6 && state != 15 ? 9 : 3);
        kit::playUnlessPlaying(this, hurtSound, "hotdemon-hurt?.wav");
    } else {
        hitPoints = 0.0f;
        // A demon already dying or dead keeps its state and sound, so further hits do not restart
        // the death.
        if (state != 4 && state != 5 && state != 10 && state != 11) {
            kit::wantState(this, state >= 6 ? 10 : 4);
            // Both cries share one handle; the hurt cry must be stopped before the handle is
            // overwritten, or it could no longer be reached.
            kit::stopSound(hurtSound);
            hurtSound = playSfx("hotdemon-die.wav");
        }
    }
    return CEnemy::takeHit(damage);
}
