// The motion controller's debug lines over a character: the character's name, its state (and the state it
// heads for) and its motion and frame, above its box while the motion display is on.
#include "core/actor/actor.h"
#include "core/model/motion_controller.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/font2d.h"
#include "engine/render/renderer.h"

#include <cstdio>

void CMotionController::drawDebugInfo(CVantorActor* character) {
    if (!gShowMotionInfo || gRenderer->isShadowMode()) return;
    const CVector top(0, character->getLocalBox().max.y, 0);
    int32_t point[3];
    top.toFixed(point);
    SRenderVertex vertex{};
    const uint32_t clip = transformObjectPoint(&vertex, point);
    if ((clip & kClipBehind) || vertex.z <= 0) return;
    const int x = (vertex.screenX >> 16) - 35;
    const int y = (vertex.screenY >> 16) - 33;
    char line[128];
    drawString2D(character->name, x, y);
    const SMotion* motion = getCurrentMotion();
    if (desiredState >= 0 && desiredState != motion->state)
        std::snprintf(line, sizeof line, "%s -> %s", getCurrentStateName(),
                      motionList->stateNames[desiredState]);
    else
        std::snprintf(line, sizeof line, "%s", getCurrentStateName());
    drawString2D(line, x, y + 11);
    std::snprintf(line, sizeof line, "%s : %5.2f", motion->name, static_cast<double>(curFrameNumber));
    drawString2D(line, x, y + 22);
}
