// What the actor base asks of the folders and layers above it: the event list runs a named script, the
// characters take a held weapon's strike, the fire pools trace a laser beam. Each lends its part at start-up
// (static initialisation); a part not lent does nothing.
#pragma once

#include "core/actor/laser_params.h"
#include "core/math/vector.h"

class CVantorActor;

struct SActorHooks {
    // Runs the statements as the event list's script.
    void (*runScript)(const char* statements) = nullptr;
    // The melee pass of a held weapon on one target with its grip and near-tip points (world space) and
    // its forward direction: 1 when the target is a character (struck or passed over), 0 when it is not.
    int (*meleeHitCharacter)(CVantorActor* weapon, CVantorActor* carrier, CVantorActor* target, int strike,
                             const CVector& grip, const CVector& nearTip, const CVector& forward) = nullptr;
    // Traces a beam through the set (the caller sets up its ray state first and passes depth 0).
    void (*traceLaserBeam)(const CVector& start, const CVector& vector, SLaserBeamParams params,
                           int depth) = nullptr;
};
extern SActorHooks gActorHooks;
