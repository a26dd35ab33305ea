/*
 * Draws pixels, lines, rectangles and projected dots through the row pointers in FrameBuffer, in
 * the palette colour held in gColor. Shapes end in either writePixelIndex or hLine, and both pick
 * the pixel format from bitsPerPixel. Since row pointers, size and clip edges are read on each
 * call, mapFrameBuffer can redirect drawing by exchanging them, and unmapFrameBuffer has to run
 * before the next mapping. The filled and framed rectangles and the mouse cross put their own
 * colour in gColor for a while and then restore it.
 */
#include "engine/2d/draw2d.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/fatal.h"
#include "engine/2d/palette.h"
#include "engine/2d/plugin_2d.h"
#include "platform/system.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

uint32_t gColor = 0;
uint32_t gFogColor = 0;
int gFogRed = 0, gFogGreen = 0, gFogBlue = 0;

namespace {

// What mapFrameBuffer replaces and unmapFrameBuffer puts back; a width of 0 means that no mapping
// is active.
struct SMapSave {
    int width = 0, height = 0, bitsPerPixel = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    uint8_t* firstRow = nullptr;
    intptr_t stride = 0;
};
SMapSave gMapSave;

inline void plot(int x, int y) {
    writePixelIndex(x, y, gColor);
}

// Steps along the longer axis and calls plotAt once for each of max(dx, dy) + 1 pixels, from the
// end with the smaller y. The error term e decides when the shorter axis moves: for dx = 4 and dy
// = 2 it starts at 0, and the rows plotted are 0, 0, 1, 1, 2.
template <typename Plot> void bresenham(int x0, int y0, int x1, int y1, Plot plotAt) {
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int dy = y1 - y0;
    int dx = std::abs(x1 - x0);
    int step = x1 >= x0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx > dy) {
        int e = 2 * dy - dx;
        for (int i = 0; i <= dx; ++i) {
            plotAt(x, y);
            if (e > 0) {
                ++y;
                e -= dx;
            }
            x += step;
            e += dy;
        }
    } else {
        int e = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            plotAt(x, y);
            if (e > 0) {
                x += step;
                e -= dy;
            }
            ++y;
            e += dx;
        }
    }
}

} // namespace

void putPixel(int x, int y) {
    plot(x, y);
}

void putPixelZ(int x, int y, uint32_t z) {
    // A larger depth wins; an equal one leaves both the pixel and its stored depth alone.
    if (z > FrameBuffer.zRows[y][x]) {
        FrameBuffer.zRows[y][x] = z;
        plot(x, y);
    }
}

void drawLine(int x0, int y0, int x1, int y1) {
    bresenham(x0, y0, x1, y1, [](int x, int y) { plot(x, y); });
}

// Spreads the depth evenly over the n + 1 pixels of the line. Dividing by n + 1 leaves the last
// pixel one step short of the end depth: 0 to 100 with n = 9 gives a step of 10 and ends at 90.
void drawLineZ(int x0, int y0, uint32_t z0, int x1, int y1, uint32_t z1) {
    if (y0 > y1) std::swap(z0, z1);
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    int32_t step = (static_cast<int32_t>(z1) - static_cast<int32_t>(z0)) / (n + 1);
    uint32_t z = z0;
    // bresenham swaps the end points itself when y0 > y1; the depths were swapped with them above.
    bresenham(x0, y0, x1, y1, [&](int x, int y) {
        putPixelZ(x, y, z);
        // A negative step wraps in unsigned arithmetic, which amounts to a subtraction.
        z += static_cast<uint32_t>(step);
    });
}

// Sets one bit for each side the point is beyond, and 0 when it is inside or on an edge. Two codes
// with a common bit mean that both points lie beyond the same side.
int outCode(int x, int y, int left, int top, int right, int bottom) {
    int code = 0;
    if (y > bottom) code |= 1;
    if (y < top) code |= 2;
    if (x > right) code |= 4;
    if (x < left) code |= 8;
    return code;
}

