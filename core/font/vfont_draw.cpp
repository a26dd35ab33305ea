// Bitmap fonts: glyph drawing through the display's row tables in every colour mode, blending,
// shadows and clipping; the pixel tables and the colours shared by all fonts.
#include <algorithm>

#include "core/base/fatal.h"
#include "core/font/vfont.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The last true colour as components of 0..255. computeAcceleratedColour reads these, while
// drawGlyph takes the pixel packed from them below, which setTrueColor makes for the display depth
// of that moment. After a change of depth or channel layout setTrueColor has to run again, as
// remapPalette leaves that pixel alone.
int gTrueRed = 0, gTrueGreen = 0, gTrueBlue = 0;
uint32_t gTrueColourPixel = 0;
// Already a pixel of the display format, not an RGB value: drawGlyph masks it to 8 or 16 bits or
// takes it whole at 32.
uint32_t gRawTextColour = 0;

// Scales a component down to its channel's width: 255 with a divisor of 8 gives 31. A divisor of 0
// counts as 1, so the division is defined whatever the display tables hold.
uint32_t divided(int component, uint32_t divisor) {
    return static_cast<uint32_t>(component) / (divisor ? divisor : 1);
}

// The mask of one channel in a pixel of the display format.
uint32_t channelMask(uint32_t divisor, uint32_t shift, int bitsPerPixel) {
    // At 16 bits the largest value is the divided one, so divisor 8 and shift 11 give 31 << 11 =
    // 0xF800. At 32 bits each channel is a whole byte.
    const uint32_t maximum = bitsPerPixel == 16 ? 255u / (divisor ? divisor : 1) : 255u;
    // Shifting a 32-bit value by 32 or more is undefined, so such a channel gets an empty mask and
    // adds nothing to the blend.
    return shift < 32 ? maximum << shift : 0;
}

// (c x colour + (255 - c) x screen) / 256 for every channel.
uint32_t blendPixel(uint32_t colour, uint32_t screen, int coverage, int bitsPerPixel) {
    const uint32_t masks[3] = {channelMask(gRedDivisor, gRedShift, bitsPerPixel),
                               channelMask(gGreenDivisor, gGreenShift, bitsPerPixel),
                               channelMask(gBlueDivisor, gBlueShift, bitsPerPixel)};
    uint32_t result = 0;
    for (uint32_t mask : masks) {
        // Each channel is mixed in its place, without shifting it down. A channel in the top byte
        // times 255 needs more than 32 bits, hence the 64-bit product; the final mask drops the
        // fraction that falls into the channel below. The weights add up to 255 but the division
        // is by 256, so 31 over 31 gives 30.
        const uint64_t mixed = static_cast<uint64_t>(coverage) * (colour & mask) +
                               static_cast<uint64_t>(255 - coverage) * (screen & mask);
        result |= static_cast<uint32_t>(mixed >> 8) & mask;
    }
    return result;
}

} // namespace

// Components are wrapped by the mask, not clamped: 256 becomes 0. Callers must pass 0..255 to get
// the colour they mean.
uint32_t rgbToPixel16(int r, int g, int b) {
    return divided(r & 255, gRedDivisor) << gRedShift | divided(g & 255, gGreenDivisor) << gGreenShift |
           divided(b & 255, gBlueDivisor) << gBlueShift;
}

uint32_t rgbToPixel32(int r, int g, int b) {
    // Off a 32-bit display the channel shifts are not used and the result is plain 0xRRGGBB: (255,
    // 128, 0) gives 0xFF8000.
    if (FrameBuffer.bitsPerPixel != 32)
        return static_cast<uint32_t>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
    return static_cast<uint32_t>(r & 255) << gRedShift | static_cast<uint32_t>(g & 255) << gGreenShift |
           static_cast<uint32_t>(b & 255) << gBlueShift;
}

uint32_t getTrueColourPixel() {
    return gTrueColourPixel;
}

void setRawTextColour(uint32_t value) {
    gRawTextColour = value;
}

uint32_t getRawTextColour() {
    return gRawTextColour;
}

float getTextOpacity() {
    return CMini3D::getOpacity();
}

