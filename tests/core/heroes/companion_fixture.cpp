/*
 * Builds a small world for the companion tests out of the game's global objects and takes it down
 * again. Models are written to disk first, then loadWorld lays the floor, and only then can heroes
 * be placed, because placing one measures the floor below him. Leader, companions and other actors
 * all enter through addToSet, which keeps the set's lists and the owning list in step. run then
 * drives the heroes frame by frame towards the leader's current position.
 */
#include "tests/core/heroes/companion_fixture.h"

#include "core/base/console.h"
#include "core/game/game.h"
#include "core/items/flies.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/stand_in_hero.h"

void CompanionTest::SetUp() {
    ASSERT_TRUE(fixture::writeCompanionModels(tree.root()));
    savedFrameTime = gGame.frameTime;
    savedNudity = gGame.nudityFlag;
    gConsole->clear();
}

void CompanionTest::TearDown() {
    gGame.frameTime = savedFrameTime;
    gGame.nudityFlag = savedNudity;
    gGame.godMode = 0;
    gGame.allowDamageFlag = 1;
    gWorldGrid.clear();
    // Actors go before the skeletons, since their model instances refer to them.
    clearActors();
    gSit.clear();
    flushSkeletons();
    flushKeyFramedModels();
    gConsole->clear();
}

void CompanionTest::clearActors() {
    // Only the counts are zeroed; the old pointers stay in the arrays but are no longer reached.
    gSet->setActors.count = gSet->characters.count = gSet->collisionActors.count = gSet->enemies.count = 0;
    gSet->resetRaytraceState();
    resetAllPathMaps();
    for (CHero*& hero : heroes)
        hero = nullptr;
    localHeroIndex = 0;
    // Freed last, when the set's lists and the hero list no longer lead to them.
    owned.clear();
}

void CompanionTest::loadWorld() {
    CGeometrySoup floor;
    // Two triangles sharing the diagonal from (-32, -32) to (32, 32) make up the square.
    floor.addFloor({-32, 0, -32}, {32, 0, -32}, {32, 0, 32});
    floor.addFloor({-32, 0, -32}, {32, 0, 32}, {-32, 0, 32});
    const SGeometryGrid grid{{-40, -16, -40}, {8, 8, 8}, {10, 6, 10}, {}};
    // The loader returns its error text, so an empty string means success.
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(floor.triangles, grid)), "");
    resetAllPathMaps();
}

void CompanionTest::addToSet(CVantorActor* actor, bool own) {
    gSet->setActors.actors[gSet->setActors.count++] = actor;
    // With own false the caller stays responsible for freeing the actor.
    if (own) owned.emplace_back(actor);
    gSet->buildActorClassLists();
    gSet->buildCollisionActorList();
}

CHero* CompanionTest::makeHero(const char* className, const CVector& at, const char* name) {
    return placeHero(asHero(createActor(className)), at, name);
}

CHero* CompanionTest::placeHero(CHero* hero, const CVector& at, const char* name) {
    // An unknown class comes back to the test as null instead of crashing here.
    if (!hero) return nullptr;
    // The default name drops the class name's first letter and adds the number of owned actors: a
    // CCommodore made after the leader is "Commodore1".
    if (name)
        std::snprintf(hero->name, sizeof hero->name, "%s", name);
    else
        std::snprintf(hero->name, sizeof hero->name, "%s%zu", hero->getActorType()->name + 1, owned.size());
    hero->position = at;
    hero->updateOrientation();
    hero->setup();
    hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
    // At height 0 on the floor at 0 the test is 0 < 0.01, so he starts on the ground and doesn't
    // fall in his first frame.
    hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
    addToSet(hero);
    return hero;
}

CHero* CompanionTest::makeLeader(const CVector& at) {
    CHero* leader = makeHero("CStandInHero", at, "Leader");
    leader->controlType = 0;
    heroes[0] = leader;
    localHeroIndex = 0;
    return leader;
}

void CompanionTest::run(const std::vector<CHero*>& list, int frames) {
    for (int i = 0; i < frames; ++i) {
        gGame.frameTime = kCompanionStep;
        // Set before the heroes move, so they head for where the leader is now; without a local
        // hero no goal is set.
        if (CHero* leader = localHero()) leader->pathMap.setGoal(leader->position, 0);
        for (CHero* hero : list)
            hero->process(kCompanionStep);
    }
}

std::string companionConsoleText() {
    std::string text;
    // Zero characters in the buffer are skipped, or a search would meet them between pieces of
    // text.
    for (char c : gConsole->text)
        if (c) text += c;
    return text;
}

int companionFlySwarms() {
    int count = 0;
    for (CVantorActor* actor = gSit.firstActor; actor; actor = actor->nextInMission)
        if (asActorOfType(actor, CFlies::actorType.hash)) ++count;
    return count;
}
