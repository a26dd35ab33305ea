/*
 * Runs one device of the platform's mixing library and, at level 0, keeps a queue of eight mixed
 * blocks playing on it. The level is fixed when the device is opened. At level 0 setOutputFormat
 * must succeed before start, because it sizes the block and opens the stream that start and poll
 * refuse to work without. start fills the queue before it plays, then poll, from the sound thread
 * or the caller, takes back played blocks and mixes new ones. Above level 0 there is no block
 * stream, and poll feeds the streamed voices instead. stop keeps the samples, and close frees
 * them.
 */
#include "sound/direct_sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/mixing_audio.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"

namespace {
constexpr int kBlocks = 8;
}

int volumeToHundredthsDb(float volume) {
    // The negated test also catches NaN, which would otherwise reach the logarithm and the
    // conversion to int.
    if (!(volume > 0)) return -10000;
    if (volume >= 1) return 0;
    // 868.589 is 2000 / ln 10, so the natural logarithm comes out in hundredths of a decibel: 0.5
    // gives -602.06, rounded down to -603.
    return std::clamp(int(std::floor(868.589 * std::log(double(volume)))), -10000, 0);
}

int balanceHundredthsDb(float gain0, float gain1) {
    // Silent ears are handled before the division, so neither a zero divisor nor the logarithm of
    // zero occurs. Two silent ears count as centred. Gains 1 and 0.5 give -603, toward ear 0.
    if (gain0 <= 0 && gain1 <= 0) return 0;
    if (gain0 <= 0) return 10000;
    if (gain1 <= 0) return -10000;
    return std::clamp(int(std::floor(868.589 * std::log(double(gain1) / double(gain0)))), -10000, 10000);
}

int clampFrequency(double hz) {
    // NaN ends up at 100 here. Both limits are tested before the cast, since converting a double
    // outside the range of int is undefined.
    if (!(hz > 100)) return 100;
    if (hz >= 100000) return 100000;
    return int(hz);
}

const char* dsErrorText(uint32_t code) {
    struct Entry {
        uint32_t code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {0x00000000, "DS_OK: The request completed successfully."},
        {0x8878000A, "DSERR_ALLOCATED: The request failed because resources, such as a priority level, were "
                     "already in use by another caller."},
        {0x88780082, "DSERR_ALREADYINITIALIZED: The object is already initialized."},
        {0x88780064, "DSERR_BADFORMAT: The specified wave format is not supported."},
        {0x88780096, "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored."},
        {0x8878001E,
         "DSERR_CONTROLUNAVAIL: The buffer control (volume, pan, and so on) requested by the caller "
         "is not available."},
        {0x80004005, "DSERR_GENERIC: An undetermined error occurred inside the DirectSound subsystem."},
        {0x88780032, "DSERR_INVALIDCALL: This function is not valid for the current state of this object."},
        {0x80070057, "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function."},
        {0x80040110, "DSERR_NOAGGREGATION: The object does not support aggregation."},
        {0x88780078, "DSERR_NODRIVER: No sound driver is available for use."},
        {0x80004002, "DSERR_NOINTERFACE: The requested COM interface is not available."},
        {0x887800A0,
         "DSERR_OTHERAPPHASPRIO: Another application has a higher priority level, preventing this "
         "call from succeeding."},
        {0x8007000E, "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient memory to "
                     "complete the caller's request."},
        {0x88780046, "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for the "
                     "function to succeed."},
        {0x887800AA,
         "DSERR_UNINITIALIZED: The IDirectSound::Initialize method has not been called or has not "
         "been called successfully before other methods were called."},
        {0x80004001, "DSERR_UNSUPPORTED: The function called is not supported at this time."},
    };
    // The texts are string literals, so the caller may keep the pointer and must not free it.
    for (const Entry& e : kTexts)
        if (e.code == code) return e.text;
    return "DSERR_ELIFINO: Unknown error status code.";
}

void logDsError(const char* step, const char* text) {
    soundLog("DirectSux: Unable to %s.  (%s)", step, text);
}

DirectSoundDevice::~DirectSoundDevice() {
    platform::closeMixingDevice(device_);
}

DirectSoundDevice* DirectSoundDevice::open(int index) {
    SSoundDeviceInfo info;
    // Checks the index before the device is opened and supplies the highest level allowed below.
    if (!getDeviceInfo(index, &info)) return nullptr;
    std::string error;
    platform::MixingDevice* device = platform::openMixingDevice(index, &error);
    if (!device) {
        logDsError("create DirectSound object", error.c_str());
        return nullptr;
    }
    // A setting of 3 becomes level 2, and a negative one becomes 0. The new object takes over the
    // library device and closes it in its destructor; the caller owns the object.
    return new DirectSoundDevice(device, std::clamp(isHwSoundMixingEnabled(), 0, info.hwLevel));
}

