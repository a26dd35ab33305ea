// The set frame's and scene's remaining calls into other subsystems through one table, and the trace of
// their steps that tests install.
#pragma once

#include "core/light/mirror.h"
#include "core/set/render_trace.h"

#include <cstdint>

// ---------------------------------------------------------------------------------------------------------
// The set frame's and scene's calls into subsystems not built yet. Every stand-in reports its name to
// setRenderTrace; the frame and the scene report their own steps there too, so a test that installs
// gSetRenderTrace sees the whole order. The issue that builds a subsystem replaces its calls here.

class CVantorActor;
class CVector;
class CMatrix;
class CBoundingBox3D;
struct SPointLight;


// Stand-ins with behaviour a test replaces (each default reports its name and does the least).
struct SSetRenderSeams {
    // Characters: death state (0 alive) and a blast's damage record (amount, push, type 4).
    int (*characterDeathState)(CVantorActor* character);
    void (*characterTakeHit)(CVantorActor* character, float amount, const CVector& push);
    // Glass (CGlass by default): breakable, shatter, its mirror record (null unless a mirror) and the pane
    // of a mirror record.
    int (*glassBreakable)(CVantorActor* glass);
    void (*glassShatter)(CVantorActor* glass, const CVector& point);
    SMirror* (*glassMirror)(CVantorActor* glass);
    void (*drawMirrorPane)(SMirror* mirror);
    // Flame cans are ignited (CFlameCan::ignite by default).
    void (*igniteFlameCan)(CVantorActor* can);
    // The head bone "Bip01 Head" of an actor's skeleton: 0 when there is none, else its world frame
    // (origin and rotation) and its pitch.
    int (*findHeadBone)(CVantorActor* actor, CVector* origin, CMatrix* rotation, float* pitch);
};
extern SSetRenderSeams gSetRenderSeams;
const SSetRenderSeams& defaultSetRenderSeams();
