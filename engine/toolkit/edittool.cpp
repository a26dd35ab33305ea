// The window stack, window painting, the drawing helpers, the pointer, debug drawing, the heap report
// and the clipboard.
#include "engine/toolkit/edittool.h"

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/mini3d/mini3d.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "platform/clipboard.h"
#include "engine/toolkit/controls.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

int gEdColours[kEdColourCount];
// Its constructor fills gEdColours while static objects are being set up. The default table is
// constant data, so it is ready by then.
CEditorTools gEditorTools;

namespace {
// Palette indices in the order of the kEd colour constants; a new constant needs its value at the
// same place here.
const int kDefaultColours[kEdColourCount] = {0,   7,   7,   251, 0, 255, 255, 255, 4,   255, 255,
                                             255, 255, 255, 250, 0, 4,   255, 255, 255, 255, 248,
                                             2,   250, 7,   0,   7, 7,   0,   0,   255, 248};

// The stack lives in fixed slots, of which the first gWindowCount are open. A slot does not move,
// so a reference to it outlasts the count going down.
ToolkitWindow gWindows[kEdMaxWindows];
int gWindowCount = 0;
int gPointerType = 0, gPointerWidth = 9, gPointerHeight = 9;
int gToolkitAccelerated = 0; // the toolkit draws through the plug-in
char* gClipboard = nullptr;
// Bytes allocated for the copy, not the length of its text; it never shrinks while the toolkit
// lives.
size_t gClipboardSize = 0;

ToolkitWindow& top() {
    // Needs at least one open window; callers check the count first.
    return gWindows[gWindowCount - 1];
}

void setMini3DColour(int colour) {
    // The palette holds three bytes per entry, so colour 5 reads bytes 15 to 17 and packs them
    // with the first one highest. Only the low eight bits of the colour count.
    const int index = (colour & 0xFF) * 3;
    CMini3D::setColor((uint32_t(gPalette[index]) << 16) | (uint32_t(gPalette[index + 1]) << 8) |
                      gPalette[index + 2]);
}

// Title height m of a window: the larger of the title's and "j"'s text height, plus a line.
int titleHeight(const char* title) {
    CBitFont* font = CEditorTools::font();
    const int lh = CEditorTools::lineHeight();
    const int a = font->textHeight(title) + lh, b = font->textHeight("j") + lh;
    return a > b ? a : b;
}

void keepClipboardCopy(const char* text) {
    const size_t length = std::strlen(text);
    if (length + 1 > gClipboardSize) {
        char* grown = static_cast<char*>(std::realloc(gClipboard, length + 1));
        // A failed realloc leaves the old block alone, so the earlier text and its size stay valid
        // and the new text is not kept.
        if (!grown) return;
        gClipboard = grown;
        gClipboardSize = length + 1;
    }
    std::memcpy(gClipboard, text, length + 1);
}
} // namespace

// Drawing helpers.

void edFillRect(int x0, int y0, int x1, int y1, int colour) {
    if (gToolkitAccelerated) {
        setMini3DColour(colour);
        CMini3D::fillRect(x0, y0, x1, y1);
        return;
    }
    fillRect(x0, y0, x1, y1, static_cast<uint32_t>(colour));
}

void edHLine(int x0, int y, int x1, int colour) {
    if (gToolkitAccelerated) {
        setMini3DColour(colour);
        CMini3D::drawHLine(x0, y, x1);
        return;
    }
    // The software line routines draw in the global colour, so it is borrowed and put back; the
    // accelerated path sets the plug-in's own colour and leaves gColor alone.
    const uint32_t saved = gColor;
    gColor = static_cast<uint32_t>(colour);
    hLine(x0, y, x1);
    gColor = saved;
}

void edVLine(int x, int y0, int y1, int colour) {
    if (gToolkitAccelerated) {
        setMini3DColour(colour);
        CMini3D::drawVLine(x, y0, y1);
        return;
    }
    const uint32_t saved = gColor;
    gColor = static_cast<uint32_t>(colour);
    vLine(x, y0, y1);
    gColor = saved;
}

