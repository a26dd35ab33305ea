// Bitmap fonts: loading, the glyph search over marker rows, measuring, word wrap and the print
// variants. The pixel work is in vfont_draw.cpp.
#include "core/font/vfont.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/fatal.h"
#include "core/font/text_font.h"
#include "engine/2d/display_list.h"
#include "engine/file/file.h"
#include "engine/plugin/renderer_plugin.h"
#include "support/stream/stream.h"

namespace {

// load starts its codes at 33, so a font loaded that way cuts no glyph for the space, which needs
// a width from here. loadDescription puts the description's own value over it.
constexpr int kDefaultSpaceWidth = 8;

// The range test keeps the argument of std::isspace within what it is defined for. Newline and
// carriage return count as blank too, so callers that must stop at a newline test for it
// separately.
bool isBlank(int c) {
    return c >= 0 && c <= 255 && std::isspace(c);
}

// Cuts the text to size - 1 characters and terminates it; a null source gives an empty string.
// size must be at least 1, because the terminator is written in every case. The unsigned cast
// matters for characters above 127, which may be negative as plain char and are then outside what
// std::toupper accepts.
void copyUpper(char* to, const char* from, int size) {
    int i = 0;
    for (; from && from[i] && i < size - 1; ++i)
        to[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(from[i])));
    to[i] = 0;
}

} // namespace

// The other members get their start values in the class declaration; the space differs from the
// zero given to the rest of its array.
CBitFont::CBitFont() {
    glyphWidths_[kSpaceChar] = kDefaultSpaceWidth;
}

// The font owns its pictures and accelerated buffers. glyphData_ points into the pictures and the
// substitute belongs to the caller, so neither is deleted.
CBitFont::~CBitFont() {
    for (uint8_t*& pixels : bitmapPixels_) {
        delete[] pixels;
        pixels = nullptr;
    }
    freeAcceleratedBuffers();
}

// Brings the font back to its freshly built state before a new picture is loaded. Since load and
// loadRange begin with it, spacing, shadow offset, blending, y offsets, acceleration and
// substitute must be set after loading, or they are lost.
void CBitFont::reset() {
    for (uint8_t*& pixels : bitmapPixels_) {
        delete[] pixels;
        pixels = nullptr;
    }
    freeAcceleratedBuffers();
    bitmapCount_ = 0;
    std::memset(bitmapNames_, 0, sizeof bitmapNames_);
    std::memset(descriptionName_, 0, sizeof descriptionName_);
    std::memset(bitmapWidths_, 0, sizeof bitmapWidths_);
    std::memset(bitmapPalettes_, 0, sizeof bitmapPalettes_);
    std::memset(bitmapPixelTables_, 0, sizeof bitmapPixelTables_);
    acceleratedColour_ = 0;
    blended_ = 0;
    // The glyph pointers led into the pixel buffers freed above, so they have to go along with
    // them.
    for (int c = 0; c < 256; ++c) {
        glyphData_[c] = nullptr;
        glyphBitmap_[c] = 0;
        glyphWidths_[c] = glyphHeights_[c] = glyphYOffsets_[c] = 0;
        for (float& v : glyphTexRects_[c])
            v = 0.0f;
    }
    glyphWidths_[kSpaceChar] = kDefaultSpaceWidth;
    widestGlyph_ = tallestGlyph_ = lineHeight_ = 0;
    charSpacing_ = 1;
    lineSpacing_ = 2;
    shadowOffset_[0] = 2;
    shadowOffset_[1] = 1;
    partialClipping_ = 0;
    background_ = 0;
    accelerated_ = 0;
    osFont_ = 0;
    substitute_ = nullptr;
}

// vertices_ is an aligned address inside vertexStorage_, so it is cleared but not deleted itself.
// With the pointers null, a second call deletes nothing, which lets setAcceleration start with
// this call whatever state the font is in.
void CBitFont::freeAcceleratedBuffers() {
    delete texture_;
    texture_ = nullptr;
    delete[] vertexStorage_;
    delete[] indices_;
    vertexStorage_ = vertices_ = nullptr;
    indices_ = nullptr;
    vertexCount_ = indexCount_ = 0;
}

