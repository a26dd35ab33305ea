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
    const int entries = six ? 65536 : 32768, bits = six ? 6 : 8;
    const int chunk = 1 + (data[0] >> 1) % 17;
    CLZWDecompress expander(entries, bits);
    runCodec(expander, data + 1, size - 1, chunk);

    CLZWCompress packer(entries, bits);
    const std::vector<uint8_t> packed = runCodec(packer, data + 1, size - 1, chunk);
    CLZWDecompress back(entries, bits);
    const std::vector<uint8_t> restored = runCodec(back, packed.data(), packed.size(), 4096);
    if (restored.size() < size - 1) std::abort();
    for (size_t i = 0; i + 1 < size; ++i)
        if (restored[i] != (data[i + 1] & ((1 << bits) - 1))) std::abort();
    return 0;
}
