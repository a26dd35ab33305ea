#include "core/seams/prop_seams.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "sound/sndmain.h"

IMPLEMENT_ACTOR_TYPE(CActorDestination, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CMobster, CCharacter, 1)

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
