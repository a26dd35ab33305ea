// The demo world's story run: the real program, headless, on the demo tree, played from the title's START
// by the input a player would give (tests/tools/data/story_input.txt): the hero walks from the hall's
// corner, takes the floor key, walks through the hall door, which opens before him, crosses the yard's zone
// into the storm where the zombie rises from its grave, shoots the zombie and the ghoul that come at him,
// runs round the pool to the side room, where the recorder's screen opens and its power switch closes it,
// quick-saves, crosses the yard to the gate's lever, pulls it, walks through the risen gate into the exit
// and the act ends with its statistics and the title, where Escape quits. That run is played once for
// the tests that read it, each on a copy of the tree it left: a second run of the same tree writes no
// cache, shows the same frames and restores the quick save with F9; another loads it from the title's
// "L O A D". The gallery run starts the hero at each bay's corner in turn
// (tests/tools/data/gallery_input.txt): the script wakes the bay's group, which acts for seconds.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/png_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The frames the story input dumps (as "story-<name>.png" in the tree), each a golden picture.
const char* const kGoldenShots[] = {"opening",  "walk", "door",       "yard", "rising",
                                    "recorder", "gate", "statistics", "title"};
// The frames dumped right after the quick save and right after the restore's load.
const char* const kSaveShot = "story-saved.png";
const char* const kRestoreShot = "story-restored.png";
// A camera's run-time depth in data\demo.zth, and the set's cameras.
constexpr uintmax_t kDepthBytesPerCamera = 12288;
constexpr int kDemoCameras = 16;

// The input's frame after its quick save (F6 after the fight): the second run presses F9 there.
constexpr int kQuickLoadFrame = 1009;
// The frames the title's load dumps, every fourth, as the loaded game's first frames.
constexpr int kFirstLoadDump = 102, kLastLoadDump = 262;
// At most this many pixels of a restored game's frame differ from the frame after its save (of 307,200).
constexpr int kRestoredPixelsDiffering = 20000;
// The revolver's rounds when the hero starts.
constexpr int kRevolverRounds = 6;
// A run of the program may take this long (the whole route under the sanitizers on a loaded machine).
constexpr double kRunSeconds = 900;

std::string storyInput() {
    return std::string(MORVALE_SOURCE_DIR) + "/tests/tools/data/story_input.txt";
}

std::string galleryInput() {
    return std::string(MORVALE_SOURCE_DIR) + "/tests/tools/data/gallery_input.txt";
}

// The story input's lines before `frame`, then `then` one a frame from `frame` on (empty: nothing that
// frame), then a close; false when it cannot be written.
bool writeInputUpTo(const fs::path& file, int frame, const std::vector<std::string>& then = {}) {
    std::string text;
    for (const std::string& line : fileLines(storyInput()))
        if (line.empty() || line[0] == '#' || std::stoi(line) < frame) text += line + "\n";
    for (const std::string& line : then) {
        if (!line.empty()) text += std::to_string(frame) + " " + line + "\n";
        ++frame;
    }
    text += std::to_string(frame) + " close\n";
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// The file's modification times below a folder, by name.
std::map<std::string, fs::file_time_type> stamps(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out[entry.path().filename().string()] = entry.last_write_time(ec);
    return out;
}

// Positions of the texts in the log, in order; npos from the first one missing on.
std::vector<size_t> inOrder(const std::string& log, const std::vector<std::string>& texts) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& text : texts) {
        from = from == std::string::npos ? from : log.find(text, from);
        at.push_back(from);
    }
    return at;
}

bool samePixels(const fs::path& a, const fs::path& b, int* differing) {
    SPngImage first, second;
    if (!readStoredPng(a.string(), first) || !readStoredPng(b.string(), second)) return false;
    if (first.width != second.width || first.height != second.height) return false;
    *differing = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i)
        *differing += (first.pixels[i] & 0xFFFFFF) != (second.pixels[i] & 0xFFFFFF);
    return true;
}

class StoryRun : public DemoRunTest {
  protected:
    StoryRun() : DemoRunTest("story-run") {}
};

