// The queued-picture reader over arbitrary bytes: the first two bytes give the declared width and
// height (1..64), the next 768 bytes (when there) the palette, the rest the pixels. Whatever the sizes,
// the reader either refuses with its message or scales the picture onto a small screen in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/game/queued_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    data += 2;
    size -= 2;
    const uint8_t* palette = size >= 768 ? data : nullptr;
    const size_t paletteBytes = palette ? 768 : 0;
    const uint8_t* pixels = data + paletteBytes;
    const size_t pixelBytes = size - paletteBytes;
    SQueuedPicture picture;
    char error[256];
    if (!parseQueuedPicture("art\\fuzz.raw", "art\\fuzz.act", width, height, pixels, pixelBytes, palette,
                            paletteBytes, picture, error, sizeof error)) {
        if (!std::strstr(error, "fuzz")) std::abort();
        return 0;
    }
    uint8_t screen[37 * 23];
    scaleQueuedPicture(picture, 37, 23, screen);
    for (uint8_t index : screen)
        if (!std::memchr(picture.pixels.data(), index, picture.pixels.size())) std::abort();
    return 0;
}
