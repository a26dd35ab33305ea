// The software mixer with 64 live voices (8/16-bit, mono/stereo, varied pitch and place) at 22,050 Hz
// stereo 16-bit, beside a plain reference loop over the same voices (nearest lower frame, two gains,
// 16-bit conversion); and a start on a cached sample against an uncached one.
// core_fraction = time to mix a block / the block's playing time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

struct SRefVoice {
    std::vector<uint8_t> bytes;
    int bits, channels, frames;
    double step, pos = 0;
    float gain[2];
};

CTestSoundDriver gDriver;
std::vector<SRefVoice> gRef;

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
                        double(info.rate) / kRate * v.effFreq,
                        0,
                        {v.earGain[0], v.earGain[1]}});
    }
}

void mixer(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices();
    std::vector<int16_t> out(size_t(kBlock) * 2);
    void* outputs[2] = {out.data(), out.data() + 1};
    for (auto _ : state) {
        lockSound();
        pollSfx(outputs, 16, 2, kRate, kBlock, 4);
        unlockSound();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["live_voices"] = getNumActiveSfx();
    state.counters["core_fraction"] = benchmark::Counter(
        double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    resetSoundForTests();
}

void referenceLoop(benchmark::State& state) {
    CTempTree tree;
    installFileHooks();
    startVoices();
    std::vector<float> mix(size_t(kBlock) * 2);
    std::vector<int16_t> out(size_t(kBlock) * 2);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (SRefVoice& v : gRef) {
            const float g0 = v.gain[0] / float(1 << (v.bits - 1)), g1 = v.gain[1] / float(1 << (v.bits - 1));
            for (int j = 0; j < kBlock; ++j) {
                const int f = int(v.pos);
                float a, b;
                if (v.bits == 16) {
                    const auto* s = reinterpret_cast<const int16_t*>(v.bytes.data());
                    a = s[f * v.channels];
                    b = s[f * v.channels + v.channels - 1];
                } else {
                    a = float(v.bytes[size_t(f * v.channels)] - 128);
                    b = float(v.bytes[size_t(f * v.channels + v.channels - 1)] - 128);
                }
                mix[size_t(j) * 2] += a * g0;
                mix[size_t(j) * 2 + 1] += b * g1;
                v.pos += v.step;
                if (v.pos >= v.frames) v.pos -= v.frames;
            }
        }
        for (size_t k = 0; k < mix.size(); ++k)
            out[k] = int16_t(std::lround(std::clamp(mix[k], -1.0f, 1.0f) * 32766.0f));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core_fraction"] = benchmark::Counter(
        double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
BENCHMARK(bareMixOfAWavOutBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(wavOutPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(startCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(startUncached)->Unit(benchmark::kMicrosecond);
