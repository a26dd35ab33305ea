// The software mixer: per-channel float mix buffers of four blocks, one block mixed whenever the last was
// handed out, nearest-lower resampling, per-ear delays, conversion to the device's samples, and the
// level and spectrum read-outs. Nothing allocates while mixing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "sound/sound_device.h"

namespace {
constexpr int kMixBlocks = 4;
int gL = 0; // mix block length
float* gMix[kMaxEars] = {};
float* gScratch[kMaxEars] = {};
float* gSpecRe[kMaxEars] = {};
float* gSpecIm[kMaxEars] = {};
float* gSpecIn = nullptr;
int gMixChannels = 0;
int gPending = 0;
int gReadOffset = 0;
unsigned gBlockCounter = 0;
unsigned gSpecCounter[kMaxEars] = {};

float sampleValue(const uint8_t* d, int i) {
    return float(int(d[i]) - 128);
}
float sampleValue(const int16_t* d, int i) {
    return float(d[i]);
}

// count output samples from buffer position pos, stepping by step, into out[c] + offset.
template <typename T, int SourceChannels>
void mixRun(float* const* out, int channels, int offset, int count, double& pos, double step,
            const float* factor, const T* data, int lastFrame) {
    for (int j = 0; j < count; ++j) {
        const int frame = std::min(int(pos), lastFrame);
        for (int c = 0; c < channels; ++c) {
            const float v =
                SourceChannels == 1 ? sampleValue(data, frame) : sampleValue(data, frame * 2 + (c & 1));
            out[c][offset + j] += v * factor[c];
        }
        pos += step;
    }
}

// 16-bit source into two output channels, stepping in 32.32 fixed point.
template <int SourceChannels>
void mixRun16Stereo(float* const* out, int offset, int count, double& pos, double step, const float* factor,
                    const int16_t* data, int lastFrame) {
    constexpr double kOne = 4294967296.0;
    uint64_t p = uint64_t(pos * kOne);
    const uint64_t s = uint64_t(step * kOne);
    float* left = out[0] + offset;
    float* right = out[1] + offset;
    for (int j = 0; j < count; ++j) {
        const int frame = std::min(int(p >> 32), lastFrame);
        if (SourceChannels == 1) {
            const float v = data[frame];
            left[j] += v * factor[0];
            right[j] += v * factor[1];
        } else {
            left[j] += float(data[frame * 2]) * factor[0];
            right[j] += float(data[frame * 2 + 1]) * factor[1];
        }
        p += s;
    }
    pos = double(p) / kOne;
}

void* allocFloats(int count) {
    void* p = std::calloc(size_t(count), sizeof(float));
    if (!p) FATAL("allocMixBuffers - out of memory");
    return p;
}
} // namespace

int mixBlockLength() {
    return gL;
}

void freeMixBuffers() {
    for (int c = 0; c < kMaxEars; ++c) {
        std::free(gMix[c]);
        std::free(gScratch[c]);
        std::free(gSpecRe[c]);
        std::free(gSpecIm[c]);
        gMix[c] = gScratch[c] = gSpecRe[c] = gSpecIm[c] = nullptr;
    }
    std::free(gSpecIn);
    gSpecIn = nullptr;
    gL = gPending = gReadOffset = 0;
    gMixChannels = 0;
}

void allocMixBuffers(int deviceBlock, int blocks) {
    freeMixBuffers();
    int l = 1;
    while (l < deviceBlock && l < (1 << 24))
        l <<= 1;
    gMixChannels = std::clamp(gOutputChannels, 1, kMaxEars);
    for (int c = 0; c < gMixChannels; ++c) {
        gMix[c] = static_cast<float*>(allocFloats(std::max(blocks, kMixBlocks) * l));
        gScratch[c] = static_cast<float*>(allocFloats(l));
        gSpecRe[c] = static_cast<float*>(allocFloats(l));
        gSpecIm[c] = static_cast<float*>(allocFloats(l));
        gSpecCounter[c] = ~0u;
    }
    gSpecIn = static_cast<float*>(allocFloats(l));
    gL = l;
    gPending = gReadOffset = 0;
}

void clearMixBuffers() {
    for (int c = 0; c < gMixChannels; ++c)
        if (gMix[c]) std::memset(gMix[c], 0, sizeof(float) * size_t(kMixBlocks) * size_t(gL));
    gPending = gReadOffset = 0;
}

void convertMixBufToOutput(const float* values, void* out, int bits, int count, int stride) {
    auto* dest = static_cast<unsigned char*>(out);
    if (bits == 16) {
        for (int i = 0; i < count; ++i, dest += stride) {
            const float x = values[i];
            int16_t v;
            if (x <= -1.0f)
                v = -32767;
            else if (x >= 1.0f)
                v = 32767;
            else if (x == x)
                v = int16_t(std::lround(double(x) * 32766.0));
            else
                v = 0; // not a number: silence
            std::memcpy(dest, &v, 2);
        }
    } else if (bits == 8) {
        for (int i = 0; i < count; ++i, dest += stride) {
            const float x = values[i];
            if (x <= -1.0f)
                *dest = 0;
            else if (x >= 1.0f)
                *dest = 255;
            else if (x == x)
                *dest = static_cast<unsigned char>(std::lround(double(x) * 127.0 + 128.0));
            else
                *dest = 128;
        }
    } else {
        FATAL("convertMixBufToOutput - invalid bits: %d", bits);
    }
}

