/*
 * Moves one particle per call by the frame time: velocity first, then position, then a test
 * against the solid cells of the world grid. The exact surface is searched for only when the step
 * starts or ends in a solid cell. On a hit, hitSurface decides between death and a bounce; this
 * base answers death.
 */
#include "core/particle/particle.h"

#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/math/random.h"
#include "core/path/world_grid.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

int solidAt(const CVector& p) {
    int cell[3];
    gWorldGrid.worldToSubCell(p, cell);
    return gWorldGrid.isSubCellSolid(cell[0], cell[1], cell[2]);
}
} // namespace

void CParticle::init(const CVector& point, const CVector* v) {
    acceleration = CVector(0.0f, -32.0f, 0.0f);
    position = point;
    if (v) {
        velocity = *v;
    } else {
        const float elevation = randomFloat(kPi / 4, kPi / 2);
        const float heading = randomFloat(0.0f, 2 * kPi);
        // The direction has length 1, so the factor makes the speed exactly 10 at any angle.
        velocity = CVector(std::cos(elevation) * std::cos(heading), std::sin(elevation),
                           std::cos(elevation) * std::sin(heading)) *
                   10.0f;
    }
    life = 5.0f;
    previousInSolid = 0;
}

void CParticle::process() {
    if (life <= 0.0f) return;
    const float dt = gGameState->frameTime;
    previousPosition = position;
    previousInSolid = inSolid;
    velocity += acceleration * dt;
    position += velocity * dt;
    inSolid = solidAt(position) ? 1 : 0;
    if (inSolid || previousInSolid) {
        CVector n(0, 0, 0);
        int ground = 0;
        const float t = gWorldGrid.castSegment(previousPosition, position, &n, &ground);
        if (t >= 0.0f && t < 1.0f) {
            // Stops at 80% of the way to the hit, so the particle stays short of the surface.
            position = previousPosition + (position - previousPosition) * (t * 0.8f);
            if (hitSurface(n)) {
                life = 0.0f;
            } else {
                // Mirrors the velocity at the surface and keeps 70%. With normal (0, 1, 0) and
                // velocity (3, -10, 0), k is -20 and the result is (2.1, 7, 0).
                const float k = 2.0f * (n.x * velocity.x + n.y * velocity.y + n.z * velocity.z);
                velocity = (n * k - velocity) * -0.7f;
            }
        }
    }
    life -= dt;
    if (life < 0.0f) life = 0.0f;
}

void CParticle::render() {
    FATAL("Base class shouldn't render");
}

int CParticle::hitSurface(const CVector&) {
    return 1;
}