int DirectSoundDevice::getDeviceInfo(int index, SSoundDeviceInfo* info) {
    const std::vector<std::string> names = platform::mixingAudioDevices();
    if (index < 0 || index >= int(names.size())) return 0;
    *info = SSoundDeviceInfo();
    // A name too long for the field is cut off but still terminated.
    std::snprintf(info->name, sizeof info->name, "DirectSound: %s", names[size_t(index)].c_str());
    info->kind = 1;
    info->index = index;
    info->hwLevel = 2; // the library mixes sources and places them round its listener
    info->primary = index == 0;
    info->emulated = 0;
    return 1;
}

int DirectSoundDevice::blockSamplesFor(float latency, int rate) {
    // 0.1 s at 44100 Hz gives 4410 / 8 = 551 frames, which the next line rounds up to 560.
    const int samples = int(latency * float(rate) / float(kBlocks));
    return (samples + 15) / 16 * 16;
}

int DirectSoundDevice::setOutputFormat(int bits, int channels, int rate, int* blockSize) {
    platform::closeBlockStream(device_);
    // Stays false until the new stream is open, so after a failure start and poll return 0 at
    // level 0.
    streamOpen_ = false;
    bits_ = bits, channels_ = channels, rate_ = rate;
    if (level_ > 0) {
        // The library mixes at its own format; voices keep their samples' formats.
        *blockSize = 0;
        return 1;
    }
    blockSamples_ = blockSamplesFor(gMaxSwLatency, rate);
    // The size is in bytes: 560 frames of 16-bit stereo take 2240.
    block_.assign(size_t(bits / 8) * size_t(blockSamples_) * size_t(channels), 0);
    std::string error;
    if (!platform::openBlockStream(device_, {bits, channels, rate}, kBlocks, &error)) {
        logDsError("Create the secondary buffer", error.c_str());
        return 0;
    }
    streamOpen_ = true;
    *blockSize = blockSamples_;
    return 1;
}

// Mixes the next block into a free buffer.
int DirectSoundDevice::fillBlock() {
    mixBlockOrSilence(block_.data(), bits_, channels_, rate_, blockSamples_);
    std::string error;
    if (!platform::queueBlock(device_, block_.data(), block_.size(), &error)) {
        logDsError("Lock secondary buffer", error.c_str());
        return 0;
    }
    return 1;
}

int DirectSoundDevice::start() {
    // Voices feed themselves from the library, so a slow thread is enough: 0.1 s against the 0.4 s
    // a streamed voice keeps queued.
    if (level_ > 0) return runThread ? startSoundThread(0.1f) : 1;
    if (!streamOpen_) return 0;
    std::string error;
    platform::stopBlockStream(device_);
    for (int i = 0; i < kBlocks; ++i)
        if (!fillBlock()) {
            stop();
            return 0;
        }
    // Playing begins once all eight blocks are queued, so the first poll has the whole latency as
    // its margin.
    if (!platform::playBlockStream(device_, &error)) {
        logDsError("Play the secondary buffer", error.c_str());
        stop();
        return 0;
    }
    // Without the thread the caller has to call poll often enough itself.
    if (!runThread) return 1;
    return startSoundThread(threadPeriod());
}

// The block being played and seven more stay queued. A source that ran dry (a stalled thread) has
// played silence since; it starts again with fresh blocks, never repeating old ones.
int DirectSoundDevice::poll() {
    if (level_ > 0) {
        SfxSlot::pollSfx();
        for (int h = 1; h <= kVoices; ++h)
            if (voices_[h].source && voices_[h].stream && voices_[h].started) feedStream(h);
        return 1;
    }
    if (!streamOpen_) return 0;
    // Played blocks are taken back first, which makes room for the loop below to refill.
    platform::takePlayedBlocks(device_);
    while (platform::queuedBlocks(device_) < kBlocks)
        if (!fillBlock()) return 0;
    std::string error;
    if (!platform::playBlockStream(device_, &error)) {
        logDsError("Play the secondary buffer", error.c_str());
        return 0;
    }
    return 1;
}

int DirectSoundDevice::stop() {
    std::string error;
    int ok = 1;
    if (streamOpen_ && !platform::stopBlockStream(device_, &error)) {
        logDsError("Stop secondary sound buffer", error.c_str());
        ok = 0;
    }
    releaseVoices();
    // killSoundThread stands left of the && so that it runs even when stopping the stream failed.
    return killSoundThread() && ok;
}

int DirectSoundDevice::close() {
    // The result is kept rather than acted on, so samples and stream are released even if stopping
    // failed. freeSample ignores free handles, which lets the loop cover the whole table.
    const int stopped = stop();
    for (int h = 1; h <= kSamples; ++h)
        freeSample(h);
    platform::closeBlockStream(device_);
    streamOpen_ = false;
    return stopped;
}
