// The demo's chest in the real program, headless, with the hero driven by the keyboard: he walks up to the
// chest (W) and pushes it along its pen (Ctrl held); its sliding sound is in the game's dumped mix once, as
// the push starts, and not started again while he pushes or stands by it. Before, Q raises his own
// lantern, which lights the hall ahead, and lowers it. F6's save holds the chest moved; a second run restores
// that save with F9 and saves again: the chest where it was pushed. Then the lantern lying before him is
// picked up and switched on, and the armoury cheat typed in play gives him the cheat's lantern.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_box_props.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/run_checks.h"
#include "tests/fixtures/switch_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kHeroX = 20.0f, kHeroZ = 12.0f; // facing +z, in the hall door camera's view
constexpr float kChestZ = 16.5f;
constexpr int kLightFrame = 96, kPushDown = 170, kPushUp = 270, kSaveFrame = 310;

TEST(PropsKeysEndToEnd, TheHeroPushesTheChestWithItsSoundRaisesHisLanternAndF9RestoresTheChest) {
    const std::string root = keyboardTree("props-keys");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoProps(root)); // the lantern's model
    ASSERT_TRUE(writeDemoBoxProps(root));
    ASSERT_TRUE(startHeroAt(root, kHeroX, kHeroZ));
    const std::string missionFile = root + "/world/AWAKENING.msn";
    std::string mission = readWholeFile(missionFile);
    char place[64];
    std::snprintf(place, sizeof place, "0,%g,0,%g", kHeroX, kChestZ);
    ASSERT_TRUE(setMissionRow(mission, "CBoxActor", "Chest", "location", place));
    std::snprintf(place, sizeof place, "0,%g,0,%g", kHeroX, kChestZ + 3.0f);
    ASSERT_TRUE(setMissionRow(mission, "CTrigger", "ChestPen", "location", place));
    ASSERT_TRUE(setMissionRow(mission, "CTrigger", "ChestPen", "triggerSize", "6,9,14"));
    {
        std::ofstream out(missionFile, std::ios::binary);
        out << mission;
        ASSERT_TRUE(out.flush());
    }
    const fs::path audio = fs::path(root) / "audio";
    fs::create_directories(audio);
    setenv("MORVALE_AUDIO_DUMP", audio.c_str(), 1);
    const std::string saved =
        playKeys(root,
                 {{16, kLightFrame, kLightFrame + 1},       // Q: his lantern up
                  {16, kLightFrame + 24, kLightFrame + 25}, // and down again
                  {17, kPushDown - 40, kPushDown},          // W: up to the chest
                  {29, kPushDown, kPushUp}},                // Ctrl held: the push
                 kSaveFrame, {{kLightFrame - 2, "dump before.png"}, {kLightFrame + 16, "dump lit.png"}});
    unsetenv("MORVALE_AUDIO_DUMP");
    ASSERT_FALSE(saved.empty());
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("toolkit: [Warning]"), std::string::npos) << log;
    const SSavedPlace chest = savedPlace(saved, "CBoxActor", "Chest");
    EXPECT_NEAR(chest.x, kHeroX, 0.3f);
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    EXPECT_GT(chest.z, kChestZ + 1.0f) << "the chest was pushed; the hero at " << hero.x << ", " << hero.z;

    SPngImage before, lit;
    ASSERT_TRUE(readStoredPng(root + "/before.png", before));
    ASSERT_TRUE(readStoredPng(root + "/lit.png", lit));
    EXPECT_GT(brightness(lit, 0, 0, 640, 480), 1.05 * brightness(before, 0, 0, 640, 480));

    // The slide (noise, the only sound of the hall above 4 kHz, half a second long) by eighths of a second of
    // the mission's mix: heard once, from the push's start, and not again while he pushes on.
    if (onPath("sox")) {
        const std::string wav = longestDump(audio.string());
        ASSERT_FALSE(wav.empty()) << "no audio dump";
        std::string levels;
        int first = -1, last = -1, loud = 0;
        for (int eighth = 0; eighth < (kSaveFrame - 40) / 2; ++eighth) {
            const double level = bandLevel(wav, eighth / 8.0, 0.125, 4000, 9000);
            ASSERT_GE(level, 0.0) << wav;
            levels += " " + std::to_string(level);
            if (level < 0.01) continue;
            if (first < 0) first = eighth;
            last = eighth;
            ++loud;
        }
        EXPECT_GE(first, 0) << "no slide:" << levels;
        EXPECT_EQ(loud, last - first + 1) << "one slide:" << levels;
        EXPECT_GE(loud, 3) << levels;
        EXPECT_LE(loud, 5) << "started again:" << levels;
    }

    // F9 from a new game's start restores the save; F6 then writes the chest as it was.
    const std::string restored = playKeys(root, {{67, 200, 201}, {28, 206, 207}}, 240);
    ASSERT_FALSE(restored.empty());
    EXPECT_NE(readWholeFile(root + "/stderr.txt").find("toolkit: [Restore quick saved game?]  -> Yes"),
              std::string::npos);
    const SSavedPlace back = savedPlace(restored, "CBoxActor", "Chest");
    EXPECT_NEAR(back.x, chest.x, 1e-3f);
    EXPECT_NEAR(back.z, chest.z, 1e-3f);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The demo's lantern lies before the hero: Ctrl takes it by its top into his right hand (it stays there, not
