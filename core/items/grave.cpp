/*
 * Plays a grave's animation once and then hands the model over to the background. process() waits
 * for the condition, calls start() and runs curFrame up to the last frame, where graveState
 * becomes 2. The next renderToBackground() with a flag draws that final pose and sets
 * drawnIntoBackground, after which render() skips the grave and process() switches itself off.
 */
#include "core/items/grave.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"

IMPLEMENT_ACTOR_TYPE(CGrave, CVantorActor, 4)

CGrave::CGrave() {
    model.setModelName("grave1.kfm");
}

void CGrave::setup() {
    model.preCache();
    CVantorActor::setup();
}

void CGrave::process(float dt) {
    if (drawnIntoBackground) {
        dontProcess = 1;
        return;
    }
    if (graveState == 0) {
        if (gEventList.testCondition(startCondition)) start();
    } else if (graveState == 1) {
        const int frames = model.getModelPtr()->frameCount;
        // With 31 frames at 30 fps the last frame, 30, is reached after one second; curFrame is
        // then set to it exactly, dropping any overshoot.
        curFrame += fps * dt;
        // A model without frames has nothing to play: it is finished at once.
        const float last = frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
        if (frames <= 0 || curFrame >= last) {
            curFrame = last;
            graveState = 2;
        }
    }
}

void CGrave::start() {
    if (graveState != 0 || drawnIntoBackground) return;
    graveState = 1;
    curFrame = 0.0f;
    if (startSound[0]) playSfx(startSound);
    if (gSet) gSet->markActorMoved(this);
}

CBoundingBox3D CGrave::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    if (m->frameCount <= 0 || !m->frameBoxList) return CBoundingBox3D{{0, 0, 0}, {0, 0, 0}};
    // The frame comes from the saved game: limited to the model's frames.
    return m->frameBoxList[m->clampFrame(saturateToInt(curFrame))];
}

int CGrave::drawModel() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(curFrame, -1);
    popTransform();
    return visible;
}

int CGrave::render() {
    // The grave is hidden by its state, not by its frame, so it appears as soon as start() has
    // run.
    if (drawnIntoBackground || (hideOnFirstFrame && graveState == 0)) return 0;
    return drawModel();
}

void CGrave::renderToBackground(int flag) {
    if (!flag) return;
    if (drawnIntoBackground) {
        drawModel();
    } else if (graveState == 2) {
        // The flag is not archived: a finished grave loaded from a file comes through here again
        // and is drawn once more.
        drawnIntoBackground = 1;
        drawModel();
    }
}

void CGrave::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propKeyFramedModel(&model, "model name");
    propFloat(&fps, "fps");
    // Version 1 held an active flag in place of the state. It is turned into 1 or 0 only when
    // loading, so other property modes leave graveState alone.
    if (v == 1) {
        int active = graveState;
        propInt(&active, "active");
        if (propertyMode() == ePropLoad) graveState = active ? 1 : 0;
    } else {
        propInt(&graveState, "graveState");
    }
    propFloat(&curFrame, "curFrame");
    if (v >= 3) {
        propInt(&hideOnFirstFrame, "hideOnFirstFrame");
        propString(startCondition, sizeof startCondition, "startCondition");
    }
    if (v >= 4) propString(startSound, sizeof startSound, "startSound");
}
