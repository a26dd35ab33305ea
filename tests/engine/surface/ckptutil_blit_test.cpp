// The overlay blitters on an 8-bit frame (the palette index is the pixel) with guard bytes around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/surface/ckptutil.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"

namespace {

constexpr int W = 16, H = 8, kGuard = 64;

// Each test draws into a 16 x 8 frame in the middle of a larger block. TearDown then looks at the
// 64 bytes on either side, so a write just outside the frame fails the test even when the picture
// is right.
class Blit : public ::testing::Test {
  protected:
    // Must be declared before frame, whose initialiser points into this vector, and must not be
    // resized afterwards.
    std::vector<uint8_t> memory = std::vector<uint8_t>(W * H + 2 * kGuard, 0xEE);
    uint8_t* frame = memory.data() + kGuard;
    void SetUp() override {
        std::memset(frame, 0, W * H);
        mapFrameBuffer(frame, W, H, 8, 0);
        // The window's corners are inclusive, hence W - 1 and H - 1.
        setClipWindow(0, 0, W - 1, H - 1);
    }
    void TearDown() override {
        unmapFrameBuffer();
        for (int i = 0; i < kGuard; ++i) {
            EXPECT_EQ(memory[static_cast<size_t>(i)], 0xEE) << "guard before the frame, byte " << i;
            EXPECT_EQ(memory[static_cast<size_t>(kGuard + W * H + i)], 0xEE)
                << "guard after the frame, byte " << i;
        }
    }
    // The frame as text: one line per row, '.' for 0, else the index in hex.
    std::string picture() const {
        std::string s;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int v = frame[y * W + x];
                // Only the low four bits are shown, so the tests keep to pixel values up to 15; 16
                // would read as '0'.
                s += v == 0 ? '.' : "0123456789abcdef"[v & 15];
            }
            s += '\n';
        }
        return s;
    }
};

// A 4 x 3 bitmap with pixels 1..12 and spans that leave out column 1 of row 0 and all of row 1.
const uint8_t kBitmap[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
std::vector<SSpanRow> bitmapSpans() {
    std::vector<SSpanRow> rows(3);
    // A span row is a count, then the start columns, then the lengths: here column 0 for 1 pixel
    // and column 2 for 2 pixels.
    rows[0] = {2, {0, 2}, {1, 2}};
    rows[1] = {0, {}, {}};
    rows[2] = {1, {0}, {4}};
    return rows;
}

TEST_F(Blit, SpansUnclippedIgnoreTheClipWindowButNotTheFrame) {
    setClipWindow(6, 0, 9, 7);
    auto rows = bitmapSpans();
    // At x = -1 the first bitmap column falls off the left side, so row 5 shows 3 and 4 at columns
    // 1 and 2. The window covers columns 6 to 9, so a clipped draw would show nothing.
    drawSpansUnclipped(kBitmap, rows.data(), -1, 5, 4, 3);
    // With no span rows the whole bitmap counts as opaque; columns 2 and 3 would land at 16 and 17
    // and are cut by the frame.
    drawSpansUnclipped(kBitmap, nullptr, 14, 0, 4, 3);
    EXPECT_EQ(picture(), "..............12\n"
                         "..............56\n"
                         "..............9a\n"
                         "................\n"
                         "................\n"
                         ".34.............\n"
                         "................\n"
                         "abc.............\n");
}

TEST_F(Blit, ScrolledStripIsClippedToTheWindow) {
    // A strip 12 wide and 2 rows high; column c holds c + 1 and row 1 has a gap at columns 8..9.
    std::vector<uint8_t> strip(24);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 12; ++c)
            strip[static_cast<size_t>(r * 12 + c)] = static_cast<uint8_t>(c + 1);
    std::vector<SSpanRow> rows(2);
    rows[0] = {1, {0}, {12}};
    rows[1] = {2, {0, 10}, {8, 2}};
    setClipWindow(2, 0, 6, 7);
    drawSpansClippedAt(strip.data(), rows.data(), 12, 2, 0, 2, 5, 0, 1); // columns 7..11 show at 2..6
    // Column c now lands at c - 4, so the window shows columns 6 to 10. The gap at 8..9 leaves the
    // a and b of the first call in place, which gives 78abb.
    drawSpansClipped(strip.data(), rows.data(), 12, 2, 1, 5, 4);         // row 1 only, at row 1
    EXPECT_EQ(picture(), "................\n"
                         "..78abb.........\n"
                         "..8..bc.........\n"
                         "................\n"
                         "................\n"
                         "................\n"
                         "................\n"
                         "................\n");
}

