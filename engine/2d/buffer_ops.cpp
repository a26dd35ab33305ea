/*
 * Clears the depth and colour buffers and blends rows of palette-indexed pixels into the frame.
 * clearWindow and clearZBox hand over to g2DPlugin when gAccelerated is set. The row functions
 * weigh each pixel by its opacity times the high byte of alpha, take colours from
 * gTexturePalette32, which must be filled beforehand, and choose plain or additive blending by
 * gBlendMode.
 */
#include "engine/2d/buffer_ops.h"

#include <cstring>

#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/2d/plugin_2d.h"
#include "engine/fixed/fixed_view.h"
#include "wincore/display/frame_buffer.h"

int32_t gBlendMode = 0;
S2DPlugin g2DPlugin;

void clearZBuffer() {
    if (!FrameBuffer.zRows[0] || ClipWindow.bottom < ClipWindow.top) return;
    int top = ClipWindow.top < 0 ? 0 : ClipWindow.top;
    int bottom = ClipWindow.bottom >= FrameBuffer.height ? FrameBuffer.height - 1 : ClipWindow.bottom;
    if (bottom < top) return;
    // Whole rows are cleared in one run, whatever the window's left and right, so the depth rows
    // must lie back to back: rows 10 to 19 at width 640 make 6400 words.
    size_t count = static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(FrameBuffer.width);
    std::memset(FrameBuffer.zRows[0] + static_cast<size_t>(top) * FrameBuffer.width, 0, count * 4);
}

void clearWindow(uint32_t color) {
    if (gAccelerated) {
        g2DPlugin.fillClipWindow(color);
        return;
    }
    int bytesPerPixel = FrameBuffer.bitsPerPixel / 8;
    int n = ClipWindow.right - ClipWindow.left + 1;
    if (n <= 0) return;
    for (int y = ClipWindow.top; y <= ClipWindow.bottom; ++y)
        std::memset(FrameBuffer.rows[y] + static_cast<size_t>(ClipWindow.left) * bytesPerPixel, 0,
                    static_cast<size_t>(n) * bytesPerPixel);
}

void clearZBox(int x0, int x1, int y0, int y1) {
    if (gAccelerated) {
        g2DPlugin.clearZBox(x0, x1, y0, y1);
        return;
    }
    // Works in pairs from an even column, so it can clear beyond the box: x0 = 3 and x1 = 6 give
    // first = 2 and three pairs, columns 2 to 7.
    int first = x0 & ~1;
    int pairs = ((x1 - x0 + 1) >> 1) + 1;
    for (int y = y0; y <= y1; ++y) {
        uint32_t* row = FrameBuffer.zRows[y];
        for (int i = 0; i < 2 * pairs; ++i)
            row[first + i] = 0;
    }
}

namespace {

inline uint32_t blendChannel(uint32_t c, uint32_t d, uint32_t k, int shift) {
    uint32_t cc = (c >> shift) & 0xFF, dd = (d >> shift) & 0xFF;
    // The weights sum to 255 but the division is by 256: 200 over 100 at k = 128 gives 149, and
    // 255 over 255 gives 254. Fully opaque pixels are therefore copied rather than blended.
    return ((cc * k + dd * (255 - k)) >> 8) << shift;
}

inline uint32_t addChannel(uint32_t c, uint32_t d, uint32_t k, int shift) {
    uint32_t cc = (c >> shift) & 0xFF, dd = (d >> shift) & 0xFF;
    uint32_t out = (cc * k + 256 * dd) >> 8;
    // Held at 255 so that a bright sum cannot carry into the next channel.
    return (out > 255 ? 255 : out) << shift;
}

// One pixel of the blend; false when the destination stays as it is.
inline bool blendPixel(uint32_t c, uint32_t d, uint32_t w, uint32_t& out) {
    if (gBlendMode == 1) {
        uint32_t k = w >> 8;
        out = (d & 0xFF000000u) | addChannel(c, d, k, 16) | addChannel(c, d, k, 8) | addChannel(c, d, k, 0);
        return true;
    }
    // Reached when both factors are 255 (65025); 255 * 254 is 64770 and still blends.
    if (w >= 65000) {
        out = c;
        return true;
    }
    // Here k would be 0, yet blending would still darken the pixel, 100 becoming 99.
    if (w <= 255) return false;
    uint32_t k = w >> 8;
    out = blendChannel(c, d, k, 16) | blendChannel(c, d, k, 8) | blendChannel(c, d, k, 0);
    return true;
}

} // namespace

void alphaBlendRow32(uint32_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count) {
    uint32_t a0 = (alpha >> 8) & 0xFF;
    if (gBlendMode != 1) {
        // Plain blending, the mode read once: the row's stores could otherwise alias it. Opaque pixels
        // are copied through the palette, clear ones skipped.
        const uint32_t* palette = gTexturePalette32;
        // Repeats blendPixel's limits of 65000 and 255, so the two must change together.
        const auto one = [&](int i) {
            const uint32_t w = opacity[i] * a0;
            if (w >= 65000) {
                destination[i] = palette[source[i]];
            } else if (w > 255) {
                const uint32_t c = palette[source[i]], d = destination[i], k = w >> 8;
                destination[i] =
                    blendChannel(c, d, k, 16) | blendChannel(c, d, k, 8) | blendChannel(c, d, k, 0);
            }
        };
        int i = 0;
        // With a0 at 255, four opacity bytes of 255 all pass the copy limit, so one word compare
        // settles them.
        if (a0 == 255) {
            // Fully drawn: four pixels at a time, copied through the palette where all four are opaque.
            for (; i + 4 <= count; i += 4) {
                uint32_t four;
                std::memcpy(&four, opacity + i, 4);
                if (four == 0xFFFFFFFFu) {
                    destination[i] = palette[source[i]];
                    destination[i + 1] = palette[source[i + 1]];
                    destination[i + 2] = palette[source[i + 2]];
                    destination[i + 3] = palette[source[i + 3]];
                } else if (four != 0) {
                    one(i), one(i + 1), one(i + 2), one(i + 3);
                }
            }
        }
        for (; i < count; ++i)
            one(i);
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t c = gTexturePalette32[source[i]];
        uint32_t out;
        if (blendPixel(c, destination[i], opacity[i] * a0, out)) destination[i] = out;
    }
}

void alphaBlendRow16(uint16_t* destination, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
                     int count) {
    uint32_t a0 = (alpha >> 8) & 0xFF;
    for (int i = 0; i < count; ++i) {
        uint32_t c = gTexturePalette32[source[i]];
        uint32_t out;
        // The frame pixel is widened to 32 bits for the blend and packed again; one that
        // blendPixel leaves alone is not written.
        if (blendPixel(c, unpackPixel16(destination[i]), opacity[i] * a0, out))
            destination[i] = packPixel16(out);
    }
}
