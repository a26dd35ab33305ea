#include "core/event/event_context.h"
#include "core/font/font_set.h"
#include "core/game/game.h"
#include "core/game/player_controls.h"
#include "core/net/net_game.h"
#include "core/script/script_context.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/font/font_test_support.h"
#include "tests/core/script/script_test_base.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/toolkit_screen.h"

#include <string>

namespace {

// The demo tree's AWAKENING script, loaded through the file layer and played frame by frame at
// 640 x 480 (8 bits).
class DemoScriptTest : public ScriptTest {
  protected:
    DemoScriptTest() {
        installFileHooks();
        SProgramTreeOptions options;
        options.movie = false;
        std::string error;
        EXPECT_TRUE(writeProgramTree(tree.root(), options, &error)) << error;
        initFonts();
    }
    ~DemoScriptTest() override {
        gGame.stopScreenTransition();
        freeFonts();
    }
    // One frame of 0.1 s (the screen transition steps before the script, as in the game's step); the
    // bar height and whether the subtitle is drawn (ink of colour 248).
    std::pair<int, bool> play() {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                screen.set(x, y, 7);
        gGame.frameTime = 0.1f;
        gGame.updateScreenTransition();
        frame(0.1f);
        gScript.drawLetterbox();
        int bar = 0;
        while (bar < 480 && screen.at(320, bar) == 0)
            ++bar;
        bool ink = false;
        for (int y = 240; y < 480 && !ink; ++y)
            for (int x = 0; x < 640 && !ink; ++x)
                ink = screen.at(x, y) == 248;
        return {bar, ink};
    }

