// The demo's box props in the real program, headless at a fixed step: the developer menu starts the
// mission with every box prop placed; the hero standing in the yard drops the barrel; F6 quick-saves
// with the barrel fallen, F9 quick-loads it back, then the window closes.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_box_props.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// The height in the "location" line of the named actor's block; -1000 when there is none.
float savedHeight(const std::string& text, const std::string& className, const std::string& name) {
    const size_t block = text.find("{ " + className + " \"" + name + "\"");
    if (block == std::string::npos) return -1000.0f;
    const size_t line = text.find('\n', block);
    int set = 0;
    float x = 0, y = -1000.0f, z = 0;
    if (line == std::string::npos ||
        std::sscanf(text.c_str() + line + 1, " %d,%f,%f,%f", &set, &x, &y, &z) != 4)
        return -1000.0f;
    return y;
}

} // namespace

TEST(BoxPropsEndToEnd, TheDemoPropsPlayAndTheFallenBarrelSurvivesQuickSaveAndQuickLoad) {
    const std::string root = makeHeadlessRunTree("boxprops-e2e");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoProps(root)); // the lantern's model
    ASSERT_TRUE(writeDemoWalker(root));
    ASSERT_TRUE(writeDemoBoxProps(root));
    const int status = runHeadless(root, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                          {21, "keydown 32"},
                                          {22, "keyup 32"},
                                          {23, "keyup 29"},
                                          {30, "char 1"}, // play a mission
                                          {200, "dump played.png"},
                                          {220, "keydown 64"}, // F6
                                          {221, "keyup 64"},
                                          {240, "keydown 67"}, // F9
                                          {241, "keyup 67"},
                                          {255, "keydown 28"},
                                          {256, "char 13"},
                                          {257, "keyup 28"},
                                          {280, "dump loaded.png"},
                                          {300, "close"}});
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    SPngImage played, loaded;
    EXPECT_TRUE(readStoredPng(root + "/played.png", played));
    EXPECT_TRUE(readStoredPng(root + "/loaded.png", loaded));
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load saved game"), std::string::npos) << log;
    // The quick save holds every prop, and the barrel no longer 8 units up: it fell on the hero's arrival.
    std::string saved, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), saved, refusal), 1)
        << refusal;
    for (const char* name :
         {"Spinner", "Chest", "Lantern2", "Flicker", "BearTrap", "SpiritMine", "Necklace", "TempleStone"})
        EXPECT_NE(saved.find(std::string("\"") + name + "\""), std::string::npos) << name;
    const float barrel = savedHeight(saved, "CSimBox", "Barrel");
    EXPECT_GT(barrel, -1000.0f);
    EXPECT_LT(barrel, 7.0f) << "the barrel dropped";
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
}
