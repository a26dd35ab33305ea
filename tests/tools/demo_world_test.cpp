// The demo tree as mkdemo writes it, checked whole: every creatable actor class stands in the mission,
// every file the mission names is in the tree, two writes give the same bytes, every camera has its depth
// thumbnail, the sounds leave the mix headroom, and real tools read its sounds, pictures and palettes.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/base/crt_rand.h"
#include "core/character/waypoint.h"
#include "core/course/course.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/deformable_model.h"
#include "core/model/skeleton.h"
#include "core/script/script.h"
#include "core/set/director.h"
#include "core/set/set.h"
#include "core/set/zthumb.h"
#include "engine/file/data_path.h"
#include "engine/file/file.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_sounds.h"
#include "tests/fixtures/demo_world.h"
#include "tests/fixtures/demo_yard.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/property_writer.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/tree_cache.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Registered classes the mission holds no actor of, each with its reason.
const std::string kPlayedHero = "a played hero: the hero placeholder makes him from the heroNumber ";
const std::map<std::string, std::string> kNotInTheMission = {
    {"CRook", kPlayedHero + "9 (the default)"},
    {"CDrifter", kPlayedHero + "2"},
    {"CQuill", kPlayedHero + "3"},
    {"CBoxcar", kPlayedHero + "5"},
    {"CMillstone", kPlayedHero + "6"},
    {"CCommodore", kPlayedHero + "7"},
    {"CRifle", "the weapon base under its own name, with no model of its own to lie in the world"},
    {"CBodyPart", "made at run time when a body loses a part"},
    {"CVizierWeapon", "made by Quill for the hero who commands the Vizier"},
};

// Runs mkdemo into root: its exit code and the seconds it took.
int runMkdemo(const std::string& root, double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    const int code = finishChild(spawnChild({std::string(MORVALE_BINARY_DIR) + "/bin/mkdemo", root}), 300);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code;
}

// One tree for the checks of a test program, laid on first use: a copy of the tree mkdemo wrote for this
// build (tree_cache.h).
const std::string& demoTree() {
    static CTempTree tree(false);
    static bool written = false;
    if (!written) {
        const TreeWriter mkdemo = [](const fs::path& root, std::string* error) {
            double seconds = 0;
            *error = "mkdemo failed";
            return runMkdemo(root.string(), &seconds) == 0;
        };
        std::string error;
        written = layCachedTree("mkdemo", mkdemo, tree.root(), &error);
        EXPECT_TRUE(written) << error;
    }
    return tree.root();
}

// Makes the demo tree the current directory, with the file hooks installed; *previous is the one to go
// back to. False when the tree cannot be entered.
bool enterDemoTree(fs::path* previous) {
    std::error_code ec;
    *previous = fs::current_path(ec);
    fs::current_path(demoTree(), ec);
    if (ec) return false;
    installFileHooks();
    return true;
}

// The class and name of every actor of the mission's name list.
std::vector<std::pair<std::string, std::string>> missionActors(const std::string& mission) {
    std::vector<std::pair<std::string, std::string>> actors;
    const size_t begin = mission.find("// actor name list\n");
    const size_t end = mission.find("// actor data list\n");
    if (begin == std::string::npos || end == std::string::npos) return actors;
    size_t at = begin + 19;
    while (at < end) {
        const size_t line = mission.find('\n', at);
        const std::string row = mission.substr(at, line - at);
        const size_t space = row.find(' ');
        if (space != std::string::npos && row.size() > space + 2)
            actors.push_back({row.substr(0, space), row.substr(space + 2, row.size() - space - 3)});
        at = line + 1;
    }
    return actors;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True when a file of the folder matches the name without regard to case, "?" standing for any one character.
bool folderHolds(const fs::path& folder, const std::string& name) {
    if (name.find('?') == std::string::npos) {
        const std::string resolved = resolveDataPath(CDataPath::normalize(folder.string() + "/" + name));
        return fs::is_regular_file(resolved);
    }
    std::error_code ec;
    const std::string wanted = lower(name);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string have = lower(entry.path().filename().string());
        if (have.size() != wanted.size()) continue;
        bool same = true;
        for (size_t i = 0; i < have.size() && same; ++i)
            same = wanted[i] == '?' || wanted[i] == have[i];
        if (same) return true;
    }
    return false;
}

// The folders a file named in a property block is looked up in, by its extension.
std::vector<std::string> foldersFor(const std::string& extension) {
    static const std::map<std::string, std::vector<std::string>> folders = {
        {"kfm", {"models"}}, {"dfm", {"models"}}, {"cth", {"models"}}, {"wav", {"sound"}},
        {"raw", {"art"}},    {"act", {"art"}},    {"pth", {"data"}},   {"skl", {"data"}},
    };
    const auto it = folders.find(lower(extension));
    return it == folders.end() ? std::vector<std::string>{} : it->second;
}