// The background value has to be stored after reset, which clears it, and before addBitmap, whose
// glyph search compares pixels with it.
void CBitFont::load(const char* fileName, int width, int height, int background) {
    reset();
    background_ = background;
    addBitmap(fileName, width, height, 33);
}

// How many characters are loaded depends on the marker runs in the picture: with firstChar 48 and
// ten runs, codes 48 to 57 get glyphs.
void CBitFont::loadRange(const char* fileName, int width, int height, int firstChar, int /*lastChar*/,
                         int background) {
    reset();
    background_ = background;
    addBitmap(fileName, width, height, firstChar);
}

// Adds a picture to those already loaded, without a reset, so one font can be put together from
// several. All of them share background_, and a code that occurs in two pictures ends up with the
// glyph of the later one.
void CBitFont::addBitmap(const char* fileName, int width, int height, int firstChar) {
    if (bitmapCount_ >= kMaxFontBitmaps) FATAL("Too many bitmaps");
    const int index = bitmapCount_;
    copyUpper(bitmapNames_[index], fileName, kFontNameSize);
    bitmapWidths_[index] = width;

    // Multiplying in 64 bits keeps large sizes from wrapping: 65536 x 65536 would not fit an int,
    // but here it is seen to exceed the limit. A file longer than width x height is accepted and
    // its tail is not read.
    const long long size = static_cast<long long>(width) * height;
    if (width <= 0 || height <= 0 || size > 0x7FFFFFFF || getFileSize("art", fileName) < size)
        FATAL("Invalid font file size (%s).", fileName);
    // The nothrow form returns null on failure, so the message below is reached instead of an
    // exception.
    uint8_t* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (!pixels) FATAL("Unable to allocate memory for font bitmap (%s).", fileName);
    std::FILE* file = openFile("art", fileName, "rb");
    if (!file) FATAL("Unable to open bitmap file (%s).", fileName);
    const size_t got = std::fread(pixels, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (got != static_cast<size_t>(size)) FATAL("Unable to read bitmap file (%s).", fileName);
    // From here the font owns the buffer. It must outlive the glyph search, which stores pointers
    // into it rather than copies.
    bitmapPixels_[index] = pixels;

    char paletteName[kMaxPath];
    std::snprintf(paletteName, sizeof paletteName, "%s", fileName);
    replaceExtension(paletteName, "act");
    std::FILE* paletteFile = openFile("art", paletteName, "rb");
    if (!paletteFile) FATAL("CBitFont::addBitmap - File not found : %s", paletteName);
    // Three bytes for each of 256 colours.
    std::memset(bitmapPalettes_[index], 0, 768);
    const size_t paletteBytes = std::fread(bitmapPalettes_[index], 1, 768, paletteFile);
    (void)paletteBytes; // a short palette leaves the rest black
    std::fclose(paletteFile);

    char error[256];
    if (!findGlyphs(pixels, width, height, firstChar, index, fileName, error, sizeof error))
        FATAL("%s", error);
    // tallestGlyph_ keeps growing over all pictures added since the last reset, so every line gets
    // room for the tallest glyph of any of them. A direct call of findGlyphs leaves lineHeight_
    // and bitmapCount_ as they were.
    lineHeight_ = tallestGlyph_;
    ++bitmapCount_;
    remapPalette();
}

// The first pixel that differs from the background sets the marker value. Each row containing that
// value is a marker row, so glyph artwork must not use it. Runs of markers in one row give the
// left edge and width of the glyphs below, down to the next marker row. With firstChar 33 and a
// row "MM.MMM..", code 33 is 2 wide at x 0 and code 34 is 3 wide at x 3. The last band needs a
// closing marker row, as rows after the final one yield no glyphs.
int CBitFont::findGlyphs(const uint8_t* pixels, int width, int height, int firstChar, int bitmapIndex,
                         const char* name, char* error, int errorSize) {
    if (!pixels || width <= 0 || height <= 0 || bitmapIndex < 0 || bitmapIndex >= kMaxFontBitmaps) {
        std::snprintf(error, errorSize, "Invalid font file size (%s).", name);
        return 0;
    }
    bitmapWidths_[bitmapIndex] = width;
    const long long size = static_cast<long long>(width) * height;
    long long first = 0;
    while (first < size && pixels[first] == background_)
        ++first;
    if (first == size) {
        std::snprintf(error, errorSize, "No character markers found in font file (%s).", name);
        return 0;
    }
    const uint8_t marker = pixels[first];

    auto isMarkerRow = [&](int y) {
        const uint8_t* row = pixels + static_cast<long long>(y) * width;
        return std::memchr(row, marker, static_cast<size_t>(width)) != nullptr;
    };
    // Stays -1 until the first marker row, as there is no band above that one.
    int upper = -1;
    int code = firstChar;
    for (int y = 0; y < height; ++y) {
        if (!isMarkerRow(y)) continue;
        if (upper >= 0) {
            // The band between marker rows `upper` and `y`: one glyph per run of marker pixels.
            const uint8_t* row = pixels + static_cast<long long>(upper) * width;
            int x = 0;
            while (x < width) {
                if (row[x] != marker) {
                    ++x;
                    continue;
                }
                // Tested when a further run is found, so a picture that ends exactly at code 255
                // passes. On refusal the glyphs entered so far remain in the tables.
                if (code < 0 || code > 255) {
                    std::snprintf(error, errorSize, "Too many chars: fontfile %s, chars %d", name, code);
                    return 0;
                }
                const int start = x;
                while (x < width && row[x] == marker)
                    ++x;
                const int runWidth = x - start;
                // Height reaches from the row under the marker to the lowest row with a
                // non-background pixel in this column range; empty rows above the ink count, those
                // below do not. With markers in rows 0 and 12 and the lowest ink in row 9, it is
                // 9. An empty cell gets height 0 but keeps its width and its code.
                int glyphHeight = 0;
                for (int r = upper + 1; r < y; ++r) {
                    const uint8_t* band = pixels + static_cast<long long>(r) * width + start;
                    for (int i = 0; i < runWidth; ++i)
                        if (band[i] != background_) {
                            glyphHeight = r - upper;
                            break;
                        }
                }
                // The pointer addresses the glyph inside the full picture, so stepping down one
                // glyph row means adding the picture width, not the glyph width.
                glyphData_[code] = pixels + static_cast<long long>(upper + 1) * width + start;
                glyphWidths_[code] = runWidth;
                glyphHeights_[code] = glyphHeight;
                glyphBitmap_[code] = bitmapIndex;
                if (runWidth > widestGlyph_) widestGlyph_ = runWidth;
                if (glyphHeight > tallestGlyph_) tallestGlyph_ = glyphHeight;
                ++code;
            }
        }
        // A marker row closes the band above it and opens the one below. Two adjacent marker rows
        // enclose no pixels, yet the runs of the upper one still use up codes, with height 0.
        upper = y;
    }
    return 1;
}

// The file holds six pairs of lines, a comment and then its values. Everything is read before the
// font is touched, so a missing file changes nothing.
void CBitFont::loadDescription(const char* fileName) {
    std::FILE* file = openFile("art", fileName, "rt");
    if (!file) return;
    char line[256];
    // Reads one whole line of up to 255 characters. The "\n" ending each fscanf format swallows
    // the line end and any blank lines, so the next call starts on the following comment.
    auto skipComment = [&]() { return std::fgets(line, sizeof line, file) != nullptr; };
    char picture[kFontNameSize] = {};
    int width = 0, height = 0, first = 0, last = 0, background = 0, space = kDefaultSpaceWidth;
    int shadowX = 2, shadowY = 1;
    // The 79 is kFontNameSize - 1, leaving room for the terminator; the two must change together.
    // The name ends at the first white space.
    bool ok = skipComment() && std::fscanf(file, "%79s\n", picture) == 1;
    ok = ok && skipComment() && std::fscanf(file, "%d,%d\n", &width, &height) == 2;
    ok = ok && skipComment() && std::fscanf(file, "%d,%d\n", &first, &last) == 2;
    ok = ok && skipComment() && std::fscanf(file, "%d\n", &background) == 1;
    ok = ok && skipComment() && std::fscanf(file, "%d\n", &space) == 1;
    ok = ok && skipComment() && std::fscanf(file, "%d,%d\n", &shadowX, &shadowY) == 2;
    std::fclose(file);
    if (!ok) return; // an incomplete description leaves the font as it was
    // A full range goes to load, which gives the first marker run code 33, not 32. Any other range
    // gives the first run the stated first code.
    if (first == 32 && last == 255)
        load(picture, width, height, background);
    else
        loadRange(picture, width, height, first, last, background);
    // These follow the loading because its reset would wipe them.
    copyUpper(descriptionName_, fileName, kFontNameSize);
    setSpaceWidth(space);
    setShadowOffset(shadowX, shadowY);
}

// Both ends are inclusive and clipped to 0 .. 255; a range whose first code lies above its last
// changes nothing.
void CBitFont::setYOffset(int offset, int firstChar, int lastChar) {
    for (int c = firstChar < 0 ? 0 : firstChar; c <= lastChar && c <= 255; ++c)
        glyphYOffsets_[c] = offset;
}

int CBitFont::charWidth(int c) const {
    return (c >= 0 && c <= 255) ? glyphWidths_[c] : 0;
}

// The offset counts because queueGlyph places the glyph that much lower, so the result reaches
// from the top of the line to the glyph's bottom edge.
int CBitFont::charCellHeight(int c) const {
    return (c >= 0 && c <= 255) ? glyphHeights_[c] + glyphYOffsets_[c] : 0;
}

int CBitFont::charYOffset(int c) const {
    return (c >= 0 && c <= 255) ? glyphYOffsets_[c] : 0;
}

// Returns the width of the widest line. Spacing falls between characters, so the last one's is
// taken off: widths 5 and 6 with spacing 1 sum to 13 and measure 12.
int CBitFont::textWidth(const char* text) const {
    if (!text) return 0;
    int widest = 0;
    if (osFont_ && substitute_) {
        char line[kFontFormatBufferSize];
        const char* p = text;
        for (;;) {
            const char* end = std::strchr(p, '\n');
            const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
            // Each line is copied so that it can be terminated for the substitute; beyond 4095
            // bytes the rest is left out of the measurement.
            const size_t kept = length < sizeof line - 1 ? length : sizeof line - 1;
            std::memcpy(line, p, kept);
            line[kept] = 0;
            const int width = substitute_->stringWidth(line);
            if (width > widest) widest = width;
            if (!end) return widest;
            p = end + 1;
        }
    }
    int sum = 0;
    for (const char* p = text;; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c == 0 || c == '\n') {
            if (sum > 0) sum -= charSpacing_;
            if (sum > widest) widest = sum;
            if (c == 0) return widest;
            sum = 0;
            continue;
        }
        sum += glyphWidths_[c] + charSpacing_;
    }
}

