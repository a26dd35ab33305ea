// The real program from its title menu, headless at a fixed step with an input script: START opens the
// mission picker (the tree has a "pod.ini"), plays the demo mission from its loading screen, F6 saves,
// Escape and Quit come back to the title; LOAD picks the save and plays it; Escape at the title ends the
// program with exit code 0.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/text_writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A key pressed and released over frames n and n + 1 (typing `character` when given).
void key(std::vector<SInputLine>& lines, int frame, int code, int character = 0) {
    lines.push_back({frame, "keydown " + std::to_string(code)});
    if (character) lines.push_back({frame, "char " + std::to_string(character)});
    lines.push_back({frame + 1, "keyup " + std::to_string(code)});
}

TEST(FrontEndPlay, StartAndLoadFromTheTitleMenu) {
    const std::string root = makeHeadlessRunTree("front-end-play", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    std::ofstream(root + "/pod.ini", std::ios::binary) << podIniText({});
    // The demo's opening ends its mission; this one keeps it playing.
    std::ofstream(root + "/world/AWAKENING.scr", std::ios::binary) << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    constexpr int kEnter = 28, kEscape = 1, kDown = 336, kF6 = 64;
    std::vector<SInputLine> in;
    in.push_back({18, "dump " + root + "/first-title.png"});
    key(in, 20, kEnter, 13); // START
    in.push_back({26, "dump " + root + "/picker.png"});
    key(in, 30, kEnter, 13); // the mission picker's first entry
    in.push_back({100, "dump " + root + "/play.png"});
    key(in, 110, kF6);
    key(in, 130, kEscape, 27); // the pause menu
    in.push_back({134, "dump " + root + "/paused.png"});
    for (int i = 0; i < 4; ++i)
        key(in, 136 + 2 * i, kDown); // to "Quit"
    key(in, 146, kEnter, 13);
    key(in, 150, kEnter, 13); // "Quit" asked: yes
    in.push_back({170, "dump " + root + "/title.png"});
    key(in, 172, kDown);
    key(in, 174, kDown); // LOAD
    key(in, 180, kEnter, 13);
    in.push_back({186, "dump " + root + "/saves.png"});
    key(in, 190, kEnter, 13); // the first saved game
    in.push_back({260, "dump " + root + "/loaded.png"});
    key(in, 270, kEscape, 27);
    for (int i = 0; i < 4; ++i)
        key(in, 276 + 2 * i, kDown);
    key(in, 286, kEnter, 13);
    key(in, 290, kEnter, 13);
    key(in, 320, kEscape, 27); // at the title: the end (nothing else closes the program)
    const int status = runHeadless(root, in);
    const std::string log = readWholeFile(root + "/stderr.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("toolkit: [Select mission to play]  -> AWAKENING\tMSN\t"), std::string::npos) << log;
    EXPECT_NE(log.find("toolkit: [Select file to load]  -> QUICKSAVEDGAME\tMOR\t"), std::string::npos) << log;
    EXPECT_EQ(countOf(log, "toolkit: [Game paused]  -> Quit"), 2);
    EXPECT_EQ(countOf(log, "toolkit: [Quit]  -> Yes"), 2);
    EXPECT_EQ(countOf(log, "front end: title menu"), 1); // one title menu, returned to twice
    // The loaded game came up through the loading screen (the console log holds the last play's lines).
    EXPECT_NE(readWholeFile(root + "/console.txt").find("gLevelIndicator: Used"), std::string::npos);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    EXPECT_NE(text.find("AWAKENING\n"), std::string::npos);
    EXPECT_NE(text.find("--- Gore ---\n"), std::string::npos); // the block the load read back

    // The picker over the title backdrop; after each play the same title menu (its entries, below the
    // moving moon, as the first frame showed them).
    SPngImage first, picker, title;
    ASSERT_TRUE(readStoredPng(root + "/first-title.png", first));
    ASSERT_TRUE(readStoredPng(root + "/picker.png", picker));
    ASSERT_TRUE(readStoredPng(root + "/title.png", title));
    int pickerChanged = 0, titleChanged = 0;
    for (int y = 300; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            titleChanged += first.at(x, y) != title.at(x, y);
    for (int y = 200; y < 280; ++y)
        for (int x = 150; x < 490; ++x)
            pickerChanged += first.at(x, y) != picker.at(x, y);
    EXPECT_EQ(titleChanged, 0);
    EXPECT_GT(pickerChanged, 1000);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
