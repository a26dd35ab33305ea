/*
 * Plays scripts into a 640 x 480 frame of palette indices and reads pixels back to check the
 * letterbox bars, the subtitles and the script debugger. drawFrame() repaints the background, runs
 * the script's pass and then draws over it, in that order, so each picture shows only the state
 * after that frame. The row helpers then turn pixels into bar heights and text positions, which
 * the tests compare with values worked out from the bar height of 67 and the font's cell height.
 */
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "tests/core/font/font_test_support.h"
#include "tests/core/script/script_test_base.h"

#include <string>

namespace {

// Differs from each colour the tests look for: 0 for bars, 248 for subtitles, and 249, 250 and 255
// in the debugger.
constexpr uint32_t kBackground = 7;

// A 640 x 480 frame at 8 bits (palette indices read back directly) with the font set loaded.
class LetterboxTest : public ScriptTest {
  protected:
    LetterboxTest() {
        // The hooks and the font files under art have to be in place before initFonts() loads the
        // set.
        installFileHooks();
        std::string error;
        EXPECT_TRUE(writeFontSet(tree.root() + "/art", &error)) << error;
        initFonts();
    }
    ~LetterboxTest() override { freeFonts(); }
    // One frame: the script's pass, then its 2D pass.
    void drawFrame(float seconds) {
        // The drawing covers only bars and text, so without this repaint the longer bars of an
        // earlier frame would still be counted.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                screen.set(x, y, kBackground);
        frame(seconds);
        gScript.drawLetterbox();
    }
    bool rowIs(int y, uint32_t colour) const {
        for (int x = 0; x < 640; ++x)
            if (screen.at(x, y) != colour) return false;
        return true;
    }
    int topBar() const {
        int y = 0;
        // Counts only rows that are black over the full width, so a row with a subtitle pixel in
        // it would end the bar.
        while (y < 480 && rowIs(y, 0))
            ++y;
        return y;
    }
    int bottomBar() const {
        int y = 479;
        while (y >= 0 && rowIs(y, 0))
            --y;
        return 479 - y;
    }
    // The first and last rows between the bars holding a pixel of the colour; -1 when none.
    std::pair<int, int> inkRows(uint32_t colour) const {
        int first = -1, last = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (screen.at(x, y) == colour) {
                    if (first < 0) first = y;
                    last = y;
                    // One pixel is enough for a row, so only the inner loop ends and the scan goes
                    // on to the next row.
                    break;
                }
        return {first, last};
    }

    CTempTree tree;
    CFontFrame screen{640, 480, 8, kBackground};
};

TEST_F(LetterboxTest, BarsSlideInOverAThirdOfASecondTo67Pixels) {
    load({"letterbox(true)", "wait(100)"});
    const struct {
        float seconds;
        // Times are per frame and add up. The first frame has no time, so the command hasn't run
        // yet; then 67 x 0.07 / 0.35 = 13.4 gives 13, a total of 0.175 s gives 33, and 0.35 s
        // gives the full 67, where it stays.
        int bar;
    } steps[] = {{0.0f, 0}, {0.07f, 13}, {0.105f, 33}, {0.175f, 67}, {0.5f, 67}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.seconds);
        drawFrame(step.seconds);
        EXPECT_EQ(topBar(), step.bar);
        EXPECT_EQ(bottomBar(), step.bar);
        EXPECT_EQ(getLetterboxHeight(), step.bar);
    }
    EXPECT_FALSE(rowIs(67, 0));
}

