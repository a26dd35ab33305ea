#include "core/items/temple_stone.h"

#include "core/actor/property_io.h"
#include "core/seams/prop_seams.h"

#include <algorithm>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CTempleStone, CBoxActor, 1)

namespace {

// Every stone alive, for dropping a freed marker; never destroyed (see the triggers' list).
std::vector<CTempleStone*>& liveStones() {
    static auto* list = new std::vector<CTempleStone*>;
    return *list;
}

void dropFreedActor(CVantorActor* actor) {
    for (CTempleStone* s : liveStones())
        if (s->destActor == actor) s->destActor = ActorRef();
}

const int kFreedHookAdded = (addActorFreedHook(dropFreedActor), 1);

} // namespace

CTempleStone::CTempleStone() {
    (void)kFreedHookAdded;
    liveStones().push_back(this);
}

CTempleStone::~CTempleStone() {
    std::erase(liveStones(), this);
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
