// The real program headless with heroNumber 0: she is the player's hero; the right button draws her gun,
// the left fires, Q is pressed for the light; F6 saves her and F9 brings her back.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(LucindaEndToEnd, HeroNumberZeroPlaysHerAndTheQuickSaveHoldsHer) {
    const std::string rootText = makeHeadlessRunTree("lucinda-play", "logConsoleFlag=1\n");
    ASSERT_FALSE(rootText.empty());
    const fs::path root(rootText);
    {
        std::ifstream in(root / "system" / "morvale.ini", std::ios::binary);
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t graphics = settings.find("[Graphics]\n");
        ASSERT_NE(graphics, std::string::npos);
        settings.insert(graphics + 11, "heroNumber=0\n");
        std::ofstream(root / "system" / "morvale.ini", std::ios::binary) << settings;
    }
    // The demo's opening ends its mission; this one plays on.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const std::vector<SInputLine> input = {{20, "keydown 29"},
                                           {21, "keydown 32"},
                                           {22, "keyup 32"},
                                           {23, "keyup 29"},
                                           {30, "char 1"},
                                           {80, "press right 320 240"},
                                           {81, "release right 320 240"},
                                           {120, "press left 320 240"},
                                           {122, "release left 320 240"},
                                           {130, "keydown 16"},
                                           {131, "keyup 16"},
                                           {150, "keydown 64"},
                                           {151, "keyup 64"},
                                           {160, "keydown 67"},
                                           {161, "keyup 67"},
                                           {200, "close"}};
    const int status = runHeadless(rootText, input);
    EXPECT_EQ(status, 0) << readWholeFile(rootText + "/stderr.txt");
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(rootText + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    EXPECT_NE(text.find("{ CLucinda \""), std::string::npos);
    EXPECT_EQ(text.find("{ CRook \""), std::string::npos);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(rootText, ec);
}