TEST_F(LetterboxTest, BottomModeDrawsOnlyTheLowerBarAlsoWhileSlidingOut) {
    load({"letterbox(bottom)", "wait(0.5)", "letterbox(false)", "wait(100)"});
    drawFrame(0.35f);
    EXPECT_EQ(topBar(), 0);
    EXPECT_EQ(bottomBar(), 67);
    drawFrame(0.2f); // the wait ends and the letterbox closes: 67 x (1 - 0.2 / 0.35) = 28.7
    EXPECT_EQ(gGame.letterboxMode, 0);
    // The mode is already 0 while the bar closes, so the bottom-only shape can't be taken from the
    // mode any more.
    EXPECT_EQ(topBar(), 0);
    EXPECT_EQ(bottomBar(), 28);
    drawFrame(0.5f);
    EXPECT_EQ(bottomBar(), 0);
}

TEST_F(LetterboxTest, SubtitlesSitAboveTheBottomBarInColour248) {
    ASSERT_NE(gMediumFont, nullptr);
    int f = gMediumFont->charCellHeight('X');
    load({"letterbox(true)", "display(Where is everybody?)", "wait(100)"});
    drawFrame(0.35f);
    auto [first, last] = inkRows(248);
    // One line: y = min(480 - 2f, (960 - 67 - f) / 2), centred on the bottom bar; glyphs sit up to 3
    // rows below the cell's top.
    int y = std::min(480 - 2 * f, (960 - 67 - f) / 2);
    EXPECT_GE(first, y);
    EXPECT_LE(last, y + f + 3);
    // The text lies on the black bar itself, which starts at row 413.
    EXPECT_GT(first, 480 - 67);

    // The message is still current during wait(100); only its drawing is turned off.
    gGame.subtitleMode = 0;
    drawFrame(0.1f);
    EXPECT_EQ(inkRows(248).first, -1);
}

TEST_F(LetterboxTest, LongSubtitlesWrapAtNineTenthsOfTheWidth) {
    ASSERT_NE(gMediumFont, nullptr);
    int f = gMediumFont->charCellHeight('X');
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word ";
    load({"display(" + text + ")", "wait(100)"});
    drawFrame(0.1f);
    char lines[10][1024];
    // 576 is nine tenths of 640, which leaves (640 - 576) / 2 = 32 clear pixels on each side.
    int n = gMediumFont->wrapText(text.c_str(), &lines[0][0], 10, 1024, 576);
    ASSERT_GT(n, 3);
    auto [first, last] = inkRows(248);
    int y = std::min(480 - f, (960 - n * f) / 2); // no bars
    EXPECT_GE(first, y);
    EXPECT_LE(last, y + n * f + 3);
    for (int yy = 0; yy < 480; ++yy)
        for (int x = 0; x < 32; ++x)
            ASSERT_NE(screen.at(x, yy), 248u) << x << "," << yy; // centred within 576 pixels
}

TEST_F(LetterboxTest, TheDebuggerShowsTheLinesAroundTheCurrentOne) {
    gScript.drawDebugger(0, 240, 640, 480);
    EXPECT_NE(inkRows(249).first, -1); // "(No script loaded.)"
    // The rectangle is given by its corners, the right and bottom ones excluded: (639, 479) is
    // painted, row 239 is not.
    EXPECT_EQ(screen.at(0, 240), 255u);
    EXPECT_EQ(screen.at(639, 479), 255u);
    EXPECT_EQ(screen.at(320, 239), kBackground);

    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("incCounter(n) // line " + std::to_string(i + 1));
    lines.push_back("wait(100)");
    load(lines);
    // Set by hand; the zero-length frame that follows gives the script no time, so the position
    // holds until the debugger is drawn.
    gScript.nextCmd = 40;
    drawFrame(0.0f);
    gScript.drawDebugger(0, 240, 640, 480);
    auto [first, last] = inkRows(250); // the current line while running
    EXPECT_GT(first, 300);
    EXPECT_LT(last, 420);
    // A stopped script shows no text in colour 250. No repaint comes between the two calls, so the
    // debugger has to cover its own earlier picture.
    gScript.runState = 2;
    gScript.drawDebugger(0, 240, 640, 480);
    EXPECT_EQ(inkRows(250).first, -1);
    EXPECT_NE(inkRows(249).first, -1);
}

} // namespace
