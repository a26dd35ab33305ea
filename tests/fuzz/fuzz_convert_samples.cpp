// Fuzzes the recorder's sample converter with any formats, frame counts and bytes: the first 11 bytes pick
// the two formats and the count, the rest is the source. Only the frames the conversion reads are given.
#include "sound/wave_devices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
int pick(uint8_t b, const int* values, int n) {
    return values[b % n];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    const int bits[] = {8, 16, 4, 24}, channels[] = {1, 2, 0, 3};
    const int rates[] = {11025, 22050, 44100, 8000, 48000, 0, -5, 96000};
    const int sb = pick(data[0], bits, 4), sc = pick(data[1], channels, 4), sr = pick(data[2], rates, 8);
    const int db = pick(data[3], bits, 4), dc = pick(data[4], channels, 4), dr = pick(data[5], rates, 8);
    const int ss = data[6] & 1, ds = data[7] & 1;
    const int frames = int((data[8] | (data[9] << 8)) % 4096) - (data[10] == 0xFF ? 5000 : 0);
    const bool valid = (sb == 8 || sb == 16) && (sc == 1 || sc == 2) && sr > 0 && (db == 8 || db == 16) &&
                       (dc == 1 || dc == 2) && dr > 0;
    const int64_t srcFrames = valid ? convertSourceFrames(sr, dr, frames) : 0;
    const size_t srcBytes = size_t(srcFrames) * size_t(valid ? sb / 8 * sc : 0);
    std::vector<uint8_t> src(srcBytes);
    for (size_t i = 0; i < srcBytes; ++i)
        src[i] = uint8_t((size > 11 ? data[11 + i % (size - 11)] : 0) ^ i);
    const size_t dstBytes = valid && frames > 0 ? size_t(frames) * size_t(db / 8 * dc) : 0;
    std::vector<uint8_t> dst(dstBytes + 16, 0xA5);
    convertSampleFormat(sb, sc, sr, ss, src.data(), db, dc, dr, ds, dst.data(), frames);
    for (size_t i = dstBytes; i < dst.size(); ++i)
        if (dst[i] != 0xA5) std::abort();
    return 0;
}