// Every quoted value of the mission's blocks that names a file of a kind the table above knows.
std::set<std::string> namedFiles(const std::string& mission) {
    std::set<std::string> names;
    const size_t data = mission.find("// actor data list\n");
    for (size_t at = mission.find('"', data); at != std::string::npos; at = mission.find('"', at + 1)) {
        const size_t close = mission.find('"', at + 1);
        if (close == std::string::npos) break;
        const std::string value = mission.substr(at + 1, close - at - 1);
        at = close;
        const size_t dot = value.rfind('.');
        if (dot == std::string::npos || value.find('\n') != std::string::npos) continue;
        if (!foldersFor(value.substr(dot + 1)).empty()) names.insert(value);
    }
    return names;
}

std::string run(const std::string& command) {
    int status = 0;
    std::string out = commandOutput(command, &status);
    return status == 0 ? out : out + "\n(exit status not zero)";
}

bool installed(const std::string& tool) {
    return !run("command -v " + tool + " 2>/dev/null").empty();
}

std::vector<fs::path> filesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && lower(entry.path().extension().string()) == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items)
        out += " '" + item + "'";
    return out;
}

CMissionFileWriter group(const std::vector<std::pair<std::string, std::string>>& actors) {
    CMissionFileWriter w;
    for (const auto& [className, name] : actors) {
        w.types.push_back({className, 1});
        w.actors.push_back({className, name,
                            CPropertyBlockWriter(className, name)
                                .baseActor(8, 1, 2.5f, 0.5f, -3, 0.25f, 0, 1.5f, 0, 1, "bells")
                                .intValue(100, "hitPoints")
                                .finish()});
    }
    return w;
}

