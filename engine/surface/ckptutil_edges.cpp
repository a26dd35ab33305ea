// Outline edges of overlay bitmaps: tracing span rows into edges, and the smooth (anti-aliased)
// lines that draw edges in the colours of the bitmap under their ends.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "engine/surface/pkbitmap.h"
#include "core/base/fatal.h"
#include "engine/2d/draw2d.h"

namespace {

constexpr int kMaxTraceEdges = 512;
// A boundary that moves at most this many columns from one row to the next is followed by one slanted
// edge; a wider step becomes a horizontal edge along the upper row.
constexpr int kSlantTolerance = 2;
constexpr int kLargestCoordinate = 0x3FFF; // y1 is a 15-bit field

struct SRun {
    int x, y; // a boundary column and the row where it began to stay in that column
};

struct SSpanEnds {
    int left, right; // inclusive columns
};

class CEdgeTracer {
  public:
    std::vector<SEdge> edges;
    int scanline = 0;

    void add(int x0, int y0, int x1, int y1, int flag) {
        if (static_cast<int>(edges.size()) >= kMaxTraceEdges)
            FATAL("Reached max trace edges: edges %d, scanline %d", static_cast<int>(edges.size()) + 1,
                  scanline);
        edges.emplace_back();
        setEdge(edges.data(), static_cast<int>(edges.size()) - 1, x0, y0, x1, y1, flag);
    }
    // The boundary of `run` moves from its column in row y to `next` in row y + 1.
    void step(SRun& run, int next, int y, int flag) {
        if (next == run.x) return;
        close(run, y, flag);
        int distance = next > run.x ? next - run.x : run.x - next;
        if (distance <= kSlantTolerance) {
            add(run.x, y, next, y + 1, flag);
            run = {next, y + 1};
        } else {
            add(run.x, y, next, y, flag);
            run = {next, y};
        }
    }
    // Ends the vertical part of a boundary at row y.
    void close(const SRun& run, int y, int flag) {
        if (run.y < y) add(run.x, run.y, run.x, y, flag);
    }
};

// The usable spans of a row: a count kept to 0..16 and spans that fit the edge coordinates.
int rowSpans(const SSpanRow& row, SSpanEnds* ends) {
    int n = row.count < 0 ? 0 : (row.count > kMaxSpansPerRow ? kMaxSpansPerRow : row.count);
    int kept = 0;
    for (int s = 0; s < n; ++s) {
        int64_t start = row.start[s], length = row.length[s];
        if (start < 0 || length <= 0 || start + length - 1 > kLargestCoordinate) continue;
        ends[kept++] = {static_cast<int>(start), static_cast<int>(start + length - 1)};
    }
    return kept;
}

} // namespace

int traceEdges(const SSpanRow* spanRows, int height, SEdgeList* list) {
    if (height > kLargestCoordinate) height = kLargestCoordinate;
    CEdgeTracer tracer;
    SSpanEnds current[kMaxSpansPerRow], next[kMaxSpansPerRow];
    SRun leftRuns[kMaxSpansPerRow], rightRuns[kMaxSpansPerRow];
    SRun nextLeft[kMaxSpansPerRow], nextRight[kMaxSpansPerRow];
    int currentCount = 0;
    for (int y = 0; y < height; ++y) {
        tracer.scanline = y;
        if (y == 0) {
            currentCount = rowSpans(spanRows[0], current);
            for (int s = 0; s < currentCount; ++s) {
                tracer.add(current[s].left, 0, current[s].right, 0, 0);
                leftRuns[s] = {current[s].left, 0};
                rightRuns[s] = {current[s].right, 0};
            }
        }
        int nextCount = y + 1 < height ? rowSpans(spanRows[y + 1], next) : 0;
        bool taken[kMaxSpansPerRow] = {};
        // Each span of this row continues into the first free span below that overlaps it.
        for (int s = 0; s < currentCount; ++s) {
            int match = -1;
            for (int t = 0; t < nextCount && match < 0; ++t)
                if (!taken[t] && next[t].left <= current[s].right && next[t].right >= current[s].left)
                    match = t;
            if (match < 0) {
                tracer.close(leftRuns[s], y, 0);
                tracer.close(rightRuns[s], y, 1);
                tracer.add(current[s].left, y, current[s].right, y, 0);
                continue;
            }
            taken[match] = true;
            nextLeft[match] = leftRuns[s];
            nextRight[match] = rightRuns[s];
            tracer.step(nextLeft[match], next[match].left, y, 0);
            tracer.step(nextRight[match], next[match].right, y, 1);
        }
        // Spans below that continue nothing begin with their top edge.
        for (int t = 0; t < nextCount; ++t)
            if (!taken[t]) {
                tracer.scanline = y + 1;
                tracer.add(next[t].left, y + 1, next[t].right, y + 1, 0);
                nextLeft[t] = {next[t].left, y + 1};
                nextRight[t] = {next[t].right, y + 1};
            }
        currentCount = nextCount;
        for (int s = 0; s < nextCount; ++s) {
            current[s] = next[s];
            leftRuns[s] = nextLeft[s];
            rightRuns[s] = nextRight[s];
        }
    }
    const int added = static_cast<int>(tracer.edges.size());
    if (added == 0) return 0;
    const int64_t old = list->edges && list->count > 0 ? list->count : 0;
    const size_t bytes = static_cast<size_t>(old + added) * sizeof(SEdge);
    auto* grown = static_cast<SEdge*>(std::realloc(list->edges, bytes));
    if (!grown) FATAL("Unable to allocate %u bytes for edge list.", static_cast<unsigned>(bytes));
    for (int i = 0; i < added; ++i)
        grown[old + i] = tracer.edges[static_cast<size_t>(i)];
    list->edges = grown;
    list->count = static_cast<int32_t>(old + added);
    return added;
}

