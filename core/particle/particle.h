// CParticle, the base of every point-like effect that flies under gravity and bounces off the world grid:
// one step a frame from the game's frame time, a solid-cell test of the new position, and on a hit the
// subclass's answer whether it dies or bounces. Main thread only.
#pragma once

#include "core/math/vector.h"

#include <cstdint>

class CParticle {
  public:
    CVector position{0, 0, 0};
    CVector velocity{0, 0, 0};
    CVector acceleration{0, 0, 0};
    float life = 0.0f; // seconds; alive while above 0
    int32_t inSolid = 0;
    CVector previousPosition{0, 0, 0};
    int32_t previousInSolid = 0;

    CParticle() = default;
    virtual ~CParticle() = default;

    // Starts the particle: gravity (0, -32, 0), the point, the velocity (none: speed 10 in a random
    // direction from 45 degrees above the horizon to straight up), a 5-second life.
    virtual void init(const CVector& point, const CVector* velocity);
    // One frame of flight over gGame.frameTime; nothing when dead.
    virtual void process();
    // The base has nothing to draw: fatal "Base class shouldn't render".
    virtual void render();
    // A step hit the world with this normal: nonzero ends the particle, 0 makes it bounce.
    virtual int hitSurface(const CVector& normal);
};
