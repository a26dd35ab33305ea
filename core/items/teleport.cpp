/*
 * Each frame, process takes the hero's position into the actor's own space and tests it against
 * the box from getLocalBox, so a turned region needs no special case.
 */
#include "core/items/teleport.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/character/hero.h"

IMPLEMENT_ACTOR_TYPE(CTeleportDest, CVantorActor, 1)
IMPLEMENT_ACTOR_TYPE(CTeleport, CVantorActor, 1)

namespace {

} // namespace

void CTeleport::process(float) {
    CVantorActor* dest = destination.get();
    CHero* hero = localHero();
    if (!dest || !hero) return;
    const CVector p = worldToLocal(hero->position);
    const CBoundingBox3D box = getLocalBox();
    if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y || p.z < box.min.z ||
        p.z > box.max.z)
        return;
    gMissionActors->queueHeroWarp(dest->position, dest->setIndex);
}

CBoundingBox3D CTeleport::getLocalBox() {
    // Centred on x and z but rising from the position: the default size (5, 9, 5) gives x and z
    // from -2.5 to 2.5 and y from -0.1 to 9.1.
    return {{-0.5f * size.x, -0.1f, -0.5f * size.z}, {0.5f * size.x, size.y + 0.1f, 0.5f * size.z}};
}

void CTeleport::archive() {
    CVantorActor::archive();
    propVector(&size, nullptr);
    propActorRef(&destination, nullptr);
}
