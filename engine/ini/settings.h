// The program's settings: "system\morvale.ini" loaded into the game (which lends the list of its
// values) and a few globals at start-up, and written back at shut-down.
#pragma once

extern const char* const kSettingsFileName; // ".\system\morvale.ini"

// Settings held outside the game object (section Graphics).
extern int useDirect3D;
extern int useAGPFlag;
extern char rendererDLLPath[250];
extern int firstTimeFlag;
extern int particleDensity;
extern int currentBoard;

class CIniFile;
// Which values the file holds, in its order, from section Graphics on: `reading` loads them, otherwise
// saves. The game lends it at start-up (static initialisation); unset, nothing is read or written.
extern void (*gSettingsExchange)(CIniFile& ini, bool reading);

// A missing or read-only settings file is fatal ("Please copy Morvale to your hard drive").
void loadSettings();
// Writes every value back; values equal to the stored ones leave the file untouched.
void saveSettings();