// A single line measures as its own tallest cell, while text with newlines uses the font's full
// line height whatever it contains. With line height 10, spacing 2 and two newlines the result is
// 10 + 2 * 12 = 34. A newline at the end counts as one more line.
int CBitFont::textHeight(const char* text) const {
    if (!text || !*text) return 0;
    const char* newline = std::strchr(text, '\n');
    if (!newline) {
        if (osFont_ && substitute_) return substitute_->stringHeight(text);
        int tallest = 0;
        for (const char* p = text; *p; ++p) {
            const int height = charCellHeight(static_cast<unsigned char>(*p));
            if (height > tallest) tallest = height;
        }
        return tallest;
    }
    int newlines = 0;
    for (const char* p = text; *p; ++p)
        newlines += *p == '\n';
    return lineHeight_ + newlines * (lineHeight_ + lineSpacing_);
}

int CBitFont::querySubstituteChar(int c) const {
    return (osFont_ && substitute_) ? substitute_->queryChar(c) : 0;
}

// Copies characters until the text, the buffer, the width or a newline ends the line, then may go
// back to the last break and trim blanks. consumed tells the caller where the next line starts,
// and includes characters skipped or dropped that never reached the line.
int CBitFont::wrapLine(const char* text, char* line, int bufferSize, int pixelWidth, int flags,
                       int* consumed) const {
    int position = 0;
    if (consumed) *consumed = 0;
    if (!line || bufferSize < 1) return kWrapBufferFull;
    int length = 0;
    // Appending keeps what the buffer already holds, and that text counts in both the length and
    // the width tests.
    if (flags & kWrapAppend) {
        while (length < bufferSize - 1 && line[length])
            ++length;
        line[length] = 0;
    } else {
        line[0] = 0;
    }
    if (!text) return kWrapEndOfText;
    const bool stopAtNewline = flags & kWrapStopAtNewline;
    if (flags & kWrapSkipLeadingBlanks)
        while (isBlank(static_cast<unsigned char>(text[position])) &&
               !(stopAtNewline && text[position] == '\n'))
            ++position;

    // The last place the line may be broken at: its length in the line and position in the text.
    bool hasBreak = false;
    // Until a blank is seen, the break is the starting point, so backing up removes what this call
    // added and leaves appended text in place.
    int breakLength = length, breakPosition = position;
    int result = kWrapEndOfText;
    for (;;) {
        const int c = static_cast<unsigned char>(text[position]);
        if (c == 0) {
            result = kWrapEndOfText;
            break;
        }
        // Consumed as a possible break without being copied. A carriage return before a newline
        // therefore disappears even when the newline is to end the line.
        if (c == '\r' || (c == '\n' && !stopAtNewline)) {
            ++position;
            hasBreak = true;
            breakLength = length;
            breakPosition = position;
            continue;
        }
        if (c == '\n') {
            ++position;
            result = kWrapNewline;
            break;
        }
        if (length >= bufferSize - 1) {
            result = kWrapBufferFull;
            break;
        }
        // Measuring through textWidth rather than adding up glyph widths lets a substitute font's
        // own metrics decide.
        if (textWidth(line) > pixelWidth) {
            result = kWrapTooWide;
            break;
        }
        line[length++] = static_cast<char>(c);
        line[length] = 0;
        ++position;
        if (isBlank(c)) {
            hasBreak = true;
            breakLength = length;
            breakPosition = position;
        }
    }
    // Backs up when the stop fell inside a word; if the next character is blank, the word is
    // complete and stays. For "the cat sat" with room for six characters, "the ca" is cut back to
    // "the " and the position returns to 4, so the next line starts at "cat". Without any break,
    // kWrapBackUpOnlyToBreak lets the word be split, whereas otherwise all of it is taken back.
    if ((result == kWrapBufferFull || result == kWrapTooWide) &&
        !isBlank(static_cast<unsigned char>(text[position])) && !(flags & kWrapNoBackUp) &&
        (hasBreak || !(flags & kWrapBackUpOnlyToBreak))) {
        length = breakLength;
        line[length] = 0;
        position = breakPosition;
    }
    if (flags & kWrapCutTrailingBlanks)
        while (length > 0 && isBlank(static_cast<unsigned char>(line[length - 1])))
            line[--length] = 0;
    // Stopping at a newline here leaves empty lines for the next call to report.
    if (flags & kWrapSkipFollowingBlanks)
        while (isBlank(static_cast<unsigned char>(text[position])) &&
               !(stopAtNewline && text[position] == '\n'))
            ++position;
    if (consumed) *consumed = position;
    return result;
}