// The events the saved game lists as raised (a way point's) or persistent (the script's flags).
std::vector<std::string> raisedEvents(const std::string& saved) {
    std::vector<std::string> events;
    for (const std::string heading : {"// eventCount, list\n", "// persistentEventCount, list\n"}) {
        const size_t at = saved.find(heading);
        if (at == std::string::npos) continue;
        std::istringstream in(saved.substr(at + heading.size()));
        int count = 0;
        in >> count;
        for (std::string event; count-- > 0 && in >> event;)
            events.push_back(event);
    }
    return events;
}

// The revolver's rounds in a saved game: its block's row after the carrier is the weapon state, then the
// count. -1 when the block is not there.
int savedRevolverRounds(const std::string& saved) {
    const std::string block = "{ CGun \"Revolver0\"\n";
    const size_t at = saved.find(block);
    if (at == std::string::npos) return -1;
    const size_t carrier = saved.find("// carriedByActor\n", at);
    if (carrier == std::string::npos) return -1;
    int state = 0, rounds = -1;
    return std::sscanf(saved.c_str() + carrier + 18, " %d %d", &state, &rounds) == 2 ? rounds : -1;
}

// A character's hit points and current motion in a saved game: the hit points are the row after its last
// particle system's (a saved block's rows carry no comments), the motion the motion state's first row.
// Hit points -1 and no motion when the block is not there.
struct SSavedFighter {
    float hitPoints = -1.0f;
    std::string motion;
};

SSavedFighter savedFighter(const std::string& saved, const std::string& className, const std::string& name) {
    SSavedFighter fighter;
    const size_t block = saved.find("{ " + className + " \"" + name + "\"\n");
    if (block == std::string::npos) return fighter;
    const size_t end = saved.find("} " + className + " \"" + name + "\"", block);
    const size_t particles = saved.find("// ParticleSystem4\n", block);
    if (particles < end) std::sscanf(saved.c_str() + particles + 19, " %f", &fighter.hitPoints);
    const size_t motion = saved.find("// current motion name", block);
    if (motion < end) {
        const size_t open = saved.rfind("\"", saved.rfind("\"", motion) - 1);
        const size_t close = saved.find('"', open + 1);
        fighter.motion = saved.substr(open + 1, close - open - 1);
    }
    return fighter;
}

// The program's shut-down steps in order, from its debug log.
std::vector<std::string> shutDownSteps(const std::string& log) {
    std::vector<std::string> steps;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[debug] shut-down: ", 0) == 0) steps.push_back(line);
    return steps;
}

// The data folder's files as text, one a line: name, size and modification time.
std::string dataStamps(const fs::path& root) {
    std::string text;
    std::error_code ec;
    for (const auto& [name, time] : stamps(root / "data"))
        text += name + " " + std::to_string(fs::file_size(root / "data" / name, ec)) + " " +
                std::to_string(time.time_since_epoch().count()) + "\n";
    return text;
}

// The whole route played once, into the tree the route's tests start from: the act ends, the title comes
// back and Escape there quits. The tree keeps what the run left (its log, the console, the dumps, the quick
// save, the caches) and the data folder's stamps before and after the run (data-before.txt,
// data-after.txt); the program and its run folder are taken out, each copy gets the program anew.
bool playRoute(const fs::path& root, std::string* error) {
    if (!writeRunnableDemo(root, error, true)) return false;
    std::ofstream(root / "data-before.txt", std::ios::binary) << dataStamps(root);
    const int code = runDemoProgram(root, storyInput(), kRunSeconds);
    if (code != 0) {
        *error = "the route's run ended with " + std::to_string(code) + "\n" +
                 fileText((root / "stderr.txt").string());
        return false;
    }
    std::ofstream(root / "data-after.txt", std::ios::binary) << dataStamps(root);
    std::error_code ec;
    fs::remove(root / "morvale", ec);
    fs::remove_all(root / "run", ec);
    return !ec;
}

// The route's tree for this build of the test program and of the game (a new game gets a tree of its own,
// and the trees of earlier games go), copied to root with the program linked in. The route's tests start
// from it; whichever comes first plays the route, the others wait for it.
bool layRoute(const fs::path& root, std::string* error) {
    const std::string key = gameRunTreeKey("story-route-", error);
    if (key.empty()) return false;
    const TreeWriter write = [&key](const fs::path& at, std::string* why) {
        removeEarlierGameRunTrees(at.parent_path(), "story-route-", key);
        return playRoute(at, why);
    };
    return layCachedTree(key, write, root, error) && putProgramInto(root, error);
}

