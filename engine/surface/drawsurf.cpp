// Draw surfaces: clipping, the shared colour and dash state, and every drawing operation.
#include "engine/surface/drawsurf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/surface/ckptutil.h"
#include "engine/surface/pkbitmap.h"
#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "core/font/vfont.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/2d/palette.h"
#include "platform/display.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Turns drawing calls made in a surface's own coordinates into writes to the frame buffer. init
// fixes an origin and a clip rectangle in screen coordinates; shapes add the origin, cut
// themselves to that rectangle and end in plotScreen, which stores the shared colour or darkens
// what is there. Smooth lines, packed bitmaps and text go to other drawing code instead, inside a
// temporary global clip window. Colour, font and dash settings are file-level variables, so a
// caller sets them before drawing and they hold for whichever surface draws next.
constexpr int kBuiltInLineHeight = 11;
// Each pass moves one end of a segment onto one border, so a few passes normally settle it; the
// limit keeps clipSegment from looping without end.
constexpr int kMaxClipPasses = 100;

// The same colour in two forms: the pixel value for direct writes and bitmap fonts, the palette
// index for smooth lines and the built-in font. Both setColor forms update the two together.
uint32_t gSurfacePixel = 0;
int gSurfaceIndex = 0;
// Null selects the built-in 2D font.
CBitFont* gSurfaceFont = nullptr;
int gDarkening = 0;
int gDarkenShift = 0;
// Bits that a pixel may keep after the darkening shift; they depend on the channel layout at the
// time of setColor.
uint32_t gDarkenMask = 0, gDarkenMask2 = 0;
int gDashLength = 1;
float gDashSpeed = 0.1f;

// One running dash pattern: its offset, the time gathered towards the next step and the frame in
// which it last moved (the display's present count marks a new frame).
struct SDashPhase {
    float phase = 0.0f;
    float accumulated = 0.0f;
    int frame = -1;
};
// Lines and rectangles keep separate phases because drawDottedRect sets the rectangle phase to 0,
// which would otherwise make dashed lines jump as well.
SDashPhase gLinePhase, gRectPhase;

// Moves a pattern at most once per present count, however many dashed shapes are drawn in between,
// so they share one offset and speed does not depend on their number.
void advancePhase(SDashPhase& dash) {
    const int frame = platform::presentCount();
    if (dash.frame == frame) return;
    dash.frame = frame;
    dash.accumulated += static_cast<float>(gFrameTicks) / 65536.0f;
    if (dash.accumulated > gDashSpeed) {
        // Dividing the whole gathered time keeps the fraction in the phase: with a speed of 0.1
        // and 0.25 gathered, the phase grows by 2.5 and the gathered time can restart at 0.
        if (gDashSpeed > 0.0f) dash.phase += dash.accumulated / gDashSpeed;
        // The phase falls back to 0 after one full period of dash and gap. A speed of zero or less
        // is never divided by; it pins the pattern at 0.
        if (gDashSpeed <= 0.0f || dash.phase > 2.0f * gDashLength) dash.phase = 0.0f;
        dash.accumulated = 0.0f;
    }
}

// Palette entries are three bytes in red, green, blue order. Masking with 255 keeps the lookup
// inside 256 entries, so 256 reads entry 0.
uint32_t pixelForIndex(int index) {
    const uint8_t* rgb = gPalette + (index & 255) * 3;
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        return static_cast<uint32_t>(index & 255);
    case 16:
        return rgbToPixel16(rgb[0], rgb[1], rgb[2]);
    case 32:
        return rgbToPixel32(rgb[0], rgb[1], rgb[2]);
    default:
        FATAL("Invalid bitsPerPixel in CDrawSurface::setColor");
    }
}

// Returns one bit per border that the point lies beyond: 1 below, 2 above, 4 right, 8 left. Points
// on a border count as inside. Two ends with a common bit lie beyond the same border, which
// clipSegment uses to reject a segment.
int outCodeOf(int x, int y, int left, int top, int right, int bottom) {
    return (y > bottom ? 1 : 0) | (y < top ? 2 : 0) | (x > right ? 4 : 0) | (x < left ? 8 : 0);
}

// Saves the global clip window and sets it to a surface's rectangle for one call.
class CClipWindowScope {
  public:
    CClipWindowScope(int left, int top, int right, int bottom) : saved_(ClipWindow) {
        setClipWindow(left, top, right, bottom);
    }
    // Runs on every way out, including the early return of the bitmap-font branch in
    // drawTextAligned.
    ~CClipWindowScope() { ClipWindow = saved_; }

