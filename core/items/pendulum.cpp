/*
 * Swings a model by a fading sine, plays sounds as the swing passes set phases, and kills
 * characters the blade touches. setup has to run first, because it derives the period and the tip
 * from the model's box. process then waits for the start event, calls swingStep, and tests the
 * characters with bladeTest unless the swing has nearly died out. It also keeps stopped, which
 * decides whether the pendulum is solid. The swoosh sounds follow tipPosition by address, so that
 * field ties the motion, the sounds and the destructor together.
 */
#include "core/items/pendulum.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/character/enemy.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/items/trap_effects.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "sound/sndmain.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CPendulum, CVantorActor, 8)

namespace {
constexpr float kTwoPi = 6.283185307f;
constexpr float kStoppedAmplitude = 0.1f;
} // namespace

CPendulum::CPendulum() {
    model.setModelName("pend.kfm");
}

// Sounds that still follow tipPosition are given a position of their own, so none reads the field
// after the actor is gone. The lock covers the whole walk, so the handle list does not change
// under it.
CPendulum::~CPendulum() {
    lockSound();
    for (SfxHandle h = getFirstSfxHandle(); h; h = getNextSfxHandle(h)) {
        SfxOptions options;
        if (getSfxOptions(h, &options) && options.userData[0] == this && options.posPtr == &tipPosition.x)
            setSfxPos(h, tipPosition.x, tipPosition.y, tipPosition.z);
    }
    unlockSound();
}

void CPendulum::setup() {
    model.preCache();
    CVantorActor::setup();
    const CBoundingBox3D box = getLocalBox();
    const float h = box.max.y - box.min.y;
    if (h > 0.0f) {
        // The period of a simple pendulum, 2 pi times the root of length over gravity, with
        // gravity 32. A height of 8 gives about 3.14 seconds.
        period = kTwoPi * std::sqrt(h * 0.03125f);
    } else {
        period = 0.0f;
        gConsole->printf("CPendulum::setup - %s: model %s has no height, the pendulum hangs still\n", name,
                         model.modelName);
    }
    tipOffset = CVector((box.min.x + box.max.x) / 2, box.min.y, (box.min.z + box.max.z) / 2);
    tipPosition = localToWorld(tipOffset);
}

// At decay 1 this falls from 1 to the stopping limit of 0.1 in about 2.3 seconds; at decay 0 it
// stays 1.
float CPendulum::amplitude() const {
    return std::exp(-decay * decayTimer);
}

// Tells whether p lies from the old phase up to, but not including, the new one, across the wrap
// too. For 0.95 to 0.05 and p = 0, the old phase becomes -0.05, so 0 has been passed. Leaving out
// the end means a step that stops exactly on p leaves it to the next step, and the sound plays
// once.
int CPendulum::phasePassed(float oldPhase, float newPhase, float p) {
    float o = oldPhase;
    if (o < p - 0.5f)
        o += 1.0f;
    else if (o > p + 0.5f)
        o -= 1.0f;
    if (p < o) return 0;
    float n = newPhase;
    // The old phase is below 2 even after its shift, so two turns are enough to bring the new
    // phase level with it.
    for (int i = 0; i < 2 && n < o; ++i)
        n += 1.0f;
    while (n > o + 1.0f)
        n -= 1.0f;
    return p < n;
}

void CPendulum::swingStep(float dt) {
    const float oldPhase = param - std::floor(param);
    param += dt / period;
    // After a full turn half a turn is added, so 1.02 becomes 0.52 and the sine stays in its
    // negative half: the swing keeps to one side. The angle is near zero at both phases, so the
    // jump hardly shows.
    if (oneShot && param > 1.0f) param += 0.5f;
    param -= std::floor(param);
    decayTimer += dt;
    const float factor = amplitude();
    orient.z = std::sin(kTwoPi * param) * maxAngle * factor;
    updateOrientation();
    // The tip is worked out after the orientation is updated, and before the sounds below are told
    // to follow it.
    tipPosition = localToWorld(tipOffset);
    if (!(dt > 0.0f) || factor <= kStoppedAmplitude) return;
    // The creaks come at phases 0 and 0.5, where the blade hangs straight. The swooshes come at
    // the ends of the swing, 0.25 and 0.75, moved by swooshPhaseBias.
    if (creak1Sound[0] && phasePassed(oldPhase, param, 0.0f)) playSfx(creak1Sound);
    if (swooshSound[0] && phasePassed(oldPhase, param, swooshPhaseBias + 0.25f))
        gTrapEffects.followSfx(this, swooshSound, &tipPosition);
    if (creak2Sound[0] && phasePassed(oldPhase, param, 0.5f)) playSfx(creak2Sound);
    if (swooshSound[0] && phasePassed(oldPhase, param, swooshPhaseBias + 0.75f))
        gTrapEffects.followSfx(this, swooshSound, &tipPosition);
}

