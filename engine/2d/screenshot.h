// Screenshots of the current frame: a run-length PCX picture with its palette at 8 bits per pixel, a
// raw dump of 24-bit RGB triples at 16 and 32 bits. They read the colour rows of FrameBuffer.
#pragma once

#include <cstdio>

constexpr int kPcxHeaderSize = 128;

void saveScreen(const char* name);
// The name's extension becomes ".RAW"; the file is written relative to the current directory.
void saveScreenRaw16(const char* name);
void saveScreenRaw32(const char* name);
void encodePcxRow(int row, std::FILE* file);