void CBitFont::setTrueColor(int r, int g, int b) {
    gTrueRed = r & 255;
    gTrueGreen = g & 255;
    gTrueBlue = b & 255;
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        // An 8-bit pixel is a palette index, so there is no packed form; drawGlyph uses index 0
        // for the true colour as well.
        gTrueColourPixel = 0;
        break;
    case 16:
        gTrueColourPixel = rgbToPixel16(gTrueRed, gTrueGreen, gTrueBlue);
        break;
    case 32:
        gTrueColourPixel = rgbToPixel32(gTrueRed, gTrueGreen, gTrueBlue);
        break;
    default:
        FATAL("Invalid bitsPerPixel in CBitFont::setTrueColor");
    }
}

// Rebuilds the tables that drawGlyph reads for kTextOwnColours, so it must run again after the
// display format or a bitmap palette changes. At 8 bits no table is needed, because the glyph's
// values are written as palette indices directly.
void CBitFont::remapPalette() {
    const int bitsPerPixel = FrameBuffer.bitsPerPixel;
    if (bitsPerPixel == 8) return;
    if (bitsPerPixel != 16 && bitsPerPixel != 32) FATAL("CBitFont::remapPalette - Invalid bitsPerPixel");
    for (int i = 0; i < bitmapCount_; ++i)
        for (int entry = 0; entry < 256; ++entry) {
            const uint8_t* rgb = bitmapPalettes_[i] + entry * 3;
            bitmapPixelTables_[i][entry] = bitsPerPixel == 16 ? rgbToPixel16(rgb[0], rgb[1], rgb[2])
                                                              : rgbToPixel32(rgb[0], rgb[1], rgb[2]);
        }
}

// Picks the colour as 0xAARRGGBB, independent of the display's pixel layout. Negative codes other
// than kTextTrueColour stay white.
void CBitFont::computeAcceleratedColour(int colour) {
    int r = 255, g = 255, b = 255;
    if (colour == kTextTrueColour) {
        r = gTrueRed;
        g = gTrueGreen;
        b = gTrueBlue;
    } else if (colour >= 0) {
        const uint8_t* rgb = gPalette + (colour & 255) * 3;
        r = rgb[0];
        g = rgb[1];
        b = rgb[2];
    }
    // The opacity is truncated to a byte: 1.0 gives 255 and 0.5 gives 127.
    const uint32_t alpha = static_cast<uint32_t>(getTextOpacity() * 255.0f) & 255;
    acceleratedColour_ = alpha << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                         static_cast<uint32_t>(b);
}

int CBitFont::printCenteredInWindow(int y, int colour, int shadow, const char* text) {
    // The window's right edge is inclusive, hence the + 1. In a window of 0..639 a text 101 wide
    // starts at (639 - 101 + 1) / 2 = 269 and ends at 369.
    return drawText(text, (ClipWindow.left + ClipWindow.right - textWidth(text) + 1) / 2, y, colour, shadow);
}