void edPixel(int x, int y, int colour) {
    // The clip bounds are inclusive. Testing here, before the paths split, gives both the same
    // clipping.
    if (x < ClipWindow.left || x > ClipWindow.right || y < ClipWindow.top || y > ClipWindow.bottom) return;
    if (gToolkitAccelerated) {
        setMini3DColour(colour);
        CMini3D::drawPixel(x, y);
        return;
    }
    const uint32_t saved = gColor;
    gColor = static_cast<uint32_t>(colour);
    putPixel(x, y);
    gColor = saved;
}

int edDrawText(const char* text, int x, int y, int colour) {
    // Shade level and opacity are shared drawing state, so both are set here to keep values from
    // earlier drawing out of toolkit text.
    setShadeLevel(0xFFFF);
    CMini3D::setOpacity(1.0f);
    return CEditorTools::font()->drawText(text ? text : "", x, y, colour, kNoShadow);
}

void edDrawCentered(const char* text, int x0, int x1, int y, int colour) {
    CBitFont* font = CEditorTools::font();
    // The difference between two lines and one is the distance from line to line, including any
    // spacing the font puts between them.
    const int step = font->textHeight("j\nj") - font->textHeight("j");
    const char* line = text ? text : "";
    for (;;) {
        const char* end = std::strchr(line, '\n');
        // Each line is centred by its own width. An empty line draws nothing visible but still
        // moves y down.
        std::string one = end ? std::string(line, static_cast<size_t>(end - line)) : std::string(line);
        edDrawText(one.c_str(), (x0 + x1 - font->textWidth(one.c_str())) / 2, y, colour);
        if (!end) break;
        line = end + 1;
        y += step;
    }
}

// The global object.

CEditorTools::CEditorTools() {
    std::memcpy(gEdColours, kDefaultColours, sizeof gEdColours);
}

CEditorTools::~CEditorTools() {
    // Popping every window frees its saved screen and puts back the clip and viewport, without
    // repainting anything.
    while (gWindowCount > 0)
        popWindow();
    std::free(gClipboard);
    gClipboard = nullptr;
    gClipboardSize = 0;
}

CBitFont* CEditorTools::font() {
    if (!gEdFont) FATAL("gEdFont must be set by the application.");
    return gEdFont;
}

int CEditorTools::charWidth() {
    return font()->widestGlyph();
}

int CEditorTools::lineHeight() {
    return font()->charCellHeight('j');
}

void CEditorTools::setAcceleration(int on) {
    gToolkitAccelerated = on ? 1 : 0;
    // Only the font set at this moment is told, so one stored in gEdFont later does not receive
    // the flag from here.
    if (gEdFont) gEdFont->setAcceleration(gToolkitAccelerated);
}

int CEditorTools::isAccelerated() {
    return gToolkitAccelerated;
}

// Window stack.

int CEditorTools::windowCount() {
    return gWindowCount;
}

const ToolkitWindow* CEditorTools::topWindow() {
    return gWindowCount > 0 ? &top() : nullptr;
}