// Moves one outside end at a time onto an edge it violates and computes its code again, until both
// ends are inside or share an outside bit. With left = 0, the line (-10, 0) to (10, 20) gets t =
// 32768, one half in 16.16, and its first end becomes (0, 10).
void clipLine(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom) {
    int c0 = outCode(x0, y0, left, top, right, bottom);
    int c1 = outCode(x1, y1, left, top, right, bottom);
    for (int pass = 0; pass < 100; ++pass) {
        if (!c0 && !c1) {
            drawLine(x0, y0, x1, y1);
            return;
        }
        if (c0 & c1) return;
        bool first = c0 != 0;
        int code = first ? c0 : c1;
        int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
        int64_t x = 0, y = 0;
        // Top and bottom are handled first; an end beyond a corner may need another pass for left
        // or right. dy cannot be 0 here, since both ends would then share the bit and the line
        // would already be dropped.
        if (code & 3) {
            int64_t e = (code & 1) ? bottom : top;
            int64_t t = dy ? ((e - y0) * 65536) / dy : 0;
            x = x0 + ((t * dx) >> 16);
            y = e;
        } else {
            int64_t e = (code & 4) ? right : left;
            int64_t t = dx ? ((e - x0) * 65536) / dx : 0;
            y = y0 + ((t * dy) >> 16);
            x = e;
        }
        if (first) {
            x0 = static_cast<int>(x), y0 = static_cast<int>(y);
            c0 = outCode(x0, y0, left, top, right, bottom);
        } else {
            x1 = static_cast<int>(x), y1 = static_cast<int>(y);
            c1 = outCode(x1, y1, left, top, right, bottom);
        }
    }
    FATAL("2d line clipping exceeded max iterations");
}

void drawClippedLine(int x0, int y0, int x1, int y1) {
    clipLine(x0, y0, x1, y1, ClipWindow.left, ClipWindow.top, ClipWindow.right, ClipWindow.bottom);
}

// Both ends are inclusive and x0 must not exceed x1; reversed ends make n zero or negative and
// draw nothing.
void hLine(int x0, int y, int x1) {
    if (y < ClipWindow.top || y > ClipWindow.bottom) return;
    if (x0 < ClipWindow.left) x0 = ClipWindow.left;
    if (x1 > ClipWindow.right) x1 = ClipWindow.right;
    int n = x1 - x0 + 1;
    if (n <= 0) return;
    uint8_t* row = FrameBuffer.rows[y];
    uint32_t index = gColor & 0xFF;
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        std::memset(row + x0, static_cast<int>(index), static_cast<size_t>(n));
        break;
    case 16: {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + x0;
        for (int i = 0; i < n; ++i)
            p[i] = gColorTable16[index];
        break;
    }
    case 32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x0;
        for (int i = 0; i < n; ++i)
            p[i] = gColorTable32[index];
        break;
    }
    default:
        FATAL("hLine - invalid bitsPerPixel");
    }
}

void vLine(int x, int y0, int y1) {
    if (x < ClipWindow.left || x > ClipWindow.right) return;
    if (y0 < ClipWindow.top) y0 = ClipWindow.top;
    if (y1 > ClipWindow.bottom) y1 = ClipWindow.bottom;
    if (y1 < y0) return;
    int bits = FrameBuffer.bitsPerPixel;
    // The depth is checked up front because writePixelIndex treats any depth other than 8 and 16
    // as 32.
    if (bits != 8 && bits != 16 && bits != 32) FATAL("vLine - invalid bitsPerPixel");
    for (int y = y0; y <= y1; ++y)
        plot(x, y);
}

// Each side is clipped on its own, so a rectangle partly outside the window shows just those
// pieces of its outline that lie within it.
void drawRect(int x0, int y0, int x1, int y1) {
    hLine(x0, y0, x1);
    hLine(x0, y1, x1);
    vLine(x0, y0, y1);
    vLine(x1, y0, y1);
}

void fillRect(int x0, int y0, int x1, int y1, uint32_t color) {
    if (x0 < ClipWindow.left) x0 = ClipWindow.left;
    if (x1 > ClipWindow.right) x1 = ClipWindow.right;
    if (y0 < ClipWindow.top) y0 = ClipWindow.top;
    if (y1 > ClipWindow.bottom) y1 = ClipWindow.bottom;
    if (x1 < x0 || y1 < y0) return;
    // hLine takes its colour from gColor, so the fill colour stands in for the caller's during the
    // loop.
    uint32_t saved = gColor;
    gColor = color;
    for (int y = y0; y <= y1; ++y)
        hLine(x0, y, x1);
    gColor = saved;
}

