/*
 * Runs a moving platform as a small state machine over param, which goes from 0 at the start to 1
 * at the end. Event conditions or moveTo choose a goal and a rate, process advances param, and
 * reposition turns it into a position and angles. Only when param has changed does process deal
 * with characters in the way, hand riders their share of the motion and place attached actors.
 * Those steps need the pose from before and after the move, so their order matters. The drawing
 * methods use the same state to decide whether the platform is drawn live or left in the
 * background picture.
 */
#include "core/items/platform.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/camera/camera.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_ACTOR_TYPE(CPlatform, CVantorActor, 11)

namespace {

constexpr float kCameraHoldSeconds = 999.0f;
constexpr float kPushMargin = 0.05f;
constexpr float kLevelTolerance = 0.01f;

// 1 / seconds, or an infinite rate for a travel time of none (the run then ends on its next step).
float rateOf(float seconds) {
    // A travel time of 2 s gives 0.5 param units a second.
    return seconds > 0.0f ? 1.0f / seconds : INFINITY;
}

} // namespace

CXForm actorXForm(const CVantorActor* actor) {
    CXForm xf;
    xformFromAngles(xf, actor->position, actor->orient);
    return xf;
}

CPlatform::CPlatform() {
    model.setModelName("question.kfm");
    processPriority = 50;
    // With both ends equal, a platform given no other ends stays where it is whatever param says.
    startPos = endPos = position;
    origOrient = endOrient = quatFromAngles(orient);
    for (SPlatformAttachment& a : attached)
        xformSetIdentity(a.relative);
}

void CPlatform::setup() {
    CVantorActor::setup();
    if (courseFilename[0]) {
        course.load(courseFilename);
        course.loop = 0;
    }
    // Must come before the attachments are renewed, since attachActor measures each actor against
    // the platform's current pose.
    reposition();
    model.preCache();
    for (SPlatformAttachment& a : attached) {
        CVantorActor* actor = a.actor.get();
        // The slot is emptied first because attachActor ignores an actor it already finds in the
        // table. The actor then takes the first free slot: one held in slot 1 moves to slot 0 if
        // that is empty.
        a.actor = ActorRef();
        if (actor) attachActor(actor);
    }
}

void CPlatform::moveTo(float goal, float rate) {
    goalParam = std::clamp(goal, 0.0f, 1.0f);
    currentMovementRate = rate;
    // The state follows from which side of param the goal lies on; a goal equal to param leaves it
    // as it was.
    if (goal > param) state = 3;
    if (goal < param) state = 4;
    if (startSound[0]) playSfx(startSound);
}

void CPlatform::attachActor(CVantorActor* actor) {
    if (!actor) return;
    // The whole table is searched for the actor before a free slot is taken, otherwise an earlier
    // gap could give it a second slot.
    for (const SPlatformAttachment& a : attached)
        if (a.actor == actor) return;
    for (SPlatformAttachment& a : attached) {
        if (a.actor.get()) continue;
        a.actor = ActorRef(actor);
        // Multiplying by the platform's inverse leaves the actor's pose in platform space; process
        // later multiplies by the new platform pose to get back to the world.
        a.relative = multiplyXForm(actorXForm(actor), inverse(actorXForm(this)));
        return;
    }
    FATAL("CPlatform::attachActor - too many!");
}

void CPlatform::detachActor(CVantorActor* actor) {
    if (!actor) return;
    // Only the slot is freed; the actor keeps its present position and angles.
    for (SPlatformAttachment& a : attached)
        if (a.actor == actor) a.actor = ActorRef();
}

void CPlatform::reposition() {
    param = std::clamp(param, 0.0f, 1.0f);
    // A course with keys takes precedence over the straight way. With 10 keys, a param of 0.5 asks
    // for frame 5. Riders and attached actors are not moved here, that is left to process.
    if (course.keyCount > 0) {
        course.getFrame(static_cast<float>(course.keyCount) * param, &position, &orient);
    } else {
        position = startPos * (1.0f - param) + endPos * param;
        orient = quatToAngles(quatSlerp(origOrient, endOrient, param));
    }
    updateOrientation();
}

void CPlatform::startMovement(float goal, float travelTime) {
    moveTo(goal, rateOf(travelTime));
}

void CPlatform::switchMovingCamera() {
    if (!gSet) return;
    // strtok_r writes terminators into its input, so it works on a copy and the stored list stays
    // whole.
    char list[sizeof cameraWhileMoving];
    std::snprintf(list, sizeof list, "%s", cameraWhileMoving);
    char* save = nullptr;
    for (char* name = strtok_r(list, ";", &save); name; name = strtok_r(nullptr, ";", &save)) {
        const int index = gSet->findCamera(name);
        // Unknown names and the camera already in use are passed over; the first remaining name
        // wins.
        if (index < 0 || index == gSet->currentCamera) continue;
        gSet->switchCamera(index, kCameraHoldSeconds);
        // The new view's background does not hold the platform yet, so render must draw it live
        // until it is baked again.
        bakedIntoBackground = 0;
        return;
    }
}

