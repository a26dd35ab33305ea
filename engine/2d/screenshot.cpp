/*
 * Writes the frame in FrameBuffer to disk. saveScreen picks the format by depth: 16 and 32 bits go
 * through writeRaw, which uses the channel shifts and divisors from the palette code, and other
 * depths become a PCX file closed by gPalette. The shifts, divisors and palette must therefore
 * still be those the frame was drawn with.
 */
#include "engine/2d/screenshot.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "engine/2d/palette.h"
#include "wincore/display/frame_buffer.h"

namespace {

void put16(uint8_t* p, int value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Multiplying by the divisor moves the field to the top of the low byte and the channels above it
// out of the byte. Green of the 5-6-5 pixel 0xFFFF is 2047 x 4 = 8188, whose low byte is 252, so
// white does not reach 255.
uint8_t component(uint32_t pixel, uint32_t shift, uint32_t divisor) {
    return static_cast<uint8_t>(((pixel >> (shift & 31)) * divisor) & 0xFF);
}

// Writes every pixel as red, green, blue; `pixelAt` reads pixel x of row y.
template <typename PixelAt> void writeRaw(const char* name, const char* noExt, const char* noOpen, PixelAt pixelAt) {
    std::string path = name ? name : "";
    size_t dot = path.find('.');
    if (dot == std::string::npos) FATAL("%s", noExt);
    path = path.substr(0, dot) + ".RAW";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) FATAL("%s", noOpen);
    // Rows are packed without padding or a header, so 640 x 480 gives 921600 bytes and a reader
    // must know the dimensions.
    std::vector<uint8_t> row(static_cast<size_t>(FrameBuffer.width) * 3);
    for (int y = 0; y < FrameBuffer.height; ++y) {
        for (int x = 0; x < FrameBuffer.width; ++x) {
            uint32_t p = pixelAt(x, y);
            row[3 * x] = component(p, gRedShift, gRedDivisor);
            row[3 * x + 1] = component(p, gGreenShift, gGreenDivisor);
            row[3 * x + 2] = component(p, gBlueShift, gBlueDivisor);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

} // namespace

void saveScreen(const char* name) {
    if (FrameBuffer.bitsPerPixel == 16) {
        saveScreenRaw16(name);
        return;
    }
    if (FrameBuffer.bitsPerPixel == 32) {
        saveScreenRaw32(name);
        return;
    }
    // A 640 x 240 frame is saved 480 rows high with each row written twice. The height in the
    // header and the doubling in the loop must agree.
    bool doubled = FrameBuffer.width == 640 && FrameBuffer.height == 240;
    int height = doubled ? 480 : FrameBuffer.height;
    uint8_t header[kPcxHeaderSize] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // The limits are the last column and row, not the size: a width of 640 is stored as 639, the
    // bytes 0x7F and 0x02.
    put16(header + 8, FrameBuffer.width - 1);
    put16(header + 10, height - 1);
    header[65] = 1;
    put16(header + 66, FrameBuffer.width);
    put16(header + 68, 1);
    put16(header + 70, FrameBuffer.width);
    put16(header + 72, height);
    std::FILE* file = std::fopen(name ? name : "", "wb");
    if (!file) FATAL("Cannot write .PCX");
    std::fwrite(header, 1, sizeof header, file);
    for (int y = 0; y < FrameBuffer.height; ++y) {
        encodePcxRow(y, file);
        if (doubled) encodePcxRow(y, file);
    }
    // The marker and the 768 palette bytes must end the file, because PCX readers look for the
    // marker 769 bytes from the end.
    std::fputc(12, file);
    std::fwrite(gPalette, 1, kPaletteBytes, file);
    std::fclose(file);
}

void saveScreenRaw16(const char* name) {
    writeRaw(name, "saveScreenRaw16 - No ext found", "saveScreenRaw16 - Unable to open output", [](int x, int y) {
        return static_cast<uint32_t>(reinterpret_cast<const uint16_t*>(FrameBuffer.rows[y])[x]);
    });
}

void saveScreenRaw32(const char* name) {
    writeRaw(name, "saveScreenRaw32 - No ext found", "saveScreenRaw32 - Unable to open output",
             [](int x, int y) { return reinterpret_cast<const uint32_t*>(FrameBuffer.rows[y])[x]; });
}

// Bytes from 192 up would be read as run counts, so each is preceded by 193, a run of one: 200
// becomes 193, 200, while 191 stays a single byte. Longer runs are not merged, and a row takes at
// most twice its width, the size reserved.
void encodePcxRow(int row, std::FILE* file) {
    const uint8_t* pixels = FrameBuffer.rows[row];
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(FrameBuffer.width) * 2);
    for (int x = 0; x < FrameBuffer.width; ++x) {
        if (pixels[x] >= 192) out.push_back(193);
        out.push_back(pixels[x]);
    }
    std::fwrite(out.data(), 1, out.size(), file);
}
