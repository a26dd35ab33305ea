#include "core/items/trap.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/enemies/werewolf.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"

IMPLEMENT_ACTOR_TYPE(CTrap, CVantorActor, 1)

namespace {

constexpr float kCatchBlow = 10.0f;
constexpr float kTrapChainLength = 2.0f;

CWerewolf* asWerewolf(CVantorActor* actor) {
    return static_cast<CWerewolf*>(asActorOfType(actor, CWerewolf::actorType.hash));
}

} // namespace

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
    if (wolfInTrap.get()) {
        CWerewolf* held = asWerewolf(wolfInTrap.get());
        if (held && held->getDeathState() == 0) return;
        if (held && held->chainAnchor == this) held->chainAnchor = ActorRef();
        wolfInTrap = ActorRef();
    }
    if (!gSet) return;
    const CBoundingBox3D box = getLocalBox();
    const SSetActorList& enemies = gSet->enemies;
    for (int i = 0; i < enemies.count && i < kMaxSetActors; ++i) {
        CWerewolf* wolf = asWerewolf(enemies.actors[i]);
        if (!wolf || wolf->chainAnchor.get() || wolf->chainAnchor.isMarker()) continue;
        // A dying werewolf is not caught again (it would be let go at once, every other frame).
        if (wolf->getDeathState() != 0) continue;
        SCollisionInfo info;
        if (wolf->getCollisionInfo(&info) != eCollisionCylinder) continue;
        const float h = info.cylinderTop, r = info.cylinderRadius;
        if (position.y + box.max.y < wolf->position.y || position.y + box.min.y > wolf->position.y + h)
            continue;
        const CVector local = worldToLocal(wolf->position);
        if (local.x + r < box.min.x || local.x - r > box.max.x || local.z + r < box.min.z ||
            local.z - r > box.max.z)
            continue;
        wolfInTrap = wolf;
        wolf->chainAnchor = this;
        wolf->chainLength = kTrapChainLength;
        SDamageInfo blow;
        blow.amount = kCatchBlow;
        wolf->takeHit(&blow);
        return;
    }
}

void CTrap::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propActorRef(&wolfInTrap, "wolfInTrap");
}
