// The F4 screenshot: the 8-bit screen through the engine's palette PCX; 16- and 32-bit screens as a
// 24-bit PCX (three colour planes of 8 bits per scan line, run-length coded) at the frame size.
#include "core/game/game_loop_local.h"

#include "core/base/fatal.h"
#include "engine/2d/palette.h"
#include "engine/2d/screenshot.h"
#include "wincore/display/frame_buffer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(uint8_t* p, int value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// One channel of a display pixel scaled to 0..255 by the display's pixel format.
uint8_t channel(uint32_t pixel, uint32_t shift, uint32_t divisor) {
    return static_cast<uint8_t>(((pixel >> (shift & 31)) * divisor) & 0xFF);
}

uint32_t pixelAt(int x, int y) {
    if (FrameBuffer.bitsPerPixel == 16) return reinterpret_cast<const uint16_t*>(FrameBuffer.rows[y])[x];
    return reinterpret_cast<const uint32_t*>(FrameBuffer.rows[y])[x];
}

// Runs of up to 63 equal bytes; a single byte below 192 stands for itself.
void encodePlane(const uint8_t* bytes, int count, std::vector<uint8_t>& out) {
    for (int x = 0; x < count;) {
        int run = 1;
        while (x + run < count && run < 63 && bytes[x + run] == bytes[x])
            ++run;
        if (run > 1 || bytes[x] >= 192) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(bytes[x]);
        x += run;
    }
}

} // namespace

void saveScreenshot(const char* name) {
    if (FrameBuffer.bitsPerPixel != 16 && FrameBuffer.bitsPerPixel != 32) {
        saveScreen(name);
        return;
    }
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    const int lineBytes = (w + 1) & ~1; // the format wants an even plane width
    uint8_t header[kPcxHeaderSize] = {};
    header[0] = 10; // PCX
    header[1] = 5;  // version 3.0 and later
    header[2] = 1;  // run-length coded
    header[3] = 8;  // bits per pixel and plane
    put16(header + 8, w - 1);
    put16(header + 10, h - 1);
    put16(header + 12, 72);
    put16(header + 14, 72);
    header[65] = 3; // red, green and blue planes
    put16(header + 66, lineBytes);
    put16(header + 68, 1);
    std::FILE* file = std::fopen(name ? name : "", "wb");
    if (!file) FATAL("Cannot write .PCX");
    std::fwrite(header, 1, sizeof header, file);
    std::vector<uint8_t> planes(static_cast<size_t>(lineBytes) * 3);
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixelAt(x, y);
            planes[x] = channel(p, gRedShift, gRedDivisor);
            planes[lineBytes + x] = channel(p, gGreenShift, gGreenDivisor);
            planes[2 * lineBytes + x] = channel(p, gBlueShift, gBlueDivisor);
        }
        out.clear();
        for (int plane = 0; plane < 3; ++plane)
            encodePlane(planes.data() + static_cast<size_t>(plane) * lineBytes, lineBytes, out);
        std::fwrite(out.data(), 1, out.size(), file);
    }
    std::fclose(file);
}