// The frame lies one pixel outside the filled area: a fill of columns 10 to 20 puts the upright
// sides at 9 and 21.
void drawFramedRect(int x0, int y0, int x1, int y1, uint32_t fillColor, uint32_t frameColor) {
    fillRect(x0, y0, x1, y1, fillColor);
    uint32_t saved = gColor;
    gColor = frameColor;
    drawRect(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    gColor = saved;
}

namespace {
// 16.16 screen position of a projected point; z must not be 0.
int64_t projectX(int x, int z) {
    // The 64-bit product keeps x times the scale from overflowing. At x = z the point lands xScale
    // away from the centre.
    return static_cast<int64_t>(x) * ClipWindow.xScale / z + ClipWindow.xCentre;
}
int64_t projectY(int y, int z) {
    return static_cast<int64_t>(y) * ClipWindow.yScale / z + ClipWindow.yCentre;
}
// True inside the pyramid where neither |x| nor |y| exceeds z; a z of 0 or less is refused.
bool inCone(int x, int y, int z) {
    return z > 0 && -static_cast<int64_t>(z) <= x && x <= z && -static_cast<int64_t>(z) <= y && y <= z;
}
// Projected points are plotted only where the target has a pixel.
void plotOnTarget(int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) return;
    plot(static_cast<int>(x), static_cast<int>(y));
}
} // namespace

// The shift rounds down, so a position of -0.5 becomes -1 and is dropped instead of landing in
// column 0. A negative z is still projected here; plotProjectedClipped is the variant that refuses
// it.
void plotProjected(int x, int y, int z) {
    if (z == 0) return;
    plotOnTarget(projectX(x, z) >> 16, projectY(y, z) >> 16);
}

void plotProjectedClipped(int x, int y, int z) {
    if (inCone(x, y, z)) plotProjected(x, y, z);
}

// Sizes the dot by the target height: one pixel at 200 rows, one column by two rows at 400, a two
// by two block at 480.
void draw320x200SizeDot(int x, int y, int z) {
    if (!inCone(x, y, z)) return;
    switch (FrameBuffer.height) {
    case 200:
        plotProjected(x, y, z);
        break;
    case 400: {
        int64_t sx = projectX(x, z), sy = projectY(y, z);
        // Stopping at row 398 leaves row 399 for the second pixel.
        if (sx < 0 || sx >= 320LL * 65536 || sy < 0 || sy >= 399LL * 65536) return;
        plotOnTarget(sx >> 16, sy >> 16);
        plotOnTarget(sx >> 16, (sy >> 16) + 1);
        break;
    }
    case 480: {
        int64_t sx = projectX(x, z), sy = projectY(y, z);
        if (sx < 0 || sx >= 640LL * 65536 || sy < 0 || sy >= 480LL * 65536) return;
        // A dot whose block would pass the last column or row is shortened to what lies on the target.
        int64_t px = sx >> 16, py = sy >> 16;
        plotOnTarget(px, py);
        plotOnTarget(px + 1, py);
        plotOnTarget(px + 1, py + 1);
        plotOnTarget(px, py + 1);
        break;
    }
    default:
        FATAL("draw320x200SizeDot: unknown graphics option");
    }
}

