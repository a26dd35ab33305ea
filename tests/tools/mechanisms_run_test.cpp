// The set mechanisms in the real program, headless, on the demo tree: the hero walks from the hall through
// the door zone (the hall door opens before him and shuts behind him), pulls the gate's lever in the yard
// (the gate rises) and crosses the yard's zone (the grave breaks open). F6's save holds the door shut, the
// gate open, the lever pulled and the grave finished; a second run restores that save with F9 from the
// mission's start and saves again: the same states, which a new game never has there. The mechanisms' WAVs
// are read by soxi.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/run_checks.h"
#include "tests/fixtures/switch_models.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of a block "{ <class> "<name>"" up to its closing line, without the opening one; none when the
// text has no such block.
std::vector<std::string> blockRows(const std::string& text, const std::string& className,
                                   const std::string& name) {
    std::vector<std::string> rows;
    const std::string open = "{ " + className + " \"" + name + "\"\n";
    const std::string close = "} " + className + " \"" + name + "\"";
    size_t at = text.find(open);
    if (at == std::string::npos) return rows;
    std::istringstream in(text.substr(at + open.size()));
    for (std::string line; std::getline(in, line) && line.rfind(close, 0) != 0;)
        rows.push_back(line);
    return rows;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A property of an actor in a saved game, which writes no row comments: its row is found by the comment
// of the mission's block of the same actor (the saved game writes the block the mission reads). "" when
// either is missing.
std::string savedField(const std::string& saved, const std::string& mission, const std::string& className,
                       const std::string& name, const std::string& field) {
    const std::vector<std::string> described = blockRows(mission, className, name);
    const std::vector<std::string> rows = blockRows(saved, className, name);
    const std::string comment = "    // " + field;
    for (size_t i = 0; i < described.size() && i < rows.size(); ++i) {
        const std::string& row = described[i];
        if (row.size() >= comment.size() &&
            row.compare(row.size() - comment.size(), comment.size(), comment) == 0)
            return trimmed(rows[i]);
    }
    return "";
}

bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

bool writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// Where the hero starts (facing -z, towards the doorway at z 0) and where the lever stands in the yard,
// right of his path.
constexpr float kStartX = 20.0f, kStartZ = 8.0f;
constexpr float kLeverX = 20.0f, kLeverZ = -15.5f;

// The first run: START, walk through the door zone and the doorway, stop beside the lever and pull it (the
// action button), walk on across the yard's zone, then F6.
const char kFirstRun[] = "80 keydown 28\n"
                         "83 keyup 28\n"
                         "200 keydown 42\n"
                         "200 keydown 17\n"
                         "258 keyup 17\n"
                         "258 keyup 42\n"
                         "264 press left 320 240\n"
                         "266 release left 320 240\n"
                         "330 keydown 64\n"
                         "331 keyup 64\n"
                         "340 close\n";
// The second run: START, F9 answered yes at once, then F6 a few seconds on.
const char kRestoreRun[] = "80 keydown 28\n"
                           "83 keyup 28\n"
                           "200 keydown 67\n"
                           "201 keyup 67\n"
                           "206 keydown 28\n"
                           "207 keyup 28\n"
                           "240 keydown 64\n"
                           "241 keyup 64\n"
                           "250 close\n";

class MechanismsRun : public DemoRunTest {
  protected:
    MechanismsRun() : DemoRunTest("mechanisms-run") {}
    int run(const char* name, const char* input) {
        const fs::path file = root_ / name;
        if (!writeText(file, input)) return -100;
        return runProgram(file.string(), 600);
    }
    std::string quickSave() const {
        std::string text, refusal;
        if (expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), text, refusal) !=
            1)
            ADD_FAILURE() << refusal;
        writeText(root_ / "quicksave.txt", text); // kept with the tree when the test fails
        return text;
    }
};

