// SDamageInfo: the record every blow carries from its dealer to the target's hit tests and takeHit.
#pragma once

#include "core/math/vector.h"
#include "core/set/actor_ref.h"

struct SDamageInfo {
    int source = -1;            // passed along unread by the character layer
    float amount = 0.0f;        // hit points
    float bloodFactor = 0.0f;   // blood particles per point of damage
    CVector direction{0, 0, 0}; // the blow's direction and push
    float force = 20.0f;        // push strength for explosions and dismemberment
    CVector hitPoint{0, 0, 0};  // where the blow landed, in the target's actor space
    int effect = 0;             // 5 sets the target on fire at the hit point
    float factor = 0.0f;        // per-weapon factor, not read by the character layer
    int kind = 100;             // a DamageType or DeathType value
    ActorRef attacker;          // who dealt the blow
    ActorRef attackerCarrier;   // who carried the attacker (a weapon's holder)
};
