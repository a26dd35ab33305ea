// Seams of the basic enemies: the fire particles a burning enemy emits from its own particle system. The
// actor's particle systems are the effect pools' stand-ins until the particle-system issue lands; each
// call is recorded in gEnemySeamRecord, where tests read it. That issue replaces the call in
// core/character/basic_enemy_states.cpp and removes this file.
#pragma once

#include "core/math/vector.h"

#include <vector>

class CVantorActor;

struct SEnemyFireParticle {
    CVantorActor* enemy;
    CVector point;    // world
    CVector velocity; // world units per second
};

struct SEnemySeamRecord {
    std::vector<SEnemyFireParticle> fireParticles;
    void reset() { *this = SEnemySeamRecord(); }
};
extern SEnemySeamRecord gEnemySeamRecord;

// One fire particle (sizes 0.8 to 1.0 and 0.5, life 0.5 to 1.0, colour (1, 1, 1), kind 2) from the enemy's
// particle system at the point.
void seamEnemyEmitFireParticle(CVantorActor* enemy, const CVector& point, const CVector& velocity);
