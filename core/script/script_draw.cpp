// The script's 2D pass: letterbox bars, subtitles and the developer's script display.
#include "engine/surface/drawsurf.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/game/game.h"
#include "core/script/script.h"
#include "core/script/script_context.h"
#include "engine/2d/draw2d.h"
#include "wincore/display/frame_buffer.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kSubtitleLines = 10;
constexpr int kSubtitleLineSize = 1024;
char gSubtitleLines[kSubtitleLines][kSubtitleLineSize];

// Goes by screen height: 600 lines give gMediumFont and 400 give gTinyFont. Below 384 only
// language 0 gets gMicroFont. The pointer may be null, which drawLetterbox checks before use.
CBitFont* subtitleFont(int screenHeight) {
    if (screenHeight >= 480) return gMediumFont;
    if (screenHeight >= 384) return gTinyFont;
    return scriptContext()->messageLanguage() == 0 ? gMicroFont : gTinyFont;
}
} // namespace

int getLetterboxHeight() {
    // The height of one bar that leaves a 1.85:1 picture: at 640x480 the picture takes 64000 / 185
    // = 345 lines, so a bar is 135 / 2 = 67. A screen wider than 1.85:1 gives zero or less, and
    // then no bar is drawn.
    int full = (FrameBuffer.height - FrameBuffer.width * 100 / 185) / 2;
    return static_cast<int>(static_cast<float>(full) * gScript.letterBoxBlackT);
}

void CScript::drawLetterbox() {
    float step = gGame.frameTime / kLetterboxSlideSeconds;
    if (gGame.letterboxMode != 0) {
        // Kept after the mode goes back to 0, so that bars sliding out still know whether the top
        // one was left out (mode 2).
        lastLetterboxMode = gGame.letterboxMode;
        letterBoxBlackT += step;
    } else {
        letterBoxBlackT -= step;
    }
    letterBoxBlackT = std::clamp(letterBoxBlackT, 0.0f, 1.0f);
    int width = FrameBuffer.width, height = FrameBuffer.height;
    int bar = getLetterboxHeight();
    if (bar > 0) {
        if (lastLetterboxMode != 2) fillRect(0, 0, width - 1, bar - 1, 0);
        fillRect(0, height - bar, width - 1, height - 1, 0);
    }
    if (!currentMessage[0] || !gGame.subtitleMode) return;
    CBitFont* font = subtitleFont(height);
    if (!font) return;
    int count = font->wrapText(currentMessage, &gSubtitleLines[0][0], kSubtitleLines, kSubtitleLineSize,
                               width * 9 / 10);
    int f = font->charCellHeight('X');
    // Centres the lines between the picture's lower edge and the screen's, but keeps one line free
    // below up to three lines. With height 480, bar 67, f 16 and two lines, the centre gives 861 /
    // 2 = 430 and the limit 480 - 48 = 432, so y is 430.
    int y = std::min(height - (count > 3 ? f : f * (count + 1)), (2 * height - bar - count * f) / 2);
    for (int i = 0; i < count; ++i, y += f)
        font->printCenteredBetween(0, width - 1, y, 248, 0, gSubtitleLines[i]);
}

void CScript::drawDebugger(int left, int top, int right, int bottom) {
    CDrawSurface surface(left, top, right - left, bottom - top, nullptr);
    CDrawSurface::setFont(gDebugFont);
    CDrawSurface::setColor(0);
    surface.fill();
    if (lines.empty()) {
        CDrawSurface::setColor(249);
        surface.drawTextCentered("(No script loaded.)");
    } else {
        int rowHeight = std::max(1, CDrawSurface::getFontHeight());
        int rows = surface.height() / rowHeight;
        // nextCmd counts prepared lines, while the display shows raw ones; lineNumber starts at 1,
        // hence the minus one.
        int current =
            nextCmd >= 0 && nextCmd < lineCount() ? lines[static_cast<size_t>(nextCmd)].lineNumber - 1 : 0;
        // Keeps the current line in the middle row: with 20 rows and current 50 the list starts at
        // 40. Near the top it starts at 0.
        int first = std::max(0, current - rows / 2);
        for (int row = 0, n = first; n < rawLines.getCount(); ++row, ++n) {
            int y = row * rowHeight;
            if (y + rowHeight > surface.height()) break;
            int colour = 255;
            if (n == current) colour = runState == 0 ? 250 : runState == 1 ? 251 : 249;
            CDrawSurface::setColor(colour);
            char number[16];
            std::snprintf(number, sizeof number, "%d", n + 1);
            surface.drawText(number, 2, y);
            surface.drawText(rawLines.get(n), 30, y);
        }
    }
    CDrawSurface::setColor(255);
    surface.drawBorder();
}
