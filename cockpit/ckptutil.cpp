/*
 * Loads raw 8-bit cockpit art, converts its colours to the game's palette indices and draws it on
 * the frame buffer, whole or by its opaque spans. Loading reads the pixels, remaps them through
 * the bitmap's own palette and then finds the spans, which drawing later uses to skip transparent
 * pixels. Edge lists are loaded, turned and drawn beside the bitmaps, and smooth lines are blended
 * straight into 16- and 32-bit pixels. Bad files and failed allocations end in FATAL, and the code
 * after such a check relies on it not returning. Drawing depends on the global FrameBuffer,
 * ClipWindow and colour tables being set up first.
 */
#include "cockpit/ckptutil.h"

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

// When nonzero, drawSmoothLine skips its early test against the clip window.
int gSmoothClipOff = 0;
int gSmoothClipOff2 = 0;
const uint8_t* gCurrentBitmapPalette = nullptr;
// The palette index shared by drawEdges and plotEdgeEnds.
constexpr int kEdgeColor = 251;

// Asks for at least one byte, because malloc(0) may return null and would look like a failure. The
// format must take the size as %u and then the name as %s.
uint8_t* allocateOrFail(size_t size, const char* format, const char* name) {
    auto* p = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!p) FATAL(format, static_cast<unsigned>(size), name);
    return p;
}

int bytesPerPixel() {
    return FrameBuffer.bitsPerPixel / 8;
}

// Copies `count` source indices to screen row y from column x, cut to the columns [left, right] and
// to the target's rows.
void copyRun(RowCopyRoutine copy, const uint8_t* source, int x, int y, int count, int left, int right) {
    if (y < 0 || y >= FrameBuffer.height) return;
    if (left < 0) left = 0;
    if (right >= FrameBuffer.width) right = FrameBuffer.width - 1;
    // Skips the pixels left of the limit: x -3 with 10 pixels and left 0 becomes x 0 with 7
    // pixels, starting at the fourth source pixel.
    if (x < left) {
        source += left - x;
        count -= left - x;
        x = left;
    }
    // Both limits are inclusive, so a run from x 630 with right 639 keeps at most 10 pixels.
    if (x + count - 1 > right) count = right - x + 1;
    if (count <= 0) return;
    copy(FrameBuffer.rows[y] + static_cast<size_t>(x) * bytesPerPixel(), source, count);
}

// A short read counts as failure, and a negative size fails without touching the stream. Size 0
// succeeds if the stream returns 0.
bool readExactly(CInStreamFile& in, void* buffer, int size) {
    return size >= 0 && in.read(buffer, size) == size;
}

} // namespace

// Fills the caller's buffer, which must hold `size` bytes, or allocates one with malloc that the
// caller then has to free. The file has no header that is looked at: the first `size` bytes are
// the pixels.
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

// The palette's name is the bitmap's name cut at its first dot, plus .ACT: "panel.raw" gives
// "panel.ACT". The buffer must hold kPaletteBytes.
void loadActPalette(const char* name, uint8_t* palette) {
    std::string act = name ? name : "";
    size_t dot = act.find('.');
    if (dot != std::string::npos) act.resize(dot);
    act += ".ACT";
    CInStreamFile in;
    // A name over 79 characters or a file that can't be opened falls through to the default
    // palette. A palette that opens but is too short is fatal.
    if (act.size() <= 79 && in.openInDir("art", act.c_str())) {
        if (!readExactly(in, palette, kPaletteBytes)) FATAL("Error reading %s.", act.c_str());
        return;
    }
    std::memcpy(palette, gDefaultPalette, kPaletteBytes);
}

// Looks up the colour of each of the bitmap's 256 indices in gQuickMap, so gQuickMap must be
// filled first. Index 10 uses palette bytes 30, 31 and 32.
void buildRemapTable(const char* name, uint8_t* table) {
    uint8_t palette[kPaletteBytes];
    loadActPalette(name, palette);
    for (int i = 0; i < 256; ++i)
        table[i] = gQuickMap[quickMapIndex(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])];
}

