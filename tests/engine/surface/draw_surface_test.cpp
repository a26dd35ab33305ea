/*
 * Draws through CDrawSurface into an in-memory frame and checks the pixels that come out. A
 * surface is never handed the frame: constructing a CFontFrame makes it the screen that surfaces
 * are cut to and paint on, so it must come before the surface. Colour, font and dash length are
 * static and shared by all surfaces, so a value set in one block still holds in the next. Most
 * tests count painted pixels or collect them with painted() to compare shapes.
 */
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/surface/drawsurf.h"
#include "engine/surface/pkbitmap.h"
#include "core/font/vfont.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "tests/core/font/font_test_support.h"

namespace {

class DrawSurfaceTest : public FontTest {
  protected:
    // The font is held by pointer and a test may set one that lives on its own stack, so the
    // static pointer is cleared before another test can draw with it.
    void TearDown() override { CDrawSurface::setFont(nullptr); }
};

// The set is ordered by x and then y, so for a rectangle the first element is the top left corner
// and the last is the bottom right one.
std::set<std::pair<int, int>> painted(const CFontFrame& frame, uint32_t background) {
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.at(x, y) != background) points.insert({x, y});
    return points;
}

} // namespace

TEST_F(DrawSurfaceTest, ChildSurfacesAreCutToTheirParentAndTheScreen) {
    CFontFrame frame(200, 150, 8);
    CDrawSurface parent(100, 100, 50, 50, nullptr);
    // The origin is relative to the parent and may lie outside it: 100 - 10 = 90. The child's own
    // right edge is 90 + 30 - 1 = 119, and only the left and top are cut, to 100, which leaves 20
    // x 20 pixels.
    CDrawSurface child(-10, -10, 30, 30, &parent);
    EXPECT_EQ(child.originX(), 90);
    EXPECT_EQ(child.originY(), 90);
    EXPECT_EQ(child.clipLeft(), 100);
    EXPECT_EQ(child.clipTop(), 100);
    EXPECT_EQ(child.clipRight(), 119);
    EXPECT_EQ(child.clipBottom(), 119);
    // Without a parent the screen is the limit: 180 + 50 - 1 = 229 is cut to 199, and 140 + 50 - 1
    // = 189 to 149.
    CDrawSurface edge(180, 140, 50, 50, nullptr);
    EXPECT_EQ(edge.clipRight(), 199);
    EXPECT_EQ(edge.clipBottom(), 149);
    CDrawSurface::setColor(9);
    child.fill();
    EXPECT_EQ(frame.countNot(0), 20 * 20);
    EXPECT_EQ(frame.at(100, 100), 9u);
    EXPECT_EQ(frame.at(99, 100), 0u);
}

TEST_F(DrawSurfaceTest, DarkeningHalvesChannelsAbove8Bits) {
    struct Case {
        int bitsPerPixel;
        uint32_t before, after;
    };
    // Each channel is halved on its own and rounded down: 0x80, 0xFF, 0x41 become 0x40, 0x7F,
    // 0x20, and in 5-6-5 form 31, 63, 31 become 15, 31, 15. A bit must not slip from one channel
    // into its neighbour. An 8-bit pixel is a palette index, so it stays as it is.
    const Case cases[] = {{32, 0x80FF41, 0x407F20}, {16, 0xFFFF, (15 << 11) | (31 << 5) | 15}, {8, 77, 77}};
    for (const Case& c : cases) {
        CFontFrame frame(12, 8, c.bitsPerPixel, c.before);
        CDrawSurface surface(2, 2, 4, 3, nullptr);
        // Colour -1 selects darkening in place of a plain fill, and colorIndex() then reports 0.
        CDrawSurface::setColor(-1);
        surface.fill();
        EXPECT_EQ(frame.at(2, 2), c.after) << c.bitsPerPixel;
        EXPECT_EQ(frame.at(5, 4), c.after) << c.bitsPerPixel;
        EXPECT_EQ(frame.at(6, 4), c.before) << c.bitsPerPixel;
        EXPECT_EQ(CDrawSurface::colorIndex(), 0);
    }
}