  private:
    SClipWindow saved_;
};

} // namespace

CDrawSurface::CDrawSurface() {
    init(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, nullptr);
}

CDrawSurface::CDrawSurface(int x, int y, int width, int height, const CDrawSurface* parent) {
    init(x, y, width, height, parent);
}

// Works out the position once and keeps no pointer to the parent. A parent that is re-initialised
// later, or a frame buffer that changes size, has no effect until init runs again.
void CDrawSurface::init(int x, int y, int width, int height, const CDrawSurface* parent) {
    width_ = width;
    height_ = height;
    originX_ = x;
    originY_ = y;
    clipLeft_ = x;
    clipTop_ = y;
    clipRight_ = x + width - 1;
    clipBottom_ = y + height - 1;
    if (parent) {
        originX_ += parent->originX_;
        originY_ += parent->originY_;
        // The child's rectangle is moved to screen coordinates and cut to the parent's. With a
        // parent at 100 clipped to 100 .. 199, a child at x 80 of width 50 gets origin 180 and
        // clip 180 .. 199. The origin itself is never cut, so contents keep their place when a
        // child sticks out to the left.
        clipLeft_ = std::max(clipLeft_ + parent->originX_, parent->clipLeft_);
        clipTop_ = std::max(clipTop_ + parent->originY_, parent->clipTop_);
        clipRight_ = std::min(clipRight_ + parent->originX_, parent->clipRight_);
        clipBottom_ = std::min(clipBottom_ + parent->originY_, parent->clipBottom_);
    }
    // The screen cut applies to top-level surfaces too, and plotScreen relies on it for the right
    // edge. A surface wholly outside ends with right < left or bottom < top, which the drawing
    // code treats as empty.
    clipLeft_ = std::max(clipLeft_, 0);
    clipTop_ = std::max(clipTop_, 0);
    clipRight_ = std::min(clipRight_, FrameBuffer.width - 1);
    clipBottom_ = std::min(clipBottom_, FrameBuffer.height - 1);
}

void CDrawSurface::setColor(int index) {
    if (index < 0) {
        gDarkening = 1;
        // Shifting a 32-bit value by 32 or more is undefined, so the amount stops at 31.
        gDarkenShift = std::min(-index, 31);
        const uint32_t divisors[3] = {gRedDivisor, gGreenDivisor, gBlueDivisor};
        const uint32_t shifts[3] = {gRedShift, gGreenShift, gBlueShift};
        gDarkenMask = 0;
        // Each channel's largest value is shifted down and put at the channel's position. With a
        // divisor of 8, a position of 11 and a darkening of 1: 255 / 8 = 31, 31 >> 1 = 15, giving
        // 0x7800. A channel position of 32 or more is skipped and a zero divisor counts as 1.
        for (int c = 0; c < 3; ++c)
            if (shifts[c] < 32)
                gDarkenMask |= ((255u / (divisors[c] ? divisors[c] : 1)) >> gDarkenShift) << shifts[c];
        gDarkenMask2 = gDarkenMask | gDarkenMask << 16;
        // Smooth lines and built-in text cannot darken, so they use palette entry 0 while
        // darkening is on.
        gSurfaceIndex = 0;
    } else {
        gDarkening = 0;
        gSurfaceIndex = index & 255;
    }
    gSurfacePixel = pixelForIndex(gSurfaceIndex);
}

void CDrawSurface::setColor(int red, int green, int blue) {
    gDarkening = 0;
    // The palette match is looked up at every depth, not just 8 bits, because smooth lines and the
    // built-in font draw by index. At 16 and 32 bits the pixel value itself comes from the given
    // components.
    gSurfaceIndex = gQuickMap[quickMapIndex(red, green, blue)];
    switch (FrameBuffer.bitsPerPixel) {
    case 8:
        gSurfacePixel = static_cast<uint32_t>(gSurfaceIndex);
        break;
    case 16:
        gSurfacePixel = rgbToPixel16(red, green, blue);
        break;
    case 32:
        gSurfacePixel = rgbToPixel32(red, green, blue);
        break;
    default:
        FATAL("Invalid bitsPerPixel in CDrawSurface::setColor");
    }
}

