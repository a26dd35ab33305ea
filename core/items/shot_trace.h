// The shot trace: one bullet's ray from behind the muzzle through the set, hurting the living characters it
// meets, telling shot triggers, breaking glass, blowing up crates, lighting flame cans and leaving an impact
// (or a stake) where it stops. Every bullet weapon runs it with its own options. Main thread only.
#pragma once

#include "core/math/vector.h"

class CWeapon;

// What a living character that ignores shots (a hero, a non-player character not to be shot) does to it.
enum class ShotRefusal {
    kFirstTrace, // on the first trace the shot is refused (the round given back); later the trace ends
    kEndTrace,   // the trace ends where it is, the shot stands
    kNever,      // the character is hit like any other
};

struct SShotTraceOptions {
    float backOffset = 1.5f; // the ray starts this far behind the muzzle
    // Damage of a hit: a fresh getShotDamage per hit, or with pellets > 0 the pellet's share
    // (1 - hit fraction) x getShotDamage / pellets.
    int pellets = 0;
    float severFactor = 0.0f;
    int damageType = 101; // bullet
    ShotRefusal refusal = ShotRefusal::kFirstTrace;
    // The crossbow's form: characters, glass and triggers only; anything else (crates and cans too) takes
    // a stake where the ray stops.
    int stake = 0;
};

constexpr int kShotTraces = 4;

// Runs the trace from muzzle along direction (a world vector as long as the weapon's range). Returns 1
// when the shot left, 0 when it was refused (the weapon's ammoCount has its round back). The set's ray
// state is reset before and after.
int runShotTrace(CWeapon* weapon, const CVector& muzzle, const CVector& direction,
                 const SShotTraceOptions& options);

// A spent case thrown from the weapon: velocity (weapon space) turned by a random pitch and heading within
// +-pi/8, then into the world; the model is loaded by name.
void throwShell(CWeapon* weapon, const CVector& velocity, const char* model);