void remapBitmap(const char* name, uint8_t* pixels, int count, int keep) {
    uint8_t table[256];
    buildRemapTable(name, table);
    // The kept index maps to itself, so transparent pixels can still be recognised after the
    // remap. A value outside 0 to 255, such as -1, keeps none.
    if (keep >= 0 && keep <= 255) table[keep] = static_cast<uint8_t>(keep);
    for (int i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}

// The spans are built after the remap from the pixels that will be drawn, with `keep` as the
// transparent index. A width or height of 0 or less loads no pixels.
uint8_t* loadOverlayBitmap(const char* name, int width, int height, SSpanRow* spanRows, uint8_t* buffer,
                           int keep) {
    int size = width > 0 && height > 0 ? width * height : 0;
    uint8_t* pixels = loadBitmapFile(name, buffer, size);
    remapBitmap(name, pixels, size, keep);
    if (spanRows) buildSpanRows(pixels, name, spanRows, width, height, keep);
    return pixels;
}

// Refills a bitmap in place. The pointer from loadBitmapFile is dropped, so `buffer` must not be
// null. Span rows built earlier are left as they were.
void reloadOverlayBitmap(const char* name, uint8_t* buffer, int size, int keep) {
    loadBitmapFile(name, buffer, size);
    remapBitmap(name, buffer, size, keep);
}

// Finds the opaque runs of each row. With transparent index 0, the row 0 0 5 5 0 7 gives the spans
// (start 2, length 2) and (start 5, length 1). A negative index matches no pixel, so each row
// becomes one span of full width.
void buildSpanRows(const uint8_t* pixels, const char* name, SSpanRow* rows, int width, int height,
                   int transparent) {
    if (transparent >= 256) FATAL("Invalid transparent color index: %d", transparent);
    for (int y = 0; y < height; ++y) {
        SSpanRow& row = rows[y];
        row.count = 0;
        const uint8_t* p = pixels + static_cast<size_t>(y) * width;
        int start = -1;
        // Goes one step past the row, where `opaque` is false without reading a pixel, to close a
        // run that touches the right edge.
        for (int x = 0; x <= width; ++x) {
            bool opaque = x < width && p[x] != transparent;
            if (opaque && start < 0) {
                start = x;
            } else if (!opaque && start >= 0) {
                // The last slot is open only to a span that ends at the right edge, so the count
                // never passes kMaxSpansPerRow.
                if (row.count >= kMaxSpansPerRow - 1 && x < width)
                    FATAL("Too many spans: bitmap %s, spans %d, scanline %d", name ? name : "", row.count + 1,
                          y);
                row.start[row.count] = start;
                row.length[row.count] = x - start;
                ++row.count;
                start = -1;
            }
        }
    }
}

void installBitmapPalette(const uint8_t* palette) {
    gCurrentBitmapPalette = palette;
    for (int i = 0; i < 256; ++i) {
        // Palette entries are three bytes, red, green and blue, each from 0 to 255.
        uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        if (FrameBuffer.bitsPerPixel == 32) {
            gTexturePalette32[i] = r << gRedShift | g << gGreenShift | b << gBlueShift;
        } else {
            // Scales a component down to its bits in a 16-bit pixel: 255 with divisor 8 gives 31,
            // then moved to its place. A divisor of 0 yields 0 instead of a division by zero.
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
    // The flag shares a word with y1 and takes the top bit, which leaves y1 the range 0 to 32767.
    // A y1 of 100 with the flag set is stored as 0x8064.
    e.y1AndFlag = static_cast<uint16_t>((y1 & 0x7FFF) | (flag ? 0x8000 : 0));
}

// Turns each edge a quarter, taking (x, y) to (y, size - 1 - x), and swaps the ends where needed
// so that y0 is not below y1 on screen. With size 100, the edge (10, 20)-(30, 40) becomes (40,
// 69)-(20, 89).
void rotateEdges(SEdge* edges, int count, int size) {
    for (int i = 0; i < count; ++i) {
        SEdge& e = edges[i];
        // Both ends are read into locals first, because setEdge overwrites the same record.
        int x0 = e.y0, y0 = size - 1 - e.x0;
        int x1 = e.y1(), y1 = size - 1 - e.x1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        setEdge(edges, i, x0, y0, x1, y1, e.flag());
    }
}

// Reads a binary file: a 32-bit list count, then for each list a 32-bit edge count and its 8-byte
// records, copied straight into SEdge.
void loadEdgeLists(const char* name, SEdgeList* lists, int expected) {
    const char* shown = name ? name : "";
    CInStreamFile in;
    if (!in.openInDir("art", shown)) FATAL("Unable to open edge list file (%s).", shown);
    int size = getFileSize("art", shown);
    int32_t listCount = 0;
    if (!readExactly(in, &listCount, 4)) FATAL("Unable to read number of edge lists (%s).", shown);
    // `expected` is the number of entries the caller has in `lists`, so this test also keeps the
    // loop inside that array.
    if (listCount != expected) FATAL("Invalid number of edge lists in file (%s).", shown);
    for (int l = 0; l < listCount; ++l) {
        int32_t edgeCount = 0;
        if (!readExactly(in, &edgeCount, 4)) FATAL("Unable to read number of edges (%s).", shown);
        // A count the file cannot hold is a short read, found before anything is allocated.
        if (edgeCount < 0 || static_cast<int64_t>(edgeCount) * 8 > size - in.tell())
            FATAL("Unable to read edge list (%s).", shown);
        // A reload releases the old edges here, so each pointer must be null or come from malloc
        // before the first load.
        std::free(lists[l].edges);
        // The extra 8 bytes keep the request above zero, so a null result means a real failure
        // even for an empty list.
        lists[l].edges = static_cast<SEdge*>(std::malloc(static_cast<size_t>(edgeCount) * 8 + 8));
        if (!lists[l].edges) {
            std::fputs("\nUnable to allocate memory for edge list.\n", stderr);
            FATAL("Unable to allocate memory for edge list.");
        }
        lists[l].count = edgeCount;
        if (!readExactly(in, lists[l].edges, edgeCount * 8)) FATAL("Unable to read edge list (%s).", shown);
    }
}

void loadEdgeList(const char* name, SEdgeList* list) {
    loadEdgeLists(name, list, 1);
}

// Writes decimal text, one edge to a line with its flag last, unlike the binary layout that
// loadEdgeLists reads.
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

// For each scroll position k, finds how far down transparent pixels reach in the `width` columns
// from k on. The result is a count of rows, and 0 means those columns have none.
void buildScrollHeights(const uint8_t* pixels, int stride, int rows, int width, int* heights, int count,
                        int transparent) {
    // A strip of 640 columns seen through a window of 320 has 321 positions, so at least that many
    // heights are needed.
    if (count < stride - width + 1) FATAL("Invalid height array size.");
    std::vector<int> columns;
    columns.resize(stride > 0 ? static_cast<size_t>(stride) : 0);
    for (int x = 0; x < stride; ++x) {
        int value = 0;
        // Searches from the bottom up, so the first hit is the lowest transparent pixel. A hit in
        // row 4 gives 5.
        for (int y = rows - 1; y >= 0; --y)
            if (pixels[static_cast<size_t>(y) * stride + x] == transparent) {
                value = y + 1;
                break;
            }
        columns[static_cast<size_t>(x)] = value;
    }
    // Columns past the strip's right end count as 0.
    for (int k = 0; k < count; ++k) {
        int best = 0;
        // The tallest column in the window decides, so the height holds for the whole visible
        // part.
        for (int x = k; x < k + width && x < stride; ++x)
            if (columns[static_cast<size_t>(x)] > best) best = columns[static_cast<size_t>(x)];
        heights[k] = best;
    }
}

// Ignores the clip window; only the screen's own edges cut the bitmap.
void drawRows(const uint8_t* pixels, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRun(copy, pixels + static_cast<size_t>(r) * width, x, y + r, width, 0, FrameBuffer.width - 1);
}

// Cuts columns to the clip window, while copyRun limits rows to the screen.
void drawBitmapClipped(const uint8_t* pixels, int x, int y, int width, int height) {
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r)
        copyRun(copy, pixels + static_cast<size_t>(r) * width, x, y + r, width, ClipWindow.left,
                ClipWindow.right);
}

// Copies only the opaque runs, so the screen shows through elsewhere. Without span rows the whole
// rectangle is drawn, transparent pixels included.
void drawSpans(const uint8_t* pixels, const SSpanRow* spanRows, int x, int y, int width, int height) {
    if (!spanRows) {
        drawBitmapClipped(pixels, x, y, width, height);
        return;
    }
    RowCopyRoutine copy = selectRowCopy();
    for (int r = 0; r < height; ++r) {
        const SSpanRow& row = spanRows[r];
        int n = row.count < 0 ? 0 : (row.count > kMaxSpansPerRow ? kMaxSpansPerRow : row.count);
        for (int s = 0; s < n; ++s) {
            int start = row.start[s], length = row.length[s];
            // A span that doesn't lie wholly inside the bitmap's row is dropped, so no pixels
            // outside that row are read.
            if (start < 0 || length <= 0 || start + length > width) continue;
            copyRun(copy, pixels + static_cast<size_t>(r) * width + start, x + start, y + r, length,
                    ClipWindow.left, ClipWindow.right);
        }
    }
}

// Swaps whole pixels from both ends towards the middle. The bytes inside a pixel keep their order,
// so the colours don't change, and the middle pixel of an odd width stays put.
void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixelArg) {
    int b = bytesPerPixelArg;
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * width * b;
        for (int i = 0, j = width - 1; i < j; ++i, --j)
            for (int k = 0; k < b; ++k)
                std::swap(row[i * b + k], row[j * b + k]);
    }
}