TEST_F(DrawSurfaceTest, RectanglesAndCentring) {
    struct Case {
        int cx, cy, w, h, x0, y0, x1, y1;
    };
    // The left edge is cx - w / 2 in whole numbers, so an even size leans left and up: width 4
    // about 10 covers 8 to 11, while width 5 covers 8 to 12.
    const Case cases[] = {
        {10, 10, 4, 4, 8, 8, 11, 11}, {10, 10, 5, 5, 8, 8, 12, 12}, {10, 10, 1, 2, 10, 9, 10, 10}};
    for (const Case& c : cases) {
        CFontFrame frame(24, 24, 8);
        CDrawSurface surface(0, 0, 24, 24, nullptr);
        CDrawSurface::setColor(3);
        surface.drawRectCentered(c.cx, c.cy, c.w, c.h);
        const auto points = painted(frame, 0);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.begin()->first, c.x0);
        EXPECT_EQ(points.begin()->second, c.y0);
        EXPECT_EQ(points.rbegin()->first, c.x1);
        EXPECT_EQ(points.rbegin()->second, c.y1);
    }
    CFontFrame frame(24, 24, 8);
    CDrawSurface surface(0, 0, 24, 24, nullptr);
    CDrawSurface::setColor(3);
    surface.drawRectCenteredIn(0, 9, 0, 9, 4, 4); // left and top (0 + 9 - 4 + 1) / 2 = 3
    EXPECT_EQ(frame.at(3, 3), 3u);
    EXPECT_EQ(frame.at(6, 6), 3u);
    // Only the outline is drawn: 16 pixels less the 2 x 2 inside.
    EXPECT_EQ(painted(frame, 0).size(), 12u);
    // The end points run backwards, 20 to 5 here and 10 to 5 below, and such a line draws nothing.
    surface.hLine(10, 20, 5); // no swap
    surface.vLine(20, 10, 5);
    EXPECT_EQ(painted(frame, 0).size(), 12u);
}

TEST_F(DrawSurfaceTest, DottedAndDashedOutlines) {
    // Kept outside the blocks so that the last one can compare its outline with the first.
    std::set<std::pair<int, int>> dots;
    {
        CFontFrame frame(16, 16, 8);
        CDrawSurface surface(0, 0, 16, 16, nullptr);
        CDrawSurface::setColor(5);
        surface.drawDottedRect(2, 2, 6, 6);
        dots = painted(frame, 0);
        EXPECT_EQ(dots.size(), 8u); // every other pixel of the 16-pixel outline
        EXPECT_TRUE(dots.count({2, 2}));
        EXPECT_FALSE(dots.count({3, 2}));
        EXPECT_EQ(CDrawSurface::getDashLength(), 1);
    }
    {
        // A dashed pattern of length 2 on a line: two on, two off.
        CFontFrame frame(16, 4, 8);
        CDrawSurface surface(0, 0, 16, 4, nullptr);
        CDrawSurface::setDashLength(2);
        // Columns 0 to 11 make 12 pixels, of which the pattern paints 0, 1, 4, 5, 8 and 9.
        surface.drawDashedLine(0, 1, 11, 1);
        EXPECT_EQ(painted(frame, 0).size(), 6u);
        surface.drawDashedRect(0, 0, 5, 3);
    }
    {
        // The dotted outline does not depend on the dashed state around it.
        CFontFrame frame(16, 16, 8);
        CDrawSurface surface(0, 0, 16, 16, nullptr);
        surface.drawDottedRect(2, 2, 6, 6);
        EXPECT_EQ(painted(frame, 0), dots);
        // drawDottedRect uses its own pattern and must leave the caller's dash length in place.
        EXPECT_EQ(CDrawSurface::getDashLength(), 2);
        // The dash length is static and would otherwise carry over into later tests.
        CDrawSurface::setDashLength(1);
    }
}

