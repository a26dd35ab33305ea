/*
 * Runs a crawling monster from one per-frame method. process advances the motion, chooses the next
 * motion state from the victim's distance and bearing, keeps the crawling sound in step with that
 * state, then moves and poses the body. An attack takes two steps: process requests state 2, and
 * the blob leaves later, when a motion raises signal 100 and spit runs. takeHit works from outside
 * this loop, requesting states 3 or 4 and sharing the two sound handles with process. attackDelay
 * limits the attacks that process may request.
 */
#include "core/enemies/larva.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/math/approx.h"
#include "core/math/random.h"
#include "core/sound/sound.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CLarva, CEnemy, 2)

namespace kit = monster_kit;

namespace {
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr float kBlobGravity = 32.0f; // as for every particle

// A sound name with the size word in it, bounded by the buffer.
void sizedName(char (&out)[64], const char* pattern, float size) {
    // The pattern must hold exactly one %s. Size 0.5 turns "l%s-die?.wav" into "lmed-die?.wav".
    std::snprintf(out, sizeof out, pattern, CLarva::sizeWord(size));
}

// The distance to the point by the square-root estimate.
float distanceTo(const CLarva* larva, const CVector& point) {
    const CVector d = point - larva->position;
    return approxSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// How far the point lies off the larva's heading, in radians.
float offHeading(const CLarva* larva, const CVector& point) {
    const CVector local = larva->worldToLocal(point);
    // Zero is dead ahead on the local z axis and pi is straight behind; fabs folds left and right
    // together. Height plays no part.
    return std::fabs(std::atan2(local.x, local.z));
}
} // namespace

CLarva::CLarva() {
    modelInstance.setModelName("worm.dfm");
    floorProbe = 0.25f;
    radius = 0.5f;
    bloodKind = 1;
    hitPoints = 15.0f;
    turnRate = 3.14159265f / 4.0f;
    activityHeight = 20.0f;
    activityRadius = 100.0f;
}

CLarva::~CLarva() {
    kit::stopSound(voiceSound);
    kit::stopSound(slimeSound);
}

void CLarva::setup() {
    if (hasModel()) modelInstance.preCache();
    CEnemy::setup();
    voiceSound = slimeSound = 0;
    // A random first delay keeps larvae set up together from attacking in step.
    attackDelay = randomFloat(0.0f, 30.0f);
}

void CLarva::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (loadedVersion < 2) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

int CLarva::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = modelInstance.getBonePosition(0);
    return 1;
}

const char* CLarva::sizeWord(float size) {
    if (size < 0.3f) return "sml";
    if (size < 0.7f) return "med";
    return "big";
}

float CLarva::spitSpeed(float r, float dy) {
    const float angle = 30.0f * kDegree;
    const float c = std::cos(angle);
    // From dy = r tan a - g r^2 / (2 v^2 cos^2 a), solved for v. With r = 10 and dy = 0 the
    // denominator is 1.5 * 5.77 = 8.66, so v = sqrt(3200 / 8.66), about 19.2.
    const float denominator = 2.0f * c * c * (r * std::tan(angle) - dy);
    // A point on or above the 30 degree line is out of reach: r = 3 rises only 1.73, so dy = 2
    // gives 0. The negated test also catches NaN.
    if (!(denominator > 0.0f)) return 0.0f;
    return std::sqrt(kBlobGravity * r * r / denominator);
}

void CLarva::spit() {
    CVantorActor* target = victim.get();
    if (!target) return;
    const CVector launch = localToWorld(CVector(0, 0.5f, 1.0f));
    CVector aim = target->position + CVector(0, 2.0f, 0);
    aim.x += randomFloat(-2.0f, 2.0f);
    aim.z += randomFloat(-2.0f, 2.0f);
    const float dx = aim.x - launch.x, dz = aim.z - launch.z;
    const float r = std::sqrt(dx * dx + dz * dz);
    const float v = spitSpeed(r, aim.y - launch.y);
    // Besides an unreachable aim this stops r = 0, which would divide by zero below.
    if (!(v > 0.0f) || !(r > 0.0f)) return;
    const float angle = 30.0f * kDegree;
    const CVector velocity(dx / r * v * std::cos(angle), v * std::sin(angle), dz / r * v * std::cos(angle));
    spawnFireball(launch, &velocity, 2, 0);
    playSfx("larva-blow1.wav");
}

