// The real program headless on the demo tree, the hero started by the pillar of the cloister's north wing:
// the script's "vizierAtPillar" summons the Vizier where he waits. The quick save tells.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_vizier_heroes.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class VizierHeroesWorld : public DemoRunTest {
  protected:
    VizierHeroesWorld() : DemoRunTest("vizier-world-e2e") {}
    // Starts the hero at (x, 0, z) facing east, plays from START and quick-saves with F6 at frame 420; the
    // save's text, empty (and a failure) when the run or the save fails.
    std::string play(float x, float z) {
        if (!startHeroAt(root_.string(), x, z) || !turnHeroTo(root_.string(), 1.5707963f)) {
            ADD_FAILURE() << "the hero's start cannot be written";
            return "";
        }
        const fs::path input = root_ / "input.txt";
        std::ofstream(input, std::ios::binary) << "80 keydown 28\n83 keyup 28\n" // START
                                               << "420 keydown 64\n421 keyup 64\n440 close\n";
        const int status = runProgram(input.string(), 400);
        const std::string log = this->log();
        EXPECT_EQ(status, 0) << log;
        EXPECT_EQ(log.find("atal"), std::string::npos) << log;
        std::string text, refusal;
        if (expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), text, refusal) !=
            1)
            ADD_FAILURE() << refusal;
        return text;
    }
};

TEST_F(VizierHeroesWorld, ThePillarSummonsTheVizierWhereHeWaits) {
    const std::string text = play(kDemoVizierPillar.x + 3.0f, kDemoVizierPillar.z);
    const SSavedPlace v = savedPlace(text, "CVizier", "Vizier");
    ASSERT_TRUE(v.found);
    EXPECT_NEAR(v.x, kDemoVizierAtPillar.x, 0.1f);
    EXPECT_NEAR(v.z, kDemoVizierAtPillar.z, 0.1f);
    // His last three rows: summonEvent, goAwayEvent and summoned.
    const std::string vizier = savedBlock(text, "CVizier", "Vizier");
    EXPECT_NE(vizier.find("\t\"vizierAtPillar\"\n\t\"none\"\n\t1\n"), std::string::npos) << vizier;
}

} // namespace
