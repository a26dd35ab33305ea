// The graphic options menu against a recording plug-in that reports cards and video memory: the cards
// that force 640 x 480 at 16 bits, the resolution steps the reported memory allows, and choosing the
// next card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/font/font_set.h"
#include "core/frontend/frontend.h"
#include "core/game/game.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "platform/input_script.h"
#include "tests/fixtures/toolkit_screen.h"

namespace {

// Key codes as they are written after "keydown" and "keyup" in the input script.
enum : int { kEsc = 1, kEnter = 28, kRight = 333, kDown = 336 };

struct SCard {
    const char* name;
    unsigned vendor, device;
};

// Runs the real menu on the program's globals, so everything a test changes is saved before and
// put back after. A test loads the plug-in with its cards, sets the current mode, runs the menu
// and reads the log while the plug-in is still loaded.
class CardRules : public ::testing::Test {
  protected:
    void SetUp() override {
        savedFonts_[0] = gThemeFont;
        savedFonts_[1] = gDebugFont;
        savedFonts_[2] = gMediumFont;
        // These point into screen_, which dies with the fixture, so TearDown has to put the old
        // pointers back.
        gThemeFont = gDebugFont = gMediumFont = &screen_.font;
        savedGame_ = gGame;
        savedUse_ = useDirect3D;
        savedBoard_ = currentBoard;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        gGame.tessockFlag = 0;
    }
    void TearDown() override {
        platform::clearInputScript();
        // Runs even when a failed ASSERT left a test early with the plug-in loaded. Tests that
        // already unloaded it in their loop come through here a second time.
        killRendererDLL();
        gApiCard = 0;
        gThemeFont = savedFonts_[0];
        gDebugFont = savedFonts_[1];
        gMediumFont = savedFonts_[2];
        gGame = savedGame_;
        useDirect3D = savedUse_;
        currentBoard = savedBoard_;
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
    }
    // Loads the recording plug-in reporting these cards and memory; the menu then runs on the keys.
    bool loadWithCards(const std::vector<SCard>& cards, unsigned videoMemory) {
        useDirect3D = 1;
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "rec_good.dll");
        if (!loadRendererDLL(nullptr)) return false;
        using SetCards = void (*)(int, const char* const*, const unsigned*, const unsigned*, unsigned);
        // The cast checks nothing, so SetCards must be kept in step with the function the plug-in
        // exports.
        auto set = reinterpret_cast<SetCards>(findLibrarySymbol(gApiModule, "recordingSetCards"));
        if (!set) return false;
        // Three parallel arrays, one entry for each card. They are gone when this function
        // returns; the name strings are the caller's.
        std::vector<const char*> names;
        std::vector<unsigned> vendors, devices;
        for (const SCard& c : cards) {
            names.push_back(c.name);
            vendors.push_back(c.vendor);
            devices.push_back(c.device);
        }
        set(static_cast<int>(cards.size()), names.data(), vendors.data(), devices.data(), videoMemory);
        return true;
    }
    // Each key takes three frames: down, up and one idle. {kRight, kEsc} gives keydown 333 at
    // frame 2, keyup at 3, keydown 1 at frame 5 and keyup at 6. The function returns void because
    // ASSERT_TRUE needs it; a failure there leaves only this function, not the test.
    static void runMenu(const std::vector<int>& codes) {
        std::string script;
        int frame = 2;
        for (int code : codes) {
            script += std::to_string(frame) + " keydown " + std::to_string(code) + "\n" +
                      std::to_string(frame + 1) + " keyup " + std::to_string(code) + "\n";
            frame += 3;
        }
        // Ends the run if the keys did not leave the menu; five keys are done by frame 15.
        script += "400 close\n";
        std::string error;
        ASSERT_TRUE(platform::loadInputScript(script, error)) << error;
        graphicOptionsMenu();
    }
    // The symbol is looked up in the loaded module, so call this before killRendererDLL().
    static std::string log() {
        auto fn = reinterpret_cast<const char* (*)()>(findLibrarySymbol(gApiModule, "recordingLog"));
        return fn ? fn() : std::string();
    }

    CToolkitScreen screen_{32};
    CBitFont* savedFonts_[3] = {};
    CGame savedGame_;
    int savedUse_ = 0, savedBoard_ = 0;
    char savedPath_[sizeof rendererDLLPath] = {};
};

