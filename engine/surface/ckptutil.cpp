/*
 * Loads bitmaps of palette indices from the art directory, remaps their colours and draws them
 * into the frame buffer, whole or as spans of opaque pixels. An overlay passes through
 * loadBitmapFile, remapBitmap and buildSpanRows in that order. Drawing calls pick a row copier for
 * the run and send rows through copyRowOrSpans or copyRowSpans to copyRun, which does the final
 * cutting. Edge lists, turning and mirroring of buffers, and weighted pixel blending stand beside
 * this path. FrameBuffer, ClipWindow and the palette tables are shared globals and must be set up
 * before anything is drawn.
 */
#include "engine/surface/ckptutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/2d/row_copy.h"
#include "engine/file/file.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"

namespace {

int gSmoothClipOff = 0;
int gSmoothClipOff2 = 0;
const uint8_t* gCurrentBitmapPalette = nullptr;
constexpr int kEdgeColor = 251;

// A size of 0 asks for one byte, so a null result can only mean failure. The format must take an
// unsigned size and then a name.
uint8_t* allocateOrFail(size_t size, const char* format, const char* name) {
    auto* p = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!p) FATAL(format, static_cast<unsigned>(size), name);
    return p;
}

int bytesPerPixel() {
    return FrameBuffer.bitsPerPixel / 8;
}

// Copies `count` source indices to screen row y from column x, cut to the columns [left, right] and
// to the target's rows and columns.
void copyRun(RowCopyRoutine copy, const uint8_t* source, int64_t x, int64_t y, int64_t count, int64_t left,
             int64_t right) {
    // Rows are tested against the frame only; ClipWindow.top and ClipWindow.bottom have no effect
    // here. Coordinates are 64-bit so that sums of large int arguments do not overflow.
    if (y < 0 || y >= FrameBuffer.height) return;
    if (left < 0) left = 0;
    if (right >= FrameBuffer.width) right = FrameBuffer.width - 1;
    // Cutting on the left must move the source as well: 10 pixels at x = -3 with left 0 become 7
    // pixels at x = 0, starting from source index 3.
    if (x < left) {
        source += left - x;
        count -= left - x;
        x = left;
    }
    // The right bound is inclusive. A run wholly outside either bound ends up with a count of 0 or
    // less and is dropped below.
    if (x + count - 1 > right) count = right - x + 1;
    if (count <= 0) return;
    // The source advances one byte per pixel, while the screen offset depends on the colour depth.
    copy(FrameBuffer.rows[y] + x * bytesPerPixel(), source, static_cast<int>(count));
}

// The spans of one bitmap row placed with its column 0 at screen (screenX, screenY); a span that
// does not lie inside the row's width is skipped.
void copyRowSpans(RowCopyRoutine copy, const uint8_t* rowPixels, const SSpanRow& row, int width,
                  int64_t screenX, int64_t screenY, int64_t left, int64_t right) {
    // The stored count is held to 0 to kMaxSpansPerRow before it is used to index the row's start
    // and length arrays.
    int n = row.count < 0 ? 0 : (row.count > kMaxSpansPerRow ? kMaxSpansPerRow : row.count);
    for (int s = 0; s < n; ++s) {
        int64_t start = row.start[s], length = row.length[s];
        if (start < 0 || length <= 0 || start + length > width) continue;
        copyRun(copy, rowPixels + start, screenX + start, screenY, length, left, right);
    }
}

// A bitmap's row r drawn at (x, y + r) as spans (or whole when spanRows is null), cut to [left, right].
void copyRowOrSpans(RowCopyRoutine copy, const uint8_t* pixels, const SSpanRow* spanRows, int width, int r,
                    int64_t x, int64_t y, int64_t left, int64_t right) {
    const uint8_t* rowPixels = pixels + static_cast<size_t>(r) * width;
    if (spanRows)
        copyRowSpans(copy, rowPixels, spanRows[r], width, x, y + r, left, right);
    else
        copyRun(copy, rowPixels, x, y + r, width, left, right);
}

