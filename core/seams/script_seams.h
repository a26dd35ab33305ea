// Seams of the mission script: one function for each call into a subsystem that is not built yet.
// Each prints a "[seam]" trace line and answers neutrally (nothing found, done, 0); the issue that
// builds the subsystem replaces the call in core/script/game_script_context.cpp and removes it here.
#pragma once

#include "sound/sfx_handle.h"

class CVantorActor;

void seamScriptCancelCameraHold();
void seamScriptEnableCamera(const char* camera, int enabled);
void seamScriptEnableCameraGroup(int group, int enabled);
int seamScriptSetCameraGroup(const char* pattern, int group);
void seamScriptAddLightFilter(const char* light, const char* file, float value);
void seamScriptSetWeaponDrawn(CVantorActor* hero, int drawn);
void seamScriptSetHeroButton(CVantorActor* hero, int button, int value);
