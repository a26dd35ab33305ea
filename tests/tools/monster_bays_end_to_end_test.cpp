// The monster bays of the demo world in the real program, headless at a fixed step, with the main hero:
// a run starts him inside a bay, in sight of the bay's camera, a few steps from the bay's corner way point
// (moved beside him in the test's copy of the mission), so the script wakes the bay's group where the
// camera sees it. The set's ambient and sun light are raised in the copy so the figures show in the frames,
// which are golden pictures. The ghoul bay's monsters see him and come for him; the grave's zombie rises,
// and a quick save keeps it risen through a quick load; the vampire boss summons and turns into the bat; the
// phantom hand rises beside him.
#include "core/mission/saved_game.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_blocks.h"
#include "tests/fixtures/demo_creatures.h"
#include "tests/fixtures/demo_gangsters.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/png_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Moves the actor's block in the mission text to (x, 0, z): its first location row. False when missing.
bool moveBlock(std::string& mission, const std::string& className, const std::string& name, float x,
               float z) {
    const size_t block = mission.find("{ " + className + " \"" + name + "\"\n");
    if (block == std::string::npos) return false;
    const size_t row = block + className.size() + name.size() + 6;
    const size_t end = mission.find("    // location\n", row);
    if (end == std::string::npos || mission.find('\n', row) < end) return false;
    char place[64];
    std::snprintf(place, sizeof place, "\t0,%g,0,%g", x, z);
    mission.replace(row, end - row, place);
    return true;
}

class MonsterBays : public DemoRunTest {
  protected:
    MonsterBays() : DemoRunTest("bays", true, {"lit", lightTheSet}) {}

    // The set's ambient light (the line after its geometry's name) and the sun's intensity (the last number
    // of the next line) are raised to full, and the backdrops baked again for that light: the game relights
    // them in play with it. Every test here starts from that tree.
    static bool lightTheSet(const fs::path& root, std::string* error) {
        *error = "the demo set cannot be lit";
        const fs::path file = root / "models" / "demo.set";
        std::string text = fileText(file.string());
        const size_t ambient = text.find("demo.geo\n");
        if (ambient == std::string::npos) return false;
        const size_t sun = text.find('\n', ambient + 9);
        const size_t sunEnd = text.find('\n', sun + 1);
        const size_t intensity = text.rfind(',', sunEnd);
        if (sun == std::string::npos || sunEnd == std::string::npos || intensity < sun) return false;
        text.replace(intensity + 1, sunEnd - intensity - 1, "1");
        text.replace(ambient + 9, sun - ambient - 9, "1");
        return writeTreeFile(file, text) && writeSetBackdrops(root.string(), "demo.set");
    }

    // Starts the hero inside the bay at (x, z) of its corner's frame facing -z, with the corner way point 2
    // ahead of him.
    void placeHero(const char* corner, float x, float z) {
        const SDemoBay* bay = demoBay(corner);
        ASSERT_NE(bay, nullptr) << corner;
        const fs::path file = root_ / "world" / "AWAKENING.msn";
        std::string mission = fileText(file.string());
        char place[128];
        std::snprintf(place, sizeof place, "\t0,%g,0,%g    // location\n\t0,3.14159274,0    // orient",
                      bay->area.x0 + x, bay->area.z0 + z);
        ASSERT_TRUE(replaceOnce(mission, "\t0,0,0,0    // location\n\t0,0,0    // orient", place));
        ASSERT_TRUE(moveBlock(mission, "CWayPoint", corner, bay->area.x0 + x, bay->area.z0 + z - 2.0f));
        ASSERT_TRUE(writeTreeFile(file, mission));
    }

