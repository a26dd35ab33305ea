/*
 * Runs two overhead hazards from the actor calls setup, process, render and archive. A stone waits
 * on dripTimer, falls while testing characters for a hit, and on landing goes home with a new
 * random wait. Its landing effects go through the gDripWorld table, so they can be swapped without
 * touching the fall. render leaves wasVisible for process, which shakes the screen and plays the
 * landing sound just for a stone that was drawn. The anvil waits for an event condition instead,
 * then falls towards the local hero's height.
 */
#include "core/items/drip.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CDrip, CVantorActor, 6)
IMPLEMENT_ACTOR_TYPE(CAnvil, CVantorActor, 1)

namespace {

constexpr float kFallAcceleration = 32.0f;
constexpr float kFloorSearch = 5000.0f;
constexpr int kPieces = 10;
constexpr float kPieceSpeed = 20.0f;
constexpr float kHitMargin = 1.0f;
constexpr float kAnvilDamage = 9999.9f;
constexpr int kAnvilDamageKind = 8;
constexpr float kAnvilReach = 6.0f;

// The stone pieces every drip throws, bound at each drip's set-up.
CKeyFramedModelInstance& sharedPieces() {
    static auto* instance = [] {
        auto* m = new CKeyFramedModelInstance;
        m->setModelName("stalrock.kfm");
        return m;
    }();
    return *instance;
}

void shake(float amplitude, float attack, float sustain, float decay) {
    if (gSet) gSet->shakeScreen(amplitude, attack, sustain, decay);
}
void smoke(const CVector& point, float size, int shade) {
    spawnSmoke(point, size, nullptr, shade);
}
void rock(const CVector& point, const CVector& velocity, CKeyFramedModel* model) {
    spawnRock(point, &velocity, model);
}
const SDripWorldHooks kDefaultHooks = {shake, smoke, rock};

} // namespace

// Starts as a copy of kDefaultHooks, so overwriting an entry here leaves the defaults intact for
// defaultDripWorldHooks to give back.
SDripWorldHooks gDripWorld = kDefaultHooks;

const SDripWorldHooks& defaultDripWorldHooks() {
    return kDefaultHooks;
}

CDrip::CDrip() {
    model.setModelName("stalag.kfm");
}

void CDrip::setup() {
    model.preCache();
    CVantorActor::setup();
    floorFound = 0;
    position = homePos;
    dripTimer = randomFloat(minAutoDripTime, maxAutoDripTime);
    sharedPieces().preCache();
    wasVisible = 0;
}

void CDrip::dropNow(CDrip* drip) {
    if (drip) drip->dripTimer = 0.0f;
}

void CDrip::process(float dt) {
    // The floor is searched once after each setup, straight down from homePos; the sideways offset
    // of later drops does not change floorY.
    if (!floorFound) {
        floorY = gWorldGrid.clipSegment(homePos, homePos - CVector(0, kFloorSearch, 0)).y;
        floorFound = 1;
    }
    // Exactly 0 is the falling state, hence the clamp below: 0.01 left less a frame of 0.02 would
    // give -0.01 and count as still waiting. With autoDrop 0 the wait stands still until dropNow
    // sets it to 0.
    if (dripTimer != 0.0f) {
        if (autoDrop) {
            dripTimer -= dt;
            if (dripTimer < 0.0f) dripTimer = 0.0f;
        }
        return;
    }
    vel.y -= kFallAcceleration * dt;
    position.y += vel.y * dt;
    const CBoundingBox3D box = getLocalBox();
    // The landing counts once the position is 85% of the box height below the floor: with height 4
    // and floorY 10, below 6.6. It is then put back to floorY so that smoke and pieces start at
    // floor level.
    if (position.y < floorY - 0.85f * (box.max.y - box.min.y)) {
        if (wasVisible) {
            gDripWorld.shakeScreen(100.0f, 0.0f, 0.0f, 1.0f);
            playSfx(hitSound);
        }
        position.y = floorY;
        if (!noRockFlag) {
            CKeyFramedModel* pieces = sharedPieces().getModelPtr();
            for (int i = 0; i < kPieces; ++i) {
                const CVector puff = position + CVector{randomFloat(-0.5f, 0.5f), randomFloat(-0.5f, 0.5f),
                                                        randomFloat(-0.5f, 0.5f)};
                gDripWorld.spawnSmoke(puff, 0.5f, 0xFFFF);
                // Pieces leave between 45 and 90 degrees up, in a random heading, all at
                // kPieceSpeed: at 45 degrees that is about 14.1 up and 14.1 sideways.
                const float elevation = randomFloat(3.14159265f / 4.0f, 3.14159265f / 2.0f);
                const float heading = randomFloat(0.0f, 2.0f * 3.14159265f);
                const CVector v(kPieceSpeed * std::cos(heading) * std::cos(elevation),
                                kPieceSpeed * std::sin(elevation),
                                kPieceSpeed * std::sin(heading) * std::cos(elevation));
                gDripWorld.spawnRock(position, v, pieces);
            }
        }
        position.y = homePos.y;
        position.x = homePos.x + randomFloat(0.0f, 1.0f) * dripRadius;
        position.z = homePos.z + randomFloat(0.0f, 1.0f) * dripRadius;
        // Without this the next fall would start at the speed of the last landing.
        vel = CVector(0, 0, 0);
        dripTimer = randomFloat(minAutoDripTime, maxAutoDripTime);
    }
    // Without a set the fall and the landing above still run; just the damage is left out.
    if (!gSet) return;
    const SSetActorList& list = gSet->characters;
    for (int i = 0; i < list.count && i < kMaxSetActors; ++i) {
        CCharacter* character = asCharacter(list.actors[i]);
        if (!character) continue;
        SDamageInfo hit;
        hit.amount = damage;
        hit.attacker = this;
        hit.attackerCarrier = this;
        character->hitTestPoint(position, kHitMargin, &hit);
    }
}

