/*
 * Runs props that show a key-framed model and may spin, loop a sound, be carried or pushed, and
 * fall as a rigid box. A positive weight turns on the simulation: initSimBox builds the box from
 * the model and the current pose, and process then takes the actor's pose from it. Code that moves
 * the prop must therefore rebuild the box, as setPositionAndOrient, dropped and push do.
 * CLightActor adds a spot or point light that is placed from that pose and handed to the set after
 * the box step.
 */
#include "core/items/box_actor.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/light/filter.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"

#include <cmath>
#include <cstdio>

// One initialiser for both classes, the box first.
IMPLEMENT_ACTOR_TYPE(CBoxActor, CVantorActor, 16)
IMPLEMENT_ACTOR_TYPE(CLightActor, CBoxActor, 2)

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRpmToRadians = 0.10471976f; // 2 pi / 60
constexpr float kBlowSpeed = 3.0f;

// The frame moved into [0, count): the whole part by its floor, modulo the count, the fraction kept.
float wrapFrame(float frame, int count) {
    if (count <= 0 || !std::isfinite(frame)) return 0.0f;
    // For -0.25 and a count of 10 the floor is -1 and the fraction 0.75, so the result is 9.75. A
    // tiny negative frame can have its fraction rounded up to 1, giving exactly 10; the last line
    // turns that into 0.
    const float whole = std::floor(frame);
    const float fraction = frame - whole;
    float wrapped = std::fmod(whole, static_cast<float>(count));
    if (wrapped < 0.0f) wrapped += static_cast<float>(count);
    const float result = wrapped + fraction;
    return result >= static_cast<float>(count) ? 0.0f : result;
}

} // namespace

CBoxActor::CBoxActor() {
    model.setModelName("question.kfm");
}

CBoxActor::~CBoxActor() {
    stopSounds();
}

void CBoxActor::stopSounds() {
    if (loopSfxHandle) killSfx(loopSfxHandle);
    if (pushSfxHandle) killSfx(pushSfxHandle);
    loopSfxHandle = pushSfxHandle = 0;
}

void CBoxActor::setup() {
    CVantorActor::setup();
    model.preCache();
    const CKeyFramedModel* m = model.modelPtr;
    // A bad or negative frame restarts at 0, while one past the end stops at the last frame
    // instead of wrapping.
    if (frame < 0.0f || !std::isfinite(frame)) frame = 0.0f;
    if (m && frame >= static_cast<float>(m->frameCount))
        frame = m->frameCount > 0 ? static_cast<float>(m->frameCount - 1) : 0.0f;
    // A saved rigid box that cannot be simulated (no weight, values that are not numbers) is built again
    // from the model, as one never saved.
    if (simBoxState == -1 || (weightInPounds > 0.0f && !simBox.isSimulable())) initSimBox();
    pushSfxHandle = 0;
}

// A state of 0 lets process simulate; -1 means a weighted prop had no model to take its size from,
// and setup will try again. The box is placed at the centre of the model's bounds, which need not
// be the actor's origin.
void CBoxActor::initSimBox() {
    simBoxState = 0;
    if (weightInPounds <= 0.0f || wasCreated == 2) return;
    if (!model.modelPtr) {
        simBoxState = -1;
        return;
    }
    const CBoundingBox3D box = getLocalBox();
    const CVector centre = localToWorld((box.min + box.max) * 0.5f);
    simBox.setup(centre, orient, box.max - box.min, weightInPounds);
}

void CBoxActor::process(float dt) {
    const CKeyFramedModel* m = model.modelPtr;
    frame = wrapFrame(frame + fps, m ? m->frameCount : 0);

    // A speed of 60 for half a second adds pi, half a turn. For a prop that is being simulated
    // this is overwritten below by the box's own angles.
    orient.x += rpm.x * dt * kRpmToRadians;
    orient.y += rpm.y * dt * kRpmToRadians;
    orient.z += rpm.z * dt * kRpmToRadians;
    updateOrientation();

    if (loopWavName[0] && !isSfxPlaying(loopSfxHandle)) {
        pushSfxOptions();
        // Starts the loop at a random point, so props sharing one sound need not play in step. The
        // options are pushed first and popped after playing to keep the change to this sound.
        setNextSfxStartPos(randomFloat(0.0f, 1.0f), 2);
        loopSfxHandle = popSfxOptions(playSfx(loopWavName));
    }

    if (carriedByActor.get() || weightInPounds <= 0.0f || simBoxState != 0) return;
    const CVector oldPosition = position;
    simBox.simulate(dt);
    orient = simBox.angles;
    updateOrientation();
    const CBoundingBox3D box = getLocalBox();
    // Turns the box's centre back into the actor's origin. If the bounds run from 0 to 2 in y, the
    // origin lies 1 below the centre along the prop's own axis, so the orientation must be updated
    // first.
    position = simBox.position + localToWorldDir((box.min + box.max) * -0.5f);

    const float speed = simBox.velocity.length();
    if (speed > kBlowSpeed && gSet) {
        SDamageInfo blow;
        // At speed 5 a prop of 10 pounds deals 10.
        blow.amount = speed * weightInPounds * 0.2f;
        blow.attacker = this;
        blow.attackerCarrier = this;
        gSet->hitCharactersAlongSegment(oldPosition, position, &blow);
    }
}

