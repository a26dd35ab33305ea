/*
 * Answers the event list's calls in one of two ways. Calls without a subsystem behind them send a
 * trace line to the debug output and return a neutral value, if they return one, while the sound
 * playback calls go to the sound layer or to gSound. Sounds that need special start settings set
 * them between pushSfxOptions and popSfxOptions, so that the settings apply to that one start.
 */
#include "core/seams/event_seams.h"

#include "core/sound/sound.h"
#include "platform/system.h"
#include "sound/sndmain.h"

#include <cstdio>

namespace {
void trace(const char* what) {
    char line[160];
    // Text beyond 151 characters is cut and the newline lost with it: 160 bytes less 7 for the
    // prefix, 1 for the newline and 1 for the terminator.
    std::snprintf(line, sizeof line, "[seam] %s\n", what);
    platform::debugOutput(line);
}
} // namespace

CVantorActor* seamEventSetFindActor(const char*) {
    trace("event list: set find actor");
    return nullptr;
}
int seamEventCameraExists(const char*) {
    trace("event list: camera exists");
    return 0;
}
const char* seamEventCurrentCameraName() {
    trace("event list: current camera name");
    // The answer is null, not an empty string, so callers must test it before using it as text.
    return nullptr;
}
const char* seamEventCurrentSetFileName() {
    trace("event list: current set file name");
    return nullptr;
}
void seamEventSetCameraAmbient(const char*, float) {
    trace("event list: set camera ambient");
}
void seamEventSetGroupAmbient(int, float) {
    trace("event list: set group ambient");
}
int seamEventSpotLight(const char*, int* filterCount) {
    trace("event list: spot light");
    *filterCount = 0;
    // Reports the light as missing. The filter count is written even so, which means filterCount
    // must point to a valid int.
    return -1;
}
void seamEventAdvanceLightFilter(const char*) {
    trace("event list: advance light filter");
}
void seamEventSetLightFilterFrame(const char*, int) {
    trace("event list: set light filter frame");
}
void seamEventSetSunlight(const CVector&, float) {
    trace("event list: set sunlight");
}
void seamEventSwitchCamera(const char*, float) {
    trace("event list: switch camera");
}
void seamEventMissionWarpHero(CVantorActor*) {
    trace("event list: mission warp hero");
}
int seamEventNetworkGame() {
    trace("event list: network game");
    return 0;
}
// The event list's sound calls go to the sound layer itself.
double seamEventSfxPosition(SfxHandle handle) {
    return getSfxPlaybackPos(handle, kSfxPosSeconds);
}
int seamEventSfxSampleName(SfxHandle handle, char* name, int size) {
    SampleInfo info;
    // The size is tested first, so a zero or negative one never reaches the size_t conversion
    // below, where -1 would become a huge length. On failure name is left unwritten.
    if (size <= 0 || !getSfxSampleInfo(handle, &info)) return 0;
    // Long names are cut and still terminated: a size of 8 keeps 7 characters.
    std::snprintf(name, size_t(size), "%s", info.name);
    return 1;
}
// Starts the sample at a position given in seconds. The start is the argument of popSfxOptions, so
// it runs before the pop, while the position and flag set above it are still in force.
SfxHandle seamEventRestartSample(const char* sampleName, double position) {
    pushSfxOptions();
    setNextSfxStartPos(position, kSfxPosSeconds);
    setNextSfxFlagBits(kSfxFlagFlat);
    return popSfxOptions(startSfx(sampleName));
}
int seamEventSoundChannelEnabled(int channel) {
    return isSfxChannelEnabled(channel);
}
SfxHandle seamEventPlaySfx(const char* sound, int channel) {
    pushSfxOptions();
    // Set after the push and before the play call, so the channel applies to this sound.
    setNextSfxChannel(channel);
    return popSfxOptions(gSound.playSfx2D(nullptr, sound));
}
void seamEventSetSfxVolume(SfxHandle handle, float volume) {
    setSfxVol(handle, volume);
}
void seamEventFadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) {
    fadeSfx(handle, volume, seconds, stopAtEnd);
}
void seamEventStopSfx(SfxHandle handle) {
    killSfx(handle);
}
void seamEventFadeAmbientSound(float volume, float seconds) {
    gSound.fadeAmbientSound(volume, seconds);
}
void seamEventStopActorSound(CVantorActor*) {
    trace("event list: stop actor sound");
}
void seamEventReleaseGrabs(CVantorActor*) {
    trace("event list: release grabs");
}
int seamEventDeathState(CVantorActor*) {
    trace("event list: death state");
    return 0;
}
void seamEventHurtCharacter(CVantorActor*, int, float) {
    trace("event list: hurt character");
}
void seamEventKillCharacter(CVantorActor*, int, const CVector*, float) {
    trace("event list: kill character");
}
int seamEventCharacterHasHand(CVantorActor*, int) {
    trace("event list: character has hand");
    return 0;
}
CVantorActor* seamEventHeldActor(CVantorActor*, int) {
    trace("event list: held actor");
    return nullptr;
}
void seamEventReleaseHand(CVantorActor*, int) {
    trace("event list: release hand");
}
void seamEventBeginCarry(CVantorActor*, CVantorActor*, int, const CVector&, const CVector&) {
    trace("event list: begin carry");
}
int seamEventGetActorBool(CVantorActor*, int) {
    trace("event list: get actor bool");
    return 0;
}
void seamEventSetActorBool(CVantorActor*, int, int) {
    trace("event list: set actor bool");
}
int seamEventGasMaskState(CVantorActor*) {
    trace("event list: gas mask state");
    return 0;
}
