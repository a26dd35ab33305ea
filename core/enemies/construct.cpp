/*
 * Drives a creature that falls apart when its hit points run out and later pulls itself together.
 * takeHit or the death condition calls explode, which turns the parts into boxes; process then
 * waits, calls reassemble, glides the parts back and restores the hit points. blownUp selects the
 * phase, and param is its clock. While the creature is whole, process advances the motion, lets a
 * scripted walk or think choose the next state, and then moves, turns and poses the body.
 */
#include "core/enemies/construct.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/sound/sound.h"

#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CConstruct, CEnemy, 3)

namespace kit = monster_kit;

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
constexpr const char* kTooMany = "CConstruct::explode - Not enough containers";
// The order must match the part slots in the class, because setup stores each result by position
// and parts[pHead] relies on it.
const char* const kPartNames[kConstructParts] = {"head",  "torso",  "lforearm", "larm",   "rforearm", "rarm",
                                                 "waist", "lthigh", "lshin",    "rthigh", "rshin"};
// The order must match the bone slots in the class, for the same reason.
const char* const kBoneNames[kConstructBones] = {
    "Bip01 Head",      "Bip01 L Forearm", "Bip01 R ForeArm", "Bip01 L UpperArm", "Bip01 R UpperArm",
    "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",    "Bip01 R Hand",     "Bip01 R Finger0",
    "Bip01 L Finger0", "Bip01 Spine",     "Bip01 Spine1"};

// Both an empty text and "none" mean that no event is set, so callers test this before they run or
// query the text.
bool hasEvent(const char* text) {
    return text[0] && std::strcmp(text, "none") != 0;
}

} // namespace

// Each set-up overwrites these indices for all constructs, so their models must number these bones
// alike.
int CConstruct::bones[kConstructBones] = {};

CConstruct::CConstruct() {
    modelInstance.setModelName("construct1.dfm");
    floorProbe = 0.6f;
    radius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

void CConstruct::setup() {
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < kConstructBones; ++i)
            bones[i] = skeleton->findBone(kBoneNames[i], 1);
        for (int i = 0; i < kConstructParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kPartNames[i], 1);
        // headBox is not archived, so it is derived again here; headLifted needs it for a
        // construct that was loaded while scattered.
        headBox = parts[pHead];
    }
    // The hit points it comes back with: a construct saved while scattered holds 1.0 then.
    setupHitPoints = static_cast<int>(std::lround(maxHitPoints));
    walkSound = 0;
}

void CConstruct::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    propBodyMotionState(&modelInstance, "motion state");
    propString(fallEvent, sizeof fallEvent, "fallEvent");
    // Older data holds three more values; they are read into locals and dropped.
    if (version < 3) {
        int mistState = 0;
        float vanishTimer = 0.0f;
        CVector newPos(0, 0, 0);
        propInt(&mistState, "mistState");
        propFloat(&vanishTimer, "vanishTimer");
        propVector(&newPos, "newPos");
    }
    // Version 1 data has none of these, so the members keep the values they already had, such as
    // blownUp 0 for a whole construct.
    if (version >= 2) {
        propString(deathEvent, sizeof deathEvent, "deathEvent");
        propFloat(&recombineTime, "recombineTime");
        propInt(&blownUp, "blownUp");
        propFloat(&param, "param");
        propInt(&boxCount, "boxCount");
        // The count is checked before archiveBoxes uses it on the fixed array: 24 is accepted, 25
        // is an error.
        if (boxCount < 0 || boxCount > kConstructBoxes) propertyValueError("boxCount");
        propPartStatus(&modelInstance, "partStatus");
        kit::archiveBoxes(boxes, kConstructBoxes, &boxCount);
    }
}

CollisionType CConstruct::getCollisionInfo(SCollisionInfo* info) {
    // In both the scattered and the reassembling phase the actor itself has no collision.
    return blownUp ? eCollisionNone : CEnemy::getCollisionInfo(info);
}

int CConstruct::getTargetPoints(CVector* out) {
    // A construct in pieces offers no points. A whole one with a model fills five entries: four
    // named bones and bone 0.
    if (blownUp) return 0;
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const int slots[4] = {bHead, bLUpperArm, bRUpperArm, bSpine};
    for (int i = 0; i < 4; ++i)
        out[i] = modelInstance.getBonePosition(bones[slots[i]]);
    out[4] = modelInstance.getBonePosition(0);
    return 5;
}

