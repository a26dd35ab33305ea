// Seams of the event list's languages: one function for each call into a subsystem that is not built
// yet. Each prints a "[seam]" trace line and answers neutrally (no actor, false, 0); the issue that
// builds the subsystem replaces the call in core/event/game_event_context.cpp and removes it here.
//
// Still missing:
//   sets: the current set's actor list, cameras (names, current camera, ambient levels, forced camera),
//     spot lights and their filters, the set's file name, the sunlight, the camera shake
//   heroes and the mission: the mission's hero warp
//   network: whether a network game runs
//   sound: the push and chain sounds of deleted actors (the sound calls above it are the sound layer's,
//     made through these functions until the event context calls them by name)
//   characters: death state, hurt, kill, hands and carrying, grabs, the spectral and invulnerable
//     flags
//   heroes and inventory: gadgets, drawn weapon, gas mask, items, keys, item classes
//   props and puzzles: broken glass, puzzle screens
//   effects: explosions, gore reset
#pragma once

#include "core/math/vector.h"
#include "sound/sfx_handle.h"

class CVantorActor;

// Sets.
CVantorActor* seamEventSetFindActor(const char* name);
int seamEventCameraExists(const char* camera);
const char* seamEventCurrentCameraName();
const char* seamEventCurrentSetFileName();
void seamEventSetCameraAmbient(const char* camera, float level);
void seamEventSetGroupAmbient(int group, float level);
// -1 missing, 0 without its engine light, 1 present.
int seamEventSpotLight(const char* light, int* filterCount);
void seamEventAdvanceLightFilter(const char* light);
void seamEventSetLightFilterFrame(const char* light, int frame);
void seamEventSetSunlight(const CVector& direction, float intensity);
void seamEventSwitchCamera(const char* camera, float seconds);

// Heroes, the mission, the network.
void seamEventMissionWarpHero(CVantorActor* hero);
int seamEventNetworkGame();

// Sound.
double seamEventSfxPosition(SfxHandle handle);
int seamEventSfxSampleName(SfxHandle handle, char* name, int size);
SfxHandle seamEventRestartSample(const char* sampleName, double position);
int seamEventSoundChannelEnabled(int channel);
SfxHandle seamEventPlaySfx(const char* sound, int channel);
void seamEventSetSfxVolume(SfxHandle handle, float volume);
void seamEventFadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd);
void seamEventStopSfx(SfxHandle handle);
void seamEventFadeAmbientSound(float volume, float seconds);
void seamEventStopActorSound(CVantorActor* actor); // a deleted CChain's sound

// Characters.
void seamEventReleaseGrabs(CVantorActor* character);
int seamEventDeathState(CVantorActor* character);
void seamEventHurtCharacter(CVantorActor* character, int damageType, float amount);
void seamEventKillCharacter(CVantorActor* character, int deathType, const CVector* vector, float angle);
int seamEventCharacterHasHand(CVantorActor* character, int hand);
CVantorActor* seamEventHeldActor(CVantorActor* character, int hand);
void seamEventReleaseHand(CVantorActor* character, int hand);
void seamEventBeginCarry(CVantorActor* character, CVantorActor* item, int hand, const CVector& offset,
                         const CVector& orient);
int seamEventGetActorBool(CVantorActor* actor, int row);
void seamEventSetActorBool(CVantorActor* actor, int row, int value);

// Heroes and inventory.
int seamEventGasMaskState(CVantorActor* hero);

// Props and puzzles.
int seamEventIsGlassBroken(CVantorActor* glass);
int seamEventPuzzleExists(const char* name);
void seamEventActivatePuzzle(const char* name);
int seamEventAnyPuzzleOpen();

// Field notes.
// -1 missing, else 0..6 (2..4 are tasks).
