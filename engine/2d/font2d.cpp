/*
 * Draws text from a bitmap font into the current 2D target, measures it, wraps it and reads a
 * typed line. Strings pass through drawLeft, which handles newlines and wrapping, or through
 * drawRun, which does neither; both reach drawGlyph, which draws a glyph whole or not at all.
 * Aligned variants first turn textWidth2D into a left start, and formatted ones expand their text
 * into a fixed buffer. gTextWrap and gTextColor are shared settings read while text is drawn.
 * During static initialisation the code also lends its functions to the console and the display.
 */
#include "engine/2d/font2d.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/console.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

// Nonzero makes drawLeft continue on the next text row once the pen passes the right clip edge.
int gTextWrap = 1;
// Palette index for the ink strings; it is read again for each character.
int gTextColor = 248;

namespace {

constexpr int kFormatBufferSize = 4096;
constexpr int kInputLineSize = 256;

// Builds the glyph records in its constructor, so the table is complete before anyone can get a
// pointer to it.
struct SGlyphTable {
    uint8_t bytes[kGlyphCount * kGlyphRecordSize];
    SGlyphTable() { buildGlyphTable(bytes); }
};

// Records start at the space character, so c must be at least 32: 'A' (65) is record 33. The first
// byte of a record is the glyph's width and the pixel bytes follow.
const uint8_t* glyph(int c) {
    return fontGlyphTable() + (c - 32) * kGlyphRecordSize;
}

// The glyph cell (w + 1 columns with the spacing column) lies inside the clip window and the target.
bool fits(int x, int y, int w) {
    return x >= ClipWindow.left && x + w - 1 <= ClipWindow.right && y >= ClipWindow.top &&
           y + kGlyphRows - 1 <= ClipWindow.bottom && x >= 0 && y >= 0 && x + w - 1 < FrameBuffer.width &&
           y + kGlyphRows - 1 < FrameBuffer.height;
}

inline void writePixel(uint8_t* row, int x, uint32_t index) {
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        row[x] = static_cast<uint8_t>(index);
        break;
    case 16:
        reinterpret_cast<uint16_t*>(row)[x] = gColorTable16[index & 0xFF];
        break;
    default:
        reinterpret_cast<uint32_t*>(row)[x] = gColorTable32[index & 0xFF];
        break;
    }
}

// Stores the value as it is, without the colour table that writePixel uses at 16 and 32 bits.
inline void writeRaw(uint8_t* row, int x, uint32_t value) {
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
    case 16:
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        break;
    default:
        reinterpret_cast<uint32_t*>(row)[x] = value;
        break;
    }
}

// ink < 0: the glyph's own bytes (ink and background); otherwise ink pixels only in that colour, or
// ink and background in (ink, background) when background >= 0. spacing: the column after the glyph
// gets value 0 where it lies on the target.
int drawGlyph(int c, int x, int y, int ink, int background, bool spacing) {
    // A return of 0 means that nothing was drawn, and callers which add the result to x then stay
    // where they are.
    if (c < 32 || c > 255) return 0;
    const uint8_t* g = glyph(c);
    int w = g[0];
    if (!fits(x, y, w)) return 0;
    const uint8_t* bits = g + 1;
    for (int r = 0; r < kGlyphRows; ++r) {
        uint8_t* row = FrameBuffer.rows[y + r];
        for (int i = 0; i < w; ++i) {
            // Pixel bytes are packed by the glyph's own width without padding: with w = 5, row 2,
            // column 3 is byte 13.
            uint8_t b = bits[r * w + i];
            if (ink < 0)
                writePixel(row, x + i, b);
            else if (b)
                writePixel(row, x + i, static_cast<uint32_t>(ink));
            else if (background >= 0)
                writePixel(row, x + i, static_cast<uint32_t>(background));
        }
        // fits tested w columns only, so the spacing column needs its own check against the
        // target's width.
        if (spacing && x + w < FrameBuffer.width) writeRaw(row, x + w, 0);
    }
    // The advance includes the spacing column even when that column was not written.
    return w + 1;
}

int glyphAdvance(int c) {
    return glyph(c)[0] + 1;
}

