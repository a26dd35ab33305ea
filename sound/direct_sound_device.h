// The output device of the kind that may mix voices itself, over the platform's mixing audio library.
// Here it streams the software mix: 8 blocks queued on one source, refilled as they play. Also the
// conversions of volumes, balances and frequencies such a device takes, and the error texts.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_device.h"

namespace platform {
struct MixingDevice;
}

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

    bool runThread = true; // tests poll the core themselves
    int blockSamples() const { return blockSamples_; }
    // The sound thread's period in seconds: half a block.
    float threadPeriod() const { return float(blockSamples_) / float(rate_) * 0.5f; }

  private:
    explicit DirectSoundDevice(platform::MixingDevice* device) : device_(device) {}
    int fillBlock();

    platform::MixingDevice* device_;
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
