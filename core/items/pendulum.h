// CPendulum: a blade (or any model hung from its origin) swinging at the natural period of its length,
// creaking and swooshing in time with the swing, dying down on an event, and cutting heroes or enemies in
// two as it passes through them; stopped, it is solid and harmless.
#pragma once

#include "core/actor/actor.h"
#include "core/model/keyframed_manager.h"

class CCharacter;

class CPendulum : public CVantorActor {
    DECLARE_ACTOR_TYPE(CPendulum)
    CKeyFramedModelInstance model;
    char startEvent[100] = "true";
    char stopEvent[100] = "none";
    int moving = 1;
    float param = 0.0f; // the phase, 0..1 a full swing
    float period = 0.0f;
    float maxAngle = 0.5235988f;
    char swooshSound[32] = "";
    char creak1Sound[32] = "";
    char creak2Sound[32] = "";
    float swooshPhaseBias = 0.0f;
    CVector tipOffset{0, 0, 0};
    CVector tipPosition{0, 0, 0}; // the swoosh sounds follow it
    int killHero = 0;
    int killEnemy = 0;
    float decay = 0.0f;
    float decayTimer = 0.0f;
    int groundType = 0;
    int oneShot = 0;
    int stopped = 0;

    CPendulum();
    // Swooshes still following the tip keep playing where it was.
    ~CPendulum() override;
    // Binds the model; the period from the height of its box (a box of no height hangs still, with a
    // console line) and the tip at the bottom centre of the box.
    void setup() override;
    // The start and stop events, the swing step, then the blade against the characters unless stopped.
    void process(float dt) override;
    int render() override;
    CBoundingBox3D getLocalBox() override;
    // Nothing while swinging; a box (with the model's triangles when it has them) once stopped.
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getGroundType() override { return groundType; }
    void archive() override;

    // The phase, decay, bank angle, tip and the sounds of the points of the cycle passed.
    void swingStep(float dt);
    // Kills the character (chopped, 200 blood drops) when a vertex of the model lies inside its cylinder
    // (up to 1.0 above its top) while the centre of its box is inside the pendulum's box.
    void bladeTest(CCharacter* character);
    float amplitude() const;
    // Whether the cycle point p lies in (old, new] going forward (phases taken modulo whole cycles).
    static int phasePassed(float oldPhase, float newPhase, float p);
};