// Each row holds up to lineLength - 1 characters and its terminator, and unused rows stay empty
// strings. Text that does not fit into maxLines rows is dropped.
int CBitFont::wrapText(const char* text, char* lines, int maxLines, int lineLength, int pixelWidth) const {
    if (!lines || maxLines <= 0 || lineLength <= 0) return 0;
    std::memset(lines, 0, static_cast<size_t>(maxLines) * lineLength);
    if (!text) return 0;
    const int flags = kWrapSkipLeadingBlanks | kWrapCutTrailingBlanks | kWrapSkipFollowingBlanks |
                      kWrapStopAtNewline | kWrapBackUpOnlyToBreak;
    int used = 0;
    const char* p = text;
    while (used < maxLines) {
        int consumed = 0;
        const int result = wrapLine(p, lines + static_cast<long>(used) * lineLength, lineLength, pixelWidth,
                                    flags, &consumed);
        p += consumed;
        ++used;
        if (result == kWrapEndOfText) break;
    }
    // A final row left empty is not counted: "one\n" fills row 0, then finds the end of the text
    // in row 1, and returns 1. Empty lines before it do count.
    if (used > 0 && lines[static_cast<long>(used - 1) * lineLength] == 0) --used;
    return used;
}

// The indent narrows the rows but is not written into them, so the caller has to shift the drawing
// position itself. Widths come from the bitmap glyphs even when a substitute is set, unlike in
// wrapLine.
int CBitFont::wrapIndented(const char* text, char* lines, int maxLines, int lineLength, int pixelWidth,
                           int indent, int indentFirstLine) const {
    if (!lines || maxLines <= 0 || lineLength <= 0) return 0;
    std::memset(lines, 0, static_cast<size_t>(maxLines) * lineLength);
    if (!text) return 0;
    // indent is a number of spaces: 4 with a space width of 8 reserves 32 pixels.
    const int indentWidth = indent * glyphWidths_[kSpaceChar];
    int used = 0;
    const char* p = text;
    while (used < maxLines && *p) {
        while (*p && *p != '\n' && isBlank(static_cast<unsigned char>(*p)))
            ++p;
        char* line = lines + static_cast<long>(used) * lineLength;
        int width = (used > 0 || indentFirstLine) ? indentWidth : 0;
        int length = 0, breakLength = -1;
        const char* breakAt = nullptr;
        while (*p && *p != '\n') {
            const int c = static_cast<unsigned char>(*p);
            const int advance = glyphWidths_[c] + charSpacing_;
            // The spacing after the last character need not fit: at width 14, a glyph of 6 with
            // spacing 1 reaches 14 + 7 - 1 = 20 and still fits a limit of 20. The length > 0
            // condition lets the first character in however wide it is, so a narrow limit cannot
            // stall the wrapping.
            if (length >= lineLength - 1 || (length > 0 && width + advance - charSpacing_ > pixelWidth)) {
                // Inside a word the row returns to its last blank, and p with it; a word without a
                // blank before it is split here. If c itself is blank the row is kept, and the
                // next one skips that blank.
                if (!isBlank(c) && breakAt) {
                    length = breakLength;
                    p = breakAt;
                }
                break;
            }
            line[length++] = static_cast<char>(c);
            width += advance;
            ++p;
            if (isBlank(c)) {
                breakLength = length;
                breakAt = p;
            }
        }
        while (length > 0 && isBlank(static_cast<unsigned char>(line[length - 1])))
            --length;
        line[length] = 0;
        // Takes just the newline that ended this row, so "a\n\nb" gives three rows with an empty
        // one in the middle.
        if (*p == '\n') ++p;
        ++used;
    }
    return used;
}

