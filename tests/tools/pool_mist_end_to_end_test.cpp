// The real program headless on the demo tree: the hero starts by the yard's pool, START plays the opening,
// and the script makes the particle box and starts its mist as he stands there. The same run with the box
// out of view behind the camera (made and started at the same moment, so the runs draw the same random
// numbers) tells the mist's pixels from the rest: many, all lighter, and nothing else differs.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_pool_mist.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int channelSum(uint32_t p) {
    return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
}

class PoolMistEndToEnd : public DemoRunTest {
  protected:
    PoolMistEndToEnd() : DemoRunTest("pool-mist-e2e", false) {}
    void SetUp() override {
        DemoRunTest::SetUp();
        if (HasFatalFailure()) return;
        // By the pool's west edge, 8 from its middle across the grass: within the box's range.
        ASSERT_TRUE(startHeroAt(root_.string(), 39.0f, -17.0f));
        std::ofstream(root_ / "mist-input.txt", std::ios::binary) << "80 keydown 28\n" // START
                                                                     "83 keyup 28\n"
                                                                     "300 dump mist.png\n"
                                                                     "301 close\n";
    }
    // Runs the tree and reads its frame; false when either fails.
    bool run(SPngImage& frame) {
        const int status = runProgram((root_ / "mist-input.txt").string(), 300);
        const std::string text = log();
        EXPECT_EQ(status, 0) << text;
        EXPECT_EQ(text.find("atal"), std::string::npos) << text;
        return status == 0 && readStoredPng((root_ / "mist.png").string(), frame);
    }
    void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = fileText(file.string());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        for (size_t next = at; next != std::string::npos; next = text.find(from, next + to.size()))
            text.replace(next, from.size(), to);
        std::ofstream(file, std::ios::binary) << text;
    }
};

TEST_F(PoolMistEndToEnd, StartShowsTheMistOverThePool) {
    SPngImage mist, clear;
    ASSERT_TRUE(run(mist));

    // The box behind the yard's east wall, out of every view, made and started as before: the two runs
    // draw the same random numbers.
    const std::string box = std::string("{ CParticleBox \"") + kDemoPoolMistName + "\"\n";
    replaceIn(root_ / "world" / "AWAKENING.msn", box + "\t0,47,5,-17    // location",
              box + "\t0,80,5,8    // location");
    ASSERT_TRUE(run(clear));
    ASSERT_EQ(mist.width, clear.width);
    ASSERT_EQ(mist.height, clear.height);

    int differing = 0, lighter = 0;
    for (size_t i = 0; i < mist.pixels.size(); ++i) {
        if (mist.pixels[i] == clear.pixels[i]) continue;
        ++differing;
        lighter += channelSum(mist.pixels[i]) > channelSum(clear.pixels[i]);
    }
    EXPECT_GT(differing, 1000) << "the mist covers a good part of the pool's view";
    EXPECT_EQ(lighter, differing) << "only the mist's light differs";
}

} // namespace