TEST(DemoWorldTable, ReadsWhereEachBlockPlacesItsActor) {
    CDemoWorldTable table;
    std::string error;
    ASSERT_TRUE(table.add(group({{"CBell", "Bell"}}), &error)) << error;
    ASSERT_EQ(table.placements().size(), 1u);
    const SDemoPlacement& p = table.placements()[0];
    EXPECT_EQ(p.className, "CBell");
    EXPECT_EQ(p.set, 1);
    EXPECT_FLOAT_EQ(p.x, 2.5f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    EXPECT_FLOAT_EQ(p.z, -3.0f);
    EXPECT_FLOAT_EQ(p.heading, 1.5f);
    EXPECT_EQ(p.createEvent, "bells");
}

TEST(DemoWorldTable, RefusesASecondActorOfANameAndAddsNothingOfItsGroup) {
    CDemoWorldTable table;
    std::string error;
    ASSERT_TRUE(table.add(group({{"CBell", "Bell"}}), &error)) << error;
    // Another class, the same name: the mission could find only one of them.
    EXPECT_FALSE(table.add(group({{"CRope", "Rope"}, {"CDoor", "Bell"}}), &error));
    EXPECT_NE(error.find("\"Bell\""), std::string::npos) << error;
    EXPECT_EQ(table.placements().size(), 1u);
    EXPECT_EQ(table.classes().size(), 1u);
    // Within one group too.
    error.clear();
    EXPECT_FALSE(table.add(group({{"CRope", "Rope"}, {"CRope", "Rope"}}), &error));
    EXPECT_NE(error.find("\"Rope\""), std::string::npos) << error;
    // A block that says nowhere is refused, not placed at the origin.
    CMissionFileWriter bare;
    bare.actors.push_back({"CRope", "Loose", "{ CRope \"Loose\"\n} CRope \"Loose\"\n"});
    EXPECT_FALSE(table.add(bare, &error));
    EXPECT_EQ(table.placements().size(), 1u);
}

TEST(DemoWorldTable, AmendsARowOfAPlacedActorOnly) {
    CDemoWorldTable table;
    std::string error;
    ASSERT_TRUE(table.add(group({{"CBell", "Bell"}}), &error)) << error;
    ASSERT_TRUE(table.amend("Bell", "hitPoints", "5", &error)) << error;
    EXPECT_NE(table.placements()[0].block.find("\t5    // hitPoints\n"), std::string::npos);
    EXPECT_FALSE(table.amend("Clapper", "hitPoints", "5", &error));
    EXPECT_FALSE(table.amend("Bell", "ringCount", "5", &error));
    // The mission keeps the class rows once and the actors in order.
    ASSERT_TRUE(table.add(group({{"CBell", "Bell2"}}), &error)) << error;
    const std::string text = table.missionText();
    EXPECT_NE(text.find("// actorTypeList\n1\nCBell 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("// actor name list\nCBell \"Bell\"\nCBell \"Bell2\"\n"), std::string::npos) << text;
}

TEST(DemoWorldTable, MovesAGroupsPlacesButNotOnesLeftUnset) {
    CMissionFileWriter bells;
    for (const char* home : {"3,4,5", "0,0,0"})
        bells.actors.push_back({"CBell", std::string("Bell") + home[0],
                                CPropertyBlockWriter("CBell", "Bell")
                                    .baseActor(8, 1, 2.5f, 0.5f, -3, 0.25f, 0, 1.5f, 0, 1, "bells")
                                    .line(home, "homePos")
                                    .finish()});
    const CMissionFileWriter moved = movedGroup(bells, -64, 100);
    EXPECT_EQ(rowValue(moved.actors[0].block, "location"), "1,-61.5,0.5,97");
    EXPECT_EQ(rowValue(moved.actors[0].block, "homePos"), "-61,4,105");
    EXPECT_EQ(rowValue(moved.actors[1].block, "location"), "1,-61.5,0.5,97");
    EXPECT_EQ(rowValue(moved.actors[1].block, "homePos"), "0,0,0"); // not set yet: taken from the place
}

TEST(DemoWorldTable, TheWriteLogFindsAPathWrittenAgainWithOtherBytes) {
    CTempTree tree(false);
    const fs::path models = fs::path(tree.root()) / "models";
    CTreeWriteLog log;
    ASSERT_TRUE(writeTreeFile(models / "crate.kfm", "crate"));
    ASSERT_TRUE(writeTreeFile(models / "crate.kfm", "crate")); // the same bytes again: no harm
    ASSERT_TRUE(writeTreeFile(models / "lid.kfm", "lid"));
    EXPECT_TRUE(log.conflicts().empty());
    // Another case is the same file to the game.
    ASSERT_TRUE(writeTreeFile(models / "CRATE.KFM", "a crate of another shape"));
    ASSERT_TRUE(writeTreeFile(models / "crate.kfm", "crate, third"));
    ASSERT_EQ(log.conflicts().size(), 1u);
    EXPECT_EQ(log.conflicts()[0], (models / "CRATE.KFM").string());
    EXPECT_EQ(log.fileCount(), 2u);
}

TEST(DemoWorld, EveryCreatableClassHasAnActorInTheMission) {
    const std::string mission = fileText(demoTree() + "/world/AWAKENING.msn");
    std::set<std::string> placed;
    for (const auto& [className, name] : missionActors(mission))
        placed.insert(className);
    ASSERT_FALSE(placed.empty());
    std::vector<std::string> missing;
    for (int i = 0; i < getActorTypeCount(); ++i) {
        const SActorType* type = getActorTypeAt(i);
        if (!type->create || placed.count(type->name) || kNotInTheMission.count(type->name)) continue;
        missing.push_back(type->name);
    }
    EXPECT_TRUE(missing.empty()) << "classes with no actor in world\\AWAKENING.msn:" << quotedList(missing);
    // An exception that is placed after all, or no longer registered, is stale.
    for (const auto& [className, reason] : kNotInTheMission) {
        EXPECT_EQ(placed.count(className), 0u) << className << " is placed now: drop its exception";
        EXPECT_NE(findActorType(className.c_str()), nullptr) << className << " is not registered";
    }
}

TEST(DemoWorld, ActorNamesAreUnique) {
    std::set<std::string> names;
    for (const auto& [className, name] : missionActors(fileText(demoTree() + "/world/AWAKENING.msn")))
        EXPECT_TRUE(names.insert(name).second) << "two actors are named \"" << name << "\"";
    EXPECT_GT(names.size(), 100u);
}

TEST(DemoWorld, EveryFileTheMissionNamesIsInTheTree) {
    const fs::path root(demoTree());
    const std::set<std::string> named = namedFiles(fileText((root / "world" / "AWAKENING.msn").string()));
    ASSERT_GT(named.size(), 20u);
    std::vector<std::string> absent;
    for (const std::string& name : named) {
        bool found = false;
        const size_t dot = name.rfind('.');
        for (const std::string& folder : foldersFor(name.substr(dot + 1)))
            found = found || folderHolds(root / folder, name);
        if (!found) absent.push_back(name);
    }
    EXPECT_TRUE(absent.empty()) << "named in the mission, absent from the tree:" << quotedList(absent);
    // The mission's set and the set's geometry, case-blind as the game finds them.
    EXPECT_TRUE(folderHolds(root / "models", "DEMO.SET"));
    EXPECT_TRUE(folderHolds(root / "data", "Demo.Geo"));
}

// The files asked for and found nowhere while recording is on: the last hook of the chain sees only those.
std::vector<std::string>* gMisses = nullptr;

int recordMiss(SFileInfo* info) {
    if (gMisses) gMisses->push_back(info->path);
    return 0;
}

// The way points a walker, the hostage and the patrols route by: every link joins two points within one
// another's reach on the path map, as the characters test it when they choose where to head.
TEST(DemoWorld, EveryWayPointLinkIsWithinPathMapReach) {
    fs::path previous;
    ASSERT_TRUE(enterDemoTree(&previous));
    flushSkeletons();
    gSit.load("AWAKENING.msn", 0);
    ASSERT_TRUE(gSit.createHeros(nullptr) && gSit.prepareRun());
    std::vector<std::string> unreachable;
    int links = 0;
    for (int i = 0; i < gSet->wayPoints.count; ++i) {
        const auto* from = static_cast<const CWayPoint*>(gSet->wayPoints.actors[i]);
        for (int k = 0; k < from->adjCount; ++k) {
            const CVantorActor* to = from->adj[k].neighbour.get();
            if (!to) continue;
            ++links;
            if (!wayPointReachable(from->position, to->position, 0, 0))
                unreachable.push_back(std::string(from->name) + " -> " + to->name);
        }
    }
    gSit.clear();
    gScript.clear();
    flushSkeletons();
    std::error_code ec;
    fs::current_path(previous, ec);
    std::printf("the demo's way points hold %d links\n", links);
    EXPECT_GT(links, 0);
    EXPECT_TRUE(unreachable.empty()) << "links out of reach:" << quotedList(unreachable);
}

// Sounds the code plays on the story route that no block names: a blast, the torches, the storm the yard's
// zone brings, the lever held until the recorder is done.
TEST(DemoWorld, TheSoundsTheRoutePlaysByCodeAreInTheTree) {
    const fs::path sound = fs::path(demoTree()) / "sound";
    for (const char* name :
         {"xplode?.wav", "torch.wav", "rain.wav", "light1.wav", "thndr1.wav", "door-locked.wav"})
        EXPECT_TRUE(folderHolds(sound, name)) << name;
}

// The director weighs each camera by how much of the hero its depth thumbnail leaves in view: a
// thumbnail of zeros hides nothing. Every camera's thumbnail in data\demo.zth holds the set's depth.
TEST(DemoWorld, EveryCamerasDepthThumbnailSeesTheSet) {
    const std::string bytes = fileText((fs::path(demoTree()) / "data" / "demo.zth").string());
    SSetFile set = demoSet(true);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kZThumbBytes) * set.cameras.size());
    for (size_t c = 0; c < set.cameras.size(); ++c) {
        const auto first = bytes.begin() + static_cast<long>(c * kZThumbBytes);
        EXPECT_TRUE(std::any_of(first, first + kZThumbBytes, [](char b) { return b != 0; }))
            << set.cameras[c].name << "'s thumbnail is blank";
    }
}

// The demo's mix keeps headroom: no sound of the tree peaks above kDemoSoundPeak (half of full scale),
// and the blast, which the game plays at six times unit volume, a sixth of that. sox reads the peaks.
TEST(DemoWorld, EverySoundLeavesTheMixHeadroom) {
    if (!installed("sox")) GTEST_SKIP() << "sox is not installed";
    const std::vector<fs::path> sounds = filesWithExtension(fs::path(demoTree()) / "sound", ".wav");
    ASSERT_GT(sounds.size(), 100u);
    std::vector<std::string> loud;
    for (const fs::path& sound : sounds) {
        const std::string out = run("sox '" + sound.string() + "' -n stat 2>&1");
        const size_t at = out.find("Maximum amplitude:");
        double peak = 2.0;
        if (at != std::string::npos) std::sscanf(out.c_str() + at + 18, "%lf", &peak);
        const bool blast = lower(sound.filename().string()).rfind("xplode", 0) == 0;
        const double most = kDemoSoundPeak / 32768.0 / (blast ? 6.0 : 1.0);
        if (peak > most + 1e-4) loud.push_back(sound.filename().string() + " " + std::to_string(peak));
    }
    EXPECT_TRUE(loud.empty()) << "louder than the demo's peak:" << quotedList(loud);
}

TEST(DemoWorld, TheMissionStartsWithEveryFileItAsksForInTheTree) {
    fs::path previous;
    ASSERT_TRUE(enterDemoTree(&previous));
    static const bool recording = (addGetFileInfoHook(recordMiss), true);
    (void)recording;
    std::vector<std::string> misses;
    gMisses = &misses;
    flushSkeletons(); // the count below is the mission's own
    gSit.load("AWAKENING.msn", 0);
    const bool started = gSit.createHeros(nullptr) && gSit.prepareRun();
    gMisses = nullptr;
    int skeletons = 0, models = 0;
    for (int slot = 0; slot < kSkeletonSlots; ++slot)
        skeletons += gSkeletonManager.inUse[slot] != 0;
    for (int slot = 0; slot < kDeformableModelSlots; ++slot)
        models += gDeformableModelManager.inUse[slot] != 0;
    gSit.clear();
    gScript.clear();
    flushSkeletons();
    std::error_code ec;
    fs::current_path(previous, ec);
    EXPECT_TRUE(started);
    EXPECT_TRUE(misses.empty()) << "asked for, absent from the tree:" << quotedList(misses);
    // Every character class stands in the mission on the skeletons its bodies share, 37 of them (the yard's
    // zombie chases fast, on a skeleton of its own since the graveyard's chases plainly): two slots stay free
    // for the played heroes another heroNumber makes and one for what the demo adds next. The bodies take 57
    // of the 64 model slots (Mordant's two forms and the broad bodies of the yard's zombie and ghoul among
    // them); a rise in either count is a body to check against its limit.
    std::printf("the demo mission loads %d skeletons of %d and %d deformable models of %d\n", skeletons,
                kSkeletonSlots, models, kDeformableModelSlots);
    EXPECT_LE(skeletons, kSkeletonSlots - 3);
    EXPECT_LE(models, 57);
}

TEST(DemoWorld, NoFileIsWrittenTwiceWithOtherBytes) {
    // A later writer of a path would silently replace what an earlier one's readers expect. The script is
    // the one file the groups build together: each adds its lines to the script the groups before it wrote.
    // The stake and the shell are still two writers' (the effects' thrown stake and ejected shell, which
    // the fire and beam goldens draw, and the ammunition's pick-up boxes, which the item tests use): one
    // shape for both redraws one side's goldens.
    const std::set<std::string> rewrittenOnPurpose = {"world/awakening.scr", "models/stake.kfm",
                                                      "models/shell.kfm"};
    CTempTree tree(false);
    std::vector<std::string> conflicts;
    size_t files = 0;
    {
        CTreeWriteLog log;
        std::string error;
        ASSERT_TRUE(writeDemoWorld(tree.root(), &error)) << error;
        files = log.fileCount();
        for (const std::string& path : log.conflicts())
            if (!rewrittenOnPurpose.count(lower(fs::relative(path, tree.root()).generic_string())))
                conflicts.push_back(fs::relative(path, tree.root()).generic_string());
    }
    EXPECT_GT(files, 400u);
    EXPECT_TRUE(conflicts.empty()) << "written twice with other bytes:" << quotedList(conflicts);
}

// Every file of the tree at first is in the tree at second with the same bytes, and no file more.
void expectSameTrees(const std::string& first, const std::string& second) {
    std::map<std::string, fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(first))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), first).string()] = entry.path();
    size_t secondCount = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(second))
        if (entry.is_regular_file()) {
            ++secondCount;
            const std::string relative = fs::relative(entry.path(), second).string();
            const auto it = files.find(relative);
            if (it == files.end()) {
                ADD_FAILURE() << relative << " is only in the second tree";
                continue;
            }
            EXPECT_EQ(fileText(it->second.string()), fileText(entry.path().string()))
                << relative << " differs";
        }
    EXPECT_EQ(files.size(), secondCount);
    EXPECT_GT(files.size(), 1000u);
}

