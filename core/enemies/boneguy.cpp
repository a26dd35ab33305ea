/*
 * Runs a skeleton that falls apart when its hit points run out and puts itself together again.
 * blownUp leads process: 0 is the whole body, which walks, fights and picks up sticks; 1 is the
 * heap, where param counts seconds; 2 is the return, where param runs from 0 to 1 as the parts
 * glide back. takeHit and the death event enter stage 1 through explode, and reassemble starts
 * stage 2. Only the death event sets the hit points to zero, which keeps the heap from rising.
 * findStick and the pickup signal in process work together through pickupTarget and pickupDelay.
 */
#include "core/enemies/boneguy.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/event/event_list.h"
#include "core/items/body_part.h"
#include "core/math/random.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/display_list.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CBoneGuy, CEnemy, 5)

namespace kit = monster_kit;

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;
constexpr const char* kTooMany = "CBoneGuy::explode - Not enough containers";

bool hasEvent(const char* text) {
    return text[0] && std::strcmp(text, "none") != 0;
}

} // namespace

int CBoneGuy::bones[monster_kit::kBipedBones] = {};

// Turns hue, saturation and value into red, green and blue, scaled so that a value of 256 gives
// 65536. Hue 0, saturation 40 and value 200 give 51200, 43169 and 43169.
void boneGuyTint(int hue, int saturation, int value, int out[3]) {
    const double h = hue / 255.0, s = saturation / 255.0, v = value;
    // The hue circle has six sectors, and f is the place within one. Hue 255 gives sector 6, which
    // the modulo below folds back to 0, the same red as hue 0.
    const int sector = static_cast<int>(std::floor(h * 6.0));
    const double f = h * 6.0 - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double rgb[3];
    switch (((sector % 6) + 6) % 6) {
    case 0:
        rgb[0] = v, rgb[1] = t, rgb[2] = p;
        break;
    case 1:
        rgb[0] = q, rgb[1] = v, rgb[2] = p;
        break;
    case 2:
        rgb[0] = p, rgb[1] = v, rgb[2] = t;
        break;
    case 3:
        rgb[0] = p, rgb[1] = q, rgb[2] = v;
        break;
    case 4:
        rgb[0] = t, rgb[1] = p, rgb[2] = v;
        break;
    default:
        rgb[0] = v, rgb[1] = p, rgb[2] = q;
        break;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<int>(std::lround(rgb[c] * 256.0));
}

CBoneGuy::CBoneGuy() {
    modelInstance.setModelName("boneguy.dfm");
    floorProbe = 0.6f;
    radius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    victimHeight = 6.0f;
    turnRate = 3.14159265f / 4.0f;
    bloodKind = 2;
    drawSecondPass = 1;
    // Each body gets its own tint; saturation stays at 40 of 255 or less, so the colours are pale.
    const int hue = randomInt(0, 255);
    const int saturation = randomInt(0, 40);
    const int value = randomInt(106, 256);
    boneGuyTint(hue, saturation, value, colorScale);
}

void CBoneGuy::setup() {
    if (hasModel()) {
        modelInstance.preCache();
        kit::findBipedBones(this, bones);
        boxCount = modelInstance.getModelPtr()->partCount;
        // boxes has room for kBoneGuyBoxes parts, so a model with more is refused here, before it
        // can fall apart.
        if (boxCount > kBoneGuyBoxes) FATAL("%s", kTooMany);
        hands[0].bone = bones[bLHand];
        hands[1].bone = bones[bRHand];
    }
    CEnemy::setup();
    walkSound = 0;
}

void CBoneGuy::archive() {
    CEnemy::archive();
    const int version = loadedVersion;
    propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    // Version 4 and later do not read guardDistance here, and victimHeight is handled below for
    // versions 3 and 4 alone.
    if (version < 4) propFloat(&guardDistance, "guardDistance");
    propBodyMotionState(&modelInstance, "motion state");
    if (version > 1) {
        propString(deathEvent, sizeof deathEvent, "deathEvent");
        propFloat(&recombineTime, "recombineTime");
        propInt(&blownUp, "blownUp");
        propFloat(&param, "param");
        propInt(&boxCount, "boxCount");
        // Checked before archiveBoxes uses it as a count, as a bad value would run past the array.
        if (boxCount < 0 || boxCount > kBoneGuyBoxes) propertyValueError("boxCount");
        propPartStatus(&modelInstance, "partStatus");
        kit::archiveBoxes(boxes, kBoneGuyBoxes, &boxCount);
    }
    if (version == 3 || version == 4) propFloat(&victimHeight, "victimHeight");
}

int CBoneGuy::render() {
    // The normal pass draws nothing except shadows; the visible body comes from renderSecondPass.
    return gRenderer->isShadowMode() ? CCharacter::render() : 0;
}

int CBoneGuy::renderSecondPass() {
    if (drawnIntoBackground || !hasModel()) return 0;
    int drew = 0;
    pushTransform();
    // The visibility test needs the transform pushed above, and the pop below must run whether or
    // not the body is drawn.
    if (getLocalBox().isVisible(false)) {
        gRenderer->beginCapture(0);
        gRenderer->setShade(0xFFFF);
        modelInstance.render(-1, RM_TEXTURE | RM_Z_TEST | RM_Z_WRITE, 0, 0);
        gRenderer->endCapture();
        drew = 1;
    }
    popTransform();
    return drew;
}

CollisionType CBoneGuy::getCollisionInfo(SCollisionInfo* info) {
    return blownUp ? eCollisionNone : CEnemy::getCollisionInfo(info);
}

int CBoneGuy::getTargetPoints(CVector* out) {
    // A heap, or a body still gathering itself, cannot be aimed at.
    if (blownUp) return 0;
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    const int slots[5] = {bHead, bLUpperArm, bRUpperArm, bSpine, bSpine2};
    for (int i = 0; i < 5; ++i)
        out[i] = modelInstance.getBonePosition(bones[slots[i]]);
    return 5;
}

CXForm CBoneGuy::getCarryObjToBodyXForm(int hand) {
    CVantorActor* held = hands[hand].actor.get();
    if (!held || hands[hand].bone < 0) return CEnemy::getCarryObjToBodyXForm(hand);
    const CBoundingBox3D box = held->getLocalBox();
    // The grip lies in the middle of x and y, 0.4 in from the low z end: a stick from z -2.0 to
    // 2.0 is held at -1.6.
    const CVector objectGrip((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                             box.min.z + 0.4f);
    const CXForm& bone = modelInstance.boneMatrices[hands[hand].bone];
    CXForm turn;
    xformFromAngles(turn, CVector(0, 0, 0), CVector(-0.771f, -2.536f, 2.536f));
    CXForm carry = multiplyXForm(turn, bone);
    // The turn is settled first, then the gap between the hand point and the turned grip is added
    // to the translation, so the two points meet whatever the size of the object.
    const CVector shift =
        transformPoint(CVector(0.032f, 0.209f, -0.082f), bone) - transformPoint(objectGrip, carry);
    carry.t(0) += shift.x;
    carry.t(1) += shift.y;
    carry.t(2) += shift.z;
    return carry;
}

// The hands are emptied first, so a held stick is let go and not scattered as part of the body.
// param starts at 0 as the clock of the heap.
void CBoneGuy::explode() {
    releaseBothHands();
    blownUp = 1;
    param = 0.0f;
    if (hasModel() && modelInstance.getModelPtr()->partCount > kBoneGuyBoxes) FATAL("%s", kTooMany);
    boxCount = kit::scatterParts(this, boxes, kBoneGuyBoxes, kTooMany, -1);
    playSfx("boneguy-fallapart.wav");
}

// param changes its meaning here, from seconds waited to the share of the way back.
void CBoneGuy::reassemble() {
    kit::beginReassembly(boxes, boxCount);
    blownUp = 2;
    param = 0.0f;
    playSfx("boneguy-comeback.wav");
}

int CBoneGuy::takeHit(SDamageInfo* damage) {
    // The stages of falling apart leave process before walkLoop, so the loop has to be stopped
    // here.
    kit::stopSound(walkSound);
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        // One hit point is left on purpose: process lets only a heap with hit points above zero
        // rise again. A heap that is hit does not scatter twice.
        hitPoints = 1.0f;
        if (!blownUp) explode();
    } else {
        kit::wantState(this, 3);
    }
    return CEnemy::takeHit(damage);
}

void CBoneGuy::process(float dt) {
    // Tested before updateCommon, so the event also works on a frame that updateCommon ends early.
    if (hasEvent(deathEvent) && gEventList.testCondition(deathEvent)) {
        hitPoints = 0.0f;
        poolMe = 1;
        param = 0.0f;
        if (!blownUp) explode();
        CMotionList* list = hasModel() ? modelInstance.getMotionList() : nullptr;
        // Goes to the start of the first motion with state 5, if the model has one.
        for (int m = 0; list && m < list->motionCount; ++m)
            if (list->motions[m].state == 5) {
                modelInstance.setMotion(m, 0.0f);
                break;
            }
    }
    if (!updateCommon(dt)) {
        kit::stopSound(walkSound);
        return;
    }
    if (blownUp == 1) {
        // Zero hit points mean the death event has fired: this heap stays down.
        if (!(hitPoints > 0.0f)) return;
        param += dt;
        if (param <= recombineTime) return;
        reassemble();
        return;
    }
    if (blownUp == 2) {
        // Half the frame time is added, so the return takes two seconds.
        param += dt / 2.0f;
        if (param < 1.0f) {
            kit::glideParts(boxes, boxCount, param);
            return;
        }
        kit::finishReassembly(this, boxes, boxCount);
        blownUp = 0;
        // Each return shortens the next wait, down to 2.5: from 10 seconds to 5, then 2.5, where
        // it stays.
        recombineTime = std::max(2.5f, recombineTime * 0.5f);
        hitPoints = 100.0f;
    }

    pendingMove = CVector(0, 0, 0);
    kit::advanceMotion(this, dt, [this](int signal) {
        // Signal 100 is the moment in the pickup motion when the hand closes; the stick goes into
        // hand 1 and the target is cleared.
        if (signal == 100) {
            if (CVantorActor* target = pickupTarget.get()) {
                pickupObjectNow(1, target, 0.2f, nullptr);
                pickupTarget = ActorRef();
            }
        } else {
            handleMotionEvent(signal);
        }
    });
    CCharacter::moveStep = 0.0f;
    setTurnRate(dt * speed);
    const int walkMode = kit::scriptedWalk(this, dt);
    // As long as a script leads, with a mode of 0 or more, think is not called.
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 1 : 0);
    else
        think(kit::currentState(this), dt);

    kit::countAttackDelay(this, dt);
    applyPendingTurn();
    kit::moveWithGravity(this, dt, nullptr);
    kit::poseAndAnimate(this, dt);
    // Comes last, so the loop follows the state that this frame ended with.
    kit::walkLoop(this, walkSound, "boneGuy-walkloop.wav", kit::currentState(this) == 1, 100.0f);
}