using GlyphDraw = int (*)(int c, int x, int y);

int drawInk(int c, int x, int y) {
    return drawCharColored2D(c, x, y, gTextColor);
}

// Draws from x to the right. A newline or a wrap goes down kGlyphRows and back to the starting
// column, and drawing ends once y passes the bottom of the clip window. Other control characters
// take no space, which agrees with textWidth2D.
void drawLeft(const char* s, int x, int y, GlyphDraw draw) {
    if (!s) return;
    int startX = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        int c = *p;
        if (c == '\n') {
            y += kGlyphRows;
            if (y > ClipWindow.bottom) return;
            x = startX;
            continue;
        }
        if (c < 32) continue;
        if (gTextWrap) {
            x += draw(c, x, y);
            if (x > ClipWindow.right) {
                y += kGlyphRows;
                if (y > ClipWindow.bottom) return;
                x = startX;
            }
        } else {
            draw(c, x, y);
            // Without wrapping the pen moves by the glyph's advance even if the glyph was refused,
            // so text that begins left of the window keeps its spacing and its visible part still
            // appears.
            x += glyphAdvance(c);
        }
    }
}

// Makes x the last inked column. The width counts a spacing column after the final glyph: with a
// width of 12 and x = 100 the text starts at 90, its glyphs end at 100 and the spacing falls on
// 101.
int rightStart(const char* s, int x) {
    return x - textWidth2D(s) + 2;
}
// Leaves the final spacing column out of the centring: a width of 12 around x = 100 starts at 95
// and covers 95 to 105.
int centreStart(const char* s, int x) {
    return x - (textWidth2D(s) - 1) / 2;
}
// Centres between two inclusive columns: a width of 12 between 0 and 100 starts at 45 and ends at
// 55, with 45 free columns on each side.
int betweenStart(const char* s, int x0, int x1) {
    return (x0 + x1 - textWidth2D(s) + 2) / 2;
}

// A macro because va_start has to run in the variadic function itself. It declares the buffer in
// the caller's scope, cuts the text to 4095 characters and leaves it empty for a null format.
#define FORMAT_TO(buffer, format)                                                                            \
    char buffer[kFormatBufferSize];                                                                          \
    buffer[0] = 0;                                                                                           \
    if (format) {                                                                                            \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        std::vsnprintf(buffer, sizeof buffer, format, args);                                                 \
        va_end(args);                                                                                        \
    }

} // namespace

// The static local is built on the first call and kept until the program ends, so the returned
// pointer stays valid between calls.
const uint8_t* fontGlyphTable() {
    static const SGlyphTable table;
    return table.bytes;
}

// Opaque: background bytes are written too, so new text replaces what was under its cells.
int drawChar2D(int c, int x, int y) {
    return drawGlyph(c, x, y, -1, -1, true);
}

// The mask keeps the ink in 0..255. A negative ink would make drawGlyph use the glyph's own bytes
// instead. Background pixels are left untouched.
int drawCharColored2D(int c, int x, int y, int color) {
    return drawGlyph(c, x, y, color & 0xFF, -1, false);
}

// Draws ink 2 on background 0. At other depths it returns 0, so a string drawn with it neither
// shows nor advances.
int drawCharMono2D(int c, int x, int y) {
    if (FrameBuffer.bitsPerPixel != 8 && FrameBuffer.bitsPerPixel != 16) return 0;
    return drawGlyph(c, x, y, 2, 0, true);
}

int drawCharBright2D(int c, int x, int y) {
    if (FrameBuffer.bitsPerPixel != 8 && FrameBuffer.bitsPerPixel != 16) return 0;
    return drawGlyph(c, x, y, 255, -1, false);
}