TEST(DemoWorld, TwoWritesGiveTheSameBytes) {
    CTempTree first(false), second(false);
    double firstSeconds = 0, secondSeconds = 0;
    ASSERT_EQ(runMkdemo(first.root(), &firstSeconds), 0);
    ASSERT_EQ(runMkdemo(second.root(), &secondSeconds), 0);
    std::printf("mkdemo wrote the demo tree in %.2f s and %.2f s\n", firstSeconds, secondSeconds);
    // Goal 20 s on one core; this only catches a writer gone badly wrong under the sanitizers.
    EXPECT_LT(std::min(firstSeconds, secondSeconds), 240.0);
    expectSameTrees(first.root(), second.root());
}

// A test program writes the tree after its earlier tests have drawn from the C library generator (every
// enemy made draws its speed there): it is still mkdemo's tree, so no test's frames hang on the tests that
// ran before it in the same program.
TEST(DemoWorld, AWriteAfterOtherDrawsGivesMkdemosBytes) {
    for (int i = 0; i < 5; ++i)
        crtRand();
    CTempTree tree(false);
    std::string error;
    ASSERT_TRUE(writeDemoWorld(tree.root(), &error)) << error;
    expectSameTrees(demoTree(), tree.root());
}

TEST(DemoWorld, SoxReadsEverySound) {
    if (!installed("soxi")) GTEST_SKIP() << "sox (soxi) is not installed";
    const std::vector<fs::path> sounds = filesWithExtension(demoTree(), ".wav");
    ASSERT_GT(sounds.size(), 100u);
    std::vector<std::string> unread;
    for (size_t from = 0; from < sounds.size(); from += 100) {
        std::string command = "soxi -t";
        const size_t to = std::min(sounds.size(), from + 100);
        for (size_t i = from; i < to; ++i)
            command += " '" + sounds[i].string() + "'";
        const std::string out = run(command + " 2>&1");
        // One "wav" line a file that sox reads as RIFF WAVE.
        size_t lines = 0;
        for (size_t at = out.find("wav\n"); at != std::string::npos; at = out.find("wav\n", at + 1))
            ++lines;
        if (lines != to - from) unread.push_back(out);
    }
    EXPECT_TRUE(unread.empty()) << quotedList(unread);
}

