// Seam: the sound layer's [Sound] section of the settings file. Until the sound layer lands
// these read and write nothing; it takes them over.
#pragma once

class CIniFile;

void loadSoundSettings(CIniFile& ini);
void saveSoundSettings(CIniFile& ini);
