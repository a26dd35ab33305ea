// The game's sound layer (gSound): sound-effect strings turned into files of "sound" and played at a
// point, following a position or flat; the per-frame listener, wind, water, ambience and train noises;
// menu music; reverb presets. Main thread only.
//
// A sound-effect string: a name (to the first blank, "*" or "@"; at most 99 characters) in which
// "[lo,hi]" stands for one wildcard character ("?", two when hi > 9), "!" for the zone digit and "?" for
// any one character; ".wav" is appended to a name without "."; then "@volume" and "*pitch" options.
#pragma once

#include "core/math/vector.h"
#include "engine/toolkit/strlist.h"
#include "sound/sfx_handle.h"

constexpr int kMaxRandomWavs = 40;
constexpr int kNumReverbPresets = 27;
constexpr int kTrainNoises = 10;
constexpr int kSfxNameSize = 100; // 99 characters and the end

struct STrainNoise {
    float pos[3] = {0, 0, 0};
    SfxHandle handle = 0;
};

// The name part of a sound-effect string, ranges expanded and ".wav" appended; `rest` points after it.
// A bad range is fatal "Invalid sfx string: %s".
void parseSfxName(const char* string, char* name, int size, const char** rest);
// The options after the name: volume (default 1, at least 0) and pitch (default 1, above 0). Anything
// else is fatal "Invalid sfx string: %s" naming `whole`.
void parseSfxOptions(const char* rest, const char* whole, float* volume, float* pitch);

class CSound {
  public:
    CSound();

    // Each takes the source (the voice's user data 0) and answers the handle, 0 when nothing plays.
    SfxHandle playSfxAt(void* source, const char* string, const CVector& point);
    // `position` is the caller's and must live while the sound plays.
    SfxHandle playSfxFollow(void* source, const char* string, const CVector* position);
    SfxHandle playSfx2D(void* source, const char* string);
    SfxHandle playSfxAtDelayed(void* source, const char* string, const CVector& point, float delay);
    SfxHandle playSfxFollowDelayed(void* source, const char* string, const CVector* position, float delay);
    SfxHandle playSfx2DDelayed(void* source, const char* string, float delay);
    int isSfxPlaying(SfxHandle handle);
    int killSfx(SfxHandle handle);
    // Seconds of the sample the string names (name up to "@", "*" or a blank, taken as it stands);
    // -1 when it cannot be described.
    double getSfxLength(const char* string);
    // One file of the list matching the pattern (case-blind), chosen by the C library generator among
    // the first 40 matches; "" when none. `size` bytes of `out` at most.
    void findRandomWav(const char* pattern, char* out, int size);

    void init();
    void shutdown();
    void startGameSound();
    void stopGameSound();
    void process();
    void startMenuMusic();
    void stopAndFreeSamples();
    void setAmbientSound(const char* string);
    void fadeAmbientSound(float target, float seconds);

    int getNumReverbPresets() const { return kNumReverbPresets; }
    const char* getReverbPresetName(int index) const; // "????" outside 0..26
    void setReverbPreset(int index);
    void setReverb(float volume, float decayTime, float damping);
    // A pick list of the 27 names; 1 with the choice in `index`, 0 when cancelled.
    int pickReverbPreset(const char* title, int* index);
    void updateListener();

    // State the frame work leaves, for the options menu and tests.
    float openness() const { return openness_; }
    float windLevel() const { return windLevel_; }
    float waterLevel() const { return waterLevel_; }
    float ambientFactor() const { return ambientFactor_; }
    SfxHandle windHandle() const { return windHandle_; }
    SfxHandle waterHandle() const { return waterHandle_; }
    int isGameSoundOn() const { return gameSound_; }
    const CStrList& fileList() const { return files_; }
    void getReverb(float* volume, float* decayTime, float* damping) const;
    const char* trainWord() const { return trainWord_; }
    SfxHandle railNoiseHandle() const { return railHandle_; }
    SfxHandle trainExteriorHandle() const { return trainExtHandle_; }
    const STrainNoise& trainNoise(int i) const { return trainNoises_[i]; }
    // Tests: the file list made anew on the next init, and every state back to its start.
    void resetForTests();

  private:
    SfxHandle playSfxString(void* source, const char* string, float x, float y, float z,
                            const CVector* followed, int flags, float delay);
    void measureOpenness(const CVector& listener);
    void processTrain(float dt, const CVector& listener);

    CStrList files_;
    char ambientString_[256] = {};
    SfxHandle ambientHandle_ = 0;
    SfxHandle windHandle_ = 0, waterHandle_ = 0;
    float windLevel_ = 0, waterLevel_ = 0, openness_ = 0;
    float lastListener_[3] = {1e10f, 1e10f, 1e10f};
    float reverb_[3] = {0, 0, 0};
    float ambientFactor_ = 1.0f, ambientTarget_ = 1.0f, ambientTime_ = 0;
    int gameSound_ = 0;
    char trainWord_[4] = {};
    int trainCamera_ = -1;
    char railWord_[4] = {};
    SfxHandle railHandle_ = 0, trainExtHandle_ = 0;
    float clickVelocity_[3] = {0, 0, 0};
    float clickCountdown_ = 0;
    STrainNoise trainNoises_[kTrainNoises];
};

extern CSound gSound;
