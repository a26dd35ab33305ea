/*
 * Answers the sound layer's questions from the global game, set and event list, and gives neutral
 * constants for the rest. Nothing is cached, so each answer follows those globals as they stand at
 * the call, including a set that is not there.
 */
#include "core/seams/sound_world_seam.h"

#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "core/sound/sound_world.h"

namespace {
class CGameSoundWorld : public CSoundWorld {
  public:
    const char* setName() override { return ""; }
    int isTrainSet() override { return 0; }
    float waterValue() override { return 0; }
    int currentCameraIndex() override { return 0; }
    int roomTypeAt(const CVector&) override { return 0; }
    float ceilingHeight(const CVector& point) override {
        // Without a set the ceiling is put at 1e10, in effect absent.
        return gSet ? gSet->getCeilingHeight(point) : 1e10f;
    }
    bool gridBlocks(const CVector& from, const CVector& to) override {
        if (!gSet) return false;
        // The trace state belongs to the set and is shared, so it is pushed before the change and
        // popped after the ray; without the pop, later traces would also ignore actors.
        gSet->pushRaytraceState();
        gSet->resetRaytraceState();
        gSet->ignoreAllActors();
        const float fraction = gSet->traceRay(from, to);
        gSet->popRaytraceState();
        // A fraction below 1 means the ray stopped short of its end: 0.4 counts as blocked,
        // exactly 1 as clear.
        return fraction < 1.0f;
    }
    float frameTime() override { return gGame.frameTime; }
    bool headViewActive() override { return gGame.headView != 0; }
    bool headViewEye(CVector*, float*) override { return false; }
    bool cameraView(CVector*, float*) override { return false; }
    void screenSize(int* width, int* height) override {
        *width = gGame.gamePIXX;
        *height = gGame.gamePIXY;
    }
    bool cameraPointAt(int, int, CVector*) override { return false; }
    void restartEventSounds() override { gEventList.restartSfx(); }
    void* setSource() override { return gSet; }
};
} // namespace

CSoundWorld* seamGameSoundWorld() {
    static CGameSoundWorld world;
    return &world;
}
