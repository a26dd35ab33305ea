// CFlies: a swarm of up to 200 flies, each a dark pixel on a smooth random path inside a box about a point
// or about the actor it follows (a corpse, a heap of refuse), gathering more flies over time. Drawn as
// one-pixel triangles through the renderer plug-in, or plotted straight into a 32-bit frame in software.
#pragma once

#include "core/actor/actor.h"
#include "core/math/spline.h"

#include <cstdint>

constexpr int kMaxFlies = 200;
constexpr int kFlySplineSteps = 64;

class CFlies : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFlies)
    struct SFly {
        float t;           // 0..1 along the current segment
        CVector points[4]; // control points in the swarm's space
    };

    CVector boxSize{5.0f, 5.0f, 5.0f}; // width x and depth z about the position, height y above it
    int count = 20;
    SFly flies[kMaxFlies];
    ActorRef followActor;
    int gatherCount = 0;
    float gatherTimer = 0.0f;
    float gatherTime = 0.0f;
    int visible = 1;

    CFlies();
    // Starts every fly anew (a count outside 0..200 is limited to it, with a console line); visible.
    void setup() override;
    // Only while the box was seen at the last draw: following, gathering and flight.
    void process(float dt) override;
    // The flies of a swarm whose box is in view; nothing in shadow mode. The visibility.
    int render() override;
    CBoundingBox3D getLocalBox() override;
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionNone; }
    void archive() override;

    // A point of the box; after a previous point it is moved to lie 1 to 4 units from it.
    CVector randomPoint(const CVector* previous);
    void startFly(int index);
    // The first swarm of the set's actors that follows the actor; null when none does.
    static CFlies* findSwarmFollowing(const CVantorActor* actor);
    // Darkens the 32-bit frame's pixel by the fog (black with no fog, the pixel itself in full fog) where
    // the reciprocal depth is nearer than the depth buffer's; nothing off the frame or at other depths.
    static void plotPixel(int x, int y, uint32_t depth);
    // The 64 Catmull-Rom weight sets at t = (i + 0.5) / 64, built once.
    static const SSplineWeights* splineTable();
};
