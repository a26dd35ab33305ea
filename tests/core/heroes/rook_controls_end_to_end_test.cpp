// The real program headless on the demo's start with the keyboard scheme. Ctrl by the floor key takes it,
// W walks, Shift+W runs, the arrows turn and Q raises the flashlight: F6's quick save holds the hero where
// an in-process run of the same key presses on the same floor puts him, with the key in his inventory, and
// the frame with the flashlight up is golden. Ctrl is also the action button that takes and swings a sword,
// turns a lever and lifts a crate; Enter uses the selected item and E drops it.
#include "core/game/game.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/path/world_grid.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/demo_rook_weapons.h"
#include "tests/fixtures/fire_props_writer.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/keyboard_run.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/run_checks.h"
#include "wincore/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kStartX = 20.0f, kStartZ = 12.0f; // in the door camera's view, clear of the walls
constexpr int kFirstPlayFrame = 30;               // "char 1" plays the mission from the developer menu
constexpr SKeySpan kControls[] = {
    {29, 60, 62},    // Ctrl, the fire button: the action button takes the floor key ahead of him
    {17, 90, 114},   // W: a walk of 1.5 s
    {42, 120, 144},  // Shift+W: a run of 1.5 s
    {17, 120, 144},  //
    {333, 150, 158}, // the right arrow: half a second of turning
    {331, 170, 174}, // the left arrow: a quarter of a second back
    {16, 186, 187},  // Q: the flashlight goes up
};
constexpr int kLightFrame = 186; // Q's frame above
constexpr int kDumpFrame = 205, kSaveFrame = 210;

// Replaces the location row (the line after the header) of the named actor's block in the demo mission.
bool placeActor(const std::string& root, const std::string& className, const std::string& name, float x,
                float z) {
    const std::string path = root + "/world/AWAKENING.msn";
    std::string text = readWholeFile(path);
    const size_t block = text.find("{ " + className + " \"" + name + "\"");
    if (block == std::string::npos) return false;
    const size_t row = text.find('\n', block) + 1;
    const size_t end = text.find('\n', row);
    if (row == 0 || end == std::string::npos) return false;
    char place[80];
    std::snprintf(place, sizeof place, "\t0,%g,0,%g    // location", x, z);
    text.replace(row, end - row, place);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

struct SHeroPlace {
    bool ok = false;
    float x = 0, y = 0, z = 0, heading = 0;
};

// The location and the heading of the saved hero.
SHeroPlace savedHero(const std::string& text) {
    SHeroPlace place;
    const size_t block = text.find("{ CRook \"Rook0\"");
    if (block == std::string::npos) return place;
    const size_t location = text.find('\n', block) + 1;
    const size_t orient = text.find('\n', location) + 1;
    int set = -1;
    float pitch = 0, roll = 0; // the orient row ends with the heading
    place.ok =
        std::sscanf(text.c_str() + location, " %d,%f,%f,%f", &set, &place.x, &place.y, &place.z) == 4 &&
        std::sscanf(text.c_str() + orient, " %f,%f,%f", &pitch, &roll, &place.heading) == 3;
    return place;
}

class RookControlsEndToEnd : public RookTest {};

TEST_F(RookControlsEndToEnd, TheSavedHeroStandsWhereTheSameKeysPutHimInProcessWithTheKeyAndTheLightUp) {
    // The real program.
    const std::string root = keyboardTree("rook-controls");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(startHeroAt(root, kStartX, kStartZ));
    ASSERT_TRUE(placeActor(root, "CKeyActor", "FloorKey", kStartX, kStartZ + 1.0f));
    const std::string saved =
        playKeys(root, std::vector<SKeySpan>(std::begin(kControls), std::end(kControls)), kSaveFrame,
                 {{kLightFrame - 2, "dump before.png"}, {kDumpFrame, "dump flashlight.png"}});
    ASSERT_FALSE(saved.empty());
    const SHeroPlace played = savedHero(saved);
    ASSERT_TRUE(played.ok) << saved;

    // The same key presses in process, frame by frame through the control pass, on the hall's floor.
    SGeometryGrid grid = roomWithDoorwayGrid();
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, grid)), "");
    CRook* rook = makeRook(CVector(kStartX, 0, kStartZ));
    auto key = std::make_unique<CKeyActor>();
    std::strcpy(key->name, "FloorKey");
    key->position = CVector(kStartX, 0, kStartZ + 1.0f);
    key->updateOrientation();
    key->setup();
    CKeyActor* floorKey = key.get();
    addToSet(floorKey);
    owned.push_back(std::move(key));
    ASSERT_EQ(localHero(), rook);
    const int savedControl = gGame.gameControl;
    gGame.gameControl = 0;
    gGame.setDefaultKeys();
    for (int frame = kFirstPlayFrame; frame < kSaveFrame; ++frame) {
        for (const SKeySpan& span : kControls)
            gKeyDown[span.key] = 0;
        for (const SKeySpan& span : kControls)
            gKeyDown[span.key] |= frame >= span.down && frame < span.up;
        gGame.frameTime = 1.0f / 16.0f;
        gGame.playerControls();
        rook->process(1.0f / 16.0f);
    }
    std::memset(gKeyDown, 0, sizeof gKeyDown);
    std::memset(gPreviousKeyDown, 0, sizeof gPreviousKeyDown);
    gGame.gameControl = savedControl;
    gGame.setDefaultKeys();
    bool taken = false;
    for (int i = 0; i < rook->inventories[0].count; ++i)
        taken |= rook->inventories[0].items[i] == floorKey;
    if (taken)
        for (auto& actor : owned)
            if (actor.get() == floorKey) (void)actor.release();
    EXPECT_TRUE(taken);
    // The program's passes and its presented frames, which the key presses are tied to, can fall one
    // apart at a key's edge: the bound is one pass of walking and one of running (0.09 and 0.28 at this
    // step).
    EXPECT_NEAR(played.x, rook->position.x, 0.4f);
    EXPECT_NEAR(played.z, rook->position.z, 0.4f);
    EXPECT_NEAR(played.heading, rook->orient.y, 0.01f);
    EXPECT_GT(std::hypot(played.x - kStartX, played.z - kStartZ), 3.0f) << "he walked and ran";
    EXPECT_EQ(rook->flashlightOn, 1);

    // The beam lights the floor ahead of him, at the right of the door camera's view.
    SPngImage before, frame;
    ASSERT_TRUE(readStoredPng(root + "/before.png", before));
    ASSERT_TRUE(readStoredPng(root + "/flashlight.png", frame));
    EXPECT_GT(brightness(frame, 440, 230, 640, 440), 1.5 * brightness(before, 440, 230, 640, 440));
    const std::string problem =
        compareGoldenFrame(frame.pixels, frame.width, frame.height, "rook_flashlight_run");
    EXPECT_TRUE(problem.empty()) << problem;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace

