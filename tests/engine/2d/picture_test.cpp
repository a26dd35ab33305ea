/*
 * Checks 2D drawing by the pixels it leaves: blended bitmaps, bitmaps whose pixels are read late,
 * screenshots, and whole scenes compared with kept pictures. A fixture gives each test its own
 * temporary folder and test display; writeLogo puts a small picture there, the tests draw into the
 * frame buffer, and pixel reads it back. The scene test runs drawScene, flips the screen and then
 * reads the presented frame, at three colour depths. Screenshot and scene tests use ImageMagick's
 * convert as an independent reader and are skipped where it is not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "engine/2d/screenshot.h"
#include "platform/display.h"
#include "platform/png.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// A 4 x 2 bitmap "logo": indices 1..4 on top, 0 (black, so transparent without .opa) and 5..7 below.
void writeLogo(const std::string& root, bool withOpacity, int rawBytes = 8) {
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 0, 5, 6, 7};
    pixels.resize(static_cast<size_t>(rawBytes));
    writeRawImage(root + "/art/logo.raw", pixels);
    std::vector<uint8_t> palette(768, 0);
    // Index i becomes (30 * i, 200, 10), so index 1 is (30, 200, 10); index 0 stays black.
    for (int i = 1; i < 8; ++i)
        palette[3 * i] = static_cast<uint8_t>(i * 30), palette[3 * i + 1] = 200, palette[3 * i + 2] = 10;
    writeActFile(root + "/art/logo.act", palette);
    if (withOpacity) writeOpacityMap(root + "/art/logo.opa", {255, 128, 0, 255, 255, 255, 255, 255});
}

// The tree is declared before the display because the display is built from its root; members are
// made in this order and destroyed in reverse, so the folder outlasts the display.
class Picture : public ::testing::Test {
  protected:
    CTempTree tree;
    CTestDisplay display{tree.root()};
    // Reads four bytes a pixel, so it fits a 32-bit screen only; at 16 or 8 bits x would land on
    // the wrong bytes.
    uint32_t pixel(int x, int y) const { return reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x]; }
};

TEST_F(Picture, AlphaBitmapBlendsAtFullHalfAndZeroOpacity) {
    writeLogo(tree.root(), false);
    CAlphaBitmap logo;
    logo.load("logo", 4, 2);
    EXPECT_EQ(logo.palette[1], (30u << 16) | (200u << 8) | 10u);
    EXPECT_EQ(logo.opacity[4], 0);   // black converts to 0: invisible
    EXPECT_EQ(logo.opacity[5], 255); // every other pixel opaque
    fillRect(0, 0, 639, 479, 2);     // a green background
    const uint32_t green = 0x00FF00;
    logo.draw(10, 10, 0xFFFF);
    EXPECT_EQ(pixel(10, 10), logo.palette[1]);
    EXPECT_EQ(pixel(10, 11), green);
    logo.draw(20, 10, 0x8000);
    // Half and half over green: red 30 -> 14, green 200 with 255 -> 226, blue 10 -> 4 (x 127 + x 128, / 256).
    EXPECT_EQ(pixel(20, 10), 0x0EE204u);
    logo.draw(30, 10, 0);
    EXPECT_EQ(pixel(30, 10), green);
    // Partly off the left edge: source column 2 lands on screen column 0; off the right edge: cut.
    logo.draw(-2, 20, 0xFFFF);
    EXPECT_EQ(pixel(0, 20), logo.palette[3]);
    logo.draw(638, 30, 0xFFFF);
    EXPECT_EQ(pixel(639, 30), logo.palette[2]);
    logo.draw(-100, -100, 0xFFFF); // wholly outside: nothing, no write outside the frame
    // The 100 by 100 request is larger than the 4 by 2 picture and is cut to it. With x at -3,
    // source column 3 lands on screen column 0: index 4 in row 478 and 7 in row 479.
    logo.drawRect(-3, 478, 0, 0, 100, 100, 0xFFFF);
    EXPECT_EQ(pixel(0, 478), logo.palette[4]);
    EXPECT_EQ(pixel(0, 479), logo.palette[7]);
}

TEST_F(Picture, AlphaBitmapOpacityMapShrinkAndShortFiles) {
    writeLogo(tree.root(), true, 5); // the picture file is short: the rest stays 0
    CAlphaBitmap logo;
    logo.load("logo", 4, 2);
    EXPECT_EQ(logo.opacity[1], 128);
    EXPECT_EQ(logo.pixels[4], 0);
    EXPECT_EQ(logo.pixels[5], 0);
    // The arguments divide the size: 4 by 2 becomes 2 by 1, and pixel 1 is then source column 2,
    // which holds 3.
    logo.shrink(2, 2);
    EXPECT_EQ(logo.width, 2);
    EXPECT_EQ(logo.height, 1);
    EXPECT_EQ(logo.pixels[1], 3);
    EXPECT_EXIT(logo.load("nothing", 4, 2), ::testing::ExitedWithCode(1),
                "CAlphaBitmap::load - Can't open nothing");
    writeRawImage(tree.root() + "/art/nopal.raw", {1, 2});
    EXPECT_EXIT(logo.load("nopal", 2, 1), ::testing::ExitedWithCode(1), "Can't open nopal");
    EXPECT_EXIT(logo.allocate(-1, 5), ::testing::ExitedWithCode(1), "CAlphaBitmap::allocate - Out of memory");
}

// An opened picture reads its palette at once and its pixels and opacity when first used, from the files
// it opened: files removed or put in their place after the open change nothing.
TEST_F(Picture, OpenedAlphaBitmapReadsItsPixelsWhenFirstUsed) {
    const struct {
        const char* use;
        bool withOpacity;
    } cases[] = {
        {"draw", false}, {"draw", true}, {"drawRect", true}, {"shrink", false}, {"readPixels", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.use) + (c.withOpacity ? " with opacity" : ""));
        writeLogo(tree.root(), c.withOpacity);
        // One bitmap is read at once as the reference; the other waits for its first use.
        CAlphaBitmap loaded, opened;
        loaded.load("logo", 4, 2);
        opened.open("logo", 4, 2);
        EXPECT_EQ(opened.width, 4);
        EXPECT_EQ(opened.height, 2);
        EXPECT_EQ(opened.pixels, nullptr);
        ASSERT_NE(opened.palette, nullptr);
        EXPECT_EQ(opened.palette[1], loaded.palette[1]);
        // Takes the picture away and puts an opacity map of sevens in place of the old one. A late
        // read by name would fail or give opacity 7, so matching values must come from the files
        // already open.
        std::remove((tree.root() + "/art/logo.raw").c_str());
        std::remove((tree.root() + "/art/logo.opa").c_str());
        writeOpacityMap(tree.root() + "/art/logo.opa", std::vector<uint8_t>(8, 7));
        fillRect(0, 0, 639, 479, 2);
        // Each case makes just one of these calls, so it is the first use that triggers the read.
        // Shrinking by 1 keeps the 4 by 2 size, so the eight pixels can still be compared.
        if (std::string(c.use) == "draw") opened.draw(10, 10, 0x8000);
        if (std::string(c.use) == "drawRect") opened.drawRect(10, 10, 0, 0, 3, 1, 0x8000);
        if (std::string(c.use) == "shrink") opened.shrink(1, 1);
        if (std::string(c.use) == "readPixels") opened.readPixels();
        ASSERT_NE(opened.pixels, nullptr);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(opened.pixels[i], loaded.pixels[i]) << i;
            EXPECT_EQ(opened.opacity[i], loaded.opacity[i]) << i;
        }
        if (c.use[0] == 'd') {
            // Half opacity mixes with what is already on screen, so the first result is kept and
            // the background filled anew before the reference is drawn at the same place.
            const uint32_t drawn = pixel(10, 10);
            fillRect(0, 0, 639, 479, 2);
            loaded.draw(10, 10, 0x8000);
            EXPECT_EQ(drawn, pixel(10, 10));
        }
        // writeLogo does not delete an old opacity map, so a later case without one would pick up
        // the sevens.
        std::remove((tree.root() + "/art/logo.opa").c_str());
    }
    // What load finds missing, open finds missing; an open picture can be freed unread.
    CAlphaBitmap logo;
    EXPECT_EXIT(logo.open("nothing", 4, 2), ::testing::ExitedWithCode(1),
                "CAlphaBitmap::load - Can't open nothing");
    writeRawImage(tree.root() + "/art/nopal.raw", {1, 2});
    EXPECT_EXIT(logo.open("nopal", 2, 1), ::testing::ExitedWithCode(1), "Can't open nopal");
    // The loop has removed logo.raw, so the zero width has to be refused before the missing
    // picture is noticed.
    EXPECT_EXIT(logo.open("logo", 0, 5), ::testing::ExitedWithCode(1),
                "CAlphaBitmap::allocate - Out of memory");
    writeLogo(tree.root(), false);
    logo.open("logo", 4, 2);
    logo.freeMemory();
    EXPECT_EQ(logo.palette, nullptr);
    logo.draw(0, 0, 0xFFFF); // freed: nothing to read or draw
    EXPECT_EQ(logo.pixels, nullptr);
}

TEST_F(Picture, ScreenshotsAreReadBackByImageTools) {
    if (commandOutput("command -v convert").empty()) GTEST_SKIP() << "ImageMagick is not installed";
    // 32 bits: a raw dump of RGB triples; the name's extension becomes ".RAW".
    fillRect(0, 0, 639, 479, 0);
    fillRect(1, 0, 1, 0, 251);
    fillRect(2, 0, 2, 0, 77);
    saveScreen("shot.pcx");
    EXPECT_FALSE(tree.exists("shot.pcx"));
    ASSERT_EQ(readHostFile(tree.root() + "/shot.RAW").size(), 640u * 480 * 3);
    std::string txt =
        commandOutput("convert -size 640x480 -depth 8 rgb:" + tree.root() + "/shot.RAW -crop 3x1+0+0 txt:-");
    EXPECT_NE(txt.find("1,0: (255,0,0)"), std::string::npos) << txt;
    std::vector<uint8_t> p = testPalette();
    char expected[64];
    // Index 77 has its colour at bytes 231 to 233, since 3 * 77 = 231.
    std::snprintf(expected, sizeof expected, "2,0: (%d,%d,%d)", p[231], p[232], p[233]);
    EXPECT_NE(txt.find(expected), std::string::npos) << txt;

    // 8 bits: a PCX picture with the palette.
    ASSERT_EQ(setScreenResolution(640, 480, 8), 1);
    // Row 0 runs through indices 0 to 255 and starts again, so columns 190 to 193 hold the values
    // around 192, where the encoding changes.
    for (int x = 0; x < 640; ++x) {
        gColor = static_cast<uint32_t>(x & 0xFF);
        putPixel(x, 0);
    }
    fillRect(0, 1, 639, 479, 251);
    saveScreen("shot8.pcx");
    EXPECT_EQ(commandOutput("identify -format '%w %h' " + tree.root() + "/shot8.pcx"), "640 480");
    // The crop's coordinates start again at 0, so screen column 190 is reported as 0.
    txt = commandOutput("convert " + tree.root() + "/shot8.pcx -crop 4x2+190+0 txt:-");
    for (int x = 190; x < 194; ++x) {
        std::snprintf(expected, sizeof expected, "%d,0: (%d,%d,%d)", x - 190, p[3 * x], p[3 * x + 1],
                      p[3 * x + 2]);
        EXPECT_NE(txt.find(expected), std::string::npos) << expected << "\n" << txt;
    }
    EXPECT_NE(txt.find("0,1: (255,0,0)"), std::string::npos) << txt;
    // Bytes of 192 and above are written as a run of one.
    std::string pcx = readHostFile(tree.root() + "/shot8.pcx");
    // The header takes 128 bytes and values 0 to 191 one byte each. Value 192 then needs two: the
    // count byte 192 + 1 = 193, followed by 192 itself.
    EXPECT_EQ(static_cast<uint8_t>(pcx[128 + 191]), 191);
    EXPECT_EQ(static_cast<uint8_t>(pcx[128 + 192]), 193);
    EXPECT_EQ(static_cast<uint8_t>(pcx[128 + 193]), 192);
    EXPECT_EQ(static_cast<uint8_t>(pcx[pcx.size() - 769]), 12);

    // A 640 x 240 display is saved with every row doubled.
    ASSERT_EQ(setScreenResolution(640, 240, 8), 1);
    fillRect(0, 239, 639, 239, 251);
    saveScreen("half.pcx");
    EXPECT_EQ(commandOutput("identify -format '%w %h' " + tree.root() + "/half.pcx"), "640 480");
    // Display row 239 becomes rows 478 and 479; the crop starts at 477, so they show up as rows 1
    // and 2.
    txt = commandOutput("convert " + tree.root() + "/half.pcx -crop 1x3+0+477 txt:-");
    EXPECT_NE(txt.find("0,1: (255,0,0)"), std::string::npos) << txt;
    EXPECT_NE(txt.find("0,2: (255,0,0)"), std::string::npos) << txt;
    EXPECT_EXIT(saveScreenRaw32("noext"), ::testing::ExitedWithCode(1), "saveScreenRaw32 - No ext found");
}

// One frame drawn with every kind of 2D drawing, presented headless and compared with a kept picture.
void drawScene() {
    clearFrameBuffer();
    fillRect(20, 20, 300, 200, 40);
    drawFramedRect(340, 20, 620, 200, 100, 248);
    gColor = 251;
    for (int i = 0; i < 10; ++i)
        drawLine(20 + i * 30, 220, 300 - i * 20, 460);
    // The far line ends run from x 0 to 880 with y at 0 or 700, all outside this window and partly
    // off the screen, so drawClippedLine must cut them.
    setClipWindow(340, 220, 620, 460);
    gColor = 2;
    for (int i = 0; i < 12; ++i)
        drawClippedLine(480, 340, 480 + (i - 6) * 80, i % 2 ? 0 : 700);
    setClipWindow(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1);
    drawString2D("The quick brown fox jumps over the lazy dog 0123456789", 24, 26);
    drawStringCenter2D("Centred \xC0\xC9\xD1\xF6\xE7", 160, 60);
    drawStringRight2D("Right edge", 296, 80);
    setTextColor2D(255);
    drawInkString2D("Ink text over the fill !?#@", 24, 100);
    resetTextColor2D();
    CAlphaBitmap logo;
    logo.load("logo", 4, 2);
    // Opacities are 0x3FFF, 0x7FFF, 0xBFFF and 0xFFFF; taking 1 off keeps the last within 16 bits.
    for (int i = 0; i < 4; ++i)
        logo.draw(360 + i * 40, 40, 0x4000u * (i + 1) - 1);
}

// The kept pictures are compressed PNG files; ImageMagick reads them back as RGB bytes.
std::string goldenRgb(const std::string& path) {
    // Errors are dropped, so a missing picture gives an empty string, which then counts as a
    // difference.
    return commandOutput("convert " + path + " -depth 8 rgb:- 2>/dev/null");
}

std::string frameRgb(const platform::PresentedFrame& frame) {
    std::string rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (uint32_t p : frame.pixels) {
        rgb.push_back(static_cast<char>((p >> 16) & 0xFF));
        rgb.push_back(static_cast<char>((p >> 8) & 0xFF));
        rgb.push_back(static_cast<char>(p & 0xFF));
    }
    return rgb;
}

TEST_F(Picture, GoldenFrames) {
    if (commandOutput("command -v convert").empty()) GTEST_SKIP() << "ImageMagick is not installed";
    writeLogo(tree.root(), true);
    struct Case {
        const char* name;
        int bits;
    } cases[] = {{"scene32", 32}, {"scene16", 16}, {"scene8", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setScreenResolution(640, 480, c.bits), 1);
        drawScene();
        flipScreen();
        platform::PresentedFrame frame;
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/" + c.name + ".png";
        std::string actual = std::string(MORVALE_BINARY_DIR) + "/" + c.name + "-actual.png";
        // Setting the environment variable replaces the kept picture first, so the comparison
        // below reads the new one.
        if (std::getenv("MORVALE_UPDATE_GOLDEN")) {
            platform::writePng(actual, frame.width, frame.height, frame.pixels.data());
            commandOutput("convert " + actual + " -define png:compression-level=9 PNG24:" + golden);
        }
        if (goldenRgb(golden) != frameRgb(frame)) {
            platform::writePng(actual, frame.width, frame.height, frame.pixels.data());
            ADD_FAILURE() << "frame differs from " << golden << "; see " << actual;
        }
    }
}

} // namespace