// Exchanges rows from the top and bottom inwards through a one-row buffer; the middle row of an
// odd height stays.
void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixelArg) {
    size_t rowBytes = static_cast<size_t>(width) * bytesPerPixelArg;
    std::vector<uint8_t> temp(rowBytes);
    for (int i = 0, j = height - 1; i < j; ++i, --j) {
        std::memcpy(temp.data(), pixels + i * rowBytes, rowBytes);
        std::memcpy(pixels + i * rowBytes, pixels + j * rowBytes, rowBytes);
        std::memcpy(pixels + j * rowBytes, temp.data(), rowBytes);
    }
}

// Loads a bitmap turned a quarter clockwise. `width` and `height` describe the file; the result is
// `height` pixels wide and `width` rows tall. Ownership follows loadBitmapFile: a null `buffer`
// means a new block for the caller to free.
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
            // Source row b becomes column height - 1 - b. The 3 by 2 bitmap A B C / D E F comes
            // out as D A / E B / F C.
            pixels[static_cast<size_t>(i) * height + (height - 1 - b)] = static_cast<uint8_t>(c);
        }
    if (remap) remapBitmap(name, pixels, static_cast<int>(size), keep);
    return pixels;
}

// Makes the same clockwise turn on a bitmap in memory. Afterwards the caller must treat the width
// and height as exchanged.
void rotateBitmap(uint8_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    size_t size = static_cast<size_t>(width) * height;
    auto* temp = static_cast<uint8_t*>(std::malloc(size));
    if (!temp)
        FATAL("Unable to allocate %u bytes for temporary rotated bitmap.", static_cast<unsigned>(size));
    // The turn reads from a copy, since writing in place would overwrite pixels not yet moved.
    std::memcpy(temp, pixels, size);
    for (int b = 0; b < height; ++b)
        for (int i = 0; i < width; ++i)
            pixels[static_cast<size_t>(i) * height + (height - 1 - b)] =
                temp[static_cast<size_t>(b) * width + i];
    std::free(temp);
}

