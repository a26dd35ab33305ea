// The character's movement model: gravity, the collision move against the set, turning, placement, the
// collision shape it shows to queries and stepping out of the hero's way.
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/math/bounding_box.h"
#include "core/path/cube.h"
#include "core/set/collision_type.h"
#include "core/set/set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr float kPi = 3.14159265f;

// The heading of a direction in the ground plane (0 straight ahead along +z, positive toward +x).
float headingOf(const CVector& d) {
    return directionToAngles(d).y;
}

void copyTriangle(CVector (&row)[3]) {
    // The source is a global that holds the last hit, so this has to follow its query directly,
    // before another one overwrites it.
    for (int i = 0; i < 3; ++i)
        row[i] = gLastHitTriangle[i];
}

} // namespace

float CCharacter::cylinderBottomOffset() const {
    return stepHeight * sizeScale;
}

// The top of the collision cylinder above the feet: collisionTop, or the model's height when that is below
// the bottom.
float CCharacter::cylinderTopOffset() const {
    float top = collisionTop * sizeScale;
    if (top < cylinderBottomOffset()) top = hasModel() ? modelInstance.restBox.max.y : 0.0f;
    return top;
}

void CCharacter::applyGravity(float dt) {
    // Only a character that falls keeps its speed from frame to frame. For spectral ones, or any
    // other fallsWithGravity value, the whole vector is cleared, not just its vertical part.
    if (spectralFlag == 0 && fallsWithGravity == 1)
        speedVector.y += kGravity * dt;
    else
        speedVector = CVector(0, 0, 0);
}

void CCharacter::moveWithCollision(const CVector& move) {
    lastCollisionActor = nullptr;
    // A character resting on its floor needs no collision work. The exact comparison holds because
    // landing assigns floorHeight to position.y. A downward move from gravity still counts as
    // resting; a platform or an upward move does not.
    if (move.x == 0.0f && move.z == 0.0f && !(move.y > 0.0f) && !platform && position.y == floorHeight) {
        gSet->resetRaytraceState();
        speedVector = CVector(0, 0, 0);
        return;
    }
    CVector worldMove = localToWorldDir(move);
    // Spectral characters pass through everything, so the move is applied whole and any platform
    // is let go.
    if (spectralFlag) {
        platform = nullptr;
        position += worldMove;
        speedVector = CVector(0, 0, 0);
        return;
    }
    // While a motion with "noCollision" in its name plays, this method does not change the
    // position at all.
    if (hasModel() && modelInstance.getMotionList() &&
        strcasestr(modelInstance.getCurrentMotion()->name, "noCollision")) {
        speedVector = CVector(0, 0, 0);
        return;
    }
    if (platform) {
        // The platform's sideways motion joins the sweep, so a wall can still stop a carried
        // character, while its height and turn are applied directly. All of it is then cleared so
        // that it counts once.
        worldMove.x += platformMove.x;
        worldMove.z += platformMove.z;
        position.y += platformMove.y;
        orient += platformTurn;
        updateOrientation();
        platformMove = CVector(0, 0, 0);
        platformTurn = CVector(0, 0, 0);
    }
    std::memset(static_cast<void*>(sweepDebug), 0, sizeof sweepDebug);
    std::memset(static_cast<void*>(floorDebug), 0, sizeof floorDebug);
    // Vertical speed is measured from this height at the end. It is taken after the platform's
    // lift, so being carried up does not count as the character's own speed.
    float referenceHeight = position.y;
    gSet->ignore(this);
    // A hero pushing a box moves by his push motion while his hands move the box ahead of them; the box
    // would stop his body before his hands reach into it, and no push would ever move it.
    if (auto* hero = static_cast<CHero*>(asActorOfType(this, CHero::actorType.hash)))
        gSet->ignore(hero->pushedObject.get());
    bool floorStale = false;

    const float scaledRadius = radius * sizeScale;
    const float bottomOffset = cylinderBottomOffset();
    float topOffset = cylinderTopOffset();
    if (topOffset < bottomOffset) topOffset = bottomOffset + 0.5f * sizeScale;
    // Up to three sweeps let the character slide along one wall and then another. Each is purely
    // horizontal; the vertical move follows after the loop.
    for (int pass = 0; pass < 3; ++pass) {
        worldMove.y = 0.0f;
        const float t = gSet->sweepCylinder(position.x, position.z, worldMove.x, worldMove.z, scaledRadius,
                                            position.y + bottomOffset, position.y + topOffset);
        copyTriangle(sweepDebug[pass]);
        if (!lastCollisionActor) lastCollisionActor = gSet->getHitActor();
        if (t < 0.0f) {
            // Already overlapping: out along the normal by the overlap and a little more; the move is kept.
            position -= gSet->getHitNormal() * (t - 0.01f);
            // This pass skips the floor search, so if it was the last one the floor is looked up
            // once after the loop.
            floorStale = true;
            continue;
        }
        const float f = std::min(t, 1.0f);
        position += worldMove * f;
        floorHeight = findFloor(floorProbe, nullptr);
        copyTriangle(floorDebug[pass]);
        floorStale = false;
        if (position.y < floorHeight) {
            position.y = floorHeight;
            referenceHeight = floorHeight;
        }
        if (f > 0.9f) break;
        CVector n = gSet->getHitNormal();
        n.y = 0.0f;
        const float len = n.length();
        if (len != 0.0f) n = n * (1.0f / len);
        // A tenth of the move is given up at a contact: stopping at f = 0.4 leaves 0.5 of it for
        // the next pass.
        worldMove = worldMove * (0.9f - f);
        const float d = n.x * worldMove.x + n.y * worldMove.y + n.z * worldMove.z;
        if (d >= 0.0f) break;
        // Removing 1.0 times d would leave a slide exactly along the wall; 1.2 also pushes off a
        // little. With 0.5 heading into the wall, the next move goes 0.1 away from it. If d is
        // zero or more, the move no longer enters the wall and the loop has ended above.
        worldMove -= n * (1.2f * d);
    }
    if (floorStale) floorHeight = findFloor(floorProbe, nullptr);
    position.y += move.y;
    if (position.y < floorHeight) {
        position.y = floorHeight;
    } else if (onGround && position.y < floorHeight + 0.5f) {
        position.y = floorHeight;
        referenceHeight = floorHeight;
    }
    // A settle move outside a frame (frame time 0) measures no speed rather than dividing by zero.
    const float frameTime = gGameState->frameTime;
    speedVector = CVector(0, frameTime != 0.0f ? (position.y - referenceHeight) / frameTime : 0.0f, 0);
    gSet->resetRaytraceState();
}