// A short read counts as failure, and a negative size fails before the stream is touched.
bool readExactly(CInStreamFile& in, void* buffer, int size) {
    return size >= 0 && in.read(buffer, size) == size;
}

} // namespace

// With a null buffer the result comes from malloc and belongs to the caller; otherwise the
// caller's buffer must hold size bytes and is returned. Only the first size bytes are read, so a
// longer file is accepted.
uint8_t* loadBitmapFile(const char* name, uint8_t* buffer, int size) {
    const char* shown = name ? name : "";
    if (size < 0) FATAL("Unable to read bitmap file (%s).", shown);
    uint8_t* pixels = buffer ? buffer
                             : allocateOrFail(static_cast<size_t>(size),
                                              "Unable to allocate %u bytes for bitmap file (%s).", shown);
    CInStreamFile in;
    if (!in.openInDir("art", shown)) FATAL("Unable to open bitmap file (%s).", shown);
    if (!readExactly(in, pixels, size)) FATAL("Unable to read bitmap file (%s).", shown);
    return pixels;
}

// "ship.bmp" looks for "ship.ACT". A palette that cannot be opened falls back to the default one,
// but a palette that opens and is too short is fatal.
void loadActPalette(const char* name, uint8_t* palette) {
    std::string act = name ? name : "";
    size_t dot = act.find('.');
    if (dot != std::string::npos) act.resize(dot);
    act += ".ACT";
    CInStreamFile in;
    // A name over 79 characters is not tried at all and takes the default palette.
    if (act.size() <= 79 && in.openInDir("art", act.c_str())) {
        if (!readExactly(in, palette, kPaletteBytes)) FATAL("Error reading %s.", act.c_str());
        return;
    }
    std::memcpy(palette, gDefaultPalette, kPaletteBytes);
}

// Each of the 256 colours in the bitmap's own palette is looked up in gQuickMap, so that table
// must be filled before any bitmap is remapped.
void buildRemapTable(const char* name, uint8_t* table) {
    uint8_t palette[kPaletteBytes];
    loadActPalette(name, palette);
    for (int i = 0; i < 256; ++i)
        table[i] = gQuickMap[quickMapIndex(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])];
}

