/*
 * Moves a lever's param between its ends, either over time (toggle sets a target and process
 * travels to it) or at once through setParam, and picks the model frame from it. Both ways finish
 * in driveLinks, which hands the value to the linked lever and to levers of the set linked to this
 * one. Those take it through setParam, so they run their own scripts and sounds and pass it on.
 */
#include "core/items/lever.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/items/model_vertex.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"

#include <cstdio>
#include <strings.h>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CLever, CVantorActor, 8)

namespace {

constexpr float kTravelRate = 6.0f;

} // namespace

CLever::CLever() {
    model.setModelName("lightswitch.kfm");
}

CLever* CLever::linked() {
    CVantorActor* a = asActorOfType(linkedLever.get(), actorType.hash);
    return static_cast<CLever*>(a);
}

void CLever::setup() {
    model.preCache();
    CVantorActor::setup();
    if (sound[0] == 0 && strcasecmp(model.modelName, "elevbutton.kfm") != 0)
        std::snprintf(sound, sizeof sound, "%s", "lever-metal.wav");
    if (linkedLever.get() && !linked())
        gConsole->printf("CLever::setup - %s is linked to %s, which is not a lever\n", name,
                         linkedLever->name);
}

// Links work both ways: the lever this one names is driven, and so are the levers in the set that
// name this one.
void CLever::driveLinks(float value) {
    if (CLever* l = linked()) l->setParam(value);
    if (!gSet) return;
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CVantorActor* a = list.actors[i];
        if (a && a != this && isActorOfTypeHash(a, actorType.hash) &&
            static_cast<CLever*>(a)->linkedLever == this)
            static_cast<CLever*>(a)->setParam(value);
    }
}

void CLever::setParam(float value) {
    if (value == param) return;
    // Scripts run only on reaching an end, the sound only on leaving one: 1 to 0.4 plays the sound
    // and runs no script, 0 to 1 does both. The scripts run while param still holds the old value.
    if (value <= 0.0f && param > 0.0f) gEventList.runScript(offEvent);
    if (value >= 1.0f && param < 1.0f) gEventList.runScript(onEvent);
    if (sound[0] && ((value > 0.0f && param <= 0.0f) || (value < 1.0f && param >= 1.0f))) playSfx(sound);
    // Must be stored before the links are driven: a lever linked back here returns the same value,
    // and the equality test above ends the recursion.
    param = value;
    driveLinks(value);
}

void CLever::toggle() {
    moving = 1;
    // Chosen by position, not by direction of travel: a second toggle at 0.3 on the way up aims at
    // 1 again.
    moveToPct = param >= 0.5f ? 0.0f : 1.0f;
}

void CLever::process(float dt) {
    if (moving) {
        // A travel leaving an end plays the lever's sound, as a jump by setParam does.
        if (sound[0] && ((param <= 0.0f && moveToPct > param) || (param >= 1.0f && moveToPct < param)))
            playSfx(sound);
        if (param >= moveToPct) {
            // With dt 0.05 a step is 0.3; a step past the target is cut back to it and ends the
            // travel.
            param -= kTravelRate * dt;
            if (param < moveToPct) {
                moving = 0;
                param = moveToPct;
                if (momentaryFlag && param < 0.1f) gEventList.runScript(offEvent);
            }
        } else {
            param += kTravelRate * dt;
            if (param > moveToPct) {
                moving = 0;
                param = moveToPct;
                if (momentaryFlag && param > 0.9f) gEventList.runScript(onEvent);
            }
        }
        driveLinks(param);
    }
    // A lever that is not momentary runs its script on every process call while it rests within
    // 0.1 of an end, so the script has to bear repeating.
    if (!momentaryFlag) {
        if (param < 0.1f && offEvent[0]) gEventList.runScript(offEvent);
        if (param > 0.9f && onEvent[0]) gEventList.runScript(onEvent);
    }
}

// The last frame index is frameCount - 1: with 11 frames, 0.5 picks frame 5 and 1 picks frame 10.
int CLever::frameOf(float value) const {
    const CKeyFramedModel* m = model.getModelPtr();
    // param may come from a file outside 0..1: the frame is limited to the model's frames.
    return m->clampFrame(saturateToInt(static_cast<double>(m->frameCount - 1) * value));
}

int CLever::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(static_cast<float>(frameOf(param)), -1);
    popTransform();
    return visible;
}

CBoundingBox3D CLever::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

CVector CLever::getEndVertexPosition() {
    return modelVertexPosition(*this, model, endVertexIndex, param, "CLever::getEndVertexPosition");
}

int CLever::isSideAllowed(const CVector& point) {
    if (allowedSides == 2) return 1;
    const float z = worldToLocal(point).z;
    // A point exactly at z 0 is on neither side, and is refused unless both sides are allowed.
    return (allowedSides == 0 && z > 0.0f) || (allowedSides == 1 && z < 0.0f);
}

void CLever::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propInt(&leverType, "leverType");
    propString(onEvent, sizeof onEvent, "onEvent");
    propString(offEvent, sizeof offEvent, "offEvent");
    propString(sound, sizeof sound, "sound");
    propFloat(&param, "param");
    // Fields from later versions are read only if the file has them; otherwise the member keeps
    // its value. The order of these calls is the file's order.
    if (v >= 2) propInt(&momentaryFlag, "momentaryFlag");
    if (v >= 3) propActorRef(&linkedLever, "linkedLever");
    if (v >= 4) propInt(&endVertexIndex, "endVertexIndex");
    if (v >= 5) {
        propInt(&moving, "moving");
        propFloat(&moveToPct, "moveToPct");
    }
    if (v >= 6) propRuleList(&rules, "rules");
    if (v >= 7) propInt(&allowedSides, "allowedSides");
    if (v >= 8) propInt(&enableCollision, "enableCollision");
}
