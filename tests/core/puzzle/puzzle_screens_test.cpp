// The screen list, opening and closing, and the per-step dispatch of mouse buttons to the active screen.
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/puzzle/example_puzzle.h"
#include "core/puzzle/puzzle.h"
#include "platform/clock.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A screen that records what it is told; it can close itself from mouse.
class CRecordingPuzzle : public CPuzzle {
  public:
    explicit CRecordingPuzzle(const char* name) : CPuzzle(name), name(name) {}
    ~CRecordingPuzzle() override {
        if (active() == this) closeActivePuzzle(); // the fixture drops it from the list afterwards
    }
    const char* getName() const override { return name; }
    void reset() override { log.push_back("reset"); }
    void afterClose() override { log.push_back("afterClose"); }
    void setOpen(int open) override { log.push_back(open ? "open" : "close"); }
    void update(float dt) override { log.push_back("update " + std::to_string(dt)); }
    void mouse(int x, int y, int button, int down) override {
        log.push_back("mouse " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(button) +
                      (down ? " down" : " up"));
        if (closeOnMouse) activate(this, 0);
    }
    const char* name;
    std::vector<std::string> log;
    bool closeOnMouse = false;
};

class PuzzleScreens : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    void SetUp() override {
        registered = puzzleCount();
        savedButtons = gMouseButtons;
        savedTime = gGame.frameTime;
        gGame.frameTime = 0.5f;
        gMouseButtons = 0;
        gMouseX = 100;
        gMouseY = 50;
    }
    void TearDown() override {
        closeActivePuzzle();
        truncatePuzzleList(registered);
        gMouseButtons = savedButtons;
        gGame.frameTime = savedTime;
    }
    int registered = 0;
    int savedButtons = 0;
    float savedTime = 0;
};

TEST_F(PuzzleScreens, ExampleIsTheFirstScreenAndNamesAreFoundWithoutRegardToCase) {
    ASSERT_GE(puzzleCount(), 1);
    EXPECT_STREQ(puzzleAt(0)->getName(), "example");
    EXPECT_EQ(findPuzzle("EXAMPLE"), puzzleAt(0));
    EXPECT_EQ(findPuzzle("eXaMpLe"), puzzleAt(0));
    EXPECT_EQ(findPuzzle("exampl"), nullptr);
    EXPECT_EQ(findPuzzle("vault"), nullptr);
    EXPECT_EQ(findPuzzle(nullptr), nullptr);
}

TEST_F(PuzzleScreens, TheClickThatOpensAScreenIsNotReported) {
    CRecordingPuzzle screen("recorder");
    gMouseButtons = 1; // held while the script opens the screen
    CPuzzle::activate(&screen, 1);
    updateActivePuzzle();
    gMouseButtons = 0; // released, then pressed again
    updateActivePuzzle();
    gMouseButtons = 1;
    updateActivePuzzle();
    EXPECT_EQ(screen.log,
              (std::vector<std::string>{"open", "update 0.500000", "mouse 100,50 0 up", "update 0.500000",
                                        "mouse 100,50 0 down", "update 0.500000"}));
}

TEST_F(PuzzleScreens, OnlyTheLowestChangedButtonOfAStepIsReported) {
    CRecordingPuzzle screen("recorder");
    CPuzzle::activate(&screen, 1);
    screen.log.clear();
    gMouseButtons = 2 | 4; // right and middle pressed in the same step
    updateActivePuzzle();
    updateActivePuzzle(); // the middle button was recorded with the right one: never reported
    gMouseButtons = 1 | 2 | 4;
    updateActivePuzzle();
    EXPECT_EQ(screen.log,
              (std::vector<std::string>{"mouse 100,50 1 down", "update 0.500000", "update 0.500000",
                                        "mouse 100,50 0 down", "update 0.500000"}));
}

TEST_F(PuzzleScreens, AScreenClosingItselfInMouseEndsTheStep) {
    CRecordingPuzzle screen("recorder");
    screen.closeOnMouse = true;
    CPuzzle::activate(&screen, 1);
    screen.log.clear();
    gMouseButtons = 1 | 2;
    updateActivePuzzle();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"mouse 100,50 0 down", "close"}));
    EXPECT_EQ(CPuzzle::active(), nullptr);
    updateActivePuzzle(); // nothing is active: nothing is told
    EXPECT_EQ(screen.log.size(), 2u);
}

TEST_F(PuzzleScreens, ResetAndCloseReachEveryScreenInOrderClosingTheActiveOneFirst) {
    CRecordingPuzzle first("first"), second("second");
    resetPuzzles();
    EXPECT_EQ(first.log, std::vector<std::string>{"reset"});
    CPuzzle::activate(&second, 1);
    first.log.clear();
    second.log.clear();
    closePuzzles();
    EXPECT_EQ(CPuzzle::active(), nullptr);
    EXPECT_EQ(first.log, std::vector<std::string>{"afterClose"});
    EXPECT_EQ(second.log, (std::vector<std::string>{"close", "afterClose"}));
    // Escape and the hero's death close the active screen without telling the others.
    CPuzzle::activate(&second, 1);
    first.log.clear();
    second.log.clear();
    closeActivePuzzle();
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(second.log, std::vector<std::string>{"close"});
}