void CPendulum::process(float dt) {
    if (!moving) {
        if (!gEventList.testCondition(startEvent)) return;
        moving = 1;
    }
    // Without the test on decay, a stop event that stays true would reset the timer each frame and
    // the swing would not fade.
    if (gEventList.testCondition(stopEvent) && decay != 1.0f) {
        decayTimer = 0.0f;
        decay = 1.0f;
    }
    if (!(period > 0.0f)) return; // no length to swing by
    swingStep(dt);
    // Returning here also skips the blade test, so a nearly still blade kills nobody.
    if (amplitude() <= kStoppedAmplitude) {
        stopped = 1;
        return;
    }
    stopped = 0;
    if (!(killHero || killEnemy) || !gSet) return;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CCharacter* c = asCharacter(list.actors[i]);
        if (!c) continue;
        if (asHero(c) ? killHero : (killEnemy && asEnemy(c))) bladeTest(c);
    }
}

// Works in two stages: the character's centre has to be inside the blade's box, and then one model
// vertex inside the character's cylinder is enough to kill. Characters already dying or without a
// cylinder are skipped.
void CPendulum::bladeTest(CCharacter* character) {
    if (character->getDeathState() != 0) return;
    SCollisionInfo info;
    if (character->getCollisionInfo(&info) != eCollisionCylinder) return;
    const CBoundingBox3D box = character->getLocalBox();
    const CVector centre = character->localToWorld((box.min + box.max) * 0.5f);
    const CVector inside = worldToLocal(centre);
    const CBoundingBox3D own = getLocalBox();
    if (inside.x < own.min.x || inside.x > own.max.x || inside.y < own.min.y || inside.y > own.max.y ||
        inside.z < own.min.z || inside.z > own.max.z)
        return;
    const CKeyFramedModel* m = model.getModelPtr();
    const int32_t(*vertices)[3] = m->getFrameVertices(0);
    const float r2 = info.cylinderRadius * info.cylinderRadius;
    for (int i = 0; i < m->vertexCount; ++i) {
        const CVector local(vertices[i][0] / 256.0f, vertices[i][1] / 256.0f, vertices[i][2] / 256.0f);
        const CVector d = localToWorld(local) - character->position;
        // Heights are measured from the character's position, with one unit of extra reach above
        // the top.
        if (d.y < info.cylinderBottom || d.y > info.cylinderTop + 1.0f) continue;
        if (d.x * d.x + d.z * d.z > r2) continue;
        character->kill(7, nullptr, -1.0f);
        gTrapEffects.sprayBlood(centre, nullptr, 200, 0);
        return;
    }
}

int CPendulum::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CPendulum::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    // A model with boxes for single frames uses that of frame 0, the same frame whose vertices
    // bladeTest reads.
    return m->frameBoxList ? m->frameBoxList[0] : m->boundingBox;
}

CollisionType CPendulum::getCollisionInfo(SCollisionInfo* info) {
    // A swinging blade does not block movement; it becomes solid once process has marked it
    // stopped.
    if (!stopped) return eCollisionNone;
    const CKeyFramedModel* m = model.modelPtr;
    if (info && m && m->collisionTriCount > 0) info->keyFramedModelInstancePtr = &model;
    return eCollisionBox;
}

void CPendulum::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propKeyFramedModel(&model, "modelName");
    propString(startEvent, sizeof startEvent, "startEvent");
    propInt(&moving, "moving");
    propFloat(&param, "param");
    propFloat(&maxAngle, "maxAngle");
    // Fields newer than the file keep their present values: a version 3 file has the creaks but
    // not the kill switches.
    if (version >= 2) propString(swooshSound, sizeof swooshSound, "swooshSound");
    if (version >= 3) {
        propString(creak1Sound, sizeof creak1Sound, "creak1Sound");
        propString(creak2Sound, sizeof creak2Sound, "creak2Sound");
        propFloat(&swooshPhaseBias, "swooshPhaseBias");
    }
    if (version >= 4) {
        propInt(&killHero, "killHero");
        propInt(&killEnemy, "killEnemy");
    }
    if (version >= 5) {
        propFloat(&decay, "decay");
        propFloat(&decayTimer, "decayTimer");
    }
    if (version >= 6) propInt(&groundType, "groundType");
    if (version >= 7) propString(stopEvent, sizeof stopEvent, "stopEvent");
    if (version >= 8) propInt(&oneShot, "oneShot");
}