TEST_F(Blit, RevealAndCentredColumns) {
    std::vector<uint8_t> solid(W * 4, 7);
    setClipWindow(0, 0, 9, 7);
    // Row r covers columns 8 - r to 8 + r: row 1 is 7..9, while row 2 would be 6..10 and loses its
    // last pixel to the window.
    drawBitmapReveal(solid.data(), nullptr, 0, 0, W, 4); // widens from column 8, cut at 9 on the right
    std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
    // The last two arguments are the first and last column, both included, so 1 and 2 draw the
    // values 2 and 3 at screen columns 6 and 7.
    drawBitmapColumns(six.data(), 6, 1, 5, 1, 2);   // stored from column 8 - 3 = 5
    // The range is cut to the bitmap's columns 0..5. Screen column 10 is drawn although the window
    // ends at 9, so this routine does not use the clip window.
    drawBitmapColumns(six.data(), 6, 1, 6, -4, 99); // the whole row
    drawBitmapColumns(six.data(), 6, 1, 7, 4, 3);   // an empty range
    EXPECT_EQ(picture(), "........7.......\n"
                         ".......777......\n"
                         "......7777......\n"
                         ".....77777......\n"
                         "................\n"
                         "......23........\n"
                         ".....123456.....\n"
                         "................\n");
}

TEST_F(Blit, ScreenImageRectanglesSpansAndGrabs) {
    std::vector<uint8_t> image(W * H);
    // Column 0 holds 15 instead of 0, so that a copied pixel can be told from an untouched one.
    for (int i = 0; i < W * H; ++i)
        image[static_cast<size_t>(i)] = static_cast<uint8_t>(i % W == 0 ? 15 : i % W);
    // The corners are inclusive and image and screen share coordinates; cut to the frame, this
    // leaves (0, 0) and (1, 0).
    drawScreenImageRect(image.data(), -3, -2, 1, 0);
    drawScreenImageRect(image.data(), 14, 6, 40, 30);
    std::vector<SSpanRow> rows(H, SSpanRow{1, {3}, {4}});
    rows[3] = {1, {W - 2}, {5}}; // reaches past the row: skipped
    setClipWindow(4, 2, 5, 3);
    // Spans cover columns 3..6 and the window cuts them to 4..5 on rows 2 and 3.
    drawScreenImageSpans(image.data(), rows.data());
    EXPECT_EQ(picture(), "f1..............\n"
                         "................\n"
                         "....45..........\n"
                         "................\n"
                         "................\n"
                         "................\n"
                         "..............ef\n"
                         "..............ef\n");
    uint8_t grabbed[6];
    // The result keeps its full 3 x 2 shape: the column outside the image is stored as 0, not left
    // out.
    grabImageRect(image.data(), 14, 6, 16, 7, grabbed); // column 16 is outside the image
    EXPECT_EQ(std::vector<uint8_t>(grabbed, grabbed + 6), (std::vector<uint8_t>{14, 15, 0, 14, 15, 0}));
}

TEST_F(Blit, CopiesAndFillsAgainstTheirBuffers) {
    // The extra byte after the 5 x 4 buffer is a guard for writes past its end.
    std::vector<uint8_t> buffer(5 * 4 + 1, 0);
    copyRows8(buffer.data(), 5, 4, -1, 2, kBitmap, 4,
              3); // bitmap columns 1..3 of rows 0..1 land at columns 0..2 of rows 2..3
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4, 0, 0, 6, 7, 8, 0, 0, 0}));
    copyRows8(buffer.data(), 5, 4, 5, 0, kBitmap, 4, 3); // wholly to the right: nothing
    EXPECT_EQ(buffer[20], 0);

    std::vector<uint8_t> image(W * H);
    for (int i = 0; i < W * H; ++i)
        image[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
    // Only zero bytes are holes to fill. The one on screen is at (1, 7) and takes 100 + 7 * 16 + 1
    // = 213; the 5 is kept, and the second row would be at y = 8, below the screen.
    uint8_t holes[6] = {0, 5, 0, 0, 6, 0}; // 3 x 2 placed at (-1, 7): only (0, 7) and (1, 7) are on screen
    fillTransparentFromImage(holes, 3, 2, -1, 7, image.data());
    EXPECT_EQ(std::vector<uint8_t>(holes, holes + 6), (std::vector<uint8_t>{0, 5, 100 + 7 * W + 1, 0, 6, 0}));
}

