// The real program headless on a mission of version 7 whose gore block holds pools and splats: F6 saves
// them as the game holds them, F9 reads that save back and F6 writes it again, and both saves hold the same
// block. A malformed block in the mission refuses the mission with its reason, and the file stays as it was.
#include "core/mission/saved_game.h"
#include "tests/fixtures/gore_block_writer.h"
#include "tests/fixtures/headless_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The pools: a fresh one, one half grown and one full grown (3.625 s); splats on the floor and on a wall.
std::vector<SGoreBlockPool> missionPools() {
    std::vector<SGoreBlockPool> pools(3);
    pools[0].x = 12, pools[0].z = 14, pools[0].kind = 0, pools[0].variant = 1, pools[0].age = 0.0f;
    pools[1].x = 26, pools[1].z = 30, pools[1].kind = 1, pools[1].variant = 3, pools[1].age = 1.5f;
    pools[2].x = 30, pools[2].z = 8, pools[2].kind = 3, pools[2].variant = 0, pools[2].age = 3.625f;
    return pools;
}

std::vector<SGoreBlockSplat> missionSplats() {
    std::vector<SGoreBlockSplat> splats(2);
    splats[0].x = 15, splats[0].y = 0.05f, splats[0].z = 20, splats[0].kind = 0, splats[0].variant = 2;
    splats[0].pitch = 1.570796f, splats[0].heading = 0.5f;
    splats[1].x = 39.9f, splats[1].y = 3, splats[1].z = 25, splats[1].onWall = 1, splats[1].kind = 1;
    splats[1].pitch = 0.25f, splats[1].bank = -0.5f, splats[1].heading = 4.712389f, splats[1].variant = 1;
    return splats;
}

// The gore block in a saved game's text, line by line to its last splat; empty when it is not whole.
std::string goreBlockOf(const std::string& text) {
    const size_t at = text.find("--- Gore ---\n");
    if (at == std::string::npos) return "";
    std::istringstream in(text.substr(at));
    std::string block, line;
    auto take = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            if (!std::getline(in, line)) return false;
            block += line + "\n";
        }
        return true;
    };
    if (!take(2)) return "";
    const int pools = std::stoi(line);
    if (!take(3 * pools + 1)) return "";
    const int splats = std::stoi(line);
    return take(4 * splats) ? block : "";
}

std::string quickSave(const std::string& root) {
    std::string text, refusal;
    if (expandSavedGameFile(readWholeFile(root + "/save/quicksavedgame.mor"), text, refusal) != 1) return "";
    return text;
}

class GoreEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = makeHeadlessRunTree("gore-e2e");
        ASSERT_FALSE(root_.empty());
        // A script that only plays on; the mission's gore block replaced by the fixture's.
        writeTree("world/AWAKENING.scr", "fadeIn\n:play\nwait(1.0)\ngoto play\n");
        mission_ = readWholeFile(root_ + "/world/AWAKENING.msn");
        const std::string empty = "--- Gore ---\n0\n0\n";
        const size_t at = mission_.rfind(empty);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(mission_.compare(0, 26, "// mission version, actor "), 0);
        ASSERT_EQ(mission_.find("\n7,"), mission_.find('\n')) << "a mission of version 7";
        missionHead_ = mission_.substr(0, at);
        missionTail_ = mission_.substr(at + empty.size());
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(root_, ec);
    }
    void writeTree(const std::string& relative, const std::string& bytes) const {
        std::ofstream(fs::path(root_) / relative, std::ios::binary) << bytes;
    }
    std::string missionWith(const std::string& goreBlock) const {
        return missionHead_ + goreBlock + missionTail_;
    }
    std::string log() const { return readWholeFile(root_ + "/stderr.txt"); }

    std::string root_, mission_, missionHead_, missionTail_;
};

std::vector<SInputLine> playThen(std::vector<SInputLine> more) {
    std::vector<SInputLine> input = playMissionInput();
    input.insert(input.end(), more.begin(), more.end());
    return input;
}

