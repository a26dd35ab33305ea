/*
 * Drives a small melee monster that chases its victim, then claws it or leaps at it and holds on.
 * The motion itself paces the leap attack: process() advances it, and signals passed to onSignal()
 * decide whether the grab succeeds and when each bite lands. The state logic that follows handles
 * approach, clawing and keeping the rider attached. Imps affect one another through the set's
 * enemy list and the victim they share, while detachable parts decide which attacks, target points
 * and damage factors apply.
 */
#include "core/enemies/imp.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CImp, CEnemy, 1)

namespace kit = monster_kit;

// Shared by the whole class and refilled by each setup(), whereas the part indices are kept per
// imp.
int CImp::bones[CImp::kBones] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {
constexpr float kDegree = 3.14159265f / 180.0f;
// Listed in EPart order, as setup() stores the index of entry i in parts[i].
const char* const kPartNames[CImp::kParts] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                              "rthigh01", "rshin01", "lthigh01", "lshin01",
                                              "ass01",    "torso01", "head01"};
const char* const kBoneNames[CImp::kBones] = {"Bip01 Head",       "Bip01 L Hand",    "Bip01 R Hand",
                                              "Bip01 L ForeArm",  "Bip01 R ForeArm", "Bip01 L UpperArm",
                                              "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",
                                              "Bip01 Spine",      "Bip01 Spine1",    "Bip01 Spine2"};

float distance3(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A zero handle counts as silent without asking the sound system.
bool playing(SfxHandle handle) {
    return handle && gSound.isSfxPlaying(handle);
}
} // namespace

CImp::CImp() {
    modelInstance.setModelName("imp.dfm");
    floorProbe = 0.6f;
    radius = 0.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CImp::~CImp() {
    kit::stopSound(voiceSound);
    kit::stopSound(hurtSound);
}

void CImp::setup() {
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
        for (int i = 0; i < kParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kPartNames[i], 1);
        // Index 0 is the left hand and 1 the right. getCarryObjToBodyXForm() reads the bone from
        // here, so it depends on this having run.
        hands[0].bone = bones[bLHand];
        hands[0].part = parts[eL4Arm];
        hands[1].bone = bones[bRHand];
        hands[1].part = parts[eR4Arm];
    }
    voiceSound = hurtSound = 0;
    // Drawn separately for each imp, so a group set up together does not laugh in step.
    laughTimer = randomFloat(10.0f, 20.0f);
}

void CImp::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
}

int CImp::getTargetPoints(CVector* out) {
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    // Points of lost parts are left out and the rest move up, so a position in the array does not
    // identify a body part. The caller needs room for five and must accept a count of 0.
    int count = 0;
    if (partOn(eHead)) out[count++] = modelInstance.getBonePosition(bones[bHead]);
    if (partOn(eLArm)) out[count++] = modelInstance.getBonePosition(bones[bLUpperArm]);
    if (partOn(eRArm)) out[count++] = modelInstance.getBonePosition(bones[bRUpperArm]);
    if (partOn(eAss)) out[count++] = modelInstance.getBonePosition(bones[bSpine]);
    if (partOn(eTorso)) out[count++] = modelInstance.getBonePosition(bones[bSpine2]);
    return count;
}

int CImp::pushedBy(CVantorActor* pusher, const CVector&) {
    return pusher ? 1 : 0;
}

CXForm CImp::getCarryObjToBodyXForm(int hand) {
    CXForm offset;
    // Each hand has its own offset, and both use the same angles. The offset is then combined with
    // the current bone matrix, so the carried object follows the animation.
    xformFromAngles(offset, hand == 1 ? CVector(0.206f, -0.505f, 0.389f) : CVector(-0.417f, -0.53f, 0.41f),
                    CVector(-0.683f, 0.439f, 0.993f));
    return multiplyXForm(offset, modelInstance.boneMatrices[hands[hand].bone]);
}

void CImp::laughIn(float dt) {
    laughTimer -= dt;
    if (laughTimer >= 0.0f) return;
    // Held at zero while a sound is still playing, so the next call tries again and the laugh
    // comes once the imp is quiet. Only a laugh that starts draws a new wait of 10 to 20.
    laughTimer = 0.0f;
    if (playing(voiceSound) || playing(hurtSound)) return;
    voiceSound = playSfx("imp-laugh?.wav");
    laughTimer = randomFloat(10.0f, 20.0f);
}

