/*
 * Checks the loading and reshaping of overlay art: palette remapping, span rows, scroll heights,
 * edge lists and in-place bitmap turns. The fixture fills a temporary tree, the quick map and the
 * default palette, and each file test writes its input under art/ and then loads it by bare name.
 * Bad input ends the process with code 1 and a message, so those calls run inside EXPECT_EXIT,
 * whose child process leaves the test's own state untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "engine/2d/palette.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"

namespace {

class Overlay : public ::testing::Test {
  protected:
    CTempTree tree;
    void SetUp() override {
        installFileHooks();
        // A quick map that sends every colour to index (red >> 3) + 10.
        for (int i = 0; i < 32768; ++i)
            gQuickMap[i] = static_cast<uint8_t>((i >> 10) + 10);
        // With the rest of the palette black, an index other than 1 would remap to slot 0 of the
        // quick map, which is 10, so a wrong lookup shows up.
        std::memset(gDefaultPalette, 0, sizeof gDefaultPalette);
        gDefaultPalette[3 * 1] = 80; // index 1 of the default palette is red 80
    }
};

TEST_F(Overlay, RemapThroughOwnOrDefaultPalette) {
    std::vector<uint8_t> pal(768, 0);
    pal[3 * 1] = 160;
    // Red 240 would turn index 0 into (240 >> 3) + 10 = 40 if it were remapped, so reading back 0
    // proves that it was skipped.
    pal[3 * 0] = 240;
    writeActFile(tree.root() + "/art/own.ACT", pal);
    writeRawImage(tree.root() + "/art/own.raw", {0, 1, 1, 0});
    writeRawImage(tree.root() + "/art/plain.raw", {0, 1, 1, 0});
    SSpanRow rows[2];
    uint8_t* own = loadOverlayBitmap("own.raw", 2, 2, rows, nullptr, 0);
    EXPECT_EQ(own[0], 0);       // the keep index survives whatever the palette maps 0 to
    EXPECT_EQ(own[1], 20 + 10); // 160 >> 3
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_EQ(rows[0].start[0], 1);
    EXPECT_EQ(rows[0].length[0], 1); // opaque to the row's end: width - start
    std::free(own);
    uint8_t* plain = loadOverlayBitmap("plain.raw", 2, 2, nullptr, nullptr, 0);
    EXPECT_EQ(plain[1], 10 + 10); // through the default palette: 80 >> 3
    std::free(plain);
    EXPECT_EXIT(loadBitmapFile("missing.raw", nullptr, 4), ::testing::ExitedWithCode(1),
                "Unable to open bitmap file \\(missing.raw\\)");
    // plain.raw holds four bytes, so asking for five hits the end of the file.
    EXPECT_EXIT(loadBitmapFile("plain.raw", nullptr, 5), ::testing::ExitedWithCode(1),
                "Unable to read bitmap file \\(plain.raw\\)");
    writeActFile(tree.root() + "/art/short.ACT", std::vector<uint8_t>(100, 1));
    uint8_t table[768];
    EXPECT_EXIT(loadActPalette("short.raw", table), ::testing::ExitedWithCode(1), "Error reading short.ACT");
}

TEST_F(Overlay, SpanLimitsAndScrollHeights) {
    std::vector<uint8_t> stripes(40, 0);
    for (int i = 0; i < 40; i += 2)
        stripes[i] = 5; // 20 spans in one row
    SSpanRow row;
    EXPECT_EXIT(buildSpanRows(stripes.data(), "stripes", &row, 40, 1, 0), ::testing::ExitedWithCode(1),
                "Too many spans: bitmap stripes");
    EXPECT_EXIT(buildSpanRows(stripes.data(), "stripes", &row, 40, 1, 256), ::testing::ExitedWithCode(1),
                "Invalid transparent color index: 256");
    // Columns of a 3-row strip: the lowest transparent (0) pixel at rows 0, 2 and none: values 1, 3, 0.
    const uint8_t strip[] = {0, 1, 1, 1, 1, 1, 1, 0, 1};
    int heights[3];
    // Each entry is the largest value in a window of 3 columns starting at its own: max(1, 3, 0) =
    // 3, then max(3, 0) = 3, then 0.
    buildScrollHeights(strip, 3, 3, 3, heights, 3, 0);
    EXPECT_EQ(heights[0], 3);
    EXPECT_EQ(heights[1], 3); // columns past the strip count 0
    EXPECT_EQ(heights[2], 0);
    EXPECT_EXIT(buildScrollHeights(strip, 3, 3, 1, heights, 2, 0), ::testing::ExitedWithCode(1),
                "Invalid height array size.");
}

TEST_F(Overlay, EdgeListsRoundTripAndRefuseBadCounts) {
    SEdge edges[2];
    setEdge(edges, 0, 1, 2, 3, 4, 1);
    setEdge(edges, 1, 5, 6, 7, -8, 0);
    EXPECT_EQ(edges[0].y1(), 4);
    EXPECT_EQ(edges[0].flag(), 1);
    EXPECT_EQ(edges[1].y1(), -8);
    // With size 10, (x, y) goes to (y, 9 - x). The count of 1 leaves the second edge as it was.
    rotateEdges(edges, 1, 10); // (1,2)-(3,4) -> (2,8)-(4,6), ordered by y
    EXPECT_EQ(edges[0].x0, 4);
    EXPECT_EQ(edges[0].y0, 6);
    EXPECT_EQ(edges[0].y1(), 8);
    // The file is a 32-bit little-endian list count, here 1, then the list's edge count, here 2,
    // then the edges exactly as they lie in memory.
    std::vector<uint8_t> file = {1, 0, 0, 0, 2, 0, 0, 0};
    file.resize(8 + sizeof edges);
    std::memcpy(file.data() + 8, edges, sizeof edges);
    writeRawImage(tree.root() + "/art/edges.bin", file);
    SEdgeList list;
    loadEdgeList("edges.bin", &list);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.edges[1].x1, 7);
    writeEdgeLists("edges.txt", &list, 1);
    EXPECT_EQ(readHostFile(tree.root() + "/art/edges.txt"), "1\n2\n  4   6   2   8 1\n  5   6   7  -8 0\n");
    std::free(list.edges);
    // The edge count is 0x7FFFFFFF with two bytes behind it, so the loader must fail on the read
    // and not trust the count.
    writeRawImage(tree.root() + "/art/huge.bin", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    SEdgeList bad;
    EXPECT_EXIT(loadEdgeList("huge.bin", &bad), ::testing::ExitedWithCode(1),
                "Unable to read edge list \\(huge.bin\\)");
    EXPECT_EXIT(loadEdgeLists("edges.bin", &bad, 2), ::testing::ExitedWithCode(1),
                "Invalid number of edge lists");
}

TEST(OverlayBitmaps, RotateMirrorFlip) {
    uint8_t b[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    rotateBitmap(b, 3, 2);             // source row r, column i -> row i, column 1 - r
    EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
    mirrorRows(b, 2, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{1, 4, 2, 5, 3, 6}));
    // Rows 0 and 2 change places while the middle row, 2 5, stays.
    flipRows(b, 2, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
}

} // namespace
