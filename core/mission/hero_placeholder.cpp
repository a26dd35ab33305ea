/*
 * Turns a hero marker in the mission into a playable hero, which takes over the marker's position,
 * orientation and set. The marker itself stays in the mission until CVantorMission::createHeros
 * deletes it.
 */
#include "core/mission/hero_placeholder.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/mission/mission.h"

IMPLEMENT_ACTOR_TYPE(CHeroPlaceholder, CVantorActor, 2)

CHeroPlaceholder::CHeroPlaceholder() {
    drawSecondPass = 1;
}

CBoundingBox3D CHeroPlaceholder::getLocalBox() {
    // A box 2 wide, 6 high and 2 deep that stands on the marker's position.
    return {{-1, 0, -1}, {1, 6, 1}};
}

void CHeroPlaceholder::archive() {
    CVantorActor::archive();
    propInt(&index, "index");
    // Version 1 data has no class name, so heroName keeps its default "CRook".
    if (loadedVersion >= 2) propString(heroName, sizeof heroName, "heroName");
}

CHero* CHeroPlaceholder::createHero() {
    return createHeroOfClass(heroName);
}

CHero* CHeroPlaceholder::createHeroOfClass(const char* className) {
    // An unknown class name is createActor's fatal error; a class that is not a hero is this one's.
    CVantorActor* actor = createActor(className);
    CHero* hero = asHero(actor);
    if (!hero) {
        // The unsuitable actor is destroyed first because control does not come back from FATAL.
        destroyActor(actor);
        FATAL("CHeroPlaceholder::createHero - failed.");
    }
    gSit.makeUniqueActorName(hero);
    // The orientation must be copied before updateOrientation, which works from it.
    hero->position = position;
    hero->setIndex = setIndex;
    hero->orient = orient;
    hero->updateOrientation();
    return hero;
}
