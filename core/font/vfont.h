// Bitmap fonts: CBitFont cuts its glyphs out of painted 8-bit font pictures whose marker rows give
// every character's place and width; it draws, measures and word-wraps text, and can hand drawing
// and measuring to an operating-system font (CTextFont). Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

class CTextFont;
struct STextureHandle;

constexpr int kMaxFontBitmaps = 4;
constexpr int kSpaceChar = 32;
constexpr int kFontNameSize = 80;
constexpr int kFontFormatBufferSize = 4096;
constexpr int kFontAccelVertices = 1000;
constexpr int kFontAccelIndices = 1000;

// Text colours: a palette index 0 .. 255, or one of these.
constexpr int kTextOwnColours = -1; // the glyphs' own picture colours
constexpr int kTextTrueColour = -2; // the colour of CBitFont::setTrueColor
constexpr int kTextRawColour = -3;  // the pixel value of setRawTextColour
constexpr int kNoShadow = -1;

// Flags of CBitFont::wrapLine.
enum : int {
    kWrapSkipLeadingBlanks = 0x01,
    kWrapCutTrailingBlanks = 0x02,
    kWrapSkipFollowingBlanks = 0x04,
    kWrapStopAtNewline = 0x08,
    kWrapNoBackUp = 0x10,
    kWrapBackUpOnlyToBreak = 0x20,
    kWrapAppend = 0x40,
};
// Results of CBitFont::wrapLine.
enum : int { kWrapEndOfText = 0, kWrapBufferFull = 1, kWrapTooWide = 2, kWrapNewline = 3 };

class CBitFont {
  public:
    CBitFont();
    ~CBitFont();
    CBitFont(const CBitFont&) = delete;
    CBitFont& operator=(const CBitFont&) = delete;

    // Loading: the picture is width x height bytes in "art", its palette the ".act" of the same name.
    // Every failure is fatal.
    void load(const char* fileName, int width, int height, int background);
    void loadRange(const char* fileName, int width, int height, int firstChar, int lastChar, int background);
    void addBitmap(const char* fileName, int width, int height, int firstChar);
    void loadDescription(const char* fileName);
    // The glyph search over a picture already in memory, without file access: 1 on success, 0 with
    // the fatal text of the refusal in `error`. The pixels must stay alive while the font uses them.
    int findGlyphs(const uint8_t* pixels, int width, int height, int firstChar, int bitmapIndex,
                   const char* name, char* error, int errorSize);

    void setBlended(int on) { blended_ = on; }
    void setPartialClipping(int on) { partialClipping_ = on; }
    void setYOffset(int offset, int firstChar, int lastChar);
    void setSpaceWidth(int width) { glyphWidths_[kSpaceChar] = width; }
    void setShadowOffset(int x, int y) {
        shadowOffset_[0] = x;
        shadowOffset_[1] = y;
    }
    void setCharSpacing(int spacing) { charSpacing_ = spacing; }
    void setLineSpacing(int spacing) { lineSpacing_ = spacing; }
    void remapPalette();
    void setAcceleration(int on);
    // Hands drawing and measuring to an OS font (not owned); none gives the glyphs back.
    void setSubstitute(CTextFont* font) {
        substitute_ = font;
        osFont_ = font != nullptr;
    }

