#include "core/seams/script_seams.h"

#include "platform/system.h"

#include <cstdio>

namespace {
void trace(const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "[seam] script: %s\n", what);
    platform::debugOutput(line);
}
} // namespace

void seamScriptCancelCameraHold() {
    trace("director: cancel camera hold");
}
void seamScriptEnableCamera(const char*, int) {
    trace("set: enable camera");
}
void seamScriptEnableCameraGroup(int, int) {
    trace("set: enable camera group");
}
int seamScriptSetCameraGroup(const char*, int) {
    trace("set: camera group by pattern");
    return 0;
}
void seamScriptAddLightFilter(const char*, const char*, float) {
    trace("set: add light filter");
}
void seamScriptLookAt(CVantorActor*, CVantorActor*) {
    trace("character: look at");
}
int seamScriptSetGesture(CVantorActor*, const char*) {
    trace("character: gesture");
    return 0;
}
void seamScriptSetEyes(CVantorActor*, int, int, float) {
    trace("character: eyes");
}
void seamScriptSetMouth(CVantorActor*, int, float) {
    trace("character: mouth");
}
void seamScriptSetPhantomEyes(CVantorActor*, int, float, float, float, float, float, float) {
    trace("character: phantom eyes");
}
int seamScriptModelPartIndex(CVantorActor*, const char*) {
    trace("model: part index");
    return -1;
}
void seamScriptDismember(CVantorActor*, unsigned, const CVector*) {
    trace("character: dismember");
}
CVantorActor* seamScriptTriggerActor(CVantorActor*) {
    trace("trigger: last actor");
    return nullptr;
}
void seamScriptSetHealthBarMode(CVantorActor*, int) {
    trace("character: health bar mode");
}
void seamScriptSetHealthFraction(CVantorActor*, float) {
    trace("character: health");
}
void seamScriptSetWeaponDrawn(CVantorActor*, int) {
    trace("hero: weapon drawn");
}
void seamScriptSetHeroButton(CVantorActor*, int, int) {
    trace("hero: control button");
}
void seamScriptSetHeroTask(CVantorActor*, int) {
    trace("hero: task");
}
void seamScriptSetVictim(CVantorActor*, CVantorActor*, int) {
    trace("enemy: victim");
}
void seamScriptSetAIState(CVantorActor*, const char*) {
    trace("enemy: AI state");
}
void seamScriptSetAnimation(CVantorActor*, const char*) {
    trace("enemy: animation state");
}
void seamScriptResetInitialPos(CVantorActor*) {
    trace("enemy: initial position");
}
void seamScriptSetEnemyFade(CVantorActor*, float, float, float) {
    trace("enemy: fade");
}
void seamScriptStartEnemyFade(CVantorActor*) {
    trace("enemy: start fade");
}
void seamScriptAttachToPlatform(CVantorActor*, CVantorActor*) {
    trace("platform: attach");
}
void seamScriptMovePlatform(CVantorActor*, float, float) {
    trace("platform: move");
}
