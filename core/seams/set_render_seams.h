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
    // Glass (CGlass by default): its mirror record (null unless a mirror) and the pane of a mirror record.
    SMirror* (*glassMirror)(CVantorActor* glass);
    void (*drawMirrorPane)(SMirror* mirror);
    // The head bone "Bip01 Head" of an actor's skeleton: 0 when there is none, else its world frame
    // (origin and rotation) and its pitch.
    int (*findHeadBone)(CVantorActor* actor, CVector* origin, CMatrix* rotation, float* pitch);
};
extern SSetRenderSeams gSetRenderSeams;
const SSetRenderSeams& defaultSetRenderSeams();