    CTempTree tree;
    CFontFrame screen{640, 480, 8, 7};
};

TEST_F(DemoScriptTest, TheOpeningPlaysWithBarsAndSubtitles) {
    ASSERT_EQ(gScript.load("awakening.scr"), 1);
    ASSERT_EQ(gScript.lineCount(), 14); // the four starting items, then the ten lines of the opening
    ASSERT_EQ(gScript.dialog.size(), 2u);
    EXPECT_STREQ(gScript.dialog[0].soundFile, "awake1"); // no sound files in the tree
    const char* items[] = {"Revolver0", "Bullets0", "Tonic0", "Key0"};
    for (const char* item : items)
        context.addActor(item, {"CVantorActor"});
    gScript.runInitSection();
    std::vector<int> bars;
    std::vector<bool> subtitles;
    for (int i = 0; i < 40 && !gScript.halted; ++i) {
        auto [bar, ink] = play();
        bars.push_back(bar);
        subtitles.push_back(ink);
    }
    std::string seen;
    for (size_t i = 0; i < bars.size(); ++i)
        seen += std::to_string(bars[i]) + (subtitles[i] ? "s " : " ");
    SCOPED_TRACE(seen);
    // Speech: 20 characters (1.0 s) and 39 characters (1.57 s); then a 1 s wait: 3.57 s, 36 frames.
    ASSERT_EQ(bars.size(), 36u);
    EXPECT_EQ(bars[0], 19); // 67 x 0.1 / 0.35
    EXPECT_EQ(bars[3], 67);
    EXPECT_EQ(bars[34], 67);
    EXPECT_EQ(bars[35], 47); // the letterbox opens in the last frame: 67 x (1 - 0.1 / 0.35)
    // The second line ends 0.07 s into the 26th frame.
    EXPECT_TRUE(subtitles[0] && subtitles[9] && subtitles[10] && subtitles[24]);
    EXPECT_FALSE(subtitles[25] || subtitles[30]);
    EXPECT_TRUE(gEventList.isPersistentEvent("AWAKENED"));
    EXPECT_TRUE(context.boxes.empty()) << context.boxText();
    // The starting items go to the hero before the opening starts.
    for (const char* item : items)
        EXPECT_NE(context.logText().find(std::string("addItemToInventory Doc ") + item), std::string::npos)
            << item;
}

TEST_F(DemoScriptTest, TheGamesOwnContextPlaysItHeadless) {
    setEventContext(nullptr);
    setScriptContext(nullptr);
    const size_t boxes = toolkitDialogLog().size();
    gNetGame.getMyControls()->forward = 1;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(gScript.load("AWAKENING.scr"), 1);
    int frames = 0;
    int maxBar = 0;
    int openedAt = -1;
    while (!gScript.halted && frames < 80) {
        maxBar = std::max(maxBar, play().first);
        ++frames;
        if (openedAt < 0 && frames > 1 && gGame.isScreenTransitionDone()) openedAt = frames;
    }
    std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(maxBar, 67);
    // The letterbox clears the player's controls.
    EXPECT_EQ(gNetGame.getMyControls()->forward, 0);
    // fadeIn waits for the opening circle: one frame to start, then 256 pixels a second at 480 lines
    // until the radius passes the width of 640: 26 frames of 0.1 s.
    EXPECT_EQ(openedAt, 28);
    // No hero yet: the speech is skipped; the 1 s wait starts in the frame the circle opens and ends
    // nine frames later.
    EXPECT_EQ(frames, openedAt + 9);
    EXPECT_EQ(toolkitDialogLog().size(), boxes);
    EXPECT_EQ(trace.find("[seam] script: screen transition"), std::string::npos);
    EXPECT_EQ(trace.find("[seam] script: controls"), std::string::npos);
    gScript.clear();
    gScript.whoIsSpeaking = gScript.focusActor = nullptr;
}

TEST_F(DemoScriptTest, TheGamesContextKeepsSettingsCountersInSectionGame) {
    setEventContext(nullptr);
    setScriptContext(nullptr);
    ::testing::internal::CaptureStderr();
    load({"setIniInt(Seen_Intro, 3)", "getIniInt(Seen_Intro, seen)", "getIniInt(Missing, other)", "end"});
    gEventList.setCounter("other", 9);
    frame();
    std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEventList.getCounter("seen"), 3);
    EXPECT_EQ(gEventList.getCounter("other"), 9);
    std::string ini = tree.read("system/morvale.ini");
    size_t game = ini.find("[Game]");
    ASSERT_NE(game, std::string::npos);
    EXPECT_NE(ini.find("Seen_Intro=3", game), std::string::npos);
    ::testing::internal::CaptureStderr();
    load({"breakPoint", "end"});
    frame();
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(gGame.message, "Script breakpoint reached at line 1");
    EXPECT_FLOAT_EQ(gGame.messageTime, 5.0f);
}

TEST_F(DemoScriptTest, AMissingScriptIsNoScript) {
    EXPECT_EQ(gScript.load("nothere.scr"), 1);
    EXPECT_EQ(gScript.lineCount(), 0);
    tree.write("world/empty.scr", "");
    EXPECT_EQ(gScript.load("empty.scr"), 1);
    EXPECT_EQ(gScript.lineCount(), 0);
}

using GameScriptBoxTest = ScriptTest;

TEST_F(GameScriptBoxTest, ScriptErrorsAreTheToolkitsErrorBox) {
    CToolkitScreen screen(8);
    screen.thenKey(kKeyEnter, '\r');
    setEventContext(nullptr);
    setScriptContext(nullptr);
    ::testing::internal::CaptureStderr();
    load({"// first", "frobnicate(1)", "end"});
    size_t dialogs = toolkitDialogLog().size();
    frame();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(toolkitDialogLog().size(), dialogs + 1);
    EXPECT_EQ(toolkitDialogLog().back().title + ": " + toolkitDialogLog().back().text,
              "Error: Error processing script.\nLine: 2\nText: frobnicate(1)\n"
              "What's wrong: Unknown command on line 2: frobnicate(1)\n");
    EXPECT_FALSE(screen.stuck);
    EXPECT_EQ(gScript.runState, 2);
}

} // namespace