void CImp::othersLaugh() {
    for (int i = 0; i < gSet->enemies.count; ++i) {
        CVantorActor* other = gSet->enemies.actors[i];
        // The class check must come before the cast, because the list holds enemies of other types
        // too.
        if (other == this || !isActorOfClassName(other, "CImp")) continue;
        auto* imp = static_cast<CImp*>(other);
        if (imp->victim.get() == victim.get()) kit::wantState(imp, 3);
    }
}

void CImp::onSignal(int signal) {
    CCharacter* target = asCharacter(victim.get());
    // Signal 666 is the moment of the grab and 667 a bite during the ride; other signals go to the
    // common handler.
    if (signal == 666) {
        if (!target || target->getDeathState() != 0 || target->getGrabber() || !target->canBeGrabbed(this)) {
            kit::wantState(this, 0);
            return;
        }
        // The victim must be within 0.8 on the ground plane of a point 2 ahead of the imp, and
        // within 4 in height. A victim 2.5 straight ahead is 0.5 off and passes; one at 3 is 1 off
        // and fails. startGettingGrabbed() is tested last, so a leap that misses never takes hold
        // of the victim.
        const CVector grab = localToWorld(CVector(0, 0, 2.0f));
        if (kit::groundDistance(grab, target->position) > 0.8f ||
            std::fabs(grab.y - target->position.y) > 4.0f || !target->startGettingGrabbed(this, 0)) {
            kit::wantState(this, 0);
            return;
        }
        kit::wantState(this, kRideState);
    } else if (signal == 667) {
        if (!target) {
            kit::wantState(this, 0);
            return;
        }
        SDamageInfo damage;
        damage.amount = randomFloat(5.0f, 10.0f);
        damage.attacker = this;
        target->takeHit(&damage);
        // The blood count is the damage times 0.625, rounded: a bite of 8 gives 5.
        gGore.sprayBlood(boneToWorld(bones[bHead], CVector(0, 0, 0)), nullptr,
                         static_cast<int>(std::lround(damage.amount * 2.5f * 0.25f)), bloodKind);
        // Tested after the damage is dealt, so the bite that kills also releases the body and ends
        // the ride.
        if (target->getDeathState() == 0) {
            playSfx("ghoul-eat-?.wav");
        } else {
            target->stopGettingGrabbed();
            kit::wantState(this, 0);
        }
    } else {
        handleMotionEvent(signal);
    }
}

void CImp::chase(int state, float dt) {
    lookForHero(dt);
    CCharacter* target = asCharacter(victim.get());
    if (!target) {
        kit::wantState(this, patrol(dt) ? 1 : 0);
        return;
    }
    // Somebody already holds the victim, so this imp stops to laugh instead of competing for it.
    if (target->getGrabber()) {
        kit::wantState(this, 3);
        return;
    }
    const int r =
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 2.0f), 0.5f, 10.0f * kDegree);
    if (r != -1) {
        const float d = distance3(target->position, position);
        const CVector local = worldToLocal(target->position);
        const bool ahead = std::fabs(std::atan2(local.x, local.z)) <= 30.0f * kDegree;
        // The order of these tests matters: the leap is tried before the claw, so at close range a
        // claw is considered only when the leap's conditions or its chance fail.
        if (kit::groundDistance(target->position, position) > 10.0f) {
            // From state 1 a victim farther than 10 makes the imp change to state 2; this function
            // has no request back from 2 to 1 while the victim remains.
            if (state == 1) kit::wantState(this, 2);
        } else if (d < 4.0f && partOn(eHead) && ahead && randomFloat(0.0f, 1.0f) < 0.1f) {
            kit::wantState(this, 8);
            if (!playing(voiceSound)) voiceSound = playSfx("imp-jump?.wav");
        } else if (d < 2.0f && attackDelay <= 0.0f && ahead) {
            // The delay of 4 holds back the next claw but not a leap, which does not look at
            // attackDelay.
            kit::wantState(this, 4);
            attackDelay = 4.0f;
        } else if (d > guardDistance) {
            kit::wantState(this, 0);
        }
    }
    laughIn(dt);
}

