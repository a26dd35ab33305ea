/*
 * Flies a bat by steering: fly() picks a goal, turns nose and pitch part of the way to it and
 * moves along the nose. process() first settles the home point, which for a bat that follows
 * orders hangs above the boss, and then runs fly() or fall() by state. takeHit() leads from state
 * 0 to 1 when the hit points run out, and fall() from 1 to 2 once the body hardly moves. The
 * velocity stored by the last flight step is the one the fall begins with.
 */
#include "core/enemies/tvbat.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/net_game_state.h"
#include "core/character/hero.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/model/keyframed_model.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ACTOR_TYPE(CTVBat, CEnemy, 5)

namespace {

constexpr float kHomeAboveBoss = 4.0f;
constexpr float kSoundRange = 50.0f;
constexpr float kBiteReach = 2.0f;
constexpr float kFallGravity = 32.0f;

// Handle 0 counts as silent, so a bat that has not made its sound yet may start it.
int periodicPlaying(SfxHandle handle) {
    return handle && gSound.isSfxPlaying(handle);
}

// The bat's place in the set's actor list (-1 when it is not there).
int setListIndex(const CVantorActor* actor) {
    for (int i = 0; i < gSet->setActors.count; ++i)
        if (gSet->setActors.actors[i] == actor) return i;
    return -1;
}

float length3(const CVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

int (*gTVBatSoundPlaying)(SfxHandle handle) = periodicPlaying;

// Each bat draws its own factors, for instance a moveSpeed from 9 to 11. A block of version 2 or
// later replaces speed, rotSpeed and moveSpeed, but heightPhase is not saved and is drawn anew.
CTVBat::CTVBat()
    : speed(randomFloat(0.9f, 1.1f)), rotSpeed(2.0f * randomFloat(0.9f, 1.1f)),
      moveSpeed(10.0f * randomFloat(0.9f, 1.1f)), heightPhase(randomFloat(0.0f, 1.0f)) {
    model.setModelName("bat.kfm");
    burnable = 0;
}

void CTVBat::setup() {
    model.preCache();
    CEnemy::setup();
    hitPoints = 10.0f;
    boss = nullptr;
    periodicSoundHandle = 0;
    // Starts with a full random wait, 15 to 30 seconds by default, so the sound does not come at
    // once after set-up.
    periodicSoundTimer = randomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
}

// The calls give the layout of the block, and each version test guards fields added later. A new
// field needs a higher version here and in IMPLEMENT_ACTOR_TYPE, or older blocks would be read out
// of step.
void CTVBat::archive() {
    if (loadedVersion < 3)
        CVantorActor::archive();
    else
        CEnemy::archive();
    const int v = loadedVersion;
    propVector(&homePos, "homePos");
    propKeyFramedModel(&model, "modelName");
    if (v >= 2) {
        propFloat(&speed, "speed");
        propFloat(&maxDistance, "maxDistance");
        propFloat(&maxHeight, "maxHeight");
        propFloat(&rotSpeed, "rotSpeed");
        propFloat(&moveSpeed, "moveSpeed");
        propInt(&followOrders, "followOrders");
    }
    if (v >= 4) propInt(&state, "state");
    if (v >= 5) {
        propString(periodicSound, sizeof periodicSound, nullptr);
        propFloat(&periodicSoundTimerMin, "periodicSoundTimerMin");
        propFloat(&periodicSoundTimerMax, "periodicSoundTimerMax");
    }
}

// Without a model the box is empty, and a model without boxes for its frames gives its overall
// box.
CBoundingBox3D CTVBat::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    if (!m) return CBoundingBox3D{};
    if (m->frameCount <= 0 || !m->frameBoxList) return m->boundingBox;
    // The frame may come from a saved game: limited to the model's frames.
    return m->frameBoxList[m->clampFrame(saturateToInt(frame))];
}

// A shot bat stops colliding as soon as its hit points reach 0, while it is still falling.
CollisionType CTVBat::getCollisionInfo(SCollisionInfo*) {
    if (hitPoints <= 0.0f || state == 3) return eCollisionNone;
    return eCollisionBox;
}

int CTVBat::getDeathState() {
    if (wasCreated == 2 || createStatus == kActorDestroyed) return 2;
    if (state == 0) return 0;
    if (state == 1) return 1;
    return 2;
}

int CTVBat::render() {
    if (state == 3) return 0;
    // The transform goes on before the visibility test because the box is in the bat's own space;
    // it is taken off again whether or not the bat is drawn.
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(frame, -1);
    popTransform();
    return visible;
}

int CTVBat::takeHit(SDamageInfo* damage) {
    if (invulnerableFlag) return 0;
    hitPoints -= damage->amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        gGore.sprayBlood(position, nullptr, 10, bloodKind);
        state = 1;
    }
    return CEnemy::takeHit(damage);
}

void CTVBat::process(float dt) {
    // The search repeats each frame until a boss turns up. From then on homePos is overwritten
    // every frame, so the loaded home matters only while there is no boss.
    if (followOrders && !boss) {
        for (int i = 0; i < gSet->enemies.count; ++i)
            if (isActorOfClassName(gSet->enemies.actors[i], "CVampireBoss")) {
                boss = gSet->enemies.actors[i];
                break;
            }
    }
    if (followOrders && boss) homePos = boss->position + CVector(0, kHomeAboveBoss, 0);
    if (state == 0)
        fly(dt);
    else if (state == 1)
        fall(dt);
}