TEST_F(DrawSurfaceTest, LinesAreClippedCirclesAndPolygons) {
    {
        CFontFrame frame(20, 20, 8);
        CDrawSurface surface(5, 5, 10, 10, nullptr);
        CDrawSurface::setColor(7);
        // Coordinates are relative to the surface, so the line starts at screen (5, 5) and ends at
        // column 14, the last one inside.
        surface.drawLine(0, 0, 1000, 0); // cut at the right edge
        for (int x = 5; x < 15; ++x)
            EXPECT_EQ(frame.at(x, 5), 7u);
        EXPECT_EQ(frame.at(15, 5), 0u);
        surface.drawLine(-1000, -1000, -5, -5); // wholly outside
        EXPECT_EQ(frame.countNot(0), 10);
    }
    {
        CFontFrame frame(21, 21, 8);
        CDrawSurface whole(0, 0, 21, 21, nullptr);
        // A circle of radius 0 draws nothing, not even its centre.
        whole.drawCircle(10, 10, 0);
        EXPECT_EQ(frame.countNot(0), 0);
        whole.drawCircle(10, 10, 3);
        const auto ring = painted(frame, 0);
        for (const auto& p : ring) // symmetric about the centre and the diagonal
            EXPECT_TRUE(ring.count({20 - p.first, 20 - p.second}) && ring.count({p.second, p.first}));
        EXPECT_TRUE(ring.count({13, 10}) && ring.count({10, 7}));
        EXPECT_FALSE(ring.count({10, 10}));
    }
    const int32_t square[] = {2, 2, 6, 2, 6, 6, 2, 6};
    {
        CFontFrame frame(20, 20, 8);
        CDrawSurface whole(0, 0, 20, 20, nullptr);
        // The fill leaves out the bottom row but keeps the right column, so polygons stacked on a
        // shared horizontal edge do not paint that row twice.
        whole.fillPoly(4, square);
        EXPECT_EQ(frame.countNot(0), 5 * 4); // rows 2 .. 5, columns 2 .. 6
        EXPECT_EQ(frame.at(6, 5), 7u);
        EXPECT_EQ(frame.at(2, 6), 0u);
        // Two points enclose no area, so the count stays at 20.
        whole.fillPoly(2, square);
        EXPECT_EQ(frame.countNot(0), 20);
    }
    {
        CFontFrame frame(20, 20, 8);
        CDrawSurface whole(0, 0, 20, 20, nullptr);
        // Unlike the fill, the outline includes row 6: a 5 x 5 square has 16 border pixels.
        whole.drawPoly(4, square);
        EXPECT_EQ(frame.countNot(0), 16);
    }
}

TEST_F(DrawSurfaceTest, PolygonEdgeLimit) {
    CFontFrame frame(200, 200, 8);
    CDrawSurface surface(0, 0, 200, 200, nullptr);
    CDrawSurface::setColor(7);
    // 41 points alternating between rows 0 and 10: 40 slanted edges and a horizontal closing one.
    std::vector<int32_t> ok;
    for (int i = 0; i < 41; ++i)
        ok.push_back(i), ok.push_back(i % 2 ? 10 : 0);
    // Horizontal edges do not count towards the limit, so these 41 points use exactly the 40 edges
    // allowed.
    surface.fillPoly(41, ok.data());
    EXPECT_GT(frame.countNot(0), 0);
    // The last point moved off row 0 makes the closing edge slanted too: 41 edges.
    std::vector<int32_t> tooMany = ok;
    tooMany.back() = 5;
    EXPECT_EXIT(surface.fillPoly(static_cast<int>(tooMany.size() / 2), tooMany.data()),
                ::testing::ExitedWithCode(1), "CDrawSurface::fillPoly - too many edges!");
}

TEST_F(DrawSurfaceTest, TextInTheBuiltInAndABitmapFont) {
    // Mode 7 with the built-in font in a surface of height 100 starts at row (0 + 99 - 10) / 2 = 44.
    std::set<std::pair<int, int>> viaSurface, direct;
    {
        CFontFrame frame(120, 100, 8);
        CDrawSurface surface(0, 0, 120, 100, nullptr);
        CDrawSurface::setColor(12);
        surface.drawTextCentered("Hi");
        viaSurface = painted(frame, 0);
    }
    {
        CFontFrame frame(120, 100, 8);
        setTextColor2D(12);
        drawInkStringBetween2D("Hi", 0, 119, 44);
        resetTextColor2D();
        direct = painted(frame, 0);
    }
    EXPECT_EQ(viaSurface, direct);
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(CDrawSurface::getFontHeight(), 11);

    // A bitmap font draws in the colour pixel without a shadow, clipped to the surface.
    writeArt("three.raw", makeMarkerPicture(20, {{9, {5, 7, 4}, {9, 6, 0}}}));
    CFontFrame frame(40, 20, 32);
    CBitFont font;
    font.load("three.raw", 20, 11, 0);
    CDrawSurface box(2, 2, 8, 20, nullptr);
    CDrawSurface::setFont(&font);
    CDrawSurface::setColor(200, 100, 50);
    // drawText must put this value back after drawing in the surface's own colour.
    setRawTextColour(0x123);
    box.drawText("!!", 0, 0);
    EXPECT_EQ(frame.at(2, 2), 0xC86432u);
    EXPECT_EQ(frame.countNot(0), 5 * 9); // the second glyph crosses the surface's edge and is cut away
    EXPECT_EQ(getRawTextColour(), 0x123u);
    // Two glyphs of 5 and a gap of 1. The second starts at column 6 of a box 8 wide, so it would
    // need columns 6 to 10 and is left out whole.
    EXPECT_EQ(CDrawSurface::textWidth("!!"), 11);
    EXPECT_EQ(CDrawSurface::getFontHeight(), 9);
    EXPECT_EQ(CDrawSurface::charWidth('!'), 5);
}