TEST_F(MechanismsRun, TheDoorLeverGateAndGraveAreSavedByF6AndRestoredByF9) {
    // The demo's door zone raises the door's own open event while the hero is in it and its close event
    // while he is not. The route holds the lever until the recorder's screen is done: this run drops that
    // rule and stands the lever by his path.
    const fs::path missionFile = root_ / "world" / "AWAKENING.msn";
    std::string mission = fileText(missionFile.string());
    char place[96];
    std::snprintf(place, sizeof place, "\t0,%g,0,%g    // location\n\t0,0,3.14159274    // orient", kStartX,
                  kStartZ);
    ASSERT_TRUE(replaceOnce(mission, "\t0,0,0,0    // location\n\t0,0,0    // orient", place));
    char lever[64];
    std::snprintf(lever, sizeof lever, "0,%g,0,%g", kLeverX, kLeverZ);
    ASSERT_TRUE(setMissionRow(mission, "CLever", "GateLever", "location", lever));
    ASSERT_TRUE(replaceOnce(mission,
                            "1    // ruleCount\n\t\t\"!recorderDone\" => \"playSfx(door-locked.wav)\"\n",
                            "0    // ruleCount\n"));
    ASSERT_TRUE(writeText(missionFile, mission));

    ASSERT_EQ(run("first-run.txt", kFirstRun), 0) << log();
    std::string text = log();
    EXPECT_EQ(text.find("[seam]"), std::string::npos) << text;
    EXPECT_EQ(text.find("atal"), std::string::npos) << text;
    const std::string firstConsole = console();
    EXPECT_NE(firstConsole.find("YardZombie rising from the grave"), std::string::npos) << firstConsole;
    EXPECT_NE(firstConsole.find("  lever = GateLever\n"), std::string::npos) << firstConsole;
    EXPECT_EQ(firstConsole.find("Can't find wav: lever-metal.wav"), std::string::npos) << firstConsole;

    const std::string first = quickSave();
    struct SField {
        const char *className, *name, *field, *value;
    } const expected[] = {
        {"CDoor", "HallDoor", "doorState", "0"},                                        // shut behind him
        {"CDoor", "HallDoor", "param", "0"},     {"CLever", "GateLever", "param", "1"}, // pulled
        {"CDoor", "YardGate", "doorState", "2"},                                        // risen
        {"CDoor", "YardGate", "param", "8"},     {"CGrave", "YardGrave", "graveState", "2"}, // broken open
    };
    for (const SField& f : expected)
        EXPECT_EQ(savedField(first, mission, f.className, f.name, f.field), f.value)
            << f.name << " " << f.field;
    const SSavedPlace hero = savedPlace(first, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_TRUE(kDemoYard.holds(hero.x, hero.z)) << hero.x << ", " << hero.z;
    EXPECT_LT(hero.z, -12.0f) << "he crossed the yard's zone";

    // F9 from a new game's start restores the save; F6 then writes the same states again.
    const fs::path saveFile = root_ / "save" / "quicksavedgame.mor";
    const fs::file_time_type firstSaved = fs::last_write_time(saveFile);
    ASSERT_EQ(run("restore-run.txt", kRestoreRun), 0) << log();
    EXPECT_NE(fs::last_write_time(saveFile), firstSaved) << "the second run saved nothing";
    text = log();
    EXPECT_NE(text.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << text;
    EXPECT_EQ(text.find("atal"), std::string::npos) << text;
    const std::string restored = quickSave();
    for (const SField& f : expected)
        EXPECT_EQ(savedField(restored, mission, f.className, f.name, f.field), f.value)
            << "restored " << f.name << " " << f.field;
    const SSavedPlace back = savedPlace(restored, "CRook", "Rook0");
    ASSERT_TRUE(back.found);
    EXPECT_NEAR(back.x, hero.x, 0.5f);
    EXPECT_NEAR(back.z, hero.z, 0.5f);
}

TEST(MechanismsSounds, TheSwitchSoundsAreWavesSoxiReads) {
    if (!onPath("soxi")) GTEST_SKIP() << "soxi is not installed";
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("mechanisms-sounds-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::string error;
    ASSERT_TRUE(writeRunnableDemo(root, &error)) << error;
    // The lever's travel sound and the doors' locked sound, as the demo tree holds them.
    const struct {
        const char* file;
        const char* channels;
        const char* rate;
    } sounds[] = {{"lever-metal.wav", "1", "22050"}, {"door-locked.wav", "1", "22050"}};
    for (const auto& s : sounds) {
        const std::string path = (root / "sound" / s.file).string();
        int status = 0;
        EXPECT_EQ(commandOutput("soxi -t '" + path + "'", &status), "wav\n") << s.file;
        EXPECT_EQ(status, 0) << s.file;
        EXPECT_EQ(commandOutput("soxi -c '" + path + "'"), std::string(s.channels) + "\n") << s.file;
        EXPECT_EQ(commandOutput("soxi -r '" + path + "'"), std::string(s.rate) + "\n") << s.file;
        EXPECT_EQ(commandOutput("soxi -b '" + path + "'"), "16\n") << s.file;
    }
    EXPECT_EQ(commandOutput("soxi -s '" + (root / "sound" / "lever-metal.wav").string() + "'"),
              std::to_string(fixture::kLeverSoundFrames) + "\n");
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
