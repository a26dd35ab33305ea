/*
 * Keeps a ladder at a fixed place relative to its master actor. takeOffset measures that place,
 * and process rebuilds the ladder's position and angles from it and the master's current
 * transform. Without model frames the ladder has a box from ladderSize but is neither drawn nor
 * solid.
 */
#include "core/items/ladder.h"

#include "core/actor/property_io.h"
#include "core/items/platform.h"
#include "core/model/keyframed_model.h"

IMPLEMENT_ACTOR_TYPE(CLadder, CVantorActor, 2)

namespace {

} // namespace

CLadder::CLadder() {
    model.setModelName("null.kfm");
}

bool CLadder::hasFrames() const {
    return model.modelPtr && model.modelPtr->frameCount > 0;
}

// After moving a ladder that has a master, call this, or the next process puts it back at the old
// offset.
void CLadder::takeOffset() {
    CVantorActor* master = masterActor.get();
    if (!master) return;
    // Ladder times inverse master: process multiplies by the master on the same side, which
    // cancels the inverse.
    const CXForm relative = multiplyXForm(actorXForm(this), inverse(actorXForm(master)));
    offsetPos = getXFormTranslation(relative);
    offsetAngles = xformToAngles(relative);
}

void CLadder::setup() {
    CVantorActor::setup();
    model.preCache();
    takeOffset();
}

void CLadder::process(float) {
    CVantorActor* master = masterActor.get();
    if (!master) return;
    CXForm relative;
    xformFromAngles(relative, offsetPos, offsetAngles);
    const CXForm placed = multiplyXForm(relative, actorXForm(master));
    position = getXFormTranslation(placed);
    orient = xformToAngles(placed);
    updateOrientation();
}

int CLadder::render() {
    if (!hasFrames()) return 0;
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CLadder::getLocalBox() {
    if (hasFrames()) return model.getModelPtr()->boundingBox;
    // The default size gives x from -1 to 1, y from -0.1 to 10.1 and no depth.
    return {{-0.5f * ladderSize.x, -0.1f, -0.5f * ladderSize.z},
            {0.5f * ladderSize.x, ladderSize.y + 0.1f, 0.5f * ladderSize.z}};
}

CollisionType CLadder::getCollisionInfo(SCollisionInfo*) {
    return hasFrames() ? eCollisionBox : eCollisionNone;
}

void CLadder::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "model");
    propVector(&ladderSize, "ladderSize");
    propActorRef(&masterActor, "masterActor");
    takeOffset();
    if (loadedVersion >= 2) propInt(&groundType, "groundType");
}
