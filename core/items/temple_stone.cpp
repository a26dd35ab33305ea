#include "core/items/temple_stone.h"

#include "core/actor/property_io.h"
#include "core/items/destination.h"
#include "core/items/live_actors.h"

IMPLEMENT_ACTOR_TYPE(CTempleStone, CBoxActor, 1)

namespace {

void dropFreedActor(CVantorActor* actor) {
    for (CTempleStone* s : liveActors<CTempleStone>())
        if (s->destActor == actor) s->destActor = ActorRef();
}

const int kFreedHookAdded = (addActorFreedHook(dropFreedActor), 1);

} // namespace

CTempleStone::CTempleStone() {
    (void)kFreedHookAdded;
    liveActors<CTempleStone>().push_back(this);
}

CTempleStone::~CTempleStone() {
    std::erase(liveActors<CTempleStone>(), this);
}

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