void drawString2D(const char* s, int x, int y) {
    drawLeft(s, x, y, drawChar2D);
}
void drawStringAt2D(int x, int y, const char* s) {
    drawLeft(s, x, y, drawChar2D);
}
void printString2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawLeft(text, x, y, drawChar2D);
}
// The start is worked out once for the whole string; lines after a newline or a wrap begin at that
// same column and are not aligned anew.
void drawStringRight2D(const char* s, int x, int y) {
    if (s) drawLeft(s, rightStart(s, x), y, drawChar2D);
}
void drawStringRightAt2D(int x, int y, const char* s) {
    drawStringRight2D(s, x, y);
}
void printStringRight2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawStringRight2D(text, x, y);
}
void drawStringCenter2D(const char* s, int x, int y) {
    if (s) drawLeft(s, centreStart(s, x), y, drawChar2D);
}
void drawStringCenterAt2D(int x, int y, const char* s) {
    drawStringCenter2D(s, x, y);
}
void printStringCenter2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawStringCenter2D(text, x, y);
}
void drawStringBetween2D(const char* s, int x0, int x1, int y) {
    if (s) drawLeft(s, betweenStart(s, x0, x1), y, drawChar2D);
}
void drawStringBetweenAt2D(int x0, int x1, int y, const char* s) {
    drawStringBetween2D(s, x0, x1, y);
}
void printStringBetween2D(int x0, int x1, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawStringBetween2D(text, x0, x1, y);
}

void drawInkString2D(const char* s, int x, int y) {
    drawLeft(s, x, y, drawInk);
}
void drawInkStringAt2D(int x, int y, const char* s) {
    drawLeft(s, x, y, drawInk);
}
void printInkString2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawLeft(text, x, y, drawInk);
}
void drawInkStringRight2D(const char* s, int x, int y) {
    if (s) drawLeft(s, rightStart(s, x), y, drawInk);
}
void drawInkStringRightAt2D(int x, int y, const char* s) {
    drawInkStringRight2D(s, x, y);
}
void printInkStringRight2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawInkStringRight2D(text, x, y);
}
void drawInkStringCenter2D(const char* s, int x, int y) {
    if (s) drawLeft(s, centreStart(s, x), y, drawInk);
}
void drawInkStringCenterAt2D(int x, int y, const char* s) {
    drawInkStringCenter2D(s, x, y);
}
void printInkStringCenter2D(int x, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawInkStringCenter2D(text, x, y);
}
void drawInkStringBetween2D(const char* s, int x0, int x1, int y) {
    if (s) drawLeft(s, betweenStart(s, x0, x1), y, drawInk);
}
// Takes the ink path, so it draws in gTextColor over the existing background, unlike
// drawStringBetweenAt2D with the same arguments.
void drawStringCentered2D(int x0, int x1, int y, const char* s) {
    drawInkStringBetween2D(s, x0, x1, y);
}
void printInkStringBetween2D(int x0, int x1, int y, const char* format, ...) {
    FORMAT_TO(text, format)
    drawInkStringBetween2D(text, x0, x1, y);
}

// Sums the advances, spacing columns included: glyphs 5 and 3 wide give 6 + 4 = 10. A newline adds
// nothing and does not restart the sum, so text of several lines yields their total.
int textWidth2D(const char* s) {
    if (!s) return 0;
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p >= 32) width += glyphAdvance(*p);
    return width;
}

// Expands the text with the same buffer limit as the printing functions, so the width matches what
// they would draw.
int printWidth2D(const char* format, ...) {
    FORMAT_TO(text, format)
    return textWidth2D(text);
}

namespace {
// Keeps to one row: newlines are skipped and gTextWrap is not consulted. The pen moves by what
// draw returns, so a refused character takes no space.
void drawRun(const char* s, int x, int y, int (*draw)(int, int, int, int), int color) {
    if (!s) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p >= 32) x += draw(*p, x, y, color);
}
} // namespace

void drawStringColored2D(const char* s, int x, int y, int color) {
    drawRun(s, x, y, drawCharColored2D, color);
}
void drawStringMono2D(const char* s, int x, int y) {
    drawRun(
        s, x, y, [](int c, int cx, int cy, int) { return drawCharMono2D(c, cx, cy); }, 0);
}
void drawStringBright2D(const char* s, int x, int y) {
    drawRun(
        s, x, y, [](int c, int cx, int cy, int) { return drawCharBright2D(c, cx, cy); }, 0);
}

