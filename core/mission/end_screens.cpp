/*
 * Shows the totals after a mission or level, the closing notice and the scrolling credits.
 * showMissionStatistics picks the path: with showStatistics at 2 it runs the notice and then the
 * credits, otherwise it adds to the running totals, draws them and waits for a key.
 * showLevelStatistics only draws, without presenting or waiting. The waiting screens block in
 * loops of their own, which present the frame themselves and also end when gQuitRequested is set.
 * Credits text passes from the file through creditLines once, and through creditText whenever a
 * line is drawn.
 */
#include "core/mission/end_screens.h"

#include "core/base/fatal.h"
#include "core/font/font_set.h"
#include "core/font/os_font.h"
#include "core/font/vfont.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/draw2d.h"
#include "engine/file/file.h"
#include "engine/render/renderer.h"
#include "engine/toolkit/toolkit_frame.h"
#include "sound/sndmain.h"
#include "support/message/message.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kColourText = 248;
constexpr int kColourHeading = 2;
constexpr int kKeyEscape = 1;
constexpr int kStatisticsLines = 20;
constexpr int kStatisticsLineSize = 256;

// Draws "test_logo" and the wrapped statistics text centred between x 448 and 639 from y 240 down.
void drawStatistics(const std::string& text) {
    fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
    CAlphaBitmap logo;
    logo.load("test_logo", 640, 480);
    logo.draw(0, 0, 0xFFFF);
    CBitFont* font = gMediumFont;
    // Without a font the cleared screen and the logo still appear.
    if (!font) return;
    // One 20 * 256 = 5120 byte buffer shared by all calls; the next call overwrites it.
    static char lines[kStatisticsLines][kStatisticsLineSize];
    // 192 is the width of the column 448 to 639, both ends included.
    const int count = font->wrapText(text.c_str(), lines[0], kStatisticsLines, kStatisticsLineSize, 192);
    const int height = font->charCellHeight('X');
    for (int i = 0; i < count; ++i)
        font->printCenteredBetween(448, 639, 240 + i * height, kColourText, kNoShadow, lines[i]);
}

// The text without its line end, and its colour: a line opening with a backslash loses its first two
// characters and is a heading ("\b") or plain.
std::string creditText(const std::string& line, int& colour) {
    std::string text = line;
    // The line end goes first, so that a line holding only a backslash has size 1 and ends up
    // empty. "\bCast" becomes "Cast" in the heading colour, and "\xCast" becomes "Cast" in the
    // plain one.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    colour = kColourText;
    if (!text.empty() && text[0] == '\\') {
        if (text.size() > 1 && text[1] == 'b') colour = kColourHeading;
        text.erase(0, text.size() < 2 ? text.size() : 2);
    }
    return text;
}

std::vector<std::string> readCreditsFile() {
    CInStreamFile file;
    // A file that cannot be opened yields no lines, and the credits then show the picture alone.
    if (!file.openInDir("data", "credits.txt")) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const int got = file.read(buffer, sizeof buffer);
        // Stops on end of data and on a negative result, which the cast to size_t below would turn
        // into a huge length.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    file.close();
    return creditLines(text);
}

// "To be continued..." for a few seconds, or until Escape or the window closes.
void showToBeContinued() {
    CBitFont* font = FrameBuffer.height < 480 ? gTinyFont : gMediumFont;
    float remaining = kToBeContinuedSeconds;
    // Restarts the timer so that time spent before the loop is not taken off the notice.
    gGame.resetFrameTimer();
    while (remaining > 0.0f) {
        fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
        if (font)
            font->printCenteredBetween(0, FrameBuffer.width, FrameBuffer.height / 2, kColourText, kNoShadow,
                                       translateMessage("To be continued..."));
        toolkitPresent();
        if (gQuitRequested || gKeyState->isDown(kKeyEscape)) break;
        gGame.updateFrameTimer();
        remaining -= gGame.frameTime;
    }
}

} // namespace

// Blank lines separate the labels and values. The labels are used as given, so callers translate
// them first.
std::string statisticsText(const char* timeLabel, float seconds, const char* countLabel, int count) {
    char time[32];
    formatMissionTime(seconds, time, sizeof time);
    return std::string(timeLabel) + "\n\n" + time + "\n\n" + countLabel + "\n\n" + std::to_string(count) +
           "\n\n";
}