int CDrip::render() {
    wasVisible = 0;
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        model.draw(0.0f, -1);
        wasVisible = 1;
    }
    popTransform();
    return wasVisible;
}

CBoundingBox3D CDrip::getLocalBox() {
    if (type == 2) return model.getModelPtr()->boundingBox;
    return {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 1.0f}};
}

void CDrip::archive() {
    const int v = loadedVersion;
    // The version of the loaded block decides which rows are read, and a skipped row leaves its
    // member as it was. The wait and the floor have no rows because setup and the first process
    // make them anew.
    if (v >= 2) CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propInt(&type, "type");
    propInt(&autoDrop, "autoDrop");
    propVector(&homePos, "homePos");
    propVector(&vel, "vel");
    if (v >= 3) {
        propFloat(&minAutoDripTime, "minAutoDripTime");
        propFloat(&maxAutoDripTime, "maxAutoDripTime");
        propFloat(&dripRadius, "dripRadius");
    }
    if (v >= 4) propFloat(&damage, "damage");
    if (v >= 5) propString(hitSound, sizeof hitSound, "hitSound");
    if (v >= 6) propInt(&noRockFlag, "noRockFlag");
}

CAnvil::CAnvil() {
    model.setModelName("question.kfm");
}

void CAnvil::setup() {
    CVantorActor::setup();
    model.preCache();
}

void CAnvil::process(float dt) {
    CHero* hero = localHero();
    if (!hero) return;
    // While the condition holds, the anvil is put back above the hero each frame and takes the
    // hero's set index. triggered stays 1 afterwards, so the fall goes on when the condition ends.
    if (gEventList.testCondition(dropCondition)) {
        triggered = 1;
        position = hero->position + CVector(0, dropHeight, 0);
        setIndex = hero->setIndex;
    }
    if (!triggered) return;
    // Kept as it has always played: the fall moves by the speed once a frame, without dt.
    yvel -= kFallAcceleration * dt;
    position.y += yvel;
    // The hero's height serves as the ground here, not a floor search, so a landed anvil sinks or
    // rises with the hero.
    if (position.y < hero->position.y) {
        position.y = hero->position.y;
        yvel = 0.0f;
    }
    if (position.y < hero->position.y + kAnvilReach) {
        SDamageInfo hit;
        hit.amount = kAnvilDamage;
        hit.kind = kAnvilDamageKind;
        hit.attacker = this;
        hit.attackerCarrier = this;
        hero->takeHit(&hit);
    }
}

int CAnvil::render() {
    if (!triggered) return 0;
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CAnvil::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

void CAnvil::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    propString(dropCondition, sizeof dropCondition, "dropCondition");
    propFloat(&dropHeight, "dropHeight");
    propInt(&triggered, "triggered");
    propFloat(&yvel, "yvel");
}
