/*
 * Registers the fly swarm actor and exchanges its properties by version.
 */
#include "core/seams/box_actor_seams.h"

#include "core/actor/property_io.h"

IMPLEMENT_ACTOR_TYPE(CFlies, CVantorActor, 3)

void CFlies::setup() {
    CVantorActor::setup();
    ++setupCalls;
}

void CFlies::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propInt(&count, "count");
    // A loadedVersion of 1 exchanges only count here; 2 adds the follow and gather fields, 3 also
    // boxSize.
    if (version >= 2) {
        propActorRef(&followActor, "followActor");
        propInt(&gatherCount, "gatherCount");
        propFloat(&gatherTime, "gatherTime");
    }
    if (version >= 3) propVector(&boxSize, "boxSize");
}