void CPlatform::process(float dt) {
    // A one-shot platform that has arrived ignores its events from the next step on.
    if (oneShot >= 2) return;
    const float oldParam = param;
    bool started = false, arrived = false, moving = false;
    switch (state) {
    case 0:
        // The new state is acted on from the next call; this step still holds param at its end
        // value.
        if (gEventList.testCondition(toEndEvent)) {
            startMovement(1.0f, travelTimeToEnd);
            started = true;
        }
        param = 0.0f;
        break;
    case 1:
        if (gEventList.testCondition(toStartEvent)) {
            startMovement(0.0f, travelTimeToStart);
            started = true;
        }
        param = 1.0f;
        break;
    case 2:
        // When both conditions hold, the way to the end wins.
        if (gEventList.testCondition(toEndEvent))
            startMovement(1.0f, travelTimeToEnd);
        else if (gEventList.testCondition(toStartEvent))
            startMovement(0.0f, travelTimeToStart);
        break;
    case 3:
    case 4: {
        const bool up = state == 3;
        if (gEventList.testCondition(stopEvent)) {
            state = 2;
            if (stopSound[0]) playSfx(stopSound);
            // The loop ends on the frame of the stop, though the platform stands still.
            if (activeSoundHandle) gSound.killSfx(activeSoundHandle);
            activeSoundHandle = 0;
            break;
        }
        // A rate without bound (a travel time of none) reaches the goal at once, whatever dt is.
        const bool instant = !std::isfinite(currentMovementRate);
        // The instant case skips this product because a dt of 0 times an infinite rate is not a
        // number. Otherwise a rate of 0.5 and a dt of 0.1 move param by 0.05.
        if (!instant) param += (up ? dt : -dt) * currentMovementRate;
        if (instant || (up ? param >= goalParam : param <= goalParam)) {
            // Overshoot is cut off, so the platform stops exactly at its goal.
            param = goalParam;
            // Only a true end counts as an arrival. A goal of 0.5 finishes in state 2, leaves
            // oneShot unspent and does not release the camera hold.
            const bool atEnd = up ? param >= 1.0f : param <= 0.0f;
            if (atEnd) {
                state = up ? 1 : 0;
                if (oneShot) oneShot = 2;
                arrived = true;
            } else {
                state = 2;
            }
        } else {
            moving = true;
        }
        break;
    }
    default:
        break;
    }
    if (renderInBackgroundWhenNotMovingFlag) {
        if (started) switchMovingCamera();
        if (arrived && gSet) gSet->cancelCameraHold();
    }
    // With no movement the pose is unchanged, so the work below is skipped. The stop branch above
    // has to end the loop sound itself because this return comes before the sound code.
    if (param == oldParam) return;

    if (moving && activeSound[0]) {
        // The loop is started again if it has run out during the movement; on the arriving step
        // moving is false, so the other branch ends it.
        if (!activeSoundHandle || !gSound.isSfxPlaying(activeSoundHandle))
            activeSoundHandle = playSfxFollow(activeSound);
    } else if (activeSoundHandle) {
        gSound.killSfx(activeSoundHandle);
        activeSoundHandle = 0;
    }

    // The old height and pose must be taken before reposition overwrites them.
    const float oldHeight = position.y;
    const CXForm oldInverse = inverse(actorXForm(this));
    reposition();
    const CXForm now = actorXForm(this);
    const CXForm inverseNow = inverse(now);
    const CBoundingBox3D box = getLocalBox();
    const bool movedDown = position.y < oldHeight;

    if (gSet) {
        const SSetActorList& chars = gSet->characters;
        for (int i = 0; i < chars.count && i < kMaxSetActors; ++i) {
            CVantorActor* c = chars.actors[i];
            if (!c || !isActorOfTypeHash(c, CCharacter::actorType.hash)) continue;
            // Dead and dormant characters are neither pushed nor crushed.
            if (static_cast<CCharacter*>(c)->getDeathState() > 0 || c->isDormant()) continue;
            // Pushing replaces crushing: with pushFlag set, characters are not killed here even
            // when the platform comes down.
            if (pushFlag)
                pushCharacter(c, inverseNow, box);
            else if (movedDown && crushTest(c))
                static_cast<CCharacter*>(c)->kill(kCrushedDeath, nullptr, -1.0f);
        }
        const SSetActorList& all = gSet->setActors;
        for (int i = 0; i < all.count && i < kMaxSetActors; ++i) {
            CVantorActor* a = all.actors[i];
            if (!a || a->platform != this) continue;
            // The rider's pose is taken into the platform's old space and out through its new one,
            // so it follows both shift and turn. Only the differences are stored here: a lift
            // rising from 2.0 to 2.1 gives a level rider a platformMove of 0.1 in y. The turn
            // keeps just the y angle, leaving out pitch and roll.
            const CXForm carried = multiplyXForm(multiplyXForm(actorXForm(a), oldInverse), now);
            const CVector angles = xformToAngles(carried);
            a->platformMove = getXFormTranslation(carried) - a->position;
            a->platformTurn = CVector(0.0f, wrapAngle(angles.y - a->orient.y), 0.0f);
        }
    }
    for (SPlatformAttachment& s : attached) {
        CVantorActor* a = s.actor.get();
        if (!a) continue;
        // The pose is rebuilt from the stored relative transform each time, so rounding errors do
        // not add up over many steps.
        const CXForm placed = multiplyXForm(s.relative, now);
        a->setPositionAndOrient(getXFormTranslation(placed), xformToAngles(placed));
    }
}