void CLarva::process(float dt) {
    if (!updateCommon(dt)) return;
    pendingMove = CVector(0, 0, 0);
    // spit looks up the victim again, since it may have gone after the attack was requested.
    kit::advanceMotion(this, dt, [this](int signal) {
        if (signal == 100) spit();
    });
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    const int walkMode = kit::scriptedWalk(this, dt);
    // A negative mode leaves the choice to the switch below. During a scripted walk no attack is
    // requested.
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    } else {
        switch (kit::currentState(this)) {
        case 0: {
            lookForHero(dt);
            CVantorActor* target = victim.get();
            if (!target) {
                if (patrol(dt)) kit::wantState(this, 1);
                break;
            }
            const float d = distanceTo(this, target->position);
            // Standing is kept only within 12 units and 22.5 degrees of the victim; there the
            // larva waits for attackDelay to run out. Otherwise it crawls.
            if (offHeading(this, target->position) >= 22.5f * kDegree || d > 12.0f) {
                kit::wantState(this, 1);
            } else if (attackDelay <= 0.0f) {
                kit::wantState(this, 2);
                attackDelay = randomFloat(15.0f, 30.0f);
            }
            break;
        }
        case 1: {
            lookForHero(dt);
            CVantorActor* target = victim.get();
            if (!target) {
                if (!patrol(dt)) kit::wantState(this, 0);
                break;
            }
            const int r = walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 20.0f), 0.5f,
                                      10.0f * kDegree);
            // With no way to the victim it stands, and case 0 decides afresh on a later frame.
            if (r == -1) {
                if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
                kit::wantState(this, 0);
                break;
            }
            const float d = distanceTo(this, target->position);
            // An attack out of the crawl also needs guardDistance, and costs a fixed delay of 6
            // instead of the 15 to 30 of one made standing.
            if (attackDelay <= 0.0f && d < guardDistance &&
                offHeading(this, target->position) < 22.5f * kDegree) {
                kit::wantState(this, 2);
                attackDelay = 6.0f;
            }
            break;
        }
        case 5:
            kit::poolOnce(this, bloodKind);
            break;
        // States 2, 3 and 4 land here, so the switch never cuts an attack, a pain motion or a
        // death short.
        default:
            break;
        }
    }
    kit::countAttackDelay(this, dt);
    if (kit::currentState(this) == 1) {
        if (!slimeSound || !gSound.isSfxPlaying(slimeSound)) {
            char sfx[64];
            // The * factor falls with size, about 0.96 at size 0.3 and 0.87 at size 1, and varies
            // by one percent each time the sound starts.
            std::snprintf(sfx, sizeof sfx, "slime.wav @%f *%f", static_cast<double>(sizeScale),
                          static_cast<double>(randomFloat(0.99f, 1.01f) * std::exp2(-0.2f * sizeScale)));
            slimeSound = playSfxFollow(sfx);
        }
    } else {
        kit::stopSound(slimeSound);
    }
    kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

int CLarva::takeHit(SDamageInfo* damage) {
    char sfx[64];
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        kit::stopSound(slimeSound);
        if (!voiceSound || !gSound.isSfxPlaying(voiceSound)) {
            sizedName(sfx, "l%s-shot?.wav", sizeScale);
            voiceSound = playSfx(sfx);
        }
        kit::wantState(this, 3);
    } else {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // A further hit on a dying body must not start the death motion again.
        if (state != 4 && state != 5) kit::wantState(this, 4);
        kit::stopSound(voiceSound);
        kit::stopSound(slimeSound);
        sizedName(sfx, "l%s-die?.wav", sizeScale);
        voiceSound = playSfx(sfx);
    }
    // hitPoint is in the larva's own space, hence the conversion.
    gGore.sprayBlood(localToWorld(damage->hitPoint), nullptr, 10, bloodKind);
    return CEnemy::takeHit(damage);
}