struct SRawPicture {
    fs::path file;
    std::string form; // "gray" for palette indices, "rgb" for a palette
    int width, height;
};

// The pictures ImageMagick cannot read as the sizes say, in batches of one identify call.
std::vector<std::string> unreadPictures(const std::vector<SRawPicture>& pictures) {
    std::vector<std::string> unread;
    for (size_t from = 0; from < pictures.size(); from += 100) {
        const size_t to = std::min(pictures.size(), from + 100);
        std::string command = "identify -depth 8 -format '%w %h\\n'", expected;
        for (size_t i = from; i < to; ++i) {
            const SRawPicture& p = pictures[i];
            const std::string size = std::to_string(p.width) + " " + std::to_string(p.height);
            command += " -size " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " + p.form +
                       ":'" + p.file.string() + "'";
            expected += size + "\n";
        }
        const std::string out = run(command + " 2>&1");
        if (out != expected) unread.push_back(out);
    }
    return unread;
}

// A picture of palette indices: a full screen, or the most nearly square rectangle of its size (its
// readers know its shape from their own records).
SRawPicture indexPicture(const fs::path& file) {
    const auto size = static_cast<int>(fs::file_size(file));
    if (size == 640 * 480) return {file, "gray", 640, 480};
    int height = 1;
    for (int h = 1; h * h <= size; ++h)
        if (size % h == 0) height = h;
    return {file, "gray", size / height, height};
}

