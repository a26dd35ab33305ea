// Backdrops: the view's 640 x 480 palette picture and its ".ACT" palette, resampled into the camera's
// background, and the fog cache "<view>.fog" (the fog grid and the delta-coded, LZW-packed fog frames).
// Delta codes run -32..63 and are stored as 7-bit symbols, read back sign-extended.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kBackdropWidth = 640;
constexpr int kBackdropHeight = 480;
constexpr int kFogCompressedLimit = 500000;
constexpr int kFogLzwEntries = 65536;
constexpr int kFogSymbolBits = 7;

extern uint8_t gBackdropPalette[768];
extern uint32_t gBackdropColors[256];
extern uint8_t gBackdropImage[kBackdropWidth * kBackdropHeight];
extern uint8_t gBackdropThumbnail[256 * 256];

// The outcome of reading a fog cache; the texts take the file name.
enum class EFogCacheError { none, empty, tooBig, decode };
const char* fogCacheErrorFormat(EFogCacheError error);

// Reads a whole .fog file: the grid into grid (4096 bytes); with fog, frameCount frames into frames
// (each 320 x 240), undoing the delta coding; without fog, the frames are zeroed.
EFogCacheError readFogCache(const uint8_t* data, size_t size, bool hasFog, int frameCount, uint8_t* grid,
                            uint8_t (*frames)[320 * 240]);

// Delta-codes frame f (fog values of a w x h grid in values, 320 bytes a row) against previous (none for
// frame 0): codes into codes, the reconstruction a reader gets into frame.
void deltaCodeFogFrame(const uint8_t* values, const uint8_t* previous, int gridWidth, int gridHeight,
                       int8_t* codes, uint8_t* frame);

// A view name the backdrop folder may hold: no separator, drive colon or "..".
bool isPlainViewName(const char* name);

void buildBackdropColors();
void makeBackdropTexture(const uint8_t* image);