void remapBitmap(const char* name, uint8_t* pixels, int count, int keep) {
    uint8_t table[256];
    buildRemapTable(name, table);
    // The kept index maps to itself, so pixels marked with it stay recognisable after the remap. A
    // value outside 0 to 255, such as -1, exempts nothing.
    if (keep >= 0 && keep <= 255) table[keep] = static_cast<uint8_t>(keep);
    for (int i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}

uint8_t* loadOverlayBitmap(const char* name, int width, int height, SSpanRow* spanRows, uint8_t* buffer,
                           int keep) {
    // A side of zero or less gives size 0, so nothing is read or remapped.
    int size = width > 0 && height > 0 ? width * height : 0;
    uint8_t* pixels = loadBitmapFile(name, buffer, size);
    remapBitmap(name, pixels, size, keep);
    // Spans are built from the remapped pixels, which works because remapBitmap leaves the keep
    // index unchanged.
    if (spanRows) buildSpanRows(pixels, name, spanRows, width, height, keep);
    return pixels;
}

// The buffer must not be null, because the pointer loadBitmapFile returns is dropped here. Span
// rows are not rebuilt, so existing ones fit only if the transparent pixels are in the same
// places.
void reloadOverlayBitmap(const char* name, uint8_t* buffer, int size, int keep) {
    loadBitmapFile(name, buffer, size);
    remapBitmap(name, buffer, size, keep);
}

namespace {

// Fills the span rows; returns -1, or the row where a 16th span closes before the row's end.
int fillSpanRows(const uint8_t* pixels, SSpanRow* rows, int width, int height, int transparent) {
    for (int y = 0; y < height; ++y) {
        SSpanRow& row = rows[y];
        row.count = 0;
        const uint8_t* p = pixels + static_cast<size_t>(y) * width;
        int start = -1;
        // The loop runs one step past the row, and that step counts as transparent, so a span
        // touching the right edge is closed too. With T transparent, the row T A A T B B gives the
        // spans (1, 2) and (4, 2) as start and length.
        for (int x = 0; x <= width; ++x) {
            bool opaque = x < width && p[x] != transparent;
            if (opaque && start < 0) {
                start = x;
            } else if (!opaque && start >= 0) {
                // The last slot is reserved for a span that reaches the right edge, so the count
                // cannot exceed kMaxSpansPerRow. On failure the rows above y are complete and row
                // y is only partly filled.
                if (row.count >= kMaxSpansPerRow - 1 && x < width) return y;
                row.start[row.count] = start;
                row.length[row.count] = x - start;
                ++row.count;
                start = -1;
            }
        }
    }
    return -1;
}

} // namespace

void buildSpanRows(const uint8_t* pixels, const char* name, SSpanRow* rows, int width, int height,
                   int transparent) {
    // Negative values are allowed: no pixel can equal them, so each row becomes a single span of
    // full width.
    if (transparent >= 256) FATAL("Invalid transparent color index: %d", transparent);
    int bad = fillSpanRows(pixels, rows, width, height, transparent);
    if (bad >= 0)
        FATAL("Too many spans: bitmap %s, spans %d, scanline %d", name ? name : "", kMaxSpansPerRow, bad);
}

// Hands the failing row back to the caller instead of stopping the program, or -1 when all rows
// fit. A transparent value of 256 or more is accepted and matches no pixel.
int tryBuildSpanRows(const uint8_t* pixels, SSpanRow* rows, int width, int height, int transparent) {
    return fillSpanRows(pixels, rows, width, height, transparent);
}

void installBitmapPalette(const uint8_t* palette) {
    gCurrentBitmapPalette = palette;
    for (int i = 0; i < 256; ++i) {
        uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        // Only one table is rewritten, the 32-bit one at that depth and the 16-bit one otherwise,
        // so a palette has to be installed again after the depth changes.
        if (FrameBuffer.bitsPerPixel == 32) {
            gTexturePalette32[i] = r << gRedShift | g << gGreenShift | b << gBlueShift;
        } else {
            // A divisor of 0 leaves the channel out instead of dividing by zero. With divisor 8
            // and shift 11, a red of 255 becomes 31 << 11, which is 63488.
            auto part = [](uint32_t c, uint32_t d, uint32_t s) { return d ? (c / d) << s : 0; };
            gTexturePalette16[i] =
                static_cast<uint16_t>(part(r, gRedDivisor, gRedShift) | part(g, gGreenDivisor, gGreenShift) |
                                      part(b, gBlueDivisor, gBlueShift));
        }
    }
}

void setEdge(SEdge* edges, int index, int x0, int y0, int x1, int y1, int flag) {
    SEdge& e = edges[index];
    e.x0 = static_cast<int16_t>(x0);
    e.y0 = static_cast<int16_t>(y0);
    e.x1 = static_cast<int16_t>(x1);
    // The end row shares its 16 bits with the flag, so it must lie in 0 to 32767: row 100 with the
    // flag set is stored as 0x8064.
    e.y1AndFlag = static_cast<uint16_t>((y1 & 0x7FFF) | (flag ? 0x8000 : 0));
}

// Turns edges a quarter turn counter-clockwise on a screen whose y grows downwards, where size is
// the width before the turn. With size 100, the point (10, 20) moves to (20, 89).
void rotateEdges(SEdge* edges, int count, int size) {
    for (int i = 0; i < count; ++i) {
        SEdge& e = edges[i];
        // All four coordinates are read into locals first, because setEdge overwrites the same
        // element that e refers to.
        int x0 = e.y0, y0 = size - 1 - e.x0;
        int x1 = e.y1(), y1 = size - 1 - e.x1;
        // The turn can reverse an edge, so its ends are swapped to keep the smaller y first.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        setEdge(edges, i, x0, y0, x1, y1, e.flag());
    }
}

// Returns null on success, else a message that loadEdgeLists uses as a format with the name for
// its %s. The file is binary: a 32-bit list count, then for each list a 32-bit edge count and 8
// bytes per edge. Lists read before a failure stay replaced.
const char* tryLoadEdgeLists(const char* name, SEdgeList* lists, int expected) {
    const char* shown = name ? name : "";
    CInStreamFile in;
    if (!in.openInDir("art", shown)) return "Unable to open edge list file (%s).";
    int size = getFileSize("art", shown);
    int32_t listCount = 0;
    if (!readExactly(in, &listCount, 4)) return "Unable to read number of edge lists (%s).";
    if (listCount != expected) return "Invalid number of edge lists in file (%s).";
    for (int l = 0; l < listCount; ++l) {
        int32_t edgeCount = 0;
        if (!readExactly(in, &edgeCount, 4)) return "Unable to read number of edges (%s).";
        // A count the file cannot hold is a short read, found before anything is allocated.
        if (edgeCount < 0 || static_cast<int64_t>(edgeCount) * 8 > size - in.tell())
            return "Unable to read edge list (%s).";
        // The old array is released here, so each list must come in with a null pointer or one
        // from malloc.
        std::free(lists[l].edges);
        // The 8 spare bytes keep the request above zero for an empty list, so null still means out
        // of memory.
        lists[l].edges = static_cast<SEdge*>(std::malloc(static_cast<size_t>(edgeCount) * 8 + 8));
        if (!lists[l].edges) {
            std::fputs("\nUnable to allocate memory for edge list.\n", stderr);
            FATAL("Unable to allocate memory for edge list.");
        }
        lists[l].count = edgeCount;
        if (!readExactly(in, lists[l].edges, edgeCount * 8)) {
            // A count of 0 keeps callers from walking edges that were only partly read.
            lists[l].count = 0;
            return "Unable to read edge list (%s).";
        }
    }
    return nullptr;
}

void loadEdgeLists(const char* name, SEdgeList* lists, int expected) {
    const char* error = tryLoadEdgeLists(name, lists, expected);
    if (error) FATAL(error, name ? name : "");
}

void loadEdgeList(const char* name, SEdgeList* list) {
    loadEdgeLists(name, list, 1);
}

// Writes decimal text with one edge per line, not the binary layout that tryLoadEdgeLists reads.
void writeEdgeLists(const char* name, const SEdgeList* lists, int count) {
    if (!lists) FATAL("Edge list array is empty!");
    const char* shown = name ? name : "";
    std::FILE* out = openFile("art", shown, "wt");
    if (!out) FATAL("Could not create output file (%s).", shown);
    std::fprintf(out, "%d\n", count);
    for (int l = 0; l < count; ++l) {
        std::fprintf(out, "%d\n", lists[l].count);
        for (int i = 0; i < lists[l].count; ++i) {
            const SEdge& e = lists[l].edges[i];
            std::fprintf(out, "%3d %3d %3d %3d %d\n", e.x0, e.y0, e.x1, e.y1(), e.flag());
        }
    }
    std::fclose(out);
}

void buildScrollHeights(const uint8_t* pixels, int stride, int rows, int width, int* heights, int count,
                        int transparent) {
    // There must be one height for each position at which the window fits: a stride of 640 and a
    // width of 100 need at least 541.
    if (count < stride - width + 1) FATAL("Invalid height array size.");
    std::vector<int> columns;
    columns.resize(stride > 0 ? static_cast<size_t>(stride) : 0);
    for (int x = 0; x < stride; ++x) {
        int value = 0;
        // Scanning upwards from the bottom makes the first match the lowest transparent pixel. The
        // column's value is the row just below it, or 0 when the column has none.
        for (int y = rows - 1; y >= 0; --y)
            if (pixels[static_cast<size_t>(y) * stride + x] == transparent) {
                value = y + 1;
                break;
            }
        columns[static_cast<size_t>(x)] = value;
    }
    // Columns past the strip's right end count as 0.
    for (int k = 0; k < count; ++k) {
        // Each height is the largest column value under a window starting at k. Columns 2, 0, 5, 1
        // with width 2 give 2, 5, 5, 1.
        int best = 0;
        for (int x = k; x < k + width && x < stride; ++x)
            if (columns[static_cast<size_t>(x)] > best) best = columns[static_cast<size_t>(x)];
        heights[k] = best;
    }
}

void drawRows(const uint8_t* pixels, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRowOrSpans(copy, pixels, nullptr, width, r, x, y, 0, FrameBuffer.width - 1);
}

void drawBitmapClipped(const uint8_t* pixels, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRowOrSpans(copy, pixels, nullptr, width, r, x, y, ClipWindow.left, ClipWindow.right);
}

void drawSpans(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRowOrSpans(copy, pixels, spanRows, width, r, x, y, ClipWindow.left, ClipWindow.right);
}

void drawSpansUnclipped(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width,
                        int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRowOrSpans(copy, pixels, spanRows, width, r, x, y, 0, FrameBuffer.width - 1);
}

// The frame's width serves as the row stride, so the bitmap and its span rows must have exactly
// the frame's size.
void drawScreenSpans(const uint8_t* pixels, const SSpanRow* spanRows) {
    drawSpansUnclipped(pixels, spanRows, 0, 0, FrameBuffer.width, FrameBuffer.height);
}

void drawSpansClipped(const uint8_t* pixels, const SSpanRow* spanRows, int width, int height, int firstRow,
                      int rowCount, int xOffset) {
    drawSpansClippedAt(pixels, spanRows, width, height, firstRow, rowCount, xOffset, 0, 0);
}

// A bitmap row keeps its place relative to y whatever firstRow is: with y = 50 and firstRow = 10,
// drawing starts at screen row 60. xOffset moves the picture to the left.
void drawSpansClippedAt(const uint8_t* pixels, const SSpanRow* spanRows, int width, int height, int firstRow,
                        int rowCount, int xOffset, int x, int y) {
    RowCopyRoutine copy = selectRowCopy();
    int64_t first = firstRow < 0 ? 0 : firstRow;
    // The end comes from the firstRow as passed, not the clamped one, so firstRow -5 with rowCount
    // 20 draws rows 0 to 14.
    int64_t end = static_cast<int64_t>(firstRow) + rowCount;
    if (end > height) end = height;
    for (int64_t r = first; r < end; ++r)
        copyRowOrSpans(copy, pixels, spanRows, width, static_cast<int>(r), static_cast<int64_t>(x) - xOffset,
                       y, ClipWindow.left, ClipWindow.right);
}

void drawBitmapReveal(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    const int64_t middle = FrameBuffer.width / 2;
    for (int r = 0; r < height; ++r) {
        // The visible part widens by one column on each side per bitmap row, forming a triangle
        // with its tip at the top. In a frame 640 wide, row 0 shows column 320 and row 10 shows
        // columns 310 to 330.
        int64_t left = middle - r, right = middle + r;
        if (left < ClipWindow.left) left = ClipWindow.left;
        if (right > ClipWindow.right) right = ClipWindow.right;
        copyRowOrSpans(copy, pixels, spanRows, width, r, x, y, left, right);
    }
}

void drawBitmapColumns(const uint8_t* pixels, int width, int height, int y, int firstColumn, int lastColumn) {
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn > width - 1) lastColumn = width - 1;
    if (firstColumn > lastColumn) return;
    RowCopyRoutine copy = selectRowCopy();
    // The whole bitmap is centred, not the chosen columns, so a column stays at the same screen
    // position as the range changes.
    const int64_t x = FrameBuffer.width / 2 - width / 2;
    for (int r = 0; r < height; ++r)
        copyRun(copy, pixels + static_cast<size_t>(r) * width + firstColumn, x + firstColumn,
                static_cast<int64_t>(y) + r, lastColumn - firstColumn + 1, 0, FrameBuffer.width - 1);
}