TEST_F(StoryRun, TheHeroPlaysTheRouteToItsEnd) {
    std::string error;
    ASSERT_TRUE(layRoute(root_, &error)) << error;
    EXPECT_EQ(fs::file_size(root_ / "data" / "demo.zth"), kDepthBytesPerCamera * kDemoCameras);
    const std::string first = log();
    EXPECT_EQ(first.find("[seam]"), std::string::npos) << first;
    EXPECT_EQ(first.find("atal"), std::string::npos) << first;

    // The key is taken before the door opens; the yard's zone wakes the grave, whose zombie sees him; the
    // lever is pulled once the recorder is done.
    const std::string text = console();
    const std::vector<size_t> order =
        inOrder(text, {"Picking up FloorKey off ground", "YardZombie rising from the grave", "can see hero",
                       "CRook::doHeroAction - pull lever", "toggling lever GateLever"});
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_NE(order[i], std::string::npos) << "line " << i << " of the route is missing\n" << text;
    for (const char* sound : {"rain", "light?", "thndr?", "lever-metal", "44-sh?c", "ric-dirt", "ric-rock!?"})
        EXPECT_EQ(text.find(std::string("Can't find wav: ") + sound + ".wav"), std::string::npos) << text;

    // The pictures on the way: the recorder's screen (no set drawn), the yard with the risen gate, the
    // statistics and the title after the act.
    for (const char* shot : kGoldenShots) {
        SPngImage frame;
        const fs::path dump = root_ / ("story-" + std::string(shot) + ".png");
        ASSERT_TRUE(readStoredPng(dump.string(), frame)) << dump;
        EXPECT_EQ(compareGoldenFrame(frame.pixels, frame.width, frame.height, std::string("story-") + shot),
                  "");
    }

    // The quick save (F6) after the fight, in the side room: the recorder done, the key in his pocket, rounds
    // fired, the zombie and the ghoul dead.
    std::string saved, refusal;
    ASSERT_EQ(expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), saved, refusal),
              1)
        << refusal;
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_TRUE(hero.x > kDemoSideRoom.x0 && hero.x < kDemoSideRoom.x1) << hero.x;
    EXPECT_TRUE(hero.z > kDemoSideRoom.z0 && hero.z < kDemoSideRoom.z1) << hero.z;
    EXPECT_NE(saved.find("\t\t{ CKeyActor \"FloorKey\"\n"), std::string::npos) << "the key is not carried";
    const std::vector<std::string> events = raisedEvents(saved);
    EXPECT_NE(std::find(events.begin(), events.end(), "RECORDERDONE"), events.end()); // flags in capitals
    const int rounds = savedRevolverRounds(saved);
    EXPECT_GE(rounds, 0);
    EXPECT_LT(rounds, kRevolverRounds);
    // Both lie dead; a dead ghoul twitches now and then until it rises again.
    const struct {
        const char* className;
        const char* name;
        std::vector<std::string> motions;
    } fallen[] = {{"CZombie", "YardZombie", {"dead"}}, {"CGhoul", "GateGhoul", {"dead", "spasm"}}};
    for (const auto& enemy : fallen) {
        const SSavedFighter fighter = savedFighter(saved, enemy.className, enemy.name);
        EXPECT_EQ(fighter.hitPoints, 0.0f) << enemy.name;
        EXPECT_NE(std::find(enemy.motions.begin(), enemy.motions.end(), fighter.motion), enemy.motions.end())
            << enemy.name << " " << fighter.motion;
    }
    // The route's hazards (the fuel can's blast in the hall, the turret, the storm's lightning) and the
    // fight leave him standing.
    const float heroHitPoints = savedFighter(saved, "CRook", "Rook0").hitPoints;
    RecordProperty("heroHitPoints", std::to_string(heroHitPoints));
    EXPECT_GT(heroHitPoints, 0.0f);

    // Caches: a fog table for each view shown, the data (the run-time depth among it) untouched by the run.
    for (const char* view : {"demo01", "demo02", "doorway", "yard01", "sideRoom"})
        EXPECT_TRUE(fs::exists(root_ / "backdrop" / (std::string(view) + ".fog"))) << view;
    EXPECT_EQ(fileText((root_ / "data-after.txt").string()), fileText((root_ / "data-before.txt").string()));
}