TEST_F(PuzzleScreens, OpeningByNameClosesTheActiveScreenFirst) {
    CRecordingPuzzle first("first"), second("second");
    EXPECT_EQ(openPuzzleByName("FIRST"), 1);
    EXPECT_EQ(CPuzzle::active(), &first);
    EXPECT_EQ(openPuzzleByName("Second"), 1);
    EXPECT_EQ(CPuzzle::active(), &second);
    EXPECT_EQ(first.log, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(openPuzzleByName("third"), 0);
    EXPECT_EQ(CPuzzle::active(), &second); // an unknown name opens nothing and closes nothing
}

TEST_F(PuzzleScreens, AnEleventhScreenIsFatalNamingIt) {
    std::vector<std::unique_ptr<CRecordingPuzzle>> screens;
    while (puzzleCount() < CPuzzle::kMaxPuzzles)
        screens.push_back(std::make_unique<CRecordingPuzzle>("filler"));
    const std::string text = fatalTextOf([&] { CRecordingPuzzle extra("eleventh"); });
    EXPECT_NE(text.find("'eleventh'"), std::string::npos) << text;
    EXPECT_EQ(puzzleCount(), CPuzzle::kMaxPuzzles);
}

class ExampleScreen : public PuzzleScreens {
  protected:
    void SetUp() override {
        PuzzleScreens::SetUp();
        savedWidth = FrameBuffer.width;
        savedHeight = FrameBuffer.height;
        FrameBuffer.width = 640;
        FrameBuffer.height = 480;
    }
    void TearDown() override {
        FrameBuffer.width = savedWidth;
        FrameBuffer.height = savedHeight;
        PuzzleScreens::TearDown();
    }
    int savedWidth = 0, savedHeight = 0;
};

TEST_F(ExampleScreen, TheTargetStaysInsideItsBoundsAtEveryOpening) {
    for (int i = 0; i < 500; ++i) {
        gExamplePuzzle.setOpen(1);
        const CExamplePuzzle& e = gExamplePuzzle;
        ASSERT_TRUE(e.left >= 10 && e.left <= 620) << e.left;
        ASSERT_TRUE(e.top >= 10 && e.top <= 460) << e.top;
        ASSERT_TRUE(e.right >= e.left + 5 && e.right <= 630) << e.left << " " << e.right;
        ASSERT_TRUE(e.bottom >= e.top + 5 && e.bottom <= 470) << e.top << " " << e.bottom;
    }
}

TEST_F(ExampleScreen, AChangeOnOrInsideTheEdgesClosesTheScreen) {
    struct Case {
        int x, y, button, down;
        bool closes;
    } cases[] = {
        {100, 50, 0, 1, true},  {200, 150, 0, 1, true},  {100, 150, 1, 0, true}, {150, 100, 2, 1, true},
        {99, 100, 0, 1, false}, {201, 100, 0, 1, false}, {150, 49, 0, 1, false}, {150, 151, 0, 0, false},
    };
    for (const Case& c : cases) {
        CPuzzle::activate(&gExamplePuzzle, 1);
        gExamplePuzzle.left = 100, gExamplePuzzle.top = 50, gExamplePuzzle.right = 200,
        gExamplePuzzle.bottom = 150;
        gEventList.clear();
        gExamplePuzzle.mouse(c.x, c.y, c.button, c.down);
        EXPECT_EQ(CPuzzle::active() == nullptr, c.closes) << c.x << "," << c.y;
        EXPECT_EQ(gEventList.isRaised("Hooray"), c.closes ? 1 : 0) << c.x << "," << c.y;
        closeActivePuzzle();
    }
}

// The example screen as a frame shows it at 640 x 480 and 1024 x 768 (32 bits): black, the target's outline
// in colour 255 and the toolkit's cross pointer inside it. On the wider screen the target lies beyond the
// 640 x 480 corner. The pointer's colour cycles with the timer: the manual clock holds it at its second
// colour (white), 60 ms after the timer's start.
TEST(ExampleScreenFrame, MatchesItsGoldenFramesAtBothScreenSizes) {
    CTempTree tree;
    CTestDisplay display{tree.root()};
    platform::setManualClock(true);
    initTimer();
    platform::stepClock(60'000'000);
    const int savedX = gMouseX, savedY = gMouseY;
    const struct {
        int width, height, left, top, right, bottom, mouseX, mouseY;
        const char* name;
    } cases[] = {{640, 480, 100, 50, 300, 200, 200, 120, "example640"},
                 {1024, 768, 600, 400, 1000, 700, 800, 550, "example1024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setScreenResolution(c.width, c.height, 32), 1);
        gExamplePuzzle.left = c.left, gExamplePuzzle.top = c.top;
        gExamplePuzzle.right = c.right, gExamplePuzzle.bottom = c.bottom;
        gMouseX = c.mouseX, gMouseY = c.mouseY;
        gExamplePuzzle.draw();
        const std::string problem = compareGoldenFrame(frameBufferPixels(), c.width, c.height, c.name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    gMouseX = savedX, gMouseY = savedY;
    platform::setManualClock(false);
    initTimer();
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
}

} // namespace

namespace {

// The script's statement and condition reach the screens by name.
TEST_F(PuzzleScreens, TheScriptOpensScreensByNameAndAsksWhetherOneIsOpen) {
    EXPECT_EQ(gEventList.testCondition("isPuzzleActive(example)"), 0);
    gEventList.runScript("activatePuzzle(EXAMPLE)");
    EXPECT_EQ(CPuzzle::active(), &gExamplePuzzle);
    EXPECT_EQ(gEventList.testCondition("isPuzzleActive(example)"), 1);
    gEventList.runScript("activatePuzzle(vault)"); // no such screen: the open one stays
    EXPECT_EQ(CPuzzle::active(), &gExamplePuzzle);
    EXPECT_EQ(gEventList.testCondition("isPuzzleActive(vault)"), 0);
}

} // namespace
