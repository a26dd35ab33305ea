/*
 * Gives each Lucinda test its own files and world, and puts the shared game state back afterwards.
 * SetUp writes the models into a temporary tree, flushes the model caches and saves the globals
 * that TearDown restores. A test that needs ground under her calls loadWorld before makeLucinda,
 * because the floor is probed once while she is made; run then steps her frame by frame. The
 * recording subclass notes each sound request in a list and passes nothing on to the base class.
 */
#include "tests/core/heroes/lucinda_fixture.h"

#include "core/base/console.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/lucinda_model.h"

void LucindaTest::SetUp() {
    ASSERT_TRUE(writeLucindaFiles(tree.root()));
    ASSERT_TRUE(fixture::writeBoxPropModels(tree.root()));
    ASSERT_TRUE(writeCharacterModels(tree.root()));
    ASSERT_TRUE(fixture::writeLanternFilters(tree.root()));
    // Her model and skeleton are read from this tree: what another test's tree left in the caches goes.
    flushSkeletons();
    flushKeyFramedModels();
    savedFrameTime = gGame.frameTime;
    savedGodMode = gGame.godMode;
    savedAllowDamage = gGame.allowDamageFlag;
    savedHeroNumber = gGame.heroNumber;
    setRandomSeed(1);
    gConsole->clear();
}

void LucindaTest::TearDown() {
    gGame.frameTime = savedFrameTime;
    gGame.godMode = savedGodMode;
    gGame.allowDamageFlag = savedAllowDamage;
    gGame.heroNumber = savedHeroNumber;
    gWorldGrid.clear();
    // The set's lists and the hero slots are emptied while their actors still live; owned.clear()
    // below destroys them.
    gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = gSet->enemies.count = 0;
    gSet->resetRaytraceState();
    resetAllPathMaps();
    for (CHero*& hero : heroes)
        hero = nullptr;
    owned.clear();
    flushSkeletons();
    flushKeyFramedModels();
    gConsole->clear();
}

void LucindaTest::loadWorld(float wallZ) {
    CGeometrySoup s;
    s.addFloor({-20, 0, -20}, {40, 0, -20}, {40, 0, 40});
    s.addFloor({-20, 0, -20}, {40, 0, 40}, {-20, 0, 40});
    s.addQuadFacing({-20, 0, wallZ}, {40, 0, wallZ}, {40, 20, wallZ}, {-20, 20, wallZ}, {0, 5, 0});
    // From -24, nine cells of 8 reach 48 in x and z; from -16, six reach 32 in height, so the
    // floor's -20..40 and the wall's top at 20 fit inside.
    const SGeometryGrid grid{{-24, -16, -24}, {8, 8, 8}, {9, 6, 9}, {}};
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(s.triangles, grid)), "");
    resetAllPathMaps();
}

void LucindaTest::addToSet(CVantorActor* actor) {
    gSet->setActors.actors[gSet->setActors.count++] = actor;
    gSet->buildCollisionActorList();
}

CLucinda* LucindaTest::makeLucinda(const CVector& at, std::unique_ptr<CLucinda> made) {
    if (!made) made = std::make_unique<CLucinda>();
    CLucinda* hero = made.get();
    std::snprintf(hero->name, sizeof hero->name, "Lucinda%zu", owned.size());
    hero->position = at;
    hero->updateOrientation();
    hero->setup();
    hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
    // At y = 0 over a floor at 0 she counts as grounded (0 < 0.01); made at y = 0.5 she would
    // start in the air.
    hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
    owned.push_back(std::move(made));
    addToSet(hero);
    for (CHero*& slot : heroes)
        if (!slot) {
            slot = hero;
            break;
        }
    return hero;
}

void LucindaTest::run(CLucinda* hero, int frames, float step) {
    for (int i = 0; i < frames; ++i) {
        // The global step is set along with the argument, so code reading either one sees the same
        // frame time.
        gGame.frameTime = step;
        hero->process(step);
    }
}

SfxHandle CRecordingLucinda::playSfx(const char* sfx) {
    sounds.push_back({sfx, 0.0f, 0.0f});
    return 0;
}

SfxHandle CRecordingLucinda::playSfxDelayed(const char* sfx, float delay) {
    sounds.push_back({sfx, delay, 0.0f});
    return 0;
}

SfxHandle CRecordingLucinda::playFootstepAt(const CVector&, float strength) {
    sounds.push_back({"footstep", 0.0f, strength});
    return 0;
}

SfxHandle CRecordingLucinda::playGroundSound(const CVector&, int groundType, float strength) {
    sounds.push_back({"ground" + std::to_string(groundType), 0.0f, strength});
    return 0;
}

std::vector<std::string> CRecordingLucinda::names() const {
    std::vector<std::string> out;
    for (const SSound& s : sounds)
        out.push_back(s.name);
    return out;
}
