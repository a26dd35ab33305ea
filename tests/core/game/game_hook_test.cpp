// The game hook: its banner on the console and the debug switches flipped from the pick list that Left
// Ctrl + Numpad minus opens.
#include "core/base/console.h"
#include "core/base/game_hook.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kNumpadMinus = 74;

class GameHook : public ::testing::Test {
  protected:
    CToolkitScreen screen;
    CGameHook saved = *gGameHook;
    void SetUp() override { clearToolkitDialogLog(); }
    void TearDown() override {
        *gGameHook = saved;
        gKeyState->releaseKey(kKeyCtrl);
        gKeyState->releaseKey(kNumpadMinus);
    }
    // Gives the chord, answers the list with the keys, and returns what the list showed as chosen.
    std::string open(std::initializer_list<int> keys) {
        for (int key : keys)
            screen.thenKey(key, key == kKeyEnter ? '\r' : key == kKeyEsc ? 27 : 0);
        gKeyState->pressKey(kKeyCtrl);
        gKeyState->pressKey(kNumpadMinus);
        const size_t before = toolkitDialogLog().size();
        gGameHook->debugFlagMenu();
        gKeyState->releaseKey(kKeyCtrl);
        if (toolkitDialogLog().size() == before) return "(not opened)";
        return toolkitDialogLog().back().title + " / " + toolkitDialogLog().back().answer;
    }
};

TEST_F(GameHook, TheBannerEndsWithTheHookEnabled) {
    gConsole->clear();
    gGameHook->printBanner();
    std::string text;
    for (char c : gConsole->text)
        if (c) text += c;
    EXPECT_NE(text.find(std::string(38, '*')), std::string::npos) << text;
    EXPECT_NE(text.find("GameHook enabled."), std::string::npos) << text;
    gConsole->clear();
}

TEST_F(GameHook, TheChordOpensTheListAndTheChoiceFlips) {
    // Numpad minus alone, or Ctrl alone, opens nothing.
    gKeyState->pressKey(kNumpadMinus);
    gGameHook->debugFlagMenu();
    gKeyState->releaseKey(kNumpadMinus);
    gKeyState->pressKey(kKeyCtrl);
    gGameHook->debugFlagMenu();
    EXPECT_TRUE(toolkitDialogLog().empty());
    gKeyState->releaseKey(kKeyCtrl);

    // Cancelled first, so the list starts on its first entry.
    EXPECT_EQ(open({kKeyEsc}), "-- Select Debug Flag -- / Cancel");
    EXPECT_EQ(open({kKeyEnter}), "-- Select Debug Flag -- / DebugStateDisplay:OFF (0)");
    EXPECT_EQ(gGameHook->DebugStateDisplay, 1);
    // The next opening starts on the entry chosen last and shows the new value.
    EXPECT_EQ(open({kKeyEnter}), "-- Select Debug Flag -- / DebugStateDisplay:ON (1)");
    EXPECT_EQ(gGameHook->DebugStateDisplay, 0);
    EXPECT_EQ(open({kKeyDown, kKeyDown, kKeyDown, kKeyEnter}),
              "-- Select Debug Flag -- / DebugFollowSlotDisplay:OFF (0)");
    EXPECT_EQ(gGameHook->DebugFollowSlotDisplay, 1);
    // A cancel changes nothing and sends the next opening back to the first entry.
    EXPECT_EQ(open({kKeyEsc}), "-- Select Debug Flag -- / Cancel");
    EXPECT_EQ(gGameHook->DebugFollowSlotDisplay, 1);
    gGameHook->DebugStateDisplay = 5; // set by other code: shown ON with its value, chosen becomes 0
    EXPECT_EQ(open({kKeyEnter}), "-- Select Debug Flag -- / DebugStateDisplay:ON (5)");
    EXPECT_EQ(gGameHook->DebugStateDisplay, 0);
    EXPECT_EQ(gGameHook->DebugBarrierDisplay, 0);
    EXPECT_EQ(gGameHook->DebugWayPointDisplay, 0);
    open({kKeyEsc}); // leaves the remembered entry at the first
}

} // namespace
