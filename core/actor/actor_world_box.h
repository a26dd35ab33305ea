// The world box of an actor's turned local box and cheap overlap tests of it, for the set's searches over
// many actors.
#pragma once

#include "core/math/bounding_box.h"

class CVantorActor;
struct SCollisionInfo;

// The eight corners of the local box turned by the actor's matrix and moved to its position, bounded: the
// world box of a box or custom collision type.
CBoundingBox3D turnedBox(const CVantorActor& actor, const CBoundingBox3D& local);

// Whether turnedBox(actor, local) surely misses query, from the box's turned centre and reach (no corners
// turned). False when unsure.
bool turnedBoxIsApart(const CVantorActor& actor, const CBoundingBox3D& local, const CBoundingBox3D& query);

// Whether actor->getWorldBox(info, collisionType) overlaps query, the same answer in fewer steps: a turned
// box far from the query is ruled out by turnedBoxIsApart before its corners are turned.
bool worldBoxOverlaps(CVantorActor* actor, const SCollisionInfo* info, int collisionType,
                      const CBoundingBox3D& query);
