/*
 * Shows passing terrain by moving the camera instead of the ground: the scroll offset grows with
 * frame time, and drawing subtracts it from the camera's z. Loading and releasing set the active
 * flag that drawing and the velocity test.
 */
#include "core/set/train_ground.h"

#include "core/ground/ground.h"
#include "engine/render/renderer.h"

STrainGround gTrainGround;

void initTrainGround() {
    gTrainGround.scrollOffset = 0;
    gGround.init();
    gGround.load("junk.jnk");
    gTrainGround.trainGroundActive = 1;
}

void clearTrainGround() {
    gGround.release();
    gTrainGround.trainGroundActive = 0;
}

void scrollTrainGround(int32_t frameTicks) {
    // The product needs 64 bits, as it outgrows 32 past 85,217 ticks (1.3 s). A frame of 1024
    // ticks adds 1024 * 25200 >> 16 = 393 units.
    gTrainGround.scrollOffset +=
        static_cast<int32_t>((static_cast<int64_t>(frameTicks) * kTrainGroundSpeed) >> 16);
    if (gTrainGround.scrollOffset > kTrainGroundWrap) gTrainGround.scrollOffset -= kTrainGroundWrap;
}

CVector trainGroundVelocity() {
    if (!gTrainGround.trainGroundActive) return {0.0f, 0.0f, 0.0f};
    return {0.0f, 0.0f, static_cast<float>(kTrainGroundSpeed) / 256.0f};
}

void drawTrainGround(int) {
    if (!gTrainGround.trainGroundActive) return;
    int32_t camera[3];
    gRenderer->getCameraPositionFixed(camera);
    const CVector c = gRenderer->getCameraPosition();
    const int32_t x = kTrainGroundEyeX + static_cast<int32_t>(c.x * 256);
    const int32_t y = gGround.getHeight(0, kTrainGroundEyeX) + static_cast<int32_t>(c.y * 256);
    const int32_t z = static_cast<int32_t>(c.z * 256) - gTrainGround.scrollOffset;
    gRenderer->setCameraPositionFixed(x, y, z);
    gGround.render();
    gRenderer->setCameraPositionFixed(camera[0], camera[1], camera[2]);
}
