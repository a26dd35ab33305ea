/*
 * Neither function touches the settings object, so loading changes no value and saving adds no
 * key.
 */
#include "core/seams/sound_settings.h"

void loadSoundSettings(CIniFile&) {}
void saveSoundSettings(CIniFile&) {}
