/*
 * Simulates one piece of litter in process: random gusts feed a smoothed air flow, which drives
 * both velocity and spin. The resulting step is cut short by walls and corrected by the floor, and
 * the velocity is then taken back from the distance really moved. Drawing and bounds share the
 * offset from raise, so the culling box fits the drawn model.
 */
#include "core/items/trash.h"

#include "core/actor/property_io.h"
#include "core/character/hero.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CTrash, CVantorActor, 1)

namespace {

constexpr float kHeroReach = 100.0f;
constexpr float kTurnLimit = 2.0f * 3.14159265f; // one turn a second
const CVector kWind(4.0f, 0.0f, 0.0f);

float length(const CVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

CTrash::CTrash() {
    model.setModelName("question.kfm");
}

void CTrash::setup() {
    CVantorActor::setup();
    model.preCache();
    bottom = 0.5f;
    top = 2.0f;
    velocity = spinRate = airFlow = gust = CVector(0, 0, 0);
    drag = 1.0f;
    radius = 1.0f;
    gustTimer = randomFloat(6.0f, 20.0f);
    gravity = 8.0f;
}

void CTrash::process(float dt) {
    if (!isHeroNearPoint(position, kHeroReach)) {
        // Jumps home only when home is out of a hero's reach as well, so neither end of the jump
        // is near one.
        if (!isHeroNearPoint(homePos, kHeroReach)) position = homePos;
        return;
    }
    airFlow += CVector{randomFloat(-0.05f, 0.05f), randomFloat(-0.05f, 0.05f), randomFloat(-0.05f, 0.05f)};
    // Kept as it has always played: the litter sets the set's wind.
    const CVector wind = gSet ? (gSet->wind = kWind) : kWind;
    gustTimer -= dt;
    if (gustTimer <= 0.0f) {
        gust =
            wind + CVector{randomFloat(-10.0f, 10.0f), randomFloat(15.0f, 25.0f), randomFloat(-10.0f, 10.0f)};
        gustTimer = randomFloat(6.0f, 20.0f);
    }
    // Both blends are per frame, not scaled by dt: the gust loses 5% of its distance to the wind,
    // and the air flow follows the gust by 7%.
    gust += (wind - gust) * 0.05f;
    airFlow += (gust - airFlow) * 0.07f;
    // In still air with drag 1 and gravity 8, the fall settles at 8 units a second, where drag
    // balances gravity.
    const CVector acceleration = (airFlow - velocity) * drag + CVector(0, -gravity, 0);
    // Under a steady local flow this tends to 2.5 times the flow: 4 would give 10 radians a
    // second, which the limit below cuts to about 6.28.
    spinRate = spinRate * 0.8f + worldToLocalDir(airFlow) * 0.5f;
    velocity += acceleration * dt;
    const float spin = length(spinRate);
    if (spin > kTurnLimit) spinRate = spinRate * (kTurnLimit / spin);

    CVector step = velocity * dt;
    bool slowed = false;
    if (gSet) {
        const float f = gSet->sweepCylinder(position.x, position.z, step.x, step.z, radius,
                                            position.y + bottom, position.y + top);
        // A fraction below 1 is the part of the step free of walls. Only x and z are cut, so
        // litter against a wall can still fall.
        if (f >= 0.0f && f < 1.0f) {
            step.x *= f;
            step.z *= f;
            slowed = true;
        }
    }
    const CVector old = position;
    position += step;
    if (gSet) {
        const float floor = gSet->getFloorHeight(position, 0.9f * radius);
        if (floor > position.y) {
            // With radius 1, a floor up to 1.5 above the old height lifts the litter onto it; a
            // higher one undoes the whole step.
            if (floor > old.y + 1.5f * radius)
                position = old;
            else
                position.y = floor;
            slowed = true;
        }
    }
    if (slowed) spinRate = spinRate * 0.7f;
    // The velocity divides by dt: a frame without time keeps it.
    if (dt != 0.0f) velocity = (position - old) * (1.0f / dt);

    CXForm now, turn;
    xformFromAngles(now, CVector(0, 0, 0), orient);
    xformFromAngles(turn, CVector(0, 0, 0), spinRate * dt);
    // The turn is composed as a transform because Euler angles of successive rotations cannot
    // simply be added.
    orient = xformToAngles(multiplyXForm(turn, now));
    updateOrientation();
}

CVector CTrash::raise() const {
    return worldToLocalDir(CVector(0, radius, 0));
}

int CTrash::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        const CVector up = raise();
        const float offset[3] = {up.x, up.y, up.z};
        gRenderer->pushTransform(0.0f, 0.0f, 0.0f, offset);
        model.draw(0.0f, -1);
        gRenderer->popTransform();
    }
    popTransform();
    return visible;
}

CBoundingBox3D CTrash::getLocalBox() {
    CBoundingBox3D box = model.getModelPtr()->boundingBox;
    const CVector up = raise();
    box.min += up;
    box.max += up;
    return box;
}

void CTrash::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propVector(&homePos, "homePos");
}
