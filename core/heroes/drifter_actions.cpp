// CDrifter's action button: with no weapon wished, a press opens a door, puts down what he carries, picks
// something up, runs an actor's own action, talks, pushes, pulls a lever, climbs a ladder up or down or
// takes a turret, the first of these that finds something; plus his pick-up search and ladder tests.
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/heroes/drifter.h"
#include "core/items/crate.h"
#include "core/items/destination.h"
#include "core/items/door.h"
#include "core/items/ladder.h"
#include "core/items/lever.h"
#include "core/set/set.h"
#include "engine/toolkit/edittool.h"

#include <cmath>

namespace {

// Seconds, set when a pick-up starts or an object is put on the floor, so the next press cannot at
// once lift the same thing again. Placing on a destination does not set it.
constexpr float kPickUpPause = 4.0f;
// Equals a radius of 2 units, since the search compares squares without taking a root.
constexpr float kFirstBestReach = 4.0f;      // squared horizontal distance
constexpr float kLadderFacing = 0.96592583f; // cos(15 degrees)

template <class T> T* as(CVantorActor* actor) {
    return static_cast<T*>(asActorOfType(actor, T::actorType.hash));
}

float distance(const CVector& a, const CVector& b) {
    return (a - b).length();
}

CVector forwardAxis(const CVantorActor* actor) {
    return actor->localToWorldDir(CVector(0, 0, 1));
}

// The dot product of two actors' forward axes.
float facingDot(const CVantorActor* a, const CVantorActor* b) {
    // With unit axes this is the cosine of the angle between the two headings: 1 for the same
    // direction, -1 for opposite ones.
    const CVector u = forwardAxis(a), v = forwardAxis(b);
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

} // namespace

void CDrifter::handleActionButton() {
    if (!controls.fire || actionPending != kPendingNone) return;
    // The toss is tried before the drawn-weapon test, so it can start with a weapon out. Otherwise
    // a drawn weapon leaves the press untouched.
    if (tryStartToss() || gunDrawn) return;
    // Doors need him fully in standing and walking, in any mix: 0.6 and 0.4 pass, while 0.5 and
    // 0.3 with the rest in another state do not.
    if (stateWeight(kRookStand) + stateWeight(kRookWalk) > 0.9999f) {
        const int found = findDoorToOpen(0);
        // The search reports its find through heroActionTarget and heroActionDest. The member
        // doorToOpen is expected to be empty here and is filled only once the door's rules have
        // let the press through.
        if (doorToOpen.get())
            CEditorTools::showError("eDoorMoveNone returned by checkDoorOpen, but doorToOpen = %s",
                                    doorToOpen->name);
        if (found) {
            // The move type the search recorded chooses the motion; types 1 and above 5 go through the key.
            CDoor* door = as<CDoor>(heroActionTarget);
            const int moveType = heroActionDest.moveType;
            controls.fire = 0;
            // When one of the door's own rules answers, the press is spent on that rule and the
            // door is not opened.
            if (!door || door->openRules.runFirstTrueRule()) {
                clearHeroAction();
                return;
            }
            doorToOpen = door;
            // Move types 2 and 3 give state 28, 4 gives 29 and 5 gives 30. Another value, such as
            // 6, gives -1 and opens the door without a motion or a pending action.
            const int motion = moveType == 2 || moveType == 3 ? kDrifterDoorA
                               : moveType == 4                ? kDrifterDoorB
                               : moveType == 5                ? kDrifterDoorC
                                                              : -1;
            if (motion >= 0) {
                // A pending action blocks further presses at the top of this method and makes
                // startGettingGrabbed refuse.
                actionPending = kPendingDoor;
                modelInstance.setDesiredState(motion, 1);
            } else {
                openDoorWithKey();
            }
            clearHeroAction();
            return;
        }
    }
    // These two cannot compete: putting down needs something in the right hand, and picking up
    // needs both hands empty. Body parts are left out here and tried last, so a lever, ladder or
    // turret in reach wins over one.
    if (tryPutDownObject() || tryPickUp("!CBodyPart")) {
        controls.fire = 0;
        return;
    }
    if (findActorSpecificAction()) {
        CHero::doHeroAction();
        clearHeroAction();
        return;
    }
    if (findCharacterToTalkTo()) {
        CHero::doHeroAction();
        clearHeroAction();
        controls.fire = 0;
        return;
    }
    if (findObjectToPush()) {
        modelInstance.setDesiredState(kRookPush, 1);
        return;
    }
    // What follows needs a free right hand and an idle upper body; without them the press is used
    // up with no effect.
    if (hands[1].actor.get() || getLayerActionWeight(kDLayerEmpty) <= 0.99f) {
        controls.fire = 0;
        return;
    }
    if (findLeverToPull()) {
        // Copied before the hero action is cleared, so the lever is still known while the pull
        // motion runs.
        leverToPull = heroActionTarget;
        clearHeroAction();
        modelInstance.setDesiredState(kDrifterPullLever, 1);
    } else if (!tryClimbLadder() && !tryDescendLadder()) {
        if (findTurretToAim()) {
            CHero::doHeroAction();
            clearHeroAction();
        } else {
            tryPickUp("CBodyPart");
        }
    }
    controls.fire = 0;
}

// Chooses the actor whose box centre is horizontally nearest to a point in front of him, then
// picks a motion from its kind and height. On success it returns 1 with objectToPickUp, the carry
// data and the pending action set; otherwise it returns 0 and starts no motion. He must stand
// fully still with both hands and the upper body free.
int CDrifter::tryPickUp(const char* classExpression) {
    if (pickUpPause > 0.0f || objectToPickUp.get() || getLayerActionWeight(kDLayerEmpty) < 0.99f ||
        stateWeight(kRookStand) < 1.0f || hands[0].actor.get() || hands[1].actor.get())
        return 0;
    CVantorActor* best = nullptr;
    int bestKind = 0;
    float bestDistance = kFirstBestReach;
    const SSetActorList& actors = gSet->setActors;
    for (int i = 0; i < actors.count; ++i) {
        CVantorActor* actor = actors.actors[i];
        if (!actor || actor == this || actor->getCarrier()) continue;
        const int kind = actor->canBePickedUpBy(this);
        if (kind < 1 || kind > 4) continue;
        const CVector inObject = actor->worldToLocal(position);
        if (kind == 1) {
            // Kind 1 is reachable only from the half of its space where z is zero or negative. The
            // length test avoids a division by zero when he stands exactly on its origin.
            const float length = inObject.length();
            // For kinds 3 and 4 the side offset matters, but only an answer of 4 is turned away:
            // at x = 1.4 a kind 4 object is skipped and a kind 3 object stays in the running.
            if (length > 0.0f && inObject.z / length > 0.0f) continue;
        } else if ((kind == 3 || kind == 4) && std::fabs(inObject.x) > 1.0f &&
                   actor->canBePickedUpBy(this) == 4) {
            continue;
        }
        // The point lies 3 units up and 2 ahead of him. A box centre 1.5 units off in x and 1 in z
        // gives 3.25, which passes the first limit of 4, and a later actor must then be no farther
        // than 3.25. On a tie the later actor wins.
        const CVector reach = localToWorld(CVector(0, 3.0f, 2.0f));
        const CBoundingBox3D box = actor->getLocalBox();
        const CVector d = actor->localToWorld((box.min + box.max) * 0.5f) - reach;
        const float squared = d.x * d.x + d.z * d.z;
        if (std::fabs(d.y) > 5.0f || squared > bestDistance) continue;
        // Tested before the best distance is updated, so an actor of an unwanted class cannot shut
        // out a farther one that fits.
        if (!isActorOfClassName(actor, classExpression)) continue;
        best = actor;
        bestKind = kind;
        bestDistance = squared;
    }
    if (!best) return 0;
    objectToPickUp = best;
    const CBoundingBox3D box = best->getLocalBox();
    // The box is kept beyond this call because tryPutDownObject needs its height to place a heavy
    // object on a destination.
    carryBoxMin = box.min;
    carryBoxMax = box.max;
    // In his own space, so y is the height above his origin and decides between the low and the
    // high motions below.
    carryCentre = worldToLocal(best->localToWorld((box.min + box.max) * 0.5f));
    int motion = 0;
    switch (bestKind) {
    case 1:
        motion = kRookOpenAmmoBag;
        gConsole->printf("Rummaging %s\n", best->name);
        break;
    case 4:
        // Records that he stands on the object's positive z side; computeCarryXForm passes this on
        // for the carrying pose.
        carryFromFarSide = best->worldToLocal(position).z > 0.0f ? 1 : 0;
        if (carryCentre.y <= 2.5f) {
            motion = kRookLiftCrate;
            gConsole->printf("Picking up heavy %s crate\n", best->name);
        } else {
            motion = kRookCrateOffShelf;
            // Off a shelf the object's origin replaces the box centre as the point to reach for.
            carryCentre = worldToLocal(best->position);
            gConsole->printf("Picking up heavy %s shelf\n", best->name);
        }
        break;
    case 2:
    case 3:
        if (carryCentre.y <= 2.0f) {
            motion = kRookPickUpGround;
            gConsole->printf("Picking up %s off ground\n", best->name);
        } else {
            const CVector arm = modelInstance.getBonePosition(gDrifterBones.rUpperArm);
            const CVector hand = modelInstance.getBonePosition(gDrifterBones.rHand);
            // Compares the present span from upper arm to hand with the distance to the object.
            // With a span of 1.8 and an object 4.1 away the difference is 2.3, above 2, so the
            // pick-up is called off.
            if (std::fabs(distance(arm, hand) - distance(arm, carryCentre)) > 2.0f) {
                gConsole->printf("%s out of reach - canceling pickup\n", best->name);
                // Must be emptied again: a reference left here would make later pick-ups,
                // put-downs and grabs refuse.
                objectToPickUp = nullptr;
                return 0;
            }
            motion = kRookPickUpWaist;
            gConsole->printf("Picking up %s waist level\n", best->name);
        }
        break;
    default:
        // The search lets only kinds 1 to 4 through, so this catches a kind accepted there without
        // a case here.
        FATAL("Hell froze - invalid pickUpType: %d", bestKind);
    }
    modelInstance.setDesiredState(motion, 1);
    pickUpPause = kPickUpPause;
    actionPending = kPendingPickUp;
    return 1;
}

// Takes the first ladder in the set's list that passes, not the nearest. He must be within 2 units
// of its base in height, up to 4 units out on its positive z side, and facing it. The old target
// is dropped first, so a failed search leaves none.
int CDrifter::tryClimbLadder() {
    ladderToClimb = nullptr;
    if (getLayerActionWeight(kDLayerEmpty) < 0.99f || hands[0].actor.get() || hands[1].actor.get()) return 0;
    const SSetActorList& actors = gSet->setActors;
    for (int i = 0; i < actors.count; ++i) {
        CLadder* ladder = as<CLadder>(actors.actors[i]);
        if (!ladder || std::fabs(position.y - ladder->position.y) > 2.0f) continue;
        CVector local = ladder->worldToLocal(position);
        if (local.z < 0.0f || local.z > 4.0f) continue;
        const CBoundingBox3D box = ladder->getLocalBox();
        // Up to 1 unit past either side is forgiven and pulled back to the edge: with an edge at
        // 1, an x of 1.6 becomes 1 and an x of 2.2 is rejected.
        if (local.x > box.max.x) {
            if (local.x > box.max.x + 1.0f) continue;
            local.x = box.max.x;
        }
        if (local.x < box.min.x) {
            if (local.x < box.min.x - 1.0f) continue;
            local.x = box.min.x;
        }
        // The foot lies on the ladder's plane: from the hero's own place the turn toward it would have
        // no direction, and he would turn to heading 0 whichever way the ladder faces.
        local.z = 0.0f;
        const CVector foot = ladder->localToWorld(local);
        // The absolute value accepts a heading along or against the ladder's axis, up to 15
        // degrees off: 10 degrees gives about 0.985 and passes, 20 gives about 0.940 and fails.
        // The next test then demands that the ladder lies ahead of him.
        if (std::fabs(facingDot(this, ladder)) < kLadderFacing) continue;
        if (worldToLocal(ladder->position).z <= 0.0f) continue;
        ladderToClimb = ladder;
        modelInstance.setDesiredState(kDrifterClimbUp, 1);
        controls.fire = 0;
        // The move leads to the ladder's middle, 2 units out, while the heading aims at the foot
        // point, which keeps his sideways offset. Both are measured from his position at this
        // moment.
        snapMove = ladder->localToWorld(CVector(0, 0, 2.0f)) - position;
        snapHeading = directionToAngles(foot - position).y;
        snapTime = 1.0f;
        gConsole->printf("Climbing ladder %s\n", ladder->name);
        return 1;
    }
    return 0;
}

// The counterpart of tryClimbLadder at the upper end: he stands on the negative z side, level with
// the top. For a ladder based at 10 and 12 high, his own height must lie between 20 and 24.
int CDrifter::tryDescendLadder() {
    ladderToDescend = nullptr;
    if (getLayerActionWeight(kDLayerEmpty) < 0.99f || hands[0].actor.get() || hands[1].actor.get()) return 0;
    const SSetActorList& actors = gSet->setActors;
    for (int i = 0; i < actors.count; ++i) {
        CLadder* ladder = as<CLadder>(actors.actors[i]);
        if (!ladder) continue;
        const float height = ladder->ladderSize.y;
        if (std::fabs(position.y - (ladder->position.y + height)) > 2.0f) continue;
        CVector local = ladder->worldToLocal(position);
        if (local.z < -4.0f || local.z > 0.0f) continue;
        const CBoundingBox3D box = ladder->getLocalBox();
        if (local.x > box.max.x) {
            if (local.x > box.max.x + 1.0f) continue;
            local.x = box.max.x;
        }
        if (local.x < box.min.x) {
            if (local.x < box.min.x - 1.0f) continue;
            local.x = box.min.x;
        }
        local.z = 0.0f; // on the ladder's plane, as for the climb up
        CVector foot = ladder->localToWorld(local);
        // Lifts the target point to the top of the ladder, level with where he stands.
        foot.y += height;
        const float facing = std::fabs(facingDot(this, ladder));
        if (facing < kLadderFacing) continue;
        if (worldToLocal(ladder->position).z <= 0.0f) continue;
        gConsole->printf("Ladder dot : %f\n", static_cast<double>(facing));
        ladderToDescend = ladder;
        modelInstance.setDesiredState(kDrifterClimbDown, 1);
        controls.fire = 0;
        // Ends at the ladder's middle, 1.5 units behind its plane at full height, on the side he
        // comes from.
        snapMove = ladder->localToWorld(CVector(0, height, -1.5f)) - position;
        snapHeading = directionToAngles(foot - position).y;
        snapTime = 1.0f;
        gConsole->printf("Climbing ladder %s\n", ladder->name);
        return 1;
    }
    return 0;
}

// Handles the object in the right hand. A matching destination in reach is preferred, and the
// floor ahead is considered only when there is none.
int CDrifter::tryPutDownObject() {
    CVantorActor* object = hands[1].actor.get();
    if (objectToPickUp.get() || !object) return 0;
    // Holding a crate occupies the upper body itself, so that one layer action is allowed although
    // the empty layer has no full weight.
    if (layerActionIndex != kDrifterHoldCrate && getLayerActionWeight(kDLayerEmpty) < 0.99f) return 0;
    if (stateWeight(kRookStand) < 1.0f) return 0;
    const bool heavy = object->canBePickedUpBy(this) == 4;
    const SSetActorList& actors = gSet->setActors;
    for (int i = 0; i < actors.count; ++i) {
        CActorDestination* dest = as<CActorDestination>(actors.actors[i]);
        if (!dest || !dest->accepts(object)) continue;
        // Measured in his own space from the object to the destination, so z is ahead, x sideways
        // and y up. The destination must lie ahead of and above the object's origin, by less than
        // 3 and 4 units.
        const CVector d = worldToLocal(dest->position) - worldToLocal(object->position);
        if (!heavy)
            gConsole->printf("Delta to dest : %3.2f,%3.2f,%3.2f\n", static_cast<double>(d.x),
                             static_cast<double>(d.y), static_cast<double>(d.z));
        if (!(d.z > 0.0f && d.z < 3.0f && std::fabs(d.x) < 2.0f && d.y > 0.0f && d.y < 4.0f)) continue;
        if (heavy) {
            modelInstance.setDesiredState(kRookPlaceCrate, 1);
            carryCentre = worldToLocal(dest->position);
            // Raises the reach point by the object's height less its grip offset: a box 3 high
            // with a grip offset of 1 adds 2.
            carryCentre.y += carryBoxMax.y - carryBoxMin.y - gripOffset(object);
            if (actionPending != kPendingNone) CEditorTools::showWarning("actionPending = %d", actionPending);
        } else {
            modelInstance.setDesiredState(kRookPlaceObject, 1);
        }
        actionPending = kPendingPlace;
        putDownPos = dest->position;
        putDownOrient = dest->orient;
        return 1;
    }
    // The floor in front.
    const CVector forward = forwardAxis(this);
    // Starts 1 unit ahead of the object at his own foot height; the sweep adds 1.5, so the floor
    // is probed 2.5 units ahead of the object.
    CVector start = object->position + forward;
    start.y = position.y;
    const CVector sweep = forward * 1.5f;
    // He and the object he holds would otherwise block the sweep. The ignore list has to last
    // through the floor query too, so it is reset only after both.
    gSet->ignore(this);
    gSet->ignore(object);
    const float free = gSet->sweepCylinder(start.x, start.z, sweep.x, sweep.z, 1.0f, 0.1f, 3.0f);
    const float floor = free < 1.0f ? 0.0f : gSet->getFloorHeight(start + sweep, 0.5f);
    gSet->resetRaytraceState();
    // A sweep fraction below 1 means something stands in the way. A floor more than 1 unit above
    // or below his feet is refused as well: at height 5, a floor at 6.2 will not do.
    if (free < 1.0f || std::fabs(floor - position.y) > 1.0f) return 0;
    for (int i = 0; i < actors.count; ++i) {
        CVantorActor* other = actors.actors[i];
        if (as<CCrate>(other) && distance(other->position, start) < 2.0f) return 0;
    }
    actionPending = kPendingPutDown;
    // The heavy motion is one of the states that process updates in quarter steps.
    modelInstance.setDesiredState(heavy ? kRookPutCrateDown : kRookPutDown, 1);
    pickUpPause = kPickUpPause;
    return 1;
}
