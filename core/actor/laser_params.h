// The laser record a caller builds for traceLaserBeam (21 words, passed by value); a hit actor's
// getParticleResponse fills its last three words.
#pragma once

#include "core/math/vector.h"

#include <cstdint>

struct SLaserBeamParams {
    float width = 1.0f;
    float fuzz = 0.02f;
    int32_t rayParam = 0; // with red, green and blue the set's laser ray-type parameters
    int32_t red = 255, green = 0, blue = 0;
    int32_t recolour = 0;        // a first leg on a character that ignores shots turns the beam yellow
    int32_t glowFlag = 0;        // a reticle as bright as the width where each leg ends
    CVector localStart{0, 0, 0}; // filled by the trace, in the hit actor's space
    CVector localHit{0, 0, 0};
    CVector localNormal{0, 0, 0};
    float incidence = 0.0f;     // filled by the trace
    float passThrough = 0.0f;   // 0..1, filled by the hit actor
    float outgoingAngle = 0.0f; // filled by the hit actor
    float reflection = 0.0f;    // 0..1, filled by the hit actor
};
static_assert(sizeof(SLaserBeamParams) == 21 * 4, "the laser record is 21 words");
