/*
 * Turns a platform into a belt that stays put: setup() fixes both ends of the base's path at the
 * conveyor's own place, and process() then hands the actors whose platform is this conveyor a
 * displacement to move by.
 */
#include "core/items/conveyor.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/set/set.h"

IMPLEMENT_ACTOR_TYPE(CConveyor, CPlatform, 2)

void CConveyor::setup() {
    startPos = endPos = position;
    origOrient = endOrient = quatFromAngles(orient);
    CPlatform::setup();
    drawSecondPass = 1;
}

void CConveyor::process(float dt) {
    if (gEventList.testCondition(startEvent)) state = 1;
    if (gEventList.testCondition(stopEvent)) {
        state = 0;
        return;
    }
    if (state != 1 || !gSet) return;
    // The direction turns with the conveyor: (0, 0, 2) at a dt of 0.05 moves a rider 0.1 along the
    // conveyor's own z, wherever that points in the world.
    const CVector move = localToWorldDir(direction) * dt;
    const SSetActorList& all = gSet->setActors;
    for (int i = 0; i < all.count && i < kMaxSetActors; ++i) {
        CVantorActor* a = all.actors[i];
        if (!a || a->platform != this) continue;
        if (actorClass[0] && !isActorOfClassName(a, actorClass)) continue;
        a->platformMove = move;
        a->platformTurn = CVector(0, 0, 0);
    }
}

CBoundingBox3D CConveyor::getLocalBox() {
    return {{-0.5f * size.x, -0.1f, -0.5f * size.z}, {0.5f * size.x, size.y + 0.1f, 0.5f * size.z}};
}

void CConveyor::archive() {
    CPlatform::archive();
    propVector(&size, "size");
    propVector(&direction, "direction");
    propString(startEvent, sizeof startEvent, "startEvent");
    propString(stopEvent, sizeof stopEvent, "stopEvent");
    propInt(&state, "state");
    if (loadedVersion >= 2) propString(actorClass, sizeof actorClass, "actorClass");
}