void CConstruct::explode() {
    releaseBothHands();
    blownUp = 1;
    param = 0.0f;
    // The part count is checked before scattering, because boxes has room for kConstructBoxes
    // entries.
    if (hasModel() && modelInstance.getModelPtr()->partCount > kConstructBoxes) FATAL("%s", kTooMany);
    headBox = hasModel() ? parts[pHead] : -1;
    boxCount = kit::scatterParts(this, boxes, kConstructBoxes, kTooMany, headBox);
    playSfx("boneguy-fallapart.wav");
}

void CConstruct::reassemble() {
    kit::beginReassembly(boxes, boxCount);
    blownUp = 2;
    // param changes its meaning here, from seconds spent scattered to the fraction of the glide
    // done.
    param = 0.0f;
    playSfx("boneguy-comeback.wav");
}

int CConstruct::takeHit(SDamageInfo* damage) {
    kit::stopSound(attackSound);
    kit::stopSound(alertSound);
    kit::stopSound(walkSound);
    hitPoints -= damage->amount;
    if (hitPoints > 0.0f) {
        kit::wantState(this, randomInt(7, 9));
        kit::playUnlessPlaying(this, hurtSound, "batman-hurt?.wav");
    } else {
        // Hit points are put back to 1 because process lets a scattered construct reassemble only
        // while they are above zero. With 5 left, a hit of 12 gives -7 and then 1. A further hit
        // while it is in pieces does not call explode again, so the wait is not restarted.
        hitPoints = 1.0f;
        if (!blownUp) explode();
        kit::playUnlessPlaying(this, hurtSound, "batman-die.wav");
    }
    // The factor is cleared before the base class handles the record, so the base sees 0.
    damage->bloodFactor = 0.0f;
    return CEnemy::takeHit(damage);
}

// Checks whether the local hero is carrying the head box, then runs the scripts, shows the effects
// and empties the hero's hands. Hit points and poolMe are not touched here; process sets them when
// the deathEvent condition holds.
int CConstruct::headLifted() {
    CVantorActor* head = headBox >= 0 && headBox < boxCount ? boxes[headBox].boxListPart.get() : nullptr;
    CHero* hero = localHero();
    if (!head || !hero || head->getCarrier() != hero) return 0;
    if (hasEvent(deathEvent)) gEventList.runScript(deathEvent);
    gEventList.runScript("ConstructKilled");
    const CVector drift(0, 3.0f, 0);
    spawnSmoke(head->position, 0.5f, &drift, 0xFFFF);
    for (int i = 0; i < 10; ++i)
        spawnFirefly(head->position, nullptr, 0x4000, 0x10000, 0, 0xFFFF, 1.0f, 0.4f);
    hero->releaseBothHands();
    return 1;
}

void CConstruct::process(float dt) {
    // This comes before updateCommon, so the condition is acted on even in frames where the common
    // update returns false. Zero hit points then keep a scattered construct in the first phase,
    // where it returns before its clock advances.
    if (hasEvent(deathEvent) && gEventList.testCondition(deathEvent)) {
        hitPoints = 0.0f;
        poolMe = 1;
        param = 0.0f;
        if (!blownUp) explode();
        CMotionList* list = hasModel() ? modelInstance.getMotionList() : nullptr;
        // The first motion with state 11 is set directly from its start, without a request through
        // wantState.
        for (int m = 0; list && m < list->motionCount; ++m)
            if (list->motions[m].state == 11) {
                modelInstance.setMotion(m, 0.0f);
                break;
            }
    }
    if (!updateCommon(dt)) {
        kit::stopSound(walkSound);
        return;
    }
    if (blownUp == 1) {
        if (!(hitPoints > 0.0f)) return;
        param += dt;
        // With the default recombineTime of 8, the head can be lifted until the clock passes 8
        // seconds; the next step starts the reassembly.
        if (param <= recombineTime) {
            headLifted();
            return;
        }
        reassemble();
        return;
    }
    if (blownUp == 2) {
        // Halving dt makes the glide take two seconds: after one second param is 0.5 and the parts
        // are halfway through the range.
        param += dt / 2.0f;
        if (param < 1.0f) {
            kit::glideParts(boxes, boxCount, param);
            return;
        }
        // There is no return after this, so the restored construct already moves and thinks in the
        // same frame.
        kit::finishReassembly(this, boxes, boxCount);
        blownUp = 0;
        hitPoints = static_cast<float>(setupHitPoints);
    }

    // The move is cleared before the motion and the thinking run, so nothing is carried over from
    // the last frame.
    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) { handleMotionEvent(signal); });
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    const int walkMode = kit::scriptedWalk(this, dt);
    // A scripted walk replaces think for the frame, so no victim is sought and no attack begins.
    // Modes 1 and 2 ask for walking, 3 for state 0, and other modes for a random idle state.
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 3 : walkMode == 3 ? 0 : randomInt(0, 2));
    else
        think(kit::currentState(this), dt);

    kit::countAttackDelay(this, dt);
    // In state 12 the construct hangs in place, so gravity must not act on it. The state is read
    // again because think may have changed it.
    if (kit::currentState(this) != 12) kit::moveWithGravity(this, dt, nullptr);
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
    const int state = kit::currentState(this);
    kit::walkLoop(this, walkSound, "boneGuy-walkloop.wav", state == 3 || state == 4, 100.0f);
}