// Points the row table at the caller's memory, which must stay valid until unmapFrameBuffer. Depth
// rows and the projection's scale and centre are not exchanged. With a negative stride, buffer is
// still the address of row 0, and later rows lie at lower addresses.
void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride) {
    if (gMapSave.width) FATAL("mapFrameBuffer - already mapped!");
    if (stride == 0) stride = width * bitsPerPixel / 8;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)
        FATAL("mapFrameBuffer - invalid bits/pixel");
    // The absolute value admits upward rows; a 320-pixel row at 16 bits needs at least 640 bytes.
    if (std::abs(stride) < width * bitsPerPixel / 8) FATAL("mapFrameBuffer - invalid stride");
    if (width < 1 || height < 1) FATAL("mapFrameBuffer - invalid size");
    if (height > kMaxScreenRows) FATAL("mapFrameBuffer - ySize too big!");
    if (!buffer) FATAL("mapFrameBuffer - invalid buffer!");
    gMapSave.width = FrameBuffer.width;
    gMapSave.height = FrameBuffer.height;
    gMapSave.bitsPerPixel = FrameBuffer.bitsPerPixel;
    gMapSave.left = ClipWindow.left;
    gMapSave.top = ClipWindow.top;
    gMapSave.right = ClipWindow.right;
    gMapSave.bottom = ClipWindow.bottom;
    gMapSave.firstRow = FrameBuffer.rows[0];
    // The row distance comes from the first two row pointers and keeps its sign, so a target with
    // upward rows is restored correctly too.
    gMapSave.stride = FrameBuffer.rows[1] - FrameBuffer.rows[0];
    FrameBuffer.width = width;
    FrameBuffer.height = height;
    FrameBuffer.bitsPerPixel = bitsPerPixel;
    ClipWindow.left = 0;
    ClipWindow.top = 0;
    ClipWindow.right = width - 1;
    ClipWindow.bottom = height - 1;
    auto* base = static_cast<uint8_t*>(buffer);
    for (int y = 0; y < height; ++y)
        FrameBuffer.rows[y] = base + static_cast<intptr_t>(y) * stride;
}

void unmapFrameBuffer() {
    if (!gMapSave.width) FATAL("unmapFrameBuffer - frame buffer was not mapped!");
    FrameBuffer.width = gMapSave.width;
    FrameBuffer.height = gMapSave.height;
    FrameBuffer.bitsPerPixel = gMapSave.bitsPerPixel;
    ClipWindow.left = gMapSave.left;
    ClipWindow.top = gMapSave.top;
    ClipWindow.right = gMapSave.right;
    ClipWindow.bottom = gMapSave.bottom;
    // Mapping refuses heights above kMaxScreenRows, so it cannot have replaced any row beyond that
    // limit.
    int height = FrameBuffer.height < kMaxScreenRows ? FrameBuffer.height : kMaxScreenRows;
    for (int y = 0; y < height; ++y)
        FrameBuffer.rows[y] = gMapSave.firstRow + static_cast<intptr_t>(y) * gMapSave.stride;
    // A width of 0 marks the mapping as ended and lets the next mapFrameBuffer through.
    gMapSave = SMapSave{};
}

// Packs gFogColor for the depth in force at the time of the call. At depths other than 32 the
// layout is 0xRRGGBB, so (255, 128, 0) gives 0xFF8000.
void setFogColor(int red, int green, int blue) {
    gFogRed = red;
    gFogGreen = green;
    gFogBlue = blue;
    if (FrameBuffer.bitsPerPixel == 32)
        gFogColor = static_cast<uint32_t>(red) << gRedShift | static_cast<uint32_t>(green) << gGreenShift |
                    static_cast<uint32_t>(blue) << gBlueShift;
    else
        gFogColor = static_cast<uint32_t>(red) * 65536 + static_cast<uint32_t>(green) * 256 +
                    static_cast<uint32_t>(blue);
    if (gAccelerated) g2DPlugin.setFogColor(red, green, blue);
}

// An 8-bit target stores the index itself; the other depths look the colour up in their table, and
// anything that is neither 8 nor 16 is written as 32 bits.
void writePixelIndex(int x, int y, int color) {
    uint8_t* row = FrameBuffer.rows[y];
    uint32_t index = color & 0xFF;
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        row[x] = static_cast<uint8_t>(index);
        break;
    case 16:
        reinterpret_cast<uint16_t*>(row)[x] = gColorTable16[index];
        break;
    default:
        reinterpret_cast<uint32_t*>(row)[x] = gColorTable32[index];
        break;
    }
}

void drawMouseCross() {
    // Each pixel is plotted only strictly inside the clip window's edges.
    auto plotInside = [](int x, int y) {
        if (x > ClipWindow.left && x < ClipWindow.right && y > ClipWindow.top && y < ClipWindow.bottom)
            putPixel(x, y);
    };
    uint32_t saved = gColor;
    gColor = 1;
    // Both arms run from -5 to 5 and share the centre pixel, which is written twice.
    for (int d = -5; d <= 5; ++d) {
        plotInside(gMouseX + d, gMouseY);
        plotInside(gMouseX, gMouseY + d);
    }
    gColor = saved;
}
