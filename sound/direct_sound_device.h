// The output device of the kind that may mix voices itself, over the platform's mixing audio library.
// At hardware level 0 it streams the software mix: 8 blocks queued on one source, refilled as they
// play. At level 1 every voice is a source of the library at the volume, balance and frequency the core
// computed; at level 2 the library also places each voice in 3D round its listener (distances and
// Doppler) and the reverb applies. The hardware acceleration setting picks the level: 0 streams, 1
// mixes voices, 2 and more place them. Also the conversions of volumes, balances and frequencies such a
// device takes, and the error texts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mixing_audio.h"
#include "sound/sound_device.h"

class DirectSoundDevice : public SoundDevice {
  public:
    ~DirectSoundDevice() override;
    static DirectSoundDevice* open(int index);
    // Name "DirectSound: " and the device's; kind 1; the default device is the primary one. 1 or 0.
    static int getDeviceInfo(int index, SSoundDeviceInfo* info);
    // Frames of a block at a latency and rate: an eighth of the latency, rounded up to 16.
    static int blockSamplesFor(float latency, int rate);

    int close() override;
    int start() override;
    int stop() override;
    int setOutputFormat(int bits, int channels, int rate, int* blockSize) override;
    int poll() override;

    // Hardware mixing (levels 1 and 2).
    int getHwMixingLevel() override { return level_; }
    void commit3D() override;
    void setListenerPos(double x, double y, double z) override;
    void setListenerOrientation(const float matrix[9]) override;
    void setListenerVel(float x, float y, float z) override;
    void setDistanceFactor(float feetPerUnit) override;
    void setReverb(float volume, float decayTime, float damping) override;
    int allocateSample(const SampleInfo& info) override;
    void freeSample(int handle) override;
    void* lockSample(int handle, int first, int frames) override;
    void unlockSample(int handle) override;
    int allocateSfx(int sample) override;
    int setSfxPos(SfxSlot& voice, int mask) override;
    double getSfxPlaybackPos(SfxSlot& voice) override;
    int startSfx(SfxSlot& voice) override;
    void killSfx(SfxSlot& voice) override;
    int isSfxPlaying(SfxSlot& voice) override;

    static constexpr int kSamples = 64, kVoices = 30;
    // Test access: the library's voice of a hardware voice handle (0 when free), its sample handle,
    // and the source state last sent.
    unsigned voiceSource(int handle) const;
    int voiceSample(int handle) const;
    const platform::MixingVoiceState* voiceState(int handle) const;

    bool runThread = true; // tests poll the core themselves
    int blockSamples() const { return blockSamples_; }
    // The sound thread's period in seconds: half a block.
    float threadPeriod() const { return float(blockSamples_) / float(rate_) * 0.5f; }

  private:
    explicit DirectSoundDevice(platform::MixingDevice* device, int level) : device_(device), level_(level) {}
    int fillBlock();
    void releaseVoices();
    int validVoice(const SfxSlot& voice) const;
    int makeStreamVoice(int handle, int ringFrame);
    void feedStream(int handle);

    struct HwSample {
        unsigned buffer = 0; // 0: free
        int firstVoice = 0;
        int frameBytes = 0;
        int bytes = 0;
        std::vector<uint8_t> data; // what the library holds
        platform::AudioFormat format;
        bool streamed = false; // its voices are fed block by block from `data`
        bool locked = false;
        int lockStart = 0, lockEnd = 0;
    };
    struct HwVoice {
        unsigned source = 0; // 0: free
        int sample = 0;
        int prev = 0, next = 0;
        int lastVolume = 0, lastBalance = 0, lastFrequency = -1, lastMode = -1;
        platform::MixingVoiceState state;
        // A streamed sample's voice plays blocks copied from the sample's ring: the ring frame of its
        // oldest queued block and of the next block to queue.
        bool stream = false, started = false;
        int basePos = 0, ringPos = 0;
    };
    HwSample samples_[kSamples + 1];
    HwVoice voices_[kVoices + 1];
    double listenerPos_[3] = {0, 0, 0};
    float listenerOrientation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float listenerVel_[3] = {0, 0, 0};
    bool reverb_ = false;

    platform::MixingDevice* device_;
    int level_ = 0;
    int bits_ = 0, channels_ = 0, rate_ = 0;
    int blockSamples_ = 0;
    bool streamOpen_ = false;
    std::vector<uint8_t> block_;
};

// Hundredths of a decibel of a volume: -10000 at or below 0, 0 at or above 1, else 2000 x log10 v
// rounded down.
int volumeToHundredthsDb(float volume);
// The balance of two ear gains in hundredths of a decibel (positive: toward ear 1), -10000..10000.
int balanceHundredthsDb(float gain0, float gain1);
// A frequency in Hz truncated and limited to 100..100000.
int clampFrequency(double hz);
// The name and description of a result code of the original sound interface.
const char* dsErrorText(uint32_t code);
// "DirectSux: Unable to %s.  (%s)" through soundLog.
void logDsError(const char* step, const char* text);
