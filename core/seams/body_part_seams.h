// Stand-ins for what body parts call in subsystems not built yet: the
// damage of characters along a segment (the damage record is the actor framework's) and the flame effect
// actor. Every call goes through one table; the stand-ins do nothing. Tests install recorders.
#pragma once

#include "core/math/vector.h"

class CVantorActor;

// What a body part keeps of one flame: where it burns and its three sizes.
struct SFlameStandIn {
    CVector position{0, 0, 0};
    float size[3] = {};
    int burning = 0;
};

struct SBodyPartServices {
    // CVantorSet::hitCharactersAlongSegment with a damage amount and the attacker.
    void (*hitCharacters)(const CVector& from, const CVector& to, float amount, CVantorActor* attacker);
    // CFlame::setup, CFlame::process (dt), CFlame::renderSecondPass.
    void (*flameSetup)(SFlameStandIn* flame);
    void (*flameProcess)(SFlameStandIn* flame, float dt);
    void (*flameRender)(SFlameStandIn* flame);
};

extern SBodyPartServices gBodyPartServices;
const SBodyPartServices& defaultBodyPartServices();