// The playthrough to the quick save again, after the route: it finds every cache and draws the same
// frames; then F9 asks, the answer is yes, and the game goes on from the save.
TEST_F(StoryRun, TheHeroPlaysTheRouteToItsEndAndTheQuickSaveRestores) {
    std::string error;
    ASSERT_TRUE(layRoute(root_, &error)) << error;
    const auto backdropsBefore = stamps(root_ / "backdrop");
    const auto dataBefore = stamps(root_ / "data");
    const std::vector<std::string> shots = {"opening", "walk", "door", "yard", "rising", "recorder", "saved"};
    for (const std::string& shot : shots)
        fs::rename(root_ / ("story-" + shot + ".png"), root_ / ("first-" + shot + ".png"));
    const std::vector<std::string> firstShutDown = shutDownSteps(log());
    ASSERT_TRUE(
        writeInputUpTo(root_ / "to-restore.txt", kQuickLoadFrame, {"keydown 67", "keyup 67",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "keydown 28",
                                                                   "keyup 28",   "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "",
                                                                   "",           "dump story-restored.png"}));
    ASSERT_EQ(runProgram((root_ / "to-restore.txt").string(), kRunSeconds), 0) << log();
    const std::string second = log();
    EXPECT_EQ(second.find("[seam]"), std::string::npos) << second;
    EXPECT_EQ(second.find("atal"), std::string::npos) << second;
    EXPECT_EQ(stamps(root_ / "backdrop"), backdropsBefore);
    EXPECT_EQ(stamps(root_ / "data"), dataBefore);
    // The shut-down's order is the same whether the title's Escape or the window's close ends the run.
    EXPECT_EQ(shutDownSteps(second), firstShutDown);
    int differing = -1;
    for (const std::string& shot : shots) {
        ASSERT_TRUE(
            samePixels(root_ / ("first-" + shot + ".png"), root_ / ("story-" + shot + ".png"), &differing))
            << shot;
        EXPECT_EQ(differing, 0) << shot;
    }
    EXPECT_NE(second.find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << second;
    // The restored frame shows the saved scene; what still differs (about 11,000 of 307,200 pixels) is the
    // save's "Quick Save" message, the weapon box the load shows, and a figure by the doorway.
    ASSERT_TRUE(samePixels(root_ / "first-saved.png", root_ / kRestoreShot, &differing));
    RecordProperty("restoredPixelsDiffering", differing);
    EXPECT_LT(differing, kRestoredPixelsDiffering);
}

// The route's quick save loaded from the title's "L O A D" (two down from START, Enter; in the file picker
// the quick save is the second, after the demo's own "DEMO.MOR").
TEST_F(StoryRun, TheTitleLoadsTheRoutesQuickSave) {
    std::string error;
    ASSERT_TRUE(layRoute(root_, &error)) << error;
    std::string loadInput;
    for (const char* line :
         {"74 keydown 336", "75 keyup 336", "78 keydown 336", "79 keyup 336", "84 keydown 28", "85 keyup 28",
          "96 keydown 336", "97 keyup 336", "100 keydown 28", "101 keyup 28"})
        loadInput += std::string(line) + "\n";
    for (int frame = kFirstLoadDump; frame <= kLastLoadDump; frame += 4)
        loadInput += std::to_string(frame) + " dump load-" + std::to_string(frame) + ".png\n";
    loadInput += std::to_string(kLastLoadDump + 1) + " close\n";
    std::ofstream(root_ / "load.txt", std::ios::binary) << loadInput;
    ASSERT_EQ(runProgram((root_ / "load.txt").string(), kRunSeconds), 0) << log();
    const std::string third = log();
    EXPECT_EQ(third.find("atal"), std::string::npos) << third;
    EXPECT_NE(third.find("toolkit: [Select file to load]  -> QUICKSAVEDGAME"), std::string::npos) << third;
    // The loaded game's frames: the one nearest the frame after the save.
    int nearest = -1;
    for (int frame = kFirstLoadDump; frame <= kLastLoadDump; frame += 4) {
        int d = -1;
        if (samePixels(root_ / kSaveShot, root_ / ("load-" + std::to_string(frame) + ".png"), &d) &&
            (nearest < 0 || d < nearest))
            nearest = d;
    }
    EXPECT_GE(nearest, 0) << "no frame of the loaded game was dumped";
    RecordProperty("loadedPixelsDiffering", nearest);
    EXPECT_LT(nearest, kRestoredPixelsDiffering);
}

// The walker's round in the hall beside the fuel can, which is lit as the mission starts and goes off 3 s
// later: the blast breaks the pane and leaves the walker on his way, so the script sees him round his
// four corners and arms the turret after the first round. The hero stands at his start meanwhile.
TEST_F(StoryRun, TheWalkerFinishesHisRoundWhileTheFuelCanGoesOff) {
    constexpr int kSaveFrame = 1000; // about 57 s into the mission
    const std::string input = "80 keydown 28\n83 keyup 28\n" + std::to_string(kSaveFrame) + " keydown 64\n" +
                              std::to_string(kSaveFrame + 1) + " keyup 64\n" +
                              std::to_string(kSaveFrame + 10) + " close\n";
    std::ofstream(root_ / "walker.txt", std::ios::binary) << input;
    ASSERT_EQ(runProgram((root_ / "walker.txt").string(), kRunSeconds), 0) << log();
    EXPECT_EQ(log().find("atal"), std::string::npos) << log();
    std::string saved, refusal;
    ASSERT_EQ(expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), saved, refusal),
              1)
        << refusal;
    EXPECT_EQ(saved.find("\"FuelCan\""), std::string::npos) << "the can went off";
    const std::vector<std::string> events = raisedEvents(saved);
    EXPECT_NE(std::find(events.begin(), events.end(), "TURRETARMED"), events.end()) << console();
    // He is still on his ring, 10 by 8 round (20, 0, 32).
    const SSavedPlace walker = savedPlace(saved, "CNPC", "Walker");
    ASSERT_TRUE(walker.found);
    EXPECT_TRUE(walker.x > 14 && walker.x < 26 && walker.z > 27 && walker.z < 37)
        << walker.x << ", " << walker.z;
}