// The image has the frame's size and the same coordinates as the screen, and all four bounds are
// inclusive. Clamping comes first because the source address is formed from left and y before
// copyRun tests anything.
void drawScreenImageRect(const uint8_t* image, int left, int top, int right, int bottom) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > FrameBuffer.width - 1) right = FrameBuffer.width - 1;
    if (bottom > FrameBuffer.height - 1) bottom = FrameBuffer.height - 1;
    RowCopyRoutine copy = selectRowCopy();
    for (int y = top; y <= bottom && left <= right; ++y)
        copyRun(copy, image + static_cast<size_t>(y) * FrameBuffer.width + left, left, y, right - left + 1,
                left, right);
}

void drawScreenImageSpans(const uint8_t* image, const SSpanRow* spanRows) {
    // The rows are limited here because spanRows and the image are indexed by y before copyRun
    // checks it.
    int top = ClipWindow.top < 0 ? 0 : ClipWindow.top;
    int bottom = ClipWindow.bottom > FrameBuffer.height - 1 ? FrameBuffer.height - 1 : ClipWindow.bottom;
    RowCopyRoutine copy = selectRowCopy();
    for (int y = top; y <= bottom; ++y)
        copyRowSpans(copy, image + static_cast<size_t>(y) * FrameBuffer.width, spanRows[y], FrameBuffer.width,
                     0, y, ClipWindow.left, ClipWindow.right);
}

