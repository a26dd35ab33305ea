// The software mixer with 64 live voices (8/16-bit, mono/stereo, varied pitch and place) at 22,050 Hz
// stereo 16-bit, beside a plain reference loop over the same voices: the nearest lower frame stepped in
// 32.32 fixed point, one inner loop per sample format, two gains into float sums, then a branch-free clamp
// and conversion to interleaved 16-bit samples. Also a start on a cached sample against an uncached one.
// core_fraction = time to mix a block / the block's playing time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "sound/sound_device.h"
#include "sound/wave_devices.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/wav_writer.h"

namespace {
constexpr int kRate = 22050;
constexpr int kBlock = 2048;

// A voice of the reference loop: positions and steps in frames, 32.32 fixed point.
struct SRefVoice {
    std::vector<uint8_t> bytes;
    int bits, channels, frames;
    uint64_t step, pos = 0;
    float gain[2]; // per ear, over the sample's full scale
};

inline float refSample(uint8_t s) {
    return float(int(s) - 128);
}
inline float refSample(int16_t s) {
    return float(s);
}

// count frames of one voice added into the two sums; frame pos >> 32 stays inside the sample.
template <typename T, int Channels>
void refRun(float* __restrict left, float* __restrict right, int count, uint64_t& pos, uint64_t step,
            float g0, float g1, const T* __restrict data) {
    uint64_t p = pos;
    for (int j = 0; j < count; ++j) {
        const T* frame = data + (p >> 32) * Channels;
        left[j] += refSample(frame[0]) * g0;
        right[j] += refSample(frame[Channels - 1]) * g1;
        p += step;
    }
    pos = p;
}

template <typename T, int Channels> void refVoice(float* left, float* right, int n, SRefVoice& v) {
    const T* data = reinterpret_cast<const T*>(v.bytes.data());
    const uint64_t end = uint64_t(v.frames) << 32;
    const float scale = 1.0f / float(1 << (v.bits - 1));
    const float g0 = v.gain[0] * scale, g1 = v.gain[1] * scale;
    for (int done = 0; done < n;) {
        // Steps until the position passes the end, then the loop's wrap.
        const int count = int(std::min<uint64_t>(uint64_t(n - done), (end - v.pos + v.step - 1) / v.step));
        refRun<T, Channels>(left + done, right + done, count, v.pos, v.step, g0, g1, data);
        if (v.pos >= end) v.pos -= end;
        done += count;
    }
}

inline int16_t refTo16(float x) {
    const float y = std::min(1.0f, std::max(-1.0f, x)) * 32766.0f;
    return int16_t(int(y + std::copysign(0.5f, y)));
}

CTestSoundDriver gDriver;
std::vector<SRefVoice> gRef;

// Best seconds per block of the mixer and of the reference loop, taken in alternation, and their ratio
// at exit.
double gMixerBlock = 0, gReferenceBlock = 0;

struct SRatioReport {
    ~SRatioReport() {
        if (gMixerBlock > 0 && gReferenceBlock > 0)
            std::printf("\nMixer time ratio, 64 voices (mixer / plain reference loop): %.2f (goal <= 1.20)\n",
                        gMixerBlock / gReferenceBlock);
    }
} gRatioReport;

// The voices on a pull device of `block` frames, or on the block output device over the headless output.
void startVoices(int block = kBlock, bool wavOut = false) {
    resetSoundForTests();
    if (wavOut) {
        platform::setAudioBackend(platform::AudioBackend::Headless);
        platform::setManualClock(true);
        gDriver.outputs = {SSoundDeviceInfo()};
        gDriver.open = [](int, int index) {
            WavOutDevice* device = WavOutDevice::open(index);
            if (device) device->runThread = false;
            return device;
        };
        setSoundDeviceDriver(&gDriver);
        setSoundOutputMode(16, 2, kRate);
        openSoundDevice();
        startSound();
    } else {
        openPullDevice(gDriver, 16, 2, kRate, block);
    }
    gRef.clear();
    for (int i = 0; i < kSfxVoices; ++i) {
        SampleInfo info;
        std::snprintf(info.name, sizeof info.name, "v%d.wav", i);
        info.bits = i % 2 ? 8 : 16;
        info.channels = 1 + (i / 2) % 2;
        info.rate = (i % 3 == 0) ? 11025 : 22050;
        info.length = 20000 + 137 * i;
        info.segmentEnd[0] = info.length;
        info.segmentTarget[0] = 0; // loops
        createSample(info);
        const int bytes = info.bytesOfFrames(info.length);
        std::vector<uint8_t> data(static_cast<size_t>(bytes));
        for (int b = 0; b < bytes; ++b)
            data[size_t(b)] = uint8_t(b * 31 + i);
        std::memcpy(lockSampleByName(info.name, 0, info.length), data.data(), data.size());
        unlockSampleByName(info.name);
        setNextSfxFreq(0.5f + 0.02f * i);
        const double angle = i * 0.7;
        const SfxHandle h = startSfxAt(info.name, 30 * std::cos(angle), 0, 30 * std::sin(angle));
        const SfxSlot& v = gSfxSlots[h & 63];
        gRef.push_back({data,
                        info.bits,
                        info.channels,
                        info.length,
                        uint64_t(double(info.rate) / kRate * v.effFreq * 4294967296.0),
                        0,
                        {v.earGain[0], v.earGain[1]}});
    }
}

void mixerBlock(void* const* outputs) {
    lockSound();
    pollSfx(outputs, 16, 2, kRate, kBlock, 4);
    unlockSound();
    benchmark::DoNotOptimize(outputs[0]);
}

struct SRefOutput {
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    std::vector<int16_t> out = std::vector<int16_t>(size_t(kBlock) * 2);
};

// One block of the reference loop: every voice into the two sums, then the conversion.
void referenceBlock(SRefOutput& o) {
    std::fill(o.left.begin(), o.left.end(), 0.0f);
    std::fill(o.right.begin(), o.right.end(), 0.0f);
    for (SRefVoice& v : gRef) {
        if (v.bits == 16)
            v.channels == 1 ? refVoice<int16_t, 1>(o.left.data(), o.right.data(), kBlock, v)
                            : refVoice<int16_t, 2>(o.left.data(), o.right.data(), kBlock, v);
        else
            v.channels == 1 ? refVoice<uint8_t, 1>(o.left.data(), o.right.data(), kBlock, v)
                            : refVoice<uint8_t, 2>(o.left.data(), o.right.data(), kBlock, v);
    }
    for (int k = 0; k < kBlock; ++k) {
        o.out[size_t(k) * 2] = refTo16(o.left[size_t(k)]);
        o.out[size_t(k) * 2 + 1] = refTo16(o.right[size_t(k)]);
    }
    benchmark::DoNotOptimize(o.out.data());
}

void mixer(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices();
    std::vector<int16_t> out(size_t(kBlock) * 2);
    void* outputs[2] = {out.data(), out.data() + 1};
    for (auto _ : state)
        mixerBlock(outputs);
    state.counters["live_voices"] = getNumActiveSfx();
    state.counters["core_fraction"] = benchmark::Counter(
        double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    resetSoundForTests();
}

void referenceLoop(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices();
    SRefOutput out;
    for (auto _ : state)
        referenceBlock(out);
    state.counters["core_fraction"] = benchmark::Counter(
        double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    resetSoundForTests();
}

// Sixteen blocks of each per iteration over the same voices; the ratio printed at exit comes from here.
void alternating(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices();
    std::vector<int16_t> mixed(size_t(kBlock) * 2);
    void* outputs[2] = {mixed.data(), mixed.data() + 1};
    SRefOutput out;
    auto best = [](double& seconds, auto&& block) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 16; ++i)
            block();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 16;
        seconds = seconds > 0 ? std::min(seconds, t) : t;
    };
    for (auto _ : state) {
        best(gMixerBlock, [&] { mixerBlock(outputs); });
        best(gReferenceBlock, [&] { referenceBlock(out); });
    }
    resetSoundForTests();
}

void start(benchmark::State& state, bool cached) {
    CTempTree tree;
    installFileHooks();
    resetSoundForTests();
    tree.write("sound/s.wav", wavFile(pcm16Bytes(noise16(11025, 1))));
    openPullDevice(gDriver, 16, 2, kRate, kBlock);
    for (auto _ : state) {
        const SfxHandle h = startSfx2D("s.wav");
        benchmark::DoNotOptimize(h);
        killSfx(h);
        if (!cached) freeSample("s.wav");
    }
    resetSoundForTests();
}

// 2768 frames: the block output's block at the default latency.
constexpr int kWavOutBlock = 2768;

void bareMixOfAWavOutBlock(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices(kWavOutBlock);
    std::vector<int16_t> out(size_t(kWavOutBlock) * 2);
    void* outputs[2] = {out.data(), out.data() + 1};
    for (auto _ : state) {
        lockSound();
        pollSfx(outputs, 16, 2, kRate, kWavOutBlock, 4);
        unlockSound();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core_fraction"] =
        benchmark::Counter(double(kWavOutBlock) / kRate,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    resetSoundForTests();
}

// Each pass: the clock moves on by one block and the device refills what was played.
void wavOutPass(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices(kWavOutBlock, true);
    const int64_t blockNanos = int64_t(kWavOutBlock) * 1000000000 / kRate + 1;
    int passes = 0;
    for (auto _ : state) {
        platform::stepClock(blockNanos);
        pollSound();
        if (++passes % 256 == 0) {
            state.PauseTiming();
            platform::clearHeadlessAudioOutputs(); // the headless output keeps what it played
            state.ResumeTiming();
        }
    }
    state.counters["live_voices"] = getNumActiveSfx();
    state.counters["core_fraction"] =
        benchmark::Counter(double(kWavOutBlock) / kRate,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    resetSoundForTests();
    platform::clearHeadlessAudioOutputs();
    platform::setManualClock(false);
    platform::setAudioBackend(platform::AudioBackend::Auto);
}

void startCached(benchmark::State& state) {
    start(state, true);
}
void startUncached(benchmark::State& state) {
    start(state, false);
}
} // namespace

BENCHMARK(mixer)->Unit(benchmark::kMicrosecond);
BENCHMARK(referenceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(alternating)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(bareMixOfAWavOutBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(wavOutPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(startCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(startUncached)->Unit(benchmark::kMicrosecond);
