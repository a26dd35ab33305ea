// The sound core as the rest of the program sees it: start options and handles of playing sounds,
// channels, listener and mute, sample descriptions and the cache, output and recording control, the
// sound lock and the sound thread. Main thread unless a function says otherwise.
#pragma once

#include <cstdint>

#include "sound/sfx_handle.h"

class CIniFile;

constexpr int kSfxVoices = 64;
constexpr int kSfxChannels = 32;
constexpr int kSfxOptionStackDepth = 8;
constexpr int kMaxSampleSegments = 5;
constexpr int kMaxEars = 8;
constexpr float kSpeedOfSound = 1116.4f; // world units (feet) per second

// Option flag bit 0: played flat, without position, distance or Doppler.
constexpr int kSfxFlagFlat = 1;

// Units of a play position.
enum SfxPosUnit { kSfxPosSamples = 0, kSfxPosSeconds = 1, kSfxPosFraction = 2 };

// The settings of the next sound start; a voice keeps its own copy while it plays.
struct SfxOptions {
    int32_t channel = 0;
    double pos[3] = {0, 0, 0};
    const void* posPtr = nullptr; // followed position: three floats (kind 1) or doubles (kind 2)
    int32_t posKind = 0;
    float vel[3] = {0, 0, 0};
    const void* velPtr = nullptr;
    int32_t velKind = 0;
    float volume = 1.0f;
    float frequency = 1.0f;
    float startDelay = -1.0f; // seconds; -1 derives the delay from the distance
    void* userData[2] = {nullptr, nullptr};
    int32_t flags = 0;
    double startPos = 0; // in a voice: the play position in samples, negative once ended
    int32_t startPosUnit = 0;
};

// The description of a sample: from its file header and its ".sfx" and ".klp" companions.
struct SampleInfo {
    SampleInfo(); // cleared; distances 20, 5, 10000 over the distance factor; plays once

    char name[256];
    int32_t format;   // 0 PCM, 1 MPEG audio (as 16-bit PCM), 2 4-bit ADPCM
    int32_t bits;     // 8 or 16 (4 for ADPCM)
    int32_t channels; // 1 or 2
    int32_t rate;     // frames per second
    int32_t length;   // frames; -1 while unknown
    float refDist, minDist, maxDist;
    void* data;
    int32_t segmentCount;
    int32_t segmentEnd[kMaxSampleSegments];    // -1 stands for the length
    int32_t segmentTarget[kMaxSampleSegments]; // -1 ends the sound

    // 0 plays once, 1 a plain loop, 2 anything else.
    int getLoopKind() const;
    // Converts between the units of SfxPosUnit; fractions need a known length (fatal otherwise).
    double cvtPlaybackPos(double value, int from, int to) const;
    // The value wrapped into the sample (modulo for a loop, clamped otherwise), in the same unit.
    double wrapPlaybackPos(double value, int unit) const;
    int bytesOfFrames(int frames) const { return int((int64_t(frames) * bits * channels + 7) / 8); }
};

// Option stack and next-sound settings: all act on the current entry.
void pushSfxOptions();
int popSfxOptions(int value);
void resetSfxOptions();
void setNextSfxChannel(int channel);
void setNextSfxPos(double x, double y, double z);
void setNextSfxPosPtrFloat(const float* position);
void setNextSfxPosPtrDouble(const double* position);
void setNextSfxVel(float x, float y, float z);
void setNextSfxVelPtrFloat(const float* velocity);
void setNextSfxVelPtrDouble(const double* velocity);
void setNextSfxVol(float volume);
void setNextSfxFreq(float frequency);
void setNextSfxDelay(float seconds);
void setNextSfxUserData(int index, void* data);
void setNextSfxFlags(int flags);
void setNextSfxFlagBits(int mask);
void clearNextSfxFlagBits(int mask);
void setNextSfxStartPos(double position, int unit);
const SfxOptions& currentSfxOptions();

// Starting: a file name inside "sound", extension included. 0 when nothing started.
SfxHandle startSfx(const char* name);
SfxHandle startSfx2D(const char* name);
SfxHandle startSfxAt(const char* name, double x, double y, double z);
SfxHandle startSfxAtPtrFloat(const char* name, const float* position);
SfxHandle startSfxAtPtrDouble(const char* name, const double* position);

// Operations on a playing sound: 1 done, 0 when the handle names no live voice.
int isSfxPlaying(SfxHandle handle);
int killSfx(SfxHandle handle);
int fadeSfx(SfxHandle handle, float target, float seconds, int killAtEnd);
int setSfxPos(SfxHandle handle, double x, double y, double z);
int setSfxPosPtrFloat(SfxHandle handle, const float* position);
int setSfxPosPtrDouble(SfxHandle handle, const double* position);
int setSfxVel(SfxHandle handle, float x, float y, float z);
int setSfxVelPtrFloat(SfxHandle handle, const float* velocity);
int setSfxVelPtrDouble(SfxHandle handle, const double* velocity);
int setSfxVol(SfxHandle handle, float volume);
int setSfxFreq(SfxHandle handle, float frequency);
int setSfxUserData(SfxHandle handle, int index, void* data);
int setSfxDebug(SfxHandle handle, int on);
int getSfxSampleInfo(SfxHandle handle, SampleInfo* info);
double getSfxPlaybackPos(SfxHandle handle, int unit); // -1.0 for a dead handle
int getSfxOptions(SfxHandle handle, SfxOptions* options);

