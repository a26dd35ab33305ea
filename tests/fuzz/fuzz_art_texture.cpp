// Art textures of any content and length (texel file, .act palette, .opa opacity map) through the
// checked core of the texture cache's load, then, when they load, a triangle drawn with the texture in
// a render mode taken from the input by the general and special span routines: nothing is read or
// written outside a buffer.
//
// Input: a flags byte, a mode byte pair, then three segments (texels, act, opa), each a 16-bit
// little-endian length and that many bytes; 0xFFFF means the file is absent.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/file/data_path.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"
#include "wincore/display/frame_buffer.h"

namespace {

constexpr int kWidth = 48, kHeight = 32;

void placeSegment(const std::string& path, const uint8_t* data, size_t size, size_t& at) {
    if (at + 2 > size) {
        std::remove(path.c_str());
        return;
    }
    size_t length = data[at] | data[at + 1] << 8;
    at += 2;
    if (length == 0xFFFF) {
        std::remove(path.c_str());
        return;
    }
    if (length > size - at) length = size - at;
    writeFuzzFile(path, data + at, length);
    at += length;
}

SRenderVertex vertex(int x, int y, int32_t z, int32_t u, int32_t v, int32_t extra) {
    SRenderVertex r{};
    r.x = x, r.y = y, r.z = z;
    r.inverseZ = 0x7FFFFFFF / z;
    r.screenX = x << 16 | (extra & 0xFFFF);
    r.screenY = y << 16 | ((extra >> 8) & 0xFFFF);
    r.u = u, r.v = v;
    r.shade = 256 + (extra & 0x1FFF);
    r.green = r.blue = (extra & 0x1FFFF);
    r.fog = extra & 0xFFFF;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The files live below the current directory (tests/fuzz/fuzz_files.h).
    static bool ready = false;
    static uint8_t colour[kWidth * kHeight * 4];
    static uint32_t depth[kWidth * kHeight];
    if (!ready) {
        installFileHooks();
        std::filesystem::create_directories("art");
        initTexture();
        initLaneLevels();
        for (uint32_t i = 1; i < kReciprocalCount; ++i)
            gReciprocals[i] = 0xFFFFFFFFu / i;
        ready = true;
    }
    if (size < 3) return 0;
    const int flags = data[0];
    const uint32_t mode = (data[1] | data[2] << 8) & 0x3FF;
    size_t at = 3;
    placeSegment("art/fz.raw", data, size, at);
    placeSegment("art/fz.act", data, size, at);
    placeSegment("art/fz.opa", data, size, at);
    clearDataPathCache();

    STextureLoad checked = CTextureCache::readTextureFiles("fz.raw");
    checked.release();
    if (!checked.error.empty()) return 0;

    const int bits = flags & 1 ? 16 : 32;
    if (bits == 16)
        setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
    uint32_t* savedZRows[kMaxScreenRows];
    std::memcpy(savedZRows, FrameBuffer.zRows, sizeof savedZRows);
    mapFrameBuffer(colour, kWidth, kHeight, bits, 0);
    for (int y = 0; y < kHeight; ++y)
        FrameBuffer.zRows[y] = depth + y * kWidth;

    flushTextureCache();
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "fz.raw");
    selectTexture(&handle);

    const int32_t extra = static_cast<int32_t>(size * 2654435761u);
    SRenderVertex triangle[3] = {vertex(2, 1, 300, 0, 0, extra),
                                 vertex(kWidth - 3, 5, 900, extra, 7 << 20, extra >> 3),
                                 vertex(9, kHeight - 2, 4000, -extra, extra << 4, extra >> 5)};
    gRenderMode = mode;
    gDepthMode = (flags >> 1) % 7;
    gGlobalOpacity = flags;
    gBlendMode = (flags >> 4) & 3;
    const SpanRoutine general[] = {span32,          spanRGB32, spanPlain32,
                                   spanPerspective, spanDecal, spanShadowKeyed};
    gSpanRoutine = general[(flags >> 5) % 6];
    SRenderVertex copy[3];
    std::memcpy(copy, triangle, sizeof copy);
    scanClippedPolygon(copy, 3);
    if (gTextureTrueColor) {
        gSpanRoutine = spanCopy32;
        std::memcpy(copy, triangle, sizeof copy);
        scanClippedPolygon(copy, 3);
    }
    flushTextureCache();
    unmapFrameBuffer();
    std::memcpy(FrameBuffer.zRows, savedZRows, sizeof savedZRows);
    return 0;
}
