// The recording device: a platform capture read in 50 ms blocks, handed out in the caller's format.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio.h"
#include "sound/sound_local.h"
#include "sound/wave_devices.h"
#include "support/message/message.h"

// The row number is also the bit number in the `offered` mask and the value kept in row_, and
// table order settles the last ties, so moving a row changes all three.
const SRecordingFormat kRecordingFormats[12] = {{8, 1, 11025}, {16, 1, 11025}, {8, 2, 11025}, {16, 2, 11025},
                                                {8, 1, 22050}, {16, 1, 22050}, {8, 2, 22050}, {16, 2, 22050},
                                                {8, 1, 44100}, {16, 1, 44100}, {8, 2, 44100}, {16, 2, 44100}};

// Lowest penalty wins; a rate or depth below the wanted one costs 2, one above it 1. For 8-bit
// mono at 16000 with every row offered, row 0 (11025) scores 2 while rows 4 (22050) and 8 (44100)
// score 1; 22050 is nearer, so the answer is 4.
int chooseRecordingFormat(int bits, int channels, int rate, unsigned offered) {
    int best = -1, bestPenalty = 0;
    for (int row = 0; row < 12; ++row) {
        if (!(offered & (1u << row))) continue;
        const SRecordingFormat& f = kRecordingFormats[row];
        int penalty = 0;
        if (f.bits < bits) penalty += 2;
        if (f.bits > bits) penalty += 1;
        if (f.rate > rate) penalty += 1;
        if (f.rate < rate) penalty += 2;
        if (f.channels > channels) penalty += 2;
        if (f.channels < channels) penalty += 3;
        // Equal penalties: the rate nearer the wanted one, then table order.
        if (best < 0 || penalty < bestPenalty ||
            (penalty == bestPenalty &&
             std::abs(f.rate - rate) < std::abs(kRecordingFormats[best].rate - rate)))
            best = row, bestPenalty = penalty;
    }
    return best;
}

int64_t convertSourceFrames(int srcRate, int dstRate, int frames) {
    if (frames <= 0 || srcRate <= 0 || dstRate <= 0) return 0;
    // The last output frame reads the highest source index, and + 1 turns that index into a count:
    // 4 frames from 22050 to 11025 read indices 0, 2, 4 and 6, hence 7.
    return int64_t(frames - 1) * srcRate / dstRate + 1;
}

