/*
 * Builds and clears the world the monster tests run in. SetUp writes model files into a temporary
 * tree, resets the global caches, lists and flags, and remembers the game settings that TearDown
 * puts back. Between the two, a test lays a floor, then adds a hero and monsters. The fixture's
 * vectors own those actors, while the set's lists and the hero table hold plain pointers to them.
 */
#include "tests/core/enemies/monster_world.h"

#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>

void MonsterWorld::SetUp() {
    ASSERT_TRUE(writeDemoBoxMan(tree.root()));
    for (const char* model : {"guul", "boneguy", "boneguy21", "construct1", "construct25", "drone", "worm",
                              "armour", "beast", "mortlock", "gargoyle", "imp", "tentacle"})
        ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
    ASSERT_TRUE(writeStickModel(tree.root()));
    ASSERT_TRUE(writeQuestionModel(tree.root()));
    ASSERT_TRUE(writeCharacterModels(tree.root()));
    flushSkeletons();
    // Key-framed models are kept by name: one an earlier test loaded from its own tree (another
    // "question.kfm") would be drawn with textures this tree does not have.
    flushKeyFramedModels();
    gGore.reset();
    gEventList.eventCount = 0;
    gWorldGrid.clear();
    resetAllPathMaps();
    setLoadedVersionsToCurrent();
    savedBlood = gGame.bloodFlag;
    savedCheat = gGame.gratuitousDismemberment;
    savedFeeding = gGame.monsterFeeding;
    savedFrameTime = gGame.frameTime;
    // Matches the step the tests pass to process, so code reading the global frame time sees the
    // same 1/30 s.
    gGame.frameTime = kStep;
    // A fixed seed gives each test the same random sequence, whatever ran before it.
    setRandomSeed(51);
}

// Only the counts drop to zero. The actors are not freed here, and old pointers stay in the arrays
// beyond the count.
void MonsterWorld::emptySetLists() {
    gSet->characters.count = 0;
    gSet->enemies.count = 0;
    gSet->setActors.count = 0;
}

void MonsterWorld::TearDown() {
    // The lists are emptied before the vectors below delete the actors, so no list still counts a
    // deleted one.
    emptySetLists();
    gSit.clearActors();
    monsters.clear();
    heroList.clear();
    for (CHero*& hero : heroes)
        hero = nullptr;
    heroCount = 0;
    gWorldGrid.clear();
    resetAllPathMaps();
    flushSkeletons();
    flushKeyFramedModels();
    gGore.reset();
    gEventList.clear(); // the flags the monsters' statements turned on go too
    gEventList.resetGameFlags();
    setLoadedVersionsToCurrent();
    gGame.bloodFlag = savedBlood;
    gGame.gratuitousDismemberment = savedCheat;
    gGame.monsterFeeding = savedFeeding;
    gGame.frameTime = savedFrameTime;
}

void MonsterWorld::loadFloor(bool pillar, float pillarX, float pillarZ) {
    CGeometrySoup s;
    // Two triangles share the diagonal from (-30, -30) to (30, 30) and together cover the square.
    s.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    s.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    if (pillar) {
        const float x0 = pillarX - 1, x1 = pillarX + 1, z0 = pillarZ - 1, z1 = pillarZ + 1, h = 12;
        // The last point lies 5 units outside the wall, on the side it should face: for pillarX 0
        // the wall is at x -1 and the point at x -6.
        s.addQuadFacing({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {x0 - 5, 5, pillarZ});
        s.addQuadFacing({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {x1 + 5, 5, pillarZ});
        s.addQuadFacing({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {pillarX, 5, z0 - 5});
        s.addQuadFacing({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {pillarX, 5, z1 + 5});
    }
    ASSERT_EQ(
        loadGridBytes(gWorldGrid, geometryBytes(s.triangles, {{-32, -8, -32}, {8, 8, 8}, {8, 4, 8}, {}})),
        "");
    resetAllPathMaps();
}

// A second call takes over slot 0 as local hero, but the earlier hero stays alive and in the
// character list.
CPreyHero* MonsterWorld::addHero(const CVector& at) {
    auto* hero = new CPreyHero;
    heroList.emplace_back(hero);
    std::strcpy(hero->name, "Nick");
    hero->position = at;
    hero->modelBox.min = CVector(-0.5f, 0, -0.5f);
    hero->modelBox.max = CVector(0.5f, 1.8f, 0.5f);
    hero->pathMap.setGoal(at, 1);
    gSet->characters.actors[gSet->characters.count++] = hero;
    heroes[0] = hero;
    heroCount = 1;
    localHeroIndex = 0;
    return hero;
}

void MonsterWorld::addToSet(CVantorActor* actor) {
    gSet->characters.actors[gSet->characters.count++] = actor;
    gSet->enemies.actors[gSet->enemies.count++] = actor;
    gSet->setActors.actors[gSet->setActors.count++] = actor;
}

// Takes the first motion with the given state. If none has it, the failure is recorded and the
// calling test carries on.
void MonsterWorld::playState(CCharacter* character, int state) {
    CDeformableModelInstance& body = character->modelInstance;
    CMotionList* list = body.getMotionList();
    for (int m = 0; m < list->motionCount; ++m)
        if (list->motions[m].state == state) {
            body.setMotion(m, 0.0f);
            body.desiredState = state;
            body.updatePose();
            // Comes after the pose update, so the box is refreshed from the new pose.
            character->refreshModelBox();
            return;
        }
    FAIL() << "no motion plays state " << state;
}