void generateSilence(void* buffer, int bits, int samples) {
    if (bits == 8)
        std::memset(buffer, 0x80, size_t(samples));
    else if (bits == 16)
        std::memset(buffer, 0, size_t(samples) * 2);
    else
        FATAL("generateSilence - invalid bit depth!");
}

void SfxSlot::mix(float* const* outputs, int n, int channels, int rate) {
    if (soundLockDepth() == 0) FATAL("SfxSlot::mix - must be locked!");
    if (generation == 0) return;
    float* out[kMaxEars];
    channels = std::clamp(channels, 1, kMaxEars);
    int start = 0;
    if (waitFrames > 0) {
        if (waitFrames >= n) {
            waitFrames -= n;
            return;
        }
        start = waitFrames;
        waitFrames = 0;
    }
    for (int c = 0; c < channels; ++c)
        out[c] = outputs[c] + start;
    n -= start;

    const bool haveData = sample && sample->info.data;
    bool silent = true;
    for (int c = 0; c < channels; ++c)
        if (earGain[c] > 1.0f / 128) silent = false;
    if (!haveData) silent = true;
    float* write[kMaxEars];
    bool direct[kMaxEars];
    float factor[kMaxEars];
    const int bits = sample ? sample->info.bits : 16;
    for (int c = 0; c < channels; ++c) {
        if (silent || prevEarDelay[c] < 0) prevEarDelay[c] = earDelay[c];
        direct[c] = std::abs(prevEarDelay[c] - earDelay[c]) < 2;
        if (direct[c]) {
            write[c] = out[c] + prevEarDelay[c];
        } else {
            std::memset(gScratch[c], 0, sizeof(float) * size_t(n));
            write[c] = gScratch[c];
        }
        factor[c] = earGain[c] / float(1 << (bits - 1));
    }

    int remaining = n, offset = 0, stalls = 0;
    while (remaining > 0 && generation && sample && options.startPos >= 0) {
        const SampleInfo& info = sample->info;
        const int bufferLength = sample->bufferLength;
        const double step = double(info.rate) / rate * effFreq;
        if (!(step > 0) || bufferLength < 1) break;
        int count = remaining;
        bool segmentEnd = false;
        if (info.length >= 0) {
            const double k = std::floor((info.segmentEnd[loopSegment] - options.startPos) / step);
            if (k < count) {
                count = int(std::max(k, 0.0));
                segmentEnd = true;
            }
        }
        double pos = lastBufferPos;
        if (pos >= bufferLength) pos = std::fmod(pos, bufferLength);
        double w = std::floor((bufferLength - pos) / step);
        if (w < 1) {
            pos = std::max(0.0, pos - bufferLength);
            w = std::max(1.0, std::floor((bufferLength - pos) / step));
        }
        bool restart = false;
        if (w < count) {
            count = int(w);
            segmentEnd = false;
            restart = true;
        } else if (w == count) {
            restart = true;
        }
        // A segment shorter than one step must still move on.
        if (count == 0 && ++stalls > 2) count = 1;
        if (count > 0) stalls = 0;
        if (silent) {
            pos += count * step;
        } else {
            const int last = bufferLength - 1;
            if (info.bits == 16) {
                const auto* d = static_cast<const int16_t*>(info.data);
                if (channels == 2 && info.channels == 1)
                    mixRun16Stereo<1>(write, offset, count, pos, step, factor, d, last);
                else if (channels == 2)
                    mixRun16Stereo<2>(write, offset, count, pos, step, factor, d, last);
                else if (info.channels == 1)
                    mixRun<int16_t, 1>(write, channels, offset, count, pos, step, factor, d, last);
                else
                    mixRun<int16_t, 2>(write, channels, offset, count, pos, step, factor, d, last);
            } else {
                const auto* d = static_cast<const uint8_t*>(info.data);
                if (info.channels == 1)
                    mixRun<uint8_t, 1>(write, channels, offset, count, pos, step, factor, d, last);
                else
                    mixRun<uint8_t, 2>(write, channels, offset, count, pos, step, factor, d, last);
            }
        }
        if (restart) pos = 0;
        if (pos >= bufferLength) pos = std::fmod(pos, bufferLength);
        updatePlaybackPos(pos);
        if (segmentEnd) {
            options.startPos = info.segmentTarget[loopSegment];
            loopSegment = (loopSegment + 1) % std::max(1, info.segmentCount);
        }
        remaining -= count;
        offset += count;
    }
    if (!generation || !sample || options.startPos < 0) kill();
    for (int c = 0; c < channels; ++c) {
        if (direct[c]) continue;
        const int m = n + earDelay[c] - prevEarDelay[c];
        float* dest = out[c] + prevEarDelay[c];
        for (int w = 0; w < m; ++w)
            dest[w] += gScratch[c][int64_t(w) * n / m];
        prevEarDelay[c] = earDelay[c];
    }
}