// Lines keep their line end. A line longer than the buffer is split: 300 characters and a newline
// give pieces of 254 and 47, and the second piece is drawn as a row of its own.
std::vector<std::string> creditLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        // One read of the 255-byte buffer: up to the line end or 254 characters.
        size_t end = text.find('\n', at);
        size_t length = end == std::string::npos ? text.size() - at : end - at + 1;
        if (length > kCreditLineBuffer - 1) length = kCreditLineBuffer - 1;
        std::string line = text.substr(at, length);
        at += length;
        // Tested before the line limit, so a full list followed by "end" is accepted. The match
        // includes the line end; "end" as the last characters of the text, with none after it, is
        // kept as a credit.
        if (line == "end\n" || line == "end\r\n") break;
        if (static_cast<int>(lines.size()) >= kMaxCreditLines) FATAL("CGame::rollCredits - Out of memory");
        lines.push_back(std::move(line));
    }
    return lines;
}

void CGame::showMissionStatistics() {
    if (showStatistics == 2) {
        showToBeContinued();
        // Escape ends both the notice and the credits, so input is flushed between the two.
        flushInput();
        rollCredits();
        return;
    }
    // Added before drawing, so the totals on screen include this mission. A second call would add
    // the same mission again.
    totalTime += missionTime;
    totalBodyCount += bodyCount;
    drawStatistics(statisticsText(translateMessage("Mission time"), totalTime,
                                  translateMessage("Total body count"), totalBodyCount));
    toolkitPresent();
    // Drops keys typed earlier, which would otherwise dismiss the screen at once.
    flushInput();
    while (!typedKeyAvailable() && !gQuitRequested)
        toolkitPresent();
    flushInput();
}

void CGame::showLevelStatistics() {
    totalTime += missionTime;
    totalBodyCount += bodyCount;
    drawStatistics(statisticsText(translateMessage("Level time"), missionTime, translateMessage("Body count"),
                                  bodyCount));
    // This time is now part of totalTime; clearing it keeps a later showMissionStatistics from
    // adding it twice. It must follow the drawing, which prints it.
    missionTime = 0;
}

void CGame::rollCredits() {
    flushInput();
    CAlphaBitmap picture;
    picture.load("title_cv", 640, 480);
    const std::vector<std::string> lines = readCreditsFile();
    stopSound();
    startSound();
    SfxHandle music = 0;
    if (isSfxChannelEnabled(1)) {
        // The push and pop confine the channel and flag settings to this one sound.
        pushSfxOptions();
        setNextSfxChannel(1);
        setNextSfxFlags(kSfxFlagFlat);
        music = startSfx("XCORVASTMENU.WAV");
        popSfxOptions(0);
    }
    flushInput();
    CBitFont* font = gMediumFont;
    // The substitute font is taken off for the roll and set again after the loop when gUseOSFonts
    // is on, so leave the loop by break, not by return.
    if (font) font->setSubstitute(nullptr);
    float y = 480.0f;
    int lastDrawn = -1;
    resetFrameTimer();
    setShadeLevel(0xFFFF);
    for (;;) {
        // y moves by fractions of a pixel; the screen is redrawn only when its whole part changes.
        if (static_cast<int>(y) != lastDrawn) {
            lastDrawn = static_cast<int>(y);
            fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
            // The text loop leaves the level of its last line behind, so full brightness is set
            // again before the picture.
            setShadeLevel(0xFFFF);
            picture.draw(10, 7, 0xFFFF);
            const int cell = font ? font->charCellHeight('X') : 0;
            for (size_t i = 0; font && i < lines.size(); ++i) {
                const float position = y + static_cast<float>(i) * static_cast<float>(cell);
                // Keeps rows wholly on screen and also holds the fade below within 0 to 1.
                if (position < 0.0f || position > static_cast<float>(478 - cell)) continue;
                int colour = kColourText;
                const std::string text = creditText(lines[i], colour);
                // Brightest at mid-height and dark at the edges: position 240 gives 65535,
                // position 120 gives 32767 and position 0 gives 0.
                setShadeLevel(static_cast<int>((1.0f - std::fabs(position - 240.0f) / 240.0f) * 65535.0f));
                font->printCenteredBetween(0, 640, static_cast<int>(position), colour, kNoShadow,
                                           text.c_str());
            }
        }
        // The credits end with the music. If none was started, music is 0 and they run until
        // Escape or quit.
        if (music && !isSfxPlaying(music)) break;
        toolkitPresent();
        if (gKeyState->isDown(kKeyEscape) || gQuitRequested) break;
        updateFrameTimer();
        // 32 pixels per second: the first line takes 480 / 32 = 15 seconds to climb from the
        // bottom to the top.
        y -= 32.0f * frameTime;
        // Starts the roll again from below the screen, about 93 seconds after the first start.
        if (y < -2500.0f) {
            y = 500.0f;
            lastDrawn = -1;
        }
    }
    if (font && gUseOSFonts) font->setSubstitute(gMediumOSFont);
    stopSound();
    flushInput();
}

void rollCredits() {
    gGame.rollCredits();
}
