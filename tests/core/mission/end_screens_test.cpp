// The screens after a mission: the statistics, "To be continued..." and the scrolling credits, on the
// headless test screen at a fixed step of 1/16 s.
#include "core/mission/end_screens.h"

#include "core/font/font_set.h"
#include "core/game/game.h"
#include "platform/input_script.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the end screens at three levels: splitting the credits text into lines, formatting the
// statistics text, and the screens that gGame runs. The first two are plain functions called
// directly. A screen that waits does not return before its input comes, so its test first queues
// steps on the CToolkitScreen and then calls gGame, and the steps read pixels or press keys while
// the screen runs. The fixture writes one-colour pictures, so a single pixel tells the credits
// picture from a black one, and it puts back the globals the tests change.
TEST(CreditLines, AreKeptWithTheirLineEndsUpToTheEndLine) {
    // 300 characters are more than one entry takes: the fifth case expects a piece of 254 without
    // a line end, then the other 46 with it.
    const std::string longLine(300, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\\bB\nend\nafter\n", {"a\n", "\\bB\n"}},
        {"a\r\nend\r\nafter\n", {"a\r\n"}},
        {"a\nend", {"a\n", "end"}}, // "end" counts only with its line end
        {"a\nending\n", {"a\n", "ending\n"}},
        {longLine + "\nb\n", {std::string(254, 'x'), std::string(46, 'x') + "\n", "b\n"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creditLines(c.text), c.lines) << c.text.substr(0, 20);
}

TEST(CreditLines, MoreThanTheTableHoldsIsFatal) {
    std::string text;
    // 1024 entries still fit, and one line more must end in the fatal error. The text has no "end"
    // line, so only its length stops it.
    for (int i = 0; i < 1024; ++i)
        text += "name\n";
    EXPECT_EQ(creditLines(text).size(), 1024u);
    EXPECT_EQ(fatalTextOf([&] { creditLines(text + "one more\n"); }), "CGame::rollCredits - Out of memory");
}

TEST(StatisticsText, ShowsTheTimeWithZerosAndTheCount) {
    // 65.5 s is 1 min 5.50 s, and 3723.25 s is 1 x 3600 + 2 x 60 + 3.25. Both fractions are exact
    // in a float, so the decimals do not hang on rounding.
    EXPECT_EQ(statisticsText("Mission time", 65.5f, "Total body count", 3),
              "Mission time\n\n00:01:05.50\n\nTotal body count\n\n3\n\n");
    EXPECT_EQ(statisticsText("Level time", 3723.25f, "Body count", 0),
              "Level time\n\n01:02:03.25\n\nBody count\n\n0\n\n");
}

class EndScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        screen_ = std::make_unique<CToolkitScreen>(32);
        // The global is about to point into screen_, so TearDown must put the old pointer back
        // before it destroys screen_.
        savedMedium_ = gMediumFont;
        gMediumFont = &screen_->font;
        platform::setFixedStep(1.0 / 16);
        // "title_cv" all in palette entry 5, "test_logo" all in entry 0 (black).
        std::string act(768, '\0');
        // The palette has 3 bytes an entry, so entry 5 starts at byte 15; 10, 200 and 30 make the
        // 0x0AC81E that pictureShown looks for.
        act[15] = 10;
        act[16] = static_cast<char>(200);
        act[17] = 30;
        screen_->write("art/title_cv.raw", std::string(640 * 480, '\5'));
        screen_->write("art/title_cv.act", act);
        screen_->write("art/test_logo.raw", std::string(640 * 480, '\0'));
        screen_->write("art/test_logo.act", std::string(768, '\0'));
        screen_->write("data/credits.txt", "\\bMorvale\nThe team\nend\n");
        saved_ = gGame;
    }
    void TearDown() override {
        // The credits tests press Escape and leave it held, which would end the next test's
        // credits at once.
        CToolkitScreen::releaseKey(kKeyEsc);
        platform::setFixedStep(0);
        gMediumFont = savedMedium_;
        gGame.showStatistics = saved_.showStatistics;
        gGame.totalTime = saved_.totalTime;
        gGame.missionTime = saved_.missionTime;
        gGame.bodyCount = saved_.bodyCount;
        gGame.totalBodyCount = saved_.totalBodyCount;
        screen_.reset();
    }
    bool pictureShown() const { return (screen_->pixel(10, 7) & 0xFFFFFF) == 0x0AC81E; }
    // Whether a pixel of the colour shows in the rectangle.
    bool colourIn(uint32_t rgb, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if ((screen_->pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
        return false;
    }
    std::unique_ptr<CToolkitScreen> screen_;
    CBitFont* savedMedium_ = nullptr;
    CGame saved_;
};

TEST_F(EndScreens, CreditsScrollUpOverThePictureUntilEscape) {
    bool headingSeen = false, sawPicture = false;
    int escapeAt = -1;
    screen_->idle(8); // y = 480 - 2 x 9 after nine frames: the heading has come into view
    screen_->then([&] {
        sawPicture = pictureShown();
        // "\b" is dropped and the heading drawn in colour 2 near the line's place.
        headingSeen = colourIn(screen_->paletteRgb(2), 250, 455, 390, 478);
    });
    screen_->then([&] {
        // Counted before the key goes down, so a later frame breaks the comparison at the end, as
        // does the starting -1 if this step never runs.
        escapeAt = screen_->presents();
        CToolkitScreen::pressKey(kKeyEsc);
    });
    gGame.rollCredits();
    EXPECT_TRUE(sawPicture);
    EXPECT_TRUE(headingSeen);
    EXPECT_FALSE(screen_->stuck);
    // Escape held ends the credits at once: no frame follows it.
    EXPECT_EQ(screen_->presents(), escapeAt);
}

TEST_F(EndScreens, MissionStatisticsAddTheMissionAndWaitForAKey) {
    gGame.showStatistics = 1;
    gGame.totalTime = 60.0f;
    gGame.missionTime = 5.5f;
    gGame.bodyCount = 2;
    gGame.totalBodyCount = 1;
    bool textShown = false;
    screen_->then([&] { textShown = colourIn(screen_->paletteRgb(248), 448, 240, 639, 300); });
    screen_->thenKey(kKeyEnter, 13);
    gGame.showMissionStatistics();
    EXPECT_TRUE(textShown);
    EXPECT_FALSE(screen_->stuck);
    EXPECT_FLOAT_EQ(gGame.totalTime, 65.5f);
    EXPECT_EQ(gGame.totalBodyCount, 3);
}

TEST_F(EndScreens, LevelStatisticsDrawWithoutWaitingAndRestartTheLevelClock) {
    gGame.totalTime = 10.0f;
    gGame.missionTime = 2.0f;
    gGame.bodyCount = 4;
    gGame.totalBodyCount = 0;
    // The level screen must return without presenting a frame, so no steps are queued for it.
    const int before = screen_->presents();
    gGame.showLevelStatistics();
    EXPECT_EQ(screen_->presents(), before);
    EXPECT_FLOAT_EQ(gGame.totalTime, 12.0f);
    EXPECT_FLOAT_EQ(gGame.missionTime, 0.0f);
    EXPECT_EQ(gGame.totalBodyCount, 4);
}

TEST_F(EndScreens, ToBeContinuedStaysAFewSecondsBeforeTheCredits) {
    gGame.showStatistics = 2;
    gGame.totalTime = 7.0f;
    int firstCreditFrame = -1;
    // Sixty looks outlast the 3 x 16 = 48 frames of waiting, and only the first sight of the
    // picture is recorded; Escape, queued behind them, then ends the credits.
    for (int i = 0; i < 60; ++i)
        screen_->then([&] {
            if (firstCreditFrame < 0 && pictureShown()) firstCreditFrame = screen_->presents();
        });
    screen_->then([] { CToolkitScreen::pressKey(kKeyEsc); });
    gGame.showMissionStatistics();
    // Three seconds at 1/16 s a frame, then the credits' first frame.
    EXPECT_EQ(firstCreditFrame, 49);
    EXPECT_FLOAT_EQ(gGame.totalTime, 7.0f); // the credits add nothing
}

} // namespace