// Opens a window around the given inner rectangle, growing it by a margin and, with a title, by
// the title's height. It saves the screen, the clip window and the viewport in the new stack
// entry, then limits drawing to the inner area. popWindow() undoes the last two, and
// paintWindowBackground() uses the first.
void CEditorTools::pushWindow(int left, int topEdge, int right, int bottom, const char* title, int flags) {
    if (gWindowCount >= kEdMaxWindows) FATAL("Can't open another window!");
    CBitFont* edFont = font();
    const int screenWidth = FrameBuffer.width, screenHeight = FrameBuffer.height;
    // Margins scale with the screen; 640 by 480 gives 5 pixels each way.
    const int g = screenWidth / 128, h = screenHeight / 96;
    ToolkitWindow& window = gWindows[gWindowCount];
    // A slot is reused after a pop, so it is reset first to keep the old window's title and saved
    // sizes out of the new one.
    window = ToolkitWindow();
    window.left = left - g < 0 ? 0 : left - g;
    window.right = right + g > screenWidth ? screenWidth : right + g;
    window.top = topEdge - h;
    window.bottom = bottom + h;
    int m = 0;
    if (title && *title) {
        static char lines[20][200];
        // The title is wrapped to the window's inner width and joined again with newlines, which
        // is the form titleHeight() and edDrawCentered() work on. At most 20 lines are kept, and
        // the stored title is cut to its field.
        const int count = edFont->wrapText(title, &lines[0][0], 20, 200, window.right - window.left - 2 * g);
        std::string joined;
        for (int i = 0; i < count; ++i) {
            if (i) joined += '\n';
            joined += lines[i];
        }
        std::snprintf(window.title, sizeof window.title, "%s", joined.c_str());
        m = titleHeight(window.title);
        // Half the title's height goes above and half below, so the window stays centred on the
        // requested area. With margins of 5 and m = 30, a request for rows 100 to 200 gives a
        // window from 80 to 220 and a clip of 115 to 214: the same 100 rows, 15 lower.
        window.top -= m / 2;
        window.bottom += m / 2;
    }
    if (window.top < 0) window.top = 0;
    if (window.bottom > screenHeight) window.bottom = screenHeight;
    // A renderer plug-in's frame would be copied into the software frame here; none is loaded yet.
    if (!gToolkitAccelerated && !(flags & 1) && FrameBuffer.rows[0]) {
        const size_t rowBytes = static_cast<size_t>(screenWidth) * (FrameBuffer.bitsPerPixel / 8);
        // The whole screen is kept, not just the part under the window. If the allocation fails
        // the window still opens, but paintWindowBackground() then has nothing to restore.
        window.savedScreen = static_cast<uint8_t*>(std::malloc(rowBytes * screenHeight));
        if (window.savedScreen) {
            for (int y = 0; y < screenHeight; ++y)
                std::memcpy(window.savedScreen + rowBytes * y, FrameBuffer.rows[y], rowBytes);
            window.savedWidth = screenWidth;
            window.savedRows = screenHeight;
        }
    }
    // Clip and viewport must be saved before the calls below change them. As each window holds
    // what was set when it opened, closing in reverse order brings every outer window's limits
    // back.
    window.savedClip = ClipWindow;
    CMini3D::getViewport(window.savedViewport);
    const float viewport[4] = {float(window.left), float(window.top), float(window.right),
                               float(window.bottom)};
    CMini3D::setViewport(viewport);
    ++gWindowCount;
    setClipWindow(window.left + g, window.top + h + m, window.right - g - 1, window.bottom - h - 1);
}

void CEditorTools::pushCenteredWindow(int innerWidth, int innerHeight, const char* title, int flags) {
    if (title && *title) {
        // Widens the window so that the title fits with a space's width on either side and need
        // not wrap.
        const int wanted = font()->textWidth(title) + 2 * font()->charWidth(' ');
        if (innerWidth < wanted) innerWidth = wanted;
    }
    const int left = (FrameBuffer.width - innerWidth) / 2;
    const int topEdge = (FrameBuffer.height - innerHeight) / 2;
    pushWindow(left, topEdge, FrameBuffer.width - left, FrameBuffer.height - topEdge, title, flags);
}

void CEditorTools::closeWindow() {
    // Must come before the pop, which frees the saved screen. popWindow() alone leaves the
    // window's pixels where they are.
    paintWindowBackground();
    // A renderer plug-in's frame would receive the software frame here; none is loaded yet.
    popWindow();
}

void CEditorTools::popWindow() {
    if (gWindowCount <= 0) FATAL("CEditorTools::popWindow() called but no window was opened!");
    ToolkitWindow& window = top();
    --gWindowCount;
    std::free(window.savedScreen);
    window.savedScreen = nullptr;
    CMini3D::setViewport(window.savedViewport);
    ClipWindow = window.savedClip;
}

void CEditorTools::paintWindowBackground() {
    if (gWindowCount <= 0) FATAL("paintWindowBackground called but no window was opened!");
    const ToolkitWindow& window = top();
    // The saved rows only fit a screen of the same width, so after a width change nothing is
    // restored. A changed height is handled by copying the smaller number of rows.
    if (!window.savedScreen || window.savedWidth != FrameBuffer.width) return;
    const size_t rowBytes = static_cast<size_t>(window.savedWidth) * (FrameBuffer.bitsPerPixel / 8);
    const int rows = window.savedRows < FrameBuffer.height ? window.savedRows : FrameBuffer.height;
    for (int y = 0; y < rows; ++y)
        if (FrameBuffer.rows[y])
            std::memcpy(FrameBuffer.rows[y], window.savedScreen + rowBytes * y, rowBytes);
}

