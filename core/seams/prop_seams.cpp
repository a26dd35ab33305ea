#include "core/seams/prop_seams.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CFlame, CVantorActor, 7)
IMPLEMENT_ACTOR_TYPE(CActorDestination, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CVehicle, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CMobster, CCharacter, 1)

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

// --- Stand-ins for the main hero (see prop_seams.h). ---
IMPLEMENT_ACTOR_TYPE(CLadder, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CCrate, CBoxActor, 1)
IMPLEMENT_ACTOR_TYPE(CLightActor, CBoxActor, 1)
IMPLEMENT_ACTOR_TYPE(CCryptVessel, CVantorActor, 1)

CBoundingBox3D CLadder::getLocalBox() {
    CBoundingBox3D box;
    box.min = CVector(-ladderSize.x * 0.5f, 0.0f, -ladderSize.z * 0.5f);
    box.max = CVector(ladderSize.x * 0.5f, ladderSize.y, ladderSize.z * 0.5f);
    return box;
}

void CLadder::archive() {
    CVantorActor::archive();
    propVector(&ladderSize, "ladderSize");
}

void CLightActor::archive() {
    CBoxActor::archive();
    propInt(&lightType, "lightType");
}