namespace {
bool validFormat(int bits, int channels, int rate) {
    return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate > 0;
}

int read16(const uint8_t* p) {
    // Joined byte by byte, low byte first, so `p` needs no alignment; the int16_t cast restores
    // the sign.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
void write16(uint8_t* p, int v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// One output sample from the source frame: channel `c`, or both channels folded into one (c < 0).
int sampleOf(const uint8_t* frame, int srcBits, int c, int dstBits) {
    if (srcBits == 8) {
        const int a = frame[c < 0 ? 0 : c], b = c < 0 ? frame[1] : 0;
        if (dstBits == 8) return c < 0 ? (a + b) / 2 : a;
        // Widening keeps the unsigned form: the midpoint 128 becomes 32768, and write16 stores the
        // low 16 bits. Folding multiplies the sum by 128, which is the average times 256.
        return c < 0 ? (a + b) * 128 : a * 256;
    }
    const int l = read16(frame + 2 * (c < 0 ? 0 : c)), r = c < 0 ? read16(frame + 2) : 0;
    // 512 is 2 for the average times 256 for dropping the low byte.
    if (dstBits == 8) return c < 0 ? (l + r) / 512 : (uint16_t(l) >> 8);
    return c < 0 ? (l + r) / 2 : l;
}
} // namespace

void convertSampleFormat(int srcBits, int srcChannels, int srcRate, int srcSigned, const void* src,
                         int dstBits, int dstChannels, int dstRate, int dstSigned, void* dst, int frames) {
    if (!validFormat(srcBits, srcChannels, srcRate) || !validFormat(dstBits, dstChannels, dstRate) ||
        frames <= 0)
        return;
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    const int srcFrame = srcBits / 8 * srcChannels, dstFrame = dstBits / 8 * dstChannels;
    // A difference in sign form alone still takes this path, because the flip below works on the
    // copied output.
    if (srcBits == dstBits && srcChannels == dstChannels && srcRate == dstRate) {
        std::memcpy(out, in, size_t(frames) * size_t(dstFrame));
    } else {
        for (int i = 0; i < frames; ++i) {
            const uint8_t* frame = in + (int64_t(i) * srcRate / dstRate) * srcFrame;
            uint8_t* o = out + int64_t(i) * dstFrame;
            for (int c = 0; c < dstChannels; ++c) {
                // Stereo to mono folds both channels (-1); mono to stereo reads channel 0 for both
                // outputs.
                const int from = srcChannels == dstChannels ? c : (srcChannels == 2 ? -1 : 0);
                const int v = sampleOf(frame, srcBits, from, dstBits);
                if (dstBits == 8)
                    o[c] = uint8_t(v);
                else
                    write16(o + 2 * c, v);
            }
        }
    }
    // Subtracting 128 modulo 256 from a sample's top byte moves its zero point between the two
    // forms: 0x80 becomes 0x00 and back. For 16-bit samples the loop starts at byte 1, the high
    // one, and steps by 2.
    if ((srcSigned != 0) != (dstSigned != 0)) {
        const int step = dstBits / 8;
        for (int64_t i = step - 1; i < int64_t(frames) * dstFrame; i += step)
            out[i] = uint8_t(out[i] - 128);
    }
}

WavInDevice::~WavInDevice() {
    platform::closeAudio(stream_);
}

// The caller owns the returned object. No capture is opened yet; setMode does that.
WavInDevice* WavInDevice::open(int device) {
    SRecordingDeviceInfo info;
    if (!getDeviceInfo(device, &info)) return nullptr;
    return new WavInDevice(device);
}

int WavInDevice::getDeviceInfo(int device, SRecordingDeviceInfo* info) {
    const std::vector<std::string> names = platform::audioCaptureDevices();
    if (device < 0 || device >= int(names.size())) return 0;
    *info = SRecordingDeviceInfo();
    std::snprintf(info->name, sizeof info->name, "%s%s", translateMessage("WavIn: "),
                  names[size_t(device)].c_str());
    info->kind = 0;
    info->index = device;
    return 1;
}

// Clearing stream_ and row_ makes start and poll refuse until setMode succeeds again.
int WavInDevice::close() {
    stop();
    platform::closeAudio(stream_);
    stream_ = nullptr;
    row_ = -1;
    block_.clear();
    return 1;
}

// The backend converts, so every row of the table is offered; a row whose open fails is dropped.
int WavInDevice::setMode(int bits, int channels, int rate, int isSigned) {
    if (!close()) return 0;
    wantBits_ = bits, wantChannels_ = channels, wantRate_ = rate, wantSigned_ = isSigned;
    unsigned offered = 0xFFF;
    for (;;) {
        const int row = chooseRecordingFormat(bits, channels, rate, offered);
        if (row < 0) {
            soundLog("WavInDevice::setMode - Can't set any recording modes!");
            return 0;
        }
        const SRecordingFormat& f = kRecordingFormats[row];
        // Integer division rounds the 50 ms down: 551 frames at 11025, 2205 at 44100.
        blockSamples_ = f.rate / 20;
        blocks_ = std::min(20, 2 * f.rate / blockSamples_);
        stream_ = platform::openAudioCapture(device_, {f.bits, f.channels, f.rate});
        if (stream_) {
            row_ = row;
            block_.assign(size_t(blockSamples_) * size_t(f.bits / 8 * f.channels), 0);
            return 1;
        }
        // Each failed open removes one row, so the loop ends after at most 12 tries, when
        // chooseRecordingFormat answers -1.
        offered &= ~(1u << row);
    }
}

// Marking the block as used up makes the first poll fetch a fresh one, and clearing the stream
// drops what was captured before the start.
int WavInDevice::start() {
    if (!stream_) return 0;
    platform::clearAudio(stream_);
    haveBlock_ = true; // the last block, read to its end
    readOffset_ = blockSamples_;
    started_ = true;
    return 1;
}

// The stream stays open, so start can resume without another setMode.
int WavInDevice::stop() {
    if (stream_) platform::clearAudio(stream_);
    started_ = false;
    return 1;
}

// Does not wait for audio: it returns the frames written so far, possibly 0, once no whole block
// is queued, and -1 when not started or when a read fails.
int WavInDevice::poll(void* buffer, int frames) {
    if (!started_ || !stream_ || row_ < 0) return -1;
    const SRecordingFormat& f = kRecordingFormats[row_];
    const int frameBytes = f.bits / 8 * f.channels;
    const int wantFrameBytes = wantBits_ / 8 * wantChannels_;
    auto* out = static_cast<uint8_t*>(buffer);
    int delivered = 0;
    for (;;) {
        if (haveBlock_ && readOffset_ < blockSamples_) {
            // Counts the output frames left in the block, rounded down. From 2205 device frames at
            // 44100 to 11025 that is 551, which moves readOffset_ by 2204; the one frame left is
            // too short for an output frame and is dropped when the next block overwrites it.
            int available = int(int64_t(blockSamples_ - readOffset_) * wantRate_ / f.rate);
            available = std::min(available, frames - delivered);
            if (available > 0) {
                convertSampleFormat(f.bits, f.channels, f.rate, f.bits == 16,
                                    block_.data() + readOffset_ * frameBytes, wantBits_, wantChannels_,
                                    wantRate_, wantSigned_, out + int64_t(delivered) * wantFrameBytes,
                                    available);
                readOffset_ += int(int64_t(available) * f.rate / wantRate_);
                delivered += available;
            }
        }
        // Tested before dequeuing, so a satisfied request leaves the next block in the capture.
        if (delivered >= frames) return delivered;
        // The next block is done once the capture holds a whole one.
        if (platform::queuedAudioBytes(stream_) < block_.size()) return delivered;
        if (platform::dequeueAudio(stream_, block_.data(), block_.size()) != block_.size()) {
            soundLog("WavInDevice::poll - queueWavInBuffer failed");
            return -1;
        }
        haveBlock_ = true;
        readOffset_ = 0;
    }
}