TEST(DemoWorld, ImageMagickReadsEveryPictureWithItsPalette) {
    if (!installed("identify")) GTEST_SKIP() << "ImageMagick (identify) is not installed";
    const fs::path root(demoTree());
    std::vector<SRawPicture> pictures;
    // Backdrops: 640 x 480 palette indices and a palette of 256 colours.
    const std::vector<fs::path> backdrops = filesWithExtension(root / "backdrop", ".raw");
    ASSERT_FALSE(backdrops.empty());
    for (const fs::path& picture : backdrops) {
        EXPECT_EQ(fs::file_size(picture), 640u * 480u) << picture;
        pictures.push_back({picture, "gray", 640, 480});
        fs::path palette = picture;
        palette.replace_extension(".ACT");
        pictures.push_back({palette, "rgb", 256, 1});
    }
    // 8-bit art: each palette of 256 colours and the picture beside it.
    size_t art = 0;
    for (const fs::path& palette : filesWithExtension(root / "art", ".act")) {
        EXPECT_EQ(fs::file_size(palette), 768u) << palette;
        pictures.push_back({palette, "rgb", 256, 1});
        fs::path picture = palette;
        picture.replace_extension(".raw");
        const std::string resolved = resolveDataPath(CDataPath::normalize(picture.string()));
        if (!fs::is_regular_file(resolved)) continue; // a palette of its own
        pictures.push_back(indexPicture(resolved));
        ++art;
    }
    EXPECT_GT(art, 100u);
    const std::vector<std::string> unread = unreadPictures(pictures);
    EXPECT_TRUE(unread.empty()) << quotedList(unread);
}

} // namespace

// The layout: floors under the actors, geometry before every camera, the director's choice by place.
namespace {

// The height of the highest upward-facing triangle of the soup straight below or at (x, top, z); NAN when
// there is none.
float floorBelow(const CGeometrySoup& soup, float x, float top, float z) {
    float best = NAN;
    for (const SSoupTriangle& t : soup.triangles) {
        const CVector &a = t.corner[0], &b = t.corner[1], &c = t.corner[2];
        // Barycentric weights of (x, z) in the triangle's ground projection.
        const double det = double(b.z - c.z) * (a.x - c.x) + double(c.x - b.x) * (a.z - c.z);
        if (std::fabs(det) < 1e-9) continue; // upright: no floor
        const double u = (double(b.z - c.z) * (x - c.x) + double(c.x - b.x) * (z - c.z)) / det;
        const double v = (double(c.z - a.z) * (x - c.x) + double(a.x - c.x) * (z - c.z)) / det;
        const double w = 1.0 - u - v;
        const double eps = 1e-6;
        if (u < -eps || v < -eps || w < -eps) continue;
        const float y = float(u * a.y + v * b.y + w * c.y);
        const double normalY = double(b.z - a.z) * (c.x - b.x) - double(b.x - a.x) * (c.z - b.z);
        if (normalY <= 0 || y > top + 0.01f) continue;
        if (std::isnan(best) || y > best) best = y;
    }
    return best;
}

// The distance along the ray to the nearest triangle of the soup, either side; infinity when none.
float rayHit(const CGeometrySoup& soup, const CVector& from, const CVector& direction) {
    float nearest = INFINITY;
    for (const SSoupTriangle& t : soup.triangles) {
        const CVector e1 = t.corner[1] - t.corner[0], e2 = t.corner[2] - t.corner[0];
        const CVector p(direction.y * e2.z - direction.z * e2.y, direction.z * e2.x - direction.x * e2.z,
                        direction.x * e2.y - direction.y * e2.x);
        const float det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
        if (std::fabs(det) < 1e-9f) continue;
        const CVector s = from - t.corner[0];
        const float u = (s.x * p.x + s.y * p.y + s.z * p.z) / det;
        const CVector q(s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x);
        const float v = (direction.x * q.x + direction.y * q.y + direction.z * q.z) / det;
        const float d = (e2.x * q.x + e2.y * q.y + e2.z * q.z) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && d > 0) nearest = std::min(nearest, d);
    }
    return nearest;
}