void CConstruct::think(int state, float dt) {
    switch (state) {
    case 0:
    case 1:
    case 2:
        // Patrolling comes first; the hero is looked for here only when patrol returns 0.
        if (patrol(dt)) {
            kit::wantState(this, 3);
        } else {
            lookForHero(dt);
            if (victim.get()) kit::wantState(this, 3);
        }
        break;
    case 3:
    case 4: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            if (!patrol(dt)) kit::wantState(this, 0);
            break;
        }
        const int r =
            walkToPoint(target->position, target->getPathMap(), CVector(0, 0, 3.0f), 0.5f, 10.0f * kDegree);
        // A result of -1 ends the chase for now and goes back to state 0.
        if (r == -1) {
            if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
            kit::wantState(this, 0);
            break;
        }
        const CVector local = worldToLocal(target->position);
        // The angle is measured from the local z axis: x 1 and z 2 give about 27 degrees and pass,
        // while x 2 and z 2 give 45 and fail.
        const bool ahead = std::fabs(std::atan2(local.x, local.z)) <= 30.0f * kDegree;
        const float distance = kit::groundDistance(target->position, position);
        if (distance <= 3.5f && attackDelay <= 0.0f && ahead) {
            kit::wantState(this, randomChance(0.5f) ? 5 : 6);
            // The delay blocks a new blow until countAttackDelay, called from process, has run it
            // down.
            attackDelay = 2.5f;
            kit::playUnlessPlaying(this, attackSound, "batman-attack?.wav", &hurtSound);
        }
        // The limit scales with guardDistance: at 10, a target more than 40 units away along the
        // ground sends it back to state 0.
        if (distance > 4.0f * guardDistance) kit::wantState(this, 0);
        break;
    }
    case 5:
    case 6: {
        if (!hasModel()) break;
        // One blow, each point tested with its own copy of the record: a missed point zeroes only its copy.
        const float amount = randomFloat(7.0f, 15.0f);
        for (int slot : {bLForearm, bRHand})
            kit::strikeAtPoint(this, boneToWorld(bones[slot], CVector(0, 0, 0)), 0.4f, amount, this, nullptr);
        break;
    }
    case 11:
        kit::poolOnce(this, -1);
        break;
    case 12:
        lookForHero(dt);
        // Either a victim or the fallEvent condition starts the drop, so it can fall without
        // having seen the hero.
        if (victim.get() || (hasEvent(fallEvent) && gEventList.testCondition(fallEvent))) {
            kit::wantState(this, 14);
            if (!gSound.isSfxPlaying(hurtSound) && !gSound.isSfxPlaying(attackSound))
                kit::playUnlessPlaying(this, alertSound, "batman-alert.wav");
        }
        break;
    case 14:
        // Landing is requested just before the floor is reached: with the floor at 10, once the
        // height is below 14.
        if (position.y < floorHeight + 4.0f) kit::wantState(this, 15);
        break;
    case 15:
        lookForHero(dt);
        break;
    default:
        break;
    }
}