TEST_F(GoreEndToEnd, PoolsAndSplatsOfTheMissionSaveLoadAndSaveTheSame) {
    writeTree("world/AWAKENING.msn", missionWith(goreBlockText(missionPools(), missionSplats())));
    // By the first save, 90 frames of 1/16 s after the start, every pool has grown to its full age and
    // every record, being final, has been drawn into the backdrop.
    std::vector<SGoreBlockPool> grown = missionPools();
    for (SGoreBlockPool& pool : grown)
        pool.age = 3.625f, pool.inBackdrop = 1;
    std::vector<SGoreBlockSplat> baked = missionSplats();
    for (SGoreBlockSplat& splat : baked)
        splat.inBackdrop = 1;
    const std::string expected = goreBlockText(grown, baked);

    // F6 alone.
    ASSERT_EQ(runHeadless(root_, playThen({{120, "keydown 64"}, {121, "keyup 64"}, {130, "close"}})), 0)
        << log();
    const std::string first = goreBlockOf(quickSave(root_));
    EXPECT_EQ(first, expected);

    // The same, then F9 restores that save and F6 writes it again.
    ASSERT_EQ(runHeadless(root_, playThen({{120, "keydown 64"},
                                           {121, "keyup 64"},
                                           {140, "keydown 67"}, // F9
                                           {141, "keyup 67"},
                                           {155, "keydown 28"}, // "Restore quick saved game?"
                                           {156, "char 13"},
                                           {157, "keyup 28"},
                                           {180, "keydown 64"},
                                           {181, "keyup 64"},
                                           {190, "close"}})),
              0)
        << log();
    const std::string run = log();
    EXPECT_NE(run.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << run;
    EXPECT_EQ(run.find("Can't load saved game"), std::string::npos) << run;
    const std::string saved = quickSave(root_);
    EXPECT_EQ(goreBlockOf(saved), first);

    // That save with a malformed gore block: F9 refuses it with the reason, the file stays as it was and
    // the game goes on.
    const std::string faulty = compressSavedGameText(
        saved.substr(0, saved.find("--- Gore ---\n")) + goreBlockText(std::vector<SGoreBlockPool>(33), {}) +
        saved.substr(saved.find("--- Gore ---\n") + first.size()));
    writeTree("save/quicksavedgame.mor", faulty);
    ASSERT_EQ(runHeadless(root_, playThen({{60, "keydown 67"},
                                           {61, "keyup 67"},
                                           {75, "keydown 28"},
                                           {76, "char 13"},
                                           {77, "keyup 28"},
                                           {100, "close"}})),
              0)
        << log();
    EXPECT_NE(log().find("pool count 33"), std::string::npos) << log();
    EXPECT_EQ(readWholeFile(root_ + "/save/quicksavedgame.mor"), faulty);
}

TEST_F(GoreEndToEnd, AMalformedGoreBlockRefusesTheMissionAndLeavesItsFile) {
    // Three of the forms the reader's own tests cover one by one: a count, a line and a number.
    for (const SGoreBlockFault& fault : goreBlockFaults()) {
        const std::string name = fault.name;
        if (name != "33 pools" && name != "garbled line" && name != "pool not finite") continue;
        SCOPED_TRACE(name);
        const std::string text = missionWith(fault.text);
        writeTree("world/AWAKENING.msn", text);
        fs::remove(fs::path(root_) / "save" / "quicksavedgame.mor");
        const int status =
            runHeadless(root_, playThen({{60, "keydown 64"}, {61, "keyup 64"}, {70, "close"}}));
        const std::string run = log();
        EXPECT_NE(status, 0) << run;
        EXPECT_NE(run.find(fault.expect), std::string::npos) << run;
        EXPECT_EQ(readWholeFile(root_ + "/world/AWAKENING.msn"), text);
        EXPECT_FALSE(fs::exists(fs::path(root_) / "save" / "quicksavedgame.mor"));
    }
}

} // namespace
