// LZW expander on arbitrary codes with both settings and tiny output buffers, and a round trip.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/codec/lzw.h"

namespace {
std::vector<uint8_t> runCodec(CCodec& codec, const uint8_t* data, size_t size, int chunk) {
    static const uint8_t kNothing = 0;
    codec.begin();
    CInStreamMemory in(size ? data : &kNothing, static_cast<int>(size));
    std::vector<uint8_t> result, room(static_cast<size_t>(chunk));
    for (int pass = 0; pass < 2; ++pass) {
        for (;;) {
            COutStreamMemory out(room.data(), chunk);
            const int answer = pass == 0 ? codec.process(&in, &out) : codec.finish(&out);
            result.insert(result.end(), room.begin(), room.begin() + out.written());
            if (answer == 0) std::abort(); // memory streams never fail
            if (answer == 1) break;
        }
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const bool six = data[0] & 1;
    const int bits = six ? 6 : 8;
    const int chunk = 1 + (data[0] >> 1) % 17;
    // The codecs are kept between inputs: begin() starts each run afresh without reallocating.
    static CLZWDecompress expanders[2] = {{32768, 8}, {65536, 6}};
    static CLZWCompress packers[2] = {{32768, 8}, {65536, 6}};
    runCodec(expanders[six], data + 1, size - 1, chunk);
    const std::vector<uint8_t> packed = runCodec(packers[six], data + 1, size - 1, chunk);
    const std::vector<uint8_t> restored = runCodec(expanders[six], packed.data(), packed.size(), 4096);
    if (restored.size() < size - 1) std::abort();
    for (size_t i = 0; i + 1 < size; ++i)
        if (restored[i] != (data[i + 1] & ((1 << bits) - 1))) std::abort();
    return 0;
}