    // START, a second's walk and the dumps, F6 at each of `saves` and F9 (answered yes) at `load` when
    // given, then the window closes at frame `last`.
    // `walk` false leaves out the second's walk; `more` adds lines of its own.
    int play(const std::string& shot, const std::vector<int>& dumps, int last,
             const std::vector<int>& saves = {}, int load = 0, bool walk = true,
             const std::vector<std::pair<int, std::string>>& more = {}) {
        std::vector<std::pair<int, std::string>> lines = {
            {80, "keydown 28"}, {83, "keyup 28"}, {last, "close"}};
        if (walk) lines.insert(lines.end(), {{200, "keydown 17"}, {216, "keyup 17"}});
        lines.insert(lines.end(), more.begin(), more.end());
        for (int frame : dumps)
            lines.push_back({frame, "dump " + shot + "-" + std::to_string(frame) + ".png"});
        for (int frame : saves)
            lines.insert(lines.end(), {{frame, "keydown 64"}, {frame + 1, "keyup 64"}});
        if (load)
            lines.insert(lines.end(), {{load, "keydown 67"},
                                       {load + 1, "keyup 67"},
                                       {load + 6, "keydown 28"},
                                       {load + 7, "keyup 28"}});
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string input;
        for (const auto& [frame, line] : lines)
            input += std::to_string(frame) + " " + line + "\n";
        const fs::path file = root_ / "input.txt";
        if (!writeTreeFile(file, input)) return -100;
        return runProgram(file.string(), 600);
    }

    void expectGoldens(const std::string& shot, const std::vector<int>& frames) {
        for (int frame : frames) {
            const std::string name = shot + "-" + std::to_string(frame);
            SPngImage image;
            ASSERT_TRUE(readStoredPng((root_ / (name + ".png")).string(), image)) << name;
            EXPECT_EQ(compareGoldenFrame(image.pixels, image.width, image.height, "bay-" + name), "");
        }
    }

    // The block of the actor in F6's quick save, "" when missing.
    std::string savedBlock(const std::string& className, const std::string& name) const {
        std::string text, refusal;
        if (expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), text, refusal) !=
            1)
            ADD_FAILURE() << refusal;
        const size_t at = text.find("{ " + className + " \"" + name + "\"\n");
        const size_t end =
            at == std::string::npos ? at : text.find("} " + className + " \"" + name + "\"", at);
        return end == std::string::npos ? "" : text.substr(at, end - at);
    }
    // The bay's camera brought to `from`, looking at `at` (both in the bay's frame), with its backdrops baked
    // again for that view; the set is lit as moveDemoCamera lights it, less than lightTheSet does (which
    // burns near figures white).
    void nearCamera(const SDemoBay* bay, const CVector& from, const CVector& at) {
        const CVector corner(bay->area.x0, 0, bay->area.z0);
        std::string error;
        ASSERT_TRUE(moveDemoCamera(root_.string(), bay->camera, corner + from, corner + at, &error)) << error;
    }
    // Moves the actors of the mission's blocks to (x, z) of the bay's frame.
    void moveInBay(const char* corner,
                   const std::vector<std::tuple<const char*, const char*, float, float>>& moves) {
        const SDemoBay* bay = demoBay(corner);
        ASSERT_NE(bay, nullptr) << corner;
        const fs::path file = root_ / "world" / "AWAKENING.msn";
        std::string mission = fileText(file.string());
        for (const auto& [className, name, x, z] : moves)
            ASSERT_TRUE(moveBlock(mission, className, name, bay->area.x0 + x, bay->area.z0 + z)) << name;
        ASSERT_TRUE(writeTreeFile(file, mission));
    }
    // The place of the actor in F6's quick save.
    SSavedPlace savedAt(const std::string& className, const std::string& name) const {
        std::string text, refusal;
        expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), text, refusal);
        return savedPlace(text, className, name);
    }
    void expectCleanRun() const {
        const std::string text = log();
        EXPECT_EQ(text.find("[seam]"), std::string::npos) << text;
        EXPECT_EQ(text.find("atal"), std::string::npos) << text;
    }
};

