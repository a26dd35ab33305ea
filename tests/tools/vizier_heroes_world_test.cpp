// The real program headless on the demo tree, the hero started by the pillar of the cloister's north wing:
// the script's "vizierAtPillar" summons the Vizier where he waits. The quick save tells.
#include "core/mission/saved_game.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_vizier_heroes.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class VizierHeroesWorld : public DemoRunTest {
  protected:
    VizierHeroesWorld() : DemoRunTest("vizier-world-e2e") {}
    // Starts the hero at (x, 0, z) facing east, plays from START and quick-saves with F6 at frame `save`
    // (420 by default); the save's text, empty (and a failure) when the run or the save fails.
    std::string play(float x, float z, const std::string& more = "", int save = 420) {
        if (!startHeroAt(root_.string(), x, z) || !turnHeroTo(root_.string(), 1.5707963f)) {
            ADD_FAILURE() << "the hero's start cannot be written";
            return "";
        }
        const fs::path input = root_ / "input.txt";
        std::ofstream(input, std::ios::binary) << "80 keydown 28\n83 keyup 28\n" // START
                                               << more << save << " keydown 64\n"
                                               << save + 1 << " keyup 64\n"
                                               << save + 20 << " close\n";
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

namespace {

// A saved game lists every actor of the mission, made or not: the row after the orient is wasCreated.
bool madeInSave(const std::string& block) {
    const size_t orient = block.find('\n', block.find('\n', block.find('\n') + 1) + 1);
    return orient != std::string::npos && block.compare(orient, 4, "\n\t1\n") == 0;
}

// Mordant's last rows in his demon form: the two conditions, then inHumanForm, morphing and morphTimer.
const std::string kMordantDemonRows = "\t\"vizierAtPillar\"\n\t\"mordantToHuman\"\n\t0\n\t0\n\t0\n";

// Mordant comes with the Vizier when the hero reaches the pillar and changes into his demon form, and F9 in
// a game where nobody went near the pillar brings him back as the save holds him.
TEST_F(VizierHeroesWorld, MordantComesByThePillarAndChangesAndAQuickLoadBringsHimBack) {
    // Each run starts from the mission as written: the hero's start is moved in a copy of it.
    const fs::path mission = root_ / "world" / "AWAKENING.msn";
    const fs::path written = root_ / "world" / "written.msn";
    fs::copy_file(mission, written);

    const std::string text = play(kDemoVizierPillar.x + 3.0f, kDemoVizierPillar.z);
    const std::string mordant = savedBlock(text, "CMordant", "Mordant");
    EXPECT_TRUE(madeInSave(mordant)) << mordant;
    EXPECT_NE(mordant.find(kMordantDemonRows), std::string::npos) << mordant;
    const SSavedPlace m = savedPlace(text, "CMordant", "Mordant");
    ASSERT_TRUE(m.found);
    EXPECT_LT(std::hypot(m.x - kDemoMordantAtPillar.x, m.z - kDemoMordantAtPillar.z), 4.0f)
        << m.x << "," << m.z;

    // F9 at frame 120 with the pillar's save in place, and the loaded game saved again 70 frames later.
    fs::copy_file(written, mission, fs::copy_options::overwrite_existing);
    const std::string loaded = savedBlock(
        play(20.0f, 20.0f, "120 keydown 67\n121 keyup 67\n135 keydown 28\n136 char 13\n137 keyup 28\n", 190),
        "CMordant", "Mordant");
    EXPECT_NE(log().find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log();
    EXPECT_TRUE(madeInSave(loaded)) << loaded;
    EXPECT_NE(loaded.find(kMordantDemonRows), std::string::npos) << loaded;
}

// In a game where nobody goes near the pillar Mordant is never made.
TEST_F(VizierHeroesWorld, MordantIsNeverMadeWhereNobodyGoesNearThePillar) {
    const std::string away = savedBlock(play(20.0f, 20.0f), "CMordant", "Mordant");
    EXPECT_FALSE(madeInSave(away)) << away;
    EXPECT_EQ(away.find(kMordantDemonRows), std::string::npos) << away;
}

} // namespace
