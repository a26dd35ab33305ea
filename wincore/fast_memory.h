// Block fill and copy used by the camera and light buffers; the standard library's routines already move
// whole machine words after aligning.
#pragma once

#include <cstddef>

void fastFill(void* destination, int value, size_t count);
// The blocks must not overlap.
void fastCopy(void* destination, const void* source, size_t count);
// Copies a zero-terminated text with its terminator; reads nothing beyond the terminator.
void fastStringCopy(char* destination, const char* source);
