// The real program headless on the demo tree and its own script, with the hall's first camera moved in
// this tree to look from near by at the light cone, the weapons lying on the floor and the walker's round.
// The runs draw the same random numbers, so a run with one thing changed differs from the demo's only by
// what that thing shows (the run with nothing changed is played once, for both tests that compare with it):
// - the cone, switched by the script's flags: on after the opening, off once the walker has walked his
//   round's second side, on again after the fourth; the same run with the cone behind the camera;
// - the crossbow, dynamite, flashlight and lantern: the same run with them behind the camera;
// - the turret, armed after the walker's first round: its shots leave impacts where its red sight meets
//   him; the same run with a turret that fires once and then waits 1,000 s.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/tree_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int channelSum(uint32_t p) {
    return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
}

// Pixels of rows 0..rows - 1 that differ, and of those the ones lighter in `a` by more than `margin` in
// the sum of their channels.
struct SFrameDifference {
    int differing = 0, lighter = 0;
};

SFrameDifference difference(const SPngImage& a, const SPngImage& b, int margin = 0, int rows = 480) {
    SFrameDifference d;
    const size_t end = std::min(a.pixels.size(), static_cast<size_t>(rows) * a.width);
    for (size_t i = 0; i < end && i < b.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        ++d.differing;
        d.lighter += channelSum(a.pixels[i]) > channelSum(b.pixels[i]) + margin;
    }
    return d;
}

// Replaces the first row of the actor's block (its location) or, with another comment, the row ending in
// it, by `row`.
void replaceFirstRow(const fs::path& root, const std::string& className, const std::string& name,
                     const std::string& comment, const std::string& row) {
    const fs::path file = root / "world" / "AWAKENING.msn";
    std::string text = fileText(file.string());
    const size_t block = text.find("{ " + className + " \"" + name + "\"\n");
    ASSERT_NE(block, std::string::npos) << name;
    const size_t at = text.find(comment + "\n", block);
    ASSERT_NE(at, std::string::npos) << name << " " << comment;
    const size_t start = text.rfind('\n', at) + 1;
    text.replace(start, at + comment.size() - start, row);
    std::ofstream(file, std::ios::binary) << text;
}

// Moves the actor of that class and name in the tree's mission to (x, y, z).
void moveActor(const fs::path& root, const std::string& className, const std::string& name, float x, float y,
               float z) {
    char place[96];
    std::snprintf(place, sizeof place, "\t0,%g,%g,%g    // location", x, y, z);
    replaceFirstRow(root, className, name, "// location", place);
}

// The demo tree (written in root) with the hall's first camera by the doorway's west side, looking across
// the cone, the lying weapons and the walker's round; the hero starts in the far corner, seen by that camera
// only. The fuel can goes off 3 s into the mission beside the pane: its debris and its crater's smoke cross
// this camera's view, where the runs compared may differ by the cone alone. Here it stands in the hall's
// doorway corner, behind the camera.
void layHall(const fs::path& root) {
    const fs::path setFile = root / "models" / "demo.set";
    SSetFile set = demoSet(true);
    ASSERT_EQ(fileText(setFile.string()), writeSetFile(set)) << "the demo world's set changed";
    set.cameras[0] = lookingCamera("demo01", {14, 7, 10}, {27, 1, 30}, 45);
    std::ofstream(setFile, std::ios::binary) << writeSetFile(set);
    ASSERT_TRUE(startHeroAt(root.string(), 36.0f, 36.0f));
    moveActor(root, "CFlameCan", "FuelCan", 5.0f, 0.0f, 5.0f);
}

// Plays START in the hall's tree and dumps the frames (as <label>-<frame>.png); empty when the run or a
// frame fails.
std::vector<SPngImage> runHall(const fs::path& root, const std::string& label,
                               const std::vector<int>& frames) {
    std::string input = "80 keydown 28\n83 keyup 28\n";
    for (int f : frames)
        input += std::to_string(f) + " dump " + label + "-" + std::to_string(f) + ".png\n";
    input += std::to_string(frames.back() + 1) + " close\n";
    const fs::path inputFile = root / (label + ".txt");
    std::ofstream(inputFile, std::ios::binary) << input;
    const int status = runDemoProgram(root, inputFile.string(), 300);
    const std::string log = fileText((root / "stderr.txt").string());
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("atal"), std::string::npos) << log;
    EXPECT_EQ(log.find("[seam]"), std::string::npos) << log;
    std::vector<SPngImage> images(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        if (status != 0 ||
            !readStoredPng((root / (label + "-" + std::to_string(frames[i]) + ".png")).string(), images[i]))
            return {};
    return images;
}

// The frames of the hall's run with nothing changed that the tests compare with: the cone's (after the
// opening, after the walker's second side and after his fourth, the turret not yet firing) and the
// turret's (before its second shot, then while it fires every 0.2 s at the walker on his round's near side;
// it stops about frame 700).
const std::vector<int> kConeFrames = {240, 360, 480};
const std::vector<int> kTurretFrames = {496, 528, 576, 624, 672};