void killAllSfx();
SfxHandle getFirstSfxHandle();
SfxHandle getNextSfxHandle(SfxHandle handle);
int getNumActiveSfx();
// One line per live voice; `size` bytes at most (cut at a line).
void describeActiveSfx(char* buffer, int size);
// Debug text of options: the name, then the fields that `mask` selects (1 channel, 2 position,
// 4 velocity, 8 volume, 0x10 frequency, 0x20 delay). `size` bytes at most.
void formatSfxOptions(char* text, int size, const char* name, const SfxOptions& options, int mask);

// Channels (0..31).
void setSfxChannelVol(int channel, float volume);
float getSfxChannelVol(int channel);
void enableSfxChannel(int channel, int on);
int isSfxChannelEnabled(int channel);
void setNumberOfSfxChannels(int count);
int getNumberOfSfxChannels();

// Listener: position (world units), orientation rows right, up, front; velocity in units a second.
void setListenerPos(double x, double y, double z);
void setListenerOrientation(const float matrix[9]);
void setListenerVel(float x, float y, float z);
void setSoundDistanceFactor(float feetPerUnit);
int isNearListener(double x, double y, double z, float radius);

int isSoundMuted();
void muteSound(int on);

// Samples and the cache.
int getSampleInfo(SampleInfo* info); // info->name filled in; 1 with the description, 0 when missing
void getSampleCacheStats(int* usedEntries, int* usedBytes, int* idleEntries, int* idleBytes, int* freeEntries,
                         int* budgetLeft);
int createSample(const SampleInfo& info); // a caller-filled entry; 1 done
void* lockSampleByName(const char* name, int start, int count);
void unlockSampleByName(const char* name);
int preloadSample(const char* name);
void killSfxOfSample(const char* name);
void freeSample(const char* name);
void flushSampleCache();
void setSoundMemory(int size, int budget);

// The sound lock: nests for the thread that holds it. Any thread.
void lockSound();
void unlockSound();
// How often the calling thread holds the lock (0 when it does not).
int soundLockDepth();

// Output.
int startSound();
int stopSound();
int isSoundActive();
int setSoundOutputMode(int bits, int channels, int rate);
void getSoundOutputMode(int* bits, int* channels, int* rate);
int getSoundOutputBits();
int getSoundOutputChannels();
int getSoundOutputHz();
int setSoundOutputBits(int bits);
int setSoundOutputChannels(int channels);
int setSoundOutputHz(int rate);
void setMaxSwSoundLatency(float seconds);
float getMaxSwSoundLatency();
void setSoundReverb(float volume, float decayTime, float damping);
// One mix pass: the device is fed and the streams refilled. Skipped when the lock stays taken for
// three thread periods; nothing before sound has started. Sound thread (or the main thread, which the
// menu backdrop does).
void pollSound();
int startSoundThread(float periodSeconds);
int killSoundThread();
int isSoundThreadRunning();

// Devices.
struct SSoundDeviceInfo {
    char name[256] = {};
    int32_t kind = 0;  // 0 block output, 1 a device that can mix voices itself
    int32_t index = 0; // number within its kind
    int32_t hwLevel = 0;
    int32_t reserved = 0;
    int32_t primary = 0;
    int32_t emulated = 0;
};
struct SRecordingDeviceInfo {
    char name[256] = {};
    int32_t kind = 0;
    int32_t index = 0;
};
int getNumSoundDevices();
void getSoundDeviceInfo(int index, SSoundDeviceInfo* info);
void selectSoundDevice(int index);
int getSelectedSoundDevice();
int openSoundDevice();
int closeSoundDevice();
int isSoundDeviceOpen();
int getHwSoundMixingLevel();
void enableHwSoundMixing(int value);
int isHwSoundMixingEnabled();

int getNumRecordingDevices();
void getRecordingDeviceInfo(int index, SRecordingDeviceInfo* info);
void selectRecordingDevice(int index);
int getSelectedRecordingDevice();
int openRecordingDevice();
int closeRecordingDevice();
int isRecordingDeviceOpen();
int setRecordingFormat(int bits, int channels, int rate, int isSigned);
void getRecordingFormat(int* bits, int* channels, int* rate, int* isSigned);
int startRecording();
int readRecording(void* buffer, int frames); // frames delivered, -1 when not recording
int stopRecording();
int isRecordingActive();

void setSoundDefaults();
// Stops and closes everything; safe at any time and on any thread (the fatal path calls it).
void shutdownSound();
void loadSoundSettings(CIniFile& ini);
void saveSoundSettings(CIniFile& ini);

// "SOUND: " and the text to the debugger output.
void soundLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Levels of the newest mix block, for the options menu's display. Main thread.
float getOutputSpectrumLevel(int channel, float lowHz, float highHz);
void getOutputLevel(int channel, float* peak, float* mean);

// Radix-2 transforms (n a power of two).
void fftInPlace(const float* re, const float* im, float* outRe, float* outIm, int n);
void fftReal(const float* in, int n, float* outRe, float* outIm);

// The CD-audio facility: there is no CD drive here, so each call logs its failure and answers 0.
int openCdAudio();
int playCdTrack(int track, float startSeconds);
int stopCdAudio();
