// CSpike: a spike, spear gate or blade that shoots out along its local z axis and draws back, cycling on
// its own (fixed or random pauses) or once per event, wounding every character it sweeps through.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CSpike : public CVantorActor {
    DECLARE_ACTOR_TYPE(CSpike)
    CKeyFramedModelInstance model;
    int spikeType = 0;  // 0 fixed pause, 1 random pause, 2 once per event
    int spikeState = 0; // 0 retracted, 1 extending, 2 extended, 3 retracting
    int areWeActive = 0;
    CVector basePosition{0, 0, 0};
    float extendDistance = 0.0f;
    char startEvent[100] = "none";
    char stopEvent[100] = "none";
    char extendEvent[100] = "none";
    char retractEvent[100] = "none";
    float extendTime = 1.0f;
    float retractTime = 1.0f;
    float waitTimer = 0.0f;
    char extendSound[100] = ""; // kept in the block; nothing plays them
    char retractSound[100] = "";
    float period = 1.0f;
    float damageStrength = 0.1f;
    float param = 0.0f; // 0 in, 1 out

    CSpike();
    ~CSpike() override;
    // Binds the model; the retracted position from the current one and the extension.
    void setup() override;
    // Events, the pause, one step of the movement, the new position and, when it moved, the hit test.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    void archive() override;

    // Every character the spike's box sweeps along its z axis takes a blade hit of damageStrength.
    void hitCharacters();

  private:
    void pause();
};