void CDrawSurface::setFont(CBitFont* font) {
    gSurfaceFont = font;
}
int CDrawSurface::getDashLength() {
    return gDashLength;
}
void CDrawSurface::setDashLength(int length) {
    gDashLength = length;
}
float CDrawSurface::getDashSpeed() {
    return gDashSpeed;
}
void CDrawSurface::setDashSpeed(float seconds) {
    gDashSpeed = seconds;
}
uint32_t CDrawSurface::colorPixel() {
    return gSurfacePixel;
}
int CDrawSurface::colorIndex() {
    return gSurfaceIndex;
}

// Final write for pixels, lines, filled shapes and circles. The caller must have clipped already:
// rows are checked here, but x is not compared with the right edge of the screen.
void CDrawSurface::plotScreen(int x, int y) const {
    const int bitsPerPixel = FrameBuffer.bitsPerPixel;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) FATAL("Invalid bitsPerPixel!");
    if (y < 0 || y >= kMaxScreenRows || x < 0 || !FrameBuffer.rows[y]) return;
    uint8_t* row = FrameBuffer.rows[y];
    if (gDarkening) {
        if (bitsPerPixel == 16) {
            uint16_t& p = reinterpret_cast<uint16_t*>(row)[x];
            // The shift lowers every channel at once, and the mask drops bits that slid in from
            // the channel above. At 8 bits a pixel is an index that cannot be shifted this way, so
            // darkening leaves it unchanged.
            p = static_cast<uint16_t>((p >> gDarkenShift) & gDarkenMask);
        } else if (bitsPerPixel == 32) {
            uint32_t& p = reinterpret_cast<uint32_t*>(row)[x];
            p = (p >> gDarkenShift) & gDarkenMask;
        }
        return;
    }
    if (bitsPerPixel == 8)
        row[x] = static_cast<uint8_t>(gSurfacePixel);
    else if (bitsPerPixel == 16)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(gSurfacePixel);
    else
        reinterpret_cast<uint32_t*>(row)[x] = gSurfacePixel;
}

// Clips per pixel, which lets drawCircle and dashedOutline pass points outside the surface.
void CDrawSurface::putPixel(int x, int y) const {
    x += originX_;
    y += originY_;
    if (x < clipLeft_ || x > clipRight_ || y < clipTop_ || y > clipBottom_) return;
    plotScreen(x, y);
}

// Both ends are included. A reversed span draws nothing, unlike drawLine, which accepts its ends
// in either order.
void CDrawSurface::hLine(int x0, int y, int x1) const {
    if (x0 > x1) return;
    fillRect(x0, y, x1, y);
}

void CDrawSurface::vLine(int x, int y0, int y1) const {
    if (y0 > y1) return;
    fillRect(x, y0, x, y1);
}

// Corners are inclusive, so equal corners paint one pixel. Cutting the ranges first means that
// reversed corners or an empty clip rectangle leave the loops without a turn. Each pixel is
// visited once, so darkening applies evenly.
void CDrawSurface::fillRect(int x0, int y0, int x1, int y1) const {
    const int left = std::max(x0 + originX_, clipLeft_), right = std::min(x1 + originX_, clipRight_);
    const int top = std::max(y0 + originY_, clipTop_), bottom = std::min(y1 + originY_, clipBottom_);
    const int bitsPerPixel = FrameBuffer.bitsPerPixel;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) FATAL("Invalid bitsPerPixel!");
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            plotScreen(x, y);
}

// Expects x0 <= x1 and y0 <= y1, since hLine and vLine drop reversed spans; the dashed outline
// sorts its corners instead.
void CDrawSurface::drawRect(int x0, int y0, int x1, int y1) const {
    hLine(x0, y0, x1);
    hLine(x0, y1, x1);
    vLine(x0, y0, y1);
    vLine(x1, y0, y1);
}