    // Drawing; x, y is the top left of the first line. Each returns what drawText returns: the
    // width of the last line drawn.
    int drawText(const char* text, int x, int y, int colour, int shadow);
    int print(int x, int y, int colour, int shadow, const char* text);
    int printf(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int vprintf(int x, int y, int colour, int shadow, const char* format, va_list args);
    int printRight(int x, int y, int colour, int shadow, const char* text);
    int printfRight(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int vprintfRight(int x, int y, int colour, int shadow, const char* format, va_list args);
    int printCentered(int x, int y, int colour, int shadow, const char* text);
    int printfCentered(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int vprintfCentered(int x, int y, int colour, int shadow, const char* format, va_list args);
    int printCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* text);
    int printfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    int vprintfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format,
                               va_list args);
    int printCenteredInWindow(int y, int colour, int shadow, const char* text);
    int printfCenteredInWindow(int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    int vprintfCenteredInWindow(int y, int colour, int shadow, const char* format, va_list args);
    // One glyph at (x, y); returns the advance, glyph width + character spacing.
    int drawGlyph(int c, int x, int y, int colour, int shadow);

    // Measuring; characters outside 0 .. 255 measure 0.
    int charWidth(int c) const;
    int charCellHeight(int c) const;
    int charYOffset(int c) const;
    int textWidth(const char* text) const;
    int textHeight(const char* text) const;
    int querySubstituteChar(int c) const;
    // Breaks one line off the text into `line` (bufferSize bytes); returns a kWrap... result and the
    // number of text characters consumed through `consumed`.
    int wrapLine(const char* text, char* line, int bufferSize, int pixelWidth, int flags,
                 int* consumed) const;
    // Word-wraps into `lines`, maxLines rows of lineLength bytes; returns the lines used.
    int wrapText(const char* text, char* lines, int maxLines, int lineLength, int pixelWidth) const;
    int wrapIndented(const char* text, char* lines, int maxLines, int lineLength, int pixelWidth, int indent,
                     int indentFirstLine) const;

    // Colours shared by every font.
    static void setTrueColor(int r, int g, int b);

    int bitmapCount() const { return bitmapCount_; }
    const char* bitmapName(int i) const { return bitmapNames_[i]; }
    int lineHeight() const { return lineHeight_; }
    int lineSpacing() const { return lineSpacing_; }
    int charSpacing() const { return charSpacing_; }
    int widestGlyph() const { return widestGlyph_; }
    int tallestGlyph() const { return tallestGlyph_; }
    int glyphHeight(int c) const { return (c >= 0 && c <= 255) ? glyphHeights_[c] : 0; }
    int glyphBitmap(int c) const { return (c >= 0 && c <= 255) ? glyphBitmap_[c] : 0; }
    bool hasGlyph(int c) const { return c >= 0 && c <= 255 && glyphData_[c] != nullptr; }
    const uint8_t* glyphData(int c) const { return (c >= 0 && c <= 255) ? glyphData_[c] : nullptr; }
    int shadowOffsetX() const { return shadowOffset_[0]; }
    int shadowOffsetY() const { return shadowOffset_[1]; }
    int background() const { return background_; }
    int blended() const { return blended_; }
    int partialClipping() const { return partialClipping_; }
    int accelerated() const { return accelerated_; }
    int osFont() const { return osFont_; }
    CTextFont* substitute() const { return substitute_; }
    const char* descriptionName() const { return descriptionName_; }

  private:
    void reset();
    void freeAcceleratedBuffers();
    // Accelerated drawing: the string as textured quads in the queue, and the queue drawn through the
    // mini-3D layer.
    int drawAccelerated(const char* text, int x, int y);
    void queueGlyph(int c, int x, int y);
    void flushAccelerated();
    int drawLines(const char* text, int x, int y, int colour, int shadow);
    void computeAcceleratedColour(int colour);

    int32_t bitmapCount_ = 0;
    char bitmapNames_[kMaxFontBitmaps][kFontNameSize] = {};
    char descriptionName_[kFontNameSize] = {};
    uint8_t* bitmapPixels_[kMaxFontBitmaps] = {};
    int32_t bitmapWidths_[kMaxFontBitmaps] = {};
    uint8_t bitmapPalettes_[kMaxFontBitmaps][768] = {};
    uint32_t bitmapPixelTables_[kMaxFontBitmaps][256] = {};
    STextureHandle* texture_ = nullptr; // accelerated drawing: the font texture
    uint8_t* vertexStorage_ = nullptr;  // accelerated drawing: kFontAccelVertices vertices of 32 bytes
    uint8_t* vertices_ = nullptr;       // its 32-byte-aligned start
    uint16_t* indices_ = nullptr;
    int32_t vertexCount_ = 0, indexCount_ = 0;
    uint32_t acceleratedColour_ = 0;
    int32_t blended_ = 0;
    const uint8_t* glyphData_[256] = {};
    int32_t glyphBitmap_[256] = {};
    float glyphTexRects_[256][4] = {};
    int32_t glyphWidths_[256] = {};
    int32_t glyphHeights_[256] = {};
    int32_t glyphYOffsets_[256] = {};
    int32_t widestGlyph_ = 0;
    int32_t tallestGlyph_ = 0;
    int32_t lineHeight_ = 0;
    int32_t charSpacing_ = 1;
    int32_t lineSpacing_ = 2;
    int32_t shadowOffset_[2] = {2, 1};
    int32_t partialClipping_ = 0;
    int32_t background_ = 0;
    int32_t accelerated_ = 0;
    int32_t osFont_ = 0;
    CTextFont* substitute_ = nullptr;
    float acceleratedDepth_ = 1.1f;
    float acceleratedReciprocalDepth_ = 1.0f / 1.1f;
};

// The true colour's pixel in the current screen format (16-bit value at 16 bits per pixel).
uint32_t getTrueColourPixel();
void setRawTextColour(uint32_t value);
uint32_t getRawTextColour();
uint32_t rgbToPixel16(int r, int g, int b);
uint32_t rgbToPixel32(int r, int g, int b);
// The mini-3D layer's opacity.
float getTextOpacity();