int getTextWrap2D() {
    return gTextWrap;
}
void setTextWrap2D(int wrap) {
    gTextWrap = wrap;
}
void textWrapOn2D() {
    gTextWrap = 1;
}
void textWrapOff2D() {
    gTextWrap = 0;
}
int getTextColor2D() {
    return gTextColor;
}
void setTextColor2D(int color) {
    gTextColor = color;
}
void resetTextColor2D() {
    gTextColor = 248;
}

// Turns spaces into newlines until lines fit maxWidth. The text never grows, so destination needs
// strlen(source) + 1 bytes; it must not overlap source. For "aa bb cc" with room for "aa bb", the
// excess shows at the end, the second space becomes the break and "cc" is measured as a new line.
void wordWrap2D(const char* source, int maxWidth, char* destination) {
    if (!destination) return;
    if (!source || !*source) {
        destination[0] = 0;
        return;
    }
    std::strcpy(destination, source);
    if (textWidth2D(destination) <= maxWidth) return;
    char* line = destination;
    for (char* p = destination;; ++p) {
        char c = *p;
        // A line is measured only where a word ends. The cast matters because isspace is undefined
        // for negative char values.
        if (c == 0 || c == '\n' || std::isspace(static_cast<unsigned char>(c))) {
            char measured[256];
            size_t length = static_cast<size_t>(p - line);
            if (length > 255) length = 255;
            std::memcpy(measured, line, length);
            measured[length] = 0;
            if (textWidth2D(measured) > maxWidth) {
                // Break at the last space of the line; a single over-wide word keeps its own line.
                for (char* q = p - 1; q > line; --q)
                    if (*q == ' ' || *q == '\n') {
                        *q = '\n';
                        // Going back to the break makes the code below start the new line there,
                        // and the loop scans the moved word again instead of returning at the end
                        // of the text.
                        p = q;
                        break;
                    }
            }
            if (*p == '\n') line = p + 1;
            if (*p == 0) return;
        }
    }
}

// Edits a line in place until Enter returns 13 or Escape returns 27 with an empty buffer. The
// buffer needs maxLength + 1 bytes, and a null one counts as cancelled. Input is flushed on entry
// and exit.
int inputLine2D(char* buffer, int maxLength, int x, int y, const char* prompt) {
    if (!buffer) return 27;
    buffer[0] = 0;
    flushInput();
    int length = 0;
    int key = 0;
    for (;;) {
        char line[kInputLineSize];
        // The trailing blanks are drawn opaquely and cover the old cursor after a deletion.
        // Truncation here affects the display only, not the buffer.
        std::snprintf(line, sizeof line, "%s%s_    ", prompt ? prompt : "", buffer);
        drawString2D(line, x, y);
        flipScreen();
        key = waitForTypedKey();
        if (key == 13) break;
        if (key == 27 || key == 0) {
            // 0: the program is quitting; the input ends as if cancelled.
            buffer[0] = 0;
            key = 27;
            break;
        }
        if (key == 8) {
            if (length > 0) buffer[--length] = 0;
        } else if (key >= 32 && key <= 127 && length < maxLength) {
            buffer[length++] = static_cast<char>(key);
            buffer[length] = 0;
        }
    }
    flipScreen();
    flushInput();
    return key;
}

// The console draws its characters and frame through the 2D layer.
[[maybe_unused]] static const bool gConsoleCanvasLent = [] {
    gConsoleCanvas.drawText = drawStringColored2D;
    gConsoleCanvas.drawLine = [](int x0, int y0, int x1, int y1, int color) {
        // drawLine has no colour parameter, so the colour goes through gColor, which keeps it
        // afterwards.
        gColor = color;
        drawLine(x0, y0, x1, y1);
    };
    return true;
}();

// The display loads and sets the palette, converts colours and shows its notices through the 2D layer.
[[maybe_unused]] static const bool gDisplay2DLent = [] {
    gDisplay2D.loadPalette = loadPalette;
    gDisplay2D.loadQuickMap = loadQuickMap;
    gDisplay2D.loadDefaultPalette = loadDefaultPalette;
    gDisplay2D.setpal = setpal;
    gDisplay2D.drawString = drawString2D;
    gDisplay2D.displayPixel = displayPixel;
    return true;
}();
