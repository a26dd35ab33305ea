// The set's pass over the mission's actors, lent to the set at start-up: the collision actors' ray, floor
// and cylinder tests (boxes turned with their actors, exact key-framed models, cylinders and the actors'
// own tests), the water actors' volumes, the characters' segment hits, where an actor stands, and the
// frame's draw list and actor passes; with the set's members that only the actors and the layers above
// them call, among them the frame's moving of the actors with its blast pass.
#include "core/set/set_actor_pass.h"
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/actor/actor_world_box.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/character/waypoint.h"
#include "core/math/xform.h"
#include "core/model/keyframed_manager.h"
#include "core/model/model_collision.h"
#include "core/path/path_map.h"
#include "core/path/triangle.h"
#include "core/path/world_grid.h"
#include "core/set/effects.h"
#include "core/set/props.h"
#include "core/set/render_trace.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"
#include "wincore/timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// These hashes are worked out at compile time, so a type test in the loops below compares hashes,
// not names.
constexpr uint32_t kCharacterHash = hashActorTypeName("CCharacter");
constexpr uint32_t kSpikeHash = hashActorTypeName("CSpike");
constexpr uint32_t kWaterActorHash = hashActorTypeName("CWaterActor");

// Sorting the two ends per axis keeps min at or below max whichever way the segment runs. A
// segment along one axis gives a box of no thickness on the other two.
CBoundingBox3D segmentBox(const CVector& a, const CVector& b) {
    CBoundingBox3D box;
    box.min = CVector(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    box.max = CVector(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    return box;
}

// The turned boxes met last, kept by the owner's place in the collision list: the world box and, once asked
// for, the twelve faces. An entry serves only its owner and only while the local box, matrix and position it
// was made from match bit for bit, so a moved, turned, resized or freed owner, or another actor at that
// place, simply makes the entry again: the table gives what turnedBox and boxTriangles would.
struct STurnedBoxEntry {
    // Compared by address and not followed, so it may outlive the actor it points to. Null until
    // the first use, which makes that first lookup build the entry.
    const CVantorActor* owner = nullptr;
    CBoundingBox3D local;
    CMatrix matrix;
    CVector position;
    // The faces are built on the first request after the entry is made, since many lookups need no
    // more than the world box.
    bool facesMade = false;
    CBoundingBox3D world;
    CVantorTriangle faces[12];
};
STurnedBoxEntry turnedBoxTable[kMaxSetActors];

STurnedBoxEntry& turnedBoxEntry(const CVantorActor& actor, const CBoundingBox3D& local, int place) {
    STurnedBoxEntry& slot = turnedBoxTable[place];
    if (slot.owner != &actor || std::memcmp(&slot.local, &local, sizeof local) != 0 ||
        std::memcmp(&slot.matrix, &actor.matrix, sizeof actor.matrix) != 0 ||
        std::memcmp(&slot.position, &actor.position, sizeof actor.position) != 0) {
        slot.owner = &actor;
        slot.local = local;
        slot.matrix = actor.matrix;
        slot.position = actor.position;
        slot.world = turnedBox(actor, local);
        // The face array still holds the former owner's triangles at this point. Without clearing
        // the flag, turnedBoxFaces would hand those out for the new box.
        slot.facesMade = false;
    }
    return slot;
}

// The twelve box faces of the actor at that place of the collision list as it stands (boxTriangles of its
// local box, matrix and position).
const CVantorTriangle* turnedBoxFaces(CVantorActor* actor, int place) {
    // The local box is asked for on each call because it is part of the entry's key: an actor
    // whose box changed size must not get faces built from the old one.
    const CBoundingBox3D local = actor->getLocalBox();
    STurnedBoxEntry& entry = turnedBoxEntry(*actor, local, place);
    if (!entry.facesMade) {
        boxTriangles(local, actor->matrix, actor->position, entry.faces);
        entry.facesMade = true;
    }
    return entry.faces;
}

// Stops on a value outside the four types before the tests branch on it. In sweepCylinder the last
// branch takes whatever is neither box nor cylinder as custom, so an unknown value let through
// would run the custom test.
void checkCollisionType(int type) {
    if (type < 0 || type > 3) FATAL("Invalid collision type!");
}

// Each collision actor's world box as the frame's queries last found it, by its place in the collision list,
// so that a cylinder sweep or a floor lookup passes over the actors far from it without asking them again.
// A full ask in a plain query (ray type 0, no laser) notes the box of a box, custom or cylinder answer: the
// world box the full test builds. A noted box rules its actor out only while the actor stands where it was
// noted (the same position and matrix), and never the actor whose turn it is. The boxes serve only while the
// set gives its actors their turns (frameBoxCount 0 otherwise) and an actor's box is forgotten after its own
// turn, so what a turn changes of the actor itself (its answer, its box) is asked again.
struct SFrameBoxKey {
    CVantorActor* actor;
    CVector position;
    CMatrix matrix;
};
// These three arrays run in parallel, all indexed by place in the collision list. The box and key
// of a place mean something only while its frameBoxKept flag is set and the place is below
// frameBoxCount.
CBoundingBox3D frameBoxWorld[kMaxSetActors];
bool frameBoxKept[kMaxSetActors];
SFrameBoxKey frameBoxKey[kMaxSetActors];
// Acts as the switch for the whole table: reading and noting both require place < frameBoxCount,
// so setting it to 0 turns the boxes off without clearing the arrays.
int frameBoxCount = 0;
int frameBoxOfSetActor[kMaxSetActors]; // the set actor's place in the collision list, or -1
int frameBoxSetActors = 0;             // how many set actors frameBoxOfSetActor covers

// Used by the floor lookup instead of the set's own ray query info, so that the current ray type
// and laser settings do not change an actor's answer and the noted boxes may serve.
SCollisionInfo plainQueryInfo() {
    SCollisionInfo info;
    info.rayType = 0;
    std::memset(info.laserParams, 0, sizeof info.laserParams);
    return info;
}

// An actor sees these fields when it is asked and may answer differently for them, so a query with
// either set must neither use nor note a frame box.
bool isPlainQuery(const SCollisionInfo& info) {
    static const int32_t zero[4] = {};
    return info.rayType == 0 && std::memcmp(info.laserParams, zero, sizeof zero) == 0;
}

// Whether the actor at that place of the collision list surely misses the query box in a plain query.
[[gnu::always_inline]] inline bool frameBoxMisses(const CVantorSet& set, int place, CVantorActor* actor,
                                                  const CBoundingBox3D& query) {
    // A false result means "not known to miss", not "hits": the caller must then ask the actor in
    // full.
    if (place >= frameBoxCount || !frameBoxKept[place]) return false;
    const CBoundingBox3D& box = frameBoxWorld[place];
    // Boxes that just touch count as meeting, so an actor is passed over only for a real gap. With
    // box.max.x = 5 and query.min.x = 5 it is still asked; with query.min.x = 5.1 it can be
    // skipped.
    if (box.min.x <= query.max.x && query.min.x <= box.max.x && box.min.y <= query.max.y &&
        query.min.y <= box.max.y && box.min.z <= query.max.z && query.min.z <= box.max.z)
        return false;
    // The key is checked last, as it matters only once the box says miss. The current actor is
    // excluded because its own code is running and may have changed its answer without moving it.
    const SFrameBoxKey& key = frameBoxKey[place];
    return key.actor == actor && actor != set.currentActor &&
           std::memcmp(&key.position, &actor->position, sizeof key.position) == 0 &&
           std::memcmp(&key.matrix, &actor->matrix, sizeof key.matrix) == 0;
}

// The actor's answer to the query when its world box meets the query box, none otherwise; a plain query
// notes the box for the frame's later queries. The floor lookups pass over spikes without asking them.
// (The caller has tried frameBoxMisses first.)
[[gnu::always_inline]] inline CollisionType askIfNear(CVantorSet& set, int place, CVantorActor* actor,
                                                      SCollisionInfo* info, const CBoundingBox3D& query,
                                                      bool plain, bool skipSpikes) {
    // This comes before askActor so that a spike costs no collision query. The cylinder sweep
    // passes false here, and spikes can still block it.
    if (skipSpikes && isActorOfTypeHash(actor, kSpikeHash)) return eCollisionNone;
    // The answer also fills info, which the callers read after this returns, so info must not be
    // reused for another actor in between.
    const CollisionType type = set.askActor(actor, info);
    if (type == eCollisionNone) return type;
    checkCollisionType(type);
    if (type == eCollisionBox || type == eCollisionCustom) {
        const CBoundingBox3D local = actor->getLocalBox();
        // The box is noted before the overlap test below, so that a miss is remembered too. Misses
        // are what frameBoxMisses saves on later queries.
        if (plain && place < frameBoxCount) {
            frameBoxWorld[place] = turnedBoxEntry(*actor, local, place).world;
            frameBoxKey[place] = {actor, actor->position, actor->matrix};
            frameBoxKept[place] = true;
        }
        // Both tests must agree that the boxes meet before the type is passed on; the turned box's
        // world box is not looked up here when the first test already finds them apart.
        return !turnedBoxIsApart(*actor, local, query) &&
                       turnedBoxEntry(*actor, local, place).world.overlaps(query)
                   ? type
                   : eCollisionNone;
    }
    // Cylinder answers come here. Outside a plain query, or with the table switched off, the
    // overlap is tested without keeping the box.
    if (!plain || place >= frameBoxCount)
        return worldBoxOverlaps(actor, info, type, query) ? type : eCollisionNone;
    const CBoundingBox3D world = actor->getWorldBox(info, type);
    frameBoxWorld[place] = world;
    frameBoxKey[place] = {actor, actor->position, actor->matrix};
    frameBoxKept[place] = true;
    return world.overlaps(query) ? type : eCollisionNone;
}

// The exact tests need collision data for the model, so an actor that offers a model without it
// stops the game with the model's name.
void checkExactCollision(CKeyFramedModelInstance* instance) {
    if (!gModelCollision.keyFramedHasCollision(instance))
        FATAL("info.keyFramedModelInstancePtr != NULL, but %s doesn't have exact collision",
              instance->getModelName());
}

// The actor the local hero's action button would use, when it has one: drawn highlighted.
CVantorActor* heroActionTarget() {
    const CHero* hero = localHero();
    return hero && hero->heroActionType != 0 ? hero->heroActionActor : nullptr;
}

// Compares with the place stored by markActorMoved or keepRenderedPlaces, not with last frame's
// place as such: until one of them runs again, the actor goes on counting as moved.
bool moved(const CVantorActor* actor) {
    return !(actor->position == actor->lastRenderedPosition) || !(actor->orient == actor->lastRenderedOrient);
}

// Highlighting multiplies by one and a half: a component of 65536, the value resetColorScale puts
// back, becomes 98304.
void setActorColorScale(CVantorSet& set, const CVantorActor* actor, bool highlighted) {
    for (int c = 0; c < 3; ++c)
        set.colorScale[c] = highlighted ? actor->colorScale[c] * 3 / 2 : actor->colorScale[c];
}

// Called after each actor's draw in the actor and background passes, so that one actor's tint or
// highlight does not carry over to what is drawn next.
void resetColorScale(CVantorSet& set) {
    set.colorScale[0] = set.colorScale[1] = set.colorScale[2] = 65536;
}

class CActorSetPass final : public CSetActorPass {
  public:
    // Returns the nearest hit as a fraction of start to end, or maximum when nothing closer is
    // found. The tested segment shrinks to each accepted hit, so later actors are tested on a
    // shorter ray. With a first hit at 0.5, a later h of 0.4 is measured on the half segment and
    // becomes t = 0.2 of the whole.
    float traceActors(CVantorSet& set, float minimum, const CVector& start, const CVector& end,
                      float maximum) override {
        float best = maximum;
        // The segment itself is never tested past end, even when maximum is larger. With maximum 2
        // the actors are tested up to 1, and 2 comes back if none is hit.
        float limit = maximum > 1.0f ? 1.0f : maximum;
        const CVector whole = end - start;
        CVector delta = whole * limit;
        CBoundingBox3D box = segmentBox(start, start + delta);
        SCollisionInfo info = set.rayQueryInfo();
        CVantorActor* hit = nullptr;
        for (int i = 0; i < set.collisionActors.count; ++i) {
            CVantorActor* actor = set.collisionActors.actors[i];
            const CollisionType type = set.askActor(actor, &info);
            if (type == eCollisionNone) continue;
            SActorRayHit record;
            const float h = actor->rayIntersect(start, delta, &record, &info, type, &box);
            // Written as a negation so that a NaN from the actor's test is also dropped.
            if (!(h <= 1.0f)) continue;
            const float t = h * limit;
            // A hit at or before minimum is passed over without shortening the segment, so it does
            // not hide a valid hit on another actor further along.
            if (t < best && t > minimum) {
                set.ray.hitNormal = record.normal;
                set.ray.hitActor = actor;
                set.ray.hitTriangle = record.triangleCode;
                set.ray.hitPart = record.part;
                // limit, delta and box must change together: h is relative to delta, and limit
                // turns it back into a fraction of the whole segment.
                best = limit = t;
                delta = whole * limit;
                box = segmentBox(start, start + delta);
                hit = actor;
            }
        }
        // Asked once for the winner, after the loop. With no hit, the ray's ground type and hit
        // fields stay as the caller left them.
        if (hit) set.ray.groundType = hit->getGroundType();
        return best;
    }

    // Carries h through the list, so each actor must offer a floor higher than the best so far,
    // and returns it unchanged when none does. Actors that answer with a plain cylinder and no
    // key-framed model give no floor, as no branch takes them.
    float raiseFloorHeight(CVantorSet& set, const CVector& point, float radius, float h) override {
        // The lookup starts 2 units above the point and its box reaches 10 down from there. For
        // point.y = 100 the box spans 92 to 102, so an actor whose world box ends below 92 or
        // begins above 102 is left out.
        const CVector q(point.x, point.y + 2.0f, point.z);
        CBoundingBox3D query;
        query.min = CVector(q.x - radius, q.y - 10.0f, q.z - radius);
        query.max = CVector(q.x + radius, q.y, q.z + radius);
        SCollisionInfo info = plainQueryInfo();
        CVantorActor* stoodOn = nullptr;
        for (int i = 0; i < set.collisionActors.count; ++i) {
            CVantorActor* actor = set.collisionActors.actors[i];
            if (frameBoxMisses(set, i, actor, query)) continue;
            const CollisionType type = askIfNear(set, i, actor, &info, query, true, true);
            if (type == eCollisionNone) continue;
            // With boxCollisionOnly set, an actor that has a model is tested by the type it
            // answered with instead of its exact shape.
            if (!set.ray.boxCollisionOnly && info.keyFramedModelInstancePtr) {
                checkExactCollision(info.keyFramedModelInstancePtr);
                // The model test works relative to the actor's position and is given the
                // orientation separately. With the actor at y = 100 and h = 105, relative is 5; if
                // the model raises it to 7, h becomes 107.
                float relative = h - actor->position.y;
                if (gModelCollision.keyFramedGetFloorHeight(info.keyFramedModelInstancePtr,
                                                            q - actor->position, radius, &relative,
                                                            actor->orient)) {
                    h = relative + actor->position.y;
                    stoodOn = actor;
                    set.ray.hitNormal = CVector(0, 1, 0);
                }
            } else if (type == eCollisionBox) {
                const CVantorTriangle* faces = turnedBoxFaces(actor, i);
                // All twelve faces are tried because each success raises h in place; the last face
                // to raise it is the highest and leaves its normal. That normal is stored
                // reversed.
                for (int f = 0; f < 12; ++f)
                    if (faces[f].raiseFloorHeight(q, radius, &h)) {
                        stoodOn = actor;
                        set.ray.hitNormal = -faces[f].normal;
                    }
            } else if (type == eCollisionCustom) {
                // The point is taken into the actor's turned space, but the height is only shifted
                // by the actor's y, which is why the result is shifted back the same way. An equal
                // height does not count as raised.
                const float relative = h - actor->position.y;
                const float raised = actor->customGetFloorHeight(actor->worldToLocal(q), radius, relative);
                if (raised > relative) {
                    h = raised + actor->position.y;
                    stoodOn = actor;
                    set.ray.hitNormal = CVector(0, 1, 0);
                }
            }
        }
        // When no actor raises the floor, hitActor and groundType are left alone, so whatever the
        // caller found below keeps its record.
        if (stoodOn) {
            set.ray.hitActor = stoodOn;
            set.ray.groundType = stoodOn->getGroundType();
        }
        return h;
    }

    // Moves an upright cylinder from (x, z) by (dx, dz) and improves the caller's sweep: fraction
    // and normal are replaced only by a smaller fraction, so results already in it take part. The
    // caller must have set up the sweep's direction for the same movement.
    void sweepCylinder(CVantorSet& set, SCylinderSweep* sweep, float x, float z, float dx, float dz,
                       float radius, float bottom, float top) override {
        SCylinderSweep& r = *sweep;
        CBoundingBox3D box;
        // Covers the whole movement widened by the radius. Unlike the ray's box it is not
        // shortened as hits are found; the fraction comparisons decide which hit wins.
        box.min = CVector(std::fmin(x, x + dx) - radius, bottom, std::fmin(z, z + dz) - radius);
        box.max = CVector(std::fmax(x, x + dx) + radius, top, std::fmax(z, z + dz) + radius);
        SCollisionInfo info = set.rayQueryInfo();
        const bool plain = isPlainQuery(info);
        for (int i = 0; i < set.collisionActors.count; ++i) {
            CVantorActor* actor = set.collisionActors.actors[i];
            if (plain && frameBoxMisses(set, i, actor, box)) continue;
            const CollisionType type = askIfNear(set, i, actor, &info, box, plain, false);
            if (type == eCollisionNone) continue;
            const CVector& p = actor->position;
            if (info.keyFramedModelInstancePtr) {
                checkExactCollision(info.keyFramedModelInstancePtr);
                SCylinderSweep local;
                initCylinderSweep(&local, x - p.x, z - p.z, dx, dz, radius, bottom - p.y, top - p.y);
                // Starting from the best fraction so far means that a smaller value afterwards can
                // only come from this actor's model.
                local.fraction = r.fraction;
                local.normal = r.normal;
                gModelCollision.keyFramedIntersectCylinderXZ(info.keyFramedModelInstancePtr, &local,
                                                             actor->orient);
                if (local.fraction < r.fraction) {
                    r.fraction = local.fraction;
                    r.normal = local.normal;
                    set.ray.hitActor = actor;
                }
            } else if (type == eCollisionBox) {
                if (sweepFaces(&r, turnedBoxFaces(actor, i))) set.ray.hitActor = actor;
            } else if (type == eCollisionCylinder) {
                // Heights must truly overlap. A sweep whose bottom is exactly at the actor's top
                // is not blocked, so something standing on the cylinder can move across it.
                const float actorBottom = p.y + info.cylinderBottom, actorTop = p.y + info.cylinderTop;
                if (!(actorBottom < top && bottom < actorTop)) continue;
                const float ddx = p.x - x, ddz = p.z - z;
                // Adding the two radii turns the problem into a point moving against one circle:
                // radius 10 against an actor's 20 gives a reach of 30.
                const float reach = radius + info.cylinderRadius;
                const float d2 = ddx * ddx + ddz * ddz, reach2 = reach * reach;
                if (d2 >= reach2) {
                    // Distance along the movement to the point closest to the actor's axis; this
                    // relies on dirX and dirZ having unit length. Zero or less means the cylinder
                    // is standing still or not getting closer, so there is no contact ahead.
                    const float along = ddx * r.dirX + ddz * r.dirZ;
                    if (!(along > 0.0f)) continue;
                    const float cx = x + r.dirX * along, cz = z + r.dirZ * along;
                    const float miss2 = (p.x - cx) * (p.x - cx) + (p.z - cz) * (p.z - cz);
                    if (!(miss2 < reach2)) continue;
                    // Steps back from the closest point to where the circle is first touched. From
                    // (0, 0) moving 100 along x, with the actor at (60, 18) and reach 30: along is
                    // 60, miss2 is 324, back is sqrt(900 - 324) = 24, contact is at x = 36, f is
                    // 0.36 and the normal is (-24, 0, -18).
                    const float back = std::sqrt(reach2 - miss2);
                    const float contactX = cx - r.dirX * back, contactZ = cz - r.dirZ * back;
                    // Divides by the larger component of the movement, so a move along one axis
                    // does not divide by zero.
                    const float f = std::fabs(dx) > std::fabs(dz) ? (contactX - x) / dx : (contactZ - z) / dz;
                    if (f >= 0.0f && f < r.fraction && f <= 1.0f) {
                        r.fraction = f;
                        r.normal = CVector(contactX - p.x, 0.0f, contactZ - p.z);
                        set.ray.hitActor = actor;
                    }
                } else {
                    // The cylinders already overlap, so the fraction is the depth made negative: a
                    // distance of 25 with reach 30 gives -5. That beats every contact ahead, and
                    // the deepest cylinder overlap wins. The cap at -0.001 keeps a bare overlap
                    // negative.
                    float f = std::sqrt(d2) - reach;
                    if (f > -0.001f) f = -0.001f;
                    if (f < r.fraction) {
                        r.fraction = f;
                        // Points from the actor's axis to the sweeping cylinder's, the way out of
                        // the overlap.
                        r.normal = CVector(-ddx, 0.0f, -ddz);
                        set.ray.hitActor = actor;
                    }
                }
            } else { // eCollisionCustom
                // Only x and z of the start matter here, hence the height of 0; bottom and top are
                // shifted by the actor's y instead. The movement is turned as a direction, without
                // the actor's position.
                const CVector ls = actor->worldToLocal(CVector(x, 0.0f, z));
                const CVector ld = actor->worldToLocalDir(CVector(dx, 0.0f, dz));
                SCylinderSweep local;
                initCylinderSweep(&local, ls.x, ls.z, ld.x, ld.z, radius, bottom - p.y, top - p.y);
                local.fraction = r.fraction;
                local.normal = r.normal;
                actor->customIntersectCylinderXZ(&local);
                if (local.fraction < r.fraction) {
                    r.fraction = local.fraction;
                    // The custom test answers in the actor's space, so its normal must be turned
                    // back, while the fraction along the movement is taken over as it is.
                    r.normal = actor->localToWorldDir(local.normal);
                    set.ray.hitActor = actor;
                }
            }
        }
    }

    // Walks the set's actors, not the collision list, so water with its collision off still
    // counts. The point is tested in the actor's own space, which makes the test right for a
    // turned volume.
    int isInWaterActor(CVantorSet& set, const CVector& point) override {
        for (int i = 0; i < set.setActors.count; ++i) {
            CVantorActor* actor = set.setActors.actors[i];
            if (!actor || !isActorOfTypeHash(actor, kWaterActorHash)) continue;
            const CVector local = actor->worldToLocal(point);
            CBoundingBox3D box = actor->getLocalBox();
            // Lets the volume reach 10 units below its box: with min.y at 0, a point at local
            // height -8 is in the water and one at -12 is not.
            box.min.y -= 10.0f;
            if (local.x >= box.min.x && local.x <= box.max.x && local.y >= box.min.y &&
                local.y <= box.max.y && local.z >= box.min.z && local.z <= box.max.z)
                return 1;
        }
        return 0;
    }

    void hitCharactersAlongSegment(CVantorSet& set, const CVector& start, const CVector& end,
                                   const SDamageInfo* damage) override {
        // Each character's hit test works on its own copy of the caller's record.
        for (int i = 0; i < set.characters.count; ++i)
            if (CCharacter* character = asCharacter(set.characters.actors[i])) {
                // With no damage record given, each character gets a default one, so the hit test
                // can rely on a valid pointer.
                SDamageInfo record = damage ? *damage : SDamageInfo{};
                character->hitTestSegment(start, end, &record, nullptr);
            }
    }

    void buildCollisionActorList(CVantorSet& set) override {
        // Noted boxes belong to places in the list that is about to be refilled, so they must be
        // given up before any place gets another actor.
        frameBoxCount = 0;
        set.collisionActors.count = 0;
        for (int i = 0; i < set.setActors.count; ++i) {
            CVantorActor* actor = set.setActors.actors[i];
            if (actor && !actor->collisionOff)
                set.collisionActors.actors[set.collisionActors.count++] = actor;
        }
    }

    SActorPlace actorPlace(CVantorActor* actor) override {
        return SActorPlace{actor->position, actor->orient, actor->getLocalBox()};
    }
    CVector actorPosition(CVantorActor* actor) override { return actor->position; }

    void markActorMoved(CVantorActor* actor) override {
        // Sets the five lowest flag bits, so a later buildDrawList whose mask has one of them
        // takes the actor. Since the place is stored as rendered, moved() will not report it again
        // until it really moves.
        actor->renderFlags = 31;
        actor->lastRenderedPosition = actor->position;
        actor->lastRenderedOrient = actor->orient;
    }

    // Picks the actors whose render flags meet the mask, after adding flags to those that moved.
    // The list runs from nearest to farthest with the hero in front; passes that walk it backwards
    // therefore draw the farthest first and the hero last.
    void buildDrawList(CVantorSet& set, int flags, int mask) override {
        // The leading colons are needed: inside this class the plain name would find the member
        // function, not the free one.
        CVantorActor* hero = ::localHero();
        const CVector camera = gRenderer->getCameraPosition();
        struct SEntry {
            float distance;
            CVantorActor* actor;
        };
        // Static to keep a large array off the stack, which means this function must not be
        // entered again while it runs.
        static SEntry entries[kMaxSetActors];
        int count = 0;
        for (int i = 0; i < set.renderedActors.count; ++i) {
            CVantorActor* actor = set.renderedActors.actors[i];
            if (actor == hero) continue;
            if (moved(actor)) actor->renderFlags |= flags;
            if ((actor->renderFlags & mask) == 0) continue;
            const CBoundingBox3D box = actor->getLocalBox();
            const CVector centre = actor->localToWorld((box.min + box.max) * 0.5f) - camera;
            // Distances stay squared, which orders them the same without a root; readers of
            // drawDistance get squared values.
            entries[count++] = {centre.x * centre.x + centre.y * centre.y + centre.z * centre.z, actor};
        }
        // A stable sort keeps actors at equal distance in list order, so they do not swap places
        // from one call to the next.
        std::stable_sort(entries, entries + count,
                         [](const SEntry& a, const SEntry& b) { return a.distance < b.distance; });
        set.drawList.count = 0;
        if (hero) {
            set.drawDistance[0] = 0.0f;
            set.drawList.actors[set.drawList.count++] = hero;
        }
        // The hero takes one slot, so when the list is full it is the farthest actors that are
        // dropped.
        for (int i = 0; i < count && set.drawList.count < kMaxSetActors; ++i) {
            set.drawDistance[set.drawList.count] = entries[i].distance;
            set.drawList.actors[set.drawList.count++] = entries[i].actor;
        }
    }

    void renderActorPass(CVantorSet& set, int second) override {
        CVantorActor* highlighted = gGameState->letterboxMode != 0 ? nullptr : heroActionTarget();
        const int bit = second ? eRenderSecond : eRenderMain;
        for (int i = set.drawList.count - 1; i >= 0; --i) {
            CVantorActor* actor = set.drawList.actors[i];
            // Clearing the bit here keeps an actor that has left this pass from being counted as
            // drawn in it.
            if (!(second ? actor->drawSecondPass : actor->drawFirstPass)) {
                actor->renderFlags &= ~bit;
                continue;
            }
            const CBoundingBox3D box = actor->getLocalBox();
            set.setLightingFrame(&actor->position, &actor->orient, &box.min, &box.max, &actor->matrix);
            setActorColorScale(set, actor, actor == highlighted);
            gRenderer->setShade(0xFFFF);
            const int drawn = second ? actor->renderSecondPass() : actor->render();
            if (drawn)
                actor->renderFlags |= bit;
            else
                actor->renderFlags &= ~bit;
            gRenderer->setClipping(1);
            for (int m = 0; m < set.mirrorCount; ++m) {
                set.setupMirrorView(m);
                // A mirror view can set the bit but not clear it, so an actor seen only in a
                // mirror still counts as drawn.
                if (second ? actor->renderSecondPass() : actor->render()) actor->renderFlags |= bit;
                set.restoreMainView();
            }
            resetColorScale(set);
        }
    }

    // Draws first-pass actors from far to near into the background, and their mirror images too.
    // Nothing is highlighted, and the render flags are left as they were.
    void renderBackgroundPass(CVantorSet& set, int flag) override {
        for (int i = set.drawList.count - 1; i >= 0; --i) {
            CVantorActor* actor = set.drawList.actors[i];
            if (!actor->drawFirstPass) continue;
            const CBoundingBox3D box = actor->getLocalBox();
            set.setLightingFrame(&actor->position, &actor->orient, &box.min, &box.max, &actor->matrix);
            setActorColorScale(set, actor, false);
            gRenderer->setShade(0xFFFF);
            actor->renderToBackground(flag);
            gRenderer->setClipping(1);
            for (int m = 0; m < set.mirrorCount; ++m) {
                set.setupMirrorView(m);
                actor->renderToBackground(flag);
                set.restoreMainView();
            }
            resetColorScale(set);
        }
    }

    // A bare redraw of the list, nearest first: lighting, colour scale and render flags are not
    // set here, so they are whatever the caller prepared.
    void renderDrawList(CVantorSet& set, bool withMirrors) override {
        for (int i = 0; i < set.drawList.count; ++i) {
            CVantorActor* actor = set.drawList.actors[i];
            actor->render();
            if (!withMirrors) continue;
            for (int m = 0; m < set.mirrorCount; ++m) {
                set.setupMirrorView(m);
                actor->render();
                set.restoreMainView();
            }
        }
    }

    // A successful draw sets both the shadow and the static light bits, but a failed one clears
    // only the shadow bit; an earlier static light bit survives.
    void renderShadowDrawList(CVantorSet& set) override {
        for (int a = 0; a < set.drawList.count; ++a) {
            CVantorActor* actor = set.drawList.actors[a];
            if (actor->render())
                actor->renderFlags |= eRenderShadow | eRenderStaticLights;
            else
                actor->renderFlags &= ~eRenderShadow;
        }
    }

    void renderToBackground(CVantorActor* actor, int flag) override { actor->renderToBackground(flag); }

    void keepRenderedPlaces(CVantorSet& set) override {
        for (int i = 0; i < set.setActors.count; ++i) {
            CVantorActor* actor = set.setActors.actors[i];
            actor->lastRenderedPosition = actor->position;
            actor->lastRenderedOrient = actor->orient;
        }
    }

    CVantorActor* localHero() override { return ::localHero(); }
    const char* actorName(CVantorActor* actor) override { return actor->name; }

    // Returns false with head untouched for an actor that is not a character or whose body lacks
    // the bone. The bone matrix is relative to the actor, so position and rotation both have to be
    // taken into the world.
    bool findHeadBone(CVantorActor* actor, SHeadBone* head) override {
        CCharacter* character = asCharacter(actor);
        const int bone = character ? character->findBodyBone("Bip01 Head") : -1;
        if (bone < 0) return false;
        const CXForm& frame = character->modelInstance.boneMatrices[bone];
        head->origin = character->localToWorld(getXFormTranslation(frame));
        CMatrix local;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                local.m[r * 3 + c] = frame.r(r, c);
        head->rotation = character->matrix.multiply(local);
        head->pitch = head->rotation.toEulerAngles().x;
        // Heading is the body's, not the head bone's, so turning the head alone changes pitch and
        // rotation but not heading.
        head->heading = actor->orient.y;
        return true;
    }
};

CActorSetPass gActorSetPass;
// The comma expression exists for its side effect: it hands the pass to the set while globals are
// being initialised. It must follow gActorSetPass, since definitions in one source file are
// initialised in order.
[[maybe_unused]] const bool gActorSetPassLent = (setSetActorPass(&gActorSetPass), true);

constexpr int kTimingLines = 20;

struct SActorTime {
    CVantorActor* actor;
    uint32_t ticks;
};

// The frame boxes of the frame's actor turns: none noted yet; dropped when the turns end, however they end.
struct SFrameBoxes {
    // Needs a fresh collision list and every actor's listIndex set, so process does both first.
    // The index is checked against the set's list before it is trusted as the way from set actor
    // to collision place.
    explicit SFrameBoxes(const CVantorSet& set) {
        for (int i = 0; i < set.setActors.count; ++i)
            frameBoxOfSetActor[i] = -1;
        for (int i = 0; i < set.collisionActors.count; ++i) {
            frameBoxKept[i] = false;
            const int index = set.collisionActors.actors[i]->listIndex;
            if (index >= 0 && index < set.setActors.count &&
                set.setActors.actors[index] == set.collisionActors.actors[i])
                frameBoxOfSetActor[index] = i;
        }
        frameBoxSetActors = set.setActors.count;
        // Raising the count is what switches the table on, so it comes after the flags have been
        // cleared.
        frameBoxCount = set.collisionActors.count;
    }
    ~SFrameBoxes() { frameBoxCount = 0; }
    SFrameBoxes(const SFrameBoxes&) = delete;
    SFrameBoxes& operator=(const SFrameBoxes&) = delete;

    // Forgets the box of the actor at place i of the set's actors after its turn. (A collision list built
    // again during the turns gives up every box for the rest of the frame: frameBoxCount is 0 then.)
    static void forget(int i) {
        // An actor added to the set during the turns lies beyond the covered range and has no
        // entry to forget.
        if (frameBoxCount == 0 || i >= frameBoxSetActors) return;
        const int k = frameBoxOfSetActor[i];
        if (k >= 0) frameBoxKept[k] = false;
    }
};

// The blast pass for one actor inside an explosion.
void blastActor(CVantorActor* actor, float amount, const CVector& push) {
    if (CCharacter* character = asCharacter(actor)) {
        if (character->getDeathState() != 0) return; // dying, dead or playing dead
        SDamageInfo damage;
        damage.amount = amount;
        damage.direction = push;
        damage.kind = 4;
        character->takeHit(&damage);
    } else {
        props().blast(actor, amount);
    }
}

} // namespace

void CVantorSet::process() {
    setRenderTrace("process");
    gSetLights.clearFrameLights();
    // What actors ask of the lights while they move (a light-band trigger) is every light in world space,
    // not what the last object drawn selected, whose point lights may belong to actors freed since.
    setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    const float frameTime = gGameState->frameTime;
    // A frame without time stops here: no turns, no blasts, and the collision list stays as it
    // was.
    if (frameTime <= 0.0f) return;
    const uint32_t start = readTimer();
    buildCollisionActorList();
    for (int i = 0; i < setActors.count; ++i)
        setActors.actors[i]->listIndex = i;
    static SActorTime times[kMaxSetActors];
    int processed = 0;
    // Each round runs the actors of one priority and finds the next higher one in use. For
    // priorities 0, 5, 5 and 10 the first round finds 0, then 0, 5 and 10 run in turn, and 999999
    // ends the loop. Actors that share a priority go in list order, and one at 999999 gets no
    // turn.
    int priority = -999999;
    SFrameBoxes frameBoxesInUse(*this);
    while (priority < 999999) {
        int next = 999999;
        for (int i = 0; i < setActors.count; ++i) {
            CVantorActor* actor = setActors.actors[i];
            if (actor->processPriority > priority && actor->processPriority < next)
                next = actor->processPriority;
            if (actor->dontProcess || actor->processPriority != priority) continue;
            // While this is set, frameBoxMisses will not rule this actor out, as its turn may
            // change it at any moment.
            currentActor = actor;
            const CVector orient = actor->orient;
            const uint32_t actorStart = readTimer();
            actor->process(frameTime);
            // Set after the actor's own move, so the map leads others to where it now stands.
            if (CPathMap* map = actor->getPathMap()) map->setGoal(actor->position, 0);
            if (!(actor->orient == orient)) actor->updateOrientation();
            // The bound protects the array only; processed goes on counting, since the total line
            // reports it.
            if (processed < kMaxSetActors) times[processed] = {actor, readTimer() - actorStart};
            ++processed;
            currentActor = nullptr;
            // Comes after updateOrientation, so that no box noted during the turn outlives the
            // last change the turn makes.
            SFrameBoxes::forget(i);
        }
        priority = next;
    }
    // The guard object lives until the function returns, but the blasts below can change actors
    // outside their turns, so the boxes are dropped here already.
    frameBoxCount = 0;
    for (int i = 0; i < setActors.count; ++i) {
        CVantorActor* actor = setActors.actors[i];
        float amount = 0.0f;
        CVector push(0.0f, 0.0f, 0.0f);
        // Runs after all the turns, so actors are tested where they ended up this frame, including
        // those that do not process.
        if (effects().testExplosionHit(actor->position, 0.0f, &push, &amount))
            blastActor(actor, amount, push);
    }
    // Mode 2 lists the slowest turns first, at most kTimingLines of them; the total below is
    // printed in any mode but 0.
    if (gGameState->timingMode == 2) {
        const int n = std::min(processed, kMaxSetActors);
        std::stable_sort(times, times + n,
                         [](const SActorTime& a, const SActorTime& b) { return a.ticks > b.ticks; });
        for (int i = 0; i < n && i < kTimingLines; ++i)
            gConsole->printf("%d. %s : %3.2f ms\n", i, times[i].actor->name,
                             frameTimingValue(times[i].ticks));
    }
    if (gGameState->timingMode != 0)
        gConsole->printf("Process time (%d actors) : %3.2f ms\n", processed,
                         frameTimingValue(readTimer() - start));
}

// The ignore list matches single actors by address, while skipCharacters leaves out the whole
// character type.
int CVantorSet::isIgnored(CVantorActor* actor) {
    if (ray.skipCharacters && isActorOfTypeHash(actor, kCharacterHash)) return 1;
    for (int i = 0; i < ray.ignoreCount; ++i)
        if (ray.ignoreList[i] == actor) return 1;
    return 0;
}

CollisionType CVantorSet::askActor(CVantorActor* actor, SCollisionInfo* info) {
    if (isIgnored(actor)) return eCollisionNone;
    // Callers reuse one info for the whole list. Without this reset, an actor that sets no model
    // would be tested against the model of the one before it.
    info->deformableModelInstancePtr = nullptr;
    info->keyFramedModelInstancePtr = nullptr;
    return actor->getCollisionInfo(info);
}

// Path maps are reset because routes worked out on the old grid may lead through the blocked
// volume. The cells come from the actor's present place, turn and box.
void CVantorSet::blockActorVolume(CVantorActor* actor) {
    const CBoundingBox3D box = actor->getLocalBox();
    gWorldGrid.blockVolume(actor->position, actor->orient, box.min, box.max);
    resetAllPathMaps();
}

// Must be called with the actor's place, turn and box as they were when it was blocked; after a
// move it would free a different volume and leave the old one blocked.
void CVantorSet::unblockActorVolume(CVantorActor* actor) {
    const CBoundingBox3D box = actor->getLocalBox();
    gWorldGrid.unblockVolume(actor->position, actor->orient, box.min, box.max);
    resetAllPathMaps();
}

// Case does not matter, and the first match in list order wins when names repeat. The name must
// not be null.
CVantorActor* CVantorSet::findSetActor(const char* name) {
    for (int i = 0; i < setActors.count; ++i)
        if (strcasecmp(setActors.actors[i]->name, name) == 0) return setActors.actors[i];
    return nullptr;
}

// Sorts the set's actors into the lists other code walks. It is a snapshot: a change to the actors
// or their draw flags shows only after the next call. An enemy lands in characters, enemies and
// targets, while a character that is not an enemy is not offered as a prop aim target.
void CVantorSet::buildActorClassLists() {
    static const uint32_t enemyHash = hashActorTypeName("CEnemy");
    for (SSetActorList* list : {&renderedActors, &characters, &enemies, &targets, &wayPoints})
        list->count = 0;
    // There is no bound check; none is needed while a list can hold as many actors as the set,
    // because the branches below add an actor to a given list at most once.
    auto add = [](SSetActorList& list, CVantorActor* actor) { list.actors[list.count++] = actor; };
    for (int i = 0; i < setActors.count; ++i) {
        CVantorActor* actor = setActors.actors[i];
        if (actor->drawFirstPass || actor->drawSecondPass) add(renderedActors, actor);
        if (isActorOfTypeHash(actor, CCharacter::actorType.hash)) {
            add(characters, actor);
            if (isActorOfTypeHash(actor, enemyHash)) {
                add(enemies, actor);
                add(targets, actor);
            }
        } else if (isActorOfTypeHash(actor, CWayPoint::actorType.hash)) {
            add(wayPoints, actor);
        } else if (props().isAimTarget(actor)) {
            add(targets, actor);
        }
    }
}
