#include "core/seams/hero_seams.h"

#include "core/actor/property_io.h"
#include "core/mission/mission.h"
#include "platform/system.h"

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CHero, CVantorActor, 17)
IMPLEMENT_ACTOR_TYPE(CStandInHero, CHero, 1)

CHero::CHero() = default;

CHero::~CHero() {
    for (CHero*& slot : heroes)
        if (slot == this) slot = nullptr;
}

void CHero::archive() {
    CVantorActor::archive();
    propInt(&controlType, "controlType");
}

CHero* seamCreateHeroOfClass(const char* className) {
    SActorType* type = findActorType(className);
    if (!type || !type->create || !actorTypeIsA(type, CHero::actorType.hash)) {
        platform::debugOutput("[seam] hero class not built: the stand-in hero is made\n");
        className = "CStandInHero";
    }
    return static_cast<CHero*>(asActorOfType(createActor(className), CHero::actorType.hash));
}
