/*
 * Prepares a trigger region's settings for play and moves them to or from named properties. setup
 * works from whoTriggers and the two event names, so these must be set before it runs. archive
 * picks its fields by loadedVersion, so its version tests describe the saved format and must keep
 * matching existing data.
 */
#include "core/seams/trigger_seam.h"

#include "core/actor/property_io.h"

#include <cmath>
#include <strings.h>

// The 12 matches the highest version archive tests for; a field added later needs a higher number
// here and its own test there.
IMPLEMENT_ACTOR_TYPE(CTrigger, CVantorActor, 12)

CTrigger::CTrigger() {
    processPriority = 150;
    // A trigger refers to itself by default, the case that archive stores as none.
    hiliteActor = ActorRef(this);
}

void CTrigger::setup() {
    CVantorActor::setup();
    drawFirstPass = 0;
    collisionOff = !(whoTriggers == 4 || whoTriggers == 5 || whoTriggers == 7);
    hitFlag = 0;
    namedActor = nullptr;
    // The word none, in upper or lower case, is emptied first because the dontProcess test looks
    // only at the first character.
    if (strcasecmp(onName, "none") == 0) onName[0] = 0;
    if (strcasecmp(offName, "none") == 0) offName[0] = 0;
    dontProcess = (onName[0] == 0 && offName[0] == 0) ? 1 : 0;
}

// The box is centred in x and z but rises from the origin in y; the default size gives (-2.5,
// -0.1, -2.5) to (2.5, 9.1, 2.5).
CBoundingBox3D CTrigger::getLocalBox() {
    return {{-triggerSize.x / 2, -0.1f, -triggerSize.z / 2},
            {triggerSize.x / 2, triggerSize.y + 0.1f, triggerSize.z / 2}};
}

void CTrigger::archive() {
    CVantorActor::archive();
    propInt(&triggerState, "triggerState");
    propVector(&triggerSize, "triggerSize");
    propInt(&triggerType, "triggerType");
    propString(onName, sizeof onName, "onName");
    propString(offName, sizeof offName, "offName");
    const int v = loadedVersion;
    if (v >= 7) {
        propInt(&whoTriggers, "whoTriggers");
        propString(actorTriggerName, sizeof actorTriggerName, "actorTriggerName");
        propString(actorTriggerTypes, sizeof actorTriggerTypes, "actorTriggerTypes");
        propFloat(&lightMin, "lightMin");
        propFloat(&lightMax, "lightMax");
        propInt(&laserType, "laserType");
        propFloat(&hitPoints, "hitPoints");
        propInt(&pressurePlate, "pressurePlate");
        // Version 7 has no stored radius, so on load kinds 0 and 1 get the box diagonal plus 10,
        // rounded up: the default size gives sqrt(25 + 84.64 + 25) = 11.6, hence 22. This relies
        // on triggerSize having been read above.
        if (v >= 8) {
            propFloat(&testRadius, "testRadius");
        } else if (propertyMode() == ePropLoad && (whoTriggers == 0 || whoTriggers == 1)) {
            CBoundingBox3D box = getLocalBox();
            CVector d = box.max - box.min;
            testRadius = std::ceil(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + 10.0f);
        }
        if (v >= 9) propInt(&autoAimAtMe, "autoAimAtMe");
        if (v >= 10) propInt(&shape, "shape");
        if (v >= 11) propString(damageActorWildcard, sizeof damageActorWildcard, "damageActorWildcard");
        if (v >= 12) {
            // The trigger itself is written as none and read back as itself, so a trigger's block
            // loads before (or without) the mission knowing its name.
            ActorRef ref = (hiliteActor == this) ? ActorRef() : hiliteActor;
            propActorRef(&ref, "hiliteActor");
            if (propertyMode() == ePropLoad) hiliteActor = (ref == nullptr) ? ActorRef(this) : ref;
        }
        // Version 7 and later end here; going on would handle the older layout's fields a second
        // time.
        return;
    }
    // Before version 7 some fields are stored only for the kind that uses them, so whoTriggers
    // must be read ahead of the tests on it. Fields that are skipped keep their current values.
    if (v >= 2) {
        propInt(&whoTriggers, "whoTriggers");
        propString(actorTriggerName, sizeof actorTriggerName, "actorTriggerName");
    }
    if (v >= 3) {
        propFloat(&lightMin, "lightMin");
        propFloat(&lightMax, "lightMax");
    }
    if (v >= 4 && whoTriggers == 5) propInt(&laserType, "laserType");
    if (v >= 5 && whoTriggers == 1)
        propString(actorTriggerTypes, sizeof actorTriggerTypes, "actorTriggerTypes");
    if (v >= 5 && whoTriggers == 7) propFloat(&hitPoints, "hitPoints");
    if (v >= 6) propInt(&pressurePlate, "pressurePlate");
}