void CTVBat::fly(float dt) {
    const CVector start = position;
    CVantorActor* hero = localHero();
    CVantorActor* target = nullptr;
    CVector goal = homePos;
    if (!followOrders && hero) {
        target = hero;
        const int index = setListIndex(this);
        // Spreads the bats in height by their place in the set's list: index 10 gives (2 - 4) *
        // 0.5 = -1, so that bat aims 3 to 4 above the hero, depending on heightPhase.
        const float place = static_cast<float>((index % 8) - 4) * 0.5f;
        goal = hero->position + CVector(0, heightPhase + 4.0f + place, 0);
    }
    const CVector fromHome = homePos - position;
    // The leash outranks the hero as a goal, but an order, handled below, outranks the leash.
    if (length3(fromHome) >= maxDistance || std::fabs(fromHome.y) >= maxHeight) goal = homePos;
    if (orderTimer > 0.0f) {
        orderTimer = std::max(orderTimer - dt, 0.0f);
        if (inNetworkGame()) {
            // Orders are not shared between the machines of a network game: this one is dropped.
            if (gConsole) gConsole->printf("CTVBat::process - can't follow orders in network game!\n");
            orderTimer = 0.0f;
        } else if (hero) {
            goal = hero->position + CVector(0, heightPhase + 4.0f, 0);
            target = hero;
        }
    }
    victim = target;

    const CVector d = goal - position;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const float wantHeading = std::atan2(d.x, d.z);
    // Positive pitch points down, hence the minus: a goal 3 up and 4 ahead gives about -0.64, and
    // dir.y below becomes +0.6 once that pitch is reached.
    const float wantPitch = -std::atan2(d.y, h);

    // A bat that follows orders has a target only while an order runs, so only then does it bite.
    // The goal lies straight above the hero, which makes h the ground distance to him.
    if (target && followOrders) {
        SCollisionInfo info;
        info.rayType = 0;
        if (target->getCollisionInfo(&info) == eCollisionCylinder) {
            const float above = position.y - target->position.y;
            if (above >= info.cylinderBottom && above <= info.cylinderTop && h < kBiteReach) {
                SDamageInfo bite;
                bite.amount = 1.0f;
                bite.attacker = this;
                bite.attackerCarrier = this;
                if (CCharacter* bitten = asCharacter(target)) bitten->takeHit(&bite);
                // takeHit() gets the bite by pointer and can lower its amount, so blood is sprayed
                // only if some damage is left.
                if (bite.amount > 0.0f) gGore.sprayBlood(position, nullptr, 3, bloodKind);
            }
        }
    }

    const float pitch = orient.x, heading = orient.y;
    // The direction comes from the angles before this frame's turn, so a new heading moves the bat
    // from the next frame on.
    const CVector dir(std::sin(heading) * std::cos(pitch), -std::sin(pitch),
                      std::cos(heading) * std::cos(pitch));
    const float eh = wrapAngle(wantHeading - heading);
    const float ep = wrapAngle(wantPitch - pitch);
    // Turns by a share of the error: 1 radian off with rotSpeed 2 and dt 0.05 turns 0.1. The roll
    // is a third of the error, so 90 degrees off banks by 30.
    orient.y = wrapAngle(heading + eh * dt * rotSpeed);
    orient.x = wrapAngle(pitch + ep * dt * rotSpeed);
    orient.z = wrapAngle(-eh / 3.0f);
    updateOrientation();
    velocity = dir * moveSpeed;
    position = position + dir * (moveSpeed * dt);

    // The wing-beat target divides by dt: a frame without time leaves rate and frame alone.
    if (dt != 0.0f) {
        const float climb = position.y - start.y;
        // Climbing at 5 a second asks for 55 frames a second, level flight for 35, and sinking at
        // 10 gives -5, raised to 10.
        const float target = std::clamp(climb * 4.0f / dt + 35.0f, 10.0f, 60.0f);
        flapRate += (target - flapRate) * 0.7f;
        const CKeyFramedModel* m = model.getModelPtr();
        const float frames = m ? static_cast<float>(m->frameCount) : 0.0f;
        frame += dt * flapRate * speed;
        if (frame >= frames) frame = 0.0f;
        if (frame < 0.0f) frame = frames > 0.0f ? frames - 1.0f : 0.0f;
    }

    if (periodicSound[0]) {
        periodicSoundTimer -= dt;
        if (periodicSoundTimer <= 0.0f) {
            if (!gTVBatSoundPlaying(periodicSoundHandle) &&
                isNearListener(position.x, position.y, position.z, kSoundRange))
                periodicSoundHandle = playSfxFollow(periodicSound);
            // The wait starts again even when nothing was played because the listener was far off
            // or the last sound was still running.
            periodicSoundTimer = randomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
        }
    }
}

void CTVBat::fall(float dt) {
    const CVector start = position;
    velocity.y -= kFallGravity * dt;
    const CVector end = start + velocity * dt;
    position = end;
    orient.z = wrapAngle(orient.z + rotSpeed * 2.0f * dt);
    const float t = gWorldGrid.castSegment(start, end, nullptr, nullptr);
    if (t >= 0.0f && t < 1.0f) {
        // Stops at 80 percent of the way to the hit, short of the surface. With the speed cleared,
        // the next frame at a dt of 0.05 falls only 0.08, which is under the 0.1 that ends the
        // fall.
        position = start + (end - start) * (0.8f * t);
        velocity = CVector(0, 0, 0);
    }
    updateOrientation();
    if (length3(position - start) < 0.1f) state = 2;
}
