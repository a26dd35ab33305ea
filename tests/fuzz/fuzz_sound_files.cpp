// Sample files of any content through the sound core: the RIFF WAVE reader with a ".sfx" text and a
// ".klp" marker, and what loads played by a voice for a few mix blocks with options from the input.
// Fatal errors (the ".sfx" errors are fatal by design) become outcomes through the fatal hook.
//
// Input: flags byte (bit 0 a ".klp", bit 1 a ".sfx", bits 2-3 output channels - 1, bit 4 8-bit output),
// pitch byte, volume byte, position byte, a 16-bit little-endian length and that many ".sfx" bytes,
// then the WAV file.
#include <cstdint>
#include <cstring>
#include <string>

#include "sound/sound_device.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/sound_devices.h"

namespace {
struct SInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int byte() { return pos < size ? data[pos++] : 0; }
};

void play(const SampleInfo& info, const uint8_t* samples, int flags, int pitch, int volume, int where) {
    static CTestSoundDriver driver;
    const int channels = 1 + ((flags >> 2) & 3);
    if (!openPullDevice(driver, flags & 16 ? 8 : 16, channels, 11025, 256)) return;
    if (!createSample(info)) return;
    const int bytes = info.bytesOfFrames(info.length);
    if (void* p = lockSampleByName(info.name, 0, info.length)) {
        std::memcpy(p, samples, size_t(bytes));
        unlockSampleByName(info.name);
    }
    setNextSfxFreq(0.05f + pitch / 16.0f);
    setNextSfxVol(volume / 64.0f);
    setNextSfxStartPos(where / 255.0, kSfxPosFraction);
    if (where & 1) setNextSfxDelay(where / 2000.0f);
    const SfxHandle h =
        where & 2 ? startSfx2D(info.name) : startSfxAt(info.name, where - 128.0, 3, where & 4 ? 50 : -2);
    for (int i = 0; i < 6; ++i)
        pollSound();
    getSfxPlaybackPos(h, kSfxPosSeconds);
    killSfx(h);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    static bool quiet = [] {
        setSoundLogHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    SInput in{data, size};
    const int flags = in.byte(), pitch = in.byte(), volume = in.byte(), where = in.byte();
    const size_t sfxLength = size_t(in.byte()) | size_t(in.byte()) << 8;
    const size_t sfxStart = std::min(in.pos, size);
    const size_t sfxSize = std::min(sfxLength, size - sfxStart);
    const size_t wavStart = sfxStart + sfxSize;
    const auto* wav = data + wavStart;
    const int wavSize = int(size - wavStart);

    resetSoundForTests();
    ScopedFatalThrow fatalThrows;
    try {
        SampleInfo info;
        std::snprintf(info.name, sizeof info.name, "fuzz.wav");
        CInStreamMemory file(wav, wavSize);
        int offset = 0;
        if (!readWavHeader(file, wavSize, &offset, &info)) return 0;
        CInStreamMemory sfx(data + sfxStart, int(sfxSize));
        readSampleParamsFrom(&info, flags & 2 ? &sfx : nullptr, "fuzz.sfx", flags & 1);
        if (info.length < 1 || info.format != 0) return 0;
        // The reader bounds the length by the file: the samples are all there.
        const int bytes = info.bytesOfFrames(info.length);
        if (offset + bytes > wavSize) __builtin_trap();
        play(info, wav + offset, flags, pitch, volume, where);
    } catch (const FatalErrorException&) {
    }
    resetSoundForTests();
    return 0;
}
