/*
 * Burns a can down to its explosion. ignite, called by process when the condition holds or from
 * outside, lights the embedded flame; process then steps that flame and counts the fuse down.
 * render decides visible for both passes, so it has to run before renderSecondPass.
 */
#include "core/items/flame_can.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/model/keyframed_model.h"

#include <algorithm>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CFlameCan, CVantorActor, 1)

CFlameCan* asFlameCan(CVantorActor* actor) {
    // Walks up the parent records, so a class derived from CFlameCan matches too; a null actor
    // skips the loop.
    for (const SActorType* t = actor ? actor->getActorType() : nullptr; t; t = t->parent)
        if (t == &CFlameCan::actorType) return static_cast<CFlameCan*>(actor);
    return nullptr;
}

CFlameCan::CFlameCan() {
    model.setModelName("question.kfm");
}

void CFlameCan::setup() {
    CVantorActor::setup();
    model.preCache();
    // A can saved while burning is loaded burning: its flame is lit again.
    flame.flameState = onFire ? 1 : 0;
    const CBoundingBox3D box = getLocalBox();
    const CVector size = box.max - box.min;
    flame.position = position + CVector(0, size.y, 0);
    flame.setIndex = setIndex;
    // A box 1 wide and 1.5 high gets a flame 2 high; one 1 wide and 3 high keeps 3.
    flame.flameSize = CVector(size.x, std::max(size.y, size.x * 2.0f), size.z);
    flame.whichFlame = 0;
    // Zero keeps the flame from adding its light in renderSecondPass.
    flame.globeScalar = 0.0f;
    visible = 0;
    drawSecondPass = 1;
}

void CFlameCan::ignite() {
    onFire = 1;
    for (int i = 0; i < 5; ++i)
        spawnSpark(flame.position, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
    flame.flameState = 1;
}

void CFlameCan::process(float dt) {
    if (strcasecmp(onFireCondition, "none") != 0 && gEventList.testCondition(onFireCondition)) ignite();
    if (!onFire) return;
    flame.process(dt);
    timeToExplode -= dt;
    if (timeToExplode <= 0.0f) {
        gMissionActors->markActorToDelete(this, 1);
        createExplosion(flame.position, 16.0f, 1500.0f, 4.0f);
    }
}

int CFlameCan::render() {
    pushTransform();
    visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

int CFlameCan::renderSecondPass() {
    if (visible) flame.renderSecondPass();
    return visible;
}

CBoundingBox3D CFlameCan::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    if (!m || m->frameCount <= 0 || !m->frameBoxList) return CBoundingBox3D{{0, 0, 0}, {0, 0, 0}};
    return m->frameBoxList[0];
}

int CFlameCan::getTargetPoints(CVector* points) {
    const CBoundingBox3D box = getLocalBox();
    // The centre in the can's own coordinates, which is the origin when the model has no frames.
    points[0] = (box.min + box.max) * 0.5f;
    return 1;
}

void CFlameCan::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    // Stored together with the fuse, so a can loaded burning carries on with the time it had left.
    propInt(&onFire, "onFire");
    propFloat(&timeToExplode, "timeToExplode");
    propString(onFireCondition, sizeof onFireCondition, "onFireCondition");
}
