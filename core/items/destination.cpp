/*
 * Waits for one actor to stand on a spot and runs a script when it does. The actor is given by
 * destActor or bound to it by accepts(), either when a caller offers one or in the search of the
 * first process() after setup(). From then on process() compares places each frame, and arrived
 * both records the result and closes the marker to further offers.
 */
#include "core/items/destination.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/set/set.h"

#include <cmath>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CActorDestination, CVantorActor, 4)

namespace {

constexpr float kSearchRadius = 0.1f;
constexpr float kArrivalReach = 0.25f;

bool withinPerAxis(const CVector& a, const CVector& b, float reach) {
    return std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach && std::fabs(a.z - b.z) <= reach;
}

} // namespace

void CActorDestination::setup() {
    CVantorActor::setup();
    drawFirstPass = 0;
    arrived = 0;
    firstFrame = 1;
}

void CActorDestination::process(float) {
    // With an empty destClass the search finds nobody, since accepts() then compares against the
    // null destActor.
    if (firstFrame && !destActor.get() && gSet) {
        const SSetActorList& list = gSet->setActors;
        for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
            CVantorActor* a = list.actors[i];
            if (!a || a == this) continue;
            const CVector d = a->position - position;
            if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kSearchRadius) continue;
            if (accepts(a)) {
                if (destClass[0]) destActor = a;
                break;
            }
        }
    }
    if (CVantorActor* actor = destActor.get()) {
        // The axes are tested one by one: offsets of 0.2 on all three pass, though the distance is
        // about 0.35.
        if (withinPerAxis(actor->position, position, kArrivalReach)) {
            // Without the persistent flag the script runs on the change to arrived, and again
            // after the actor has left and come back; an actor there from the first frame is
            // marked without a run.
            if (persistantEventFlag || (!arrived && !firstFrame)) gEventList.runScript(whatEvent);
            arrived = 1;
        } else {
            arrived = 0;
        }
    }
    firstFrame = 0;
}

CBoundingBox3D CActorDestination::getLocalBox() {
    if (CVantorActor* actor = destActor.get()) return actor->getLocalBox();
    return {{-1.0f, -0.1f, -1.0f}, {1.0f, 2.1f, 1.0f}};
}

int CActorDestination::accepts(CVantorActor* actor) {
    if (arrived) return 0;
    if (!destClass[0]) return actor && actor == destActor.get();
    if (isActorOfClassName(actor, destClass) != 1) return 0;
    destActor = actor;
    return 1;
}

void CActorDestination::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    if (v == 1) {
        char whoGoesHere[100] = "";
        propString(whoGoesHere, sizeof whoGoesHere, "whoGoesHere");
        if (propertyMode() == ePropLoad) destActor = ActorRef();
    }
    propString(whatEvent, sizeof whatEvent, "whatEvent");
    if (v >= 2) propActorRef(&destActor, "destActor");
    if (v >= 3) propString(destClass, sizeof destClass, "destClass");
    if (v >= 4) propInt(&persistantEventFlag, "persistantEventFlag");
}
