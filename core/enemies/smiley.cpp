/*
 * Runs a brute that looks for the hero, chases and punches him, and can hold him in its right
 * hand. In each full frame process advances the motion, whose signals reach handleSignal for the
 * grab, the release and the squeeze, then lets a scripted walk or else think ask for the next
 * motion state, and last moves and poses the body. think branches on the current motion state, so
 * the state numbers are its modes. takeHit filters damage by kind and starts the death motion.
 * setup has to run first, because it fills the bone and part indices that aiming, striking and
 * limb loss use.
 */
#include "core/enemies/smiley.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CSmiley, CEnemy, 1)

namespace kit = monster_kit;

namespace {

constexpr float kCone = 0.523599f;      // 30 degrees
constexpr float kWalkAngle = 0.174533f; // 10 degrees

// The order must match the part enum, because setup stores the index found for name i in parts[i]:
// eHead is 10, so entry 10 has to be the head, whose loss kills it.
const char* const kSmileyPartNames[kSmileyParts] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                                    "rthigh01", "rshin01", "lthigh01", "lshin01",
                                                    "ass01",    "torso01", "head01"};

// Same rule for the bone enum: bRHand is 8 and entry 8 is the right hand, from which it strikes
// and holds.
const char* const kSmileyBoneNames[kSmileyBones] = {"Bip01 Head",       "Bip01 L ForeArm",  "Bip01 R ForeArm",
                                                    "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Foot",
                                                    "Bip01 R Foot",     "Bip01 L Hand",     "Bip01 R Hand",
                                                    "Bip01 Spine",      "Bip01 Spine1",     "Bip01 Spine2"};

} // namespace

int CSmiley::bones[kSmileyBones] = {};

CSmiley::CSmiley() {
    modelInstance.setModelName("smiley.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

void CSmiley::setup() {
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < kSmileyBones; ++i)
            bones[i] = skeleton->findBone(kSmileyBoneNames[i], 1);
        for (int i = 0; i < kSmileyParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kSmileyPartNames[i], 1);
    }
    squeezeCount = 0;
    bigGunHits = 0;
    const char* model = modelName();
    // The comparison is exact, case included. Every name but these two gives variant 1, the only
    // one takeHit lets be hurt.
    variant = std::strcmp(model, "smiley2.dfm") == 0 ? 2 : std::strcmp(model, "smiley3.dfm") == 0 ? 3 : 1;
    if (variant == 3) burnable = 0;
}

