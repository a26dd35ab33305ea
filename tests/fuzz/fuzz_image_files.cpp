// The 2D art files of any content and length (raw picture, .act palette, .opa opacity map, ".map"
// quick map, edge list) through their readers, then the overlay and alpha-bitmap drawing of what was
// read: nothing is read or written outside a buffer.
//
// Input: width byte, keep/transparent index byte, flags byte, then five segments (raw, act, opa,
// map, edge list), each a 16-bit little-endian length and that many bytes; 0xFFFF means the file is
// absent. Readers whose answer to a short file is fatal are called only where a caller would call
// them: the .ACT of an overlay bitmap only when it is absent or whole; the edge lists through the
// checked reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "engine/surface/pkbitmap.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/file/data_path.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

constexpr int kFrameWidth = 32, kFrameHeight = 24;
constexpr int kMaxSmoothEdges = 64;

struct SSegment {
    bool present = false;
    std::vector<uint8_t> bytes;
};

// Splits the input after its three leading bytes; a segment cut short by the input's end keeps what
// there is.
void splitSegments(const uint8_t* data, size_t size, SSegment* segments, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + 2 > size) return;
        size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length == 0xFFFF) continue;
        if (length > size - at) length = size - at;
        segments[i].present = true;
        segments[i].bytes.assign(data + at, data + at + length);
        at += length;
    }
}

void placeFile(const std::string& path, const SSegment& segment) {
    if (!segment.present) {
        std::remove(path.c_str());
        clearDataPathCache();
        return;
    }
    writeFuzzFile(path, segment.bytes.data(), segment.bytes.size());
}

void drawOverlay(int width, int height, int keep, bool actUsable, int flags) {
    uint8_t* pixels = actUsable ? loadOverlayBitmap("fz.raw", width, height, nullptr, nullptr, keep)
                                : loadBitmapFile("fz.raw", nullptr, width * height);
    std::vector<SSpanRow> rows(static_cast<size_t>(height));
    if (tryBuildSpanRows(pixels, rows.data(), width, height, keep) < 0) {
        drawSpans(pixels, rows.data(), flags % 7 - 3, flags % 5 - 2, width, height);
        drawSpansUnclipped(pixels, rows.data(), kFrameWidth - width / 2, kFrameHeight - height / 2, width,
                           height);
        drawBitmapReveal(pixels, rows.data(), 0, 0, width, height);
        drawSpansClippedAt(pixels, rows.data(), width, height, 1, height, flags % 9, 3, -1);
        SEdgeList list;
        traceEdges(rows.data(), height, &list);
        const int shown = list.count < kMaxSmoothEdges ? list.count : kMaxSmoothEdges;
        drawEdgesSmooth(pixels, width, height, list.edges, shown, 1, 1);
        CPackedBitmap packed;
        packed.load(pixels, width, height, keep, 0);
        drawEdgesSmoothPacked(packed, list.edges, shown, -2, 3);
        std::free(list.edges);
    }
    drawBitmapColumns(pixels, width, height, 2, flags % 4, width - 1 - flags % 3);
    std::free(pixels);
}

void drawEdgeLists(int lists, int flags) {
    SEdgeList edgeLists[3];
    if (!tryLoadEdgeLists("fz.edg", edgeLists, lists)) {
        static uint8_t ends[kFrameWidth * kFrameHeight];
        static const uint8_t colours[16 * 16] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int l = 0; l < lists; ++l) {
            SEdge* edges = edgeLists[l].edges;
            const int count = edgeLists[l].count;
            const int shown = count < kMaxSmoothEdges ? count : kMaxSmoothEdges;
            drawEdges(edges, count, flags % 5, -(flags % 3));
            drawEdgesSmooth(colours, 16, 16, edges, shown, 0, 0);
            int inRange = 0;
            while (inRange < count && edges[inRange].x0 >= 0 && edges[inRange].x0 < kFrameWidth &&
                   edges[inRange].x1 >= 0 && edges[inRange].x1 < kFrameWidth && edges[inRange].y0 >= 0 &&
                   edges[inRange].y0 < kFrameHeight && edges[inRange].y1() >= 0 &&
                   edges[inRange].y1() < kFrameHeight)
                ++inRange;
            plotEdgeEnds(ends, edges, inRange, kFrameWidth, kFrameHeight);
            rotateEdges(edges, shown, 16);
        }
    }
    for (SEdgeList& list : edgeLists)
        std::free(list.edges);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The files live below the current directory (tests/fuzz/fuzz_files.h).
    static bool ready = false;
    if (!ready) {
        installFileHooks();
        std::filesystem::create_directories("art");
        std::filesystem::create_directories("fog");
        ready = true;
    }
    if (size < 3) return 0;
    const int width = data[0] % 24 + 1;
    const int keep = data[1];
    const int flags = data[2];
    SSegment parts[5];
    splitSegments(data + 3, size - 3, parts, 5);
    const SSegment &raw = parts[0], &act = parts[1], &opa = parts[2], &map = parts[3], &edg = parts[4];
    placeFile("art/fz.raw", raw);
    placeFile("art/fz.act", act);
    placeFile("art/fz.opa", opa);
    placeFile("fog/fz.map", map);
    placeFile("art/fz.edg", edg);

    static uint32_t frame[kFrameWidth * kFrameHeight];
    const int bitsPerPixel = flags % 3 == 0 ? 8 : (flags % 3 == 1 ? 16 : 32);
    if (bitsPerPixel == 16)
        setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
    mapFrameBuffer(frame, kFrameWidth, kFrameHeight, bitsPerPixel, 0);
    setClipWindow(2, 1, kFrameWidth - 3, kFrameHeight - 2);

    if (act.present) loadPalette("fz.act");
    // A quick map of another size is not read but built again from the palette (and written): slow
    // and not a reader, so only a whole one goes in.
    if (map.present && map.bytes.size() == static_cast<size_t>(kQuickMapSize)) loadQuickMap("fz.pal");
    buildPixelTables();
    uint8_t palette[kPaletteBytes];
    const bool actUsable = !act.present || act.bytes.size() >= kPaletteBytes;
    if (actUsable) {
        loadActPalette("fz.raw", palette);
        installBitmapPalette(palette);
    }

    const int height = raw.present ? static_cast<int>(raw.bytes.size()) / width : 0;
    if (height > 0 && height <= 64) {
        drawOverlay(width, height, keep, actUsable, flags);
        if (act.present) {
            CAlphaBitmap alpha;
            alpha.load("fz", width, height);
            alpha.draw(flags % 11 - 5, flags % 13 - 6, static_cast<uint32_t>(keep) * 257);
            alpha.drawRect(-3, 20, 1, 0, width + 4, height, 0x8000);
        }
    }
    if (edg.present) drawEdgeLists(1 + flags % 3, flags);
    unmapFrameBuffer();
    return 0;
}
