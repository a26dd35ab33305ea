/*
 * Lets a CBox do the physics for a model. setup builds the box from the model's extents and the
 * actor's pose, and process decides when it starts, steps it and copies its position and angles
 * back to the actor for drawing. Once started the CBox owns the motion: a pose written to the
 * actor alone is overwritten by the next step, so a change of pose needs setup again.
 */
#include "core/items/sim_box.h"

#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/model/keyframed_model.h"
#include "wincore/input.h"

#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CSimBox, CVantorActor, 3)

namespace {

constexpr float kPi = 3.1415926535f;

float randomShare() {
    return static_cast<float>(crtRand()) / static_cast<float>(kCrtRandMax);
}

} // namespace

CSimBox::CSimBox() {
    model.setModelName("question.kfm");
}

void CSimBox::setup() {
    model.preCache();
    CVantorActor::setup();
    const CBoundingBox3D local = getLocalBox();
    box.setup(position, orient, local.max - local.min, weight);
    startPosition = position;
    startOrientation = orient;
    // Nothing else would ever start a free box: it falls from its set-up on.
    started = type == 1 ? 0 : 1;
}

void CSimBox::process(float dt) {
    // An empty name or "none" in any letter case never reaches the event list, so such a triggered
    // box stays put. After the start the condition is no longer tested.
    if (type == 1 && !started && triggerEvent[0] && strcasecmp(triggerEvent, "none") != 0 &&
        gEventList.testCondition(triggerEvent)) {
        started = 1;
        // The linear velocity is turned from the box's frame into the world; the spin is handed
        // over as it stands.
        const CVector linear = box.orientation.transform(initialVelocity);
        box.setVelocities(&linear, &initRotVel);
    }
    if (type == 0 && gGameState->developerMode && gKeyState && gKeyState->isDown(kSimBoxRespawnKey)) {
        position = startPosition;
        // x falls within a quarter turn either way, y and z anywhere in a full turn.
        orient.x = (randomShare() - 0.5f) * kPi;
        orient.y = randomShare() * 2.0f * kPi;
        orient.z = randomShare() * 2.0f * kPi;
        updateOrientation();
        // Rebuilds the rigid box at the new pose, dropping its old motion. It also stores the
        // random orientation as startOrientation, while startPosition keeps its value. As long as
        // the key reads as down this repeats on every step.
        setup();
    }
    if (!started) return;
    box.simulate(dt);
    position = box.position;
    orient = box.angles;
    updateOrientation();
}

int CSimBox::render() {
    pushTransform();
    const int visible = model.modelPtr && getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CSimBox::getLocalBox() {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m) return CVantorActor::getLocalBox();
    return m->frameBoxList && m->frameCount > 0 ? m->frameBoxList[0] : m->boundingBox;
}

void CSimBox::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propFloat(&weight, "weight");
    // When an older block is loaded, the fields it lacks keep their present values: by default a
    // free box with no trigger event.
    if (version >= 2) {
        propVector(&initialVelocity, "initialVelocity");
        propVector(&initRotVel, "initRotVel");
        propString(triggerEvent, sizeof triggerEvent, "triggerEvent");
    }
    if (version >= 3) propInt(&type, "type");
}
