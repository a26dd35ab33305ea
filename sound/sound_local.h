// Internals of the sound core shared by its modules and the output devices: the sample cache entries,
// the voices, the mixer's entry points and the module state. Everything here needs the sound lock
// unless it says otherwise.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/sndmain.h"
#include "support/stream/stream.h"

class CMP3Decoder;
class SoundDevice;
class RecordingDevice;

constexpr int kSampleCacheEntries = 64;
constexpr int kWholeSampleLimit = 0x200000; // bytes; larger files are streamed
constexpr int kDefaultSoundBudget = 4194304;
constexpr int kHwStreamBatchBytes = 15360;
constexpr int kMaxSampleRate = 384000;

// Change mask bits of a voice (what a hardware voice still has to receive).
constexpr int kChangePos = 0x2;
constexpr int kChangeVel = 0x4;
constexpr int kChangeVol = 0x8;
constexpr int kChangeFreq = 0x10;
constexpr int kChangeMode = 0x40;
constexpr int kChangeDistances = 0x80;
constexpr int kChangePlayPos = 0x100;
constexpr int kChangeOrientation = 0x20000000;
constexpr int kChangeStartPending = 0x40000000;

struct SfxSample {
    SampleInfo info;
    int32_t refCount = 0;
    int32_t hwSample = 0;
    int32_t callerFilled = 0;
    int32_t owner = -1; // voice that streams this entry, -1 when held whole
    int32_t bufferLength = 0;
    int32_t bufferBytes = 0;
    int32_t readPos = 0;
    int32_t nextLoadPos = 0;
    std::unique_ptr<CMP3Decoder> decoder;
    int32_t dataOffset = 0;
    CInStreamFile wavFile;
    int32_t lockStart = 0, lockLength = 0;
    // The size of sound\<name> when loadSample read it, -1 for a sample made in memory: a start of a cached
    // sample decides whole or stream by it without looking at the disk again.
    int64_t fileSize = -1;

    bool isIdle() const { return refCount == 0 && callerFilled == 0 && lockLength == 0; }
    bool isStream() const { return owner >= 0; }
    void freeMemory();
    void* lock(int start, int count);
    void unlock();
    void seek(int sourceFrame, int bufferFrame);
    int pollStream(float keepAhead, float fillTo);
};

struct SfxSlot {
    SfxOptions options;
    int32_t hwVoice = 0;
    int32_t generation = 0;
    SfxSample* sample = nullptr;
    float effFreq = 1.0f;
    float earDist[kMaxEars] = {};
    float earGain[kMaxEars] = {};
    int32_t earDelay[kMaxEars] = {};
    int32_t prevEarDelay[kMaxEars] = {};
    float refDist = 0, minDist = 0, maxDist = 0;
    float fadeTarget = 0;
    float fadeTimeLeft = -1;
    float fadeKill = 0;
    int32_t trace = 0;
    double lastBufferPos = 0;
    int32_t loopSegment = 0;
    int32_t changeMask = 0;
    // Output frames an explicitly delayed start still waits, unmixed.
    int32_t waitFrames = 0;

    bool isLive() const { return sample && generation != 0; }
    bool isFlat() const { return (options.flags & kSfxFlagFlat) != 0; }
    int slotIndex() const;
    int compute(float seconds);
    void kill();
    void seek();
    void updatePlaybackPos(double bufferPos);
    int pollHwPosition();
    int pollHwHandle();
    // Mixes the voice into the current block: `outputs` are the channels' block starts.
    void mix(float* const* outputs, int length, int channels, int rate);
    static void pollSfx();
};

// Listener state, kept by the start-options module.
struct SListener {
    double pos[3] = {0, 0, 0};
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float vel[3] = {0, 0, 0};
    float distanceFactor = 1.0f;
    float inverseDistanceFactor = 1.0f;
    int changeBits = 0;
};

extern SfxSlot gSfxSlots[kSfxVoices];
extern SfxSample gSampleCache[kSampleCacheEntries];
extern SListener gListener;
extern float gChannelVolume[kSfxChannels];
extern int gChannelEnabled[kSfxChannels];
extern double gEarPos[kMaxEars][3];
extern int gSoundMemoryBudget;

// Module state of the system control.
extern SoundDevice* gSoundDevice;
extern int gHwMixingLevel;
extern int gOutputBits, gOutputChannels, gOutputRate;
extern float gMaxSwLatency;

// Sample cache and files.
// The entry holding the named sample whole (loaded or made in memory), none when it is not cached.
SfxSample* findCachedSample(const char* name);
SfxSample* loadSample(const char* name);
SfxSample* openSampleStream(const char* name, int owner);
// The stream's first byte is the file's first byte; offset in: where "RIFF" stands, out: the data.
// The file's size bounds every chunk. 1 with the description, 0 after a "WAV file is invalid" report.
int readWavHeader(CInStream& stream, int64_t fileSize, int* offset, SampleInfo* info);
void readSampleParams(SampleInfo* info);
// The checked core of readSampleParams: `sfx` is the ".sfx" text (none when absent), `klp` whether a
// non-empty ".klp" exists. Errors in the text are fatal, named after sfxName.
void readSampleParamsFrom(SampleInfo* info, CInStream* sfx, const char* sfxName, bool klp);
int allocateHwSample(SfxSample* entry);
int freeSoundMemory(int extraBytes);
void pollStreams(int flag);
void freeAllSamples();

// Voices.
void updateEarPositions();
int sfxHandleToSlot(SfxHandle handle, bool lock);

// Mixer.
void allocMixBuffers(int deviceBlock, int blocks);
void freeMixBuffers();
void clearMixBuffers();
void pollSfx(void* const* outputs, int bits, int channels, int rate, int count, int stride);
void convertMixBufToOutput(const float* values, void* out, int bits, int count, int stride);
void generateSilence(void* buffer, int bits, int samples);
int mixBlockLength();

// System control.
void applyHwSoundUpdates();
// Developer traces of the voices: the console on the main thread, the debugger output elsewhere.
void soundTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Seconds of the program clock (any thread).
double soundClockSeconds();

// Test hooks: where "SOUND: " lines and voice traces go besides their usual place (null: nowhere).
using SoundTextHook = void (*)(const char* text);
void setSoundLogHook(SoundTextHook hook);
void setSoundTraceHook(SoundTextHook hook);
// Tests only: every voice and cache entry freed, the lock released by the calling thread, devices
// deleted without being closed, options, channels, listener and settings at their start-up values.
void resetSoundForTests();