// Actors that stand higher than a step above the floor below them, on purpose.
const std::map<std::string, std::string> kAboveTheFloor = {
    {"VampireBat1", "a flyer"},
    {"VampireBat2", "a flyer"},
    {"VampireBat3", "a flyer"},
    {"Batman", "a flyer"},
    {"Construct", "a flyer"},
    {"Drip", "hangs from the hall's ceiling"},
    {"VampireDrip", "drips from where its bay has no ceiling"},
    {"VampireRocks", "falls from above"},
    {"PassageBlade", "a pendulum hung from the hall's ceiling"},
    {"LampSparks", "sparks from the lamp"},
    {"YardLeaves", "leaves drifting down from high up"},
    {"Marquee", "hung over the yard's gate"},
    {"DoorwayCone", "a cone of light from above"},
    {"Barrel", "falls on its zone"},
    {"Flicker", "a light on the hall's outer wall"},
    {"BackWindow", "a pane in the hall's back wall"},
    {"ShootTarget", "a target on a post"},
    {"Turret0", "on its post"},
    {"Projector", "on a stand the geometry does not model"},
    {"wolfChain", "the chain's ring on its post"},
    {"PoolMist", "a particle box over the pool, its mist falling to the water"},
};

} // namespace

TEST(DemoWorldLayout, EveryActorStandsOnAFloorButThoseHungOrFlying) {
    const std::string mission = readWholeFile((fs::path(demoTree()) / "world" / "AWAKENING.msn").string());
    const CGeometrySoup soup = demoWorldGeometry();
    std::vector<std::string> floating;
    int actors = 0;
    for (size_t at = mission.find("\n{ "); at != std::string::npos; at = mission.find("\n{ ", at + 1)) {
        const size_t quote = mission.find('"', at);
        const std::string name = mission.substr(quote + 1, mission.find('"', quote + 1) - quote - 1);
        int set = 0;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(mission.c_str() + mission.find('\n', at + 1) + 1, " %d,%f,%f,%f", &set, &x, &y, &z) !=
            4)
            continue;
        ++actors;
        const float floor = floorBelow(soup, x, y, z);
        const bool stands = !std::isnan(floor) && y - floor <= 1.5f;
        if (!stands && !kAboveTheFloor.count(name)) {
            char where[96];
            std::snprintf(where, sizeof where, " %s (%g, %g, %g)", name.c_str(), x, y, z);
            floating.push_back(where);
        }
    }
    EXPECT_GT(actors, 150);
    EXPECT_TRUE(floating.empty()) << "no floor within 1.5 below:" << quotedList(floating);
}

// Each ledge holds its bay's actor: the floor under it is the ledge's top, the bay's floor a step off each
// side that stands inside the bay lies below, and from that floor toward the actor the ledge's side stands
// in the way.
TEST(DemoWorldLayout, EachBaysLedgeHoldsItsActor) {
    const std::string mission = readWholeFile((fs::path(demoTree()) / "world" / "AWAKENING.msn").string());
    const CGeometrySoup soup = demoWorldGeometry();
    const struct {
        const char* corner;
        const char* block;
    } kOnLedges[] = {{"creatureCorner", "{ CLarva \"CreatureLarva\"\n"},
                     {"demonCorner", "{ CHotDemon \"DemonHot\"\n"}};
    for (const auto& row : kOnLedges) {
        SCOPED_TRACE(row.corner);
        const SDemoLedge* ledge = demoLedge(row.corner);
        ASSERT_NE(ledge, nullptr);
        const SDemoArea& bay = demoBay(row.corner)->area;
        const SDemoArea top = demoLedgeTop(*ledge);
        const size_t block = mission.find(row.block);
        ASSERT_NE(block, std::string::npos);
        int set = 0;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(
            std::sscanf(mission.c_str() + mission.find('\n', block) + 1, " %d,%f,%f,%f", &set, &x, &y, &z),
            4);
        EXPECT_TRUE(top.holds(x, z)) << x << ", " << z;
        EXPECT_FLOAT_EQ(y, ledge->height);
        EXPECT_FLOAT_EQ(floorBelow(soup, x, y + 0.1f, z), ledge->height);
        std::vector<CVector> offs;
        if (top.x0 > bay.x0) offs.emplace_back(top.x0 - 0.5f, 0, z);
        if (top.x1 < bay.x1) offs.emplace_back(top.x1 + 0.5f, 0, z);
        if (top.z0 > bay.z0) offs.emplace_back(x, 0, top.z0 - 0.5f);
        if (top.z1 < bay.z1) offs.emplace_back(x, 0, top.z1 + 0.5f);
        EXPECT_GE(offs.size(), 2u);
        for (const CVector& off : offs) {
            EXPECT_FLOAT_EQ(floorBelow(soup, off.x, y + 0.1f, off.z), 0.0f) << off.x << ", " << off.z;
            const CVector toActor = CVector(x, 1, z) - CVector(off.x, 1, off.z);
            EXPECT_LT(rayHit(soup, CVector(off.x, 1, off.z), toActor * (1.0f / toActor.length())), 0.6f)
                << off.x << ", " << off.z;
        }
    }
}