namespace {

using BlendRoutine = void (*)(int x, int y, int color, int weight);

// `reversed` (the edge's flag) turns the blend weights round: the pixel farther from the exact position
// keeps less of itself.
void smoothLine(int x0, int y0, int x1, int y1, int color, bool reversed, int clipOff, BlendRoutine blend) {
    int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
    int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
    if (!clipOff && (right < ClipWindow.left || left > ClipWindow.right || bottom < ClipWindow.top ||
                     top > ClipWindow.bottom))
        return;
    int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (dx == 0 || dy == 0 || adx == ady) {
        int64_t steps = adx > ady ? adx : ady;
        int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        for (int64_t i = 0; i <= steps; ++i)
            plotPixelClipped(static_cast<int>(x0 + i * sx), static_cast<int>(y0 + i * sy), color);
        return;
    }
    bool xMajor = adx > ady;
    int64_t major = xMajor ? adx : ady;
    int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    // The minor coordinate in 16.16, kept in 64 bits so that far-off lines cannot overflow.
    int64_t minorDelta = (xMajor ? dy : dx) * 65536 / major;
    int64_t minor = static_cast<int64_t>(xMajor ? y0 : x0) * 65536;
    for (int64_t i = 1; i < major; ++i) {
        minor += minorDelta;
        int whole = static_cast<int>(minor >> 16);
        int f = static_cast<int>((minor >> 8) & 0xFF);
        int m = static_cast<int>((xMajor ? x0 : y0) + i * majorStep);
        // The pixel nearer the exact position keeps less of itself, unless reversed.
        const int nearWeight = reversed ? 255 - f : f + 1, farWeight = reversed ? f + 1 : 255 - f;
        if (xMajor) {
            blend(m, whole, color, nearWeight);
            blend(m, whole + 1, color, farWeight);
        } else {
            blend(whole, m, color, nearWeight);
            blend(whole + 1, m, color, farWeight);
        }
    }
    plotPixelClipped(x0, y0, color);
    plotPixelClipped(x1, y1, color);
}

} // namespace

void drawSmoothLine(int x0, int y0, int x1, int y1, int color0, int color1, int flag) {
    smoothLine(x0, y0, x1, y1, flag ? color1 : color0, flag != 0, getSmoothClipOff(), blendPixel);
}

void drawSmoothLine2(int x0, int y0, int x1, int y1, int color0, int color1, int flag) {
    smoothLine(x0, y0, x1, y1, flag ? color1 : color0, flag != 0, getSmoothClipOff2(), blendPixelPalette);
}

void drawEdgesSmooth(const uint8_t* pixels, int width, int height, const SEdge* edges, int count, int x,
                     int y) {
    auto inside = [&](int ex, int ey) { return ex >= 0 && ey >= 0 && ex < width && ey < height; };
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        if (!inside(e.x0, e.y0) || !inside(e.x1, e.y1())) continue;
        int color0 = pixels[static_cast<size_t>(e.y0) * width + e.x0];
        int color1 = pixels[static_cast<size_t>(e.y1()) * width + e.x1];
        drawSmoothLine(x + e.x0, y + e.y0, x + e.x1, y + e.y1(), color0, color1, e.flag());
    }
}

void drawEdgesSmoothPacked(const CPackedBitmap& bitmap, const SEdge* edges, int count, int x, int y) {
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        int color0 = bitmap.getPixel(e.x0, e.y0);
        int color1 = bitmap.getPixel(e.x1, e.y1());
        if (color0 < 0 && color1 < 0) continue;
        if (color0 < 0) color0 = color1;
        if (color1 < 0) color1 = color0;
        drawSmoothLine(x + e.x0, y + e.y0, x + e.x1, y + e.y1(), color0, color1, e.flag());
    }
}
