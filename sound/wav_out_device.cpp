// The block output device: four blocks of the software mix kept queued on a platform audio output.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"
#include "support/message/message.h"

namespace {
// Splits the latency into blocks, sets how many start queues, and is the level poll refills to.
constexpr int kBlocks = 4;
}

WavOutDevice::~WavOutDevice() {
    platform::closeAudio(stream_);
}

// The caller owns the result; the platform output is opened only by setOutputFormat.
WavOutDevice* WavOutDevice::open(int device) {
    SSoundDeviceInfo info;
    if (!getDeviceInfo(device, &info)) return nullptr;
    return new WavOutDevice(device);
}

int WavOutDevice::getDeviceInfo(int device, SSoundDeviceInfo* info) {
    const std::vector<std::string> names = platform::audioOutputDevices();
    if (device < 0 || device >= int(names.size())) return 0;
    *info = SSoundDeviceInfo();
    std::snprintf(info->name, sizeof info->name, "%s%s", translateMessage("WavOutWrite: "),
                  names[size_t(device)].c_str());
    info->kind = 0;
    info->index = device;
    info->hwLevel = 0;
    return 1;
}

// At 0.1 s and 44100 a quarter is 1102.5 frames, cut to 1102 and then rounded up to 1104.
int WavOutDevice::blockSamplesFor(float latency, int rate) {
    const int samples = int(latency * float(rate) / float(kBlocks));
    return (samples + 15) / 16 * 16;
}

// stop comes first so that the sound thread is told to end before the stream and block_ go away.
// Both are released even when stop reports failure, which is still returned.
int WavOutDevice::close() {
    const int stopped = stop();
    platform::closeAudio(stream_);
    stream_ = nullptr;
    block_.clear();
    return stopped;
}

// `blockSize` is written only on success; after a failed open stream_ is null, so start and poll
// refuse.
int WavOutDevice::setOutputFormat(int bits, int channels, int rate, int* blockSize) {
    if (!close()) return 0;
    bits_ = bits, channels_ = channels, rate_ = rate;
    blockSamples_ = blockSamplesFor(gMaxSwLatency, rate);
    block_.assign(size_t(bits / 8) * size_t(blockSamples_) * size_t(channels), 0);
    std::string error;
    stream_ = platform::openAudioOutput(device_, {bits, channels, rate}, &error);
    if (!stream_) {
        soundLog("waveOutOpen failed (%s)", error.c_str());
        return 0;
    }
    *blockSize = blockSamples_;
    return 1;
}

void mixBlockOrSilence(uint8_t* block, int bits, int channels, int rate, int frames) {
    const int bytesPerSample = bits / 8;
    generateSilence(block, bits, frames * channels);
    void* outputs[kMaxEars];
    // Each ear gets a pointer to its first sample and shares one stride: in 16-bit stereo ear 1
    // starts at byte 2 and both advance by 4.
    for (int c = 0; c < channels && c < kMaxEars; ++c)
        outputs[c] = block + c * bytesPerSample;
    pollSfx(outputs, bits, channels, rate, frames, bytesPerSample * channels);
}

// Mixes the next block and queues it.
int WavOutDevice::sendBlock() {
    mixBlockOrSilence(block_.data(), bits_, channels_, rate_, blockSamples_);
    // block_ is mixed over by the next call, so this relies on queueAudio being done with the
    // bytes when it returns.
    if (!platform::queueAudio(stream_, block_.data(), block_.size())) {
        soundLog("waveOutWrite failed!");
        return 0;
    }
    return 1;
}

// All the blocks are queued before the thread starts, so the two do not mix at once. With
// 1104-frame blocks at 44100 the thread's period is about 8 ms against 100 ms queued.
int WavOutDevice::start() {
    if (!stream_) return 0;
    platform::clearAudio(stream_);
    for (int i = 0; i < kBlocks; ++i)
        if (!sendBlock()) {
            stop();
            return 0;
        }
    if (!runThread) return 1;
    return startSoundThread(threadPeriod());
}

// A stalled thread lets the output run dry: it then plays silence, and the next pass queues all four
// blocks anew from where the mix stands.
int WavOutDevice::poll() {
    if (!stream_ || block_.empty()) {
        soundLog("WavOutDevice::poll - NULL pointer??");
        return 0;
    }
    // At three blocks or fewer there is room for a whole one, so the queue never grows past four.
    // The loop count also bounds one pass if the output drains meanwhile.
    const size_t full = block_.size() * (kBlocks - 1);
    for (int i = 0; i < kBlocks && platform::queuedAudioBytes(stream_) <= full; ++i)
        if (!sendBlock()) {
            soundLog("WavOutDevice::poll - sendWavOutBuffer failed");
            return 0;
        }
    return 1;
}

int WavOutDevice::stop() {
    if (stream_) platform::clearAudio(stream_);
    return killSoundThread();
}
