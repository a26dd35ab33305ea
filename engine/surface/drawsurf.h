// Draw surfaces: a rectangle of the screen with its own origin and clip rectangle, nested in a parent,
// on which overlay panels draw pixels, lines (plain, dashed, smooth), circles, rectangles, polygons,
// packed bitmaps and text in eight alignments. Colour, font, darkening and dash state are shared by
// all surfaces. Main thread only.
#pragma once

#include <cstdint>

// Declares a light value type that holds a size, an origin and a clip rectangle, plus the drawing
// calls that work through them. A caller builds a surface, directly on the screen or inside a
// parent, picks colour, font and dash through the static setters, then draws in coordinates that
// start at 0, 0 in the surface's top left corner. Most convenience forms are inline and narrow
// down to a few calls such as drawRect, drawCircle and drawTextAligned. Drawing is const because
// it changes the frame buffer and shared state, not the surface.
class CBitFont;
class CPackedBitmap;

// Limits the edges that fillPoly keeps after skipping horizontal ones and those wholly above or
// below the clip rectangle; its two local arrays have this size. Going over it is fatal.
constexpr int kSurfaceMaxPolyEdges = 40;

// Owns nothing and copies what it needs from its parent, so a surface can be a short-lived local
// and may outlive the parent it was built from.
class CDrawSurface {
  public:
    // Covers the whole frame buffer at the size it has at this moment.
    CDrawSurface();
    // x and y are relative to the parent's origin, or to the screen when parent is null.
    CDrawSurface(int x, int y, int width, int height, const CDrawSurface* parent);
    void init(int x, int y, int width, int height, const CDrawSurface* parent);

    // index >= 0: paint with the palette colour; index < 0: darken by a right shift of -index.
    static void setColor(int index);
    static void setColor(int red, int green, int blue);
    // The named colours go through the three-component setColor, so choosing one also ends
    // darkening.
    static void setBlack() { setColor(0, 0, 0); }
    static void setWhite() { setColor(255, 255, 255); }
    static void setRed() { setColor(255, 0, 0); }
    static void setGreen() { setColor(0, 255, 0); }
    static void setBlue() { setColor(0, 0, 255); }
    static void setYellow() { setColor(255, 255, 0); }
    static void setMagenta() { setColor(255, 0, 255); }
    static void setCyan() { setColor(0, 255, 255); }
    static void setDarkGrey() { setColor(64, 64, 64); }
    static void setGrey() { setColor(128, 128, 128); }
    static void setLightGrey() { setColor(192, 192, 192); }
    // Only the pointer is kept, so the font must live as long as it is selected. Null returns to
    // the built-in font.
    static void setFont(CBitFont* font);
    static int getDashLength();
    // Length in pixels of a dash and of the gap after it; 0 or less makes dashed shapes invisible.
    static void setDashLength(int length);
    static float getDashSpeed();
    // Time for the pattern to move by one pixel, so a larger value is slower. Zero or less stops
    // the movement.
    static void setDashSpeed(float seconds);
    static uint32_t colorPixel();
    static int colorIndex();

    void putPixel(int x, int y) const;
    void hLine(int x0, int y, int x1) const;
    void vLine(int x, int y0, int y1) const;
    void drawLine(int x0, int y0, int x1, int y1) const;
    void drawDashedLine(int x0, int y0, int x1, int y1) const;
    void drawSmoothLine(int x0, int y0, int x1, int y1) const;
    void drawCircle(int cx, int cy, int r) const;
    // The four corner forms take a corner of the box around the circle and move inwards by r: top
    // left (10, 10) with r 20 has its centre at (30, 30).
    void drawCircleFromTopLeft(int x, int y, int r) const { drawCircle(x + r, y + r, r); }
    void drawCircleFromTopRight(int x, int y, int r) const { drawCircle(x - r, y + r, r); }
    void drawCircleFromBottomLeft(int x, int y, int r) const { drawCircle(x + r, y - r, r); }
    void drawCircleFromBottomRight(int x, int y, int r) const { drawCircle(x - r, y - r, r); }
    void drawRect(int x0, int y0, int x1, int y1) const;
    void drawDottedRect(int x0, int y0, int x1, int y1) const;
    void drawDashedRect(int x0, int y0, int x1, int y1) const;
    void fillRect(int x0, int y0, int x1, int y1) const;
    // Rectangle corners are inclusive, so the last column is width_ - 1 and the border lies inside
    // the surface.
    void drawBorder() const { drawRect(0, 0, width_ - 1, height_ - 1); }
    void drawDottedBorder() const { drawDottedRect(0, 0, width_ - 1, height_ - 1); }
    void drawDashedBorder() const { drawDashedRect(0, 0, width_ - 1, height_ - 1); }
    // Uses the full size, not the visible part; fillRect cuts it to the clip rectangle.
    void fill() const { fillRect(0, 0, width_ - 1, height_ - 1); }
    void drawRectCentered(int cx, int cy, int w, int h) const;
    void drawDottedRectCentered(int cx, int cy, int w, int h) const;
    void drawDashedRectCentered(int cx, int cy, int w, int h) const;
    void drawRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const;
    void drawDottedRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const;
    void drawDashedRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const;
    // points: count pairs of x, y.
    void fillPoly(int count, const int32_t* points) const;
    // Closes the outline from the last point to the first. Unlike fillPoly it has no edge limit.
    void drawPoly(int count, const int32_t* points) const;
    void drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const;

