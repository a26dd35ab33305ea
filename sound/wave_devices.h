// The block output device over a platform audio output (software-mixed blocks only), the recording
// device over a platform capture, the recorder's sample converter, and the machine's device driver.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_device.h"

namespace platform {
struct AudioStream;
}

// Mixes the next `frames` frames of the software mix into an interleaved block; a block the mixer refuses
// (another format) stays silent, never holding an earlier block's samples. Sound lock held.
void mixBlockOrSilence(uint8_t* block, int bits, int channels, int rate, int frames);

// Keeps 4 blocks of the mix queued on its output; a block the output has played is mixed and queued again.
class WavOutDevice : public SoundDevice {
  public:
    explicit WavOutDevice(int device) : device_(device) {}
    ~WavOutDevice() override;
    // The device after checking that `device` can describe itself; null otherwise.
    static WavOutDevice* open(int device);
    // Name: the translated "WavOutWrite: " and the output's name; kind 0, hardware level 0. 1 or 0.
    static int getDeviceInfo(int device, SSoundDeviceInfo* info);
    // Frames of a block at a latency (seconds) and rate: a quarter of the latency, rounded up to 16.
    static int blockSamplesFor(float latency, int rate);

    int close() override;
    int start() override;
    int stop() override;
    int setOutputFormat(int bits, int channels, int rate, int* blockSize) override;
    int poll() override;

    // Tests poll the core themselves: start runs no sound thread.
    bool runThread = true;
    int blockSamples() const { return blockSamples_; }
    // The sound thread's period in seconds: a third of a block.
    float threadPeriod() const { return float(blockSamples_) / float(rate_) / 3.0f; }

  private:
    int sendBlock();

    int device_;
    platform::AudioStream* stream_ = nullptr;
    int bits_ = 0, channels_ = 0, rate_ = 0;
    int blockSamples_ = 0;
    std::vector<uint8_t> block_;
};

// Recording formats offered, in table order: bits, channels, rate.
struct SRecordingFormat {
    int bits, channels, rate;
};
extern const SRecordingFormat kRecordingFormats[12];
// The row of `offered` (a bit per row) closest to the wanted format by the penalty rule; -1 when none.
int chooseRecordingFormat(int bits, int channels, int rate, unsigned offered);

// Records into 50 ms blocks and hands them out converted to the wanted format.
class WavInDevice : public RecordingDevice {
  public:
    explicit WavInDevice(int device) : device_(device) {}
    ~WavInDevice() override;
    static WavInDevice* open(int device);
    // Name: the translated "WavIn: " and the capture's name; kind 0.
    static int getDeviceInfo(int device, SRecordingDeviceInfo* info);

    int close() override;
    int start() override;
    int stop() override;
    int setMode(int bits, int channels, int rate, int isSigned) override;
    int poll(void* buffer, int frames) override;

    // The device format in force (a row of kRecordingFormats), -1 before setMode succeeded.
    int formatRow() const { return row_; }
    int blockSamples() const { return blockSamples_; }

  private:
    int device_;
    platform::AudioStream* stream_ = nullptr;
    int wantBits_ = 8, wantChannels_ = 1, wantRate_ = 11025, wantSigned_ = 0;
    int row_ = -1;
    int blockSamples_ = 0, blocks_ = 0;
    bool started_ = false;
    std::vector<uint8_t> block_; // the current block, device format
    bool haveBlock_ = false;
    int readOffset_ = 0; // device frames
};

// Converts `frames` output frames: 8-bit samples are read as unsigned bytes and 16-bit ones as signed
// values; output frame i takes source frame floor(i x srcRate / dstRate); the sign form is flipped when
// exactly one side is signed. Formats other than 8 or 16 bits, 1 or 2 channels, positive rates: nothing.
void convertSampleFormat(int srcBits, int srcChannels, int srcRate, int srcSigned, const void* src,
                         int dstBits, int dstChannels, int dstRate, int dstSigned, void* dst, int frames);
// Source frames that converting `frames` frames reads.
int64_t convertSourceFrames(int srcRate, int dstRate, int frames);

// The machine's devices: the block outputs (0 the system default), the mixing library's, the recorders.
SoundDeviceDriver* machineSoundDeviceDriver();
