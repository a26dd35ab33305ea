// Font pictures of any content through the glyph search, then drawing, measuring and wrapping with
// the glyphs found into a small mapped frame: nothing is read or written outside a buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/font/vfont.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = data[0] % 64 + 1;
    const int flags = data[1];
    data += 2, size -= 2;
    const int height = static_cast<int>(size) / width;
    if (height < 1) return 0;
    const std::vector<uint8_t> picture(data, data + static_cast<size_t>(width) * height);

    static uint32_t frame[24 * 20];
    setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
    mapFrameBuffer(frame, 24, 20, 32, 0);
    buildPixelTables();
    {
        CBitFont font;
        char error[256];
        if (font.findGlyphs(picture.data(), width, height, (flags & 1) ? 33 : 0, 0, "fuzz.raw", error,
                            sizeof error)) {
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
        }
    }
    unmapFrameBuffer();
    return 0;
}
