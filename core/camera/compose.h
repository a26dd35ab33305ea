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
void relightRow16(uint16_t* out, const SRelightRow& in, int step, int odd, bool useSse2);
// One pixel without dither (the depth-edge fix-up): background c, light level, fog amount.
uint32_t relightPixel32(uint32_t c, int light, int fog, uint32_t fogColour);
uint16_t relightPixel16(uint32_t c, int light, int fog, uint32_t fogColour);
// The composition of one channel as the row routines do it.
int composeChannel(int c, int g, int f, int lightForFog, int fc, int dither);
