/*
 * Builds the shooting range before each gun test and clears it away afterwards. SetUp puts the
 * set's actor list aside, loads a wall into the world grid and points the sound and flame-can
 * hooks at the running fixture. TearDown unhooks them first, then gives the set its old list back.
 */
#include "tests/core/items/gun_world.h"

#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/gun_fixtures.h"

namespace {
GunWorld* gRange = nullptr;
} // namespace

void GunWorld::SetUp() {
    CharacterBody::SetUp();
    ASSERT_TRUE(fixture::writeGunModels(tree.root()));
    savedActors = gSet->setActors;
    gSet->setActors.count = 0;
    gSet->buildCollisionActorList();
    CGeometrySoup soup;
    soup.addQuadFacing({-16, -8, kWallZ}, {16, -8, kWallZ}, {16, 8, kWallZ}, {-16, 8, kWallZ}, {0, 0, 0}, 5);
    ASSERT_EQ(
        loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, {{-32, -16, -8}, {8, 8, 8}, {8, 4, 8}, {}})),
        "");
    gFire.reset();
    gLaserBeamCount = 0; // the effects' reset leaves the sights' beams, which the next effect pass draws
    gRange = this;
    // These lambdas capture nothing and reach the fixture through gRange, which therefore has to
    // be set before a hook can fire.
    gGunSoundTrace = [](CVantorActor*, const char* sfx) { gRange->sounds.push_back(sfx); };
    gFireWorld.igniteFlameCan = [](CVantorActor* can) { gRange->ignitions.push_back(can); };
}

void GunWorld::TearDown() {
    gGunSoundTrace = nullptr;
    gFireWorld = defaultFireWorldServices();
    gRange = nullptr;
    gFire.reset();
    gLaserBeamCount = 0;
    gWorldGrid.clear();
    gSet->setActors = savedActors;
    gSet->buildCollisionActorList();
    // The actors are destroyed only after the set's lists are restored and rebuilt, so neither
    // list is left pointing at freed actors.
    placed.clear();
    flushKeyFramedModels();
    CharacterBody::TearDown();
}
