/*
 * Moves a door by one number. param runs from 0, closed, to maxParam, open, while doorState steps
 * through 0 closed, 1 opening, 2 open and 3 closing. process() advances both from the event
 * conditions, and reposition() turns param into a place or an angle and into openPoint, from which
 * stand points are taken. The set's blocked volume follows: freed as opening starts, marked again
 * once the door has closed. With oneShot the door freezes after its first full movement and can
 * then be drawn into the background.
 */
#include "core/items/door.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/items/model_vertex.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"
#include "support/message/message.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CDoor, CVantorActor, 13)

namespace {
constexpr float kQuarterTurn = 1.57079632675f;
// The last locked sound any door started.
SfxHandle gLockedSoundHandle = 0;
} // namespace

// Clamping the centre gives the rectangle's nearest point; a centre inside gives distance 0. A
// centre at (2, 0) with r 0.5 against x from -1.5 to 1.5 is exactly 0.5 away, which still counts
// as touching.
int circleTouchesRectangle(float x, float z, float r, float minX, float maxX, float minZ, float maxZ) {
    const float dx = x - std::clamp(x, minX, maxX);
    const float dz = z - std::clamp(z, minZ, maxZ);
    return dx * dx + dz * dz <= r * r;
}

CDoor::CDoor() {
    model.setModelName("mordoor1.kfm");
    origPos = position;
}

void CDoor::setup() {
    model.preCache();
    CVantorActor::setup();
    // The default names are made the door's own: one named cellar listens for cellarOpen and
    // cellarClose, so doors left at the defaults do not share an event.
    if (std::strcmp(openEvent, "defaultDoorOpen") == 0)
        std::snprintf(openEvent, sizeof openEvent, "%sOpen", name);
    if (std::strcmp(closeEvent, "defaultDoorClose") == 0)
        std::snprintf(closeEvent, sizeof closeEvent, "%sClose", name);
}

void CDoor::process(float dt) {
    const CVector keptPosition = position;
    const float keptParam = param;
    if (oneShot >= 2) return;
    bool closed = false;
    // A movement with no length or no time (maxParam 0, a speed of 0 or below) ends on its first frame.
    switch (doorState) {
    case 0:
        if (gEventList.testCondition(openEvent)) {
            doorState = 1;
            if (openSound[0]) playSfx(openSound);
            if (gSet) gSet->unblockActorVolume(this);
        }
        param = 0.0f;
        break;
    case 1: {
        const bool instant = openSpeed <= 0.0f || maxParam == 0.0f;
        // openSpeed is the time for the whole way, not a rate: with maxParam 1, openSpeed 2 and dt
        // 0.1 the step is 0.05. A negative maxParam makes the step negative, hence the two forms
        // of the end test.
        if (!instant) param += dt * maxParam / openSpeed;
        if (instant || (maxParam > 0.0f ? param > maxParam : param < maxParam)) {
            doorState = 2;
            param = maxParam;
            if (oneShot) oneShot = 2;
        }
        break;
    }
    case 2:
        if (gEventList.testCondition(closeEvent)) {
            doorState = 3;
            if (closeSound[0]) playSfx(closeSound);
        }
        param = maxParam;
        break;
    case 3: {
        const bool instant = closeSpeed <= 0.0f || maxParam == 0.0f;
        if (!instant) param -= dt * maxParam / closeSpeed;
        if (instant || (maxParam > 0.0f ? param < 0.0f : param > 0.0f)) {
            doorState = 0;
            param = 0.0f;
            if (oneShot) oneShot = 2;
            closed = true;
        }
        break;
    }
    default:
        break;
    }
    // These run every frame the door rests at that end, not once on arrival. A one-shot door that
    // has just finished gets this one frame, since later calls return at the top.
    if (doorState == 0 && eventToTriggerWhenClosed[0]) gEventList.runScript(eventToTriggerWhenClosed);
    if (doorState == 2 && eventToTriggerWhenOpen[0]) gEventList.runScript(eventToTriggerWhenOpen);
    reposition();
    // The overlap test needs the door's new transform, so it comes after reposition(); the second
    // call brings the orientation and openPoint back in line with the old param. Type 3 moves
    // without this test.
    if (param != keptParam && doorType != 3 && heldByCharacter()) {
        position = keptPosition;
        param = keptParam;
        reposition();
    }
    // Marked once the door stands where it closed, not where the last frame left it.
    if (closed && gSet) gSet->blockActorVolume(this);
}