// Cohen-Sutherland clipping in screen coordinates. It returns false when nothing is visible; the
// ends may have been changed by then, so callers must not use them.
bool CDrawSurface::clipSegment(int& x0, int& y0, int& x1, int& y1) const {
    int c0 = outCodeOf(x0, y0, clipLeft_, clipTop_, clipRight_, clipBottom_);
    int c1 = outCodeOf(x1, y1, clipLeft_, clipTop_, clipRight_, clipBottom_);
    for (int pass = 0; pass < kMaxClipPasses; ++pass) {
        if (!(c0 | c1)) return true;
        if (c0 & c1) return false;
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        // 64-bit differences keep the 16.16 products below from overflowing int. The divisor
        // cannot be 0: if both ends shared the coordinate, they would share the border bit and
        // have been rejected above.
        const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
        int x = 0, y = 0;
        if (code & 3) {
            y = (code & 1) ? clipBottom_ : clipTop_;
            x = static_cast<int>(x0 + ((((y - static_cast<int64_t>(y0)) * 65536) / dy) * dx >> 16));
        } else {
            // Example: clip right 99 and a segment from (0, 0) to (200, 100). The far end moves to
            // x 99, and y becomes (99 * 65536 / 200) * 100 >> 16 = 49.
            x = (code & 4) ? clipRight_ : clipLeft_;
            y = static_cast<int>(y0 + ((((x - static_cast<int64_t>(x0)) * 65536) / dx) * dy >> 16));
        }
        if (first) {
            x0 = x, y0 = y;
            // A moved end can still lie beyond another border, so its code is worked out afresh
            // for the next pass.
            c0 = outCodeOf(x0, y0, clipLeft_, clipTop_, clipRight_, clipBottom_);
        } else {
            x1 = x, y1 = y;
            c1 = outCodeOf(x1, y1, clipLeft_, clipTop_, clipRight_, clipBottom_);
        }
    }
    FATAL("2d line clipping exceeded max iterations");
}

namespace {

// The Bresenham steps of the 2D layer; `plot` gets screen points and the step number.
template <typename Plot> void bresenham(int x0, int y0, int x1, int y1, Plot plot) {
    // Lines are walked from top to bottom, whichever end was given first. plot receives only x and
    // y; drawDashedLine keeps its own step count and allows for the swap through its direction.
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const int dy = y1 - y0, dx = std::abs(x1 - x0), step = x1 >= x0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx > dy) {
        int e = 2 * dy - dx;
        // Both ends are painted. From (0, 0) to (4, 2) the points are (0,0), (1,0), (2,1), (3,1),
        // (4,2): x moves every time, y only when e has turned positive.
        for (int i = 0; i <= dx; ++i) {
            plot(x, y);
            if (e > 0) ++y, e -= dx;
            x += step;
            e += dy;
        }
    } else {
        int e = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            plot(x, y);
            if (e > 0) x += step, e -= dy;
            ++y;
            e += dx;
        }
    }
}

} // namespace

// The origin is added first because clipSegment works in screen coordinates. Points between two
// clipped ends stay inside the rectangle, so plotScreen needs no further test.
void CDrawSurface::drawLine(int x0, int y0, int x1, int y1) const {
    x0 += originX_, y0 += originY_, x1 += originX_, y1 += originY_;
    if (!clipSegment(x0, y0, x1, y1)) return;
    bresenham(x0, y0, x1, y1, [&](int x, int y) { plotScreen(x, y); });
}

void CDrawSurface::drawDashedLine(int x0, int y0, int x1, int y1) const {
    advancePhase(gLinePhase);
    // bresenham swaps the ends of a line that runs upwards, so the count must run the other way
    // there. With both signs the dashes travel from the first given point to the second as the
    // phase grows.
    const int direction = y0 > y1 ? 1 : -1;
    x0 += originX_, y0 += originY_, x1 += originX_, y1 += originY_;
    if (!clipSegment(x0, y0, x1, y1)) return;
    // A dash and an equal gap: length 4 gives a period of 8, steps 0 .. 3 painted and 4 .. 7 left
    // out. The floor of 1 prevents a remainder by zero; a length of 0 or less then paints nothing.
    const int period = 2 * std::max(gDashLength, 1);
    int counter = static_cast<int>(gLinePhase.phase);
    bresenham(x0, y0, x1, y1, [&](int x, int y) {
        // The count can go below zero, and a negative remainder would always be less than the dash
        // length and paint a solid line, hence the absolute value.
        if (std::abs(counter) % period < gDashLength) plotScreen(x, y);
        counter += direction;
    });
}

