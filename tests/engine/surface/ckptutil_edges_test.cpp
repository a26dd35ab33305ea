// Tracing span rows into outline edges, the smooth lines and the edge drawers that colour them from
// a bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "engine/surface/pkbitmap.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// A plain copy of an edge that can be compared and printed. SEdge does not hold its last y and
// flag as separate fields but gives them through y1() and flag().
struct EdgeText {
    int x0, y0, x1, y1, flag;
    bool operator==(const EdgeText&) const = default;
};

// googletest finds this operator through the type's namespace and uses it to print edges when an
// expectation fails.
std::ostream& operator<<(std::ostream& out, const EdgeText& e) {
    return out << "(" << e.x0 << "," << e.y0 << ")-(" << e.x1 << "," << e.y1 << ") flag " << e.flag;
}

std::vector<EdgeText> edgesOf(const SEdgeList& list, int from = 0) {
    std::vector<EdgeText> out;
    for (int i = from; i < list.count; ++i) {
        const SEdge& e = list.edges[i];
        out.push_back({e.x0, e.y0, e.x1, e.y1(), e.flag()});
    }
    return out;
}

// Span rows of a picture given as text rows ('#' opaque).
std::vector<SSpanRow> spansOf(const std::vector<std::string>& rows) {
    std::vector<uint8_t> pixels;
    // The pixels are joined row after row, so each text row must be as long as the first.
    const int width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '#' ? 1 : 0);
    std::vector<SSpanRow> spans(rows.size());
    buildSpanRows(pixels.data(), "test", spans.data(), width, static_cast<int>(rows.size()), 0);
    return spans;
}

// The expected lists show the rules: a top edge when a span begins, sides that follow its ends
// down, and a bottom edge when it stops. Right sides carry flag 1 and the others 0. A span one row
// high has no sides, so its top and bottom edges are the same line.
TEST(TraceEdges, OutlinesFollowTheSpanEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<EdgeText> edges;
    };
    const Case cases[] = {
        {"a rectangle: top, two sides, bottom",
         {"..####", "..####", "..####"},
         {{2, 0, 5, 0, 0}, {2, 0, 2, 2, 0}, {5, 0, 5, 2, 1}, {2, 2, 5, 2, 0}}},
        {"a small step is one slanted edge",
         {"..####", "...###", "...###"},
         {{2, 0, 5, 0, 0}, {2, 0, 3, 1, 0}, {3, 1, 3, 2, 0}, {5, 0, 5, 2, 1}, {3, 2, 5, 2, 0}}},
        {"a wide step is a horizontal edge on the upper row",
         {"##########", "......####"},
         {{0, 0, 9, 0, 0}, {0, 0, 6, 0, 0}, {6, 0, 6, 1, 0}, {9, 0, 9, 1, 1}, {6, 1, 9, 1, 0}}},
        {"a span that continues nothing starts with its top edge",
         {"##....", "##..##"},
         {{0, 0, 1, 0, 0},
          {4, 1, 5, 1, 0},
          {0, 0, 0, 1, 0},
          {1, 0, 1, 1, 1},
          {0, 1, 1, 1, 0},
          {4, 1, 5, 1, 0}}},
        {"no opaque pixel, no edge", {"....", "...."}, {}},
    };
    for (const Case& c : cases) {
        auto spans = spansOf(c.rows);
        SEdgeList list;
        const int added = traceEdges(spans.data(), static_cast<int>(spans.size()), &list);
        EXPECT_EQ(added, static_cast<int>(c.edges.size())) << c.what;
        EXPECT_EQ(edgesOf(list), c.edges) << c.what;
        // The array made by traceEdges belongs to the caller and is released with std::free; an
        // empty list passes null, which free accepts.
        std::free(list.edges);
    }
}

