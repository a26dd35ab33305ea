/*
 * Settles a box on the floor or on something that moves, once a frame. process() first takes in
 * the motion left in platformMove and platformTurn, then looks up the floor under the new place,
 * and lastly either copies the place of the actor it rides or goes to the floor height. Being
 * carried suspends all of this and forgets the ridden actor, so after dropped() the crate finds
 * its support afresh. explode() ends its life through wasCreated, which also takes away its
 * collision.
 */
#include "core/items/crate.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/character/hero.h"
#include "core/fire/fire.h"
#include "core/model/keyframed_model.h"

#include <algorithm>
#include <vector>

IMPLEMENT_ACTOR_TYPE(CCrate, CVantorActor, 2)

namespace {

float boxHeight(const CBoundingBox3D& box) {
    return box.max.y - box.min.y;
}

} // namespace

CCrate* asCrate(CVantorActor* actor) {
    for (const SActorType* t = actor ? actor->getActorType() : nullptr; t; t = t->parent)
        if (t == &CCrate::actorType) return static_cast<CCrate*>(actor);
    return nullptr;
}

CCrate::CCrate() {
    model.setModelName("question.kfm");
}

void CCrate::setup() {
    CVantorActor::setup();
    model.preCache();
    const CBoundingBox3D box = getLocalBox();
    // Half the shorter side: a box 2 wide and 3 deep gives 1, so the floor search is no wider than
    // the crate's narrow side.
    footRadius = std::min((box.max.x - box.min.x) * 0.5f, (box.max.z - box.min.z) * 0.5f);
    // Values no placed crate is expected to have, so the first uncarried process() searches for
    // the floor.
    cachedPosition = cachedOrientation = CVector(-9999.9f, -9999.9f, -9999.9f);
    cachedFloor = 9999.9f;
    carrier = nullptr;
}

void CCrate::process(float) {
    if (carrier) {
        lastPlatform = ActorRef();
        return;
    }
    position += platformMove;
    orient += platformTurn;
    // Cleared once applied, or the same displacement would be added again next frame.
    platformMove = platformTurn = CVector(0, 0, 0);
    float floor = cachedFloor;
    if (!(position == cachedPosition) || !(orient == cachedOrientation)) {
        floor = findFloor(footRadius, nullptr);
        cachedPosition = position;
        cachedOrientation = orient;
        cachedFloor = floor;
    }
    // The first platform found is held until the crate is carried or the reference no longer
    // resolves; another one met meanwhile does not replace it.
    if (lastPlatform == nullptr && platform) lastPlatform = platform;
    if (CVantorActor* ridden = lastPlatform.get()) {
        platform = ridden;
        position = ridden->position;
        setIndex = ridden->setIndex;
        orient = ridden->orient;
        // Kept as the game has it: the crate snaps to the platform's origin, on top of its box.
        position.y += boxHeight(ridden->getLocalBox());
    } else {
        position.y = floor;
    }
    updateOrientation();
}

int CCrate::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CCrate::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    if (!m || m->frameCount <= 0 || !m->frameBoxList) return CBoundingBox3D{{0, 0, 0}, {0, 0, 0}};
    return m->frameBoxList[0];
}

CollisionType CCrate::getCollisionInfo(SCollisionInfo*) {
    return wasCreated == 1 && !carrier ? eCollisionBox : eCollisionNone;
}

int CCrate::getTargetPoints(CVector* points) {
    const CBoundingBox3D box = getLocalBox();
    // The box centre in the crate's own space, not a world point.
    points[0] = (box.min + box.max) * 0.5f;
    return 1;
}

int CCrate::canBePickedUpBy(CVantorActor* actor) {
    return actor && isActorOfTypeHash(actor, CHero::actorType.hash) ? 4 : 0;
}

void CCrate::dropped(const CVector*) {
    orient.x = orient.z = 0.0f;
    updateOrientation();
    carrier = nullptr;
}

void CCrate::explode() {
    // The state leaves 1 below, so a second hit before the queue deletes the crate does nothing.
    if (wasCreated != 1) return;
    gConsole->printf("%s exploding!\n", name);
    createExplosion(position + CVector(0, boxHeight(getLocalBox()), 0), 32.0f, 1500.0f, 4.0f);
    gMissionActors->markActorToDelete(this, 1);
    wasCreated = 2;
}

void CCrate::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    if (loadedVersion >= 2) propActorRef(&lastPlatform, "lastPlatform");
}
