/*
 * Checks the TrueType text functions from finding a font file by face name, through measuring and
 * rendering a string, to painting it into a 32-bit bitmap. The tests tie these stages together: a
 * rendered image must have the size that measuring gave, and drawing must stay within the size it
 * reports. They expect the DejaVu Sans files to be installed, since names, fallback and glyph
 * shapes are all checked on that family.
 */
#include "platform/truetype.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The length test comes first because the subtraction is unsigned and would wrap for a text
// shorter than the tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Lets unique_ptr close the font on every way out of a test, a failed ASSERT included. It is not
// called for a null pointer, so closing null has its own check below.
struct FontCloser {
    void operator()(platform::TrueTypeFont* font) const { platform::closeTrueTypeFont(font); }
};
using FontPtr = std::unique_ptr<platform::TrueTypeFont, FontCloser>;

// Counts every nonzero pixel as one, however faint, so it measures covered area and not darkness.
int countInk(const platform::TextImage& image) {
    int count = 0;
    for (uint8_t value : image.coverage)
        count += value != 0;
    return count;
}

} // namespace

TEST(TrueType, FaceNamesMapToInstalledFilesWithTheFallback) {
    struct Case {
        const char* name;
        const char* file;
    };
    // The leading slash makes the whole file name match, not just its end. Letter case does not
    // matter, and unknown, empty and null names all give the regular face.
    const Case cases[] = {
        {"DejaVu Sans", "/DejaVuSans.ttf"},
        {"dejavu sans MONO", "/DejaVuSansMono.ttf"},
        {"No Such Face 123", "/DejaVuSans.ttf"},
        {"DejaVu Sans Bold", "/DejaVuSans-Bold.ttf"},
        {"", "/DejaVuSans.ttf"},
        {nullptr, "/DejaVuSans.ttf"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(endsWith(platform::findTrueTypeFile(c.name), c.file))
            << (c.name ? c.name : "(null)") << " -> " << platform::findTrueTypeFile(c.name);
}

TEST(TrueType, RefusesBadHeightsAndMissingFonts) {
    EXPECT_EQ(platform::openTrueTypeFont("DejaVu Sans", 0), nullptr);
    EXPECT_EQ(platform::openTrueTypeFont("DejaVu Sans", 1001), nullptr);
    // Starts at 5 so that the width of 0 below proves the failed call cleared it.
    platform::TextSize size{5, 5};
    EXPECT_FALSE(platform::measureTrueTypeText(nullptr, "x", size));
    EXPECT_EQ(size.width, 0);
    platform::TextImage image;
    EXPECT_FALSE(platform::renderTrueTypeText(nullptr, "x", true, image));
    uint32_t pixel = 7;
    EXPECT_FALSE(platform::drawTrueTypeText(nullptr, "x", 0, 0, &pixel, 1, 1, 1));
    EXPECT_EQ(pixel, 7u);
    platform::closeTrueTypeFont(nullptr);
}

TEST(TrueType, MeasuresTheCell) {
    FontPtr font(platform::openTrueTypeFont("DejaVu Sans", 14));
    ASSERT_TRUE(font);
    EXPECT_TRUE(endsWith(platform::trueTypeFontPath(font.get()), "/DejaVuSans.ttf"));
    platform::TextSize empty, narrow, wide, both;
    ASSERT_TRUE(platform::measureTrueTypeText(font.get(), "", empty));
    ASSERT_TRUE(platform::measureTrueTypeText(font.get(), "ii", narrow));
    ASSERT_TRUE(platform::measureTrueTypeText(font.get(), "WW", wide));
    ASSERT_TRUE(platform::measureTrueTypeText(font.get(), "iiWW", both));
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 14); // ascent and descent together exceed the em
    EXPECT_LT(empty.height, 24);
    EXPECT_GT(wide.width, narrow.width);
    // Exact equality holds only while widths add up with no adjustment where the "i" meets the
    // "W".
    EXPECT_EQ(both.width, narrow.width + wide.width);
    // The height belongs to the font, not the text: even the empty string has the full cell.
    EXPECT_EQ(both.height, empty.height);
}

// The monochrome image holds only 0 and 255 and matches the measured cell; the smooth image has
// intermediate values; the code page's upper half gives other glyphs than plain letters.
TEST(TrueType, RendersMonochromeAndSmoothImages) {
    FontPtr font(platform::openTrueTypeFont("DejaVu Sans", 20));
    ASSERT_TRUE(font);
    platform::TextImage mono, smooth, accented, plain;
    ASSERT_TRUE(platform::renderTrueTypeText(font.get(), "Ag", false, mono));
    ASSERT_TRUE(platform::renderTrueTypeText(font.get(), "Ag", true, smooth));
    platform::TextSize size;
    platform::measureTrueTypeText(font.get(), "Ag", size);
    EXPECT_EQ(mono.width, size.width);
    EXPECT_EQ(mono.height, size.height);
    // One byte for each pixel and no padding between rows, which is what the index y * width + x
    // below relies on.
    EXPECT_EQ(mono.coverage.size(), static_cast<size_t>(mono.width * mono.height));
    EXPECT_GT(countInk(mono), 20);
    bool onlyExtremes = true, hasMiddle = false;
    for (uint8_t v : mono.coverage)
        onlyExtremes &= v == 0 || v == 255;
    for (uint8_t v : smooth.coverage)
        hasMiddle |= v > 0 && v < 255;
    EXPECT_TRUE(onlyExtremes);
    EXPECT_TRUE(hasMiddle);
    // The "g" descends below the baseline, the "A" does not.
    bool inkBelowBaseline = false;
    // Starting one row past the ascent keeps out the row at the baseline, so an "A" that just
    // touches it cannot pass for the descender.
    for (int y = mono.ascent + 1; y < mono.height; ++y)
        for (int x = 0; x < mono.width; ++x)
            inkBelowBaseline |= mono.coverage[y * mono.width + x] != 0;
    EXPECT_TRUE(inkBelowBaseline);
    ASSERT_TRUE(platform::renderTrueTypeText(font.get(), "\xE9", false, accented)); // e acute
    ASSERT_TRUE(platform::renderTrueTypeText(font.get(), "e", false, plain));
    EXPECT_GT(countInk(accented), countInk(plain));
}

// Drawing paints the cell with ink and background only, leaves the rest of the bitmap alone and is
// cut to a bitmap smaller than the cell.
TEST(TrueType, DrawsTheCellIntoA32BitBitmap) {
    FontPtr font(platform::openTrueTypeFont("DejaVu Sans", 14));
    ASSERT_TRUE(font);
    // The pitch counts pixels, not bytes: each row has 120 usable pixels and 8 of padding, and the
    // loop below runs to 128 to see that the padding is left alone.
    constexpr int kWidth = 120, kHeight = 30, kPitch = 128;
    constexpr uint32_t kInk = 0x000000, kKey = 0xFF00FF, kUntouched = 0x123456;
    std::vector<uint32_t> bitmap(kPitch * kHeight, kUntouched);
    platform::TextSize size;
    ASSERT_TRUE(platform::drawTrueTypeText(font.get(), "Hello", kInk, kKey, bitmap.data(), kWidth, kHeight,
                                           kPitch, &size));
    // Both bounds keep the loop meaningful: there must be a cell to look at and untouched columns
    // to its right.
    ASSERT_GT(size.width, 0);
    ASSERT_LT(size.width, kWidth);
    int ink = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kPitch; ++x) {
            uint32_t p = bitmap[y * kPitch + x];
            if (x < size.width && y < size.height) {
                EXPECT_TRUE(p == kInk || p == kKey);
                ink += p == kInk;
            } else {
                EXPECT_EQ(p, kUntouched) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 20);

    // Rows are 6 pixels apart but only 5 wide, so indexes 5, 11, 17 and 23 are padding that the
    // cut-off text must not reach.
    std::vector<uint32_t> small(6 * 4, kUntouched);
    ASSERT_TRUE(platform::drawTrueTypeText(font.get(), "Hello world", kInk, kKey, small.data(), 5, 4, 6));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(small[y * 6 + 5], kUntouched);
    EXPECT_FALSE(
        platform::drawTrueTypeText(font.get(), "x", kInk, kKey, small.data(), 5, 4, 4)); // pitch < width
}
