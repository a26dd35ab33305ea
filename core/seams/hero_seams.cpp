#include "core/seams/hero_seams.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/mission/mission.h"
#include "platform/system.h"

#include <cmath>

IMPLEMENT_ABSTRACT_ACTOR_TYPE(CHero, CCharacter, 18)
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
    CCharacter::archive();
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
    CCharacter::setup();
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

CHero* closestHeroToPoint(const CVector& point) {
    CHero* best = nullptr;
    float bestDistance = 0.0f;
    for (CHero* hero : heroes) {
        if (!hero) continue;
        const float distance = (hero->position - point).length();
        if (!best || distance < bestDistance) {
            best = hero;
            bestDistance = distance;
        }
    }
    if (!best) FATAL("closestHeroToPoint - no heros!");
    return best;
}

int isHeroNearPoint(const CVector& point, float radius) {
    for (CHero* hero : heroes)
        if (hero && (hero->position - point).length() < radius) return 1;
    return 0;
}

int isHeroInCylinder(const CVector& point, float radius, float halfHeight) {
    for (CHero* hero : heroes) {
        if (!hero) continue;
        CVector d = hero->position - point;
        if (std::fabs(d.y) > halfHeight) continue;
        d.y = 0.0f;
        if (d.length() < radius) return 1;
    }
    return 0;
}
