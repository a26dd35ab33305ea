// CParticleBox, a placed prop that shows four hard-wired particle effects around itself on its actor
// systems 0 to 3, each running while a script (or a loaded game) has that system started.
#pragma once

#include "core/items/box_actor.h"

class CParticleBox : public CBoxActor {
    DECLARE_ACTOR_TYPE(CParticleBox)
    float effect3Timer = 0.0f; // seconds until effect 3's next tick

    // Transparent, "null.kfm", not solid; systems 0..3 sized 256, 256, 512, 256 and attached, idle.
    CParticleBox();
    // Systems 3, 2, 1, 0 stopped at once and detached.
    ~CParticleBox() override;
    void setup() override;
    void process(float dt) override;
    // Systems 0..3, then the box's own second pass; answers 1.
    int renderSecondPass() override;

    // One tick of each effect (public for tests).
    void greenRing();
    void greenLine();
    void fallingSheet();
    void mist();
};