// The bays with a group, and the event its corner raises.
struct SGalleryBay {
    const char* corner;
    const char* event;
};
const SGalleryBay kGalleryBays[] = {{"graveCorner", "GRAVEYARD"},    {"ghoulCorner", "GHOULS"},
                                    {"creatureCorner", "CREATURES"}, {"hauntCorner", "HAUNTS"},
                                    {"vampireCorner", "VAMPIRES"},   {"demonCorner", "DEMONS"},
                                    {"gangCorner", "GANGSTERS"},     {"beastCorner", "BEASTS"}};

// One bay a test, so the bays' runs go side by side.
class StoryRunBay : public StoryRun, public ::testing::WithParamInterface<SGalleryBay> {};

TEST_P(StoryRunBay, EachBayWakesItsGroup) {
    const SGalleryBay& bay = GetParam();
    const fs::path mission = root_ / "world" / "AWAKENING.msn";
    const std::string original = fileText(mission.string());
    // The hero's placeholder is the mission's first actor, at the origin facing +z: he starts 4 units from
    // the bay's corner towards the bay's middle, facing the corner, and walks up to it.
    const std::string start = "\t0,0,0,0    // location\n\t0,0,0    // orient";
    ASSERT_NE(original.find(start), std::string::npos);
    const SSavedPlace corner = savedPlace(original, "CWayPoint", bay.corner);
    ASSERT_TRUE(corner.found);
    const float toMiddle = demoBay(bay.corner)->area.centre().z > corner.z ? 4.0f : -4.0f;
    char place[128];
    std::snprintf(place, sizeof place, "\t0,%g,0,%g    // location\n\t0,%g,0    // orient", corner.x,
                  corner.z + toMiddle, toMiddle > 0 ? 3.14159274f : 0.0f);
    std::string text = original;
    text.replace(text.find(start), start.size(), place);
    std::ofstream(mission, std::ios::binary) << text;
    fs::remove(root_ / "save" / "quicksavedgame.mor");

    ASSERT_EQ(runProgram(galleryInput(), kRunSeconds), 0) << log();
    const std::string run = log();
    EXPECT_EQ(run.find("[seam]"), std::string::npos) << run;
    EXPECT_EQ(run.find("atal"), std::string::npos) << run;
    std::string saved, refusal;
    ASSERT_EQ(expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), saved, refusal),
              1)
        << refusal;
    const std::vector<std::string> events = raisedEvents(saved);
    EXPECT_NE(std::find(events.begin(), events.end(), bay.event), events.end()) << console();
    // He stands in the bay, on its floor.
    const SSavedPlace hero = savedPlace(saved, "CRook", "Rook0");
    ASSERT_TRUE(hero.found);
    EXPECT_TRUE(demoBay(bay.corner)->area.holds(hero.x, hero.z)) << hero.x << ", " << hero.z;
    EXPECT_GT(hero.y, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Bays, StoryRunBay, ::testing::ValuesIn(kGalleryBays),
                         [](const ::testing::TestParamInfo<SGalleryBay>& info) {
                             return std::string(info.param.corner);
                         });

} // namespace

