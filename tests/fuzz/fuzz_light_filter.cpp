// Any bytes as a light filter file through the checked core of the filter loader, then, when it loads,
// attached to a light (directly, or as a shifted bilinear private copy) and looked up across the whole
// light map and beyond, as the backdrop lighting does: nothing is read outside the texels.
//
// Input: a flags byte (bit 0: a private copy; bit 1: a 512-wide map, else 256; bits 2-3: the shift
// adjust), two offset bytes (8.8 texels, the low byte the fraction), then the filter file's bytes.
#include <cstddef>
#include <cstdint>

#include "core/camera/light_buffer.h"
#include "core/light/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const int32_t xOffset = data[1] * 37, yOffset = data[2] * 91;
    CVantorFilter filter;
    char message[160];
    if (!filter.loadFromBytes("fuzz.raw", data + 3, size - 3, message, sizeof message)) return 0;
    const int width = (flags & 2) ? 512 : 256;
    CVantorLight light(width, 8);
    if (flags & 1) light.allocateFilter();
    light.setFilter(&filter, (flags >> 2) & 3, xOffset, yOffset);
    unsigned sum = 0;
    for (int32_t y = -(4 << 16); y < ((width + 4) << 16); y += 0x3579B)
        for (int32_t x = -(4 << 16); x < ((width + 4) << 16); x += 0x5468B)
            sum += light.filterTexel(light.filterIndexAt(x, y));
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
