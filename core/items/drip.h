// CDrip, a stalactite stone that drops from the roof now and then or when told to, hurts the characters it
// touches on the way down, shatters where it lands and hangs again at its home; CAnvil, which falls out of
// the sky onto the local hero while its condition holds.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CDrip : public CVantorActor {
    DECLARE_ACTOR_TYPE(CDrip)
    CKeyFramedModelInstance model;
    int type = 2; // 2: the model's box; otherwise a fixed box
    int autoDrop = 1;
    float dripTimer = 0.0f; // seconds to the next drop; exactly 0 while falling
    float minAutoDripTime = 5.0f, maxAutoDripTime = 10.0f;
    float dripRadius = 0.0f;
    int floorFound = 0;
    float floorY = 0.0f;
    CVector homePos{0, 0, 0};
    CVector vel{0, 0, 0};
    float damage = 10.0f;
    char hitSound[32] = "rock-x.wav";
    int noRockFlag = 0;
    int wasVisible = 0;

    CDrip();
    // Binds the stone and the shared piece model "stalrock.kfm"; hangs at homePos with a fresh wait.
    void setup() override;
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    // A block of version 1 has no base rows.
    void archive() override;

    // The stone falls from the next frame.
    static void dropNow(CDrip* drip);
};

class CAnvil : public CVantorActor {
    DECLARE_ACTOR_TYPE(CAnvil)
    CKeyFramedModelInstance model;
    char dropCondition[100] = "acmeanvilinc";
    float dropHeight = 25.0f;
    int triggered = 0;
    float yvel = 0.0f;

    CAnvil();
    void setup() override;
    void process(float dt) override;
    // Nothing until triggered.
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;
};

// What a landing stone does to the world; tests record them.
struct SDripWorldHooks {
    void (*shakeScreen)(float amplitude, float attack, float sustain, float decay);
    void (*spawnSmoke)(const CVector& point, float size, int shade);
    void (*spawnRock)(const CVector& point, const CVector& velocity, CKeyFramedModel* model);
};
extern SDripWorldHooks gDripWorld;
const SDripWorldHooks& defaultDripWorldHooks();