// Moves the edges by (dx, dy) and pulls each end into the clip window one coordinate at a time: an
// x of -5 with left 0 becomes 0.
void drawEdges(const SEdge* edges, int count, int dx, int dy) {
    auto clampX = [](int x) {
        return x < ClipWindow.left ? ClipWindow.left : (x > ClipWindow.right ? ClipWindow.right : x);
    };
    auto clampY = [](int y) {
        return y < ClipWindow.top ? ClipWindow.top : (y > ClipWindow.bottom ? ClipWindow.bottom : y);
    };
    // The line colour is set through the global gColor, so the caller's value is kept here and put
    // back at the end.
    uint32_t saved = gColor;
    gColor = kEdgeColor;
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        drawLine(clampX(e.x0 + dx), clampY(e.y0 + dy), clampX(e.x1 + dx), clampY(e.y1() + dy));
    }
    gColor = saved;
}

// Marks both ends of each edge in a bitmap in memory. An end outside it is fatal, tested before
// the write.
void plotEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        const int xs[2] = {e.x0, e.x1}, ys[2] = {e.y0, e.y1()};
        for (int k = 0; k < 2; ++k) {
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
    // The clip window may be larger than the frame buffer, so the real bounds are tested as well.
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) return;
    writePixelIndex(x, y, color);
}