TEST(TraceEdges, AppendsToTheCallersArray) {
    SEdgeList list;
    // The array comes from malloc because traceEdges extends it and the result is released with
    // std::free.
    list.edges = static_cast<SEdge*>(std::malloc(sizeof(SEdge)));
    list.count = 1;
    setEdge(list.edges, 0, 7, 7, 7, 7, 1);
    auto spans = spansOf({"##"});
    // The return value counts the edges added, 2, while list.count includes the one already there
    // and becomes 3.
    EXPECT_EQ(traceEdges(spans.data(), 1, &list), 2);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(edgesOf(list, 0)[0], (EdgeText{7, 7, 7, 7, 1}));
    EXPECT_EQ(edgesOf(list, 1), (std::vector<EdgeText>{{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}));
    std::free(list.edges);
}

TEST(TraceEdges, BadSpanRowsAreSkippedAndTheEdgeLimitIsFatal) {
    std::vector<SSpanRow> rows(2, SSpanRow{});
    // The count exceeds what a row can hold, the first start is negative, and 0x7FFFFFF0 + 100
    // does not fit an int. Only columns 2..3 remain.
    rows[0] = {99, {-4, 2, 0x7FFFFFF0}, {3, 2, 100}};
    rows[1] = {-1, {}, {}};
    SEdgeList list;
    EXPECT_EQ(traceEdges(rows.data(), 2, &list), 2); // only the span at column 2
    EXPECT_EQ(edgesOf(list), (std::vector<EdgeText>{{2, 0, 3, 0, 0}, {2, 0, 3, 0, 0}}));
    std::free(list.edges);

    // Rows of 16 single pixels that never touch the rows around them: 32 edges a row.
    std::vector<SSpanRow> spans(20, SSpanRow{});
    for (int y = 0; y < 20; ++y) {
        spans[static_cast<size_t>(y)].count = 16;
        for (int s = 0; s < 16; ++s) {
            // Even rows start at 0, 4, 8 and odd rows at 2, 6, 10, so no span continues one above
            // it and each adds a top and a bottom edge.
            spans[static_cast<size_t>(y)].start[s] = s * 4 + (y % 2) * 2;
            spans[static_cast<size_t>(y)].length[s] = 1;
        }
    }
    SEdgeList many;
    // Rows 0 to 15 give 16 x 32 = 512 edges, so the 513th comes in row 16. With no
    // ScopedFatalThrow the fatal error ends the process, and EXPECT_EXIT runs the call in a child
    // process for that reason.
    EXPECT_EXIT(traceEdges(spans.data(), 20, &many), ::testing::ExitedWithCode(1),
                "Reached max trace edges: edges 513, scanline 16");
}

// Colour 5 is red in the texture palette, blue in the system palette and grey in the display's
// colour table. A drawn pixel therefore tells which of the three tables the routine used.
class SmoothLine : public ::testing::Test {
  protected:
    static constexpr int W = 12, H = 6;
    std::vector<uint32_t> frame = std::vector<uint32_t>(W * H, 0);
    void SetUp() override {
        setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
        mapFrameBuffer(frame.data(), W, H, 32, 0);
        setClipWindow(0, 0, W - 1, H - 1);
        for (int i = 0; i < 256; ++i) {
            gPalette[3 * i] = gPalette[3 * i + 1] = gPalette[3 * i + 2] = 0;
            gTexturePalette32[i] = 0;
            gColorTable32[i] = 0x010101u * static_cast<uint32_t>(i);
        }
        gTexturePalette32[5] = 0xFF0000; // the bitmap's colour 5 is red
        gPalette[3 * 5 + 2] = 255;       // the system palette's colour 5 is blue
        gTexturePalette32[6] = 0x00FF00;
    }
    void TearDown() override { unmapFrameBuffer(); }
    uint32_t at(int x, int y) const { return frame[static_cast<size_t>(y * W + x)]; }
};

TEST_F(SmoothLine, BlendsTheTwoStraddlingPixelsByTheFraction) {
    // From (0, 0) to (4, 1): at x = 1 the exact row is 0.25, so row 0 takes 191/256 of the colour.
    drawSmoothLine(0, 0, 4, 1, 5, 6, 0);
    // The two weights add up to 256: 255 x 191 / 256 is 190 and 255 x 65 / 256 is 64, with
    // fractions dropped. The shift by 16 places the result in the red byte.
    EXPECT_EQ(at(1, 0), 190u << 16);
    EXPECT_EQ(at(1, 1), 64u << 16);
    EXPECT_EQ(at(2, 0), 126u << 16); // half way: weights 129 and 127 of 256 kept
    EXPECT_EQ(at(2, 1), 128u << 16);
    EXPECT_EQ(at(0, 0), 0x050505u); // end points in full colour through the display's colour table
    EXPECT_EQ(at(4, 1), 0x050505u);
    // The second routine blends through the system palette; the flag picks the second end's colour and
    // turns the weights round: row 4, nearer the exact row 4.25, now keeps 191/256 of itself.
    drawSmoothLine2(0, 4, 4, 5, 6, 5, 1);
    // An unshifted value is in the blue byte, which shows that the system palette was used.
    EXPECT_EQ(at(1, 4), 64u);
    EXPECT_EQ(at(1, 5), 190u);
    drawSmoothLine2(0, 2, 4, 3, 5, 6, 0);
    EXPECT_EQ(at(1, 2), 190u);
    EXPECT_EQ(at(1, 3), 64u);
}

TEST_F(SmoothLine, StraightLinesAndFarEndsStayInTheClipWindow) {
    setClipWindow(2, 1, 8, 4);
    // The clipped part must keep the slope of the full line: near x = 0 the exact row is about
    // 1.5, so the window sees it between rows 1 and 2.
    drawSmoothLine(-30000, 0, 30000, 3, 5, 5, 0);   // slanted, ends far outside
    drawSmoothLine(-100000, 2, 100000, 2, 5, 5, 0); // horizontal
    drawSmoothLine2(3, -70000, 3, 70000, 5, 5, 0);  // vertical
    drawSmoothLine(0, 0, 5, 5, 5, 5, 0);            // 45 degrees
    drawSmoothLine(20, 20, 30, 27, 5, 5, 0);        // wholly outside: nothing
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < 2 || x > 8 || y < 1 || y > 4) {
                EXPECT_EQ(at(x, y), 0u) << x << "," << y;
            }
    // One pixel for each line that crosses the window straight: (2, 2) lies on the horizontal one,
    // (3, 4) on the vertical one and (4, 4) on the diagonal. Such lines need no blending and keep
    // the full colour.
    EXPECT_EQ(at(2, 2), 0x050505u);
    EXPECT_EQ(at(3, 4), 0x050505u);
    EXPECT_EQ(at(4, 4), 0x050505u);
}

