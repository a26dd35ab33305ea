// The system palette and the colour tables of the display: the RGB555-to-index quick map with its
// ".map" cache, the display's pixel format, the 16- and 32-bit pixel tables and the texture palettes.
// The `.act` palette (768 bytes: 256 x red, green, blue) and raw 8-bit images are the 2D art formats.
#pragma once

#include <cstdint>

constexpr int kPaletteBytes = 768;
constexpr int kQuickMapSize = 32768;

extern uint8_t gPalette[kPaletteBytes];
extern uint8_t gDefaultPalette[kPaletteBytes];
extern uint8_t gQuickMap[kQuickMapSize];
extern uint16_t gColorTable16[256];
extern uint32_t gColorTable32[256];
extern uint16_t gTexturePalette16[256];
extern uint32_t gTexturePalette32[256];
extern float gLuminance[256];

// Pixel format of a 16- or 32-bit display: shift = trailing zero bits of the channel mask, divisor =
// 255 / (mask >> shift), scale bits = highest set bit of the divisor (32 for a divisor of 0).
extern uint32_t gRedShift, gRedDivisor, gRedScaleBits;
extern uint32_t gGreenShift, gGreenDivisor, gGreenScaleBits;
extern uint32_t gBlueShift, gBlueDivisor, gBlueScaleBits;

// The 16-bit pixel format as the 16-bit blend loops use it, channels red, green, blue: the field in a
// 16-bit pixel, the same field in a 0x00RRGGBB pixel, and the left shift from the first to the second.
struct SPixelFormat16 {
    uint32_t mask16[3];
    uint32_t mask32[3];
    uint32_t shift[3];
};
extern SPixelFormat16 gPixelFormat16;

// Index of the quick map for 8-bit components.
inline int quickMapIndex(int red, int green, int blue) {
    return ((red & 0xFF) >> 3) * 1024 + ((green & 0xFF) >> 3) * 32 + ((blue & 0xFF) >> 3);
}
// A 0x00RRGGBB colour unpacked from / packed into a 16-bit pixel through gPixelFormat16.
uint32_t unpackPixel16(uint32_t pixel);
uint16_t packPixel16(uint32_t rgb);
// A colour 0x00RRGGBB as a pixel of the display's current depth (8 bits: through the quick map).
uint32_t displayPixel(uint32_t rgb);

// Reads 768 bytes of art\name into gPalette; fatal "Unable to open VGA palette" when it cannot be opened.
// A short file leaves the rest of the palette as it was.
void loadPalette(const char* name);
// Reads "default.act" from art into gDefaultPalette when it exists; otherwise leaves it as it is.
void loadDefaultPalette();
// The name's extension becomes ".map"; reads fog\<that> or builds the map and writes it there.
void loadQuickMap(const char* name);
void buildQuickMap();
int findNearestColor(int red, int green, int blue, int first, int last);
// Installs gPalette for the current display: the display palette at 8 bits, the pixel tables above.
void setpal();
void setColorTable16();
// Sets the channel shifts, divisors and scale bits from the three masks of a 16- or 32-bit pixel.
void setPixelFormatMasks(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
void buildPixelTables();