// stashed), Q switches it on and F6 saves it carried and on, with no developer warning on the way.
TEST(PropsKeysEndToEnd, TheHeroPicksUpTheLanternAndSwitchesItOn) {
    const std::string root = keyboardTree("lantern-keys");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoProps(root));
    ASSERT_TRUE(writeDemoBoxProps(root));
    ASSERT_TRUE(startHeroAt(root, kHeroX, kHeroZ));
    const std::string missionFile = root + "/world/AWAKENING.msn";
    std::string mission = readWholeFile(missionFile);
    char place[64];
    std::snprintf(place, sizeof place, "0,%g,0,%g", kHeroX, kHeroZ + 2.0f); // at his reach
    ASSERT_TRUE(setMissionRow(mission, "CLightActor", "Lantern2", "location", place));
    {
        std::ofstream out(missionFile, std::ios::binary);
        out << mission;
        ASSERT_TRUE(out.flush());
    }
    constexpr int kPickUp = 100, kSwitch = 160, kSave = 200;
    const std::string saved = playKeys(root, {{29, kPickUp, kPickUp + 4}, {16, kSwitch, kSwitch + 1}}, kSave);
    ASSERT_FALSE(saved.empty()) << "F6 saved";
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(log.find("toolkit: [Warning]"), std::string::npos) << log;
    const std::string lantern = savedBlock(saved, "CLightActor", "Lantern2");
    ASSERT_FALSE(lantern.empty());
    // A lantern's block ends with its light type and its light status.
    const size_t last = lantern.find_last_not_of(" \t\n");
    ASSERT_NE(last, std::string::npos);
    const size_t statusRow = lantern.rfind('\n', last) + 1, typeRow = lantern.rfind('\n', statusRow - 2) + 1;
    EXPECT_EQ(std::atoi(lantern.c_str() + typeRow), 2) << lantern;
    EXPECT_EQ(std::atoi(lantern.c_str() + statusRow), 1) << "switched on:\n" << lantern;
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    EXPECT_EQ(hero.find("CLightActor \"Lantern2\""), std::string::npos) << "held, not stashed:\n" << hero;

    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The armoury cheat typed during play puts the lantern prop (and the weapons) into the hero's inventory; F6
// saves it there.
TEST(PropsKeysEndToEnd, TheArmouryCheatTypedInPlayGivesTheHeroTheLantern) {
    const std::string root = keyboardTree("lantern-cheat");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoProps(root));                                              // the lantern's model
    ASSERT_TRUE(fixture::writeItemModels(root) && fixture::writeMeleeModels(root)); // the armoury's weapons
    std::vector<SInputLine> typed;
    int frame = 100;
    for (const char c : std::string("armory"))
        typed.push_back({frame++, std::string("char ") + c});
    const std::string saved = playKeys(root, {}, 140, typed);
    ASSERT_FALSE(saved.empty());
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    const size_t at = hero.find("CBoxActor \"Lantern\"");
    ASSERT_NE(at, std::string::npos) << hero;
    EXPECT_NE(hero.find("Lantern.kfm", at), std::string::npos) << hero.substr(at);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