void copyRows8(uint8_t* destination, int destWidth, int destHeight, int x, int y, const uint8_t* pixels,
               int width, int height) {
    RowCopyRoutine copy = selectRowCopy8();
    // Here the right bound is exclusive. With x = -4 and width 10, the columns 0 to 5 are written
    // from source columns 4 to 9.
    int64_t left = x < 0 ? 0 : x, right = static_cast<int64_t>(x) + width;
    if (right > destWidth) right = destWidth;
    if (left >= right) return;
    for (int r = 0; r < height; ++r) {
        int64_t row = static_cast<int64_t>(y) + r;
        if (row < 0 || row >= destHeight) continue;
        copy(destination + row * destWidth + left, pixels + static_cast<size_t>(r) * width + (left - x),
             static_cast<int>(right - left));
    }
}

void fillTransparentFromImage(uint8_t* pixels, int width, int height, int x, int y, const uint8_t* image) {
    for (int r = 0; r < height; ++r) {
        int64_t sy = static_cast<int64_t>(y) + r;
        if (sy < 0 || sy >= FrameBuffer.height) continue;
        for (int c = 0; c < width; ++c) {
            int64_t sx = static_cast<int64_t>(x) + c;
            uint8_t& p = pixels[static_cast<size_t>(r) * width + c];
            // Index 0 marks a hole. Holes that fall outside the frame remain 0.
            if (p == 0 && sx >= 0 && sx < FrameBuffer.width) p = image[sy * FrameBuffer.width + sx];
        }
    }
}

