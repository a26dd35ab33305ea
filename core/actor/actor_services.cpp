// The actor base's services on any actor: point and segment tests against the collision cylinder, the
// stick shapes, the floor below, sounds started at the actor, footsteps with prints and leaves, the melee
// damage pass of held weapons and the target-point marks.
#include "core/actor/actor.h"
#include "core/actor/actor_hooks.h"
#include "core/actor/actor_local.h"
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/ground/ground.h"
#include "core/math/random.h"
#include "core/set/effects.h"
#include "core/set/props.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstdio>

// Gives any actor its shape tests, floor search, sounds, footsteps and melee pass. The shape tests
// go through askCylinder and answer 0 for an actor whose collision is not a cylinder. The floor
// and footstep methods share gSet's trace state: they set the ignored actors, trace, read what was
// hit, and only then pop or reset that state. Both footstep entries end in playGroundSound, which
// settles the surface before it makes prints, leaves and sound. Entries of gActorHooks may be null
// and are tested before each call.
SActorHooks gActorHooks;

namespace {

constexpr uint32_t kHeroHash = hashActorTypeName("CHero");
constexpr uint32_t kPlatformHash = hashActorTypeName("CPlatform");
constexpr uint32_t kShadowHash = hashActorTypeName("CShadow");
constexpr float kPi = 3.14159265358979f;
constexpr float kFootstepRange2 = 10000.0f; // 100 units from the listener

// The listener: the current set camera's position (the origin before the first camera change).
CVector listenerPoint() {
    const int camera = gSet->currentCamera;
    return camera >= 0 && camera < gSet->cameraCount ? gSet->cameras[camera].position : CVector(0, 0, 0);
}

// Squared distance, so limits compared with it must be squared too: 100 units is 10000.
float distance2(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The actor's cylinder as its collision query answers it; false for any other shape.
bool askCylinder(CVantorActor* actor, SCollisionInfo* info) {
    info->rayType = 0;
    return actor->getCollisionInfo(info) == eCollisionCylinder;
}

} // namespace

// The point must be relative to the cylinder's axis, since x and z are measured from zero. The
// margin widens the radius and both ends: with radius 2 and margin 0.5, a point 2.5 from the axis
// still counts as inside.
int CVantorActor::isPointInside(const CVector& p, float margin) {
    SCollisionInfo info;
    if (!askCylinder(this, &info)) return 0;
    if (p.y < info.cylinderBottom - margin || p.y > info.cylinderTop + margin) return 0;
    const float r = info.cylinderRadius + margin;
    return p.x * p.x + p.z * p.z <= r * r ? 1 : 0;
}

// The segment is relative to the actor, like the point in isPointInside. outHit may be null and is
// written only on a hit.
int CVantorActor::intersectSegment(const CVector& a, const CVector& b, CVector* outHit) {
    SCollisionInfo info;
    if (!askCylinder(this, &info)) return 0;
    const CVector d = b - a;
    CVector normal(0, 0, 0);
    const float t =
        intersectCylinderSegment(a, d, info.cylinderBottom, info.cylinderTop, info.cylinderRadius, &normal);
    // t is the fraction of the way from a to b. Written as a negated range test, it also rejects
    // NaN.
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    if (outHit) *outHit = a + d * t;
    return 1;
}

// A stick is under 1 unit wide in x and y and longest along z. A box of 0.2 by 0.3 by 4 gives 2,
// one 1.5 long gives 4. The length bounds are exclusive.
int CVantorActor::classifyShape() {
    const CBoundingBox3D box = getLocalBox();
    const float sx = box.max.x - box.min.x, sy = box.max.y - box.min.y, sz = box.max.z - box.min.z;
    if (sx >= 1.0f || sy >= 1.0f || sz <= sx || sz <= sy) return 0;
    if (sz > 2.0f && sz < 6.0f) return 2;
    if (sz > 1.0f && sz < 2.0f) return 4;
    return 0;
}

// Also updates platform: set when the floor found belongs to a CPlatform, cleared otherwise.
float CVantorActor::findFloor(float radius, CVector* outPoint) {
    gSet->pushRaytraceState();
    gSet->ignore(this);
    gSet->ignoreCharacters();
    const float height = gSet->getFloorHeight(position, radius);
    // The hit actor belongs to the trace just made, so it is read before the state is popped.
    CVantorActor* stoodOn = gSet->getHitActor();
    platform = stoodOn && isActorOfTypeHash(stoodOn, kPlatformHash) ? stoodOn : nullptr;
    if (outPoint) *outPoint = CVector(position.x, height, position.z);
    gSet->popRaytraceState();
    return height;
}

SfxHandle CVantorActor::playSfx(const char* sfx) {
    return gSound.playSfxAt(this, sfx, position);
}

// Hands over the address of position, by which pinFollowingSounds later recognises the sound.
SfxHandle CVantorActor::playSfxFollow(const char* sfx) {
    return gSound.playSfxFollow(this, sfx, &position);
}

SfxHandle CVantorActor::playSfxDelayed(const char* sfx, float delaySeconds) {
    return gSound.playSfxAtDelayed(this, sfx, position, delaySeconds);
}

SfxHandle CVantorActor::playSfxFollowDelayed(const char* sfx, float delaySeconds) {
    return gSound.playSfxFollowDelayed(this, sfx, &position, delaySeconds);
}

// Gives each sound that follows this actor's position the present coordinates instead. The owner
// and the pointer must both match, so sounds of this actor placed elsewhere are left alone. The
// lock spans the whole walk because each step continues from the previous handle.
void CVantorActor::pinFollowingSounds() {
    lockSound();
    for (SfxHandle h = getFirstSfxHandle(); h; h = getNextSfxHandle(h)) {
        SfxOptions options;
        if (getSfxOptions(h, &options) && options.userData[0] == this && options.posPtr == &position.x)
            setSfxPos(h, position.x, position.y, position.z);
    }
    unlockSound();
}

SfxHandle CVantorActor::playFootstep(float strength) {
    if (distance2(position, listenerPoint()) > kFootstepRange2) return 0;
    gSet->ignore(this);
    // The height is not needed; the trace is made for the ground type read next.
    gSet->getFloorHeight(position, 0.0f);
    const int groundType = gSet->getGroundType();
    gSet->resetRaytraceState();
    return playGroundSound(position, groundType, strength);
}

SfxHandle CVantorActor::playFootstepAt(const CVector& localPoint, float strength) {
    const CVector p = localToWorld(localPoint);
    if (distance2(p, listenerPoint()) > kFootstepRange2) return 0;
    gSet->ignore(this);
    const float floorAtPoint = gSet->getFloorHeight(p, 0.0f);
    // Read before the second trace, which replaces the result.
    int groundType = gSet->getGroundType();
    const float floorAtActor = gSet->getFloorHeight(position, 0.0f);
    const int actorGroundType = gSet->getGroundType();
    gSet->resetRaytraceState();
    // A foot over a ledge takes the ground under the actor: with the actor's floor at 10, a point
    // floor of 8.5 is below 9 and so is not used. The sound still plays at the foot.
    if (floorAtPoint < floorAtActor - 1.0f) groundType = actorGroundType;
    return playGroundSound(p, groundType, strength);
}

SfxHandle CVantorActor::playGroundSound(const CVector& point, int groundType, float) {
    if (distance2(point, listenerPoint()) > kFootstepRange2) return 0;
    if (gSet->isUnderWater(point)) {
        groundType = eGroundWater;
        if (isActorOfTypeHash(this, kHeroHash) && gActorHooks.runScript) gActorHooks.runScript("FeetAreWet");
    }
    int bloodKind = 0;
    // Stepping in blood refills the supply to 65535. Each print then takes 8192, so the eighth
    // print, at 8191, is the last unless blood is met again. While any is left, blood prints
    // replace dirt prints.
    if (effects().findBloodAt(point, &bloodKind) && leavesFootprints) {
        footprintBlood = 65535;
        footprintBloodKind = bloodKind;
    }
    if (footprintBlood > 0) {
        effects().addFootstep(point, orient, 11, footprintBlood, footprintBloodKind);
        footprintBlood = footprintBlood > 8192 ? footprintBlood - 8192 : 0;
    } else if (groundType == eGroundDirt) {
        effects().addFootstep(point, orient, 3, 0x4000, 0);
    }
    if (groundType == eGroundLeaves) {
        leafCount = isActorOfTypeHash(this, kShadowHash) ? randomInt(3, 9) : randomInt(1, 3);
        for (int i = 0; i < leafCount; ++i) {
            // Only the horizontal part of the direction is kept. cos(a1) runs from about 0.71 down
            // to 0, so leaves start at up to about 10.6 units per second in a random heading.
            const float a1 = randomFloat(kPi / 4.0f, kPi / 2.0f);
            const float a2 = randomFloat(0.0f, 2.0f * kPi);
            const CVector direction(std::cos(a1) * std::cos(a2), 0.0f, std::cos(a1) * std::sin(a2));
            const CVector velocity = direction * 15.0f;
            effects().spawnLeaf(point, &velocity, nullptr, 0.0f);
        }
    }
    char sound[64];
    std::snprintf(sound, sizeof sound, "footstep%s0?", footstepSurfaceName(groundType));
    return gSound.playSfxAt(this, sound, point);
}

// The weapon lies along its local z axis: the tip is the far end of its box, nearTip is 1 unit
// short of it and the grip is at z = 1. The weapon and its carrier are never targets.
int CVantorActor::dealDamage(int strike) {
    const CBoundingBox3D box = getLocalBox();
    const CVector tip = localToWorld({0, 0, box.max.z});
    const CVector nearTip = localToWorld({0, 0, box.max.z - 1.0f});
    const CVector grip = localToWorld({0, 0, 1.0f});
    const CVector forward = localToWorldDir({0, 0, 1.0f});
    CVantorActor* carrier = getCarrier();
    const SSetActorList& list = gSet->setActors;
    for (int i = 0; i < list.count; ++i) {
        CVantorActor* target = list.actors[i];
        if (!target || target == this || target == carrier) continue;
        // A true answer means the hook has dealt with this target, so the prop test is skipped for
        // it.
        if (gActorHooks.meleeHitCharacter &&
            gActorHooks.meleeHitCharacter(this, carrier, target, strike, grip, nearTip, forward))
            continue;
        props().meleeHit(this, target, tip, strike);
    }
    return 0;
}

void CVantorActor::getDamageInfo(int, SDamageInfo* info, CVantorActor*) {
    info->amount = 5.0f;
    info->bloodFactor = 0.4f;
    info->factor = 0.2f;
    info->kind = 103;
    info->attacker = this;
    info->attackerCarrier = getCarrier();
}

void CVantorActor::drawTargetPoints() {
    CVector points[kMaxTargetPoints];
    int count = getTargetPoints(points);
    // The array holds kMaxTargetPoints, so a larger returned count must not drive the loop.
    if (count > kMaxTargetPoints) count = kMaxTargetPoints;
    static const int offsets[9][2] = {{0, 0},   {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                      {-2, -2}, {2, -2},  {-2, 2}, {2, 2}};
    for (int i = 0; i < count; ++i) {
        int32_t at[3];
        points[i].toFixed(at);
        SRenderVertex v;
        if (transformWorldPoint(&v, at) != 0) continue; // behind the eye or outside the view
        // Screen coordinates are 16.16 fixed point: 0x00640000 becomes pixel 100.
        const int x = v.screenX >> 16, y = v.screenY >> 16;
        for (const auto& o : offsets) {
            const int px = x + o[0], py = y + o[1];
            // Tested per pixel with inclusive edges, so a mark at the border is drawn in part.
            if (px >= ClipWindow.left && px <= ClipWindow.right && py >= ClipWindow.top &&
                py <= ClipWindow.bottom)
                putPixel(px, py);
        }
    }
}