// Walks the outline clockwise from the top left with one running count, so the pattern carries on
// round the corners. The count also advances for pixels that putPixel clips away, so cutting the
// rectangle does not shift the visible dashes.
void CDrawSurface::dashedOutline(int x0, int y0, int x1, int y1) const {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const int period = 2 * std::max(gDashLength, 1);
    int counter = static_cast<int>(gRectPhase.phase);
    auto step = [&](int x, int y) {
        if (counter % period < gDashLength) putPixel(x, y);
        ++counter;
    };
    // Each side stops one pixel short of its end and leaves that corner to the next side, so a
    // corner is not counted twice.
    for (int x = x0; x < x1; ++x)
        step(x, y0);
    for (int y = y0; y < y1; ++y)
        step(x1, y);
    for (int x = x1; x > x0; --x)
        step(x, y1);
    for (int y = y1; y > y0; --y)
        step(x0, y);
}

void CDrawSurface::drawDashedRect(int x0, int y0, int x1, int y1) const {
    advancePhase(gRectPhase);
    dashedOutline(x0, y0, x1, y1);
}

// Borrows the dashed outline with length 1, so every second pixel is painted, and speed 0, so
// advancePhase cannot move it. The caller's length and speed are put back because all surfaces
// share them.
void CDrawSurface::drawDottedRect(int x0, int y0, int x1, int y1) const {
    const int length = gDashLength;
    const float speed = gDashSpeed;
    gDashLength = 1;
    gDashSpeed = 0.0f;
    gRectPhase.phase = 0.0f; // a dotted outline always starts on a dot
    drawDashedRect(x0, y0, x1, y1);
    gDashLength = length;
    gDashSpeed = speed;
}

void CDrawSurface::drawRectCentered(int cx, int cy, int w, int h) const {
    // An even size has no middle pixel, so its right and bottom edges move in by one: width 5
    // covers cx - 2 .. cx + 2, width 4 covers cx - 2 .. cx + 1.
    drawRect(cx - w / 2, cy - h / 2, cx + w / 2 - (w % 2 == 0), cy + h / 2 - (h % 2 == 0));
}
void CDrawSurface::drawDottedRectCentered(int cx, int cy, int w, int h) const {
    drawDottedRect(cx - w / 2, cy - h / 2, cx + w / 2 - (w % 2 == 0), cy + h / 2 - (h % 2 == 0));
}
void CDrawSurface::drawDashedRectCentered(int cx, int cy, int w, int h) const {
    drawDashedRect(cx - w / 2, cy - h / 2, cx + w / 2 - (w % 2 == 0), cy + h / 2 - (h % 2 == 0));
}
void CDrawSurface::drawRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const {
    // The bounds are inclusive. Width 4 between 0 and 9 gives (0 + 9 - 4 + 1) / 2 = 3, so columns
    // 3 .. 6 with three free on each side.
    const int left = (x0 + x1 - w + 1) / 2, top = (y0 + y1 - h + 1) / 2;
    drawRect(left, top, left + w - 1, top + h - 1);
}
void CDrawSurface::drawDottedRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const {
    const int left = (x0 + x1 - w + 1) / 2, top = (y0 + y1 - h + 1) / 2;
    drawDottedRect(left, top, left + w - 1, top + h - 1);
}
void CDrawSurface::drawDashedRectCenteredIn(int x0, int x1, int y0, int y1, int w, int h) const {
    const int left = (x0 + x1 - w + 1) / 2, top = (y0 + y1 - h + 1) / 2;
    drawDashedRect(left, top, left + w - 1, top + h - 1);
}

// Midpoint circle: one eighth is stepped with x rising and r shrinking, and mirrored into eight
// points. A radius of 0 or less draws nothing.
void CDrawSurface::drawCircle(int cx, int cy, int r) const {
    if (r <= 0) return;
    const int sx = cx + originX_, sy = cy + originY_;
    // A shortcut for circles that are past the clip rectangle on both axes; others are cut pixel
    // by pixel in putPixel.
    if ((sx + r < clipLeft_ && sy + r < clipTop_) || (sx - r > clipRight_ && sy - r > clipBottom_)) return;
    int x = 0, d = 1 - r;
    for (;;) {
        const int points[8][2] = {{cx + x, cy + r}, {cx - x, cy + r}, {cx + x, cy - r}, {cx - x, cy - r},
                                  {cx + r, cy + x}, {cx - r, cy + x}, {cx + r, cy - x}, {cx - r, cy - x}};
        for (const auto& p : points)
            putPixel(p[0], p[1]);
        if (x >= r) break;
        // d tells whether the next point stays on the same row or moves inwards, and must be
        // updated before r and x change. For r = 3 the points are (0,3), (1,3) and (2,2), where x
        // reaches r and the loop ends.
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * x + 5 - 2 * r;
            --r;
        }
        ++x;
    }
}

