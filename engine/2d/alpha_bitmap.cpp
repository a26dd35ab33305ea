/*
 * Loads palette-indexed pictures and blends them over the frame buffer, clipped to its edges. open
 * reads and converts the palette but keeps the pixel files open; readPixels later turns them into
 * the pixel and opacity arrays, and the drawing and editing methods call it first. Drawing copies
 * the palette into the shared gTexturePalette32, then hands each visible row to the blend
 * functions, which look colours up there. That table holds one picture's colours at a time, so it
 * is installed again for each draw.
 */
#include "engine/2d/alpha_bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/fatal.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/palette.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"

namespace {

constexpr int64_t kMaxBitmapBytes = 1LL << 28;

uint32_t paletteWord(uint32_t r, uint32_t g, uint32_t b) {
    switch (FrameBuffer.bitsPerPixel) {
    case 16: {
        // Scales an 8-bit channel down and shifts it into place: with divisor 4 and shift 5, 255
        // becomes 63 and then 2016. A zero divisor gives 0 instead of a division by zero.
        auto part = [](uint32_t c, uint32_t divisor, uint32_t shift) {
            return divisor ? (c / divisor) << shift : 0;
        };
        return part(r, gRedDivisor, gRedShift) | part(g, gGreenDivisor, gGreenShift) |
               part(b, gBlueDivisor, gBlueShift);
    }
    case 32:
        return r << gRedShift | g << gGreenShift | b << gBlueShift;
    default:
        return r * 65536 + g * 256 + b;
    }
}

void checkSize(int width, int height) {
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
    int64_t size = static_cast<int64_t>(width) * height;
    if (width <= 0 || height <= 0 || size > kMaxBitmapBytes) FATAL("CAlphaBitmap::allocate - Out of memory");
}

template <typename T> T* allocateZeroed(size_t count) {
    auto* memory = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!memory) FATAL("CAlphaBitmap::allocate - Out of memory");
    return memory;
}

bool openArt(CInStreamFile& in, const char* name, const char* extension) {
    char file[300];
    std::snprintf(file, sizeof file, "%s.%s", name ? name : "", extension);
    return in.openInDir("art", file) != 0;
}

void blendRun(int screenY, int screenX, const uint8_t* source, const uint8_t* opacity, uint32_t alpha,
              int count) {
    // Clipping can leave nothing to draw: a picture 10 wide at x = -10 arrives here with a count
    // of 0.
    if (count <= 0) return;
    uint8_t* row = FrameBuffer.rows[screenY];
    if (FrameBuffer.bitsPerPixel == 32)
        alphaBlendRow32(reinterpret_cast<uint32_t*>(row) + screenX, source, opacity, alpha, count);
    else
        alphaBlendRow16(reinterpret_cast<uint16_t*>(row) + screenX, source, opacity, alpha, count);
}

} // namespace

// The files of a picture opened but not yet read: its pixels, and its opacity when it has its own.
struct CAlphaBitmap::SOpenFiles {
    CInStreamFile pixels;
    CInStreamFile opacity;
};

CAlphaBitmap::CAlphaBitmap() : pixels(nullptr), opacity(nullptr), palette(nullptr), width(0), height(0) {}

CAlphaBitmap::~CAlphaBitmap() {
    freeMemory();
}

void CAlphaBitmap::allocate(int newWidth, int newHeight) {
    freeMemory();
    checkSize(newWidth, newHeight);
    width = newWidth;
    height = newHeight;
    pixels = allocateZeroed<uint8_t>(static_cast<size_t>(width) * height);
    opacity = allocateZeroed<uint8_t>(static_cast<size_t>(width) * height);
    palette = allocateZeroed<uint32_t>(256);
}

// Nulls what it frees, so a repeated call does nothing; width and height keep their old values.
void CAlphaBitmap::freeMemory() {
    delete openFiles;
    openFiles = nullptr;
    std::free(pixels);
    std::free(opacity);
    std::free(palette);
    pixels = nullptr;
    opacity = nullptr;
    palette = nullptr;
}