// That run is played once for this build of the test program and of the game, into a tree the tests only
// read (whichever test comes first plays it; ctest starts the one that checks it first). False with the
// reason in *error; *tree is the tree's folder.
bool playedHall(fs::path* tree, std::string* error) {
    const std::string key = gameRunTreeKey("hall-run-", error);
    if (key.empty()) return false;
    const TreeWriter write = [&key](const fs::path& at, std::string* why) {
        removeEarlierGameRunTrees(at.parent_path(), "hall-run-", key);
        if (!writeRunnableDemo(at, why, false)) return false;
        layHall(at);
        std::vector<int> frames = kConeFrames;
        frames.insert(frames.end(), kTurretFrames.begin(), kTurretFrames.end());
        if (::testing::Test::HasFailure() || runHall(at, "demo", frames).size() != frames.size() ||
            ::testing::Test::HasFailure()) {
            *why = "the hall's run failed\n" + fileText((at / "stderr.txt").string());
            return false;
        }
        std::error_code left;
        fs::remove(at / "morvale", left);
        fs::remove_all(at / "run", left);
        return true;
    };
    *tree = cachedTree(key, write, error);
    return !tree->empty();
}

// The played run's frames (the tree's <label>-<frame>.png); empty when one is missing.
std::vector<SPngImage> playedFrames(const fs::path& tree, const std::vector<int>& frames) {
    std::vector<SPngImage> images(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        if (!readStoredPng((tree / ("demo-" + std::to_string(frames[i]) + ".png")).string(), images[i]))
            return {};
    return images;
}

class HallWeaponsEndToEnd : public DemoRunTest {
  protected:
    HallWeaponsEndToEnd() : DemoRunTest("hall-weapons-e2e", false) {}
    void SetUp() override {
        DemoRunTest::SetUp();
        if (HasFatalFailure()) return;
        layHall(root_);
    }
    std::vector<SPngImage> run(const std::string& label, const std::vector<int>& frames) {
        return runHall(root_, label, frames);
    }
    // The frames of the run with nothing changed, played once.
    std::vector<SPngImage> unchanged(const std::vector<int>& frames) {
        fs::path tree;
        std::string error;
        EXPECT_TRUE(playedHall(&tree, &error)) << error;
        return tree.empty() ? std::vector<SPngImage>{} : playedFrames(tree, frames);
    }
};

// The hall played once with nothing changed, which the tests below compare with: it runs to its end without
// a fatal or a seam and dumps every frame they read.
TEST(HallWeaponsRun, TheHallIsPlayedOnceForTheConeAndTheTurret) {
    fs::path tree;
    std::string error;
    ASSERT_TRUE(playedHall(&tree, &error)) << error;
    EXPECT_EQ(playedFrames(tree, kConeFrames).size(), kConeFrames.size());
    EXPECT_EQ(playedFrames(tree, kTurretFrames).size(), kTurretFrames.size());
}

TEST_F(HallWeaponsEndToEnd, TheConeFollowsTheScriptsFlagsAndTheLyingWeaponsAreDrawn) {
    // After the opening (the cone on), after the walker's second side (off) and after his fourth (on, the
    // turret not yet firing).
    const std::vector<int>& frames = kConeFrames;
    const std::vector<SPngImage> demo = unchanged(frames);
    ASSERT_EQ(demo.size(), 3u);

    moveActor(root_, "CLightCone", "DoorwayCone", 24.0f, 7.0f, 4.0f);
    const std::vector<SPngImage> noCone = run("nocone", frames);
    ASSERT_EQ(noCone.size(), 3u);
    const SFrameDifference on = difference(demo[0], noCone[0]), off = difference(demo[1], noCone[1]),
                           again = difference(demo[2], noCone[2]);
    EXPECT_GT(on.differing, 1500) << "the cone shows after the opening";
    EXPECT_EQ(on.lighter, on.differing) << "only the cone's light differs";
    EXPECT_EQ(off.differing, 0) << "the cone is off after the walker's second side";
    EXPECT_GT(again.differing, 1500) << "the cone shows again after his fourth side";
    EXPECT_EQ(again.lighter, again.differing);

    moveActor(root_, "CLightCone", "DoorwayCone", 20.0f, 7.0f, 22.0f);
    const char* weapons[][2] = {{"CCrossbow", "Crossbow0"},
                                {"CDynamite", "Dynamite1"},
                                {"CFlashlight", "Flashlight0"},
                                {"CLantern", "Lantern0"}};
    float x = 22.0f;
    for (const auto& w : weapons)
        moveActor(root_, w[0], w[1], x += 1.5f, 0.0f, 2.0f);
    const std::vector<SPngImage> noWeapons = run("noweapons", {frames[0]});
    ASSERT_EQ(noWeapons.size(), 1u);
    EXPECT_GT(difference(demo[0], noWeapons[0]).differing, 300) << "the four weapons are drawn";
}

TEST_F(HallWeaponsEndToEnd, TheTurretsShotsLeaveImpactsWhereItsSightMeetsTheWalker) {
    // Before the turret's second shot, then while it fires every 0.2 s at the walker on his round's near
    // side (it stops about frame 700).
    const std::vector<int>& frames = kTurretFrames;
    const std::vector<SPngImage> firing = unchanged(frames);
    ASSERT_EQ(firing.size(), frames.size());
    replaceFirstRow(root_, "CTurret", "Turret0", "// fireDelayTime", "\t1000    // fireDelayTime");
    const std::vector<SPngImage> oneShot = run("oneshot", frames);
    ASSERT_EQ(oneShot.size(), frames.size());

    EXPECT_EQ(difference(firing[0], oneShot[0]).differing, 0) << "the same until the second shot";
    // Above the turret itself (its muzzle flashes at the frame's foot): the impacts' light puffs.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(difference(firing[i], oneShot[i], 60, 330).lighter, 300) << "frame " << frames[i];
}

} // namespace
