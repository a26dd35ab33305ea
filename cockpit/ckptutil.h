// Overlay bitmap utilities: reading raw 8-bit bitmaps from art and converting them to the system
// palette through their own .ACT palette, describing opaque parts as per-row spans or outline edges,
// blitting rows and spans through the pixel-row copies, rotating and mirroring bitmaps, edge-list files
// and single clipped or blended pixels.
#pragma once

#include <cstdint>

constexpr int kMaxSpansPerRow = 16;

struct SSpanRow {
    int32_t count;
    int32_t start[kMaxSpansPerRow];
    int32_t length[kMaxSpansPerRow];
};
static_assert(sizeof(SSpanRow) == 132);

struct SEdge {
    int16_t x0, y0, x1;
    uint16_t y1AndFlag; // bits 0-14: y1 (signed 15-bit); bit 15: the smooth-line flag
    int y1() const { return static_cast<int16_t>(static_cast<uint16_t>(y1AndFlag << 1)) >> 1; }
    int flag() const { return y1AndFlag >> 15; }
};
static_assert(sizeof(SEdge) == 8);

struct SEdgeList {
    SEdge* edges = nullptr;
    int32_t count = 0;
};

// Fatal "Unable to open bitmap file (%s)." / "Unable to read bitmap file (%s)." when the file is missing
// or shorter than size; allocates the buffer (malloc) when none is given.
uint8_t* loadBitmapFile(const char* name, uint8_t* buffer, int size);
void loadActPalette(const char* name, uint8_t* palette);
void buildRemapTable(const char* name, uint8_t* table);
void remapBitmap(const char* name, uint8_t* pixels, int count, int keep);
uint8_t* loadOverlayBitmap(const char* name, int width, int height, SSpanRow* spanRows, uint8_t* buffer, int keep);
void reloadOverlayBitmap(const char* name, uint8_t* buffer, int size, int keep);
void buildSpanRows(const uint8_t* pixels, const char* name, SSpanRow* rows, int width, int height, int transparent);
void installBitmapPalette(const uint8_t* palette);

void setEdge(SEdge* edges, int index, int x0, int y0, int x1, int y1, int flag);
void rotateEdges(SEdge* edges, int count, int size);
void loadEdgeLists(const char* name, SEdgeList* lists, int expected);
void loadEdgeList(const char* name, SEdgeList* list);
void writeEdgeLists(const char* name, const SEdgeList* lists, int count);
void buildScrollHeights(const uint8_t* pixels, int stride, int rows, int width, int* heights, int count,
                        int transparent);

void drawRows(const uint8_t* pixels, int x, int y, int width, int height);
void drawBitmapClipped(const uint8_t* pixels, int x, int y, int width, int height);
void drawSpans(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height);
void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
uint8_t* loadRotatedBitmap(const char* name, uint8_t* buffer, int width, int height, int remap, int keep);
void rotateBitmap(uint8_t* pixels, int width, int height);
void drawEdges(const SEdge* edges, int count, int dx, int dy);
void plotEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height);
void drawSmoothLine(int x0, int y0, int x1, int y1, int color0, int color1, int flag);

void setSmoothClipOff(int off);
void setSmoothClipOff2(int off);
int getSmoothClipOff();
int getSmoothClipOff2();
void plotPixelClipped(int x, int y, int color);
// Mixes a colour into the pixel: colour x (1 - weight / 256) + pixel x weight / 256 per channel.
void blendPixel(int x, int y, int color, int weight);
void blendPixelPalette(int x, int y, int color, int weight);
