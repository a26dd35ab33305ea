/*
 * Puts one test in front of the box prop's pickup rule; a marker that is unset or of another type
 * leaves the answer to CBoxActor.
 */
#include "core/items/temple_stone.h"

#include "core/actor/property_io.h"
#include "core/items/destination.h"

IMPLEMENT_ACTOR_TYPE(CTempleStone, CBoxActor, 1)

namespace {

} // namespace

int CTempleStone::canBePickedUpBy(CVantorActor* actor) {
    const auto* marker =
        static_cast<CActorDestination*>(asActorOfType(destActor.get(), CActorDestination::actorType.hash));
    if (marker && marker->arrived) return 0;
    return CBoxActor::canBePickedUpBy(actor);
}

void CTempleStone::archive() {
    CBoxActor::archive();
    propActorRef(&destActor, "destActor");
}
