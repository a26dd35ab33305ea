// Fuzzes the depth thumbnail cache reader: the first byte is the set's camera count (0..255), the rest
// the file. A file of the wrong size is refused; one of the right size must read and write back the same.
#include "core/set/zthumb.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int cameras = data[0];
    std::string error;
    if (readZThumbBytes(data + 1, size - 1, cameras, &error)) {
        const std::string back = zThumbBytes(cameras);
        if (back.size() != size - 1 || std::memcmp(back.data(), data + 1, back.size()) != 0) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