// At 8 bits a pixel is the palette index itself, so the tests compare bitmap colours directly.
class EdgeDrawing : public ::testing::Test {
  protected:
    static constexpr int W = 10, H = 8;
    std::vector<uint8_t> frame = std::vector<uint8_t>(W * H, 0);
    void SetUp() override {
        mapFrameBuffer(frame.data(), W, H, 8, 0);
        setClipWindow(0, 0, W - 1, H - 1);
    }
    void TearDown() override { unmapFrameBuffer(); }
    uint8_t at(int x, int y) const { return frame[static_cast<size_t>(y * W + x)]; }
};

// A 3 x 3 bitmap: column 0 holds 1, 2, 3 from the top; the rest is 0.
const uint8_t kColumn[9] = {1, 0, 0, 2, 0, 0, 3, 0, 0};

TEST_F(EdgeDrawing, RawEdgesTakeTheColourOfTheEndTheFlagPicks) {
    SEdge edges[3];
    setEdge(edges, 0, 0, 0, 0, 2, 0); // colour of (0, 0): 1
    setEdge(edges, 1, 0, 0, 0, 2, 1); // colour of (0, 2): 3
    setEdge(edges, 2, 0, 0, 0, 3, 0); // an end below the bitmap: skipped
    drawEdgesSmooth(kColumn, 3, 3, edges, 1, 2, 1);
    // Draws edges 1 and 2 at x = 5. Edge 2 would reach row 1 + 3 = 4, so the 0 expected at (5, 4)
    // shows that it was skipped whole.
    drawEdgesSmooth(kColumn, 3, 3, edges + 1, 2, 5, 1);
    for (int y = 1; y <= 3; ++y) {
        EXPECT_EQ(at(2, y), 1);
        EXPECT_EQ(at(5, y), 3);
    }
    EXPECT_EQ(at(5, 4), 0);
}

