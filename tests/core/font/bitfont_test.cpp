#include <cstring>
#include <string>

#include "core/font/vfont.h"
#include "tests/core/font/font_test_support.h"

namespace {

// Band of 9 rows under runs of 5, 7 and 4 marker pixels; the middle glyph's lowest painted row is
// the 6th, the last glyph is empty; a second band of 3 rows holds one glyph of width 2.
SFontPicture threeRunPicture() {
    return makeMarkerPicture(20, {{9, {5, 7, 4}, {9, 6, 0}}, {3, {2}, {2}}});
}

// 26 glyphs of width 5 and height 4 for 'a' .. 'z' (loaded with first character 'a').
SFontPicture letterPicture() {
    std::vector<int> widths(26, 5), heights(26, 4);
    return makeMarkerPicture(26 * 6, {{4, widths, heights}});
}

} // namespace

TEST_F(FontTest, GlyphsComeFromMarkerRuns) {
    CFontFrame frame(8, 8, 32);
    writeArt("three.raw", threeRunPicture());
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    EXPECT_EQ(font.bitmapCount(), 1);
    EXPECT_STREQ(font.bitmapName(0), "THREE.RAW");
    struct Expect {
        int c, width, height;
    };
    const Expect expected[] = {{33, 5, 9}, {34, 7, 6}, {35, 4, 0}, {36, 2, 2}, {37, 0, 0}, {' ', 8, 0}};
    for (const Expect& e : expected) {
        EXPECT_EQ(font.charWidth(e.c), e.width) << e.c;
        EXPECT_EQ(font.glyphHeight(e.c), e.height) << e.c;
    }
    EXPECT_TRUE(font.hasGlyph(35));
    EXPECT_FALSE(font.hasGlyph(37));
    EXPECT_FALSE(font.hasGlyph(' '));
    EXPECT_EQ(font.widestGlyph(), 7);
    EXPECT_EQ(font.tallestGlyph(), 9);
    EXPECT_EQ(font.lineHeight(), 9);
    // The first glyph's pixels start in the row below the marker row.
    EXPECT_EQ(font.glyphData(33)[0], 200);
}

TEST_F(FontTest, AddBitmapContinuesAtItsFirstCharacterAndLoadStartsAfresh) {
    CFontFrame frame(8, 8, 32);
    writeArt("three.raw", threeRunPicture());
    writeArt("letters.raw", letterPicture());
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    font.addBitmap("letters.raw", 156, 6, 'a');
    EXPECT_EQ(font.bitmapCount(), 2);
    EXPECT_EQ(font.glyphBitmap('a'), 1);
    EXPECT_EQ(font.glyphBitmap(34), 0);
    EXPECT_EQ(font.charWidth('z'), 5);
    font.loadRange("letters.raw", 156, 6, 'a', 'z', 0);
    EXPECT_EQ(font.bitmapCount(), 1);
    EXPECT_FALSE(font.hasGlyph(33));
}

TEST_F(FontTest, Metrics) {
    CFontFrame frame(64, 32, 32);
    writeArt("three.raw", threeRunPicture());
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    font.setYOffset(3, 34, 34);
    // Two characters: the widths plus two spacings drawn, one less measured.
    EXPECT_EQ(font.drawText("!\"", 0, 0, 5, kNoShadow), 5 + 7 + 2);
    EXPECT_EQ(font.textWidth("!\""), 5 + 7 + 1);
    EXPECT_EQ(font.textWidth("!\n!\"#"), 5 + 7 + 4 + 2);
    EXPECT_EQ(font.textWidth(""), 0);
    EXPECT_EQ(font.charCellHeight('"'), 6 + 3);
    EXPECT_EQ(font.charYOffset('"'), 3);
    EXPECT_EQ(font.textHeight("\""), 9);
    EXPECT_EQ(font.textHeight("!\n!"), 9 * 2 + 2);
    EXPECT_EQ(font.textHeight("#\n"), 9 * 2 + 2); // a final newline counts as a line
    EXPECT_EQ(font.textHeight(""), 0);
    for (int c : {-1, 256, 1000}) {
        EXPECT_EQ(font.charWidth(c), 0);
        EXPECT_EQ(font.charCellHeight(c), 0);
        EXPECT_EQ(font.drawGlyph(c, 0, 0, 5, kNoShadow), 0);
    }
    // Characters above 127 in a text are codes 128 .. 255, never negative.
    EXPECT_EQ(font.textWidth("\xE9"), 0);
    // Right, centred and in-between placement, from the measured width 13.
    EXPECT_EQ(font.printRight(40, 0, 5, kNoShadow, "!\""), 14);
    EXPECT_EQ(font.printCenteredBetween(0, 30, 0, 5, kNoShadow, "!\""), 14);
}