void CBoneGuy::think(int state, float dt) {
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
            if (!patrol(dt)) kit::wantState(this, 0);
            break;
        }
        // While it is after a stick the victim is left alone for the frame.
        if (findStick(dt)) break;
        const bool holding = hands[1].actor.get() != nullptr;
        // A stick keeps it further off: it halts 3.0 away and swings up to 3.5, where bare it
        // halts at 2.0 and strikes up to 2.5.
        const float d = holding ? 3.0f : 2.0f;
        const int r =
            walkToPoint(target->position, target->getPathMap(), CVector(0, 0, d), 0.5f, 10.0f * kDegree);
        if (r == -1) {
            if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
            kit::wantState(this, 0);
        } else if (kit::groundDistance(target->position, position) <= d + 0.5f && attackDelay <= 0.0f) {
            kit::wantState(this, holding ? 6 : 2);
            kit::stopSound(walkSound);
            playSfx("boneguy-swing?.wav");
            attackDelay = 1.0f;
        }
        break;
    }
    case 2:
        if (hasModel())
            kit::strikeAtPoint(this, boneToWorld(bones[bHead], CVector(0, 0, 0)), 0.4f,
                               randomFloat(7.0f, 15.0f), this, nullptr);
        break;
    case 5:
        kit::poolOnce(this, -1);
        break;
    case 6:
        // The stick may be gone in the middle of a swing, and then no blow is dealt.
        if (CVantorActor* held = hands[1].actor.get()) {
            const CBoundingBox3D box = held->getLocalBox();
            const float cx = (box.min.x + box.max.x) * 0.5f, cy = (box.min.y + box.max.y) * 0.5f;
            SDamageInfo damage;
            damage.amount = randomFloat(15.0f, 25.0f);
            damage.attacker = held;
            // The stick counts as the attacker and the bone guy as its carrier, so a victim can
            // find out who swung it.
            damage.attackerCarrier = this;
            // The blow runs along the whole z length of the stick, through the middle of its x and
            // y.
            hitVictimAlongSegment(held->localToWorld(CVector(cx, cy, box.min.z)),
                                  held->localToWorld(CVector(cx, cy, box.max.z)), &damage);
        }
        break;
    default:
        break;
    }
}