// Scanline fill by the even-odd rule: edges are collected and clipped vertically, then each row is
// painted between pairs of sorted crossings. Fewer than three points or a null array draws
// nothing.
void CDrawSurface::fillPoly(int count, const int32_t* points) const {
    if (count < 3 || !points) return;
    struct SPolyEdge {
        int top, bottom;  // rows top .. bottom - 1
        int64_t x, slope; // 16.16
    };
    SPolyEdge edges[kSurfaceMaxPolyEdges];
    int edgeCount = 0;
    for (int i = 0; i < count; ++i) {
        // The first point is joined to the last, so the caller does not repeat the starting point.
        const int j = i == 0 ? count - 1 : i - 1;
        int xa = points[2 * j] + originX_, ya = points[2 * j + 1] + originY_;
        int xb = points[2 * i] + originX_, yb = points[2 * i + 1] + originY_;
        // Horizontal edges have no slope per row and are bounded by their neighbours. They and
        // edges wholly above or below the clip rectangle do not count towards the edge limit.
        if (ya == yb) continue;
        if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
        if (yb <= clipTop_ || ya > clipBottom_) continue;
        if (edgeCount >= kSurfaceMaxPolyEdges) FATAL("CDrawSurface::fillPoly - too many edges!");
        SPolyEdge& e = edges[edgeCount++];
        e.slope = (static_cast<int64_t>(xb) - xa) * 65536 / (yb - ya);
        e.top = ya;
        e.x = static_cast<int64_t>(xa) * 65536;
        if (e.top < clipTop_) {
            // Starts the edge at the first visible row: an edge from (0, 0) to (10, 4) moves 2.5
            // per row, so with clip top 2 it starts at x 5.
            e.x += e.slope * (clipTop_ - e.top);
            e.top = clipTop_;
        }
        // The bottom row is excluded, so where one edge ends and the next begins a row meets just
        // one of them and crossings stay paired.
        e.bottom = std::min(yb, clipBottom_ + 1);
    }
    std::sort(edges, edges + edgeCount, [](const SPolyEdge& a, const SPolyEdge& b) { return a.top < b.top; });
    SPolyEdge* active[kSurfaceMaxPolyEdges];
    int activeCount = 0, next = 0;
    int y = edgeCount ? edges[0].top : 0;
    while (activeCount > 0 || next < edgeCount) {
        while (next < edgeCount && edges[next].top <= y)
            active[activeCount++] = &edges[next++];
        // Sorted again on every row, because edges can cross and change places.
        std::sort(active, active + activeCount,
                  [](const SPolyEdge* a, const SPolyEdge* b) { return a->x < b->x; });
        for (int i = 0; i + 1 < activeCount; i += 2) {
            const int left = std::max(static_cast<int>(active[i]->x >> 16), clipLeft_);
            const int right = std::min(static_cast<int>(active[i + 1]->x >> 16), clipRight_);
            for (int x = left; x <= right; ++x)
                plotScreen(x, y);
        }
        ++y;
        int kept = 0;
        // Ended edges are dropped and the rest move on by one row. Edges added at the next row
        // already hold the x of their own top row, so they are not stepped here.
        for (int i = 0; i < activeCount; ++i) {
            if (y >= active[i]->bottom) continue;
            active[i]->x += active[i]->slope;
            active[kept++] = active[i];
        }
        activeCount = kept;
        // With no edge active, jumps to the next edge instead of walking empty rows.
        if (activeCount == 0 && next < edgeCount && edges[next].top > y) y = edges[next].top;
    }
}

void CDrawSurface::drawPoly(int count, const int32_t* points) const {
    for (int i = 0; i < count && points; ++i) {
        const int j = i == 0 ? count - 1 : i - 1;
        drawLine(points[2 * j], points[2 * j + 1], points[2 * i], points[2 * i + 1]);
    }
}

void CDrawSurface::drawSmoothLine(int x0, int y0, int x1, int y1) const {
    // The smooth-line code is given no rectangle, so the surface's clip goes into the global
    // window for the length of this call.
    CClipWindowScope clip(clipLeft_, clipTop_, clipRight_, clipBottom_);
    // The line that blends through gPalette: a surface colour is a palette index of the screen.
    const int savedOff = getSmoothClipOff2();
    setSmoothClipOff2(1);
    drawSmoothLine2(x0 + originX_, y0 + originY_, x1 + originX_, y1 + originY_, gSurfaceIndex, gSurfaceIndex,
                    0);
    setSmoothClipOff2(savedOff);
}