int CBoxActor::drawModel() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(frame, -1);
    popTransform();
    return visible;
}

int CBoxActor::render() {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m || m->polyCount <= 0) return 0;
    // The shadow pass looks only at plotInShadowFlag; otherwise props marked for the second pass
    // are left to renderSecondPass.
    if (gRenderer->isShadowMode() ? !plotInShadowFlag : drawSecondPass != 0) return 0;
    return drawModel();
}

int CBoxActor::renderSecondPass() {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m || m->polyCount <= 0) return 0;
    gRenderer->setShade(0xFFFF);
    gSet->flatLighting = dontUseNormals ? 1 : 0;
    const int visible = drawModel();
    gSet->flatLighting = 0;
    return visible;
}

CBoundingBox3D CBoxActor::getLocalBox() {
    const CKeyFramedModel* m = model.modelPtr;
    if (!m) return CVantorActor::getLocalBox();
    if (!m->frameBoxList || m->frameCount <= 0) return m->boundingBox;
    // The frame is clamped because this can be called before setup or process has brought it into
    // range.
    int index = std::isfinite(frame) ? static_cast<int>(frame) : 0;
    index = index < 0 ? 0 : index >= m->frameCount ? m->frameCount - 1 : index;
    return m->frameBoxList[index];
}

CollisionType CBoxActor::getCollisionInfo(SCollisionInfo* info) {
    if (!collisionFlag || carriedByActor.get()) return eCollisionNone;
    const CKeyFramedModel* m = model.modelPtr;
    // The model is passed along only if it has collision triangles; the answer is a box either
    // way.
    if (info && m && m->collisionTriCount > 0) info->keyFramedModelInstancePtr = &model;
    return eCollisionBox;
}

void CBoxActor::setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) {
    CVantorActor::setPositionAndOrient(newPosition, newOrient);
    // For a weighted prop with a model, initSimBox replaces this with the centre of the bounds.
    // Otherwise these values stay.
    simBox.position = position;
    simBox.angles = orient;
    initSimBox();
}

int CBoxActor::canBePickedUpBy(CVantorActor* actor) {
    // Type 3 lets any actor take the prop; other types are offered to CHero alone.
    if (pickupType == 3) return 3;
    return isActorOfTypeHash(actor, hashActorTypeName("CHero")) ? pickupType : 0;
}

void CBoxActor::dropped(const CVector* vector) {
    carriedByActor = ActorRef();
    initSimBox();
    if (vector) {
        const CVector spin(3.0f * kPi, 0.0f, 0.0f);
        simBox.setVelocities(vector, &spin);
    }
}

// Moves the prop out of the way of a point travelling along displacement. Nothing happens if the
// point is heading away from the prop's origin or does not reach the box within this move. If it
// enters at t = 0.4, the prop moves by 0.61 of the displacement: the remaining 0.6 and a small
// gap.
void CBoxActor::push(const CVector& point, const CVector& displacement) {
    const CVector local = worldToLocal(point);
    const CVector localMove = worldToLocalDir(displacement);
    if (localMove.x * local.x + localMove.y * local.y + localMove.z * local.z >= 0.0f) return;
    const float t = getLocalBox().intersectRay(local, localMove);
    if (!(t >= 0.0f && t < 1.0f)) return;
    position = position + displacement * (1.01f - t);
    if (CVantorActor* c = constrainExtentsActor.get())
        position = c->localToWorld(c->getLocalBox().closestPoint(c->worldToLocal(position)));
    // Built after the clamp, so a weighted prop does not fall back out of its constraint box.
    initSimBox();
}

void CBoxActor::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propFloat(&weightInPounds, "weightInPounds");
    propFloat(&fps, "fps");
    propVector(&rpm, "rpm");
    propString(loopWavName, sizeof loopWavName, "loopWavName");
    propString(collisionWavName, sizeof collisionWavName, "collisionWavName");
    if (version < 7) {
        // Older saves hold only a yes or no, and a yes becomes type 3, open to any actor.
        int canBeCarried = pickupType != 0;
        propInt(&canBeCarried, "canBeCarried");
        pickupType = canBeCarried ? 3 : 0;
    } else {
        propInt(&pickupType, "pickupType");
    }
    propActorRef(&carriedByActor, "carriedByActor");
    if (version >= 2) {
        propInt(&canBePushed, "canBePushed");
        propActorRef(&pushedByActor, "pushedByActor");
    }
    if (version >= 3) propInt(&groundType, "groundType");
    if (version >= 4) {
        propSimBoxState(&simBox, "simBox");
        simBoxState = 0;
    }
    if (version >= 5) propInt(&plotInShadowFlag, "plotInShadowFlag");
    if (version >= 6) propInt(&collisionFlag, "collisionFlag");
    if (version >= 8) {
        propInt(&drawSecondPass, "isTransparent");
        propInt(&dontUseNormals, "dontUseNormals");
    }
    if (version == 9) {
        // Read into a local and dropped; no member keeps it.
        char descriptiveName[100] = "";
        propString(descriptiveName, sizeof descriptiveName, "descriptiveName");
    }
    if (version >= 11) propActorRef(&constrainExtentsActor, "constrainExtentsActor");
    if (version >= 12) propString(useEvent, sizeof useEvent, "useEvent");
    if (version >= 13) propInt(&allowedMeleeAttackTypes, "allowedMeleeAttackTypes");
    if (version >= 14) propString(pushSound, sizeof pushSound, "pushSound");
    if (version >= 15) propInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (version >= 16) propEulerOrient(&camOrient, "camOrient");
}

