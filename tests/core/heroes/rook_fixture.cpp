/*
 * Builds the world a hero test runs in and takes it apart again. SetUp writes the model files
 * before a hero is made; a test may then call loadWorld for a floor to stand on, makeRook for the
 * hero and run to step him frame by frame. Actors live in `owned`, while the set's lists and the
 * hero slots hold plain pointers to them, so TearDown empties those first. The screen variant
 * layers a headless dialog screen over the same steps.
 */
#include "tests/core/heroes/rook_fixture.h"

#include "core/base/console.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fixtures/rook_boxman.h"

#include <filesystem>

namespace {

// Each floor is two triangles sharing a diagonal. The wall spans only the upper floor, x from -20
// to 10, and its last argument is a point on the hero's side that settles which way the quad
// faces.
CGeometrySoup ledgeAndWall() {
    CGeometrySoup s;
    s.addFloor({-20, 0, -20}, {10, 0, -20}, {10, 0, 40});
    s.addFloor({-20, 0, -20}, {10, 0, 40}, {-20, 0, 40});
    s.addFloor({10, -12, -20}, {40, -12, -20}, {40, -12, 40});
    s.addFloor({10, -12, -20}, {40, -12, 40}, {10, -12, 40});
    s.addQuadFacing({-20, 0, 30}, {10, 0, 30}, {10, 20, 30}, {-20, 20, 30}, {0, 5, 0});
    return s;
}

} // namespace

void RookTest::SetUp() {
    // The pick-ups, guns and crates the tests hand him, written before the heros files are read.
    ASSERT_TRUE(fixture::writeItemModels(tree.root()));
    ASSERT_TRUE(fixture::writeMeleeModels(tree.root()) && fixture::writeFireWeaponModels(tree.root()));
    ASSERT_TRUE(writeRookFiles(tree.root()));
    savedFrameTime = gGame.frameTime;
    gConsole->clear();
    gFire.reset(); // no effects but his: the golden frames draw every live one
}

// The list counts and hero slots are cleared before `owned` frees the actors, so no global is left
// pointing at a dead one.
void RookTest::TearDown() {
    gGame.frameTime = savedFrameTime;
    gGame.headView = 0;
    gWorldGrid.clear();
    gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = gSet->enemies.count = 0;
    gSet->resetRaytraceState();
    resetAllPathMaps();
    for (CHero*& hero : heroes)
        hero = nullptr;
    owned.clear();
    flushSkeletons();
    flushKeyFramedModels();
    gConsole->clear();
    gFire.reset(); // his shots' flashes, shells and holes
}

void RookTest::loadWorld() {
    // Nine cells of 8 from -24 reach 48 in x and z, and six from -16 reach 32 in y, which encloses
    // all the geometry (-20 to 40 across, -12 to 20 up).
    const SGeometryGrid grid{{-24, -16, -24}, {8, 8, 8}, {9, 6, 9}, {}};
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(ledgeAndWall().triangles, grid)), "");
    resetAllPathMaps();
}

void RookTest::addToSet(CVantorActor* actor) {
    gSet->setActors.actors[gSet->setActors.count++] = actor;
    gSet->buildCollisionActorList();
}

// The name's number is the size of `owned` before the hero joins it, so the first is Rook0 and
// actors placed earlier count too. With every hero slot taken he still joins the set but gets no
// slot.
CRook* RookTest::makeRook(const CVector& at, std::unique_ptr<CRook> rook) {
    if (!rook) rook = std::make_unique<CRook>();
    CRook* hero = rook.get();
    std::snprintf(hero->name, sizeof hero->name, "Rook%zu", owned.size());
    hero->position = at;
    hero->updateOrientation();
    hero->setup();
    hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
    // Within 0.01 of the floor counts as standing: over the floor at 0, a hero made at y = 0 is on
    // the ground and one made at y = 1 is in the air.
    hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
    owned.push_back(std::move(rook));
    addToSet(hero);
    for (CHero*& slot : heroes)
        if (!slot) {
            slot = hero;
            break;
        }
    return hero;
}

void RookTest::run(CRook* rook, int frames, float step) {
    for (int i = 0; i < frames; ++i) {
        gGame.frameTime = step;
        rook->process(step);
    }
}

void RookTest::pressFireOnTheFoundPickUp(CRook* rook) {
    // Twenty frames of 1/30 s make about 0.67 s, enough to pass one half-second search.
    run(rook, 20, 1.0f / 30.0f); // the action search runs every half second
    ASSERT_EQ(rook->heroActionType, eHeroActionPickUp);
    rook->controls.fire = 1;
    run(rook, 1, 1.0f / 30.0f);
    rook->controls.fire = 0;
}

void RookScreenTest::SetUp() {
    RookTest::SetUp();
    screen = std::make_unique<CToolkitScreen>();
    // The screen works in a folder of its own: the hero's and the items' files go there too.
    ASSERT_TRUE(fixture::writeItemModels(std::filesystem::current_path().string()));
    ASSERT_TRUE(writeRookFiles(std::filesystem::current_path().string()));
    // Enter is typed at each present, so a box that waits for a key gets its answer.
    setToolkitPresentHook([](int) { CToolkitScreen::typeChar('\r'); });
    clearToolkitDialogLog();
}

void RookScreenTest::TearDown() {
    setToolkitPresentHook(nullptr);
    screen.reset();
    clearToolkitDialogLog();
    RookTest::TearDown();
}

std::string rookConsoleText() {
    std::string text;
    // Zero characters are skipped instead of ending the text, so whatever follows them is kept.
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}