void grabImageRect(const uint8_t* image, int left, int top, int right, int bottom, uint8_t* destination) {
    if (right < left || bottom < top) return;
    for (int64_t y = top; y <= bottom; ++y)
        for (int64_t x = left; x <= right; ++x) {
            // Pixels outside the frame are written as 0 instead of skipped, so the destination
            // keeps the full rectangle and needs (right - left + 1) * (bottom - top + 1) bytes.
            bool inside = x >= 0 && y >= 0 && x < FrameBuffer.width && y < FrameBuffer.height;
            *destination++ = inside ? image[y * FrameBuffer.width + x] : 0;
        }
}

void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixelArg) {
    int b = bytesPerPixelArg;
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * width * b;
        // Pixels trade places from both ends inwards while the bytes within each keep their order.
        // The middle column of an odd width stays put.
        for (int i = 0, j = width - 1; i < j; ++i, --j)
            for (int k = 0; k < b; ++k)
                std::swap(row[i * b + k], row[j * b + k]);
    }
}

void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixelArg) {
    size_t rowBytes = static_cast<size_t>(width) * bytesPerPixelArg;
    // One spare row is enough, since rows are exchanged in pairs; the middle row of an odd height
    // is not moved.
    std::vector<uint8_t> temp(rowBytes);
    for (int i = 0, j = height - 1; i < j; ++i, --j) {
        std::memcpy(temp.data(), pixels + i * rowBytes, rowBytes);
        std::memcpy(pixels + i * rowBytes, pixels + j * rowBytes, rowBytes);
        std::memcpy(pixels + j * rowBytes, temp.data(), rowBytes);
    }
}

