#include "core/seams/prop_seams.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CFlame, CVantorActor, 7)
IMPLEMENT_ACTOR_TYPE(CDoor, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CLever, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CActorDestination, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CVehicle, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CMobster, CCharacter, 1)

namespace {
SfxHandle gLockedSound = 0; // the last locked sound of any door
} // namespace

CFlame::CFlame() : phase(randomFloat(0.0f, 8.0f)) {}

void CFlame::setup() {
    CVantorActor::setup();
}

void CFlame::process(float dt) {
    if (!flameState) return;
    phase += dt * 16.0f;
    if (phase >= 8.0f) phase -= 8.0f;
    orient = CVector(0, 0, 0);
    updateOrientation();
}

int CFlame::renderSecondPass() {
    return flameState ? visible : 0;
}

CBoundingBox3D CFlame::getLocalBox() {
    return {{-flameSize.x * 0.5f, -0.1f, -flameSize.z * 0.5f},
            {flameSize.x * 0.5f, flameSize.y + 0.1f, flameSize.z * 0.5f}};
}

void CFlame::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propVector(&flameSize, "flameSize");
    if (version >= 2) {
        propInt(&whichFlame, "whichFlame");
        propFloat(&globeScalar, "globeScalar");
    }
    if (version >= 3) propString(onEvent, sizeof onEvent, "onEvent");
    if (version >= 4) propString(offEvent, sizeof offEvent, "onEvent");
    if (version >= 5) propInt(&flameState, "flameState");
    if (version >= 6) {
        propFloat(&intensity, "intensity");
        propFloat(&randomness, "randomness");
    }
    if (version >= 7) {
        propInt(&burnHero, "burnHero");
        propInt(&burnEnemy, "burnEnemy");
    }
}

CVector CDoor::getOpenStandPos(const CVector& offset, const CVector& from) {
    CVector side = worldToLocal(from);
    CVector local = offset;
    if (side.z < 0) local.z = -local.z;
    return localToWorld(local);
}

CVector CDoor::getHandlePosition() {
    return openPoint;
}

int CDoor::triggerOpenEvent() {
    ++openEvents;
    doorState = 2;
    return gEventList.runScript(openEvent);
}

int CDoor::getMoveType(CVantorActor*, int) {
    return moveType;
}

void CDoor::playLockedSound() {
    ++lockedSounds;
    if (gLockedSound && isSfxPlaying(gLockedSound)) return;
    gLockedSound = playSfx(lockedSound);
}

void CDoor::archive() {
    CVantorActor::archive();
    propInt(&doorState, "doorState");
    propString(openEvent, sizeof openEvent, "openEvent");
    propRuleList(&openRules, "openRules");
    propString(lockedSound, sizeof lockedSound, "lockedSound");
    propInt(&keyMask, "keyMask");
    propVector(&openPoint, "openPoint");
}

void CLever::toggle() {
    moving = 1;
    moveToPct = param >= 0.5f ? 0.0f : 1.0f;
    param = moveToPct;
    moving = 0;
    gEventList.runScript(param >= 0.5f ? onEvent : offEvent);
}

int CLever::isSideAllowed(const CVector& point) {
    if (allowedSides == 2) return 1;
    const float z = worldToLocal(point).z;
    return (allowedSides == 0 && z > 0.0f) || (allowedSides == 1 && z < 0.0f);
}

void CLever::archive() {
    CVantorActor::archive();
    propInt(&leverType, "leverType");
    propString(onEvent, sizeof onEvent, "onEvent");
    propString(offEvent, sizeof offEvent, "offEvent");
    propFloat(&param, "param");
    propRuleList(&rules, "rules");
    propInt(&allowedSides, "allowedSides");
}

int CActorDestination::accepts(CVantorActor* actor) {
    if (arrived) return 0;
    if (!destClass[0]) return actor == destActor.get();
    if (!isActorOfClassName(actor, destClass)) return 0;
    destActor = actor;
    return 1;
}

void CActorDestination::archive() {
    CVantorActor::archive();
    propString(whatEvent, sizeof whatEvent, "whatEvent");
    propActorRef(&destActor, "destActor");
    propString(destClass, sizeof destClass, "destClass");
    propInt(&persistantEventFlag, "persistantEventFlag");
}

void CMobster::archive() {
    CCharacter::archive();
    propActorRef(&vehicle, "vehicle");
}

CPathMap* CDoor::getPathMap() {
    return nullptr;
}