void CCharacter::turnTowardPoint(const CVector& point) {
    // Nothing turns yet: the angle is stored for applyPendingTurn. It is limited by turnStep, so
    // setTurnRate must have run for this frame. With a step of 0.1, a point at 0.5 gives a turn of
    // 0.1.
    const float h = wrapAngle(headingOf(worldToLocal(point)));
    pendingTurn = std::clamp(h, -turnStep, turnStep);
}

void CCharacter::applyPendingTurn() {
    CVector turned = orient;
    turned.y += pendingTurn;
    setOrientation(turned);
    pendingTurn = 0.0f;
}

void CCharacter::setOrientation(const CVector& newOrient) {
    // Root motion and the pending move are stored in body space. They are taken to world space
    // with the old orientation and back with the new one, so a turn does not swing a move that is
    // already under way.
    const CVector rootWorld = localToWorldDir(modelInstance.rootMotion);
    const CVector pendingWorld = localToWorldDir(pendingMove);
    orient = newOrient;
    updateOrientation();
    modelInstance.rootMotion = worldToLocalDir(rootWorld);
    pendingMove = worldToLocalDir(pendingWorld);
}

void CCharacter::setTurnRate(float dt) {
    turnStep = (gGameState->letterboxMode ? cinematicTurnRate : turnRate) * dt;
    // A model name that starts with "ghost", in any case, overrides both rates above.
    if (strncasecmp(modelName(), "ghost", 5) == 0) turnStep = ghostTurnRate * dt;
}

void CCharacter::setPositionAndOrient(const CVector& newPosition, const CVector& newOrient) {
    stopGrabbing();
    CVantorActor::setPositionAndOrient(newPosition, newOrient);
    speedVector = CVector(0, 0, 0);
    // The old floor says nothing about the new place. With no floor recorded, moveWithCollision
    // cannot take its resting shortcut and looks for one.
    floorHeight = kNoFloor;
    if (hasModel()) clothList.updateAll(position, orient, 10.0f, floorHeight, &modelInstance);
}

int CCharacter::isInMotion() {
    if (platform || position.y != floorHeight || !onGround) return 1;
    return isMoving();
}

int CCharacter::isMoving() {
    if (getDeathState() > 1) return 0;
    // With no model or motion list there is no standing state to check, so the character counts as
    // moving. Otherwise it is still once STAND has more than 0.95 of the blend.
    if (!hasModel() || !modelInstance.getMotionList()) return 1;
    const int stand = modelInstance.getMotionList()->findState("STAND", 0);
    if (stand >= 0 && modelInstance.getStateWeight(stand) > 0.95f) return 0;
    return 1;
}

CollisionType CCharacter::getCollisionInfo(SCollisionInfo* info) {
    if (info->rayType == eRayThroughCharacters) return eCollisionNone;
    // A spectral character can be hit by laser rays alone, and that check comes before the death
    // state. Exact and laser rays then get the posed model to test, other kinds the scaled
    // cylinder.
    if (spectralFlag) {
        if (info->rayType != eRayLaser) return eCollisionNone;
    } else if (getDeathState() > 1) {
        return eCollisionNone;
    }
    if (info->rayType == eRayExact || info->rayType == eRayLaser) {
        info->deformableModelInstancePtr = &modelInstance;
        return eCollisionBox;
    }
    info->cylinderBottom = cylinderBottomOffset();
    info->cylinderTop = cylinderTopOffset();
    info->cylinderRadius = radius * sizeScale;
    return eCollisionCylinder;
}

