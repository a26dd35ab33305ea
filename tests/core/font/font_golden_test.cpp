// End to end: the seven demo fonts and an OS font drawn into the headless display's frame, presented,
// read back and compared with a golden picture: the bitmap fonts pixel for pixel, the OS font's lines by
// their ink (where it lies and how much of it), so an update of the system's font renderer or fonts does
// not count as a fault. MORVALE_UPDATE_GOLDEN=1 rewrites the golden file; a mismatch leaves
// fonts-actual.png in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/font/font_set.h"
#include "core/font/os_font.h"
#include "core/font/vfont.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "platform/display.h"
#include "platform/png.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/font_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// A grey ramp with a few colours: 1 dark blue, 2 gold, 3 light blue, 4 red, 255 white.
std::string demoPalette() {
    std::string act(768, '\0');
    for (int i = 0; i < 256; ++i)
        act[i * 3] = act[i * 3 + 1] = act[i * 3 + 2] = static_cast<char>(i);
    const unsigned char colours[][3] = {{24, 32, 72}, {255, 200, 64}, {140, 200, 255}, {220, 40, 40}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            act[(i + 1) * 3 + k] = static_cast<char>(colours[i][k]);
    return act;
}

// Where a band of rows holds pixels other than the background's, and how many.
struct SInk {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
SInk inkOf(const std::vector<uint8_t>& rgb, int width, int top, int bottom) {
    SInk ink;
    const uint8_t* background = &rgb[0]; // the top left corner is background
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            if (p[0] == background[0] && p[1] == background[1] && p[2] == background[2]) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    return ink;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FontGolden, SevenFontsAndAnOSFont) {
    setenv("MORVALE_HEADLESS", "1", 0);
    installFileHooks();
    CTempTree tree;
    std::string error;
    ASSERT_TRUE(writeFontSet(tree.root() + "/art", &error)) << error;
    tree.write("art/vga.act", demoPalette());
    init2D();
    ASSERT_EQ(FrameBuffer.width, 640);
    initFonts();

    fillRect(0, 0, 639, 479, 1);
    struct Line {
        CBitFont* font;
        const char* text;
        int colour, shadow;
    };
    const Line lines[] = {
        {gThemeFont, "Theme: The Lantern Keeper's Return", 2, 0},
        {gMediumFont, "Medium: The quick brown fox jumps over the lazy dog. 0123456789", 255, 0},
        {gMediumFont,
         "Medium: Caf\xE9 d\xE9j\xE0 vu, \xC9T\xC9, Stra\xDF"
         "e, \xC5ngstr\xF6m, na\xEFve",
         3, -1},
        {gTinyFont, "Tiny: Sphinx of black quartz, judge my vow! (#42) [ok] {yes}", 255, 0},
        {gDebugFont, "Debug: FR: 29.97, AVG: 30.01, PC: 1234", 2, -1},
        {gConsoleFont, "Console: > load mission01.msn", kTextOwnColours, -1},
        {gMicroFont, "Micro: tiny print for the field notes margin", 255, -1},
        {gHandFont, "Hand: Day three. The door would not open.", 255, 0},
    };
    int y = 8;
    for (const Line& line : lines) {
        line.font->drawText(line.text, 12, y, line.colour, line.shadow);
        y += line.font->textHeight(line.text) + 8;
    }
    // Wrapped text in the hand font, right-aligned and centred text, and the true colour.
    char wrapped[6][80];
    const int count =
        gHandFont->wrapText("The ink has run where the rain came through the roof, but the map is "
                            "still there, drawn in a careful hand.",
                            &wrapped[0][0], 6, 80, 300);
    for (int i = 0; i < count; ++i)
        gHandFont->drawText(wrapped[i], 12, y + i * (gHandFont->lineHeight() + gHandFont->lineSpacing()), 255,
                            -1);
    CBitFont::setTrueColor(255, 128, 0);
    gMediumFont->printRight(627, y, kTextTrueColour, 0, "right-aligned");
    gMediumFont->printCentered(470, y + 30, 4, 0, "centred");
    y += count * (gHandFont->lineHeight() + gHandFont->lineSpacing()) + 12;

    const int osTop = y; // the OS font's two lines from here
    CWinFont osFont("DejaVu Sans", 14, 2, 2);
    osFont.drawString("OS font: DejaVu Sans through FreeType, magenta key removed", 12, y, 255, 0);
    CWinFont osLarge("DejaVu Sans Bold", 18, 0, 0);
    osLarge.drawString("Na\xEFve caf\xE9 \x80 12", 12, y + 24, 2, 0);

    flipScreen();
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    ASSERT_EQ(frame.width, 640);
    freeFonts();
    shutdown2D();

    const std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/fonts.png";
    const std::string actual = std::string(MORVALE_BINARY_DIR) + "/fonts-actual.png";
    if (std::getenv("MORVALE_UPDATE_GOLDEN")) {
        // Written plainly, then recompressed by ImageMagick to keep the file small.
        ASSERT_TRUE(platform::writePng(golden, frame.width, frame.height, frame.pixels.data()));
        ASSERT_EQ(std::system(
                      ("convert '" + golden + "' -define png:compression-level=9 '" + golden + "'").c_str()),
                  0);
        return;
    }
    // ImageMagick decodes the golden picture into packed RGB bytes.
    const std::string rgb = tree.root() + "/golden.rgb";
    ASSERT_EQ(std::system(("convert '" + golden + "' -depth 8 'rgb:" + rgb + "'").c_str()), 0) << golden;
    const std::vector<uint8_t> expected = readFile(rgb);
    std::vector<uint8_t> got;
    for (uint32_t pixel : frame.pixels) {
        got.push_back(static_cast<uint8_t>(pixel >> 16));
        got.push_back(static_cast<uint8_t>(pixel >> 8));
        got.push_back(static_cast<uint8_t>(pixel));
    }
    ASSERT_EQ(expected.size(), got.size());
    const size_t bitmapBytes = static_cast<size_t>(osTop) * frame.width * 3;
    bool same = std::equal(expected.begin(), expected.begin() + bitmapBytes, got.begin());
    EXPECT_TRUE(same) << "the bitmap fonts differ from " << golden;
    const int bands[][2] = {{osTop, osTop + 24}, {osTop + 24, frame.height}};
    for (const auto& band : bands) {
        const SInk want = inkOf(expected, frame.width, band[0], band[1]);
        const SInk have = inkOf(got, frame.width, band[0], band[1]);
        ASSERT_GT(want.count, 0);
        // Another renderer version may move a glyph edge by a pixel or two and widen a line a little.
        const bool alike = std::abs(have.left - want.left) <= 3 && std::abs(have.top - want.top) <= 4 &&
                           std::abs(have.bottom - want.bottom) <= 4 &&
                           std::abs(have.right - want.right) <= (want.right - want.left) / 8 &&
                           std::abs(have.count - want.count) <= want.count / 4;
        EXPECT_TRUE(alike) << "OS font rows " << band[0] << ".." << band[1] << ": ink " << have.left << ","
                           << have.top << "-" << have.right << "," << have.bottom << " (" << have.count
                           << " pixels), golden " << want.left << "," << want.top << "-" << want.right << ","
                           << want.bottom << " (" << want.count << ")";
        same = same && alike;
    }
    if (!same) platform::writePng(actual, frame.width, frame.height, frame.pixels.data());
}
