#include <gtest/gtest.h>

#include "core/game/game.h"
#include "core/seams/game_loop_seams.h"
#include "sound/sndmain.h"
#include "wincore/input.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Hot keys pressed on a clean key table; the switches they touch are put back.
class HotKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(savedKeys_, gKeyDown, sizeof savedKeys_);
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        const int saved[] = {gGame.gamma, gGame.showQuickHelp, gGame.slewMode, gGame.developerMode,
                             gGame.showDebugInfo};
        std::memcpy(saved_, saved, sizeof saved_);
        trace_.clear();
        gLoopSeamTrace = [](const char* name) { trace_.emplace_back(name); };
    }
    void TearDown() override {
        gLoopSeamTrace = nullptr;
        std::memcpy(gKeyDown, savedKeys_, sizeof savedKeys_);
        gGame.gamma = saved_[0];
        gGame.showQuickHelp = saved_[1];
        gGame.slewMode = saved_[2];
        gGame.developerMode = saved_[3];
        gGame.showDebugInfo = saved_[4];
        gGame.clearMessages();
    }
    static void press(std::initializer_list<int> keys) {
        for (int key : keys)
            gKeyState->pressKey(key);
        gGame.hotKeys();
        std::memset(gKeyDown, 0, sizeof gKeyDown);
    }
    static bool traced(const char* name) {
        for (const auto& t : trace_)
            if (t == name) return true;
        return false;
    }
    uint8_t savedKeys_[kKeyCodeCount] = {};
    int saved_[5] = {};
    static inline std::vector<std::string> trace_;
};

TEST_F(HotKeys, GammaStepsWithinItsRangeAndShowsItsValue) {
    gGame.gamma = 0x8400;
    press({87});
    EXPECT_EQ(gGame.gamma, 0x8000);
    press({87});
    EXPECT_EQ(gGame.gamma, 0x8000);
    EXPECT_STREQ(gGame.message, "Gamma : 0.500000");
    EXPECT_FLOAT_EQ(gGame.messageTime, 1.0f);
    gGame.gamma = 0xFE00;
    press({88});
    EXPECT_EQ(gGame.gamma, 0x10000);
    EXPECT_TRUE(traced("seamSetGamma"));
}

TEST_F(HotKeys, DeveloperSwitchesNeedDeveloperMode) {
    const struct {
        int developer;
        std::initializer_list<int> keys;
        int slew, debugInfo;
    } cases[] = {
        {0, {29, 21}, 0, 0}, // Ctrl+Y without developer mode: nothing
        {1, {29, 21}, 1, 0}, // slew on
        {1, {29, 21}, 0, 0}, // and off again
        {1, {21}, 0, 0},     // Y alone: nothing
        {1, {29, 44}, 0, 1}, // Ctrl+Z: the developer overlay
    };
    for (const auto& c : cases) {
        gGame.developerMode = c.developer;
        gGame.showDebugInfo = 0;
        press(c.keys);
        EXPECT_EQ(gGame.slewMode, c.slew);
        EXPECT_EQ(gGame.showDebugInfo, c.debugInfo);
    }
}

TEST_F(HotKeys, F1SwitchesTheQuickHelpAndF5TheMute) {
    gGame.showQuickHelp = 0;
    press({59});
    EXPECT_EQ(gGame.showQuickHelp, 1);
    press({59});
    EXPECT_EQ(gGame.showQuickHelp, 0);
    const int muted = isSoundMuted();
    press({63});
    EXPECT_NE(isSoundMuted(), muted);
    press({63});
    EXPECT_EQ(isSoundMuted(), muted);
}

TEST_F(HotKeys, NothingWhileTheNetworkMenuIsOpen) {
    gGame.showQuickHelp = 0;
    netMenuOpen = 1;
    press({59});
    netMenuOpen = 0;
    EXPECT_EQ(gGame.showQuickHelp, 0);
}

} // namespace
