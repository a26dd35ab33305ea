/*
 * Drives a blade through a cycle of four states and wounds the characters in its way. process
 * reads the events, runs down waitTimer, moves param between 0 and 1 and derives the position from
 * basePosition, which setup must have worked out first. At either end of the stroke pause sets the
 * rest or, for type 2, clears areWeActive. hitCharacters runs only after a step that really moved
 * the blade.
 */
#include "core/items/spike.h"

#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CSpike, CVantorActor, 1)

namespace {
constexpr int kBladeDamage = 103;
constexpr float kMoveThreshold2 = 1e-5f; // squared
} // namespace

CSpike::CSpike() {
    model.setModelName("bgate.kfm");
}

CSpike::~CSpike() = default;

void CSpike::setup() {
    model.preCache();
    CVantorActor::setup();
    // Values from a file that are not numbers would carry into the position for good.
    if (!std::isfinite(extendDistance)) extendDistance = 0.0f;
    if (!std::isfinite(param)) param = 0.0f;
    // The stored position already includes the extension, so it is taken off again. With a
    // distance of 2 and param 0.5 the base lies 1 unit back along local z, and a blade saved in
    // mid-stroke resumes where it was.
    basePosition = position - localToWorldDir({0.0f, 0.0f, extendDistance * param});
    waitTimer = 0.0f;
}

void CSpike::pause() {
    if (spikeType == 0)
        waitTimer = period;
    else if (spikeType == 1)
        waitTimer = randomFloat(0.75f, 1.25f) * period;
    else
        areWeActive = 0;
}

void CSpike::process(float dt) {
    if (spikeType == 2) {
        // Either event starts a retracted spike. No second event is needed to bring it back,
        // because pause clears areWeActive at full extension and the inactive branch below then
        // begins the return.
        if (gEventList.testCondition(extendEvent) || gEventList.testCondition(retractEvent)) areWeActive = 1;
    } else {
        if (gEventList.testCondition(startEvent)) areWeActive = 1;
        if (gEventList.testCondition(stopEvent)) areWeActive = 0;
    }
    // An inactive spike is not frozen midway. One that is extending finishes its stroke, an
    // extended one is sent back once any remaining wait has run out, and only a retracted one
    // stays still.
    if (!areWeActive) {
        if (spikeState == 0) return;
        if (spikeState == 2) spikeState = 3;
    }
    waitTimer -= dt;
    if (waitTimer > 0.0f) return;
    waitTimer = 0.0f;
    switch (spikeState) {
    case 0:
        // This step changes the state only; param starts to grow on the next one.
        spikeState = 1;
        param = 0.0f;
        break;
    case 1:
        // A time not above 0 completes the move in this step.
        param = extendTime > 0.0f ? param + dt / extendTime : 2.0f;
        // The overshoot is cut off: 0.95 + 0.1 becomes exactly 1. Landing on 1 itself does not
        // pass the test, so the state then changes one step later.
        if (param > 1.0f) {
            spikeState = 2;
            param = 1.0f;
            pause();
        }
        break;
    case 2:
        spikeState = 3;
        param = 1.0f;
        break;
    default:
        param = retractTime > 0.0f ? param - dt / retractTime : -1.0f;
        if (param < 0.0f) {
            spikeState = 0;
            param = 0.0f;
            pause();
        }
        break;
    }
    const CVector old = position;
    // Always worked out from the base, never added to the old position, so rounding errors don't
    // build up over many cycles.
    position = basePosition + localToWorldDir({0.0f, 0.0f, extendDistance * param});
    const CVector moved = position - old;
    // The threshold is squared and stands for a move of about 0.003 units. A blade at rest harms
    // nobody, while a moving one hits again on every step that a character stays in its way.
    if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > kMoveThreshold2) hitCharacters();
}

void CSpike::hitCharacters() {
    if (!gSet) return;
    CBoundingBox3D box = getLocalBox();
    // Only the cross-section is widened; the length along z stays that of the model.
    box.min.x -= 0.1f, box.max.x += 0.1f;
    box.min.y -= 0.1f, box.max.y += 0.1f;
    CBoundingBox3D world;
    world.setEmpty();
    for (int i = 0; i < 8; ++i)
        world.addPoint(localToWorld(box.getCorner(i)));
    // A rough distance limit that skips far characters before the costlier ray test: corners 2 and
    // 3 units out give 3 * 2 + 10 = 16.
    const float reach = std::max(box.min.length(), box.max.length()) * 2.0f + 10.0f;
    const CVector along = localToWorldDir({0.0f, 0.0f, box.max.z - box.min.z});
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CCharacter* c = asCharacter(list.actors[i]);
        if (!c || (c->position - position).length() > reach) continue;
        SCollisionInfo info;
        const CollisionType type = c->getCollisionInfo(&info);
        if (type == eCollisionNone) continue;
        CVector local = worldToLocal(c->position);
        // Moves the ray as near to the character's centre as the blade's cross-section allows:
        // with x limits of -0.3 and 0.3, a character at local x 1 is tested at 0.3.
        local.x = std::clamp(local.x, box.min.x, box.max.x);
        local.y = std::clamp(local.y, box.min.y, box.max.y);
        const CVector start = localToWorld({local.x, local.y, 0.0f});
        SActorRayHit hit;
        const float fraction = c->rayIntersect(start, along, &hit, &info, type, &world);
        // Written as a negated range test so that a fraction that is not a number is rejected too.
        if (!(fraction >= 0.0f && fraction <= 1.0f)) continue;
        SDamageInfo damage;
        damage.amount = damageStrength;
        damage.kind = kBladeDamage;
        damage.hitPoint = c->worldToLocal(start + along * fraction);
        damage.attacker = this;
        damage.attackerCarrier = this;
        c->takeHit(&damage);
    }
}

int CSpike::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CSpike::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    return m->frameBoxList ? m->frameBoxList[0] : m->boundingBox;
}

void CSpike::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propInt(&spikeType, "spikeType");
    // State, activity and param are saved, but waitTimer and basePosition are not: setup clears
    // the one and derives the other, so a pause in progress is lost on loading.
    propInt(&spikeState, "spikeState");
    propInt(&areWeActive, "areWeActive");
    propFloat(&extendDistance, "extendDistance");
    propString(startEvent, sizeof startEvent, "startEvent");
    propString(stopEvent, sizeof stopEvent, "stopEvent");
    propString(extendEvent, sizeof extendEvent, "extendEvent");
    propString(retractEvent, sizeof retractEvent, "retractEvent");
    propFloat(&extendTime, "extendTime");
    propFloat(&retractTime, "retractTime");
    propString(extendSound, sizeof extendSound, "extendSound");
    propString(retractSound, sizeof retractSound, "retractSound");
    propFloat(&period, "period");
    propFloat(&damageStrength, "damageStrength");
    propFloat(&param, "param");
}
