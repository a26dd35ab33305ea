/*
 * Reports whether a blast reaches a point, asking an installed answer function or else tracing and
 * returning 0.
 */
#include "core/seams/explosion_seam.h"

#include "platform/system.h"

int (*gExplosionHitAnswer)(const CVector& point, float radius) = nullptr;

int seamExplosionHit(const CVector& point, float radius) {
    if (gExplosionHitAnswer) return gExplosionHitAnswer(point, radius);
    platform::debugOutput("[seam] effects: explosion hit\n");
    return 0;
}
