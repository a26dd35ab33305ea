// How the set's queries meet the mission's actors: the ray, floor and cylinder tests against the collision
// actors, the water actors' volumes, the characters' segment hits, the frame's collision list, where an
// actor stands (for the director) and the frame's draw list and actor passes. The actor layer lends it at
// start-up (setSetActorPass); until then, and after a null lend, the set meets no actors, its queries answer
// from the world grid alone and it draws no actors.
#pragma once

#include "core/math/bounding_box.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class CVantorActor;
class CVantorSet;
struct SCylinderSweep;
struct SDamageInfo;

// Where an actor stands: its position, its Euler angles and its local box (asked of the actor).
struct SActorPlace {
    CVector position;
    CVector orient;
    CBoundingBox3D localBox;
};

// A character's head bone "Bip01 Head" in world space: its origin, its rotation and its pitch, with the
// character's own heading.
struct SHeadBone {
    CVector origin;
    CMatrix rotation;
    float pitch = 0.0f;
    float heading = 0.0f;
};

class CSetActorPass {
  public:
    // The nearest collision actor the segment enters past minimum and before maximum (maximum at most 1 of
    // the segment); sets the set's hit actor, normal, triangle and part for it. maximum when none.
    virtual float traceActors(CVantorSet&, float, const CVector&, const CVector&, float maximum) {
        return maximum;
    }
    // The floor height at point raised to the collision actors within radius; sets the set's hit actor,
    // normal and ground type when an actor raised it.
    virtual float raiseFloorHeight(CVantorSet&, const CVector&, float, float height) { return height; }
    // Shortens the sweep (x, z moving dx, dz) at the collision actors it meets; sets the set's hit actor.
    virtual void sweepCylinder(CVantorSet&, SCylinderSweep*, float, float, float, float, float, float,
                               float) {}
    // Whether the point lies in a water actor's volume.
    virtual int isInWaterActor(CVantorSet&, const CVector&) { return 0; }
    virtual void hitCharactersAlongSegment(CVantorSet&, const CVector&, const CVector&, const SDamageInfo*) {}
    // Fills the set's collision actor list from its set actors.
    virtual void buildCollisionActorList(CVantorSet&);
    virtual SActorPlace actorPlace(CVantorActor*) { return SActorPlace{}; }
    virtual CVector actorPosition(CVantorActor*) { return CVector(); }
    // Marks the actor moved for the light buffer: drawn again, its last drawn place its present one.
    virtual void markActorMoved(CVantorActor*) {}

    // The frame's drawing of the actors. Fills the set's draw list: the local hero first, then the rendered
    // actors that moved (given the flags) or carry a render bit of mask, nearest the camera first.
    virtual void buildDrawList(CVantorSet&, int flags, int mask);
    // The draw list from the farthest, lit in each actor's frame, drawn in the main view and every mirror
    // view: the first or the second pass (the hero's action target highlighted), or into the backdrop.
    virtual void renderActorPass(CVantorSet&, int) {}
    virtual void renderBackgroundPass(CVantorSet&, int) {}
    // Every draw-list actor drawn in the current (light) view and, with the flag, every mirror view.
    virtual void renderDrawList(CVantorSet&, bool) {}
    // Every draw-list actor drawn into a static light's depth frame, its shadow bits set as it drew or not.
    virtual void renderShadowDrawList(CVantorSet&) {}
    virtual void renderToBackground(CVantorActor*, int) {}
    // Every set actor's last drawn place made its present one.
    virtual void keepRenderedPlaces(CVantorSet&) {}
    virtual CVantorActor* localHero() { return nullptr; }
    virtual const char* actorName(CVantorActor*) { return ""; }
    // False for an actor without a skeleton or a skeleton without that bone.
    virtual bool findHeadBone(CVantorActor*, SHeadBone*) { return false; }

  protected:
    ~CSetActorPass() = default;
};

// The collision in use: the actorless one until the actor layer lends its own. Main thread only.
CSetActorPass& setActorPass();
// Lends the collision (the caller keeps it alive); null puts the actorless one back.
void setSetActorPass(CSetActorPass* lent);