// The ghoul, the skeleton, the construct and the drone wake in front of him and come for him: the three that
// look for him first see him; the ghoul, quicker, has grabbed him by then.
TEST_F(MonsterBays, TheGhoulBaysMonstersSeeTheHeroAndComeForHim) {
    placeHero("ghoulCorner", 24, 32);
    const std::vector<int> goldens = {230, 290};
    ASSERT_EQ(play("ghouls", goldens, 450), 0) << log();
    expectCleanRun();
    const std::string text = console();
    for (const char* monster : {"Bones", "Construct", "Drone"})
        EXPECT_NE(text.find(std::string(monster) + " can see hero\n"), std::string::npos) << monster << "\n"
                                                                                          << text;
    EXPECT_NE(text.find("CRook::startGettingGrabbed by Ghoul"), std::string::npos) << text;
    EXPECT_EQ(text.find("gave up chase"), std::string::npos) << text;
    expectGoldens("ghouls", goldens);
}

// The zombie rises from its grave before him and sees him, and F6 saves it risen; a second run restores that
// save with F9 from the new game's start (the zombie in its grave) and F6 saves it risen again.
TEST_F(MonsterBays, TheGraveZombieRisesAndAQuickSaveAndLoadKeepIt) {
    placeHero("graveCorner", 10, 16);
    const std::vector<int> goldens = {240, 300};
    ASSERT_EQ(play("grave", goldens, 320, {310}), 0) << log();
    expectCleanRun();
    const std::string text = console();
    EXPECT_NE(text.find("GraveZombie rising from the grave"), std::string::npos) << text;
    EXPECT_NE(text.find("GraveZombie can see hero"), std::string::npos) << text;
    EXPECT_EQ(savedBlock("CZombie", "GraveZombie").find("\"in grave\""), std::string::npos);
    expectGoldens("grave", goldens);

    ASSERT_EQ(play("restore", {}, 250, {240}, 200), 0) << log();
    EXPECT_NE(log().find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log();
    const std::string zombie = savedBlock("CZombie", "GraveZombie");
    ASSERT_NE(zombie, "");
    EXPECT_EQ(zombie.find("\"in grave\""), std::string::npos) << zombie;
}

// The graveyard's other dead: the zombie, risen and chasing him, takes up the severed arm lying near its
// grave and pelts him with it, then goes for the stick; the rifleman on watch leaves "Alert" to fight.
TEST_F(MonsterBays, TheGraveZombiePeltsTheHeroWithTheArmAndTheSoldierLeavesAlert) {
    placeHero("graveCorner", 10, 16);
    ASSERT_EQ(play("graveyard", {}, 620, {600}), 0) << log();
    expectCleanRun();
    const std::string text = console();
    size_t at = 0;
    for (const char* line :
         {"GraveZombie is going to try to pick up SeveredArm\n",
          "GraveZombie picked up SeveredArm using hand 1\n", "GraveZombie tossing SeveredArm\n",
          "GraveZombie is going to try to pick up GraveStick\n"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << text;
    }
    // The soldier has taken a victim (the hero or the zombie, whichever it met first) and its AI state, the
    // row before its first one, is "Alert" no more.
    const std::string soldier = savedBlock("CConfederate", "GraveSoldier");
    ASSERT_NE(soldier, "");
    EXPECT_NE(soldier.find("\t\t// victim"), std::string::npos) << soldier;
    EXPECT_EQ(soldier.find("\"(none)\"\t\t// victim"), std::string::npos) << soldier;
    EXPECT_EQ(soldier.find("\t\"Alert\"\n\t\"Alert\"\n"), std::string::npos) << soldier;
}

// The mimic behind the gang corner's mirror: waiting, it stands at the hero's image in the mirror's plane;
// armed by the walker's round it steps out, turns into a ghoul and is gone from the mission. F9 after that
// brings it back to the mirror, as the save before held it. The two runs are tests of their own.
TEST_F(MonsterBays, TheGangMirrorsMimicMorphsAndIsGone) {
    placeHero("gangCorner", kGangCorner[0], kGangCorner[1] + 2.0f);
    // Played on without a load, it has morphed and gone by frame 420.
    ASSERT_EQ(play("mimic", {}, 422, {420}, 0, false), 0) << log();
    expectCleanRun();
    EXPECT_NE(console().find("Mimic attacking hero\n"), std::string::npos) << console();
    EXPECT_NE(console().find("Mimic morphing into type CGhoul\n"), std::string::npos) << console();
    EXPECT_EQ(savedBlock("CMimic", "Mimic"), "");
}

TEST_F(MonsterBays, TheGangMirrorsMimicMorphsAndAQuickLoadBringsItBack) {
    const float heroZ = kGangCorner[1] + 2.0f;
    placeHero("gangCorner", kGangCorner[0], heroZ);
    const SDemoBay* bay = demoBay("gangCorner");
    const float imageZ = bay->area.z0 + 2.0f * kGangMirrorZ - heroZ;
    // Saved at frame 225 while it waits at his image; loaded at 420, once it has gone, and saved again at
    // once.
    ASSERT_EQ(play("mimic", {}, 440, {225, 432}, 420, false), 0) << log();
    expectCleanRun();
    EXPECT_NE(log().find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log();
    const SSavedPlace mimic = savedAt("CMimic", "Mimic");
    ASSERT_TRUE(mimic.found) << "no mimic after the load";
    EXPECT_NEAR(mimic.x, bay->area.x0 + kGangCorner[0], 0.1f);
    EXPECT_NEAR(mimic.z, imageZ, 0.1f);
}

// The phantom hand, moved in front of him, rises out of the ground as he comes near and slaps at him. The
// bay's camera, brought 8 from the hand, shows the floor bare before the bay wakes, then the hand risen
// and, later, its arm up in a slap.
TEST_F(MonsterBays, ThePhantomHandRisesBesideTheHero) {
    placeHero("hauntCorner", 16, 16);
    const SDemoBay* bay = demoBay("hauntCorner");
    moveInBay("hauntCorner", {{"CHand", "HauntHand", 15, 13}});
    nearCamera(bay, {21, 3, 6}, {15.5f, 1.2f, 14});
    const std::vector<int> goldens = {196, 204, 240};
    ASSERT_EQ(play("hand", goldens, 400, {390}), 0) << log();
    expectCleanRun();
    const std::string hand = savedBlock("CHand", "HauntHand");
    ASSERT_NE(hand, "");
    EXPECT_EQ(hand.find("\"under\","), std::string::npos) << hand;
    expectGoldens("hand", goldens);
}

// The chained werewolf runs at the hero, who stands 9 from its ring, and strains at the chain (5) that holds
// it short of him. The ring and the wolf are where the mission puts them; the hero stands on the ring's side
// toward the bay's middle, the bay's camera beside the line from the ring to him, 8 from the taut chain's
// end. The swarm is kept on the floor (its bites would kill him first).
TEST_F(MonsterBays, TheChainedWerewolfStrainsAtItsRing) {
    const SDemoBay* bay = demoBay("beastCorner");
    ASSERT_NE(bay, nullptr);
    const fs::path file = root_ / "world" / "AWAKENING.msn";
    std::string mission = fileText(file.string());
    const SSavedPlace ring = savedPlace(mission, "CWayPoint", "wolfChain");
    ASSERT_TRUE(ring.found && savedPlace(mission, "CWerewolf", "ChainedWolf").found);
    const size_t swarm = mission.find("{ CBugs \"Roaches\"\n");
    ASSERT_NE(swarm, std::string::npos);
    const size_t swarmEnd = mission.find("} CBugs", swarm);
    ASSERT_NE(swarmEnd, std::string::npos);
    mission.replace(swarm, swarmEnd - swarm,
                    withRow(mission.substr(swarm, swarmEnd - swarm), "allowSwarmEvent", "\"never\""));
    ASSERT_TRUE(writeTreeFile(file, mission));

    const CVector middle = bay->area.centre();
    const CVector anchor(ring.x, 0, ring.z);
    CVector away = middle - anchor;
    if (away.length() < 1.0f) away = CVector(1, 0, 0);
    away = away * (1.0f / away.length());
    const CVector hero = anchor + away * 9.0f, taut = anchor + away * 5.0f;
    placeHero("beastCorner", hero.x - bay->area.x0, hero.z - bay->area.z0);
    // The corner wakes the bay by its trigger box (3 across), so it is where he stands.
    moveInBay("beastCorner", {{"CWayPoint", "beastCorner", hero.x - bay->area.x0, hero.z - bay->area.z0}});
    const fs::path script = root_ / "world" / "AWAKENING.scr";
    ASSERT_TRUE(writeTreeFile(script, withCornerWake(fileText(script.string()), "beastCorner", "beasts")));
    // Beside the line, on the side nearer the bay's middle.
    CVector side(-away.z, 0, away.x);
    if ((taut + side * 8.0f - middle).length() > (taut - side * 8.0f - middle).length()) side = side * -1.0f;
    const CVector corner(bay->area.x0, 0, bay->area.z0);
    nearCamera(bay, taut + side * 8.0f + CVector(0, 3.5f, 0) - corner, taut + CVector(0, 1.6f, 0) - corner);

    const std::vector<int> goldens = {260, 300, 340};
    ASSERT_EQ(play("wolf", goldens, 360, {}, 0, false), 0) << log();
    expectCleanRun();
    const std::string text = console();
    const char* const kStretch = "Chain stretched to ";
    // The chain's length from the ring to the wolf's head each frame it holds: taut, never let out much
    // beyond a frame's run.
    int strained = 0;
    float longest = 0;
    for (size_t at = text.find(kStretch); at != std::string::npos; at = text.find(kStretch, at + 1)) {
        const float length = std::strtof(text.c_str() + at + std::strlen(kStretch), nullptr);
        strained += length > 4.9f ? 1 : 0;
        longest = std::max(longest, length);
    }
    EXPECT_GT(strained, 10) << text;
    EXPECT_LT(longest, 6.5f);
    expectGoldens("wolf", goldens);
}

// Far enough from the hero to stay at his way point, the boss calls on the bay (the summoning voice, first
// loaded when he does) and then turns into the bat (its voice); the frames show the bay lit.
TEST_F(MonsterBays, TheVampireBossSummonsAndTurnsIntoTheBat) {
    placeHero("vampireCorner", 30, 20);
    const std::vector<int> goldens = {250, 300, 350};
    ASSERT_EQ(play("vampire", goldens, 400), 0) << log();
    expectCleanRun();
    const std::string text = log();
    const size_t summons = text.find("SOUND: Loaded sample voicusummon.wav");
    EXPECT_NE(summons, std::string::npos) << text;
    EXPECT_NE(text.find("SOUND: Loaded sample voicubat.wav", summons), std::string::npos) << text;
    expectGoldens("vampire", goldens);
}

} // namespace

namespace {

// The mortlock's saved morph: the two rows before its morph event ("bigAlien"), "morphing" and "morphTimer".
bool savedMorph(const std::string& block, int* morphing, float* timer) {
    const size_t event = block.find("\"bigAlien\"");
    if (event == std::string::npos) return false;
    const size_t timerLine = block.rfind('\n', block.rfind('\n', event) - 1);
    const size_t morphLine = block.rfind('\n', timerLine - 1);
    if (morphLine == std::string::npos) return false;
    return std::sscanf(block.c_str() + morphLine, " %d %f", morphing, timer) == 2;
}

float groundDistance(const SSavedPlace& a, float x, float z) {
    return std::hypot(a.x - x, a.z - z);
}

// The creature bay with the hero at (14, 20) of its frame facing -z (heading pi), its gargoyle 7
// ahead of him, where he faces it; the imps and the larva, which would come for him, at the far side.
class CreatureBay : public MonsterBays {
  protected:
    static constexpr float kGargoyleX = 14, kGargoyleZ = 13;
    void SetUp() override {
        MonsterBays::SetUp();
        if (HasFatalFailure()) return;
        placeHero("creatureCorner", 14, 20);
        if (HasFatalFailure()) return;
        // The orient row is pitch, bank, heading: he faces -z, the gargoyle, with heading pi.
        const fs::path file = root_ / "world" / "AWAKENING.msn";
        std::string mission = fileText(file.string());
        ASSERT_TRUE(replaceOnce(mission, "\t0,3.14159274,0    // orient", "\t0,0,3.14159274    // orient"));
        ASSERT_TRUE(writeTreeFile(file, mission));
        moveInBay("creatureCorner", {{"CGargoyle", "CreatureGargoyle", kGargoyleX, kGargoyleZ},
                                     {"CImp", "CreatureImp1", 2, 38},
                                     {"CImp", "CreatureImp2", 5, 38},
                                     {"CLarva", "CreatureLarva", 38, 2}});
        // The bay's camera 7 from the gargoyle, on its right, where the frames show it whole (farther
        // figures show only in broken outlines over the bay's floor).
        nearCamera(demoBay("creatureCorner"), {20, 3, 10}, {14, 1, 14});
    }
    // The gargoyle's place in the quick save, in the bay's frame.
    SSavedPlace gargoyle() const {
        const SDemoBay* bay = demoBay("creatureCorner");
        SSavedPlace at = savedAt("CGargoyle", "CreatureGargoyle");
        at.x -= bay->area.x0;
        at.z -= bay->area.z0;
        return at;
    }
};

// The frame the hero turns away from the gargoyle: the mouse well right of the screen's centre twice.
constexpr int kTurnFrame = 260;
const std::vector<std::pair<int, std::string>> kTurn = {{kTurnFrame, "move 640 240"},
                                                        {kTurnFrame + 1, "move 640 240"}};

// Faced, the gargoyle stands as stone where it was made.
TEST_F(CreatureBay, TheGargoyleStaysStoneWhileFaced) {
    const std::vector<int> faced = {250, 330};
    ASSERT_EQ(play("faced", faced, 340, {334}, 0, false), 0) << log();
    expectCleanRun();
    EXPECT_EQ(console().find("confused while walking"), std::string::npos) << console();
    const std::string stone = savedBlock("CGargoyle", "CreatureGargoyle");
    EXPECT_NE(stone.find("\"stone\""), std::string::npos) << stone;
    const SSavedPlace at = gargoyle();
    ASSERT_TRUE(at.found);
    EXPECT_LT(groundDistance(at, kGargoyleX, kGargoyleZ), 0.1f) << at.x << ", " << at.z;
    expectGoldens("faced", faced);
}

// Turned from, the gargoyle comes alive and makes for the hero, and the mortlock, walked up to the armour by
// the script, has morphed; a quick save and a quick load keep both.
TEST_F(CreatureBay, TheGargoyleMovesWhenHeTurnsAndTheMortlockMorphs) {
    const std::vector<int> turned = {300, 440};
    ASSERT_EQ(play("turned", turned, 450, {444}, 0, false, kTurn), 0) << log();
    expectCleanRun();
    const std::string alive = savedBlock("CGargoyle", "CreatureGargoyle");
    EXPECT_EQ(alive.find("\"stone\""), std::string::npos) << alive;
    SSavedPlace at = gargoyle();
    ASSERT_TRUE(at.found);
    EXPECT_GT(groundDistance(at, kGargoyleX, kGargoyleZ), 1.0f) << at.x << ", " << at.z;
    int morphing = 0;
    float timer = 0;
    ASSERT_TRUE(savedMorph(savedBlock("CMortlock", "CreatureMortlock"), &morphing, &timer))
        << savedBlock("CMortlock", "CreatureMortlock");
    EXPECT_EQ(morphing, 1);
    EXPECT_GT(timer, 0.0f);
    const SSavedPlace post = savedAt("CMortlock", "CreatureMortlock");
    const SDemoBay* bay = demoBay("creatureCorner");
    EXPECT_LT(std::hypot(post.x - bay->area.x0 - kMortlockPost[0], post.z - bay->area.z0 - kMortlockPost[1]),
              4.0f)
        << post.x << ", " << post.z;
    expectGoldens("turned", turned);

    // F9 restores that save over the new game, where the gargoyle is not made yet; F6 saves it again.
    const SSavedPlace before = at;
    ASSERT_EQ(play("restore", {}, 212, {210}, 200, false), 0) << log();
    EXPECT_NE(log().find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log();
    at = gargoyle();
    ASSERT_TRUE(at.found);
    EXPECT_LT(groundDistance(at, before.x, before.z), 1.0f) << at.x << ", " << at.z;
    int morphingAfter = 0;
    float timerAfter = 0;
    ASSERT_TRUE(savedMorph(savedBlock("CMortlock", "CreatureMortlock"), &morphingAfter, &timerAfter));
    EXPECT_EQ(morphingAfter, 1);
    EXPECT_GE(timerAfter, timer);
}

// The larva lies on the bay's ledge, 2 above the floor, and stays up there while the hero stands 12 off:
// F6 saves it at the ledge's height, and the bay's camera, brought 13 from it off the ledge's outer
// corner, shows it on the ledge's top over the two faces that drop to the floor.
TEST_F(MonsterBays, TheLarvaLiesOnTheCreatureBaysLedge) {
    const SDemoLedge* ledge = demoLedge("creatureCorner");
    ASSERT_NE(ledge, nullptr);
    const CVector larva = ledge->area.centre(ledge->height);
    placeHero("creatureCorner", larva.x + 12, larva.z + 2);
    nearCamera(demoBay("creatureCorner"), larva + CVector(9, 2.5f, 9), larva + CVector(0.5f, -0.3f, 0.5f));
    const std::vector<int> goldens = {240, 300};
    ASSERT_EQ(play("larva", goldens, 350, {344}, 0, false), 0) << log();
    expectCleanRun();
    const SDemoBay* bay = demoBay("creatureCorner");
    const SSavedPlace at = savedAt("CLarva", "CreatureLarva");
    ASSERT_TRUE(at.found);
    EXPECT_NEAR(at.y, ledge->height, 0.1f);
    EXPECT_TRUE(ledge->area.holds(at.x - bay->area.x0, at.z - bay->area.z0)) << at.x << ", " << at.z;
    expectGoldens("larva", goldens);
}

// The hero 12 from the succubus: when the bay wakes she morphs, and after 4 s a hot demon wearing her wing
// cloth stands in her place; F6 saves it, and F9 over a new game brings it back.
TEST_F(MonsterBays, TheSuccubusMorphsAndAHotDemonTakesHerPlace) {
    placeHero("demonCorner", 20, 38);
    moveInBay("demonCorner", {{"CHotDemon", "DemonHot", 2, 2}});
    const std::vector<int> goldens = {230, 300};
    ASSERT_EQ(play("demons", goldens, 320, {314}, 0, false), 0) << log();
    expectCleanRun();
    // The new demon is the one CHotDemon block not named in the mission.
    auto madeDemon = [this] {
        std::string text, refusal;
        expandSavedGameFile(fileText((root_ / "save" / "quicksavedgame.mor").string()), text, refusal);
        for (size_t at = text.find("{ CHotDemon \""); at != std::string::npos;
             at = text.find("{ CHotDemon \"", at + 1))
            if (text.compare(at, 22, "{ CHotDemon \"DemonHot\"") != 0)
                return text.substr(at, text.find("} CHotDemon", at) - at);
        return std::string();
    };
    const std::string demon = madeDemon();
    ASSERT_NE(demon, "") << console();
    EXPECT_NE(demon.find("hdwing.cth"), std::string::npos) << demon;
    expectGoldens("demons", goldens);

    ASSERT_EQ(play("restore", {}, 212, {210}, 200, false), 0) << log();
    EXPECT_NE(log().find("toolkit: [Restore quick saved game?]  -> Yes"), std::string::npos) << log();
    const std::string restored = madeDemon();
    ASSERT_NE(restored, "");
    EXPECT_NE(restored.find("hdwing.cth"), std::string::npos) << restored;
}

} // namespace