void CDrawSurface::drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const {
    CClipWindowScope clip(clipLeft_, clipTop_, clipRight_, clipBottom_);
    bitmap.drawClipped(x + originX_, y + originY_, clipLeft_, clipTop_, clipRight_, clipBottom_);
}

// Positions text by mode: 0 left, 1 right, 2 centred, 3 left on a middle row, 4 centred on a
// middle row, 5 centred between x0 and x1, 6 left between y0 and y1, 7 centred in both. Any other
// mode draws nothing. Coordinates a mode does not need are ignored.
void CDrawSurface::drawTextAligned(const char* text, int x0, int x1, int y0, int y1, int mode) const {
    if (!text || clipRight_ < clipLeft_ || clipBottom_ < clipTop_) return;
    CClipWindowScope clip(clipLeft_, clipTop_, clipRight_, clipBottom_);
    x0 += originX_, x1 += originX_, y0 += originY_, y1 += originY_;
    if (CBitFont* font = gSurfaceFont) {
        const int h = font->lineHeight();
        const uint32_t savedRaw = getRawTextColour();
        // The font prints with the raw colour setting, which carries the exact pixel value rather
        // than an index. It is global, so the previous value is put back afterwards.
        setRawTextColour(gSurfacePixel);
        switch (mode) {
        case 0:
            font->print(x0, y0, kTextRawColour, kNoShadow, text);
            break;
        case 1:
            font->printRight(x0, y0, kTextRawColour, kNoShadow, text);
            break;
        case 2:
            font->printCentered(x0, y0, kTextRawColour, kNoShadow, text);
            break;
        case 3:
            font->print(x0, y0 - h / 2, kTextRawColour, kNoShadow, text);
            break;
        case 4:
            font->printCentered(x0, y0 - h / 2, kTextRawColour, kNoShadow, text);
            break;
        case 5:
            font->printCenteredBetween(x0, x1, y0, kTextRawColour, kNoShadow, text);
            break;
        case 6:
            // Centres the line in inclusive rows: rows 0 .. 44 with a height of 11 give (44 - 11 +
            // 1) / 2 = 17, leaving 17 rows free above and below.
            font->print(x0, (y0 + y1 - h + 1) / 2, kTextRawColour, kNoShadow, text);
            break;
        case 7:
            font->printCenteredBetween(x0, x1, (y0 + y1 - h + 1) / 2, kTextRawColour, kNoShadow, text);
            break;
        default:
            break;
        }
        setRawTextColour(savedRaw);
        return;
    }
    // Wrapping and ink are global to the 2D layer, so both are saved, changed for this one string
    // and restored.
    const int savedWrap = getTextWrap2D(), savedInk = getTextColor2D();
    textWrapOff2D();
    setTextColor2D(gSurfaceIndex);
    switch (mode) {
    case 0:
        drawInkString2D(text, x0, y0);
        break;
    case 1:
        drawInkStringRight2D(text, x0, y0);
        break;
    case 2:
        drawInkStringCenter2D(text, x0, y0);
        break;
    case 3:
        // The 5 here and the 10 in modes 6 and 7 are 11 / 2 and 11 - 1 for the built-in line
        // height; they must change together with kBuiltInLineHeight.
        drawInkString2D(text, x0, y0 - 5);
        break;
    case 4:
        drawInkStringCenter2D(text, x0, y0 - 5);
        break;
    case 5:
        drawInkStringBetween2D(text, x0, x1, y0);
        break;
    case 6:
        drawInkString2D(text, x0, (y0 + y1 - 10) / 2);
        break;
    case 7:
        drawInkStringBetween2D(text, x0, x1, (y0 + y1 - 10) / 2);
        break;
    default:
        break;
    }
    setTextWrap2D(savedWrap);
    setTextColor2D(savedInk);
}

// A macro, because va_start has to run in the variadic function itself. Text longer than the
// buffer is cut and still ends in a zero byte.
#define SURFACE_FORMAT(buffer, format)                                                                       \
    char buffer[kFontFormatBufferSize];                                                                      \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    std::vsnprintf(buffer, sizeof buffer, format, args);                                                     \
    va_end(args)

