// The harness of the monster tests: a temporary tree with the monster bodies, an open floor of world
// grid geometry, a hero on the enemy test classes made the local hero, the gore, effect and sound
// stand-ins cleared, the skeletons and key-framed models flushed, a seeded generator and 1/30 s steps.
#pragma once

#include "core/actor/damage_info.h"
#include "core/character/enemy.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr float kStep = 1.0f / 30.0f;

// The hero of the monster tests: it can be grabbed (as a real hero can) unless told otherwise.
class CPreyHero : public CTestFoeHero {
  public:
    int grabbable = 1;
    std::vector<SDamageInfo> hits; // every record takeHit was given; each takes its amount off
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        hitPoints -= damage->amount;
        return CTestFoeHero::takeHit(damage);
    }
    int canBeGrabbed(CVantorActor*) override { return grabbable; }
    int startGettingGrabbed(CVantorActor* by, int type) override {
        if (!grabbable || grabbedBy.get()) return 0;
        grabbedBy = by;
        grabbedType = type;
        return 1;
    }
};

class MonsterWorld : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    void SetUp() override;
    void TearDown() override;

    // The floor 60 x 60 at y 0, plus a pillar 2 x 2 x 12 at (x, z) when asked.
    void loadFloor(bool pillar = false, float pillarX = 0.0f, float pillarZ = 0.0f);
    // The hero at the position, made the local hero and one of the set's characters.
    CPreyHero* addHero(const CVector& at);
    // A monster of the class at the position facing +z, set up and in the set's character and enemy lists;
    // kept until the end of the test.
    template <class T> T* addMonster(const CVector& at) {
        auto* monster = new T;
        monsters.emplace_back(monster);
        std::snprintf(monster->name, sizeof monster->name, "monster%zu", monsters.size());
        monster->position = at;
        monster->orient = CVector(0, 0, 0);
        monster->updateOrientation();
        monster->setup();
        addToSet(monster);
        return monster;
    }
    static void addToSet(CVantorActor* actor);
    // Empties the set's character, enemy and actor lists (between the cases of a table).
    static void emptySetLists();
    // Plays the body's state at frame 0 now.
    static void playState(CCharacter* character, int state);

    CTempTree tree;
    std::vector<std::unique_ptr<CVantorActor>> monsters;
    std::vector<std::unique_ptr<CPreyHero>> heroList;
    int savedBlood = 1, savedCheat = 0, savedFeeding = 0;
    float savedFrameTime = 0.0f;
};