int CDoor::heldByCharacter() {
    if (!gSet) return 0;
    const CBoundingBox3D box = getLocalBox();
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CVantorActor* c = list.actors[i];
        if (!c) continue;
        SCollisionInfo info;
        if (c->getCollisionInfo(&info) != eCollisionCylinder) continue;
        // Heights are compared in world space, but the ground plan in the door's own space, where
        // the box lies along the axes whatever the heading.
        const float bottom = c->position.y + info.cylinderBottom, top = c->position.y + info.cylinderTop;
        if (top < position.y + box.min.y || bottom > position.y + box.max.y) continue;
        const CVector local = worldToLocal(c->position);
        // The exact overlap: a slim door lying wholly inside a wide circle holds as well.
        if (circleTouchesRectangle(local.x, local.z, info.cylinderRadius, box.min.x, box.max.x, box.min.z,
                                   box.max.z))
            return 1;
    }
    return 0;
}

void CDoor::reposition() {
    const CBoundingBox3D box = getLocalBox();
    switch (doorType) {
    case 0:
        position = origPos;
        orient.x = 0.0f;
        orient.z = 0.0f;
        // param counts quarter turns: 1 is 90 degrees from origOrient.y, and a non-zero doorSwing
        // turns the other way.
        orient.y = origOrient.y + (doorSwing == 0 ? param : -param) * kQuarterTurn;
        updateOrientation();
        break;
    case 1:
        position.y = origPos.y + param;
        break;
    case 2: {
        const CVector slide = localToWorldDir({doorSide == 1 ? param : -param, 0.0f, 0.0f});
        position = origPos + slide;
        break;
    }
    case 3:
        orient.x = param * kQuarterTurn;
        updateOrientation();
        break;
    default:
        FATAL("CDoor::reposition - Unknown type");
    }
    CVector point;
    if (doorType == 0) {
        // The door turns about its origin, so the end farther from it is the free edge: a box from
        // -0.1 to 4 in x gives 3.7, which is 0.3 short of that edge.
        const bool minSide = std::fabs(box.min.x) > std::fabs(box.max.x);
        point = CVector(minSide ? box.min.x + 0.3f : box.max.x - 0.3f, 3.5f, 0.0f);
    } else if (doorType == 3) {
        point = (box.min + box.max) * 0.5f;
    } else {
        point = CVector(0.0f, 3.5f, 0.0f);
    }
    openPoint = localToWorld(point);
    // Shaken after openPoint is taken, so the stand point does not jitter along; the amount is
    // cleared at once, so the shaking lasts as long as the condition holds.
    if (gEventList.testCondition(shakeMeEvent)) shakeAmount = shakeMeStrength;
    if (shakeAmount > 0.0f) {
        const float s = shakeAmount;
        const float dx = randomFloat(-s, s);
        const float dz = randomFloat(-s, s);
        position = position + localToWorldDir({dx, 0.0f, dz});
        shakeAmount = 0.0f;
    }
}

// Frame 0 serves in every state, as the movement comes from the transform and not from the model's
// frames.
int CDoor::drawModelAtRest() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        if (plotAsBoxInShadow && gRenderer->isShadowMode())
            getLocalBox().draw();
        else
            model.draw(0.0f, -1);
    }
    popTransform();
    return visible;
}

int CDoor::render() {
    if (oneShot > 2) return 0;
    return drawModelAtRest();
}

void CDoor::renderToBackground(int flag) {
    if (!flag || oneShot < 2) return;
    oneShot = 3;
    pushTransform();
    if (getLocalBox().isVisible(false)) model.draw(0.0f, -1);
    popTransform();
}

CBoundingBox3D CDoor::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

CollisionType CDoor::getCollisionInfo(SCollisionInfo* info) {
    const CKeyFramedModel* m = model.modelPtr;
    if (info && m && m->collisionTriCount > 0) info->keyFramedModelInstancePtr = &model;
    return eCollisionBox;
}

void CDoor::onSetChanged() {
    if (doorState != 0) return;
    // Placed first, so the volume marked is the one the closed door fills.
    reposition();
    if (gSet) gSet->blockActorVolume(this);
}

int CDoor::triggerOpenEvent() {
    return gEventList.runScript(openEvent);
}

// Jumps to a state without sounds or waiting; 1 and 3 keep the present param, from which the next
// process() carries on.
void CDoor::setDoorState(int state) {
    doorState = state;
    if (state == 0) param = 0.0f;
    if (state == 2) param = maxParam;
    reposition();
}

CVector CDoor::getHandlePosition() {
    return modelVertexPosition(*this, model, handleVertexIndex, param, "CDoor::getHandlePosition");
}

