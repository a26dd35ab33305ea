// Pixel-row copies: turn a run of 8-bit palette indices into display pixels at 8, 16 or 32 bits, with
// the colours of the texture palette tables, and the selectors that pick the routine for the display.
#pragma once

#include <cstdint>

using RowCopyRoutine = void (*)(void* destination, const uint8_t* source, int count);

void rowCopy8(void* destination, const uint8_t* source, int count);
void rowCopy8MMX(void* destination, const uint8_t* source, int count);
void rowToPixels16(void* destination, const uint8_t* source, int count);
void rowToPixels16Paired(void* destination, const uint8_t* source, int count);
void rowToPixels32(void* destination, const uint8_t* source, int count);

RowCopyRoutine selectRowCopy();
RowCopyRoutine selectRowCopy8();
RowCopyRoutine selectRowCopy16();
RowCopyRoutine selectRowCopy32();
