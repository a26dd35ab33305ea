// The operating-system font over the platform's TrueType text.
#include "core/font/os_font.h"

#include <cstdio>
#include <new>

#include "core/font/vfont.h"
#include "engine/2d/palette.h"
#include "platform/truetype.h"
#include "wincore/display/frame_buffer.h"

// Draws text by having the platform render it into an offscreen bitmap and then copying every
// pixel that is not the key colour to the frame buffer in one colour. Measuring and drawing both
// go through makeBitmap first, which makes or keeps the bitmap and fails when the face did not
// open. The bitmap is reused between calls and replaced when the screen grows wider or changes
// depth. The object owns both the face and the bitmap.
CWinFont::CWinFont(const char* faceName, int height, int topSpacing, int bottomSpacing)
    : topSpacing_(topSpacing), bottomSpacing_(bottomSpacing) {
    face_ = platform::openTrueTypeFont(faceName, height);
}

CWinFont::~CWinFont() {
    releaseBitmap();
    platform::closeTrueTypeFont(face_);
    face_ = nullptr;
}

void CWinFont::releaseBitmap() {
    delete[] pixels_;
    pixels_ = nullptr;
    bitmapWidth_ = bitmapHeight_ = bitmapBitsPerPixel_ = 0;
}

bool CWinFont::makeBitmap() {
    const int width = FrameBuffer.width, height = kOSFontBitmapRows;
    // A bitmap wider than the screen is kept, so bitmapWidth_, not the screen width, is the row
    // stride everywhere else.
    if (pixels_ && bitmapWidth_ >= width && bitmapHeight_ >= height &&
        bitmapBitsPerPixel_ == FrameBuffer.bitsPerPixel)
        return true;
    releaseBitmap();
    if (!face_ || width <= 0) return false;
    pixels_ = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height];
    if (!pixels_) return false;
    // All key colour, so rows the text cell does not cover are never copied.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        pixels_[i] = kOSFontKey;
    // Recorded only once the memory exists; after a failure the sizes stay at the zeros left by
    // releaseBitmap, and the next call tries again.
    bitmapWidth_ = width;
    bitmapHeight_ = height;
    bitmapBitsPerPixel_ = FrameBuffer.bitsPerPixel;
    return true;
}

int CWinFont::stringWidth(const char* text) {
    if (!makeBitmap()) return 0;
    platform::TextSize size;
    if (!platform::measureTrueTypeText(face_, text, size)) return 0;
    return size.width;
}

int CWinFont::stringHeight(const char* text) {
    if (!makeBitmap()) return 0;
    platform::TextSize size;
    platform::measureTrueTypeText(face_, text, size);
    return size.height + topSpacing_ + bottomSpacing_;
}

int CWinFont::drawString(const char* text, int x, int y, int colour, int /*shadow*/) {
    if (!text || !makeBitmap()) return 0;
    // The text is cut to 255 characters before it is measured, so the width and height match what
    // is drawn.
    std::snprintf(lastString_, sizeof lastString_, "%s", text);
    lastWidth_ = stringWidth(lastString_);
    lastHeight_ = stringHeight(lastString_);
    // The glyphs are black on the key colour; black only marks the text, and the copy below puts
    // in the real colour.
    platform::drawTrueTypeText(face_, lastString_, 0x000000, kOSFontKey, pixels_, bitmapWidth_, bitmapHeight_,
                               bitmapWidth_);

    const int screenWidth = FrameBuffer.width, screenHeight = FrameBuffer.height;
    int columns = bitmapWidth_;
    // At x = 600 on a 640-wide screen 40 columns remain. Past the right edge the count goes
    // negative and the copy loop does not run; a negative x is handled pixel by pixel.
    if (x + columns > screenWidth) columns = screenWidth - x;
    if (columns > lastWidth_) columns = lastWidth_;
    int rows = bitmapHeight_;
    if (y + rows > screenHeight) rows = screenHeight - y;
    if (rows > lastHeight_) rows = lastHeight_;

    const int bitsPerPixel = FrameBuffer.bitsPerPixel;
    uint32_t pixel = 0;
    // A negative colour takes the current true-colour pixel, or index 0 on an 8-bit screen.
    // Otherwise the low 8 bits pick a three-byte palette entry.
    if (colour < 0) {
        pixel = getTrueColourPixel();
    } else {
        const uint8_t* rgb = gPalette + (colour & 255) * 3;
        if (bitsPerPixel == 16)
            pixel = rgbToPixel16(rgb[0], rgb[1], rgb[2]);
        else
            pixel = rgbToPixel32(rgb[0], rgb[1], rgb[2]);
    }
    for (int i = 0; i < rows; ++i) {
        const int screenRow = y + i + topSpacing_;
        // The row limit above leaves out topSpacing_: at y = 470 on 480 rows with a spacing of 2,
        // the last of the 10 rows would land on 481.
        if (screenRow < 0 || screenRow >= screenHeight || screenRow >= kMaxScreenRows ||
            !FrameBuffer.rows[screenRow])
            continue;
        uint8_t* target = FrameBuffer.rows[screenRow];
        const uint32_t* source = pixels_ + static_cast<size_t>(i) * bitmapWidth_;
        for (int column = 0; column < columns; ++column) {
            const int screenX = x + column;
            if (source[column] == kOSFontKey || screenX < 0) continue;
            if (bitsPerPixel == 32)
                reinterpret_cast<uint32_t*>(target)[screenX] = pixel;
            else if (bitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(target)[screenX] = static_cast<uint16_t>(pixel);
            else if (bitsPerPixel == 8)
                target[screenX] = static_cast<uint8_t>(colour < 0 ? 0 : colour);
        }
    }
    return 0;
}