void CPlatform::pushCharacter(CVantorActor* c, const CXForm& inverseNow, const CBoundingBox3D& box) {
    // In platform space the box lies along the axes, which lets closestPoint and the height tests
    // work on a turned platform too.
    const CVector local = transformPoint(c->position, inverseNow);
    if (local.y < box.min.y - 20.0f || local.y > box.max.y) return;
    const CVector nearest = box.closestPoint(local);
    CVector d = local - nearest;
    d.y = 0.0f;
    if (std::fabs(d.x) > 10.0f || std::fabs(d.z) > 10.0f) return;
    SCollisionInfo info;
    info.rayType = 0;
    if (c->getCollisionInfo(&info) != eCollisionCylinder) return;
    if (local.y + info.cylinderBottom > box.max.y || local.y + info.cylinderTop < box.min.y) return;
    const float r = info.cylinderRadius;
    const float dist2 = d.x * d.x + d.z * d.z;
    // Besides a cylinder out of reach, this rejects a zero distance, which gives no direction to
    // push in and would divide by zero below.
    if (r * r < dist2 || !(dist2 > 0.0f)) return;
    const float distance = std::sqrt(dist2);
    // Moves the axis out until it clears the nearest point by the radius plus the margin. With a
    // radius of 0.4 and a distance of 0.3, d is scaled by 1.5 and ends 0.45 away.
    CVector out = nearest + d * ((r + kPushMargin) / distance);
    out.y = local.y;
    CVector world = localToWorld(out);
    // A tilted platform could change the height on the way back to world space, so the character's
    // own y is restored.
    world.y = c->position.y;
    c->setPositionAndOrient(world, c->orient);
}

int CPlatform::crushTest(CVantorActor* c) {
    SCollisionInfo info;
    info.rayType = 0;
    if (c->getCollisionInfo(&info) != eCollisionCylinder) return 0;
    // The angles are wrapped in place, so a full turn counts as level in the test below.
    orient.x = wrapAngle(orient.x);
    orient.z = wrapAngle(orient.z);
    if (std::fabs(orient.x) > kLevelTolerance || std::fabs(orient.z) > kLevelTolerance) return 0;
    const CBoundingBox3D box = getLocalBox();
    const CVector p = worldToLocal(c->position);
    const float r = info.cylinderRadius;
    // The cylinder is treated as a square of half-width r here, so its corners reach slightly
    // further than the circle.
    if (p.x + r < box.min.x || p.x - r > box.max.x || p.z + r < box.min.z || p.z - r > box.max.z) return 0;
    if (p.y + info.cylinderTop < box.min.y || p.y + info.cylinderBottom > box.max.y) return 0;
    CKeyFramedModel* m = model.modelPtr;
    // Without collision triangles the box overlap alone decides.
    if (!m || m->collisionTriCount <= 0) return 1;
    CVector normal;
    // The ray rises from 1.0 below the cylinder's top, and a hit counts only within that last
    // unit. A top at 1.8 checks from 0.8 to 1.8 above the character's origin, so an opening in the
    // model there does not crush.
    const float t = m->rayIntersect(0, {p.x, p.y + info.cylinderTop - 1.0f, p.z}, {0, 1.0f, 0}, &normal);
    return t >= 0.0f && t <= 1.0f;
}

int CPlatform::drawModel(bool boxInShadow) {
    pushTransform();
    const CBoundingBox3D box = getLocalBox();
    const int visible = box.isVisible(false) ? 1 : 0;
    if (visible) {
        if (boxInShadow)
            box.draw();
        else
            model.draw(0.0f, -1);
    }
    popTransform();
    return visible;
}