namespace {
void nextMixingBuffer() {
    if (gPending) FATAL("nextMixingBuffer - shouldn't have any data pending!");
    for (int c = 0; c < gMixChannels; ++c) {
        std::memmove(gMix[c], gMix[c] + gL, sizeof(float) * size_t(kMixBlocks - 1) * size_t(gL));
        std::memset(gMix[c] + size_t(kMixBlocks - 1) * size_t(gL), 0, sizeof(float) * size_t(gL));
    }
    const float dt = float(gL) / float(gOutputRate);
    for (SfxSlot& v : gSfxSlots)
        v.compute(dt);
    for (SfxSlot& v : gSfxSlots)
        v.mix(gMix, gL, gMixChannels, gOutputRate);
    gPending = gL;
    gReadOffset = 0;
    ++gBlockCounter;
}
} // namespace

void pollSfx(void* const* outputs, int bits, int channels, int rate, int count, int stride) {
    if (soundLockDepth() == 0) FATAL("pollSfx - must be locked!");
    if (gL == 0 || channels != gMixChannels || bits != gOutputBits || channels != gOutputChannels ||
        rate != gOutputRate)
        return;
    for (int c = 0; c < channels; ++c)
        if (!gMix[c]) return;
    updateEarPositions();
    unsigned char* dest[kMaxEars];
    for (int c = 0; c < channels; ++c)
        dest[c] = static_cast<unsigned char*>(outputs[c]);
    while (count > 0) {
        if (gPending == 0) nextMixingBuffer();
        const int n = std::min(gPending, count);
        for (int c = 0; c < channels; ++c) {
            convertMixBufToOutput(gMix[c] + gReadOffset, dest[c], bits, n, stride);
            dest[c] += int64_t(n) * stride;
        }
        gPending -= n;
        gReadOffset += n;
        count -= n;
    }
}

void fftInPlace(const float* re, const float* im, float* outRe, float* outIm, int n) {
    int bitsN = 0;
    while ((1 << bitsN) < n)
        ++bitsN;
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bitsN; ++b)
            if (i & (1 << b)) r |= 1 << (bitsN - 1 - b);
        outRe[r] = re[i];
        outIm[r] = im ? im[i] : 0.0f;
    }
    for (int size = 2; size <= n; size <<= 1) {
        const int half = size / 2;
        const double angle = -M_PI / half;
        for (int k = 0; k < half; ++k) {
            const float wr = float(std::cos(angle * k)), wi = float(std::sin(angle * k));
            for (int i = k; i < n; i += size) {
                const int j = i + half;
                const float tr = outRe[j] * wr - outIm[j] * wi;
                const float ti = outRe[j] * wi + outIm[j] * wr;
                outRe[j] = outRe[i] - tr;
                outIm[j] = outIm[i] - ti;
                outRe[i] += tr;
                outIm[i] += ti;
            }
        }
    }
}

void fftReal(const float* in, int n, float* outRe, float* outIm) {
    fftInPlace(in, nullptr, outRe, outIm, n);
}

float getOutputSpectrumLevel(int channel, float lowHz, float highHz) {
    lockSound();
    float level = 0;
    if (gL > 0 && channel >= 0 && channel < gMixChannels && gMix[channel]) {
        if (gSpecCounter[channel] != gBlockCounter) {
            std::memcpy(gSpecIn, gMix[channel], sizeof(float) * size_t(gL));
            fftReal(gSpecIn, gL, gSpecRe[channel], gSpecIm[channel]);
            gSpecCounter[channel] = gBlockCounter;
        }
        const int h = gL / 2 + 1;
        int k0 = int(std::floor(double(lowHz) * h / gOutputRate));
        int k1 = int(std::floor(double(highHz) * h / gOutputRate));
        if (k0 < h && k1 > 0) {
            k1 = std::min(k1, h);
            k0 = std::max(k0, 0);
            int count = k1 - k0;
            if (count < 1) {
                count = 1;
                if (k1 == h) k0 = gL / 2;
            }
            double sum = 0;
            for (int k = k0; k < k0 + count && k < gL; ++k)
                sum += std::hypot(double(gSpecRe[channel][k]), double(gSpecIm[channel][k]));
            level = float(std::sqrt(sum / count / h) * 2);
        }
    }
    unlockSound();
    return level;
}

void getOutputLevel(int channel, float* peak, float* mean) {
    lockSound();
    float p = 0, m = 0;
    if (gL > 0 && channel >= 0 && channel < gMixChannels && gMix[channel]) {
        double sum = 0;
        for (int i = 0; i < gL; ++i) {
            const float a = std::fabs(gMix[channel][i]);
            p = std::max(p, a);
            sum += a;
        }
        m = float(sum / gL);
    }
    unlockSound();
    if (peak) *peak = std::min(p, 1.0f);
    if (mean) *mean = std::min(m, 1.0f);
}