void CCharacter::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    if (spectralFlag) {
        beam->passThrough = 0.9f;
        beam->reflection = 0.0f;
        beam->outgoingAngle = beam->incidence * 2.0f;
    }
}

int CCharacter::pushedBy(CVantorActor* pusher, const CVector& point) {
    CVector target;
    if (!pusher || !getPushTarget(&target)) return 0;
    // It is the pusher that moves here: it is shifted sideways so that its given point approaches
    // the push target, by at most 5 per unit of time, or 0.5 in a frame of 0.1. getPushTarget
    // answers 0 in this class, which ends the call early.
    CVector d = target - pusher->localToWorld(point);
    d.y = 0.0f;
    const float limit = 5.0f * gGameState->frameTime;
    const float len = d.length();
    if (len > limit) d = len > 0.0f ? d * (limit / len) : d;
    pusher->setPositionAndOrient(pusher->position + d, pusher->orient);
    return 1;
}

int CCharacter::getPushTarget(CVector*) {
    return 0;
}

int CCharacter::getOutOfHerosWay(float dt) {
    // One timer has two uses. Below zero it counts up through a dodge under way; above zero it
    // adds up how long the character has stood in the way. The result is 0 for no dodge, 1 for one
    // under way or begun after waiting, and 2 for one begun before a drawn weapon.
    if (dodgeTimer < 0.0f) {
        dodgeTimer += dt;
        if (dodgeTimer < 0.0f && dodgeDistance <= 1.5f) {
            if (walkToPoint(dodgePoint, nullptr, CVector(0, 0, 0), 0.0f, 0.0f) == 0) return 1;
        }
        dodgeTimer = 0.0f;
        return 0;
    }
    // With no hero nobody's way is blocked.
    CHero* hero = nullptr;
    for (CHero* h : heroes)
        if (h) hero = h;
    if (!hero) return 0;
    hero = closestHeroToPoint(position);
    const CVector local = hero->worldToLocal(position);
    const float a = headingOf(local);
    const float w = headingOf(position - hero->position);
    // walkToPoint starts the walk itself and -1 means it could not, so the first point that
    // succeeds is already being walked to.
    auto tryPoint = [&](float direction, float distance) {
        dodgePoint = hero->position + CVector(std::sin(direction), 0, std::cos(direction)) * distance;
        return walkToPoint(dodgePoint, nullptr, CVector(0, 0, 0), 0.0f, 0.0f) != -1;
    };
    if (hero->isWeaponDrawn() && std::fabs(a) < kPi / 4) {
        // The bearings are tried from behind the hero to beside him to ahead of him, in pairs left
        // and right. The swap puts the side the character stands on first, so it need not cross
        // his aim.
        float directions[6] = {w + 3 * kPi / 4, w + 5 * kPi / 4, w + kPi / 2,
                               w + 3 * kPi / 2, w + kPi / 4,     w + 7 * kPi / 4};
        if (local.x < 0.0f)
            for (int i = 0; i < 6; i += 2)
                std::swap(directions[i], directions[i + 1]);
        for (float direction : directions)
            for (float distance : {6.5f, 5.5f, 4.5f, 3.5f, 2.5f})
                if (tryPoint(direction, distance)) {
                    dodgeDistance = 0.0f;
                    dodgeTimer = -4.0f;
                    return 2;
                }
    } else if (std::fabs(local.y) <= 4.0f && std::fabs(a) <= kPi / 6 && local.length() <= 4.5f) {
        // Only an unbroken wait of 1.75 counts, since leaving this zone resets the timer at the
        // end.
        dodgeTimer += dt;
        if (dodgeTimer < 1.75f) return 0;
        for (int k = 0; k <= 8; ++k) {
            // The tries fan out from straight away from the hero: k = 2 and 3 give plus and minus
            // 22.5 degrees, and k = 8 gives 90.
            const float offset = static_cast<float>(k / 2) * (kPi / 8) * (k % 2 ? -1.0f : 1.0f);
            for (float distance : {4.5f, 3.5f, 2.5f})
                if (tryPoint(w + offset, distance)) {
                    dodgeDistance = 0.0f;
                    // The walk may last for 5 units of time before the timer gets back to zero and
                    // the dodge ends.
                    dodgeTimer = -5.0f;
                    return 1;
                }
        }
        if (gConsole) gConsole->printf("%s was in the way, but couldn't figure out where to move!\n", name);
        dodgeTimer = 0.0f;
        return 0;
    }
    dodgeTimer = 0.0f;
    return 0;
}