// Returns how far the pen moves, also when the glyph is clipped away or has no picture, so that
// the layout of a line does not depend on what is visible. Only codes outside 0..255 return 0.
int CBitFont::drawGlyph(int c, int x, int y, int colour, int shadow) {
    if (c < 0 || c > 255) return 0;
    const int advance = glyphWidths_[c] + charSpacing_;
    const uint8_t* data = glyphData_[c];
    if (!data) return advance;
    // Queued glyphs leave here, before the clipping and the colour choice below; colour and shadow
    // are not handed on.
    if (accelerated_ && vertices_ && gAccelerated) {
        queueGlyph(c, x, y);
        return advance;
    }
    // The shadow goes first so that the glyph covers it. Passing kNoShadow ends the recursion
    // after one level.
    if (shadow != kNoShadow && !accelerated_)
        drawGlyph(c, x + shadowOffset_[0], y + shadowOffset_[1], shadow, kNoShadow);

    // All four edges are inclusive: a glyph 8 wide at x 10 covers 10..17. An empty glyph has right
    // < left and only advances.
    int left = x, top = y + glyphYOffsets_[c];
    int right = left + glyphWidths_[c] - 1, bottom = top + glyphHeights_[c] - 1;
    if (right < left || bottom < top) return advance;
    // The clip window, kept inside the frame so that no row outside the target is reached.
    const int clipLeft = std::max(ClipWindow.left, 0), clipTop = std::max(ClipWindow.top, 0);
    const int clipRight = std::min(ClipWindow.right, FrameBuffer.width - 1);
    const int clipBottom = std::min({ClipWindow.bottom, FrameBuffer.height - 1, kMaxScreenRows - 1});
    // Glyph pixels lie inside a larger bitmap, so the step from row to row is the bitmap's width,
    // not the glyph's.
    const int stride = bitmapWidths_[glyphBitmap_[c]];
    // Without partial clipping a glyph that sticks out by a single pixel is dropped whole.
    if (!partialClipping_) {
        if (left < clipLeft || top < clipTop || right > clipRight || bottom > clipBottom) return advance;
    } else {
        if (right < clipLeft || left > clipRight || bottom < clipTop || top > clipBottom) return advance;
        // Moving the left or top edge must move the source by the same amount: with left = -3 and
        // clipLeft = 0 the data skips 3 columns. The right and bottom edges only shorten the
        // loops.
        if (left < clipLeft) {
            data += clipLeft - left;
            left = clipLeft;
        }
        if (top < clipTop) {
            data += static_cast<long>(clipTop - top) * stride;
            top = clipTop;
        }
        right = std::min(right, clipRight);
        bottom = std::min(bottom, clipBottom);
    }

    const int bitsPerPixel = FrameBuffer.bitsPerPixel;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) return advance;
    const int bitmap = glyphBitmap_[c];
    const uint32_t* ownColours = bitmapPixelTables_[bitmap];
    const uint8_t* palette = bitmapPalettes_[bitmap];
    uint32_t fixedColour = 0; // the colour of every pixel unless the glyph's own colours are asked for
    // Codes from 0 up are palette colours, cut to 0..255. kTextOwnColours leaves 0 here, since
    // each pixel then looks up its own colour; any other negative code means the raw colour.
    if (colour >= 0)
        fixedColour = bitsPerPixel == 8    ? static_cast<uint32_t>(colour & 255)
                      : bitsPerPixel == 16 ? gColorTable16[colour & 255]
                                           : gColorTable32[colour & 255];
    else if (colour == kTextTrueColour)
        fixedColour = bitsPerPixel == 8 ? 0 : gTrueColourPixel;
    else if (colour != kTextOwnColours)
        fixedColour = bitsPerPixel == 8    ? (gRawTextColour & 0xFF)
                      : bitsPerPixel == 16 ? (gRawTextColour & 0xFFFF)
                                           : gRawTextColour;
    // Palette indices cannot be mixed arithmetically, so 8-bit modes always draw solid.
    const bool blend = blended_ && bitsPerPixel != 8;
    const int shade = static_cast<int>(gTextShadeColour & 0xFF);
    const int width = right - left + 1;

    for (int row = top; row <= bottom; ++row, data += stride) {
        uint8_t* target = FrameBuffer.rows[row];
        if (!target) continue;
        for (int i = 0; i < width; ++i) {
            const int value = data[i];
            if (value == background_) continue;
            uint32_t pixel =
                colour == kTextOwnColours ? (bitsPerPixel == 8 ? value : ownColours[value]) : fixedColour;
            const int px = left + i;
            if (bitsPerPixel == 8) {
                target[px] = static_cast<uint8_t>(pixel);
                continue;
            }
            if (blend) {
                // The first component of the pixel's palette entry serves as its coverage, scaled
                // by the shade: 255 with shade 128 gives 127. At 0 the screen pixel stays
                // untouched.
                const int coverage = palette[value * 3] * shade / 256;
                if (coverage == 0) continue;
                // The target is read back for the mix, so a shadow drawn just before shows through
                // the glyph's soft edges.
                const uint32_t screen = bitsPerPixel == 16 ? reinterpret_cast<uint16_t*>(target)[px]
                                                           : reinterpret_cast<uint32_t*>(target)[px];
                pixel = blendPixel(pixel, screen, coverage, bitsPerPixel);
            }
            if (bitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(target)[px] = static_cast<uint16_t>(pixel);
            else
                reinterpret_cast<uint32_t*>(target)[px] = pixel;
        }
    }
    return advance;
}