TEST_F(FontTest, WrapLineFlags) {
    CFontFrame frame(8, 8, 32);
    writeArt("letters.raw", letterPicture());
    CBitFont font;
    font.loadRange("letters.raw", 156, 6, 'a', 'z', 0);
    // Letters advance 6, the space 9.
    struct Case {
        const char* text;
        int bufferSize, width, flags;
        const char* before; // the buffer's text before the call (for append)
        int result, consumed;
        const char* line;
    };
    const Case cases[] = {
        {"  ab", 32, 100, 0, "", kWrapEndOfText, 4, "  ab"},
        {"  ab", 32, 100, kWrapSkipLeadingBlanks, "", kWrapEndOfText, 4, "ab"},
        {" \nab", 32, 100, kWrapSkipLeadingBlanks | kWrapStopAtNewline, "", kWrapNewline, 2, ""},
        {"ab\ncd", 32, 100, kWrapStopAtNewline, "", kWrapNewline, 3, "ab"},
        {"ab\ncd", 32, 100, 0, "", kWrapEndOfText, 5, "abcd"},
        {"a\rb", 32, 100, 0, "", kWrapEndOfText, 3, "ab"},
        {"abcd", 3, 100, 0, "", kWrapBufferFull, 0, ""},
        {"abcd", 3, 100, kWrapBackUpOnlyToBreak, "", kWrapBufferFull, 2, "ab"},
        {"abcd", 3, 100, kWrapNoBackUp, "", kWrapBufferFull, 2, "ab"},
        // "ab" is 11 wide; the space that overruns 12 is still added.
        {"ab cd", 32, 12, 0, "", kWrapTooWide, 3, "ab "},
        {"ab cd", 32, 12, kWrapCutTrailingBlanks, "", kWrapTooWide, 3, "ab"},
        {"ab  cd", 32, 12, kWrapSkipFollowingBlanks, "", kWrapTooWide, 4, "ab "},
        {"ab  \ncd", 32, 12, kWrapSkipFollowingBlanks | kWrapStopAtNewline, "", kWrapTooWide, 4, "ab "},
        // The last added character may pass the width; the word is taken back to the blank.
        {"ab cde", 32, 20, 0, "", kWrapTooWide, 3, "ab "},
        {"abcdef", 32, 12, kWrapBackUpOnlyToBreak, "", kWrapTooWide, 3, "abc"},
        {"ab", 32, 100, kWrapAppend, "xy", kWrapEndOfText, 2, "xyab"},
        {"ab  ", 32, 100, kWrapCutTrailingBlanks, "", kWrapEndOfText, 4, "ab"},
    };
    for (const Case& c : cases) {
        char line[64];
        std::strcpy(line, c.before);
        int consumed = -1;
        EXPECT_EQ(font.wrapLine(c.text, line, c.bufferSize, c.width, c.flags, &consumed), c.result) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
        EXPECT_STREQ(line, c.line) << c.text;
    }
}

