// The Mouse scheme's walking: a left click picks an actor or a world point through the ray of the set
// camera, the hero walks there along the target's path map, and with a weapon drawn a right click
// targets an enemy, which the hero then faces while it walks.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/game/player_controls.h"
#include "core/items/door.h"
#include "core/mission/mission.h"
#include "core/path/path_map.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "wincore/input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kEnemyHash = hashActorTypeName("CEnemy");
constexpr float kArrivedDistance = 2.0f;
constexpr float kRunDistance = 10.0f;
constexpr float kStuckMove = 0.1f;
constexpr float kStuckSeconds = 1.0f;
constexpr int kEdgeMargin = 32;
constexpr float kEdgeReach = 4.0f;

float wrapAngle(float angle) {
    angle = std::remainder(angle, 2.0f * kPi);
    return angle;
}

// The turn toward a heading: the difference / pi x 4, within -0.25 .. 0.25.
float turnToward(float heading, float current) {
    return std::clamp(wrapAngle(heading - current) / kPi * 4.0f, -0.25f, 0.25f);
}

float flatDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

struct SPick {
    bool ray = false; // the camera gave a ray through the point
    bool hit = false; // it hit the set or an actor within its length
    CVector point;    // the world point under the mouse
    CVantorActor* actor = nullptr;
};

// The set camera's ray through a view pixel, from the camera to the surface under the pixel in the last
// frame's depth buffer; where nothing was drawn it reaches the camera's far depth. False before the
// camera has a frame.
bool mouseRay(int viewX, int viewY, CVector& start, CVector& end) {
    const CVantorCamera& camera = gSetViewCamera;
    if (camera.width <= 0 || camera.height <= 0) return false;
    const int x = std::clamp(viewX, 0, camera.width - 1), y = std::clamp(viewY, 0, camera.height - 1);
    const CVector ray = camera.getPixelRay(x, y);
    const CMatrix& m = camera.orientation;
    const float along = ray.x * m.m[2] + ray.y * m.m[5] + ray.z * m.m[8];
    if (!(along > 0.0f)) return false;
    const int32_t z = camera.getScreenPoint(x, y).z;
    const float depth = z == 0x7FFFFFFF ? camera.farDepth : static_cast<float>(z) / 256.0f;
    start = camera.position;
    end = start + ray * (depth / along);
    return true;
}

// The ray through the view point into the set, for picking, ignoring the hero.
SPick pickAt(int viewX, int viewY, CVantorActor* hero) {
    SPick pick;
    CVector start, end;
    if (!mouseRay(viewX, viewY, start, end)) return pick;
    pick.ray = true;
    pick.point = end;
    gSet->pushRaytraceState();
    gSet->resetRaytraceState();
    gSet->setRayType(eRayExact);
    gSet->ignore(hero);
    const float fraction = gSet->traceRay(start, end);
    if (fraction >= 0.0f && fraction <= 1.0f) {
        pick.hit = true;
        pick.point = gSet->getHitPoint();
        pick.actor = gSet->getHitActor();
    }
    gSet->popRaytraceState();
    return pick;
}

CVector toVector(const float v[3]) {
    return CVector(v[0], v[1], v[2]);
}

void store(float v[3], const CVector& p) {
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
}

// Arrival and the stuck test end the walk alike: the action button when no weapon is drawn.
void stopWalking(SPlayerControls& c, int armed) {
    gMouseWalk.walking = 0;
    if (!armed) c.fire = 1;
}

void mouseWalk(SPlayerControls& c, int viewX, int viewY, int viewWidth, int viewHeight, float dt) {
    SMouseWalkState& m = gMouseWalk;
    int buttons = gMouseButtons;
    if (m.setChanged || getLetterboxHeight() > 2) {
        m.setChanged = 0;
        m.walking = 0;
        m.heldButtons = 0;
        m.targetActor = nullptr;
        clearMouseButtons();
        buttons = 0;
    }
    CHero* hero = localHero();
    if (!hero) {
        m.heldButtons = buttons;
        return;
    }
    const int armed = hero->isWeaponDrawn();
    const bool newLeftClick = buttons == 1 && m.heldButtons == 0;
    SPick clicked;
    if (newLeftClick) clicked = pickAt(viewX, viewY, hero);
    if (armed && (buttons & 2)) {
        const SPick aimed = pickAt(viewX, viewY, hero);
        if (aimed.hit && aimed.actor && isActorOfTypeHash(aimed.actor, kEnemyHash))
            m.targetActor = aimed.actor;
        c.fire = 1;
    } else if (!armed) {
        m.targetActor = nullptr;
    }
    if (newLeftClick && clicked.ray) {
        CVector target = clicked.point;
        if (clicked.hit && clicked.actor) {
            if (isActorOfTypeHash(clicked.actor, CDoor::actorType.hash))
                target = static_cast<CDoor*>(clicked.actor)->getHandlePosition();
            else
                target = clicked.actor->position;
        } else if (viewX < kEdgeMargin || viewY < kEdgeMargin || viewX > viewWidth - kEdgeMargin ||
                   viewY > viewHeight - kEdgeMargin) {
            // Near an edge the walk goes on past the point, so the hero leaves the camera's view.
            CVector away(clicked.point.x - hero->position.x, 0.0f, clicked.point.z - hero->position.z);
            const float length = std::sqrt(away.x * away.x + away.z * away.z);
            if (length > 0.0f) target = clicked.point + away * (kEdgeReach / length);
        }
        store(m.target, target);
        m.walking = 1;
        m.stuckTime = 0.0f;
        m.running = flatDistance(target, hero->position) > kRunDistance;
    }
    auto* targetActor = static_cast<CVantorActor*>(m.targetActor);
    if (CCharacter* character = asCharacter(targetActor); character && character->getDeathState() > 0)
        targetActor = nullptr; // the dead are not walked to
    m.targetActor = targetActor;
    const CVector target = toVector(m.target);
    if (m.walking && !targetActor) {
        if (flatDistance(target, hero->position) < kArrivedDistance) {
            stopWalking(c, armed);
        } else if (flatDistance(hero->position, toVector(m.lastHeroPosition)) < kStuckMove) {
            m.stuckTime += dt;
            if (m.stuckTime >= kStuckSeconds) stopWalking(c, armed);
        } else {
            m.stuckTime = 0.0f;
        }
        CVector angles;
        if (m.walking) {
            if (getGoalPathMap(target)->findDirection(hero->position, &angles, 0)) {
                c.turn = turnToward(angles.y, hero->orient.y);
                c.forward = 1;
                c.run = m.running;
            } else {
                m.walking = 0;
            }
        }
    }
    if (targetActor) {
        c.turn = turnToward(directionToAngles(targetActor->position - hero->position).y, hero->orient.y);
        if (m.walking) {
            const CVector local = hero->worldToLocal(target);
            if (local.x > kArrivedDistance) c.strafe = 1.0f, c.run = 1;
            if (local.x < -kArrivedDistance) c.strafe = -1.0f, c.run = 1;
            if (local.z > kArrivedDistance) c.forward = 1, c.run = 1;
            if (local.z < -kArrivedDistance) c.back = 1, c.run = 1;
        }
    }
    m.heldButtons = buttons;
    store(m.lastHeroPosition, hero->position);
}

// The player controls run the Mouse scheme's walking from here on.
[[maybe_unused]] const bool gMouseWalkLent = (gMouseWalkHook = &mouseWalk, true);

} // namespace