namespace {

// The action button (Ctrl) by the sword on the floor takes it and wears it drawn; Ctrl again swings it,
// with its sound, and no warning box stops the run.
TEST(RookWeaponsEndToEnd, TheSwordIsPickedUpAndSwung) {
    const std::string root = keyboardTree("rook-sword");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoRookWeapons(root)); // "FloorSword" lies at (10, 0.1, 12)
    ASSERT_TRUE(startHeroAt(root, 10.0f, 10.8f));
    const std::string saved = playKeys(root, {{29, 60, 61}, {29, 100, 101}}, 130);
    ASSERT_FALSE(saved.empty());
    const std::string log = readWholeFile(root + "/stderr.txt");
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    EXPECT_NE(hero.find("{ CMelee \"FloorSword\""), std::string::npos) << hero;
    EXPECT_NE(log.find("Loaded sample swordswing0"), std::string::npos) << log;
    EXPECT_EQ(log.find("toolkit: [Warning]"), std::string::npos) << log;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The action button by "GateLever" pulls it: the lever turns to its far end.
TEST(RookWeaponsEndToEnd, TheActionButtonTurnsTheLever) {
    const std::string root = keyboardTree("rook-lever");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(writeDemoRookWeapons(root)); // "GateLever" stands at (14, 0, 8)
    ASSERT_TRUE(startHeroAt(root, 14.0f, 6.8f));
    const std::string saved = playKeys(root, {{29, 60, 61}}, 120);
    ASSERT_FALSE(saved.empty());
    const std::string lever = savedBlock(saved, "CLever", "GateLever");
    // After the linked lever: the end vertex, the moving flag and the position it moves to.
    EXPECT_EQ(valueBelow(lever, "// linkedLever", 3), 1.0f) << lever;
    EXPECT_NE(readWholeFile(root + "/console.txt").find("toggling lever GateLever"), std::string::npos);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// The action button by a crate lifts it: the hero carries it, off the floor and drawn to him.
TEST(RookWeaponsEndToEnd, TheActionButtonLiftsACrate) {
    const std::string root = keyboardTree("rook-crate");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(startHeroAt(root, 24.0f, 10.0f));
    ASSERT_TRUE(joinDemoMission(root, [](CMissionFileWriter& mission) {
        mission.types.push_back({"CCrate", 2});
        SCrateText crate;
        crate.name = "HallCrate";
        crate.position = CVector(24, 0, 11.5f);
        crate.model = "crate.kfm";
        mission.actors.push_back({"CCrate", crate.name, writeCrateBlock(crate)});
    }));
    const std::string saved = playKeys(root, {{29, 60, 61}}, 120);
    ASSERT_FALSE(saved.empty());
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    EXPECT_NE(hero.find("\"HallCrate\"\t\t// carry actor"), std::string::npos) << hero;
    int set = -1;
    float x = 0, y = 0, z = 0;
    const std::string crate = savedBlock(saved, "CCrate", "HallCrate");
    ASSERT_FALSE(crate.empty());
    ASSERT_EQ(std::sscanf(crate.c_str() + crate.find('\n') + 1, " %d,%f,%f,%f", &set, &x, &y, &z), 4);
    EXPECT_GT(y, 0.3f);
    EXPECT_LT(z, 11.0f);
    EXPECT_NE(readWholeFile(root + "/console.txt").find("Picking up heavy HallCrate crate"),
              std::string::npos);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// With the hero at half health and a tonic and a key in his inventory: '[' selects the tonic and Enter
// uses it (25 back, the tonic used up); '[' selects the key and E drops it into the hall beside him.
TEST(RookItemsEndToEnd, EnterUsesTheHealthItemAndEDropsTheKeyIntoTheHall) {
    const std::string root = keyboardTree(
        "rook-items",
        "addItemToInventory($, Tonic0)\naddItemToInventory($, Key0)\nsetCharacterHealth($, 0.5)\n");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(startHeroAt(root, 24.0f, 10.0f));
    const std::string saved = playKeys(root, {{26, 50, 51}, {28, 60, 61}, {26, 80, 81}, {18, 100, 101}}, 160);
    ASSERT_FALSE(saved.empty());
    const std::string hero = savedBlock(saved, "CRook", "Rook0");
    EXPECT_EQ(valueBelow(hero, "// ParticleSystem4", 1), 75.0f) << "the hit points: 50 and the tonic's 25";
    EXPECT_EQ(saved.find("\"Tonic0\""), std::string::npos) << "used up";
    EXPECT_EQ(hero.find("\"Key0\""), std::string::npos) << hero;
    const std::string key = savedBlock(saved, "CKeyActor", "Key0");
    ASSERT_FALSE(key.empty());
    int set = -1;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(key.c_str() + key.find('\n') + 1, " %d,%f,%f,%f", &set, &x, &y, &z), 4);
    EXPECT_LT(std::hypot(x - 24.0f, z - 10.0f), 1.5f) << "beside him";
    EXPECT_NE(readWholeFile(root + "/console.txt").find("Dropitem"), std::string::npos);
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace

namespace {

// The rounds in the saved revolver after the demo plays with the keyboard scheme, the revolver and its
// bullets given and the keys held as `keys` say; -1 (with a failure) when the save does not read.
int savedRevolverRoundsByKeys(const char* name, const std::vector<SKeySpan>& keys) {
    const std::string root =
        keyboardTree(name, "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\n");
    if (root.empty() || !writeDemoRookWeapons(root) || !startHeroAt(root, 20.0f, 12.0f)) {
        ADD_FAILURE() << "no tree for " << name;
        return -1;
    }
    const std::string saved = playKeys(root, keys, 200);
    // The inventory's copy of the revolver: its weapon state, then its rounds, follow its carrier.
    const float rounds = valueBelow(savedBlock(saved, "CGun", "Revolver0"), "// carriedByActor", 2);
    EXPECT_NE(rounds, -1000.0f) << saved;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
    return static_cast<int>(rounds);
}

// F draws the revolver and Ctrl fires it at the armed trigger ahead of him: the saved revolver holds one
// round less than after F alone.
TEST(RookWeaponsEndToEnd, FDrawsTheRevolverAndCtrlFiresOneRound) {
    const int held = savedRevolverRoundsByKeys("rook-keys-draw", {{33, 100, 101}});
    const int fired = savedRevolverRoundsByKeys("rook-keys-fire", {{33, 100, 101}, {29, 180, 181}});
    ASSERT_GT(held, 0);
    EXPECT_EQ(fired, held - 1);
}

} // namespace