TEST_F(FontTest, WrapText) {
    CFontFrame frame(8, 8, 32);
    writeArt("letters.raw", letterPicture());
    CBitFont font;
    font.loadRange("letters.raw", 156, 6, 'a', 'z', 0);
    struct Case {
        const char* text;
        int width, maxLines;
        std::vector<std::string> lines;
    };
    // "aa bb" measures 6 + 6 + 9 + 6 + 6 - 1 = 32.
    const Case cases[] = {
        {"aa bb cc", 32, 8, {"aa bb", "cc"}},
        {"aa bb cc", 31, 8, {"aa bb", "cc"}}, // the space after "aa bb" did not fit, but it is a blank
        {"aa bb cc", 25, 8, {"aa", "bb", "cc"}},
        {"aaaaaaaaaa", 20, 8, {"aaaa", "aaaa", "aa"}}, // no blank at all: the word is cut
        {"ab\n\ncd\n", 100, 8, {"ab", "", "cd"}},
        {"   ", 100, 8, {}},
        {"aa bb cc dd", 5, 2, {"aa", "bb"}},
    };
    for (const Case& c : cases) {
        char lines[8][16];
        const int used = font.wrapText(c.text, &lines[0][0], c.maxLines, 16, c.width);
        ASSERT_EQ(used, static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < used; ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << c.text << " line " << i;
    }
    char lines[2][16];
    EXPECT_EQ(font.wrapText(nullptr, &lines[0][0], 2, 16, 50), 0);
    // Indented wrap: lines after the first lose indent x space width.
    char indented[4][16];
    EXPECT_EQ(font.wrapIndented("aa bb cc dd", &indented[0][0], 4, 16, 32, 2, 0), 3);
    EXPECT_STREQ(indented[0], "aa bb");
    EXPECT_STREQ(indented[1], "cc");
    EXPECT_STREQ(indented[2], "dd");
    EXPECT_EQ(font.wrapIndented("aa bb cc dd", &indented[0][0], 4, 16, 32, 0, 0), 2);
    EXPECT_STREQ(indented[1], "cc dd");
}

// Every colour mode at every depth, for a solid (not blended) glyph of picture value 200.
TEST_F(FontTest, PixelsPerColourMode) {
    writeArt("three.raw", threeRunPicture());
    struct Case {
        int bitsPerPixel, colour;
        uint32_t expected;
    };
    // Palette entry i is (i, 255 - i, i / 2); the picture's entry 200 is (200, 200, 200).
    const Case cases[] = {
        {32, 7, 0x07F803},
        {32, kTextOwnColours, 0xC8C8C8},
        {32, kTextTrueColour, 0x102030},
        {32, kTextRawColour, 0xABCDEF},
        {16, 7, (7 / 8) << 11 | (248 / 4) << 5 | (3 / 8)},
        {16, kTextOwnColours, (200 / 8) << 11 | (200 / 4) << 5 | (200 / 8)},
        {16, kTextTrueColour, (0x10 / 8) << 11 | (0x20 / 4) << 5 | (0x30 / 8)},
        {16, kTextRawColour, 0xCDEF},
        {8, 7, 7},
        {8, kTextOwnColours, 200},
        {8, kTextTrueColour, 0},
        {8, kTextRawColour, 0xEF},
    };
    for (const Case& c : cases) {
        CFontFrame frame(16, 12, c.bitsPerPixel, 1);
        CBitFont font;
        font.load("three.raw", 20, 15, 0);
        CBitFont::setTrueColor(0x10, 0x20, 0x30);
        setRawTextColour(0xABCDEF);
        font.drawText("!", 2, 1, c.colour, kNoShadow);
        EXPECT_EQ(frame.at(2, 1), c.expected) << c.bitsPerPixel << " bits, colour " << c.colour;
        EXPECT_EQ(frame.at(6, 9), c.expected);
        EXPECT_EQ(frame.at(7, 9), 1u); // right of the glyph
        EXPECT_EQ(frame.countNot(1), 5 * 9);
    }
}

// A blended glyph mixes the colour into the screen by its coverage (the palette's red).
TEST_F(FontTest, BlendedGlyphsMixByCoverage) {
    writeArt("three.raw", threeRunPicture());
    CFontFrame frame(16, 12, 32, 0x204060);
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    font.setBlended(1);
    setRawTextColour(0xFFFFFF);
    font.drawText("!", 0, 0, kTextRawColour, kNoShadow);
    // Coverage 200 x 255 / 256 = 199: (199 x 255 + 56 x screen) / 256 per channel.
    const uint32_t r = (199 * 255 + 56 * 0x20) / 256, g = (199 * 255 + 56 * 0x40) / 256,
                   b = (199 * 255 + 56 * 0x60) / 256;
    EXPECT_EQ(frame.at(0, 0), r << 16 | g << 8 | b);
    EXPECT_EQ(frame.at(5, 0), 0x204060u);
}

TEST_F(FontTest, ShadowsAreDrawnFirstAtTheirOffset) {
    writeArt("three.raw", threeRunPicture());
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    {
        CFontFrame frame(20, 14, 8, 0);
        font.drawText("!", 2, 2, 9, 4);
        EXPECT_EQ(frame.at(2, 2), 9u);          // the text over its shadow
        EXPECT_EQ(frame.at(6 + 2, 2 + 1), 4u);  // the shadow's right column, offset (2, 1)
        EXPECT_EQ(frame.at(2 + 2, 10 + 1), 4u); // below the text
        EXPECT_EQ(frame.at(2, 11), 0u);
    }
    {
        CFontFrame frame(20, 14, 8, 0);
        font.drawText("!", 2, 2, 9, kNoShadow);
        EXPECT_EQ(frame.countNot(0), 5 * 9);
    }
}

TEST_F(FontTest, ClippingSkipsOrCutsGlyphs) {
    writeArt("three.raw", threeRunPicture());
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    CFontFrame frame(20, 12, 8, 0);
    setClipWindow(0, 0, 9, 11);
    // One pixel across the right edge: skipped, but the pen still advances.
    EXPECT_EQ(font.drawText("!", 6, 0, 9, kNoShadow), 6);
    EXPECT_EQ(frame.countNot(0), 0);
    font.setPartialClipping(1);
    font.drawText("!", 6, 0, 9, kNoShadow);
    EXPECT_EQ(frame.countNot(0), 4 * 9);
    EXPECT_EQ(frame.at(10, 0), 0u);
    // Cut at the left and top: the glyph's data starts further in.
    setClipWindow(2, 3, 19, 11);
    font.drawText("!", 0, 0, 11, kNoShadow);
    EXPECT_EQ(frame.at(2, 3), 11u);
    EXPECT_EQ(frame.at(1, 3), 0u);
    EXPECT_EQ(frame.at(2, 2), 0u);
    // Wholly outside, even far away: nothing.
    font.drawText("!!!!", -100000, -100000, 12, 12);
    font.drawText("!", 100000, 5, 12, kNoShadow);
    EXPECT_EQ(frame.at(2, 3), 11u);
}

TEST_F(FontTest, OverLongTextsAreCutSafely) {
    writeArt("three.raw", threeRunPicture());
    CFontFrame frame(64, 16, 32);
    CBitFont font;
    font.load("three.raw", 20, 15, 0);
    const std::string longText(10000, '!');
    EXPECT_EQ(font.printf(0, 0, 3, kNoShadow, "%s", longText.c_str()), (kFontFormatBufferSize - 1) * 6);
    EXPECT_EQ(font.textWidth(longText.c_str()), 10000 * 6 - 1);
    char line[8];
    int consumed = 0;
    EXPECT_EQ(font.wrapLine(longText.c_str(), line, sizeof line, 1 << 30, kWrapBackUpOnlyToBreak, &consumed),
              kWrapBufferFull);
    EXPECT_EQ(consumed, 7);
}

TEST_F(FontTest, BadPicturesAreRefused) {
    CFontFrame frame(8, 8, 32);
    SFontPicture blank = makeMarkerPicture(10, {{3, {2}, {2}}});
    std::fill(blank.pixels.begin(), blank.pixels.end(), 0);
    writeArt("blank.raw", blank);
    writeArt("three.raw", threeRunPicture());
    tree.write("art/nopal.raw", std::string(300, '\1'));
    // 224 single-pixel glyphs from character 33 pass 255.
    std::vector<int> widths(224, 1), heights(224, 1);
    writeArt("many.raw", makeMarkerPicture(448, {{1, widths, heights}}));
    struct Case {
        const char* name;
        int width, height;
        const char* message;
    };
    const Case cases[] = {
        {"blank.raw", 10, 5, "No character markers found in font file \\(blank.raw\\)."},
        {"three.raw", 20, 16, "Invalid font file size \\(three.raw\\)."},
        {"missing.raw", 20, 15, "Invalid font file size \\(missing.raw\\)."},
        {"three.raw", -20, 15, "Invalid font file size"},
        {"nopal.raw", 10, 10, "CBitFont::addBitmap - File not found : nopal.act"},
        {"many.raw", 448, 3, "Too many chars: fontfile many.raw, chars 256"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                CBitFont font;
                font.load(c.name, c.width, c.height, 0);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.name;
    EXPECT_EXIT(
        {
            CBitFont font;
            font.load("three.raw", 20, 15, 0);
            for (int i = 0; i < 4; ++i)
                font.addBitmap("three.raw", 20, 15, 40 + i * 5);
        },
        ::testing::ExitedWithCode(1), "Too many bitmaps");
}

// The glyph search over memory refuses without ending the program.
TEST_F(FontTest, GlyphSearchReportsErrors) {
    CBitFont font;
    char error[128] = {};
    const uint8_t empty[4] = {0, 0, 0, 0};
    EXPECT_EQ(font.findGlyphs(empty, 2, 2, 33, 0, "e.raw", error, sizeof error), 0);
    EXPECT_STREQ(error, "No character markers found in font file (e.raw).");
    EXPECT_EQ(font.findGlyphs(nullptr, 2, 2, 33, 0, "n.raw", error, sizeof error), 0);
    // A single marker row holds no glyph.
    const uint8_t oneRow[4] = {1, 1, 0, 0};
    EXPECT_EQ(font.findGlyphs(oneRow, 2, 2, 33, 0, "o.raw", error, sizeof error), 1);
    EXPECT_FALSE(font.hasGlyph(33));
}

TEST_F(FontTest, DescriptionFileLoadsThePicture) {
    CFontFrame frame(8, 8, 32);
    writeArt("three.raw", threeRunPicture());
    tree.write("art/three.fnt", "; picture\nthree.raw\n; size\n20,15\n; range\n32,255\n; background\n0\n"
                                "; space\n6\n; shadow\n3,2\n");
    tree.write("art/short.fnt", "; picture\nthree.raw\n; size\n");
    CBitFont font;
    font.loadDescription("short.fnt");
    EXPECT_EQ(font.bitmapCount(), 0);
    font.loadDescription("missing.fnt");
    EXPECT_EQ(font.bitmapCount(), 0);
    font.loadDescription("three.fnt");
    EXPECT_EQ(font.bitmapCount(), 1);
    EXPECT_EQ(font.charWidth(33), 5);
    EXPECT_EQ(font.charWidth(' '), 6);
    EXPECT_EQ(font.shadowOffsetX(), 3);
    EXPECT_EQ(font.shadowOffsetY(), 2);
    EXPECT_STREQ(font.descriptionName(), "THREE.FNT");
}