void CEditorTools::paintWindow() {
    if (gWindowCount <= 0) FATAL("CEditorTools::paintWindow() called but no window was opened!");
    // This brings back the full screen as it was when the window opened, so anything drawn since
    // then, inside or outside the window, is lost. Contents must be drawn after this call.
    paintWindowBackground();
    const ToolkitWindow& window = top();
    const int lh = lineHeight();
    const uint32_t savedColour = gColor;
    const SClipWindow inside = ClipWindow;
    // The clip set by pushWindow() leaves out the margins and the title, so it is opened to the
    // whole window for the frame and put back at the end.
    setClipWindow(window.left, window.top, window.right - 1, window.bottom - 1);
    if (gToolkitAccelerated) {
        setMini3DColour(gEdColours[kEdWindowFrame]);
        CMini3D::drawRect(window.left, window.top, window.right - 1, window.bottom - 1);
        edFillRect(window.left + 1, window.top + 1, window.right - 2, window.bottom - 2,
                   gEdColours[kEdWindowBackground]);
    } else {
        drawFramedRect(window.left + 1, window.top + 1, window.right - 2, window.bottom - 2,
                       static_cast<uint32_t>(gEdColours[kEdWindowBackground]),
                       static_cast<uint32_t>(gEdColours[kEdWindowFrame]));
    }
    // The shadow lines go over the right and bottom sides of the frame and so have to follow it.
    edHLine(window.left, window.bottom - 1, window.right - 1, gEdColours[kEdWindowShadow]);
    edVLine(window.right - 1, window.top, window.bottom - 1, gEdColours[kEdWindowShadow]);
    if (window.title[0]) {
        const int y0 = window.top + lh / 2 - 1;
        // The bar starts half a line down and is 5/4 of a line high: with lh = 10 it covers 12
        // rows from top + 4. The text starts one pixel below the bar's top edge.
        edFillRect(window.left + 1, y0, window.right - 2, y0 + lh * 5 / 4 - 1, gEdColours[kEdTitleBar]);
        edDrawCentered(window.title, window.left, window.right, window.top + lh / 2,
                       gEdColours[kEdTitleText]);
        const int separator = window.top + titleHeight(window.title);
        edHLine(window.left + 1, separator, window.right - 2, gEdColours[kEdWindowFrame]);
        if (gEdColours[kEdWindowShadow] != gEdColours[kEdWindowFrame])
            edHLine(window.left + 1, separator - 1, window.right - 2, gEdColours[kEdWindowShadow]);
    }
    ClipWindow = inside;
    gColor = savedColour;
}

// Adds only the line that sets off the button rows. It must follow paintWindow(), whose background
// would cover it.
void CEditorTools::paintWindow(int buttonRows) {
    if (gWindowCount <= 0) FATAL("CEditorTools::paintWindow() called but no window was opened!");
    const ToolkitWindow& window = top();
    // Leaves room for the rows and a gap above, between and below them: two rows of 20-pixel
    // buttons on a 480-line screen need 2 * 20 + 3 * 5 = 55 pixels.
    const int y = window.bottom -
                  (buttonRows * CEdButton::getHeight(nullptr) + (FrameBuffer.height / 96) * (buttonRows + 1));
    const SClipWindow inside = ClipWindow;
    setClipWindow(window.left, window.top, window.right - 1, window.bottom - 1);
    edHLine(window.left + 1, y, window.right - 2, gEdColours[kEdWindowFrame]);
    if (gEdColours[kEdWindowShadow] != gEdColours[kEdWindowFrame])
        edHLine(window.left + 1, y - 1, window.right - 2, gEdColours[kEdWindowShadow]);
    ClipWindow = inside;
}

// Pointer.

void CEditorTools::setMousePointerType(int type, int height, int width) {
    if (type == 0 || type == 2) {
        if (height <= 0) height = 11;
        // A zero or negative size asks for a default. The width is scaled so the pointer looks as
        // wide as it is high on a 4:3 display: height 11 gives 11 at 640 by 480. It is derived
        // before an even height is raised.
        if (width <= 0) width = height * FrameBuffer.width * 3 / FrameBuffer.height / 4;
        if (height % 2 == 0) ++height;
    } else if (type == 1) {
        if (height <= 0) height = 11;
        if (width <= 0) width = height / 2;
    } else {
        FATAL("CEditorTools::setMousePointerType - invalid type!");
    }
    // An odd width leaves the same number of pixels on both sides of the hot spot.
    if (width % 2 == 0) ++width;
    gPointerType = type;
    gPointerWidth = width;
    gPointerHeight = height;
}