TEST_F(DrawSurfaceTest, PackedBitmapsAreClippedToTheSurface) {
    std::vector<uint8_t> pixels(6 * 6, 4);
    CPackedBitmap bitmap;
    bitmap.load(pixels.data(), 6, 6, 0, 0);
    CFontFrame frame(20, 20, 8);
    CDrawSurface surface(5, 5, 4, 4, nullptr);
    // The bitmap would cover 3 to 8 on both axes, and the surface keeps 5 to 8, which is 4 x 4
    // pixels.
    surface.drawPackedBitmap(-2, -2, bitmap);
    EXPECT_EQ(frame.countNot(0), 16);
    EXPECT_EQ(frame.at(5, 5), 4u);
    EXPECT_EQ(frame.at(9, 9), 0u);
}

TEST_F(DrawSurfaceTest, SmoothLinesBlendTheScreenPaletteColour) {
    CFontFrame frame(40, 20, 32, 0);
    // Both palettes are global, so the changed entries are saved here and put back at the end.
    const uint8_t savedEntry[3] = {gPalette[27], gPalette[28], gPalette[29]};
    const uint32_t savedTexture = gTexturePalette32[9];
    gPalette[27] = 255, gPalette[28] = 0, gPalette[29] = 0; // index 9: red on the screen
    gTexturePalette32[9] = 0x0000FF00;                      // and green in the texture palette
    CDrawSurface surface(0, 0, 40, 20, nullptr);
    CDrawSurface::setColor(9);
    surface.drawSmoothLine(0, 0, 30, 11);
    int blended = 0;
    for (int x = 1; x < 30; ++x)
        for (int y = 0; y < 20; ++y) {
            const uint32_t pixel = frame.at(x, y);
            // A blend of red over black has no green or blue bits, so a pixel taken from the
            // texture palette fails here.
            EXPECT_EQ(pixel & 0x00FFFF, 0u) << x << "," << y;
            if (pixel) ++blended;
        }
    // Columns 1 to 29 with one pixel each would give 29, so a larger count shows that the line
    // spreads over neighbouring rows.
    EXPECT_GT(blended, 29);
    std::copy(savedEntry, savedEntry + 3, gPalette + 27);
    gTexturePalette32[9] = savedTexture;
}

TEST_F(DrawSurfaceTest, SampleDrawsNestedSurfacesWithinTheOuterOne) {
    {
        CFontFrame small(639, 480, 32, 0);
        CDrawSurface::drawSample();
        EXPECT_EQ(small.countNot(0), 0) << "below 640 x 480 nothing is drawn";
    }
    CFontFrame frame(640, 480, 32, 0);
    CDrawSurface::drawSample();
    // The outer surface covers (20, 20) to (619, 459); nothing lands outside it.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (x < 20 || x > 619 || y < 20 || y > 459) ASSERT_EQ(frame.at(x, y), 0u) << x << "," << y;
    EXPECT_EQ(frame.at(100, 300), 0x404040u); // the outer fill, dark grey
    // The magenta grandchild is cut to the shapes surface, (30, 40) to (309, 239).
    EXPECT_EQ(frame.at(309, 239), 0xFF00FFu);
    EXPECT_NE(frame.at(310, 239), 0xFF00FFu);
    EXPECT_NE(frame.at(309, 240), 0xFF00FFu);
    EXPECT_EQ(frame.at(240, 190), 0xFF0000u); // the filled red rectangle
    // Every text box, (325, 45 + 50 mode) to (604, 89 + 50 mode), holds "Hello" inside its frame.
    for (int mode = 0; mode < 8; ++mode) {
        int ink = 0;
        // The bounds stay one pixel inside the box, so its frame is not counted as ink.
        for (int y = 45 + mode * 50 + 1; y < 45 + mode * 50 + 44; ++y)
            for (int x = 326; x < 604; ++x)
                ink += frame.at(x, y) != 0x404040u;
        EXPECT_GT(ink, 10) << "mode " << mode;
    }
}
