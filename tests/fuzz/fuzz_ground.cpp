// Ground files: the height and texture bytes of any length (split by the first byte), then heights and
// normals at points spread over and beyond the wrapping grid.
#include "core/base/console.h"
#include "core/ground/ground.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 262144) return 0;
    static CGround ground;
    if (!ground.cells) ground.init();
    gConsole->clear();
    const size_t split = (static_cast<size_t>(data[0]) * (size - 1)) / 255;
    ground.readCells(data + 1, split, data + 1 + split, size - 1 - split, "fuzz.jnk");
    uint32_t state = static_cast<uint32_t>(size) * 2654435761u;
    for (int i = 0; i < 64; ++i) {
        state = state * 214013u + 2531011u;
        const int32_t x = static_cast<int32_t>(state);
        state = state * 214013u + 2531011u;
        const int32_t z = static_cast<int32_t>(state);
        const int32_t h = ground.getHeight(z, x);
        if (h < -40000 || h > 40000) std::abort(); // a blend of heights 0..32640
        int32_t n[3];
        ground.getNormal(z, x, n);
        if (n[1] <= 0) std::abort(); // always facing up
    }
    return 0;
}