TEST(DemoWorldLayout, EveryCameraLooksAtGeometry) {
    const CGeometrySoup soup = demoWorldGeometry();
    for (const SSetFileCamera& camera : demoSet(true).cameras) {
        // The view's forward axis is the third column of its rows.
        const CVector forward(camera.rows[2], camera.rows[5], camera.rows[8]);
        EXPECT_LT(rayHit(soup, camera.position, forward), 200.0f) << camera.name;
    }
}

TEST(DemoWorldLayout, TheCarLapsInItsPenBehindTheFenceAndTheMarqueeHangsOverTheGate) {
    CDemoWorldTable table;
    std::string error;
    ASSERT_TRUE(buildDemoWorldTable(demoTree(), &table, &error)) << error;
    auto placed = [&](const char* name) {
        for (const SDemoPlacement& p : table.placements())
            if (p.name == name) return p;
        ADD_FAILURE() << name << " is not placed";
        return SDemoPlacement();
    };
    // The fence closes the pen's mouth from the yard's west wall to the hall's.
    const SDemoPlacement fence = placed("YardFence");
    float sx = 0, sy = 0, sz = 0;
    ASSERT_EQ(std::sscanf(rowValue(fence.block, "size").c_str(), "%f,%f,%f", &sx, &sy, &sz), 3);
    EXPECT_LE(fence.x - sx / 2, kDemoYardWest.x0);
    EXPECT_GE(fence.x + sx / 2, -kDemoHallWallThickness);
    EXPECT_GE(sy, 2.0f); // higher than the hero
    const float fenceBack = fence.z + sz / 2;

    const SDemoPlacement car = placed("Car");
    EXPECT_EQ(rowValue(car.block, "courseName"), std::string("\"") + kDemoYardCarCourse + "\"");
    fs::path previous;
    ASSERT_TRUE(enterDemoTree(&previous));
    CCourse course;
    course.load(kDemoYardCarCourse);
    std::error_code ec;
    fs::current_path(previous, ec);
    ASSERT_GE(course.keyCount, 2);
    // The car's body reaches 5 ahead of and behind its place along the course.
    for (int i = 0; i < course.keyCount; ++i) {
        const CVector at = course.keys[i].position;
        EXPECT_GT(at.z - 5, fenceBack) << "key " << i;
        EXPECT_LT(at.z + 5, kDemoYardWest.z1) << "key " << i;
        EXPECT_GT(at.x - 2.5f, kDemoYardWest.x0) << "key " << i;
        EXPECT_LT(at.x + 2.5f, -kDemoHallWallThickness) << "key " << i;
    }

    // Its twelve bulbs, a unit apart along x, span the gate above the yard's wall.
    const SDemoPlacement marquee = placed("Marquee");
    EXPECT_LE(marquee.x, kDemoGateX0);
    EXPECT_GE(marquee.x + 11, kDemoGateX1);
    EXPECT_GT(marquee.y, kDemoYardWallHeight);
    EXPECT_NEAR(marquee.z, kDemoYard.z0, 1.0f);
}

namespace {

// A hero of a man's size for the director to look for.
class CStandIn : public CVantorActor {
  public:
    CBoundingBox3D getLocalBox() override { return {{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}}; }
};

} // namespace

TEST(DemoWorldLayout, TheDirectorPicksTheCameraOfTheHerosPlace) {
    fs::path previous;
    ASSERT_TRUE(enterDemoTree(&previous));
    gSet->load("demo.set");
    SDirectorServices services = defaultDirectorServices();
    services.setCameraView = [](CVantorSet* set, int camera) { set->currentCamera = camera; };
    gDirectorServices = services;
    const struct {
        CVector at;
        std::vector<std::string> cameras; // any of them
    } cases[] = {
        {{20, 0, 20}, {"demo01", "demo02"}},
        {{20, 0, -30}, {"yard01", "yard02"}},
        {{30, 0, -50}, {"yard01", "yard02"}},
        {kDemoSideRoom.centre(), {"sideRoom"}},
        {demoBay("graveCorner")->area.centre(), {"bayGrave"}},
        {demoBay("gangCorner")->area.centre(), {"bayGang"}},
        {kDemoGallery.centre(), {"gallery"}},
    };
    CStandIn hero;
    for (const auto& c : cases) {
        hero.position = c.at;
        gDirector = SDirectorState();
        gSet->chooseCamera(&hero, 2);
        const int current = gSet->currentCamera;
        const std::string name = current >= 0 ? gSet->cameras[current].name : "no camera";
        EXPECT_NE(std::find(c.cameras.begin(), c.cameras.end(), name), c.cameras.end())
            << "at (" << c.at.x << ", " << c.at.z << ") the director shows " << name;
    }
    gDirectorServices = defaultDirectorServices();
    gDirector = SDirectorState();
    std::error_code ec;
    fs::current_path(previous, ec);
}