TEST_F(EdgeDrawing, PackedEdgesUseTheOtherEndForATransparentOne) {
    CPackedBitmap bitmap;
    bitmap.load(kColumn, 3, 3, 0, 0);
    SEdge edges[3];
    // The flag picks the second end, but 0 is transparent there, so the first end's colour 1 is
    // used for the whole line from x = 4 to 6.
    setEdge(edges, 0, 0, 0, 2, 0, 1); // (2, 0) is transparent: the colour of (0, 0)
    // Would cover (5, 5) and (6, 5); the first of these is checked to be still 0.
    setEdge(edges, 1, 1, 1, 2, 1, 0); // both transparent: skipped
    setEdge(edges, 2, 0, 1, 0, 2, 1); // colour of (0, 2)
    drawEdgesSmoothPacked(bitmap, edges, 3, 4, 4);
    EXPECT_EQ(at(4, 4), 1);
    EXPECT_EQ(at(6, 4), 1);
    EXPECT_EQ(at(5, 5), 0);
    EXPECT_EQ(at(4, 5), 3);
    EXPECT_EQ(at(4, 6), 3);
}

class EdgeFiles : public ::testing::Test {
  protected:
    CTempTree tree;
    void SetUp() override { installFileHooks(); }
};

TEST_F(EdgeFiles, TheCheckedReaderNamesEachRefusal) {
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        int expected;
        const char* error;
    };
    // A file holds the number of lists, the number of edges and then 8 bytes an edge,
    // little-endian. short.edg promises 2 edges, 16 bytes, but has 8. In good.edg the last two
    // bytes, 4 and 0x80, give y1 = 4 and flag 1, as the flag is the top bit of that word.
    const Case cases[] = {
        {"missing.edg", {}, 1, "Unable to open edge list file (%s)."},
        {"empty.edg", {}, 1, "Unable to read number of edge lists (%s)."},
        {"two.edg", {2, 0, 0, 0}, 1, "Invalid number of edge lists in file (%s)."},
        {"nocount.edg", {1, 0, 0, 0, 1}, 1, "Unable to read number of edges (%s)."},
        {"short.edg", {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}, 1, "Unable to read edge list (%s)."},
        {"negative.edg", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "Unable to read edge list (%s)."},
        {"good.edg", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0x80}, 1, nullptr},
    };
    for (const Case& c : cases) {
        // missing.edg is left unwritten so that opening it fails.
        if (std::string(c.file) != "missing.edg") writeRawImage(tree.root() + "/art/" + c.file, c.bytes);
        SEdgeList list;
        const char* error = tryLoadEdgeLists(c.file, &list, c.expected);
        // The text comes back with its %s still in place, for the caller to fill in the file name.
        EXPECT_STREQ(error, c.error) << c.file;
        if (!c.error) {
            ASSERT_EQ(list.count, 1);
            EXPECT_EQ(edgesOf(list), (std::vector<EdgeText>{{1, 2, 3, 4, 1}}));
        }
        std::free(list.edges);
    }
}

// A count the file cannot hold is refused before anything is allocated: the list loaded before stays.
TEST_F(EdgeFiles, ACountBeyondTheFileLeavesTheListAlone) {
    writeRawImage(tree.root() + "/art/good.edg", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0});
    // The count is 0x0FFFFFFF, or 268435455 edges; at 8 bytes each that is 2147483640 bytes, just
    // within a signed 32-bit size. The check must therefore compare with the file's length and
    // cannot wait for an overflow.
    writeRawImage(tree.root() + "/art/huge.edg",
                  {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 2, 0, 3, 0, 4, 0});
    writeRawImage(tree.root() + "/art/two.edg", {1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 6, 0, 7, 0, 8, 0});
    for (const char* file : {"huge.edg", "two.edg"}) {
        SEdgeList list;
        ASSERT_EQ(tryLoadEdgeLists("good.edg", &list, 1), nullptr);
        // Comparing the pointer as well as the contents shows that the old array was neither freed
        // nor replaced.
        const SEdge* before = list.edges;
        EXPECT_STREQ(tryLoadEdgeLists(file, &list, 1), "Unable to read edge list (%s).") << file;
        EXPECT_EQ(list.edges, before) << file;
        ASSERT_EQ(list.count, 1) << file;
        EXPECT_EQ(edgesOf(list), (std::vector<EdgeText>{{1, 2, 3, 4, 0}})) << file;
        std::free(list.edges);
    }
}

} // namespace