// The print forms format into a local buffer and pass it to the matching draw form. Ready-made
// text that may contain a percent sign belongs in the draw form, which does not parse it.
void CDrawSurface::printText(int x, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawText(text, x, y);
}
void CDrawSurface::printTextRight(int x, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextRight(text, x, y);
}
void CDrawSurface::printTextCenter(int x, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextCenter(text, x, y);
}
void CDrawSurface::printTextMiddle(int x, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextMiddle(text, x, y);
}
void CDrawSurface::printTextCenterMiddle(int x, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextCenterMiddle(text, x, y);
}
void CDrawSurface::printTextBetween(int x0, int x1, int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextBetween(text, x0, x1, y);
}
void CDrawSurface::printTextBetweenRows(int x, int y0, int y1, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextBetweenRows(text, x, y0, y1);
}
void CDrawSurface::printTextInBox(int x0, int x1, int y0, int y1, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextInBox(text, x0, x1, y0, y1);
}
void CDrawSurface::printTextCenterLine(int y, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextCenterLine(text, y);
}
void CDrawSurface::printTextMiddleColumn(int x, const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextMiddleColumn(text, x);
}
void CDrawSurface::printTextCentered(const char* format, ...) const {
    SURFACE_FORMAT(text, format);
    drawTextCentered(text);
}

// In the built-in font the width is the first byte of the glyph record, and records start at
// character 32, so 'A' (65) is record 33. Codes outside 32 .. 255, including negative ones from a
// signed char, have width 0.
int CDrawSurface::charWidth(int c) {
    if (gSurfaceFont) return gSurfaceFont->charWidth(c);
    if (c < 32 || c > 255) return 0;
    return fontGlyphTable()[(c - 32) * kGlyphRecordSize];
}

int CDrawSurface::textWidth(const char* text) {
    if (!text) return 0;
    return gSurfaceFont ? gSurfaceFont->textWidth(text) : textWidth2D(text) - 1;
}

int CDrawSurface::getFontHeight() {
    return gSurfaceFont ? gSurfaceFont->lineHeight() : kBuiltInLineHeight;
}

// Changes the shared colour and leaves it changed. The size test leaves room for the outer
// surface, which reaches column 619 and row 459.
void CDrawSurface::drawSample() {
    if (FrameBuffer.width < 640 || FrameBuffer.height < 480) return;
    const CDrawSurface outer(20, 20, 600, 440, nullptr);
    setDarkGrey();
    outer.fill();
    setWhite();
    outer.drawBorder();
    outer.drawTextCenterLine("Hello", 4);

    // Shapes: lines, a smooth line, circles and rectangles in a child surface.
    const CDrawSurface shapes(10, 20, 280, 200, &outer);
    setBlack();
    shapes.fill();
    setYellow();
    shapes.drawBorder();
    shapes.drawLine(0, 0, shapes.width() - 1, shapes.height() - 1);
    shapes.drawSmoothLine(0, shapes.height() - 1, shapes.width() - 1, 0);
    setCyan();
    shapes.drawCircle(shapes.width() / 2, shapes.height() / 2, 60);
    shapes.drawCircleFromTopLeft(10, 10, 20);
    setRed();
    shapes.fillRect(200, 140, 260, 180);
    setGreen();
    shapes.drawDottedRect(20, 140, 100, 190);
    shapes.drawDottedRectCentered(shapes.width() / 2, shapes.height() / 2, 50, 30);

    // A grandchild that sticks out of its parent: everything is cut to the parent.
    const CDrawSurface cut(240, 150, 100, 100, &shapes);
    setMagenta();
    cut.fill();

    // Text: every alignment mode in its own box.
    const CDrawSurface texts(300, 20, 290, 410, &outer);
    setLightGrey();
    texts.drawBorder();
    for (int mode = 0; mode < 8; ++mode) {
        const CDrawSurface box(5, 5 + mode * 50, 280, 45, &texts);
        setBlue();
        box.drawRect(0, 0, box.width() - 1, box.height() - 1);
        setWhite();
        // Right-aligned text ends at the right, centred text is centred, "middle" text on the middle row.
        const int x0 = mode == 1 ? box.width() - 1 : (mode == 2 || mode == 4 ? box.width() / 2 : 4);
        const int y0 = mode == 3 || mode == 4 ? box.height() / 2 : 4;
        box.drawTextAligned("Hello", x0, box.width() - 1, y0, box.height() - 1, mode);
    }
}
