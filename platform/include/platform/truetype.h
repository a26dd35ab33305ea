// TrueType text for the OS fonts: a face found by its family name among the installed fonts, text
// measured and drawn into an 8-bit coverage image or a 32-bit bitmap. Texts are single-byte strings
// in the Windows Western code page (1252), as the game's message table stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TrueTypeFont; // opaque

// The font file for a family name: an installed TrueType or OpenType file whose family matches
// without regard to case (the regular style preferred) or whose family and style ("DejaVu Sans
// Bold") match, else the DejaVu Sans fallback. Empty when
// neither exists. Searches /usr/share/fonts, /usr/local/share/fonts and the user's font folders
// once per process.
std::string findTrueTypeFile(const char* faceName);
// Opens the face of findTrueTypeFile at a character height in pixels (the em size). Null when no
// font file exists, the file is not a usable face, or the height is not 1 .. 1000.
TrueTypeFont* openTrueTypeFont(const char* faceName, int pixelHeight);
void closeTrueTypeFont(TrueTypeFont* font);
// The file the font was opened from.
std::string trueTypeFontPath(const TrueTypeFont* font);

// The text's cell: the sum of the glyph advances by the font's ascent plus descent.
struct TextSize {
    int width = 0, height = 0;
};
bool measureTrueTypeText(TrueTypeFont* font, const char* text, TextSize& size);

// The text rendered into its cell: width x height coverage values (0 none .. 255 full), row-major,
// top row first; `ascent` is the baseline's row. `smooth` gives anti-aliased coverage, otherwise
// every value is 0 or 255. Pixels of a glyph that reach outside the cell are cut.
struct TextImage {
    int width = 0, height = 0, ascent = 0;
    std::vector<uint8_t> coverage;
};
bool renderTrueTypeText(TrueTypeFont* font, const char* text, bool smooth, TextImage& image);

// Draws the text's cell at (0, 0) of a 32-bit bitmap (pitch in pixels), cut to the bitmap: cell
// pixels the glyphs cover (at least half) get `ink`, the rest of the cell `background`. Returns
// false (drawing nothing) without a font or bitmap; `size` receives the cell when given.
bool drawTrueTypeText(TrueTypeFont* font, const char* text, uint32_t ink, uint32_t background,
                      uint32_t* pixels, int width, int height, int pitch, TextSize* size = nullptr);

} // namespace platform