void CSmiley::archive() {
    CEnemy::archive();
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propFloat(&smileyGuardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
}

// Writes five points in body space, so out needs room for them. The head comes first, which is the
// point fireSoldierRifle aims at; for variant 3 the count of 0 makes that shot use the box centre
// instead.
int CSmiley::getTargetPoints(CVector* out) {
    if (variant == 3) return 0;
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const int which[] = {bHead, bLUpperArm, bRUpperArm, bSpine, bSpine2};
    int count = 0;
    for (int bone : which)
        out[count++] = modelInstance.getBonePosition(bones[bone]);
    return count;
}

// Keeps a held character in the hand: the pusher is set 4 units below the right hand bone and
// keeps its own orientation. Once the brute is dead the pusher is released instead of moved.
int CSmiley::pushedBy(CVantorActor* pusher, const CVector&) {
    if (!pusher) return 0;
    if (getDeathState() != 0) {
        if (CCharacter* held = asCharacter(pusher)) held->stopGettingGrabbed();
        return 1;
    }
    const CVector hand = boneToWorld(bones[bRHand], CVector(0, 0, 0)) - CVector(0, 4.0f, 0);
    pusher->setPositionAndOrient(hand, pusher->orient);
    return 1;
}

int CSmiley::takeHit(SDamageInfo* damage) {
    if (variant != 1) {
        damage->kind = 100;
        damage->amount = 0.0f;
        return 0;
    }
    // Kind 4 is the kind its own squeeze deals, and it has no effect on the brute itself. Kinds
    // below 12 keep their amount, and from 12 up only 107 does, so a soldier's rifle shot of kind
    // 101 ends at 0.
    if (damage->kind == 4) {
        damage->kind = 100;
        damage->amount = 0.0f;
    } else if (!(damage->kind < 12 || damage->kind == 107)) {
        damage->amount = 0.0f;
    }
    if (damage->amount > 0.0f && damage->kind >= 12) {
        // One hit of kind 107 counts per second; another within that second is cut to 0 and not
        // counted. The first two counted hits do no damage, and from the third on the amount
        // stands.
        if (damage->kind == 107 && bigGunCooldown <= 0.0f) {
            bigGunCooldown += 1.0f;
            ++bigGunHits;
            if (bigGunHits < 3) {
                damage->amount = 0.0f;
            } else if (hasModel()) {
                damage->factor = 1.0f;
                kit::SLimb limbs[6];
                kit::bipedLimbs(limbs, parts[eLArm], parts[eL4Arm], parts[eRArm], parts[eR4Arm], parts[eHead],
                                parts[eTorso]);
                kit::limbLoss(this, damage, limbs, 6, parts[eHead], true);
                // The amount left after limbLoss is scaled by the part struck: 40 becomes 100 on
                // the head, 20 on an arm or leg, and stays 40 on the two trunk parts.
                if (damage->source == parts[eHead])
                    damage->amount *= 2.5f;
                else if (damage->source != parts[eAss] && damage->source != parts[eTorso])
                    damage->amount *= 0.5f;
            }
        } else {
            damage->amount = 0.0f;
        }
    }
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int state = kit::currentState(this);
        // States 7 and 8 belong to dying, so a further hit on the body neither restarts the death
        // nor repeats the cry.
        if (state != 7 && state != 8) {
            kit::wantState(this, 7);
            releaseHand(1, nullptr);
            playSfx("smiley_die??.wav");
        }
    } else {
        kit::wantState(this, 3);
    }
    return CEnemy::takeHit(damage);
}

// The grabber is compared first, so a victim held by somebody else is not freed by this brute.
void CSmiley::letGo() {
    if (CCharacter* held = asCharacter(victim.get()))
        if (held->getGrabber() == this) held->stopGettingGrabbed();
}

void CSmiley::handleSignal(int signal) {
    CCharacter* target = asCharacter(victim.get());
    switch (signal) {
    case 101:
        // A grab that finds no victim, or that the victim refuses, falls back to state 1.
        if (!target || !target->startGettingGrabbed(this, 0)) kit::wantState(this, 1);
        break;
    case 102:
        if (target) target->stopGettingGrabbed();
        break;
    case 103:
        // The count starts at 0 when think asks for the grab, so squeezes one and two only count
        // and the third, like any later one, sends the hit.
        ++squeezeCount;
        if (!target) {
            kit::wantState(this, 1);
        } else if (squeezeCount >= 3) {
            // A fresh record: the squeeze is a kind-4 hit of amount 0.
            SDamageInfo squeeze;
            squeeze.kind = 4;
            target->takeHit(&squeeze);
        }
        break;
    default:
        handleMotionEvent(signal);
        break;
    }
}

// Compares headings across the ground only; height plays no part. Yaw 0 looks along +z: with
// orient.y 0, an offset of x 1, z 2 lies at about 26.6 degrees and passes kCone, while x 1, z 1
// lies at 45 and fails.
bool CSmiley::headingWithin(const CVector& point, float limit) const {
    const CVector d = point - position;
    return std::fabs(wrapAngle(std::atan2(d.x, d.z) - orient.y)) <= limit;
}

void CSmiley::strikeVictim() {
    kit::strikeAtPoint(this, boneToWorld(bones[bRHand], CVector(0, 0, 0)), 1.0f, randomFloat(7.0f, 15.0f),
                       this, this);
}