void CAlphaBitmap::open(const char* name, int newWidth, int newHeight) {
    freeMemory();
    checkSize(newWidth, newHeight);
    auto files = std::make_unique<SOpenFiles>();
    if (!openArt(files->pixels, name, "raw")) FATAL("CAlphaBitmap::load - Can't open %s", name ? name : "");
    {
        CInStreamFile in;
        if (!openArt(in, name, "act")) FATAL("CAlphaBitmap::load - Can't open %s", name ? name : "");
        palette = allocateZeroed<uint32_t>(256);
        uint8_t rgb[kPaletteBytes] = {};
        in.read(rgb, kPaletteBytes);
        for (int i = 0; i < 256; ++i)
            palette[i] = paletteWord(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
    // The result is ignored because this file is optional; readPixels asks isOpen.
    openArt(files->opacity, name, "opa");
    width = newWidth;
    height = newHeight;
    openFiles = files.release();
}

void CAlphaBitmap::readPixels() {
    if (!openFiles) return;
    // Takes ownership, so the files are released on both ways out; clearing openFiles next keeps
    // freeMemory from deleting them again.
    const std::unique_ptr<SOpenFiles> files(openFiles);
    openFiles = nullptr;
    const size_t size = static_cast<size_t>(width) * height;
    pixels = allocateZeroed<uint8_t>(size);
    opacity = allocateZeroed<uint8_t>(size);
    files->pixels.read(pixels, static_cast<int>(size));
    if (files->opacity.isOpen()) {
        files->opacity.read(opacity, static_cast<int>(size));
        return;
    }
    // Without an opacity file, a pixel whose converted palette word is 0 is clear and any other is
    // opaque. In 16 bits this takes in dark colours whose channels all divide down to 0.
    for (size_t i = 0; i < size; ++i)
        opacity[i] = palette[pixels[i]] ? 255 : 0;
}

void CAlphaBitmap::load(const char* name, int newWidth, int newHeight) {
    open(name, newWidth, newHeight);
    readPixels();
}

void CAlphaBitmap::draw(int x, int y, uint32_t alpha) {
    readPixels();
    if (!pixels || FrameBuffer.bitsPerPixel == 8) return;
    if (x + width < 0 || x >= FrameBuffer.width || y + height < 0 || y >= FrameBuffer.height) return;
    installPalette();
    // With x = -10, width 100 and a 640-wide frame, screenX is 0, sourceX 10 and end 90, so 90
    // pixels are drawn from source column 10.
    int screenX = x > 0 ? x : 0;
    int sourceX = x < 0 ? -x : 0;
    int end = x + width < FrameBuffer.width ? x + width : FrameBuffer.width;
    int count = end - screenX;
    for (int r = 0; r < height; ++r) {
        int screenY = y + r;
        if (screenY < 0 || screenY >= FrameBuffer.height) continue;
        size_t offset = static_cast<size_t>(r) * width + sourceX;
        blendRun(screenY, screenX, pixels + offset, opacity + offset, alpha, count);
    }
}

void CAlphaBitmap::drawRect(int x, int y, int left, int top, int right, int bottom, uint32_t alpha) {
    readPixels();
    if (!pixels || FrameBuffer.bitsPerPixel == 8 || bottom < top) return;
    installPalette();
    // The source rectangle is kept inside the bitmap and its screen image inside the frame.
    if (left < 0) x -= left, left = 0;
    if (top < 0) y -= top, top = 0;
    if (right >= width) right = width - 1;
    if (bottom >= height) bottom = height - 1;
    if (x < 0) left -= x, x = 0;
    if (y < 0) top -= y, y = 0;
    // right is inclusive: at x = 600 with left 0 and right 99 on a 640-wide frame it becomes 39,
    // which makes 40 pixels.
    if (x + (right - left) >= FrameBuffer.width) right = left + FrameBuffer.width - 1 - x;
    int count = right - left + 1;
    for (int row = top; row <= bottom; ++row) {
        int screenY = y + (row - top);
        if (screenY >= FrameBuffer.height) break;
        size_t offset = static_cast<size_t>(row) * width + left;
        blendRun(screenY, x, pixels + offset, opacity + offset, alpha, count);
    }
}

// Keeps the top-left pixel of each factorX by factorY block and drops incomplete blocks at the
// right and bottom. It works in place, since a pixel never moves to a higher offset: halving a
// 100-wide picture copies row 1, column 3 from offset 206 to 53. The buffers keep their old size.
void CAlphaBitmap::shrink(int factorX, int factorY) {
    readPixels();
    if (!pixels || factorX <= 0 || factorY <= 0) return;
    int newWidth = width / factorX, newHeight = height / factorY;
    for (int i = 0; i < newHeight; ++i)
        for (int j = 0; j < newWidth; ++j) {
            size_t from = static_cast<size_t>(i) * factorY * width + static_cast<size_t>(j) * factorX;
            size_t to = static_cast<size_t>(i) * newWidth + j;
            pixels[to] = pixels[from];
            opacity[to] = opacity[from];
        }
    width = newWidth;
    height = newHeight;
}

void CAlphaBitmap::installPalette() {
    if (!palette) return;
    if (FrameBuffer.bitsPerPixel == 16) {
        // The 16-bit blend reads 0x00RRGGBB colours; they are unpacked from the 16-bit words.
        for (int i = 0; i < 256; ++i) {
            gTexturePalette16[i] = static_cast<uint16_t>(palette[i]);
            gTexturePalette32[i] = unpackPixel16(palette[i] & 0xFFFF);
        }
    } else {
        std::memcpy(gTexturePalette32, palette, sizeof gTexturePalette32);
    }
}

void CAlphaBitmap::setOpacity(int value) {
    // Pending pixels are read first; otherwise the later read would replace the value set here.
    readPixels();
    if (opacity) std::memset(opacity, value & 0xFF, static_cast<size_t>(width) * height);
}

void CAlphaBitmap::opacityFromPixels() {
    readPixels();
    if (opacity && pixels) std::memcpy(opacity, pixels, static_cast<size_t>(width) * height);
}
