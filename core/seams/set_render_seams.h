// The set frame's remaining call into another subsystem through one table.
#pragma once

#include "core/set/render_trace.h"

class CVantorActor;
class CVector;
class CMatrix;

// Stand-ins with behaviour a test replaces (each default does the least).
struct SSetRenderSeams {
    // The head bone "Bip01 Head" of an actor's skeleton: 0 when there is none, else its world frame
    // (origin and rotation) and its pitch.
    int (*findHeadBone)(CVantorActor* actor, CVector* origin, CMatrix* rotation, float* pitch);
};
extern SSetRenderSeams gSetRenderSeams;
const SSetRenderSeams& defaultSetRenderSeams();