void CImp::process(float dt) {
    if (!updateCommon(dt)) return;
    // Losing the torso is fatal whatever hit points remain. The death state check keeps the
    // request from being repeated once dying has begun.
    if (!partOn(eTorso) && getDeathState() == 0) kit::wantState(this, 6);
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { onSignal(signal); });
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    const int walkMode = kit::scriptedWalk(this, dt);
    // Taken after the motion has advanced, since onSignal() may have just moved the imp into or
    // out of the ride.
    const int state = kit::currentState(this);
    if (walkMode >= 0) {
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    } else {
        switch (state) {
        case 0:
            // With the local hero dead, an idle imp stops looking for victims and has a one in ten
            // chance on each step of starting to laugh.
            if (localHeroDeathState() == 0) {
                lookForHero(dt);
                CCharacter* target = asCharacter(victim.get());
                if (!target) {
                    if (patrol(dt)) kit::wantState(this, 1);
                } else if (target->getGrabber()) {
                    kit::wantState(this, 3);
                } else {
                    const float d = distance3(target->position, position);
                    const CVector local = worldToLocal(target->position);
                    // The angle is taken in the imp's own frame, where 0 is straight ahead. A
                    // victim at 1.5 but behind fails this test and gets state 1 if it is inside
                    // guardDistance, so the chase can turn the imp round.
                    if (d < 2.0f && std::fabs(std::atan2(local.x, local.z)) <= 30.0f * kDegree)
                        kit::wantState(this, 4);
                    else if (d < guardDistance)
                        kit::wantState(this, d < 10.0f ? 1 : 2);
                }
            } else if (randomFloat(0.0f, 1.0f) < 0.1f) {
                kit::wantState(this, 3);
            }
            break;
        case 1:
        case 2:
            chase(state, dt);
            break;
        case 3:
            // The timer runs four times as fast here, so a wait of 10 to 20 shrinks to 2.5 to 5.
            laughIn(4.0f * dt);
            break;
        case 4:
            if (kit::strikeAtBone(this, bones[bRHand], CVector(0, 0, 0), 0.4f, randomFloat(3.0f, 5.0f)))
                othersLaugh();
            break;
        case 7:
            kit::poolOnce(this, bloodKind);
            break;
        case kRideState: {
            CCharacter* target = asCharacter(victim.get());
            // The ride lasts only while the victim lives and is still held by this very imp.
            if (!target || target->getDeathState() != 0 || target->getGrabber() != this) {
                kit::wantState(this, 5);
                break;
            }
            // Keeps the imp 0.75 behind the victim along its own heading: facing +z with the
            // victim at z 10, it sits at z 9.25. Height is left alone.
            const CVector forward = localToWorldDir(CVector(0, 0, 1));
            position.x = target->position.x - 0.75f * forward.x;
            position.z = target->position.z - 0.75f * forward.z;
            break;
        }
        default:
            break;
        }
    }
    kit::countAttackDelay(this, dt);
    // Normal movement would pull the rider away from the place set above. The state is asked for
    // again because the switch may have ended the ride.
    if (kit::currentState(this) != kRideState) kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

int CImp::takeHit(SDamageInfo* damage) {
    kit::stopSound(voiceSound);
    if (damage->effect == 8) {
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
    }
    if (hasModel()) {
        // Each row starts with a part and names the parts that hang on it: an upper arm lists its
        // forearm, the torso both arms and the head. Unused places hold -1, and the count of 6
        // passed below must match the number of rows. The legs have no row.
        const kit::SLimb table[] = {
            {parts[eLArm], 1.0f, {parts[eL4Arm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eL4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eRArm], 1.0f, {parts[eR4Arm], -1}, {-1, -1, -1, -1, -1}},
            {parts[eR4Arm], 1.0f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eHead], 0.05f, {-1, -1}, {-1, -1, -1, -1, -1}},
            {parts[eTorso],
             0.02f,
             {-1, -1},
             {parts[eRArm], parts[eR4Arm], parts[eLArm], parts[eL4Arm], parts[eHead]}},
        };
        kit::limbLoss(this, damage, table, 6, -1); // a lost head leaves the amount as it is
        // Scaled after limbLoss(), which therefore gets the amount before the part factor. A hit
        // of 10 becomes 25 on the head and 5 on an arm or leg, and stays 10 on the torso or when
        // no part is given. With effect 8 the head figure is 50, as the factors multiply.
        const int part = damage->source;
        if (part == parts[eHead])
            damage->amount *= 2.5f;
        else if (part >= 0 && part != parts[eAss] && part != parts[eTorso])
            damage->amount *= 0.5f;
    }
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        kit::wantState(this, 5);
        if (!playing(hurtSound)) hurtSound = playSfx("imp-hurt?.wav");
    } else {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // Hits on a dying or dead imp leave the state and the death cry alone, though the base
        // takeHit() still runs.
        if (state != 6 && state != 7) {
            kit::wantState(this, 6);
            kit::stopSound(hurtSound);
            hurtSound = playSfx("imp-die?.wav");
        }
    }
    return CEnemy::takeHit(damage);
}
