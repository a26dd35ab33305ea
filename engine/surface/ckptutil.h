// Overlay bitmap utilities: reading raw 8-bit bitmaps from art and converting them to the system
// palette through their own .ACT palette, describing opaque parts as per-row spans or outline edges,
// blitting rows and spans through the pixel-row copies, rotating and mirroring bitmaps, edge-list files
// and single clipped or blended pixels.
#pragma once

#include <cstdint>

class CPackedBitmap;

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
uint8_t* loadOverlayBitmap(const char* name, int width, int height, SSpanRow* spanRows, uint8_t* buffer,
                           int keep);
void reloadOverlayBitmap(const char* name, uint8_t* buffer, int size, int keep);
void buildSpanRows(const uint8_t* pixels, const char* name, SSpanRow* rows, int width, int height,
                   int transparent);
// The same without ending the program: -1 when every row fits, else the row that holds too many spans
// (its span row is then incomplete). The transparent index must be below 256.
int tryBuildSpanRows(const uint8_t* pixels, SSpanRow* rows, int width, int height, int transparent);
void installBitmapPalette(const uint8_t* palette);

// Appends the outline of the opaque spans of `height` rows to the list (its array grows by realloc and
// stays the caller's to free); returns the number of edges added. Left ends carry flag 0, right ends
// flag 1. Fatal "Reached max trace edges: edges %d, scanline %d" past 512 edges in one call.
int traceEdges(const SSpanRow* spanRows, int height, SEdgeList* list);
void setEdge(SEdge* edges, int index, int x0, int y0, int x1, int y1, int flag);
void rotateEdges(SEdge* edges, int count, int size);
void loadEdgeLists(const char* name, SEdgeList* lists, int expected);
void loadEdgeList(const char* name, SEdgeList* list);
// The same without ending the program on a bad file: null on success, else the refusal's text with one
// %s for the file name. Lists read before the refusal keep their new edges.
const char* tryLoadEdgeLists(const char* name, SEdgeList* lists, int expected);
void writeEdgeLists(const char* name, const SEdgeList* lists, int count);
void buildScrollHeights(const uint8_t* pixels, int stride, int rows, int width, int* heights, int count,
                        int transparent);

void drawRows(const uint8_t* pixels, int x, int y, int width, int height);
void drawBitmapClipped(const uint8_t* pixels, int x, int y, int width, int height);
void drawSpans(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height);
// The blitters below cut what they draw to the frame (and, where said, to the clip window's left and
// right); spans that reach outside their bitmap row are skipped. A null spanRows draws whole rows.
void drawSpansUnclipped(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height);
// A bitmap the size of the frame, at (0, 0).
void drawScreenSpans(const uint8_t* pixels, const SSpanRow* spanRows);
// Rows firstRow .. firstRow + rowCount - 1 of a strip `width` wide (rows of other numbers are not
// drawn), scrolled left by xOffset: bitmap column c, row r goes to (x + c - xOffset, y + r), clipped
// to the clip window's left and right. drawSpansClipped places the strip at (0, 0).
void drawSpansClipped(const uint8_t* pixels, const SSpanRow* spanRows, int width, int height, int firstRow,
                      int rowCount, int xOffset);
void drawSpansClippedAt(const uint8_t* pixels, const SSpanRow* spanRows, int width, int height, int firstRow,
                        int rowCount, int xOffset, int x, int y);
// Row r of the bitmap shows only the screen columns frame width / 2 - r .. frame width / 2 + r
// (within the clip window's left and right).
void drawBitmapReveal(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height);
// Columns firstColumn .. lastColumn of a bitmap centred on the frame's middle column, rows from y.
void drawBitmapColumns(const uint8_t* pixels, int width, int height, int y, int firstColumn, int lastColumn);
// `image` is an 8-bit picture of the frame's size. The rectangle is inclusive and cut to the frame;
// the spans of spanRows[row] (screen columns) are drawn for the clip window's rows, cut to its left
// and right.
void drawScreenImageRect(const uint8_t* image, int left, int top, int right, int bottom);
void drawScreenImageSpans(const uint8_t* image, const SSpanRow* spanRows);
// Copies the bitmap into an 8-bit buffer of destWidth x destHeight at (x, y), cut to the buffer.
void copyRows8(uint8_t* destination, int destWidth, int destHeight, int x, int y, const uint8_t* pixels,
               int width, int height);
// Every 0 pixel of a bitmap placed at screen (x, y) takes the frame-sized image's pixel under it.
void fillTransparentFromImage(uint8_t* pixels, int width, int height, int x, int y, const uint8_t* image);
// Copies the inclusive rectangle of the frame-sized image into a packed buffer of its size; parts
// outside the image become 0.
void grabImageRect(const uint8_t* image, int left, int top, int right, int bottom, uint8_t* destination);
void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixel);
uint8_t* loadRotatedBitmap(const char* name, uint8_t* buffer, int width, int height, int remap, int keep);
void rotateBitmap(uint8_t* pixels, int width, int height);
void drawEdges(const SEdge* edges, int count, int dx, int dy);
void plotEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height);
// Anti-aliased lines in the colour of the end the flag picks (flag 0: color0); drawSmoothLine blends
// through the texture palette (the bitmap's own colours), drawSmoothLine2 through gPalette. Each has
// its own clip-off flag.
void drawSmoothLine(int x0, int y0, int x1, int y1, int color0, int color1, int flag);
void drawSmoothLine2(int x0, int y0, int x1, int y1, int color0, int color1, int flag);
// Each edge, moved by (x, y), as a drawSmoothLine in the colours of the bitmap pixels at its ends.
// Edges with an end outside the bitmap are skipped; in a packed bitmap a transparent end takes the
// other end's colour, and an edge with both ends transparent is skipped.
void drawEdgesSmooth(const uint8_t* pixels, int width, int height, const SEdge* edges, int count, int x,
                     int y);
void drawEdgesSmoothPacked(const CPackedBitmap& bitmap, const SEdge* edges, int count, int x, int y);

void setSmoothClipOff(int off);
void setSmoothClipOff2(int off);
int getSmoothClipOff();
int getSmoothClipOff2();
void plotPixelClipped(int x, int y, int color);
// Mixes a colour into the pixel: colour x (1 - weight / 256) + pixel x weight / 256 per channel.
void blendPixel(int x, int y, int color, int weight);
void blendPixelPalette(int x, int y, int color, int weight);
