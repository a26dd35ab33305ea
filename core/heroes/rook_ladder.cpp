// CRook's whole-body move tests: climbing a ladder from its foot or down from its top, and putting the
// carried object down at a destination that takes it or on the floor in front.
#include "core/base/console.h"
#include "core/heroes/rook.h"
#include "core/items/crate.h"
#include "core/items/destination.h"
#include "core/items/ladder.h"
#include "core/set/set.h"

#include <cmath>

namespace {

constexpr float kLadderReach = 2.0f;         // vertical distance to the ladder's foot (or top)
constexpr float kLadderDepth = 4.0f;         // how far in front of (or behind) the ladder's plane
constexpr float kLadderSideSlack = 1.0f;     // beyond the box's end in x, drawn back to the edge
constexpr float kLadderFacing = 0.96592583f; // cos(15 degrees)
constexpr float kLadderGlideTime = 1.0f;
constexpr float kClearCrateDistance = 2.0f;
constexpr float kStepLimit = 1.0f;
constexpr int kLayerActionHoldCrate = 9;
constexpr int kPickHeavy = 4;

// The ladder test of both directions: top 0 climbs from the foot, 1 from the top. Answers the ladder.
CLadder* findLadder(CRook* rook, bool top, CVector* foot) {
    for (int i = 0; i < gSet->setActors.count; ++i) {
        CLadder* ladder = actorAs<CLadder>(gSet->setActors.actors[i]);
        if (!ladder) continue;
        const float height = top ? ladder->ladderSize.y : 0.0f;
        if (std::fabs(rook->position.y - (ladder->position.y + height)) > kLadderReach) continue;
        CVector l = ladder->worldToLocal(rook->position);
        if (top ? (l.z < -kLadderDepth || l.z > 0.0f) : (l.z < 0.0f || l.z > kLadderDepth)) continue;
        const CBoundingBox3D box = ladder->getLocalBox();
        if (l.x > box.max.x) {
            if (l.x > box.max.x + kLadderSideSlack) continue;
            l.x = box.max.x;
        }
        if (l.x < box.min.x) {
            if (l.x < box.min.x - kLadderSideSlack) continue;
            l.x = box.min.x;
        }
        // The foot lies on the ladder's plane: from the hero's own place the turn toward it would have no
        // direction, and he would turn to heading 0 whichever way the ladder faces.
        l.z = 0.0f;
        CVector f = ladder->localToWorld(l);
        if (top) f.y += height;
        const CVector heroForward = rook->localToWorldDir(CVector(0, 0, 1));
        const CVector ladderForward = ladder->localToWorldDir(CVector(0, 0, 1));
        const float dot = std::fabs(heroForward.x * ladderForward.x + heroForward.y * ladderForward.y +
                                    heroForward.z * ladderForward.z);
        if (dot < kLadderFacing) continue;
        if (rook->worldToLocal(ladder->position).z <= 0.0f) continue;
        if (top) gConsole->printf("Ladder dot : %f\n", static_cast<double>(dot));
        *foot = f;
        return ladder;
    }
    return nullptr;
}

} // namespace

// Both ladder tests: the ladder reference to set, the motion, and the glide's end in the ladder's space.
int CRook::tryLadder(bool top) {
    ActorRef& slot = top ? ladderToDescend : ladderToClimb;
    slot = nullptr;
    if (layerWeight(kLayerEmpty) < 0.99f || hands[0].actor.get() || hands[1].actor.get()) return 0;
    CVector foot;
    CLadder* ladder = findLadder(this, top, &foot);
    if (!ladder) return 0;
    slot = ladder;
    modelInstance.setDesiredState(top ? kRookClimbDown : kRookClimbUp, 1);
    controls.fire = 0;
    const CVector glideEnd = top ? CVector(0, ladder->ladderSize.y, -1.5f) : CVector(0, 0, 2.0f);
    snapMove = ladder->localToWorld(glideEnd) - position;
    snapHeading = directionToAngles(foot - position).y;
    snapTime = kLadderGlideTime;
    gConsole->printf("Climbing ladder %s\n", ladder->name);
    return 1;
}

int CRook::tryClimbLadder() {
    return tryLadder(false);
}

int CRook::tryDescendLadder() {
    return tryLadder(true);
}

int CRook::tryPutDownObject() {
    CVantorActor* object = hands[1].actor.get();
    if (objectToPickUp.get() || !object) return 0;
    if (layerActionIndex != kLayerActionHoldCrate && layerWeight(kLayerEmpty) < 0.99f) return 0;
    if (stateWeight(kRookStand) < 1.0f) return 0;
    const bool heavy = object->canBePickedUpBy(this) == kPickHeavy;

    for (int i = 0; i < gSet->setActors.count; ++i) {
        CActorDestination* dest = actorAs<CActorDestination>(gSet->setActors.actors[i]);
        if (!dest || !dest->accepts(object)) continue;
        const CVector d = worldToLocal(dest->position) - worldToLocal(object->position);
        if (!heavy)
            gConsole->printf("Delta to dest : %3.2f,%3.2f,%3.2f\n", static_cast<double>(d.x),
                             static_cast<double>(d.y), static_cast<double>(d.z));
        if (!(d.z > 0.0f && d.z < 3.0f && std::fabs(d.x) < 2.0f && d.y > 0.0f && d.y < 4.0f)) continue;
        if (heavy) {
            modelInstance.setDesiredState(kRookPlaceCrate, 1);
            carryCentre = worldToLocal(dest->position);
            carryCentre.y += (carryBoxMax.y - carryBoxMin.y) - gripOffset(object);
            if (actionPending != kPendingNone) warnPending(__LINE__);
        } else {
            modelInstance.setDesiredState(kRookPlaceObject, 1);
        }
        actionPending = kPendingPlace;
        putDownPos = dest->position;
        putDownOrient = dest->orient;
        return 1;
    }

    gSet->resetRaytraceState();
    gSet->ignore(this);
    gSet->ignore(object);
    const CVector forward = localToWorldDir(CVector(0, 0, 1));
    CVector start = object->position + forward;
    start.y = position.y;
    const CVector step = forward * 1.5f;
    const float swept = gSet->sweepCylinder(start.x, start.z, step.x, step.z, 1.0f, 0.1f, 3.0f);
    if (swept < 1.0f) {
        gSet->resetRaytraceState();
        return 0;
    }
    const float floor = gSet->getFloorHeight(start + step, 0.5f);
    gSet->resetRaytraceState();
    if (std::fabs(floor - position.y) > kStepLimit) return 0;
    for (int i = 0; i < gSet->setActors.count; ++i) {
        CVantorActor* crate = gSet->setActors.actors[i];
        if (asCrate(crate) && (crate->position - start).length() < kClearCrateDistance) return 0;
    }
    actionPending = kPendingPutDown;
    modelInstance.setDesiredState(heavy ? kRookPutCrateDown : kRookPutDown, 1);
    return 1;
}
