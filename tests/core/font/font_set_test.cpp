/*
 * Tests the global fonts that initFonts builds and the way text travels from a bitmap font to the
 * CTextFont set as its substitute. FontSetTest first writes the font pictures that initFonts
 * reads, and afterwards frees the fonts and resets the two OS font globals. The tests that draw
 * set up a CFontFrame first, then read its pixels back. A recording substitute shows which calls a
 * bitmap font or the text queue makes, without rendering anything.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core/font/font_set.h"
#include "core/font/os_font.h"
#include "core/font/vfont.h"
#include "platform/truetype.h"
#include "support/message/message.h"
#include "tests/core/font/font_test_support.h"

namespace {

// Records what a bitmap font hands over; answers -1 (draw it yourself) for texts starting with '#'.
class CRecordingFont : public CTextFont {
  public:
    struct Call {
        std::string text;
        int x, y, colour, shadow;
    };
    // The text is copied into the record, so it can be compared after the caller's buffer has
    // changed. An empty text has the terminator as its first character and answers 0.
    int drawString(const char* text, int x, int y, int colour, int shadow) override {
        calls.push_back({text, x, y, colour, shadow});
        return text[0] == '#' ? -1 : 0;
    }
    // Counts a newline like any other character, so a result of 30 for two lines shows that they
    // were measured separately.
    int stringWidth(const char* text) override { return 10 * static_cast<int>(std::strlen(text)); }
    // Differs from the 9-row glyphs used below, which reveals whether the substitute or the bitmap
    // font supplied a height.
    int stringHeight(const char*) override { return 17; }
    std::vector<Call> calls;
};

class FontSetTest : public FontTest {
  protected:
    // The base set-up runs before the temporary tree is used. A failed write stops here with the
    // writer's error text.
    void SetUp() override {
        FontTest::SetUp();
        std::string error;
        ASSERT_TRUE(writeFontSet(tree.root() + "/art", &error)) << error;
    }
    // These globals outlive a test, so a flag or face name left set would change the fonts that
    // the next initFonts makes.
    void TearDown() override {
        freeFonts();
        gUseOSFonts = 0;
        gOSFontName[0] = 0;
    }
};

} // namespace

TEST_F(FontSetTest, SevenFontsWithTheirSettings) {
    CFontFrame frame(8, 8, 32);
    initFonts();
    struct Expect {
        CBitFont* font;
        const char* picture;
        int background, blended, space, ascii, upper, lower, shadowX, shadowY;
    };
    // The columns ascii, upper and lower are the vertical offsets probed below with 'A', 0xC9 and
    // 0xE9. The sign 0xA9 must stay at 0 in all fonts, which shows that the accented letters'
    // offset does not cover the whole upper half.
    const Expect expected[] = {
        {gMediumFont, "MORFONT.RAW", 0, 1, 8, 3, 1, 0, 2, 1},
        {gTinyFont, "MORSMALL.RAW", 0, 1, 5, 2, 0, 0, 2, 1},
        {gThemeFont, "MENUFONT.RAW", 0, 1, 8, 3, 0, 1, 2, 1},
        {gDebugFont, "FNTE_PFD.RAW", 0, 1, 4, 3, 0, 0, 1, 1},
        {gConsoleFont, "FNTE_F.RAW", 255, 0, 4, 3, 0, 0, 1, 1},
        {gMicroFont, "MICRO.RAW", 0, 1, 4, 1, 0, 0, 1, 1},
        {gHandFont, "DOCHAND.RAW", 0, 1, 8, 3, 0, 1, 2, 1},
    };
    for (const Expect& e : expected) {
        ASSERT_NE(e.font, nullptr) << e.picture;
        EXPECT_STREQ(e.font->bitmapName(0), e.picture);
        EXPECT_EQ(e.font->background(), e.background) << e.picture;
        EXPECT_EQ(e.font->blended(), e.blended) << e.picture;
        EXPECT_EQ(e.font->charWidth(' '), e.space) << e.picture;
        EXPECT_EQ(e.font->charYOffset('A'), e.ascii) << e.picture;
        EXPECT_EQ(e.font->charYOffset(0xC9), e.upper) << e.picture;
        EXPECT_EQ(e.font->charYOffset(0xE9), e.lower) << e.picture;
        EXPECT_EQ(e.font->charYOffset(0xA9), 0) << e.picture;
        EXPECT_EQ(e.font->shadowOffsetX(), e.shadowX) << e.picture;
        EXPECT_EQ(e.font->shadowOffsetY(), e.shadowY) << e.picture;
        EXPECT_EQ(e.font->partialClipping(), 1) << e.picture;
        EXPECT_EQ(e.font->osFont(), 0) << e.picture;
        // The demo pictures give every character from '!' to 255 a glyph.
        EXPECT_TRUE(e.font->hasGlyph('!') && e.font->hasGlyph('~') && e.font->hasGlyph(255)) << e.picture;
        EXPECT_GT(e.font->textWidth("Wide"), e.font->textWidth("ill")) << e.picture;
    }
    // Two names share one font object, so freeing must clear both without deleting it twice.
    EXPECT_EQ(gEdFont, gDebugFont);
    EXPECT_EQ(gMediumOSFont, nullptr);
    EXPECT_EQ(gDebugOSFont, nullptr);
    freeFonts();
    for (CBitFont* font :
         {gMediumFont, gTinyFont, gThemeFont, gDebugFont, gConsoleFont, gMicroFont, gHandFont, gEdFont})
        EXPECT_EQ(font, nullptr);
    freeFonts(); // twice is harmless
}

TEST_F(FontSetTest, OSFontFlagGivesFourSubstitutes) {
    CFontFrame frame(320, 40, 32);
    gUseOSFonts = 1;
    std::strcpy(gOSFontName, "No Such Face");
    initFonts();
    const std::pair<CBitFont*, CWinFont*> pairs[] = {{gMediumFont, gMediumOSFont},
                                                     {gThemeFont, gThemeOSFont},
                                                     {gTinyFont, gTinyOSFont},
                                                     {gDebugFont, gDebugOSFont}};
    for (const auto& [bitmapFont, osFont] : pairs) {
        ASSERT_NE(osFont, nullptr);
        EXPECT_TRUE(osFont->hasFace()); // an unknown face falls back to an installed one
        EXPECT_EQ(bitmapFont->osFont(), 1);
        EXPECT_EQ(bitmapFont->substitute(), osFont);
    }
    EXPECT_EQ(gConsoleFont->osFont(), 0);
    // The Medium OS font adds two rows above and two below the TrueType cell.
    platform::TrueTypeFont* face = platform::openTrueTypeFont("No Such Face", 14);
    platform::TextSize cell;
    platform::measureTrueTypeText(face, "Hello", cell);
    EXPECT_EQ(gMediumFont->textHeight("Hello"), cell.height + 4);
    // The width is that of the widest line, here "Hello", not the sum of both.
    EXPECT_EQ(gMediumFont->textWidth("Hello\nHi"), cell.width);
    // Drawn two rows lower than the cell: the first painted row is the cell's first ink row + 2.
    platform::TextImage image;
    platform::renderTrueTypeText(face, "Hello", false, image);
    platform::closeTrueTypeFont(face);
    // Finds the first row with any coverage, because a cell can have blank rows above its letters.
    int firstInkRow = -1;
    for (int y = 0; y < image.height && firstInkRow < 0; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.coverage[y * image.width + x]) {
                firstInkRow = y;
                break;
            }
    ASSERT_GE(firstInkRow, 0);
    gMediumFont->drawText("Hello", 10, 5, 250, 0);
    int firstPaintedRow = -1;
    for (int y = 0; y < frame.height() && firstPaintedRow < 0; ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.at(x, y) != 0) {
                firstPaintedRow = y;
                break;
            }
    EXPECT_EQ(firstPaintedRow, 5 + 2 + firstInkRow);
}

// OS-font text keeps only the glyphs: the key colour around them never reaches the screen.
TEST_F(FontTest, OSFontTextWithItsKeyRemoved) {
    for (int bitsPerPixel : {32, 16}) {
        // The fill 0x1234 fits in 16 bits, so the same value marks untouched pixels at both
        // depths.
        CFontFrame frame(200, 40, bitsPerPixel, 0x1234);
        CWinFont font("DejaVu Sans", 14, 0, 0);
        const int width = font.stringWidth("Hello"), height = font.stringHeight("Hello");
        EXPECT_EQ(font.drawString("Hello", 5, 3, 250, 0), 0);
        // Palette entry 250 is (250, 5, 125), giving 0xFA057D at 32 bits. At 16 bits the channels
        // shrink to 31, 1 and 15, giving 0xF82F.
        const uint32_t colour =
            bitsPerPixel == 32 ? (250u << 16 | 5u << 8 | 125u) : ((250 / 8) << 11 | (5 / 4) << 5 | 125 / 8);
        int painted = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const uint32_t p = frame.at(x, y);
                if (p == 0x1234) continue;
                ++painted;
                EXPECT_EQ(p, colour);
                EXPECT_TRUE(x >= 5 && x < 5 + width && y >= 3 && y < 3 + height) << x << "," << y;
            }
        EXPECT_GT(painted, 30);
        // A filled text box would paint width x height pixels, so staying under half of that shows
        // the surroundings were left out.
        EXPECT_LT(painted, width * height / 2);
        ASSERT_NE(font.bitmapPixels(), nullptr);
        EXPECT_EQ(font.bitmapWidth(), 200);
        EXPECT_EQ(font.bitmapHeight(), 100);
    }
}

TEST_F(FontTest, OSFontTextIsCutAtTheScreenEdges) {
    CFontFrame frame(40, 20, 32, 7);
    CWinFont font("DejaVu Sans", 14, 2, 2);
    font.drawString("Hello world", 30, 10, 250, 0);
    // Lies above the screen; a pixel of it appearing near the left edge would fail the x check
    // below.
    font.drawString("Hello world", -5, -30, 250, 0);
    int painted = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.at(x, y) != 7) {
                ++painted;
                EXPECT_GE(x, 30); // nothing wrapped into the next row's start
                // The text starts at row 10 and the font adds 2 rows above it.
                EXPECT_GE(y, 12);
            }
    EXPECT_GT(painted, 0);
    // A face that cannot be made measures 0 and draws nothing.
    CWinFont none("DejaVu Sans", 0, 2, 2);
    EXPECT_FALSE(none.hasFace());
    EXPECT_EQ(none.stringWidth("Hello"), 0);
    EXPECT_EQ(none.stringHeight("Hello"), 0);
    none.drawString("Hello", 0, 0, 250, 0);
    EXPECT_EQ(none.bitmapPixels(), nullptr);
}

TEST_F(FontTest, QueueKeepsAHundredStrings) {
    CRecordingFont font;
    for (int i = 0; i < 101; ++i)
        EXPECT_EQ(font.queueString(std::to_string(i).c_str(), i, i + 1, 5, -1), 0);
    // The 101st string is dropped although queueString still answered 0; the first hundred stay.
    EXPECT_EQ(font.queuedCount(), kTextQueueSize);
    const std::string longText(1000, 'x');
    CRecordingFont other;
    other.queueString(longText.c_str(), 0, 0, 0, 0);
    // A long text is cut to 255 characters rather than refused.
    EXPECT_EQ(std::strlen(other.queuedString(0)), 255u);
    font.flushQueue();
    ASSERT_EQ(font.calls.size(), 100u);
    // Flushing draws in the order of queueing, with positions unchanged.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(font.calls[i].text, std::to_string(i));
        EXPECT_EQ(font.calls[i].x, i);
        EXPECT_EQ(font.calls[i].y, i + 1);
    }
    EXPECT_EQ(font.queuedCount(), 0);
    EXPECT_EQ(font.queryChar('a'), 0);
}

// A bitmap font with a substitute hands each line over; -1 brings the glyphs back for that line.
TEST_F(FontTest, SubstituteDrawsLineByLine) {
    CFontFrame frame(64, 40, 8, 0);
    writeArt("three.raw", makeMarkerPicture(20, {{9, {5, 7, 4}, {9, 6, 0}}}));
    CBitFont font;
    // The 11 rows are 9 glyph rows, the marker row and one more; another size would be refused as
    // invalid.
    font.load("three.raw", 20, 11, 0);
    CRecordingFont os;
    font.setSubstitute(&os);
    // The substitute takes "ab" and declines "#!". Since '#' is an empty glyph here, the ink found
    // below comes from '!' and its shadow.
    font.drawText("ab\n#!", 3, 4, 9, 2);
    ASSERT_EQ(os.calls.size(), 2u);
    EXPECT_EQ(os.calls[0].text, "ab");
    EXPECT_EQ(os.calls[1].text, "#!");
    // The second line starts at 4 + 9 + 2 = 15: the step uses the bitmap font's line height and
    // spacing, not the substitute's 17.
    EXPECT_EQ(os.calls[1].y, 4 + 9 + 2);
    EXPECT_EQ(os.calls[1].shadow, 2);
    EXPECT_NE(frame.countNot(0), 0); // the second line was drawn with glyphs
    // The wider line has 3 characters, 3 x 10 = 30; the whole string in one call would give 60.
    EXPECT_EQ(font.textWidth("abc\nab"), 30);
    EXPECT_EQ(font.textHeight("abc"), 17);
    // One line takes the substitute's height, but several lines are counted in bitmap line
    // heights: 9 + 2 + 9 = 20.
    EXPECT_EQ(font.textHeight("a\nb"), 9 * 2 + 2);
    EXPECT_EQ(font.querySubstituteChar('a'), 0);
    font.setSubstitute(nullptr);
    // With the substitute detached the glyph's own width counts again, 5 instead of 10.
    EXPECT_EQ(font.textWidth("!"), 5);
}

// Uses the plain FontTest, so no font set is written and the first picture is already missing. The
// exit happens in a child process, which keeps the test run alive.
TEST_F(FontTest, MissingFontPictureIsFatal) {
    EXPECT_EXIT(
        {
            CFontFrame frame(8, 8, 32);
            initFonts();
        },
        ::testing::ExitedWithCode(1), "Invalid font file size \\(morfont.raw\\).");
}
