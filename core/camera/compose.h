// Backdrop composition: the light buffer smoothed, then every frame row built from the background, the
// smoothed light and the current fog frame with a 2 x 2 ordered dither; the gamma (intensity) table. The
// row routines run four 16-bit lanes on SSE2; the plain ones give the same bytes. Main thread only.
#pragma once

#include <cstdint>

extern uint8_t gSmoothedLight[320 * 241];
extern uint32_t gIntensityTable[256]; // level -> gamma-corrected level in all four bytes

uint8_t getIntensityByte(int i);
// The fog colour's three indices through the intensity table, packed as the display's pixel.
uint32_t fogColourPixel();

// Smooths light rows 1..h-2 of a buffer (rows 320 cells apart) into out; the border becomes 0.
void smoothLightBuffer(const uint8_t* light, uint8_t* out, int gridWidth, int gridHeight);
// Smooths one row (1 <= row) of a buffer whose rows lie stride cells apart: cells 1..width-2 from the
// rows above and below with weights 1 2 1 / 2 4 2 / 1 2 1 over 16, saturating at 255; the row's first
// and last cells become 0.
void smoothLightRow(const uint8_t* light, uint8_t* out, int row, int width, int stride);
inline void smoothLightRow256(const uint8_t* light, uint8_t* out, int row, int width) {
    smoothLightRow(light, out, row, width, 256);
}
inline void smoothLightRow128(const uint8_t* light, uint8_t* out, int row, int width) {
    smoothLightRow(light, out, row, width, 128);
}
// A 3 x 3 blur of 32-bit pixels, each byte weighted 4 (the pixel), 2 (beside, above, below) and 1
// (diagonal) over 16, into out's pixels 1..count-2; the first and last pixels are copied.
void blurPixelRow32(uint32_t* out, const uint32_t* above, const uint32_t* row, const uint32_t* below,
                    int count);

// Inputs of one row routine: background row, light row and the light row below it, fog row.
struct SRelightRow {
    const uint32_t* background;
    const uint8_t* light;
    const uint8_t* lightBelow;
    const uint8_t* fog;
    uint32_t fogColour; // 0x00RRGGBB or the display's 32-bit pixel
    int count;          // pixels
};

// One row at a grid step of 1 or 2 and a row parity, into 32-bit or 16-bit pixels. useSse2 picks the
// four-lane path where the processor has it; both give the same bytes.
void relightRow32(uint32_t* out, const SRelightRow& in, int step, int odd, bool useSse2);
// The grid-step-2 row at 32 bits with both pixels of a cell at the cell's own gain (no interpolation
// toward the next cell); plain arithmetic.
void relightRow32Flat(uint32_t* out, const SRelightRow& in, int odd);
void relightRow16(uint16_t* out, const SRelightRow& in, int step, int odd, bool useSse2);
// One pixel without dither (the depth-edge fix-up): background c, light level, fog amount.
uint32_t relightPixel32(uint32_t c, int light, int fog, uint32_t fogColour);
uint16_t relightPixel16(uint32_t c, int light, int fog, uint32_t fogColour);
// The composition of one channel as the row routines do it.
int composeChannel(int c, int g, int f, int lightForFog, int fc, int dither);
