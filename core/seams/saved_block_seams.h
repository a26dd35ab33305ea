// Saved-game and mission blocks of subsystems not built yet (gore, effect pools, set state, field notes)
// and the mission's calls into the caches and the set: each writes and reads nothing and traces "[seam]",
// so the rows and version gates around them stand. Each subsystem's issue replaces its pair.
#pragma once

class CInStream;
class COutStream;

void seamGoreReset();
int seamGoreSave(COutStream* stream); // 1 written
void seamGoreLoad(CInStream* stream);
void seamEffectsReset();
int seamEffectsSave(COutStream* stream);
void seamEffectsLoad(CInStream* stream);
int seamSetStateSave(COutStream* stream);
void seamSetStateLoad(CInStream* stream);
int seamFieldNotesSave(COutStream* stream);
void seamFieldNotesLoad(CInStream* stream);
void seamFieldNotesReset();
void seamMissionFlushCaches();
void seamMissionSetActorListsChanged();
// The set frame's switch to another set of the mission: load its description file, rebuild its actor
// lists, tell the actors and the mouse controls.
void seamMissionSwitchSet(const char* setFileName);