int CBitFont::print(int x, int y, int colour, int shadow, const char* text) {
    return drawText(text, x, y, colour, shadow);
}

// Formatted text longer than 4095 bytes is cut, not refused. The aligned variants below format in
// the same way before they measure.
int CBitFont::vprintf(int x, int y, int colour, int shadow, const char* format, va_list args) {
    char buffer[kFontFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return drawText(buffer, x, y, colour, shadow);
}

int CBitFont::printf(int x, int y, int colour, int shadow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintf(x, y, colour, shadow, format, args);
    va_end(args);
    return result;
}

// x is the last column the text covers: at x 100 a width of 10 starts at 91 and fills 91 to 100.
// The widest line sets the start, and all lines share that left edge.
int CBitFont::printRight(int x, int y, int colour, int shadow, const char* text) {
    return drawText(text, x - textWidth(text) + 1, y, colour, shadow);
}

int CBitFont::vprintfRight(int x, int y, int colour, int shadow, const char* format, va_list args) {
    char buffer[kFontFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return printRight(x, y, colour, shadow, buffer);
}

int CBitFont::printfRight(int x, int y, int colour, int shadow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintfRight(x, y, colour, shadow, format, args);
    va_end(args);
    return result;
}

// An odd width puts x on the middle pixel: at x 100 a width of 11 starts at 95 and ends at 105.
int CBitFont::printCentered(int x, int y, int colour, int shadow, const char* text) {
    return drawText(text, x - textWidth(text) / 2, y, colour, shadow);
}

int CBitFont::vprintfCentered(int x, int y, int colour, int shadow, const char* format, va_list args) {
    char buffer[kFontFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return printCentered(x, y, colour, shadow, buffer);
}

int CBitFont::printfCentered(int x, int y, int colour, int shadow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintfCentered(x, y, colour, shadow, format, args);
    va_end(args);
    return result;
}

// Both edges are inclusive. Between 0 and 99 a width of 10 starts at 45, leaving 45 columns on
// either side.
int CBitFont::printCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* text) {
    return drawText(text, (x0 + x1 - textWidth(text) + 1) / 2, y, colour, shadow);
}

int CBitFont::vprintfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format,
                                     va_list args) {
    char buffer[kFontFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return printCenteredBetween(x0, x1, y, colour, shadow, buffer);
}

int CBitFont::printfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintfCenteredBetween(x0, x1, y, colour, shadow, format, args);
    va_end(args);
    return result;
}

int CBitFont::vprintfCenteredInWindow(int y, int colour, int shadow, const char* format, va_list args) {
    char buffer[kFontFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return printCenteredInWindow(y, colour, shadow, buffer);
}

int CBitFont::printfCenteredInWindow(int y, int colour, int shadow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vprintfCenteredInWindow(y, colour, shadow, format, args);
    va_end(args);
    return result;
}

// Chooses between four routes: the substitute's queue, textured quads, the substitute's direct
// drawing, and the bitmap glyphs. accelerated_ is this font's own setting and gAccelerated the
// display's; the queued routes need both.
int CBitFont::drawText(const char* text, int x, int y, int colour, int shadow) {
    if (!text) return 0;
    if (accelerated_ && gAccelerated) {
        if (osFont_ && substitute_) return substitute_->queueString(text, x, y, colour, shadow);
        // Must come first: drawAccelerated receives no colour, and queueGlyph writes the value
        // stored here into each vertex. The shadow is not passed on this route.
        computeAcceleratedColour(colour);
        return drawAccelerated(text, x, y);
    }
    if (osFont_ && substitute_) {
        char line[kFontFormatBufferSize];
        int result = 0;
        const char* p = text;
        for (;;) {
            const char* end = std::strchr(p, '\n');
            const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
            const size_t kept = length < sizeof line - 1 ? length : sizeof line - 1;
            std::memcpy(line, p, kept);
            line[kept] = 0;
            result = substitute_->drawString(line, x, y, colour, shadow);
            // A result of -1 makes this one line fall back to the bitmap glyphs; the next line
            // tries the substitute again.
            if (result == -1) result = drawLines(line, x, y, colour, shadow);
            if (!end) return result;
            p = end + 1;
            // The same step as in drawLines, so a line that fell back keeps its place among the
            // others.
            y += lineHeight_ + lineSpacing_;
        }
    }
    if (accelerated_) computeAcceleratedColour(colour);
    return drawLines(text, x, y, colour, shadow);
}

// Advances by what drawGlyph returns, so the result includes the spacing after the last character:
// widths 5 and 6 with spacing 1 give 13, where textWidth gives 12. Text ending in a newline
// returns 0, as its last line is empty.
int CBitFont::drawLines(const char* text, int x, int y, int colour, int shadow) {
    int pen = x;
    for (const char* p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c == '\r') continue;
        if (c == '\n') {
            pen = x;
            y += lineHeight_ + lineSpacing_;
            continue;
        }
        pen += drawGlyph(c, pen, y, colour, shadow);
    }
    return pen - x;
}