namespace {

// The yard's lamp starts dark: the script raises "lamp1off" and the hall's "LampZone" clears it on the
// way to the key. The yard's first frame with it lit, against the same frame of a run whose zone only
// raises "lamp1on" (the off flag wins): pixels brighten in the lamp's pool on the ground. (The dark frame
// still shows the pool faintly: the backdrop was rendered with the lamp lit.)
TEST_F(StoryRun, TheLampZoneSwitchesTheYardLampOn) {
    constexpr int kYardShot = 420; // the story input's "story-yard.png"
    ASSERT_TRUE(writeInputUpTo(root_ / "to-yard.txt", kYardShot + 1));
    ASSERT_EQ(runProgram((root_ / "to-yard.txt").string(), kRunSeconds), 0) << log();
    EXPECT_EQ(log().find("atal"), std::string::npos) << log();
    fs::rename(root_ / "story-yard.png", root_ / "lit-yard.png");

    const fs::path mission = root_ / "world" / "AWAKENING.msn";
    std::string text = fileText(mission.string());
    const std::string zone = "\"flagOff(lamp1off);flagOn(lamp1on)\"";
    ASSERT_NE(text.find(zone), std::string::npos);
    text.replace(text.find(zone), zone.size(), "\"flagOn(lamp1on)\"");
    std::ofstream(mission, std::ios::binary) << text;
    ASSERT_EQ(runProgram((root_ / "to-yard.txt").string(), kRunSeconds), 0) << log();

    SPngImage lit, dark;
    ASSERT_TRUE(readStoredPng((root_ / "lit-yard.png").string(), lit));
    ASSERT_TRUE(readStoredPng((root_ / "story-yard.png").string(), dark));
    ASSERT_EQ(lit.pixels.size(), dark.pixels.size());
    const auto level = [](uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
    int brighter = 0, darker = 0, top = lit.height, bottom = -1;
    for (size_t i = 0; i < lit.pixels.size(); ++i) {
        const int y = static_cast<int>(i / static_cast<size_t>(lit.width));
        if (level(lit.pixels[i]) > level(dark.pixels[i])) {
            ++brighter;
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        darker += level(lit.pixels[i]) < level(dark.pixels[i]);
    }
    EXPECT_GT(brighter, 4000) << "the lamp lights the yard";
    // The two runs part a little once the lamp differs (what sees the light decides otherwise), so a few
    // pixels of the figures by the doorway and of a shard or a drop lie elsewhere: a handful, never a pool.
    EXPECT_LT(darker, brighter / 100) << "only a few pixels of figures and debris change";
    EXPECT_GT(top, lit.height / 4) << "the pool lies on the ground, not in the sky";
    std::printf("lamp pool: %d pixels, rows %d to %d\n", brighter, top, bottom);
}

} // namespace
