// Seams of the mission script: one function for each call into a subsystem that is not built yet.
// Each prints a "[seam]" trace line and answers neutrally (nothing found, done, 0); the issue that
// builds the subsystem replaces the call in core/script/game_script_context.cpp and removes it here.
#pragma once

#include "sound/sfx_handle.h"

class CVantorActor;
class CVector;

void seamScriptCancelCameraHold();
void seamScriptEnableCamera(const char* camera, int enabled);
void seamScriptEnableCameraGroup(int group, int enabled);
int seamScriptSetCameraGroup(const char* pattern, int group);
void seamScriptAddLightFilter(const char* light, const char* file, float value);
void seamScriptLookAt(CVantorActor* character, CVantorActor* target);
int seamScriptSetGesture(CVantorActor* character, const char* gesture);
void seamScriptSetEyes(CVantorActor* character, int left, int right, float seconds);
void seamScriptSetMouth(CVantorActor* character, int frame, float seconds);
void seamScriptSetPhantomEyes(CVantorActor* character, int active, float sizeFrom, float sizeTo,
                              float seconds, float red, float green, float blue);
int seamScriptModelPartIndex(CVantorActor* character, const char* part);
void seamScriptDismember(CVantorActor* character, unsigned partMask, const CVector* throwVelocity);
CVantorActor* seamScriptTriggerActor(CVantorActor* trigger);
void seamScriptSetHealthBarMode(CVantorActor* character, int mode);
void seamScriptSetHealthFraction(CVantorActor* character, float fraction);
void seamScriptSetWeaponDrawn(CVantorActor* hero, int drawn);
void seamScriptSetHeroButton(CVantorActor* hero, int button, int value);
void seamScriptSetHeroTask(CVantorActor* hero, int task);
void seamScriptSetVictim(CVantorActor* enemy, CVantorActor* victim, int disable);
void seamScriptSetAIState(CVantorActor* enemy, const char* state);
void seamScriptSetAnimation(CVantorActor* enemy, const char* state);
void seamScriptResetInitialPos(CVantorActor* enemy);
void seamScriptSetEnemyFade(CVantorActor* enemy, float from, float to, float seconds);
void seamScriptStartEnemyFade(CVantorActor* enemy);
void seamScriptAttachToPlatform(CVantorActor* actor, CVantorActor* platform);
void seamScriptMovePlatform(CVantorActor* platform, float position, float rate);
