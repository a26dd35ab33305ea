// The real program headless on the demo tree: Mirela follows the walking hero without losing her way, and
// with heroNumber 5 the player's Boxcar takes the hall's tommy gun, raises and fires it (the shots heard in
// the mix), and keeps it in his hand through a quick save and load.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_companions.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The developer menu's "play" at frames 20..30, as the other end-to-end runs start the demo mission.
std::vector<SInputLine> playDemo() {
    return {{20, "keydown 29"}, {21, "keydown 32"}, {22, "keyup 32"}, {23, "keyup 29"}, {30, "char 1"}};
}

// The text of the quick save; empty (and a failure) when it cannot be read.
std::string quickSave(const std::string& root, const char* file = "quicksavedgame.mor") {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/" + file), text, refusal) != 1) {
        ADD_FAILURE() << refusal;
        return "";
    }
    return text;
}

// The x, z of the block's location line; false when the block is missing.
bool blockPlace(const std::string& text, const std::string& head, float* x, float* z) {
    const size_t block = text.find(head);
    if (block == std::string::npos) return false;
    int set = 0;
    float y = 0;
    return std::sscanf(text.c_str() + text.find('\n', block) + 1, " %d,%f,%f,%f", &set, x, &y, z) == 4;
}

std::string blockText(const std::string& text, const std::string& className, const std::string& name) {
    const std::string head = "{ " + className + " \"" + name + "\"";
    const size_t from = text.find(head);
    if (from == std::string::npos) return "";
    const size_t to = text.find("} " + className + " \"" + name + "\"", from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The tommy gun's shots in the mission's mix (stereo, 22050 Hz, ending as the window closes at frame 280, 16
// frames a second): its loop is clicks 0.1 s apart, each 40 samples of +-12000, so every tenth of a second
// from the press at frame 160 to the release at 200 holds a sample step far beyond anything else there,
// and nothing else does.
void expectShotsWhileFireIsHeld(const std::string& wav) {
    if (!onPath("sox")) {
        std::printf("sox missing: the shots are not looked for in the mix\n");
        return;
    }
    const std::vector<int16_t> mix = soxSamples(wav);
    constexpr size_t kWindow = 2205; // 0.1 s, one shot
    std::vector<size_t> clicked;
    for (size_t w = 0; 2 * (w + 1) * kWindow <= mix.size(); ++w) {
        int step = 0;
        for (size_t i = w * kWindow + 1; i < (w + 1) * kWindow; ++i)
            step = std::max(step, std::abs(mix[2 * i] - mix[2 * (i - 1)]));
        if (step > 4000) clicked.push_back(w);
    }
    ASSERT_FALSE(clicked.empty()) << "no shot in the mix";
    // One run of shots, a tenth of a second each, over the 2.5 s the button was held (the loop's pitch moves
    // a little, so a window here and there may miss its click), none after it.
    EXPECT_LE(clicked.back() - clicked.front(), 28u) << "shots outside the held button";
    EXPECT_GE(clicked.size(), 20u);
    const double end = static_cast<double>(mix.size() / 2) / 22050.0;
    const double firstFrame = 280.0 - (end - static_cast<double>(clicked.front() * kWindow) / 22050.0) * 16.0;
    EXPECT_NEAR(firstFrame, 160.0, 4.0);
}

} // namespace

// The hero walks 5 s from the hall's far wall toward the door with Mirela 4 to his left: farther than 6 from
// him she walks after him and stops nearer. The frames before and after (golden, the door camera brought
// near and the hall lit) show her following him.
TEST(CompanionsEndToEnd, MirelaFollowsTheWalkingHero) {
    const std::string root = makeHeadlessRunTree("companions-follow", "logConsoleFlag=1\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoCompanions(root) && fixture::writeGunModels(root));
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\nsetHeroTask(Mirela, follow)\n:play\nwait(1.0)\ngoto play\n";
    ASSERT_TRUE(startHeroAt(root, 20.0f, 39.0f));
    ASSERT_TRUE(turnHeroTo(root, 3.14159265f));
    ASSERT_TRUE(placeMissionActor(root, "{ CMirela \"Mirela\"", 16.0f, 39.0f));
    ASSERT_TRUE(frameHallFigures(root, 18.0f, 37.0f));
    std::vector<SInputLine> input = playDemo();
    input.insert(input.end(), {{95, "dump " + root + "/before.png"},
                               {100, "keydown 17"}, // W: he walks for 5 s
                               {180, "keyup 17"},
                               {240, "dump " + root + "/after.png"},
                               {260, "keydown 64"}, // F6
                               {261, "keyup 64"},
                               {280, "close"}});
    ASSERT_EQ(runHeadless(root, input, "7"), 0) << readWholeFile(root + "/stderr.txt");
    const std::string text = quickSave(root);
    float hx = 0, hz = 0, mx = 0, mz = 0;
    ASSERT_TRUE(blockPlace(text, "{ CRook \"", &hx, &hz));
    ASSERT_TRUE(blockPlace(text, "{ CMirela \"Mirela\"", &mx, &mz));
    EXPECT_LT(hz, 34.0f) << hz;
    EXPECT_LT(mz, 38.0f) << mx << "," << mz; // she left her place
    EXPECT_LT(std::hypot(hx - mx, hz - mz), 6.5f) << "hero " << hx << "," << hz << " her " << mx << "," << mz;
    EXPECT_EQ(readWholeFile(root + "/console.txt").find("confused while walking"), std::string::npos);
    for (const char* name : {"before", "after"})
        EXPECT_EQ(compareGoldenPng(root + "/" + name + ".png", std::string("mirela_follow_") + name), "");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

TEST(CompanionsEndToEnd, BoxcarTakesTheGunFiresItAndKeepsItThroughALoad) {
    const std::string root = makeHeadlessRunTree("companions-boxcar");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoCompanions(root) && fixture::writeGunModels(root) && fixture::writeGunSounds(root));
    std::ofstream(fs::path(root) / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    const fs::path ini = fs::path(root) / "system" / "morvale.ini";
    std::string settings = readWholeFile(ini.string());
    settings.replace(settings.find("[Graphics]\n"), 11, "[Graphics]\nheroNumber=5\n");
    std::ofstream(ini, std::ios::binary) << settings;
    std::vector<SInputLine> input = playDemo();
    input.push_back({100, "keydown 28"}); // Enter: the use key
    input.push_back({101, "keyup 28"});
    input.push_back({140, "press right 320 240"}); // draw
    input.push_back({141, "release right 320 240"});
    input.push_back({160, "press left 320 240"}); // fire, held
    input.push_back({200, "release left 320 240"});
    input.push_back({210, "keydown 64"}); // F6
    input.push_back({211, "keyup 64"});
    input.push_back({230, "keydown 67"}); // F9
    input.push_back({231, "keyup 67"});
    input.push_back({260, "keydown 64"});
    input.push_back({261, "keyup 64"});
    input.push_back({280, "close"});
    fs::create_directories(fs::path(root) / "audio");
    setenv("MORVALE_AUDIO_DUMP", (root + "/audio").c_str(), 1); // the child takes it
    const int status = runHeadless(root, input);
    unsetenv("MORVALE_AUDIO_DUMP");
    ASSERT_EQ(status, 0) << readWholeFile(root + "/stderr.txt");
    expectShotsWhileFireIsHeld(root + "/audio/output-1.wav");
    const std::string text = quickSave(root);
    const size_t hero = text.find("{ CBoxcar \"");
    ASSERT_NE(hero, std::string::npos) << "no Boxcar in the saved game";
    const size_t nameEnd = text.find('"', hero + 11);
    const std::string heroName = text.substr(hero + 11, nameEnd - hero - 11);
    const std::string gun = blockText(text, "CTommyGun", "HallTommyGun");
    ASSERT_FALSE(gun.empty());
    EXPECT_NE(gun.find("\"" + heroName + "\""), std::string::npos) << gun; // carried by him
    EXPECT_NE(gun.find("\t100\n"), std::string::npos) << gun;              // the rounds never run out
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}