uint8_t* loadRotatedBitmap(const char* name, uint8_t* buffer, int width, int height, int remap, int keep) {
    const char* shown = name ? name : "";
    if (width <= 0 || height <= 0) FATAL("Unable to read bitmap file (%s).", shown);
    size_t size = static_cast<size_t>(width) * height;
    uint8_t* pixels =
        buffer ? buffer
               : allocateOrFail(size, "Unable to allocate %u bytes for rotated bitmap file (%s).", shown);
    CInStreamFile in;
    if (!in.openInDir("art", shown)) FATAL("Unable to open bitmap file (%s).", shown);
    for (int b = 0; b < height; ++b)
        for (int i = 0; i < width; ++i) {
            int c = in.get();
            if (c < 0) FATAL("Unable to read bitmap file (%s).", shown);
            // Each byte goes straight to its place in a clockwise quarter turn, so the result is
            // height pixels wide and width rows tall. In a 3 by 2 bitmap the first byte lands at
            // index 1, the top right corner.
            pixels[static_cast<size_t>(i) * height + (height - 1 - b)] = static_cast<uint8_t>(c);
        }
    if (remap) remapBitmap(name, pixels, static_cast<int>(size), keep);
    return pixels;
}

// Makes the same clockwise turn as loadRotatedBitmap on pixels already in memory. The caller must
// swap width and height afterwards.
void rotateBitmap(uint8_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    size_t size = static_cast<size_t>(width) * height;
    auto* temp = static_cast<uint8_t*>(std::malloc(size));
    if (!temp)
        FATAL("Unable to allocate %u bytes for temporary rotated bitmap.", static_cast<unsigned>(size));
    // The turn needs a full copy, because writing in place would overwrite pixels that have not
    // been read yet.
    std::memcpy(temp, pixels, size);
    for (int b = 0; b < height; ++b)
        for (int i = 0; i < width; ++i)
            pixels[static_cast<size_t>(i) * height + (height - 1 - b)] =
                temp[static_cast<size_t>(b) * width + i];
    std::free(temp);
}

void drawEdges(const SEdge* edges, int count, int dx, int dy) {
    // An end outside the window is moved to the nearest border position, not cut along the line,
    // so the drawn slope can differ from the edge's.
    auto clampX = [](int x) {
        return x < ClipWindow.left ? ClipWindow.left : (x > ClipWindow.right ? ClipWindow.right : x);
    };
    auto clampY = [](int y) {
        return y < ClipWindow.top ? ClipWindow.top : (y > ClipWindow.bottom ? ClipWindow.bottom : y);
    };
    // gColor is shared by other drawing code, so the caller's value is put back after the loop.
    uint32_t saved = gColor;
    gColor = kEdgeColor;
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        drawLine(clampX(e.x0 + dx), clampY(e.y0 + dy), clampX(e.x1 + dx), clampY(e.y1() + dy));
    }
    gColor = saved;
}

void plotEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        const int xs[2] = {e.x0, e.x1}, ys[2] = {e.y0, e.y1()};
        for (int k = 0; k < 2; ++k) {
            // Each end is checked before it is written, and one outside the buffer is fatal. Ends
            // plotted earlier are already in the buffer by then.
            if (xs[k] < 0 || xs[k] >= width || ys[k] < 0 || ys[k] >= height)
                FATAL("Edge out of range: edge %d", i);
            buffer[static_cast<size_t>(ys[k]) * width + xs[k]] = kEdgeColor;
        }
    }
}

void setSmoothClipOff(int off) {
    gSmoothClipOff = off;
}
void setSmoothClipOff2(int off) {
    gSmoothClipOff2 = off;
}
int getSmoothClipOff() {
    return gSmoothClipOff;
}
int getSmoothClipOff2() {
    return gSmoothClipOff2;
}