    // Text in the selected font, clipped to the surface; mode 0 .. 7 as the forms below.
    void drawTextAligned(const char* text, int x0, int x1, int y0, int y1, int mode) const;
    // The single-point forms pass 0 for the second x and y, which modes 0 .. 4 do not read.
    void drawText(const char* text, int x, int y) const { drawTextAligned(text, x, 0, y, 0, 0); }
    // The At forms differ from their partners only in taking the position before the text, the
    // order the print forms use.
    void drawTextAt(int x, int y, const char* text) const { drawText(text, x, y); }
    // The attribute lets the compiler check arguments against the format. The hidden this counts
    // as argument 1, so here the format is number 4 and the values start at 5; a changed parameter
    // list needs new numbers.
    void printText(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void drawTextRight(const char* text, int x, int y) const { drawTextAligned(text, x, 0, y, 0, 1); }
    void drawTextRightAt(int x, int y, const char* text) const { drawTextRight(text, x, y); }
    void printTextRight(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void drawTextCenter(const char* text, int x, int y) const { drawTextAligned(text, x, 0, y, 0, 2); }
    void drawTextCenterAt(int x, int y, const char* text) const { drawTextCenter(text, x, y); }
    void printTextCenter(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void drawTextMiddle(const char* text, int x, int y) const { drawTextAligned(text, x, 0, y, 0, 3); }
    void drawTextMiddleAt(int x, int y, const char* text) const { drawTextMiddle(text, x, y); }
    void printTextMiddle(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
    void drawTextCenterMiddle(const char* text, int x, int y) const { drawTextAligned(text, x, 0, y, 0, 4); }
    void drawTextCenterMiddleAt(int x, int y, const char* text) const { drawTextCenterMiddle(text, x, y); }
    void printTextCenterMiddle(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    // Both ends are inclusive columns, and y is the top of the line.
    void drawTextBetween(const char* text, int x0, int x1, int y) const {
        drawTextAligned(text, x0, x1, y, 0, 5);
    }
    void drawTextBetweenAt(int x0, int x1, int y, const char* text) const {
        drawTextBetween(text, x0, x1, y);
    }
    void printTextBetween(int x0, int x1, int y, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    void drawTextBetweenRows(const char* text, int x, int y0, int y1) const {
        drawTextAligned(text, x, 0, y0, y1, 6);
    }
    void drawTextBetweenRowsAt(int x, int y0, int y1, const char* text) const {
        drawTextBetweenRows(text, x, y0, y1);
    }
    void printTextBetweenRows(int x, int y0, int y1, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    void drawTextInBox(const char* text, int x0, int x1, int y0, int y1) const {
        drawTextAligned(text, x0, x1, y0, y1, 7);
    }
    void drawTextInBoxAt(int x0, int x1, int y0, int y1, const char* text) const {
        drawTextInBox(text, x0, x1, y0, y1);
    }
    void printTextInBox(int x0, int x1, int y0, int y1, const char* format, ...) const
        __attribute__((format(printf, 6, 7)));
    // Centres across the whole width of the surface, even where part of it is clipped away.
    void drawTextCenterLine(const char* text, int y) const { drawTextAligned(text, 0, width_ - 1, y, 0, 5); }
    void drawTextCenterLineAt(int y, const char* text) const { drawTextCenterLine(text, y); }
    void printTextCenterLine(int y, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Here x is the left edge of the text; only the row is centred, over the full height.
    void drawTextMiddleColumn(const char* text, int x) const {
        drawTextAligned(text, x, 0, 0, height_ - 1, 6);
    }
    void drawTextMiddleColumnAt(int x, const char* text) const { drawTextMiddleColumn(text, x); }
    void printTextMiddleColumn(int x, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void drawTextCentered(const char* text) const { drawTextAligned(text, 0, width_ - 1, 0, height_ - 1, 7); }
    void printTextCentered(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    static int charWidth(int c);
    // Measures in the selected font, so call setFont first. Null text has width 0.
    static int textWidth(const char* text);
    static int getFontHeight();

    // A demonstration of the class: nested surfaces with lines, circles, filled and dotted rectangles
    // and "Hello" in every text mode, in the current font. Draws nothing below 640 x 480.
    static void drawSample();

    // The size as requested, before clipping; the visible part can be smaller or empty.
    int width() const { return width_; }
    int height() const { return height_; }
    int originX() const { return originX_; }
    int originY() const { return originY_; }
    // The clip limits are inclusive screen coordinates, not relative to the origin. Right < left
    // or bottom < top means that nothing is visible.
    int clipLeft() const { return clipLeft_; }
    int clipTop() const { return clipTop_; }
    int clipRight() const { return clipRight_; }
    int clipBottom() const { return clipBottom_; }

  private:
    void plotScreen(int x, int y) const; // screen coordinates, already inside the clip rectangle
    // Takes and returns screen coordinates; false means that no part of the segment is visible.
    bool clipSegment(int& x0, int& y0, int& x1, int& y1) const;
    // Takes surface coordinates and does not move the phase; drawDashedRect advances it first.
    void dashedOutline(int x0, int y0, int x1, int y1) const;

    int32_t width_ = 0, height_ = 0;
    int32_t originX_ = 0, originY_ = 0;
    // The defaults describe an empty rectangle, with right and bottom one less than left and top,
    // until init sets the real one.
    int32_t clipLeft_ = 0, clipTop_ = 0, clipRight_ = -1, clipBottom_ = -1;
};