namespace {

// Mixes the components (r, g, b) into the pixel with `weight` / 256 of the pixel kept.
void blendComponents(int x, int y, uint32_t r, uint32_t g, uint32_t b, int weight) {
    // An 8-bit pixel is a palette index, and averaging indices wouldn't average colours, so
    // nothing is drawn.
    if (FrameBuffer.bitsPerPixel == 8) return;
    if (x < ClipWindow.left || x > ClipWindow.right || y < ClipWindow.top || y > ClipWindow.bottom) return;
    if (x < 0 || y < 0 || x >= FrameBuffer.width || y >= FrameBuffer.height) return;
    // The weight is held to 0 to 256: 0 replaces the pixel and 256 leaves its components
    // unchanged.
    uint32_t w = weight < 0 ? 0 : (weight > 256 ? 256 : static_cast<uint32_t>(weight));
    // Colour 200 over pixel 100 at weight 64 gives (200 * 192 + 100 * 64) >> 8 = 175.
    auto mix = [w](uint32_t colour, uint32_t pixel) { return (colour * (256 - w) + pixel * w) >> 8; };
    uint8_t* row = FrameBuffer.rows[y];
    if (FrameBuffer.bitsPerPixel == 16) {
        uint16_t& p = reinterpret_cast<uint16_t*>(row)[x];
        // Widens a packed component to 8 bits. The mask removes the bits of higher components that
        // the shift leaves in place.
        auto down = [&](uint32_t shift, uint32_t scale, uint32_t divisor) {
            return divisor ? (((p >> shift) << scale) & 0xFF) : 0u;
        };
        // Packs an 8-bit component again: with scale 3, 175 becomes 21 before it is moved to its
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

// Takes the colour from the texture table for the current depth, so the palette must be installed
// first. Only the low 8 bits of `color` count.
void blendPixel(int x, int y, int color, int weight) {
    int i = color & 0xFF;
    uint32_t rgb =
        FrameBuffer.bitsPerPixel == 16 ? unpackPixel16(gTexturePalette16[i]) : gTexturePalette32[i];
    if (FrameBuffer.bitsPerPixel == 32)
        blendComponents(x, y, (rgb >> gRedShift) & 0xFF, (rgb >> gGreenShift) & 0xFF,
                        (rgb >> gBlueShift) & 0xFF, weight);
    else
        blendComponents(x, y, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, weight);
}

// Takes its colour from gPalette instead of the texture tables, so it doesn't depend on
// installBitmapPalette.
void blendPixelPalette(int x, int y, int color, int weight) {
    int i = color & 0xFF;
    blendComponents(x, y, gPalette[3 * i], gPalette[3 * i + 1], gPalette[3 * i + 2], weight);
}

// Draws flat, upright and 45-degree lines as plain pixels and other slopes as pairs of blended
// pixels. `flag` picks color1 over color0 for the whole line.
void drawSmoothLine(int x0, int y0, int x1, int y1, int color0, int color1, int flag) {
    int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (!gSmoothClipOff && (right < ClipWindow.left || left > ClipWindow.right || bottom < ClipWindow.top ||
                            top > ClipWindow.bottom))
        return;
    int color = flag ? color1 : color0;
    int dx = x1 - x0, dy = y1 - y0;
    int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // These lines pass exactly through pixel centres and need no blending. Equal end points give
    // zero steps and plot one pixel.
    if (dx == 0 || dy == 0 || adx == ady) {
        int steps = adx > ady ? adx : ady;
        int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        for (int i = 0; i <= steps; ++i)
            plotPixelClipped(x0 + i * sx, y0 + i * sy, color);
        return;
    }
    bool xMajor = adx > ady;
    int major = xMajor ? adx : ady;
    int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    // The change in the minor coordinate per major step, in 16.16 fixed point. The product is
    // taken in 64 bits, as a distance of 32768 would already overflow 32. `major` can't be 0 here,
    // since the branch above took those lines.
    int32_t minorDelta = static_cast<int32_t>((static_cast<int64_t>(xMajor ? dy : dx) * 65536) / major);
    int32_t minor = (xMajor ? y0 : x0) * 65536;
    for (int i = 1; i < major; ++i) {
        minor += minorDelta;
        int whole = minor >> 16;
        // The top 8 bits of the fraction share the colour between two neighbours. For (0, 0)-(4,
        // 1) the first step gives f 64: pixel (1, 0) keeps 65/256 of itself and (1, 1) keeps
        // 191/256.
        int f = (minor >> 8) & 0xFF;
        int m = (xMajor ? x0 : y0) + i * majorStep;
        // The pixel nearer the exact position keeps less of itself.
        if (xMajor) {
            blendPixel(m, whole, color, f + 1);
            blendPixel(m, whole + 1, color, 255 - f);
        } else {
            blendPixel(whole, m, color, f + 1);
            blendPixel(whole + 1, m, color, 255 - f);
        }
    }
    // The loop leaves out both ends, which lie on whole pixels and are drawn in full colour.
    plotPixelClipped(x0, y0, color);
    plotPixelClipped(x1, y1, color);
}
