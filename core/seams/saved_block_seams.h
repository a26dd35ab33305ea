// Saved-game and mission blocks of subsystems not built yet (effect pools) and the mission's calls
// into the set at play: each writes and reads nothing and
// traces "[seam]", so the rows and version gates around them stand. Each subsystem's issue replaces its pair.
#pragma once

class CInStream;
class COutStream;

void seamEffectsReset(); // gFire.reset()
int seamEffectsSave(COutStream* stream);
void seamEffectsLoad(CInStream* stream);
// The set's actor class lists (characters, enemies, targets, way points), rebuilt from its actor list.
void seamMissionSetActorListsChanged();
// The set's switch to another set of the mission at play: load its description file (with the loading
// screen and the world grid).
void seamMissionSwitchSet(const char* setFileName);
