// CTempleStone, a carriable stone that locks in place once it sits on its destination marker.
#pragma once

#include "core/items/box_actor.h"

class CTempleStone : public CBoxActor {
    DECLARE_ACTOR_TYPE(CTempleStone)
    ActorRef destActor; // the marker where the stone belongs; only a CActorDestination counts
    // 0 once the marker reports the stone arrived; else as any box prop.
    int canBePickedUpBy(CVantorActor* actor) override;
    void archive() override;
};
