/*
 * Handles carrying, drawing and saving, while the catch itself is a function lent through
 * lendTrapCatch. That function, the drawn frame and the pickup test share wolfInTrap.
 */
#include "core/items/trap.h"

#include "core/actor/property_io.h"
#include "core/model/keyframed_model.h"

IMPLEMENT_ACTOR_TYPE(CTrap, CVantorActor, 1)

namespace {

// Without the enemies no actor is one a trap holds: it lets go of whatever it held.
void catchNothing(CTrap* trap) {
    if (trap->wolfInTrap.get()) trap->wolfInTrap = ActorRef();
}
// Initialised at compile time, so a catch lent during another file's static initialisation is not
// overwritten later.
constinit TrapCatch gTrapCatch = catchNothing;

} // namespace

TrapCatch lendTrapCatch(TrapCatch catchStep) {
    const TrapCatch previous = gTrapCatch;
    // Null becomes catchNothing, which lets process call the pointer without a test.
    gTrapCatch = catchStep ? catchStep : catchNothing;
    return previous;
}

CTrap::CTrap() {
    model.setModelName("beartrap.kfm");
}

void CTrap::setup() {
    CVantorActor::setup();
    model.preCache();
    carrier = nullptr;
}

CBoundingBox3D CTrap::getLocalBox() {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m) return CVantorActor::getLocalBox();
    // Frame 0's box serves the shut trap too, so the bounds stay the same when it closes.
    return m->frameBoxList && m->frameCount > 0 ? m->frameBoxList[0] : m->boundingBox;
}

int CTrap::render() {
    pushTransform();
    const int visible = model.modelPtr && getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(wolfInTrap.get() ? 3.0f : 0.0f, -1);
    popTransform();
    return visible;
}

int CTrap::canBePickedUpBy(CVantorActor* actor) {
    if (wolfInTrap.get()) return 0;
    return isActorOfTypeHash(actor, hashActorTypeName("CHero")) ? 2 : 0;
}

void CTrap::process(float) {
    if (carrier) return;
    gTrapCatch(this);
}

void CTrap::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propActorRef(&wolfInTrap, "wolfInTrap");
}