TEST_F(Blit, BadSpansAndFarCoordinatesStayInsideTheFrame) {
    std::vector<uint8_t> big(W * H, 9);
    std::vector<SSpanRow> rows(H, SSpanRow{});
    // Of this row only the span from 0 with length W is usable: the count is far too large, the
    // second start is negative and the third length runs past the row.
    rows[0] = {99, {0, -5, 3}, {W, 2, INT_MAX}};
    rows[1] = {-3, {}, {}};
    rows[2] = {2, {INT_MAX, 1}, {INT_MAX, -4}};
    rows[3] = {1, {W - 1}, {1}};
    // Each pairing puts the bitmap wholly outside the frame. At INT_MAX a plain x + W would
    // overflow, so clipping must not depend on such a sum.
    for (int x : {INT_MIN, -W, W, INT_MAX})
        for (int y : {INT_MIN, -H, H, INT_MAX}) {
            drawSpans(big.data(), rows.data(), x, y, W, H);
            drawSpansUnclipped(big.data(), rows.data(), x, y, W, H);
            drawBitmapReveal(big.data(), rows.data(), x, y, W, H);
            drawSpansClippedAt(big.data(), rows.data(), W, H, y, INT_MAX, x, x, y);
            drawRows(big.data(), x, y, W, H);
            drawBitmapColumns(big.data(), W, H, y, x, INT_MAX);
        }
    EXPECT_EQ(std::count(frame, frame + W * H, 0), W * H);
    // The same rows at their normal place show what survives: the full row 0 and the last pixel of
    // row 3.
    drawScreenSpans(big.data(), rows.data());
    EXPECT_EQ(picture(), "9999999999999999\n"
                         "................\n"
                         "................\n"
                         "...............9\n"
                         "................\n"
                         "................\n"
                         "................\n"
                         "................\n");
    std::vector<uint8_t> buffer(4, 0);
    copyRows8(buffer.data(), 2, 2, INT_MIN, INT_MAX, big.data(), W, H);
    copyRows8(buffer.data(), 2, 2, INT_MAX, -1, big.data(), W, H);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 0, 0}));
}

} // namespace

namespace {

// At 16 and 32 bits the blitters convert through the texture palette and step by whole pixels.
TEST(BlitDepths, ConvertThroughTheTexturePalette) {
    for (int bitsPerPixel : {16, 32}) {
        // Sized for 32 bits; at 16 bits the twelve pixels take only the first half.
        std::vector<uint32_t> memory(4 * 3, 0);
        mapFrameBuffer(memory.data(), 4, 3, bitsPerPixel, 0);
        setClipWindow(0, 0, 3, 2);
        for (int i = 0; i < 256; ++i) {
            // The two palettes start from different bases, so a pixel shows which was read: index
            // 7 becomes 0x107 at 16 bits and 0x10007 at 32.
            gTexturePalette16[i] = static_cast<uint16_t>(0x100 + i);
            gTexturePalette32[i] = 0x10000u + static_cast<uint32_t>(i);
        }
        const uint8_t image[12] = {0, 0, 0, 0, 0, 0, 7, 8, 0, 0, 0, 0};
        drawScreenImageRect(image, 2, 1, 3, 1);
        std::vector<uint32_t> got;
        for (int i = 0; i < 12; ++i)
            got.push_back(bitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(memory.data())[i]
                                             : memory[static_cast<size_t>(i)]);
        const uint32_t base = bitsPerPixel == 16 ? 0x100 : 0x10000;
        EXPECT_EQ(got, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, base + 7, base + 8, 0, 0, 0, 0}))
            << bitsPerPixel;
        // Unmapped before the end of the pass, since memory is destroyed there.
        unmapFrameBuffer();
    }
}

} // namespace
