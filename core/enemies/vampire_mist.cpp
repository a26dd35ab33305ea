/*
 * Runs a vanishing act on state the caller owns: mistState and vanishTimer come into step by
 * reference, so the same functions serve different bodies. The caller sets mistState to 1 and
 * picks a spot, then calls step each frame until it answers eMistSolid, handing the same two
 * values to render. In state 0 step changes nothing.
 */
#include "core/enemies/vampire_mist.h"

#include "core/base/game_state.h"
#include "core/fire/fire.h"
#include "core/model/motion_controller.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace vampire_mist {

namespace {

void smokeFromEveryBone(CEnemy* body) {
    if (!body->hasModel()) return;
    const int bones = body->modelInstance.getSkeleton()->boneCount;
    const CVector drift(0, 3.0f, 0);
    for (int b = 0; b < bones; ++b)
        spawnSmoke(body->boneToWorld(b, CVector(0, 0, 0)), 0.5f, &drift, 0xFFFF);
}

} // namespace

bool spotIsClear(const CVantorActor* body, const CVector& spot) {
    for (int i = 0; i < gSet->characters.count; ++i) {
        CVantorActor* other = gSet->characters.actors[i];
        CCharacter* character = asCharacter(other);
        // The dead do not block the spot, and neither does the body itself, which may still be
        // standing near it.
        if (!character || other == body || character->getDeathState() != 0) continue;
        const CVector d = other->position - spot;
        if (d.x * d.x + d.y * d.y + d.z * d.z < kClearRadius * kClearRadius) return false;
    }
    return true;
}

EMistStep step(CEnemy* body, int& mistState, float& vanishTimer, const CVector& newPos, float dt) {
    if (mistState == 1) {
        vanishTimer += dt;
        if (vanishTimer > 1.0f) {
            vanishTimer = 1.0f;
            mistState = 2;
        }
        smokeFromEveryBone(body);
    } else if (mistState == 2) {
        // No time limit applies: the body stays gone until the spot is clear.
        if (!spotIsClear(body, newPos)) return eMistGoing;
        mistState = 3;
        vanishTimer = 1.0f;
        // Without a victim the old heading is kept; pitch and roll are cleared either way.
        CVector facing(0, body->orient.y, 0);
        if (CVantorActor* victim = body->victim.get()) {
            const CVector d = victim->position - newPos;
            facing.y = std::atan2(d.x, d.z);
        }
        body->setPositionAndOrient(newPos, facing);
        return eMistAppeared;
    } else if (mistState == 3) {
        smokeFromEveryBone(body);
        vanishTimer -= dt;
        if (vanishTimer < 0.0f) {
            vanishTimer = 0.0f;
            mistState = 0;
            return eMistSolid;
        }
    }
    return eMistGoing;
}

int render(CCharacter* body, int mistState, float vanishTimer, bool hidden) {
    if (gRenderer->getViewIndex() == 0) body->renderedThisFrame = 0;
    const bool shadow = gRenderer->isShadowMode() != 0;
    if (mistState == 2 || (shadow && mistState != 0) || gRenderer->getViewIndex() != 0 ||
        body->drawnIntoBackground)
        return 0;
    body->pushTransform();
    const int visible = body->getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        body->renderedThisFrame = 1;
        if (mistState == 0) {
            if (!hidden) body->drawModel();
        } else {
            // Re-forming shows smoke alone for the first half second: at vanishTimer 0.7 the value
            // is clamped to 0, at 0.2 it is 0.3. It never passes 0.5, so the body jumps to solid
            // when state 0 is reached.
            const float a = mistState == 1 ? 1.0f - vanishTimer : std::max(0.5f - vanishTimer, 0.0f);
            if (a > 0.0f && body->hasModel()) {
                gRenderer->setShadeFloat(a);
                gRenderer->beginCapture(1);
                body->modelInstance.render(-1, a > 0.5f ? 0x2E7 : 0x267, 1, 0);
                gRenderer->endCapture();
                // The shade stays set in the renderer, so it is put back or later drawing could
                // come out faded.
                gRenderer->setShade(0xFFFF);
            }
        }
    }
    body->popTransform();
    if (!shadow && gShowMotionInfo && body->hasModel() && body->modelInstance.getMotionList()) {
        body->modelInstance.drawDebugInfo(body);
        body->drawTargetPoints();
    }
    return visible;
}

} // namespace vampire_mist
