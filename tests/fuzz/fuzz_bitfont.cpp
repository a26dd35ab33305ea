// Font pictures of any content through the font readers (the picture and its palette in "art", or a
// description file naming them), then drawing, measuring and wrapping with the glyphs found into a small
// frame of the depth the input picks: nothing is read or written outside a buffer; fatal texts are
// outcomes.
//
// Input: width byte, flags byte (bit 0 the range from 33, 1 partial clipping, 2 blending, 3-4 depth
// 8/16/32, 5 through the description, 6 background 255), description length byte and that many bytes,
// then the picture.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/font/vfont.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        installFileHooks();
        uint8_t palette[768];
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(i / 3);
        return writeFuzzFile("art/fz.act", palette, sizeof palette);
    }();
    if (!ready || size < 4) return 0;
    const int width = data[0] % 64 + 1;
    const int flags = data[1];
    size_t describe = data[2] < size - 3 ? data[2] : size - 3;
    const uint8_t* description = data + 3;
    const uint8_t* picture = description + describe;
    const size_t pictureSize = size - 3 - describe;
    const int height = static_cast<int>(pictureSize) / width;
    if (!writeFuzzFile("art/fz.raw", picture, pictureSize)) return 0;
    if (!writeFuzzFile("art/fz.txt", description, describe)) return 0;

    static uint32_t frame[24 * 20];
    const int depth = (flags >> 3) % 3 == 0 ? 8 : (flags >> 3) % 3 == 1 ? 16 : 32;
    if (depth == 16)
        setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
    mapFrameBuffer(frame, 24, 20, depth, 0);
    buildPixelTables();
    CFuzzFileGuard files;
    ScopedFatalThrow fatal;
    try {
        CBitFont font;
        if (flags & 32)
            font.loadDescription("fz.txt");
        else if (flags & 1)
            font.loadRange("fz.raw", width, height, 33, 255, (flags & 64) ? 255 : 0);
        else
            font.load("fz.raw", width, height, 0);
        font.setPartialClipping(flags & 2);
        font.setBlended(flags & 4);
        font.setYOffset(static_cast<int8_t>(data[0]), 0, 255);
        char text[257];
        for (int i = 0; i < 256; ++i)
            text[i] = static_cast<char>(i + 1 == 256 ? '\n' : i + 1);
        text[256] = 0;
        font.drawText(text, static_cast<int8_t>(flags) / 4, static_cast<int8_t>(data[0]) / 8, -1, 3);
        font.textWidth(text);
        font.textHeight(text);
        char lines[4][12];
        font.wrapText(text, &lines[0][0], 4, 12, flags);
    } catch (const FatalErrorException&) {
    }
    unmapFrameBuffer();
    return 0;
}