int CEditorTools::mousePointerType() {
    return gPointerType;
}
int CEditorTools::mousePointerWidth() {
    return gPointerWidth;
}
int CEditorTools::mousePointerHeight() {
    return gPointerHeight;
}

int CEditorTools::getMousePointerColor() {
    static const int kColours15[4] = {0, 0x7FFF, 0x03E0, 0x7C1F};
    // The colour changes every 65536 ticks, about 18 times a second by the tick rate the scroll
    // bars use, so the pointer stays visible on any background. gQuickMap turns the 15-bit colour
    // into a palette index.
    return gQuickMap[kColours15[(readTimer() >> 16) & 3]];
}

void CEditorTools::drawMousePointer(int clipToWindow) {
    const int colour = getMousePointerColor();
    const int x = gMouseX, y = gMouseY;
    auto dot = [&](int px, int py) {
        // The screen edge always limits the pointer; the clip window does so only when asked, as
        // the pointer must normally be able to leave the window.
        if (px < 0 || py < 0 || px >= FrameBuffer.width || py >= FrameBuffer.height) return;
        if (clipToWindow &&
            (px < ClipWindow.left || px > ClipWindow.right || py < ClipWindow.top || py > ClipWindow.bottom))
            return;
        if (gToolkitAccelerated) {
            setMini3DColour(colour);
            CMini3D::drawPixel(px, py);
            return;
        }
        writePixelIndex(px, py, colour);
    };
    switch (gPointerType) {
    case 0:
        // A plus sign: the centre is drawn once and the arms grow outwards from it, so a width of
        // 11 gives 5 pixels each side.
        dot(x, y);
        for (int i = 1; i <= gPointerWidth / 2; ++i) {
            dot(x - i, y);
            dot(x + i, y);
        }
        for (int i = 1; i <= gPointerHeight / 2; ++i) {
            dot(x, y - i);
            dot(x, y + i);
        }
        break;
    case 1: {
        // A text cursor: height 11 at y = 50 gives t = 45 and b = 55, with the stem on rows 46 to
        // 54. The end strokes start one pixel from the centre, leaving a small notch at each end.
        const int t = y - gPointerHeight / 2, b = t + gPointerHeight - 1;
        for (int py = t + 1; py <= b - 1; ++py)
            dot(x, py);
        for (int i = 1; i <= gPointerWidth / 2; ++i) {
            dot(x - i, t);
            dot(x + i, t);
            dot(x - i, b);
            dot(x + i, b);
        }
        break;
    }
    case 2:
        dot(x, y);
        for (int i = 1; i <= gPointerWidth / 2; ++i) {
            dot(x - i, y - i);
            dot(x + i, y - i);
            dot(x - i, y + i);
            dot(x + i, y + i);
        }
        break;
    default:
        FATAL("CEditorTools::setMousePointerType - invalid type!");
    }
}

// Debug drawing.

void CEditorTools::drawAxes(float length, int colour) {
    // Lengths become fixed-point values with 256 steps per unit, so 2.5 gives 640.
    const int l = static_cast<int>(length * 256.0f);
    const int32_t points[4][3] = {{0, 0, 0}, {l, 0, 0}, {0, l, 0}, {0, 0, l}};
    bool inFront[4];
    // Vertex slots 0 to 3 are overwritten with the origin and the three tips, which the lines
    // below refer to by number. Only a tip whose projection returned 0 gets a label, placed at its
    // screen position.
    for (int i = 0; i < 4; ++i)
        inFront[i] = projectPointToVertex(i, points[i]) == 0;
    static const char* const kLabels[3] = {"X", "Y", "Z"};
    const uint32_t saved = gColor;
    gColor = static_cast<uint32_t>(colour);
    for (int i = 1; i < 4; ++i) {
        drawLine3DIndexed(0, i);
        if (inFront[i])
            edDrawText(kLabels[i - 1], gRenderVertices[i].screenX >> 16, gRenderVertices[i].screenY >> 16,
                       gEdColours[kEdAxisLabel]);
    }
    gColor = saved;
}