int CPlatform::render() {
    const bool shadow = gRenderer->isShadowMode();
    if (shadow && !plotInShadowFlag) return 0;
    // Once baked as a finished one-shot, the model is already in the picture; the shadow pass
    // still draws it.
    if (oneShot > 2 && !shadow) return 0;
    const bool movingNow = state == 3 || state == 4;
    if (renderInBackgroundWhenNotMovingFlag && !movingNow && bakedIntoBackground && !shadow) return 0;
    return drawModel(shadow && plotAsBoxInShadow);
}

void CPlatform::renderToBackground(int flag) {
    if (gRenderer->isShadowMode() || !flag) return;
    if (renderInBackgroundWhenNotMovingFlag) {
        if (state == 3 || state == 4) return;
        // A platform whose condition already holds is about to leave, and baking it now would
        // leave its image behind.
        if (gEventList.testCondition(toEndEvent) || gEventList.testCondition(toStartEvent)) return;
        bakedIntoBackground = 1;
    } else if (oneShot >= 2) {
        oneShot = 3;
    } else {
        return;
    }
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        if (recomputeFog && gCurrentCamera) {
            int32_t p[3];
            position.toFixed(p);
            // The fog is sampled at the platform's position and cleared after the draw so it does
            // not carry over to other objects.
            gObjectFog = gCurrentCamera->fogValueAt(p, 0);
        }
        model.draw(0.0f, -1);
        if (recomputeFog) gObjectFog = 0;
    }
    popTransform();
}

CBoundingBox3D CPlatform::getLocalBox() {
    if (!model.modelPtr) return {{0, 0, 0}, {0, 0, 0}};
    return model.getModelPtr()->boundingBox;
}

CollisionType CPlatform::getCollisionInfo(SCollisionInfo* info) {
    const CKeyFramedModel* m = model.modelPtr;
    // Callers may pass no info; the answer is a box either way, with the model handed over only
    // when it has triangles to test.
    if (info && m && m->collisionTriCount > 0) info->keyFramedModelInstancePtr = &model;
    return eCollisionBox;
}

void CPlatform::archive() {
    CVantorActor::archive();
    const int v = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propString(toStartEvent, sizeof toStartEvent, "toStartEvent");
    propString(toEndEvent, sizeof toEndEvent, "toEndEvent");
    propString(stopEvent, sizeof stopEvent, "stopEvent");
    propString(startSound, sizeof startSound, "startSound");
    propString(stopSound, sizeof stopSound, "stopSound");
    propString(activeSound, sizeof activeSound, "activeSound");
    propString(courseFilename, sizeof courseFilename, "courseFilename");
    // The filename has to be read first, since only a platform without a course has these four
    // values in its block.
    if (!courseFilename[0]) {
        propVector(&startPos, "startPos");
        propQuaternion(&origOrient, "origOrient");
        propVector(&endPos, "endPos");
        propQuaternion(&endOrient, "endOrient");
    }
    propInt(&state, "state");
    propFloat(&param, "param");
    propFloat(&travelTimeToStart, "travelTimeToStart");
    if (v >= 7)
        propFloat(&travelTimeToEnd, "travelTimeToEnd");
    else if (propertyMode() == ePropLoad)
        travelTimeToEnd = travelTimeToStart;
    propInt(&groundType, "groundType");
    if (v >= 2) propInt(&oneShot, "oneShot");
    if (v >= 3) propInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (v >= 4) propInt(&renderInBackgroundWhenNotMovingFlag, "renderInBackgroundWhenNotMovingFlag");
    if (v >= 5) propString(cameraWhileMoving, sizeof cameraWhileMoving, "cameraWhileMoving");
    if (v >= 6) propInt(&plotAsBoxInShadow, "plotAsBoxInShadow");
    if (v >= 8) {
        propFloat(&goalParam, "goalParam");
        propFloat(&currentMovementRate, "currentMovementRate");
        // Saving counts only slots with a live actor, to match the references written below.
        // Actors in slots 0 and 3 give a count of 2 and load into slots 0 and 1. The relative
        // transforms are not stored; setup measures them again.
        int count = 0;
        if (propertyMode() == ePropSave)
            for (const SPlatformAttachment& a : attached)
                count += a.actor.get() ? 1 : 0;
        propInt(&count, "attachCount");
        if (propertyMode() == ePropLoad) {
            // Checked before the loop, which would otherwise write beyond the table.
            if (count > kMaxPlatformAttachments) FATAL("CPlatform::archive - too many attached actors.");
            for (SPlatformAttachment& a : attached)
                a.actor = ActorRef();
            for (int i = 0; i < count; ++i)
                propActorRef(&attached[i].actor, "attach actor");
        } else {
            for (SPlatformAttachment& a : attached)
                if (a.actor.get()) propActorRef(&a.actor, "attach actor");
        }
    }
    if (v >= 9) propInt(&pushFlag, "pushFlag");
    if (v >= 10) propInt(&recomputeFog, "recomputeFog");
    if (v >= 11) propInt(&plotInShadowFlag, "plotInShadowFlag");
}