void plotPixelClipped(int x, int y, int color) {
    if (x < ClipWindow.left || x > ClipWindow.right || y < ClipWindow.top || y > ClipWindow.bottom) return;
    // The window test alone does not bound the write, since the window may reach past the frame.
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) return;
    writePixelIndex(x, y, color);
}

namespace {

// Mixes the components (r, g, b) into the pixel with `weight` / 256 of the pixel kept.
void blendComponents(int x, int y, uint32_t r, uint32_t g, uint32_t b, int weight) {
    // An 8-bit pixel is a palette index, not a colour, so there is nothing to mix and it is left
    // alone.
    if (FrameBuffer.bitsPerPixel == 8) return;
    if (x < ClipWindow.left || x > ClipWindow.right || y < ClipWindow.top || y > ClipWindow.bottom) return;
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) return;
    // After clamping, 0 replaces the pixel and 256 keeps it.
    uint32_t w = weight < 0 ? 0 : (weight > 256 ? 256 : static_cast<uint32_t>(weight));
    // Colour 200 over pixel 100 at weight 64 gives (200 * 192 + 100 * 64) >> 8 = 175.
    auto mix = [w](uint32_t colour, uint32_t pixel) { return (colour * (256 - w) + pixel * w) >> 8; };
    uint8_t* row = FrameBuffer.rows[y];
    if (FrameBuffer.bitsPerPixel == 16) {
        uint16_t& p = reinterpret_cast<uint16_t*>(row)[x];
        // Widens a packed channel to the 0 to 255 range before mixing; the mask removes the bits
        // of higher channels. A five-bit 31 with scale 3 becomes 248. A divisor of 0 marks a
        // missing channel, which reads as 0.
        auto down = [&](uint32_t shift, uint32_t scale, uint32_t divisor) {
            return divisor ? (((p >> shift) << scale) & 0xFF) : 0u;
        };
        // The reverse of down: drops the low bits the format cannot hold and moves the rest into
        // place.
        auto up = [](uint32_t v, uint32_t shift, uint32_t scale) {
            return scale >= 8 ? 0u : (v >> scale) << shift;
        };
        uint32_t pr = down(gRedShift, gRedScaleBits, gRedDivisor),
                 pg = down(gGreenShift, gGreenScaleBits, gGreenDivisor),
                 pb = down(gBlueShift, gBlueScaleBits, gBlueDivisor);
        p = static_cast<uint16_t>(up(mix(r, pr), gRedShift, gRedScaleBits) |
                                  up(mix(g, pg), gGreenShift, gGreenScaleBits) |
                                  up(mix(b, pb), gBlueShift, gBlueScaleBits));
    } else {
        uint32_t& p = reinterpret_cast<uint32_t*>(row)[x];
        uint32_t pr = (p >> gRedShift) & 0xFF, pg = (p >> gGreenShift) & 0xFF, pb = (p >> gBlueShift) & 0xFF;
        p = mix(r, pr) << gRedShift | mix(g, pg) << gGreenShift | mix(b, pb) << gBlueShift;
    }
}

} // namespace

// Takes its colour from the texture palettes, so the result depends on what installBitmapPalette
// last stored for this depth.
void blendPixel(int x, int y, int color, int weight) {
    int i = color & 0xFF;
    uint32_t rgb =
        FrameBuffer.bitsPerPixel == 16 ? unpackPixel16(gTexturePalette16[i]) : gTexturePalette32[i];
    // The 32-bit table is packed with the screen's own shifts and is unpacked with them, while the
    // unpacked 16-bit colour is read as red, green and blue from bit 16 down.
    if (FrameBuffer.bitsPerPixel == 32)
        blendComponents(x, y, (rgb >> gRedShift) & 0xFF, (rgb >> gGreenShift) & 0xFF,
                        (rgb >> gBlueShift) & 0xFF, weight);
    else
        blendComponents(x, y, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, weight);
}

// Reads the components from gPalette at their stored precision, so it does not depend on the
// texture palette tables.
void blendPixelPalette(int x, int y, int color, int weight) {
    int i = color & 0xFF;
    blendComponents(x, y, gPalette[3 * i], gPalette[3 * i + 1], gPalette[3 * i + 2], weight);
}
