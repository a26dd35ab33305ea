/*
 * Draws into small 8-bit targets and then reads single pixels back, covering lines, rectangles,
 * clipping, depth pixels, the built-in font, word wrap and the typed input line. The drawing calls
 * take their target, clip window, colour and text settings from globals, so a target has to be
 * mapped and the window set before anything is drawn. A target must be unmapped before the next is
 * mapped, as a second mapping is fatal. Text results rest on the glyph widths, which are checked
 * on their own as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

namespace {

// An 8-bit target mapped over a vector; the palette index is the pixel.
class Canvas : public ::testing::Test {
  protected:
    static constexpr int W = 64, H = 48;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(W * H, 0);
    void SetUp() override {
        mapFrameBuffer(pixels.data(), W, H, 8, 0);
        setClipWindow(0, 0, W - 1, H - 1);
        // Wrapping is a global switch that a test may turn off, so each test starts with it on.
        gTextWrap = 1;
    }
    // Without this the next test's mapping would end the program, because only one target may be
    // mapped at a time.
    void TearDown() override { unmapFrameBuffer(); }
    uint8_t at(int x, int y) const { return pixels[y * W + x]; }
    // The set is ordered by x and then y, so its first element lies in the leftmost inked column;
    // the alignment test relies on this.
    std::set<std::pair<int, int>> inked(uint8_t value) const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y) == value) s.insert({x, y});
        return s;
    }
    int count(uint8_t value) const { return static_cast<int>(inked(value).size()); }
};

TEST_F(Canvas, LinesFollowTheStatedErrorTerms) {
    gColor = 9;
    drawLine(0, 0, 5, 2);
    EXPECT_EQ(inked(9), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}));
    // Drawn the other way round the line is the same (the end points are swapped to run downwards).
    std::fill(pixels.begin(), pixels.end(), 0);
    drawLine(5, 2, 0, 0);
    EXPECT_EQ(count(9), 6);
    EXPECT_EQ(at(2, 1), 9);
}

TEST_F(Canvas, ClippedPrimitivesStayInsideTheWindow) {
    setClipWindow(10, 10, 30, 20);
    gColor = 5;
    hLine(25, 15, 20); // x1 < x0: nothing, no swap
    vLine(15, 18, 12);
    EXPECT_EQ(count(5), 0);
    // Cut to the window, the rectangle covers columns 10 to 15 and rows 10 to 12, which is 6 x 3
    // pixels.
    fillRect(-100, -100, 15, 12, 7);
    // The fill colour is an argument, and the current colour must come out unchanged, since the
    // lines below still draw with 5.
    EXPECT_EQ(gColor, 5u);
    EXPECT_EQ(count(7), 6 * 3);
    EXPECT_EQ(at(10, 10), 7);
    EXPECT_EQ(at(9, 10), 0);
    // A line from inside to far outside is cut at the edge and drawn up to it.
    drawClippedLine(20, 15, 100000, 15);
    EXPECT_EQ(at(30, 15), 5);
    EXPECT_EQ(at(31, 15), 0);
    drawClippedLine(-5000, -7000, -10, -3); // wholly outside
    drawRect(5, 5, 40, 40);                 // the frame is cut to the window
    // Looks at all pixels in colour 5 together, so a stray one from any of the three clipped calls
    // is found.
    for (auto [x, y] : inked(5)) {
        EXPECT_GE(x, 10);
        EXPECT_LE(x, 30);
        EXPECT_GE(y, 10);
        EXPECT_LE(y, 20);
    }
    // The frame lies one pixel outside the given rectangle: the fill covers 12 to 14, and the
    // corner of the frame is at (11, 11).
    drawFramedRect(12, 12, 14, 14, 3, 4);
    EXPECT_EQ(at(13, 13), 3);
    EXPECT_EQ(at(11, 11), 4);
}

TEST(ClipWindowTest, ProjectionFields) {
    setClipWindow(0, 0, 639, 479);
    EXPECT_EQ(ClipWindow.width, 640);
    // The scale is half of 639 rounded down, while the centre is half of 640. The vertical scale
    // is negative because screen rows count downwards.
    EXPECT_EQ(ClipWindow.xScale, 319 * 65536);
    EXPECT_EQ(ClipWindow.yScale, -239 * 65536);
    EXPECT_EQ(ClipWindow.xCentre, 320 * 65536);
    EXPECT_EQ(ClipWindow.yCentre, 240 * 65536);
    // The two points lie off opposite corners. Each sets two bits, and the four bits together are
    // distinct.
    EXPECT_EQ(outCode(700, -1, 0, 0, 639, 479), 4 | 2);
    EXPECT_EQ(outCode(-1, 480, 0, 0, 639, 479), 8 | 1);
}

TEST_F(Canvas, DepthPixelsAndDepthLines) {
    std::vector<uint32_t> depth(W * H, 0);
    uint32_t* saved[H];
    for (int y = 0; y < H; ++y) {
        // The row pointers are redirected to a local vector for this test, so they are kept here
        // and restored at the end before the vector goes away.
        saved[y] = FrameBuffer.zRows[y];
        FrameBuffer.zRows[y] = depth.data() + y * W;
    }
    gColor = 3;
    putPixelZ(1, 1, 100);
    gColor = 4;
    putPixelZ(1, 1, 100); // equal depth: nothing changes
    EXPECT_EQ(at(1, 1), 3);
    // A larger value is nearer and wins; an equal one loses, so of two pixels at the same depth
    // the first drawn stays.
    putPixelZ(1, 1, 101);
    EXPECT_EQ(at(1, 1), 4);
    drawLineZ(10, 5, 1000, 20, 5, 2000); // step (2000 - 1000) / 11 = 90
    EXPECT_EQ(depth[5 * W + 10], 1000u);
    // The line has 11 pixels and the step is rounded down, so the last pixel holds 1900 and not
    // the 2000 asked for.
    EXPECT_EQ(depth[5 * W + 20], 1000u + 10 * 90);
    for (int y = 0; y < H; ++y)
        FrameBuffer.zRows[y] = saved[y];
}

TEST_F(Canvas, MappingRestoresTheTarget) {
    // The fixture has already mapped the target, so it is released first. The new mapping is the
    // one TearDown releases.
    unmapFrameBuffer();
    mapFrameBuffer(pixels.data(), W, H, 8, 0);
    // A stride of 0 asks for rows packed without a gap, so one row down is W bytes on.
    EXPECT_EQ(FrameBuffer.rows[1] - FrameBuffer.rows[0], W);
    EXPECT_EQ(FrameBuffer.width, W);
}

TEST(MapFrameBufferDeath, RefusesBadMappings) {
    // The buffer really is big enough for 1201 rows, so that mapping is refused for its height
    // alone.
    std::vector<uint8_t> buffer(16 * 1201);
    EXPECT_EXIT(mapFrameBuffer(buffer.data(), 16, 1201, 8, 0), ::testing::ExitedWithCode(1), "ySize too big");
    EXPECT_EXIT(mapFrameBuffer(buffer.data(), 16, 4, 24, 0), ::testing::ExitedWithCode(1),
                "invalid bits/pixel");
    // Sixteen pixels of 32 bits need 64 bytes per row, and the stride given is only 8.
    EXPECT_EXIT(mapFrameBuffer(buffer.data(), 16, 4, 32, 8), ::testing::ExitedWithCode(1), "invalid stride");
    EXPECT_EXIT(mapFrameBuffer(nullptr, 16, 4, 8, 0), ::testing::ExitedWithCode(1), "invalid buffer");
    EXPECT_EXIT(
        {
            mapFrameBuffer(buffer.data(), 16, 4, 8, 0);
            mapFrameBuffer(buffer.data(), 16, 4, 8, 0);
        },
        ::testing::ExitedWithCode(1), "already mapped");
    // The mappings made above happened in child processes, so in this one nothing is mapped.
    EXPECT_EXIT(unmapFrameBuffer(), ::testing::ExitedWithCode(1), "was not mapped");
}

TEST(FlushInput, EmptiesKeysCharactersAndButtons) {
    pushTypedKey('a');
    gKeyDown[30] = 1;
    gMouseButtons = 3;
    flushInput();
    EXPECT_FALSE(typedKeyAvailable());
    EXPECT_EQ(gKeyDown[30], 0);
    EXPECT_EQ(gMouseButtons, 0);
}

// --- The built-in font ---

TEST(Font2D, GlyphTableWidths) {
    const uint8_t* table = fontGlyphTable();
    struct {
        int code, width;
    } fixed[] = {{' ', 4}, {'!', 1}, {'0', 6}, {'9', 6}, {'A', 6},
                 {'I', 1}, {'M', 7}, {'W', 7}, {'a', 5}, {'c', 4}};
    for (auto f : fixed)
        EXPECT_EQ(table[(f.code - 32) * 145], f.width) << static_cast<char>(f.code);
    for (int c = 32; c < 256; ++c) {
        const uint8_t* g = table + (c - 32) * 145;
        ASSERT_GE(g[0], 1) << c;
        ASSERT_LE(g[0], 13) << c;
        int ink = 0;
        for (int i = 0; i < 11 * g[0]; ++i) {
            ASSERT_TRUE(g[1 + i] == 0 || g[1 + i] == 248) << c;
            ink += g[1 + i] == 248;
        }
        // Only the space and code 160, the no-break space, may be blank.
        if (c != ' ' && c != 160) {
            EXPECT_GT(ink, 0) << c;
        }
    }
    // Each glyph counts its width plus one spacing column, the last one included: (6 + 1) x 2 =
    // 14. Line breaks and tabs add nothing.
    EXPECT_EQ(textWidth2D("AB"), 14);
    EXPECT_EQ(textWidth2D("A\nB\t"), 14);
    EXPECT_EQ(printWidth2D("%d", 42), 14);
}

TEST_F(Canvas, AlignmentPlacesTheLastInkColumn) {
    struct Case {
        void (*draw)(const char*, int, int);
        int x, firstColumn;
    } cases[] = {
        {drawStringRight2D, 40, 28},  // 40 - 14 + 2
        {drawStringCenter2D, 40, 34}, // 40 - 13 / 2
        {drawString2D, 40, 40},
    };
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 0);
        c.draw("AB", c.x, 2);
        int minX = W, maxX = -1;
        for (auto [x, y] : inked(248)) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
        EXPECT_EQ(minX, c.firstColumn);
        // The ink is 13 columns wide, one less than the measured 14, as the last spacing column is
        // empty. For the right-aligned case 28 + 12 = 40, exactly the x given.
        EXPECT_EQ(maxX, c.firstColumn + 12);
    }
    std::fill(pixels.begin(), pixels.end(), 0);
    drawStringBetween2D("AB", 10, 30, 2); // (10 + 30 - 14 + 2) / 2 = 14
    EXPECT_EQ(inked(248).begin()->first, 14);
}

TEST_F(Canvas, TextIsClippedGlyphByGlyphAndWraps) {
    setClipWindow(0, 0, W - 1, 20);
    // The last glyph row would be 21, one below the window, and then the glyph is left out whole
    // instead of being cut.
    drawString2D("A", 0, 11); // y + 10 > bottom
    EXPECT_EQ(count(248), 0);
    // Glyphs at 40, 47 and 54 fit; the A at 61 would cross the edge and is skipped, the narrower I is
    // drawn at the same x, and no line break happens.
    setClipWindow(0, 0, W - 1, H - 1);
    drawString2D("AAAAI", 40, 0);
    EXPECT_EQ(at(61, 5), 248);
    for (auto [x, y] : inked(248))
        EXPECT_LT(y, 11);
    // Nine A reach exactly the right edge (2 + 8 x 7 + 5 = 63): the I continues 11 rows lower at x 2.
    std::fill(pixels.begin(), pixels.end(), 0);
    drawString2D("AAAAAAAAAI", 2, 0);
    EXPECT_EQ(at(63, 5), 248);
    EXPECT_EQ(at(2, 16), 248);
    std::fill(pixels.begin(), pixels.end(), 0);
    drawString2D("I\nI", 5, 0);
    EXPECT_EQ(at(5, 5), 248);
    EXPECT_EQ(at(5, 16), 248);
    // A string far longer than the screen, and one from far outside, write nothing out of the target.
    std::string longText(100000, 'W');
    drawString2D(longText.c_str(), 0, 0);
    drawString2D(longText.c_str(), -1000000, -1000000);
    // Without wrapping the long string runs off the right edge, a different path from the one
    // above. Wrapping is switched on again afterwards.
    textWrapOff2D();
    drawString2D(longText.c_str(), 0, 30);
    printString2D(0, 0, "%s", longText.c_str());
    textWrapOn2D();
}

TEST_F(Canvas, OpaqueAndTransparentFamilies) {
    // The fill value 9 differs from both ink and cell background, so painted and untouched pixels
    // can be told apart.
    std::fill(pixels.begin(), pixels.end(), 9);
    drawString2D("I", 0, 0);
    EXPECT_EQ(at(0, 5), 248);
    EXPECT_EQ(at(0, 0), 0); // the cell background is painted
    EXPECT_EQ(at(1, 5), 0); // and the spacing column
    std::fill(pixels.begin(), pixels.end(), 9);
    setTextColor2D(77);
    drawInkString2D("I", 0, 0);
    EXPECT_EQ(at(0, 5), 77);
    // The ink family leaves the cell background and the spacing column as they were.
    EXPECT_EQ(at(0, 0), 9);
    EXPECT_EQ(at(1, 5), 9);
    // The text colour is global, so it goes back to the default 248, on which the other text tests
    // count.
    resetTextColor2D();
    EXPECT_EQ(getTextColor2D(), 248);
    drawStringColored2D("I", 10, 0, 33);
    EXPECT_EQ(at(10, 5), 33);
}

TEST(Font2D, WordWrap) {
    struct Case {
        const char* source;
        int width;
        const char* expected;
    } cases[] = {
        {"", 10, ""},
        {"AB AB", 100, "AB AB"},
        {"AB AB AB", 33, "AB AB\nAB"},       // "AB AB" measures 14 + 5 + 14 = 33
        {"ABABABAB AB", 20, "ABABABAB\nAB"}, // an over-wide word keeps its own line
        {"AB\nAB AB", 33, "AB\nAB AB"},
    };
    for (const Case& c : cases) {
        char out[64];
        wordWrap2D(c.source, c.width, out);
        EXPECT_STREQ(out, c.expected) << c.source;
    }
}

TEST(Font2D, InputLineEditsAndEnds) {
    platform::initPlatform();
    // The input line gets its characters as platform events, so the platform and a window must be
    // there; a window opened by an earlier test is used again.
    if (!gMainWindow) gMainWindow = platform::openWindow("test");
    std::vector<uint8_t> pixels(320 * 40);
    mapFrameBuffer(pixels.data(), 320, 40, 8, 0);
    setClipWindow(0, 0, 319, 39);
    // Room for the limit of three characters and the terminator.
    char buffer[4];
    // The events are queued first because the input line waits until Enter or Esc. Backspace
    // removes the b; after c and d the line is full, so e is refused, and 200 leaves the text
    // unchanged too.
    for (int c : {int('a'), int('b'), 8, int('c'), int('d'), int('e'), 200, 13})
        platform::pushEvent(platform::charEvent(c));
    EXPECT_EQ(inputLine2D(buffer, 3, 0, 0, "> "), 13);
    EXPECT_STREQ(buffer, "acd");
    for (int c : {int('x'), 27})
        platform::pushEvent(platform::charEvent(c));
    EXPECT_EQ(inputLine2D(buffer, 3, 0, 0, "> "), 27);
    // Esc empties the buffer: neither the x just typed nor the earlier "acd" remains.
    EXPECT_STREQ(buffer, "");
    // A prompt longer than the display line is cut, not overrun.
    std::string prompt(1000, 'p');
    platform::pushEvent(platform::charEvent(13));
    EXPECT_EQ(inputLine2D(buffer, 3, 0, 0, prompt.c_str()), 13);
    unmapFrameBuffer();
}

} // namespace
