// The creatures of scripted scenes that never fight: CArmour, a standing suit of armour that bursts apart
// when hit or when its condition fires, and CBeast, a huge creature that only plays its motions and cannot
// be harmed.
#pragma once

#include "core/character/enemy.h"

class CArmour : public CEnemy {
    DECLARE_ACTOR_TYPE(CArmour)
    char fallApartEvent[100] = "none";
    int burst = 0; // it has burst; it bursts only once (not archived: a burst armour is gone)

    CArmour();
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
};

class CBeast : public CEnemy {
    DECLARE_ACTOR_TYPE(CBeast)

    CBeast();
    void setup() override;
    void process(float dt) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
};