void CSmiley::think(int state, float dt) {
    CVantorActor* target = victim.get();
    CCharacter* held = asCharacter(target);
    switch (state) {
    case 1:
        if (gEventList.testCondition("Capture")) break;
        lookForHero(dt);
        // lookForHero may change the victim, so the pointer taken at the top is read again before
        // use.
        target = victim.get();
        if (target) {
            const float d = (target->position - position).length();
            if (d < 3.5f && headingWithin(target->position, kCone)) {
                squeezeCount = 0;
                kit::wantState(this, 9);
            }
            // The chase replaces the grab of the same frame as the wanted motion.
            if (d < smileyGuardDistance) kit::wantState(this, 2);
        }
        break;
    case 2: {
        if (gEventList.testCondition("Capture")) {
            kit::wantState(this, 1);
            break;
        }
        lookForHero(dt);
        target = victim.get();
        if (!target) {
            kit::wantState(this, 1);
            break;
        }
        // Chasing and holding exclude each other: whoever it still holds is let go before it
        // walks.
        letGo();
        const int r =
            walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 2.5f), 0.5f, kWalkAngle);
        // A punch needs all three: walkToPoint answering 1, the victim nearer than 3.5 units, and
        // the one-second pause since the last punch over.
        if (r == 1 && (target->position - position).length() < 3.5f && punchTimer <= 0.0f) {
            kit::wantState(this, 6);
            punchTimer = 1.0f;
        }
        break;
    }
    case 6:
        if (!target)
            kit::wantState(this, 1);
        else
            strikeVictim();
        break;
    case 8:
        kit::poolOnce(this, bloodKind);
        break;
    case 9:
        if (!held || !held->getGrabber()) {
            kit::wantState(this, 1);
        } else if (held->getDeathState() == 0) {
            strikeVictim();
        } else {
            held->stopGettingGrabbed();
            kit::wantState(this, 1);
        }
        break;
    case 10:
        if (!held) {
            kit::wantState(this, 1);
        } else if (held->getDeathState() != 0) {
            held->stopGettingGrabbed();
            kit::wantState(this, 1);
        }
        break;
    default:
        break;
    }
}

void CSmiley::process(float dt) {
    bigGunCooldown = std::max(0.0f, bigGunCooldown - dt);
    // A living brute without its head kills itself. Kind 0 passes the filter in takeHit at its
    // full amount, and the hit point test keeps this from running again after death. It stands
    // before updateCommon, so it also happens in frames that stop there.
    if (hasModel() && !partOn(eHead) && hitPoints > 0.0f) {
        SDamageInfo self;
        self.amount = 9999.9f;
        self.kind = 0;
        self.attacker = this;
        self.attackerCarrier = this;
        takeHit(&self);
    }
    if (!updateCommon(dt)) return;
    modelInstance.rootMotion = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleSignal(signal); });
    moveStep = modelInstance.rootMotion.z;
    setTurnRate(dt * speed);

    // An answer of 0 or more means a script is steering, and think is skipped for the frame. Modes
    // 1 and 2 ask for the walking state 2, other modes for state 1.
    const int walkMode = kit::scriptedWalk(this, dt);
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 2 : 1);
    else
        think(kit::currentState(this), dt);

    if (punchTimer > 0.0f) punchTimer = std::max(0.0f, punchTimer - dt);
    applyPendingTurn();
    if (kit::currentState(this) == 11) {
        // Its own displacement moves it, without collision or gravity.
        position = position + localToWorldDir(modelInstance.rootMotion);
        modelInstance.rootMotion = CVector(0, 0, 0);
    } else {
        CCharacter* held = asCharacter(victim.get());
        // The victim is passed along only while this brute is its grabber; a victim merely being
        // chased is left out.
        kit::moveWithGravity(this, dt, held && held->getGrabber() == this ? held : nullptr);
    }
    kit::poseAndAnimate(this, dt);
}
