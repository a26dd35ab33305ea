#include "core/seams/hero_seams.h"

#include "core/actor/property_io.h"
#include "core/mission/mission.h"
#include "platform/system.h"

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CHero, CVantorActor, 18)
IMPLEMENT_ACTOR_TYPE(CStandInHero, CHero, 1)

CHero::CHero() {
    for (CInventory& inv : inventory) {
        inv.hero = this;
        inv.reset();
    }
}

CHero::~CHero() {
    for (CHero*& slot : heroes)
        if (slot == this) slot = nullptr;
}

void CHero::archive() {
    CVantorActor::archive();
    propInt(&controlType, "controlType");
    // From version 18 the first inventory's block follows.
    if (loadedVersion >= 18) {
        if (propertyMode() == ePropSave)
            inventory[0].save(propertyOutStream());
        else if (propertyMode() == ePropLoad)
            inventory[0].load(propertyInStream());
    }
}

void CHero::setup() {
    CVantorActor::setup();
    inventory[0].setupItems();
}

void CStandInHero::process(float dt) {
    inventory[0].updateBattery(dt);
}

CHero* seamCreateHeroOfClass(const char* className) {
    SActorType* type = findActorType(className);
    if (!type || !type->create || !actorTypeIsA(type, CHero::actorType.hash)) {
        platform::debugOutput("[seam] hero class not built: the stand-in hero is made\n");
        className = "CStandInHero";
    }
    return static_cast<CHero*>(asActorOfType(createActor(className), CHero::actorType.hash));
}
