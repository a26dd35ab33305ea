// The succubus in the real program, headless at a fixed step: she stands in the hall facing the hero 10 away,
// comes for him, morphs for 4 s and a hot demon takes her place wearing her wings. F6 saves the demon with
// "hdwing.cth"; in a second run F9 restores that save and F6 saves again: the demon is there as it was saved,
// with its wing cloth, and the frame after the load shows it from behind with the wings drawn above its
// shoulders (a golden frame: without the wings 69 of its pixels differ).
#include "core/enemies/hot_demon.h"
#include "core/enemies/succubus.h"
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demon_art.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kHero[2] = {20.0f, 21.0f};
constexpr float kSuccubus[2] = {20.0f, 11.0f};
constexpr int kSaveFrame = 260, kLoadFrame = 100;

void addSuccubus(CMissionFileWriter& mission) {
    addClassRows(mission, &CSuccubus::actorType);
    addClassRows(mission, &CHotDemon::actorType);
    CSuccubus succubus;
    mission.actors.push_back(
        {"CSuccubus", "Lilith", savedBlock(succubus, "Lilith", CVector(kSuccubus[0], 0, kSuccubus[1]))});
}

// The quick save's text, "" when it cannot be read.
std::string quickSave(const std::string& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1) return "";
    return text;
}

// The name of the first CHotDemon block in a saved game's text, "" when there is none.
std::string demonName(const std::string& text) {
    const std::string head = "{ CHotDemon \"";
    const size_t at = text.find(head);
    if (at == std::string::npos) return "";
    const size_t end = text.find('"', at + head.size());
    return end == std::string::npos ? "" : text.substr(at + head.size(), end - at - head.size());
}

// The created status of the actor's block in a saved game's text (its third row), -1 when it is missing.
int createdStatus(const std::string& text, const std::string& className, const std::string& name) {
    const std::string block = savedBlock(text, className, name);
    size_t row = 0;
    for (int i = 0; i < 3 && row != std::string::npos; ++i)
        row = block.find('\n', row + 1);
    return row == std::string::npos ? -1 : std::atoi(block.c_str() + row + 1);
}

TEST(SuccubusEndToEnd, TheHotDemonThatReplacesHerIsSavedAndRestoredWithItsWings) {
    const std::string root = makeHeadlessRunTree("succubus-e2e", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(fixture::writeDemonArt(root));
    double hz = 220.0;
    for (const char* sound : {"succubus-horny-1", "succubus-morph"}) {
        ASSERT_TRUE(writeTreeFile(fs::path(root) / "sound" / (std::string(sound) + ".wav"),
                                  wavFile(pcm16Bytes(sineTone16(4410, 1, 22050, hz, 0.3)))));
        hz += 90.0;
    }
    ASSERT_TRUE(joinDemoMission(root, addSuccubus));
    ASSERT_TRUE(startHeroAt(root, kHero[0], kHero[1]));
    ASSERT_TRUE(turnHeroTo(root, 3.14159274f)); // facing her
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    ASSERT_TRUE(frameHallFigures(root, kHero[0], kHero[1] - 2.0f, 6.0f, 2.0f)); // close behind the demon

    // The first run: she morphs and the demon stands in her place when F6 saves.
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(),
                 {{kSaveFrame, "keydown 64"}, {kSaveFrame + 1, "keyup 64"}, {kSaveFrame + 10, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string first = quickSave(root);
    ASSERT_NE(first, "");
    const std::string name = demonName(first);
    ASSERT_NE(name, "") << first;
    EXPECT_EQ(createdStatus(first, "CSuccubus", "Lilith"), 2) << first; // she is gone for good
    EXPECT_NE(savedBlock(first, "CHotDemon", name).find("\"hdwing.cth\""), std::string::npos) << first;
    const SSavedPlace saved = savedPlace(first, "CHotDemon", name);
    ASSERT_TRUE(saved.found);

    // The second run restores it with F9 long before she would morph again, and F6 saves it three frames
    // later: the same demon, where it was, still wearing the wing cloth, drawn with its wings.
    input = playMissionInput();
    input.insert(input.end(), {{kLoadFrame, "keydown 67"},
                               {kLoadFrame + 1, "keyup 67"},
                               {kLoadFrame + 6, "keydown 28"},
                               {kLoadFrame + 7, "keyup 28"},
                               {kLoadFrame + 10, "keydown 64"},
                               {kLoadFrame + 11, "keyup 64"},
                               {kLoadFrame + 30, "dump " + root + "/restored.png"},
                               {kLoadFrame + 60, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_NE(log.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log;
    const std::string second = quickSave(root);
    EXPECT_EQ(createdStatus(second, "CSuccubus", "Lilith"), 2) << second;
    EXPECT_NE(savedBlock(second, "CHotDemon", name).find("\"hdwing.cth\""), std::string::npos) << second;
    const SSavedPlace restored = savedPlace(second, "CHotDemon", name);
    ASSERT_TRUE(restored.found) << second;
    EXPECT_LT(std::hypot(restored.x - saved.x, restored.z - saved.z), 0.5f);
    EXPECT_EQ(compareGoldenPng(root + "/restored.png", "succubus_demon_restored"), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