// ---- light actor

namespace {

struct SLanternFilters {
    CVantorFilter filters[kLanternFilters];
    int loaded = 0;
};

// Static storage: destroyed, and so freed, at program exit.
SLanternFilters gLanternFilters;

} // namespace

const CVantorFilter* lanternFilter(int index) {
    // The filters are loaded on first use and shared by all lanterns. After freeLanternFilters the
    // next call loads them again.
    if (!gLanternFilters.loaded) {
        for (int i = 0; i < kLanternFilters; ++i) {
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "lantern%d.raw", i);
            gLanternFilters.filters[i].load(fileName);
        }
        gLanternFilters.loaded = 1;
    }
    index = index < 0 ? 0 : index >= kLanternFilters ? kLanternFilters - 1 : index;
    return &gLanternFilters.filters[index];
}

void freeLanternFilters() {
    for (CVantorFilter& f : gLanternFilters.filters)
        f.freeMemory();
    gLanternFilters.loaded = 0;
}

CLightActor::CLightActor() {
    std::snprintf(light.name, sizeof light.name, "%s", "LightActor");
}

void CLightActor::setup() {
    // Types 1 and 2 take their light settings from the model, so archive stores those only for
    // type 0. The model must be loaded before its box is read, and chosen before CBoxActor::setup
    // builds the rigid box.
    if (lightType == 1 || lightType == 2) {
        model.setModelName(lightType == 1 ? "flashlit.kfm" : "lantern.kfm");
        model.preCache();
        const CBoundingBox3D box = model.modelPtr ? model.modelPtr->boundingBox : CVantorActor::getLocalBox();
        const float top = lightType == 1 ? box.max.z + 0.1f : box.max.z;
        bLightPos = CVector((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, top);
        lightOrient = CVector(lightType == 1 ? 0.0f : 0.2617994f, 0.0f, 0.0f);
        light.on = 0;
        light.fieldOfView = 56.0f;
        light.farDistance = 32.0f;
        pickupType = 3;
    }
    CBoxActor::setup();
    if (!light.allocated()) light.init();
    // After the buffers: their set-up attaches the plain spot filter.
    if (lightType == 2) light.setFilter(lanternFilter(0), 0, 0, 0);
}

void CLightActor::process(float dt) {
    CBoxActor::process(dt);
    if (lightType == 2) {
        // A lantern switches to a random filter at intervals of at most 0.15, which makes it
        // flicker.
        flickerTimer -= dt;
        if (flickerTimer <= 0.0f) {
            light.setFilter(lanternFilter(randomInt(0, kLanternFilters - 1)), 0, 0, 0);
            flickerTimer = randomFloat(0.0f, 0.15f);
        }
    }
    if (lightType == 3) {
        // Each step draws a new level from 0 to 32767, and dividing by 1024 gives a byte from 0 to
        // 31; 20000 gives 19. This light ignores light.on.
        const int level = crtRand() & 0x7FFF;
        pointLight.setPosition(position);
        pointLight.intensity = level;
        pointLight.intensityByte = static_cast<uint8_t>(level / 1024);
        pointLight.setRadius(2.0f);
        pointLight.kind = 0;
        if (gSet) gSet->addPointLight(&pointLight);
        return;
    }
    if (!light.on) return;
    light.position = localToWorld(bLightPos);
    CMatrix relative;
    // lightOrient is relative to the prop, so it is applied before the prop's own rotation.
    relative.fromEulerAngles(lightOrient);
    light.orientation.fromEulerAngles(matrix.multiply(relative).toEulerAngles());
    if (gSet) gSet->addDynamicLight(&light);
}

void CLightActor::archive() {
    CBoxActor::archive();
    propInt(&lightType, "lightType");
    if (lightType == 0) {
        propVector(&bLightPos, "bLightPos");
        propEulerOrient(&lightOrient, "lightOrient");
        propFloat(&light.fieldOfView, "lightFov");
    }
    propInt(&light.on, "light status");
    if (lightType == 0) propFloat(&light.farDistance, "light falloff");
}
