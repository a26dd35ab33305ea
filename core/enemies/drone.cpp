/*
 * Each frame plays the drone's motion, chooses a state, and then updates the sounds, gravity, turn
 * and pose. State 0 waits, 1 walks on patrol or after the hero, and 2 strikes; takeHit() sends it
 * to 3, 4 or 5 when hurt and to 7 when its hit points run out. process() and takeHit() share the
 * three sound handles, so either can stop what the other has started.
 */
#include "core/enemies/drone.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/enemies/monster_kit.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"

IMPLEMENT_ACTOR_TYPE(CDrone, CEnemy, 2)

namespace kit = monster_kit;

namespace {
constexpr float kDegree = 3.14159265f / 180.0f;
} // namespace

CDrone::CDrone() {
    modelInstance.setModelName("drone.dfm");
    floorProbe = 0.75f;
    radius = 1.5f;
    bloodKind = 1;
    hitPoints = 75.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

void CDrone::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        limbBones[0] = modelInstance.getSkeleton()->findBone("Bipn04", 1);
        limbBones[1] = modelInstance.getSkeleton()->findBone("Bipn09", 1);
    }
    CEnemy::setup();
    hurtSound = slimeSound = attackSound = 0;
}

void CDrone::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (loadedVersion < 2) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

int CDrone::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = modelInstance.getBonePosition(0);
    return 1;
}

void CDrone::process(float dt) {
    if (!updateCommon(dt)) {
        // The walk loop further down is not reached on this path, so its sound has to be ended
        // here.
        kit::stopSound(slimeSound);
        return;
    }
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    const int state = kit::currentState(this);
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    } else {
        switch (state) {
        case 0:
            if (patrol(dt)) {
                kit::wantState(this, 1);
            } else {
                lookForHero(dt);
                if (victim.get()) kit::wantState(this, 1);
            }
            break;
        case 1: {
            lookForHero(dt);
            CVantorActor* target = victim.get();
            if (!target) {
                // Having lost its target, the drone keeps walking while it has a patrol to follow
                // and stops otherwise.
                if (!patrol(dt)) kit::wantState(this, 0);
                break;
            }
            const int r = walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 3.0f), 0.5f,
                                      10.0f * kDegree);
            if (r == -1) {
                if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
                // -1 is a failed walk and ends the chase. On arrival, result 1, it strikes only
                // when the delay has run out, and stays in state 1 until then.
                kit::wantState(this, 0);
            } else if (r == 1 && attackDelay <= 0.0f) {
                kit::wantState(this, 2);
                attackDelay = 1.0f;
                kit::playUnlessPlaying(this, attackSound, "drone-attack?.wav");
            }
            break;
        }
        case 2:
            // Both limbs are tested on each frame of the strike, each with its own draw from 10 to
            // 15.
            for (int bone : limbBones)
                kit::strikeAtBone(this, bone, CVector(0, 0, 0), 0.4f, randomFloat(10.0f, 15.0f));
            break;
        case 8:
            kit::poolOnce(this, 1);
            break;
        case 9:
            // State 9 is held in the air and gives way to 10 on the first frame on the ground.
            if (onGround) kit::wantState(this, 10);
            break;
        default:
            break;
        }
    }
    kit::countAttackDelay(this, dt);
    // Asks for the current state again, because the switch above may have started or ended the
    // walk in this frame.
    kit::walkLoop(this, slimeSound, "slime.wav", kit::currentState(this) == 1, 50.0f);
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

int CDrone::takeHit(SDamageInfo* damage) {
    kit::stopSound(attackSound);
    kit::stopSound(slimeSound);
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        kit::playUnlessPlaying(this, hurtSound, "drone-hurt?.wav");
        // No state is exempt, so a hit also breaks off a strike; its sound was stopped above.
        kit::wantState(this, randomInt(3, 5));
    } else {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // A drone already in state 7 or 8 does not start dying again.
        if (state != 7 && state != 8) kit::wantState(this, 7);
        kit::stopSound(hurtSound);
        kit::stopSound(slimeSound);
        // The death sound is kept in hurtSound, so another hit on the dead drone stops it before
        // starting a new one.
        hurtSound = playSfx("drone-die?.wav");
    }
    return CEnemy::takeHit(damage);
}
