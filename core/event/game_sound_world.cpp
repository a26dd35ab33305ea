// The game's world as the sound layer reads it: the loaded set, its current camera, the game object and the
// event list's remembered sounds. Lent to the sound layer at start-up.
#include "core/sound/sound_world.h"

#include "core/base/game_state.h"
#include "core/camera/flashlight.h"
#include "core/event/event_list.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "core/set/water.h"

namespace {

// Rows right, up and front: the view's matrix applied to the unit axes.
void viewRows(const CMatrix& orientation, float rows[9]) {
    const CVector axes[3] = {orientation.transform(CVector(1.0f, 0.0f, 0.0f)),
                             orientation.transform(CVector(0.0f, 1.0f, 0.0f)),
                             orientation.transform(CVector(0.0f, 0.0f, 1.0f))};
    for (int i = 0; i < 3; ++i) {
        rows[i * 3] = axes[i].x;
        rows[i * 3 + 1] = axes[i].y;
        rows[i * 3 + 2] = axes[i].z;
    }
}

class CGameSoundWorld : public CSoundWorld {
  public:
    // The set is named by its geometry ("castle...", "NDUN..." families).
    const char* setName() override { return gSet->geometryName; }
    int isTrainSet() override { return gSet->trainGroundOn; }
    float waterValue() override { return gWater.visibleArea; }
    int currentCameraIndex() override { return gSet->currentCamera; }
    int roomTypeAt(const CVector& point) override { return gSet->getRoomTypeAt(point); }
    float ceilingHeight(const CVector& point) override { return gSet->getCeilingHeight(point); }
    bool gridBlocks(const CVector& from, const CVector& to) override {
        gSet->pushRaytraceState();
        gSet->resetRaytraceState();
        gSet->ignoreAllActors();
        const float fraction = gSet->traceRay(from, to);
        gSet->popRaytraceState();
        return fraction < 1.0f;
    }
    float frameTime() override { return gGameState->frameTime; }
    bool headViewActive() override { return gGameState->headView != 0; }
    // The head view looks from the flashlight light the set aims from the hero's head.
    bool headViewEye(CVector* position, float rows[9]) override {
        *position = gFlashlightLight.position;
        viewRows(gFlashlightLight.orientation, rows);
        return true;
    }
    bool cameraView(CVector* position, float rows[9]) override {
        const C3DSCamera* camera = gSet->currentCameraRecord();
        if (!camera) return false;
        CMatrix orientation;
        orientation.fromEulerAngles(camera->angles);
        *position = camera->position;
        viewRows(orientation, rows);
        return true;
    }
    void screenSize(int* width, int* height) override {
        *width = gGameState->gamePIXX;
        *height = gGameState->gamePIXY;
    }
    bool cameraPointAt(int x, int y, CVector* world) override {
        if (gSet->currentCamera < 0) return false;
        SFixedPoint screen = gSetViewCamera.getScreenPoint(x, y);
        if (screen.z == 0x7FFFFFFF) return false; // no depth: the background
        screen.z = screen.z - 768 < 1 ? 1 : screen.z - 768;
        const SFixedPoint point = gSetViewCamera.screenToWorld(screen);
        *world = CVector(point.x / 256.0f, point.y / 256.0f, point.z / 256.0f);
        return true;
    }
    void restartEventSounds() override { gEventList.restartSfx(); }
    void* setSource() override { return gSet; }
};

CGameSoundWorld gGameSoundWorld;
[[maybe_unused]] const bool gGameSoundWorldLent = (setGameSoundWorld(&gGameSoundWorld), true);

} // namespace