void CEditorTools::drawAxesAt(float length, int colour, const float position[3], const float angles[3]) {
    // A full turn is 65536 steps, so a quarter turn in radians becomes about 16384.
    const float toFixedAngle = 65536.0f / (2.0f * 3.14159265358979f);
    const int fixedAngles[3] = {static_cast<int>(angles[0] * toFixedAngle),
                                static_cast<int>(angles[1] * toFixedAngle),
                                static_cast<int>(angles[2] * toFixedAngle)};
    const int fixedPosition[3] = {static_cast<int>(position[0] * 256.0f),
                                  static_cast<int>(position[1] * 256.0f),
                                  static_cast<int>(position[2] * 256.0f)};
    // The axes are drawn in the object's own frame; the pop below keeps the matrix stack balanced.
    pushObjectTransform(fixedAngles[0], fixedAngles[1], fixedAngles[2], fixedPosition[0], fixedPosition[1],
                        fixedPosition[2]);
    drawAxes(length, colour);
    popMatrix();
}

void CEditorTools::drawDottedRect(int left, int topEdge, int right, int bottom, int n) {
    if (n < 1) n = 1;
    const int colour = static_cast<int>(gColor & 0xFF);
    int counter = 0;
    auto dot = [&](int x, int y) {
        // The counter runs on round the corners, so the pattern does not restart on each side.
        // With n = 2, pixels 0 and 1 are drawn, 2 and 3 skipped, and so on.
        if ((counter / n) % 2 == 0) edPixel(x, y, colour);
        ++counter;
    };
    for (int x = left; x <= right; ++x)
        dot(x, topEdge);
    // Each side leaves out the corner already visited, so for a box at least two pixels each way
    // every edge pixel is counted once: 3 by 3 makes 8 steps.
    for (int y = topEdge + 1; y <= bottom; ++y)
        dot(right, y);
    for (int x = right - 1; x >= left; --x)
        dot(x, bottom);
    for (int y = bottom - 1; y > topEdge; --y)
        dot(left, y);
}

// Services.

void CEditorTools::getHeapReport(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // glibc offers no walk over its blocks, only totals (mallinfo2). The line keeps its form with these
    // figures: Blocks = the directly mapped chunks plus one for the main arena when it holds anything;
    // Total = the bytes in use (arena and mapped chunks); Max = the larger of the arena's bytes in use
    // and the mean mapped chunk. A damaged heap is not detected here (glibc aborts on one itself).
    const struct mallinfo2 info = mallinfo2();
    // With 3072 bytes used in the arena and two mapped chunks totalling 8192, the line reads
    // "Blocks: 3 Total: 11.0k Max: 4.0k", as the mean chunk of 4096 exceeds the arena's use.
    const size_t used = info.uordblks + info.hblkhd;
    if (used == 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "Heap is empty.");
        return;
    }
    const int blocks = static_cast<int>(info.hblks) + (info.uordblks > 0 ? 1 : 0);
    const size_t meanMapped = info.hblks > 0 ? info.hblkhd / info.hblks : 0;
    const size_t largest = info.uordblks > meanMapped ? info.uordblks : meanMapped;
    std::snprintf(buffer, static_cast<size_t>(size), "Blocks: %d Total: %.1fk Max: %.1fk", blocks,
                  static_cast<double>(used) / 1024.0, static_cast<double>(largest) / 1024.0);
}

const char* CEditorTools::getClipboardText() {
    std::string text;
    // When the system clipboard gives no text, the last kept copy is returned instead. The pointer
    // belongs to the toolkit and may go stale at the next get or set, which can move the buffer.
    if (platform::getClipboardText(text) && !text.empty()) keepClipboardCopy(text.c_str());
    return gClipboard ? gClipboard : "";
}

void CEditorTools::setClipboardText(const char* text) {
    if (!text) text = "";
    platform::setClipboardText(text);
    // Keeping a copy of its own lets getClipboardText() return this text even if the system
    // clipboard did not take it and holds none.
    keepClipboardCopy(text);
}
