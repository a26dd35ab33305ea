#include "core/seams/prop_seams.h"

#include "core/actor/property_io.h"

IMPLEMENT_ACTOR_TYPE(CMobster, CCharacter, 1)

void CMobster::archive() {
    CCharacter::archive();
    propActorRef(&vehicle, "vehicle");
}
