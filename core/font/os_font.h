// The operating-system font: CWinFont draws a TrueType face (found by the message table's face
// name) into an offscreen 32-bit bitmap with a magenta key and copies the text's pixels onto the
// screen in one colour. Main thread only.
#pragma once

#include <cstdint>

#include "core/font/text_font.h"

namespace platform {
struct TrueTypeFont;
}

constexpr uint32_t kOSFontKey = 0xFF00FF;
constexpr int kOSFontBitmapRows = 100;

class CWinFont : public CTextFont {
  public:
    // height: the character height in pixels; the spacings are added above and below the text.
    CWinFont(const char* faceName, int height, int topSpacing, int bottomSpacing);
    ~CWinFont() override;

    // Always 0; the shadow is not used.
    int drawString(const char* text, int x, int y, int colour, int shadow) override;
    int stringWidth(const char* text) override;
    int stringHeight(const char* text) override;

    // The offscreen bitmap (null before the first use), for tests.
    const uint32_t* bitmapPixels() const { return pixels_; }
    int bitmapWidth() const { return bitmapWidth_; }
    int bitmapHeight() const { return bitmapHeight_; }
    bool hasFace() const { return face_ != nullptr; }

  private:
    // Makes (or keeps) the bitmap for the current screen; false when it cannot be made.
    bool makeBitmap();
    void releaseBitmap();

    platform::TrueTypeFont* face_ = nullptr; // stands for the GDI font
    uint32_t* pixels_ = nullptr;             // the offscreen bitmap, rows packed
    char lastString_[256] = {};
    int32_t lastWidth_ = 0, lastHeight_ = 0;
    int32_t bitmapWidth_ = 0, bitmapHeight_ = 0, bitmapBitsPerPixel_ = 0;
    int32_t topSpacing_ = 0, bottomSpacing_ = 0;
};
