// PBM records of any content through the checked reader, then pixel look-up and drawing of what it
// accepts: nothing is read or written outside a buffer, and bad records are refused.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/surface/pkbitmap.h"
#include "engine/2d/draw2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    CPackedBitmap bitmap;
    const char* error = bitmap.tryReadPbm(file, 0);
    std::fclose(file);
    if (error || bitmap.getWidth() > 256 || bitmap.getHeight() > 256) return 0;
    for (int y = -1; y <= bitmap.getHeight(); ++y)
        for (int x = -1; x <= bitmap.getWidth(); ++x)
            if (bitmap.getPixel(x, y) > 255) __builtin_trap();
    std::vector<uint8_t> buffer(static_cast<size_t>(bitmap.getWidth()) * bitmap.getHeight());
    bitmap.copyNoClip(buffer.data(), bitmap.getWidth(), 8);
    static uint8_t frame[32 * 24];
    mapFrameBuffer(frame, 32, 24, 8, 0);
    bitmap.drawClipped(-3, -2, 0, 0, 31, 23);
    bitmap.drawClipped(20, 15, 0, 0, 31, 23);
    unmapFrameBuffer();
    return 0;
}
