// CEnemy: the base of every monster. A character with a victim (the character it is after), a sight test
// from its eyes, the periodic search for a hero to attack, the two hit operations that strike the victim,
// way-point patrolling by a name pattern and the monster side of grabbing. Abstract.
#pragma once

#include "core/character/character.h"

constexpr int kPatrolPatternSize = 100;

// The script's "never take a victim": a marker, never an actor, saved as its marker value.
inline ActorRef noVictim() {
    return ActorRef::marker(0xFFFFFFFFu);
}

class CEnemy : public CCharacter {
    DECLARE_ACTOR_TYPE(CEnemy)

    float speed;         // animation and movement factor, 0.9..1.1
    int poolMe = 0;      // the dead body may be drawn into the background
    int randomizeMe = 1; // saved for the subclasses
    int madFlag = 0;     // the victim was taken because it hit this monster
    float guardDistance = 100.0f;
    int spareInt1 = 0;
    ActorRef victim;
    float lookTimer = 0.0f; // seconds to the next search; after a hit, how long the attacker stays victim
    float sightDistance = 50.0f;
    char patrolNamePattern[kPatrolPatternSize] = "";
    int spareInt2 = 0; // set by the mimic on the monster whose shape it takes: it shatters when killed
    float victimHeight = 6.0f; // the largest height difference at which a hero is sensed
    ActorRef scriptVictim;     // set by script; noVictim() keeps the monster from taking any
    int sensePaths = 1;        // a hero out of sight is still taken when its path map leads here
    float attackDelay = 0.0f;  // seconds; the monster classes set it and count it down (not saved)

    CEnemy();

    void setup() override;
    void renderToBackground(int flag) override;
    int getTargetPoints(CVector* out) override;
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int stopGrabbing() override;
    int releaseGrabbed(CVantorActor* actor) override;

    // The eye point in actor space.
    virtual CVector getEyePoint();
    // Keeps victim up to date: the script's choice, the hero search every 0.5..1.5 s.
    virtual void lookForHero(float dt);

    // True when nothing solid lies between the eyes and the nearest point of the other actor's box.
    int canSeeActor(CVantorActor* other);
    // The script's victim: an actor, or noVictim().
    void setVictim(ActorRef newVictim);
    // Strikes the victim at a point (with a margin) or along a segment; 1 when the blow hurt it.
    int hitVictimAtPoint(const CVector& point, float margin, SDamageInfo* damage);
    int hitVictimAlongSegment(const CVector& a, const CVector& b, SDamageInfo* damage);
    // Walks the way points matching patrolNamePattern; 1 while walking.
    int patrol(float dt);
    // Living actors of this class in the set whose victim is the hero played on this machine.
    int countAttackersOfHero();
};

CEnemy* asEnemy(CVantorActor* actor);

// Whether some living (death state below 1), awake enemy of the current set has the character as its victim
// and stands within 30 of it.
int isVictimOfAnEnemy(CVantorActor* character);

// The body's motion state as a property sub-block. A body not set up yet has no motion to name: it is saved
// as "stand", which a body without that motion reads as its first motion.
void propBodyMotionState(CDeformableModelInstance* body, const char* description);
