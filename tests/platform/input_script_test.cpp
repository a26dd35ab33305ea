/*
 * Drives the input script from text to queue: loadInputScript parses frame-numbered commands,
 * afterScriptedPresent counts one shown frame per call, and reading the event queue hands over
 * what has come due. The script, the queue and the clock settings belong to the whole process, so
 * the fixture resets them around each test. Small pixel arrays passed straight to the present hook
 * stand for frames.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/input_script.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class InputScript : public ::testing::Test {
  protected:
    // Events left by an earlier test in this process would upset the exact counts below.
    void SetUp() override { platform::flushEvents(); }
    void TearDown() override {
        // The script goes before the flush, so it has nothing left to add to the emptied queue.
        platform::clearInputScript();
        platform::flushEvents();
        platform::setFixedStep(0);
        platform::setManualClock(false);
    }
    // Polls until the queue reports empty, so a second call returns only what came due in between.
    static std::vector<platform::Event> drain() {
        std::vector<platform::Event> events;
        platform::Event e;
        while (platform::pollEvent(e))
            events.push_back(e);
        return events;
    }
};

TEST_F(InputScript, EventsArriveAtTheirFramesInOrder) {
    std::string error;
    // Frame 2 is written before frame 0, and the text mixes in a comment, an empty line and a CRLF
    // ending. Delivery goes by frame, and by script order within a frame: keyup, then a, then 13.
    ASSERT_TRUE(platform::loadInputScript("# a comment\n"
                                          "2 keyup 28\n"
                                          "0 keydown 331\n"
                                          "2 char a\n"
                                          "\n"
                                          "1 move 10 20\r\n"
                                          "1 press right 5 6\n"
                                          "2 char 13\n"
                                          "3 close\n",
                                          error))
        << error;
    auto events = drain(); // reading the queue takes what is due

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::EventType::KeyDown);
    EXPECT_EQ(events[0].keyCode, 331);
    const uint32_t pixel = 0;
    // Nothing is read between these presents, so two events of frame 1 and three of frame 2 pile
    // up.
    platform::detail::afterScriptedPresent(1, 1, &pixel);
    platform::detail::afterScriptedPresent(1, 1, &pixel);
    events = drain(); // frames 1 and 2 together, frame 1's first
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, platform::EventType::MouseMove);
    EXPECT_EQ(events[0].y, 20);
    EXPECT_EQ(events[1].type, platform::EventType::MouseButtonDown);
    EXPECT_EQ(events[1].button, platform::MouseButton::Right);
    EXPECT_EQ(events[2].type, platform::EventType::KeyUp);
    // char takes a single character or a decimal code: a arrives as 'a', 13 as the code 13.
    EXPECT_EQ(events[3].character, 'a');
    EXPECT_EQ(events[4].character, 13);
    EXPECT_EQ(platform::pendingScriptedEvents(), 1);
    platform::detail::afterScriptedPresent(1, 1, &pixel);
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::EventType::Close);
}

TEST_F(InputScript, ABadLineNamesItselfAndLeavesNoSchedule) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x keydown 1\n", "line 1: bad frame number"},
        {"1 keydown 1\n1 keydown 600\n", "line 2: bad key code"},
        {"1 char 256\n", "line 1: bad character"},
        {"1 move 1\n", "line 1: bad position"},
        {"1 press side 1 1\n", "line 1: bad mouse button"},
        {"1 dump frame.bmp\n", "line 1: dump needs one <file>.png"},
        {"1 jump\n", "line 1: unknown command"},
        {"1 close now\n", "line 1: too many arguments"},
        {"1 hold 0\n", "line 1: hold needs milliseconds"},
        {"1 hold 600001\n", "line 1: hold needs milliseconds"},
        {"-1 close\n", "line 1: bad frame number"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::loadInputScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(platform::pendingScriptedEvents(), 0);
    }
    std::string error;
    EXPECT_FALSE(platform::loadInputScriptFile("/nonexistent/input.txt", error));
}

TEST_F(InputScript, AFixedStepMovesTheClockAtEachPresentAndDumpsTheFrame) {
    const std::string png = (std::filesystem::temp_directory_path() / "morvale_input_dump.png").string();
    // A picture left by an earlier run would fail the check after the first present.
    std::filesystem::remove(png);
    std::string error;
    ASSERT_TRUE(platform::loadInputScript("2 dump " + png + "\n", error)) << error;
    // The step is in seconds: 0.25 gives 250 ms per present, 500 after two.
    platform::setFixedStep(0.25);
    const uint32_t start = platform::millisecondClock();
    const uint32_t pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    platform::detail::afterScriptedPresent(2, 2, pixels);
    EXPECT_EQ(platform::millisecondClock() - start, 250u);
    EXPECT_FALSE(std::filesystem::exists(png));
    platform::detail::afterScriptedPresent(2, 2, pixels);
    EXPECT_EQ(platform::millisecondClock() - start, 500u);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(platform::pendingScriptedEvents(), 0);
    std::filesystem::remove(png);
}

TEST_F(InputScript, AHoldKeepsTheFrameOnShowWithoutMovingTheClock) {
    std::string error;
    ASSERT_TRUE(platform::loadInputScript("1 hold 150\n1 keydown 30\n2 keyup 30\n", error)) << error;
    platform::setFixedStep(0.5);
    const uint32_t pixel = 0;
    const uint32_t start = platform::millisecondClock();
    // Real time has to be measured apart from the platform clock, which moves by the fixed step
    // here.
    const auto before = std::chrono::steady_clock::now();
    platform::detail::afterScriptedPresent(1, 1, &pixel);
    const auto held = std::chrono::steady_clock::now() - before;
    EXPECT_GE(held, std::chrono::milliseconds(150));
    // Had the hold moved the clock too, this would read at least 650.
    EXPECT_EQ(platform::millisecondClock() - start, 500u); // only the frame's own step
    const auto events = drain();                           // the frame's key still arrives
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyCode, 30);
    EXPECT_EQ(platform::pendingScriptedEvents(), 1);
}

} // namespace