// The neighbouring entries differ only in the device number: 0x121A with 5 is forced and with 6 is
// not, so the vendor alone must not decide.
TEST_F(CardRules, ListedCardsForceTheLowModeOrNot) {
    const struct {
        SCard card;
        bool forced;
    } cases[] = {
        {{"Old A", 0x121A, 5}, true},          {{"Old A next", 0x121A, 6}, false},
        {{"Old B", 0x8086, 0x7800}, true},     {{"Old C", 0x12D2, 0x19}, true},
        {{"Old C next", 0x12D2, 0x1A}, false}, {{"Modern", 0x10DE, 0x18}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card.name);
        ASSERT_TRUE(loadWithCards({c.card}, 64000000));
        currentBoard = 0;
        gGame.gamePIXX = 1024;
        gGame.gamePIXY = 768;
        gGame.gameBPP = 32;
        // Escape is the only key, so opening the menu must be enough to apply the rule.
        runMenu({kEsc});
        EXPECT_EQ(gGame.gamePIXX, c.forced ? 640 : 1024);
        EXPECT_EQ(gGame.gamePIXY, c.forced ? 480 : 768);
        EXPECT_EQ(gGame.gameBPP, c.forced ? 16 : 32);
        EXPECT_NE(log().find("APIDLLbuildCardList;APIDLLgetVideoMemory;"), std::string::npos) << log();
        // The next case loads the plug-in anew with its own card.
        killRendererDLL();
    }
}

// With 13000000 bytes, right goes from 480 up to 800 x 600, but from 768 it wraps to 320 x 240,
// where 30000000 bytes still allow 1280 x 960. Enter steps upwards as right does.
TEST_F(CardRules, ResolutionStepsTakeTheReportedVideoMemory) {
    const struct {
        unsigned memory;
        int fromHeight, direction, toWidth, toHeight;
    } cases[] = {
        {30000000, 768, kRight, 1280, 960}, {8000000, 480, kRight, 320, 240},
        {13000000, 480, kRight, 800, 600},  {13000000, 768, kRight, 320, 240},
        {30000000, 240, kEnter, 512, 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.memory) + " from " + std::to_string(c.fromHeight));
        ASSERT_TRUE(loadWithCards({{"Modern", 0x10DE, 0x18}}, c.memory));
        currentBoard = 0;
        gGame.gamePIXY = c.fromHeight;
        // Keeps the starting mode at 4:3: a height of 768 gives 1024, 480 gives 640 and 240 gives
        // 320.
        gGame.gamePIXX = c.fromHeight * 4 / 3;
        gGame.gameBPP = 32;
        runMenu({c.direction, kEsc});
        EXPECT_EQ(gGame.gamePIXX, c.toWidth);
        EXPECT_EQ(gGame.gamePIXY, c.toHeight);
        killRendererDLL();
    }
}

TEST_F(CardRules, TheCardItemSelectsTheNextCardAndItsRulesApply) {
    ASSERT_TRUE(loadWithCards({{"Modern", 0x10DE, 0x18}, {"Old B", 0x8086, 0x7800}}, 64000000));
    currentBoard = 0;
    gGame.gamePIXX = 1024;
    gGame.gamePIXY = 768;
    gGame.gameBPP = 32;
    // The card item is the fourth; Enter on it twice comes back to the first card.
    runMenu({kDown, kDown, kDown, kEnter, kEsc});
    EXPECT_EQ(currentBoard, 1);
    EXPECT_NE(log().find("APIDLLselectCard(1);"), std::string::npos) << log();
    // The second card is one of the forced ones, so choosing it must bring 1024 x 768 at 32 bits
    // down at once.
    EXPECT_EQ(gGame.gamePIXY, 480);
    EXPECT_EQ(gGame.gameBPP, 16);

    // Starts on the last of the two cards, so one Enter has to wrap round to card 0.
    currentBoard = 1;
    runMenu({kDown, kDown, kDown, kEnter, kEsc});
    EXPECT_EQ(currentBoard, 0);
    EXPECT_NE(log().find("APIDLLselectCard(0);"), std::string::npos);
}

} // namespace
