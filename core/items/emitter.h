// CEmitter: an invisible placed source of sparks, smoke, rocks, flame jets, popcorn, lightning, leaves,
// fireflies, blood, a laser beam or an ambient sound, switched by event conditions, emitting once a period
// while on (for a limited time or alternating with pauses), with a sound when it emits.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/point_light.h"
#include "core/model/keyframed_manager.h"

class CEmitter : public CVantorActor {
    DECLARE_ACTOR_TYPE(CEmitter)
    int emitterType = 0;
    CVector emitterSize{1.0f, 1.0f, 1.0f};
    int emitterState = 1;
    char eventOn[100] = "none";
    char eventOff[100] = "none";
    float maxEmitTime = 0.0f;
    int laserType = 1;
    int laserR = 255, laserG = 0, laserB = 0;
    CKeyFramedModelInstance model;
    float rockSpeed = 20.0f;
    float windResist = 100.0f;
    float maxSpeed = 1.0f;
    int EFireflyType = 0;
    int fizzle = 0x4000;
    int bright = 0x10000;
    int deltaMult = 0xFFFF;
    float FFSize = 0.4f;
    int periodicFlag = 0;
    float maxWaitTime = 0.0f;
    int active = 1;
    ActorRef destActor;
    float soundRadius = 50.0f;
    char wavName[100] = "";
    SfxHandle sfxHandle = 0;
    int sfxType = 1;
    float emitTimer = 0.0f;
    float emitPeriod = 0.1f;
    float timeLeft = 0.0f;
    SPointLight flashLight;
    int inView = 0;
    int previousState = 1;
    float emitRadius = 0.0f;
    float bloodVel = 1.0f;

    CEmitter();
    // Timers, the model of the types that throw one, the lightning target (the local hero when none).
    void setup() override;
    // Events, the ambient sound's range, one emission when the period is up, the sound rules by sfxType,
    // then the periodic or limited timing while active.
    void process(float dt) override;
    // Type 3 while on: the laser beam traced 100 units along local z. 1 then, else 0.
    int render() override;
    // A non-zero flag takes whether the box can be seen into inView.
    void renderToBackground(int flag) override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // One emission of the type at the position.
    void emit();
    // Lobs a fireball from the thrower at the nearest hero on a 75-degree arc under gravity 32 (aim scattered
    // by up to 8 units across); nothing when the hero stands too high for such an arc. Fatal without heroes.
    static void throwRockAtHero(CVantorActor* thrower);

  private:
    void flash(const CVector& at, float radius);
};
