/*
 * Provides two fixed pieces of scenery: an unseen blocking box, and a model drawn into the
 * background. Both answer collision queries through getCollisionInfo, the barrier by query kind
 * and moving actor, the background model by its collideWithMe setting.
 */
#include "core/items/barrier.h"

#include "core/actor/property_io.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

IMPLEMENT_ACTOR_TYPE(CBarrier, CVantorActor, 2)
IMPLEMENT_ACTOR_TYPE(CBackgroundActor, CVantorActor, 3)

void CBarrier::setup() {
    CVantorActor::setup();
    drawFirstPass = 1;
    drawSecondPass = 1;
}

CBoundingBox3D CBarrier::getLocalBox() {
    // The origin is the middle of the floor side, with 0.1 added below and above. The default size
    // of 5 spans -2.5 to 2.5 across and -0.1 to 5.1 in height.
    return {{-0.5f * size.x, -0.1f, -0.5f * size.z}, {0.5f * size.x, size.y + 0.1f, 0.5f * size.z}};
}

CollisionType CBarrier::getCollisionInfo(SCollisionInfo* info) {
    // A null info counts as a movement query.
    if (info && info->rayType != eRayDefault) return eCollisionNone;
    if (!effectClassNameList[0]) return eCollisionBox;
    CVantorActor* moving = gSet ? gSet->currentActor : nullptr;
    return isActorOfClassName(moving, effectClassNameList) == 1 ? eCollisionBox : eCollisionNone;
}

void CBarrier::onSetChanged() {
    // The class list is not consulted, so a barrier for a few classes still closes the grid.
    if (addToPathGrid && gSet) gSet->blockActorVolume(this);
}

void CBarrier::archive() {
    CVantorActor::archive();
    propVector(&size, "size");
    if (loadedVersion >= 2) {
        propString(effectClassNameList, sizeof effectClassNameList, "effectClassNameList");
        propInt(&addToPathGrid, "addToPathGrid");
    }
}

CBackgroundActor::CBackgroundActor() {
    model.setModelName("candle.kfm");
}

void CBackgroundActor::setup() {
    model.preCache();
    CVantorActor::setup();
    // Worked out once, so changing collideWithMe later needs another setup.
    collisionOff = collideWithMe ? 0 : 1;
}

void CBackgroundActor::renderToBackground(int flag) {
    if (!flag || (gRenderer->isShadowMode() && !castShadowsFlag)) return;
    pushTransform();
    if (getLocalBox().isVisible(false)) model.draw(0.0f, -1);
    popTransform();
}

CBoundingBox3D CBackgroundActor::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

CollisionType CBackgroundActor::getCollisionInfo(SCollisionInfo* info) {
    if (!collideWithMe) return eCollisionNone;
    const CKeyFramedModel* m = model.getModelPtr();
    // Models with collision triangles also hand over their instance; the answer is a box either
    // way.
    if (info && m && m->collisionTriCount > 0) info->keyFramedModelInstancePtr = &model;
    return eCollisionBox;
}

void CBackgroundActor::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propInt(&collideWithMe, "collideWithMe");
    if (loadedVersion >= 2) propInt(&groundType, "groundType");
    if (loadedVersion >= 3) propInt(&castShadowsFlag, "castShadowsFlag");
}