// Returns 1 while it is busy with a stick, which makes think skip the chase, and 0 when the chase
// may go on.
int CBoneGuy::findStick(float dt) {
    if (hands[1].actor.get()) return 0;
    // A positive pickupDelay is a rest between tries; a negative one marks a try under way.
    if (pickupDelay > 0.0f) {
        pickupDelay = std::max(0.0f, pickupDelay - dt);
        return 0;
    }
    if (CVantorActor* target = pickupTarget.get()) {
        if (target->getCarrier()) {
            if (gConsole)
                gConsole->printf("%s can't pick up %s, sombody else beat me to it!\n", name, target->name);
            pickupTarget = ActorRef();
            // Another carrier was quicker, so there is no rest and the next frame may look for
            // another stick.
            pickupDelay = 0.0f;
            kit::wantState(this, 1);
            return 0;
        }
        if (pickupDelay < 0.0f && target->canBePickedUpBy(this) == 3) {
            const CBoundingBox3D box = target->getLocalBox();
            const CVector grip = target->localToWorld(
                CVector((box.min.x + box.max.x) * 0.5f, box.min.y + 0.4f, (box.min.z + box.max.z) * 0.5f));
            const int r = walkToPoint(grip, nullptr, CVector(1.5f, 0, 0), 0.0f, 0.0f);
            // Still on the way. A result of 1 means it has arrived, and -1 falls through to giving
            // up.
            if (r == 0) return 1;
            if (r == 1) {
                if (gConsole) gConsole->printf("%s beginning to pickup %s\n", name, target->name);
                // think does nothing in state 7, so from here the motion runs on until its signal
                // takes the stick.
                kit::wantState(this, 7);
                return 1;
            }
        }
        if (gConsole) gConsole->printf("%s can't pick up %s, giving up!!!!\n", name, target->name);
        pickupTarget = ActorRef();
        // After a failed try it leaves sticks alone for 20 seconds and goes back to its victim.
        pickupDelay = 20.0f;
        kit::wantState(this, 1);
        return 0;
    }
    if (!gSet) return 0;
    CVantorActor* candidates[10];
    int count = 0;
    const SSetActorList& actors = gSet->setActors;
    // Stops at ten candidates, so in a full set the later actors are not considered.
    for (int i = 0; i < actors.count && count < 10; ++i) {
        CVantorActor* actor = actors.actors[i];
        if (!actor || actor == this || actor->getCarrier() || actor->canBePickedUpBy(this) != 3) continue;
        // Severed body parts could pass the size test and are kept out by type.
        if (asActorOfType(actor, CBodyPart::actorType.hash)) continue;
        const CBoundingBox3D box = actor->getLocalBox();
        const CVector size = box.max - box.min;
        // A stick is thinner than 1.0 in x and y, and between 2.0 and 6.0 long in z.
        if (!(size.x < 1.0f && size.y < 1.0f && size.z > 2.0f && size.z < 6.0f)) continue;
        const CVector d = actor->position - position;
        // The eighth power lets small height differences pass and shuts out larger ones: 1.0 adds
        // only 1 under the root, but 2.0 adds 256, which alone makes 16 and is over the limit of
        // 15.
        const float dy2 = d.y * d.y, dy8 = dy2 * dy2 * dy2 * dy2;
        const float distance = std::sqrt(d.x * d.x + d.z * d.z + dy8);
        if (distance < 5.0f || distance > 15.0f) continue;
        candidates[count++] = actor;
    }
    if (count == 0) return 0;
    CVantorActor* chosen = candidates[randomInt(0, count - 1)];
    pickupTarget = chosen;
    // Any negative value would mark the try; it is not counted down here and stays until the try
    // fails or the target is lost to another carrier.
    pickupDelay = -40.0f;
    if (gConsole) gConsole->printf("%s is going to try to pick up %s\n", name, chosen->name);
    return 1;
}