CVector CDoor::getOpenStandPos(const CVector& offset, const CVector& point) {
    CVector off = offset;
    // The whole offset is negated, x included, so that its z points to the positive side: (0.5, 0,
    // -2) becomes (-0.5, 0, 2). That side adds it and the other subtracts it, which mirrors the
    // stand point through openPoint.
    if (off.z < 0.0f) off = off * -1.0f;
    CVector result;
    if (doorType >= 0 && doorType <= 2) {
        const CVector local = worldToLocal(point);
        const CVector turned = localToWorldDir(off);
        result = local.z > 0.0f ? openPoint + turned : openPoint - turned;
    } else if (doorType == 3) {
        result = openPoint;
    } else {
        FATAL("CDoor::getOpenStandPos - invalid doorType");
    }
    result.y = position.y;
    return result;
}

int CDoor::getMoveType(CVantorActor* character, int ignoreSides) {
    float z = worldToLocal(character->position).z;
    if (!ignoreSides) {
        // Bit 1 admits from positive local z, bit 2 from the other side, 3 from both. A mask of 0
        // refuses in silence; otherwise the wrong side gets the sound and the message.
        const int side = z > 0.0f ? 1 : 2;
        if (!(allowedSides & side)) {
            if (allowedSides == 0) return 0;
            playLockedSound();
            gGameState->showMessage(translateMessage("You cannot enter here."), 5.0f);
            return 0;
        }
    }
    switch (doorType) {
    case 0:
        if (doorSwing) z = -z;
        // A door that is not closed counts as approached from the other side: with doorSwing 0, z
        // = 1 gives 2 while closed and 3 once it has begun to open.
        if (doorState != 0) z = -z;
        return z >= 0.0f ? 2 : 3;
    case 1:
        return doorState != 0 ? 7 : 6;
    case 2:
        if (doorSide != 1) z = -z;
        if (doorState != 0) z = -z;
        return z >= 0.0f ? 4 : 5;
    case 3:
        return 1;
    default:
        FATAL("CDoor::getMoveType - invalid door!");
    }
}

void CDoor::playLockedSound() {
    // The handle is shared, so a locked sound still playing at one door also keeps the others from
    // starting theirs.
    if (gLockedSoundHandle && gSound.isSfxPlaying(gLockedSoundHandle)) return;
    gLockedSoundHandle = playSfx(lockedSound);
}

void CDoor::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propInt(&doorType, "doorType");
    propInt(&doorSide, "doorSide");
    propInt(&doorState, "doorState");
    propInt(&doorSwing, "doorSwing");
    propString(openEvent, sizeof openEvent, "openEvent");
    propString(closeEvent, sizeof closeEvent, "closeEvent");
    propString(openSound, sizeof openSound, "openSound");
    propString(closeSound, sizeof closeSound, "closeSound");
    propInt(&keyMask, "keyMask");
    propVector(&origPos, "origPos");
    propVector(&origOrient, "origOrient");
    propFloat(&param, "param");
    propFloat(&maxParam, "maxParam");
    propFloat(&openSpeed, "openSpeed");
    propFloat(&closeSpeed, "closeSpeed");
    // Fields that came with later versions are taken only from blocks new enough to hold them, so
    // older blocks leave them at their present values.
    if (v >= 2) propInt(&groundType, "groundType");
    if (v >= 3) {
        propString(eventToTriggerWhenOpen, sizeof eventToTriggerWhenOpen, "eventToTriggerWhenOpen");
        propString(eventToTriggerWhenClosed, sizeof eventToTriggerWhenClosed, "eventToTriggerWhenClosed");
    }
    if (v >= 4) propInt(&oneShot, "oneShot");
    if (v == 5 || v == 6) {
        // The older single open script becomes one rule that always holds.
        char script[kRuleTextSize] = "";
        propString(script, sizeof script, "scriptOpenEvent");
        if (propertyMode() == ePropLoad) {
            openRules = CRuleList();
            if (script[0]) {
                std::snprintf(openRules.conditions[0], kRuleTextSize, "%s", "true");
                std::snprintf(openRules.actions[0], kRuleTextSize, "%s", script);
                openRules.ruleCount = 1;
            }
        }
    }
    if (v >= 7) propRuleList(&openRules, "openRules");
    if (v >= 6) propInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (v >= 8) propInt(&plotAsBoxInShadow, "plotAsBoxInShadow");
    if (v >= 9) propInt(&allowedSides, "allowedSides");
    if (v >= 10) propInt(&allowBulletHoles, "allowBulletHoles");
    if (v >= 11) propString(lockedSound, sizeof lockedSound, "lockedSound");
    if (v >= 12) {
        propString(shakeMeEvent, sizeof shakeMeEvent, "shakeMeEvent");
        propFloat(&shakeMeStrength, "shakeMeStrength");
    }
    if (v >= 13) propInt(&handleVertexIndex, "handleVertexIndex");
}
