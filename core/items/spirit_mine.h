// CSpiritMine, a haunted pile of rocks: when the local hero comes within its radius (horizontally) it
// bursts into spirit particles and strikes, then drains the hero while near, puffing wisps, and rearms.
#pragma once

#include "core/items/box_actor.h"

class CSpiritMine : public CBoxActor {
    DECLARE_ACTOR_TYPE(CSpiritMine)
    float triggerRadius = 1.0f;
    float sleepTime = 5.0f; // kept in the block only
    float effectTime = 5.0f;
    float effectDamage = 25.0f; // a second, while draining
    float puffTimer = 0.0f;
    float effectTimer = 0.0f; // above 0 while draining

    // "rock_pile.kfm", drawn in the second pass only; its first particle system (256) attached, running.
    CSpiritMine();
    ~CSpiritMine() override;
    void process(float dt) override;
    int render() override { return 0; }
    // The rocks, then the spirits.
    int renderSecondPass() override;
    void archive() override;
};
