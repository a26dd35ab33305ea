// CNecklace, a box prop that sparkles: ten small bluish glints a second into the global particle system,
// carried or not.
#pragma once

#include "core/items/box_actor.h"

class CNecklace : public CBoxActor {
    DECLARE_ACTOR_TYPE(CNecklace)
    float sparkleTimer = 0.0f; // seconds to the next glint

    void process(float dt) override;
};
