// Concrete classes of the enemy bases registered only in the test binary: a plain monster, a hero of the
// hero base (which judges foes) with its own path map, a story character's subclass and a
// basic enemy.
#pragma once

#include "core/character/basic_enemy.h"
#include "core/character/enemy.h"
#include "core/character/hero.h"
#include "core/character/npc.h"
#include "core/path/path_map.h"

#include <string>
#include <vector>

class CTestMonster : public CEnemy {
    DECLARE_ACTOR_TYPE(CTestMonster)
    int deathState = 0;
    int getDeathState() override { return deathState; }
};

class CTestFoeHero : public CHero {
    DECLARE_ACTOR_TYPE(CTestFoeHero)
    CPathMap pathMap;
    int deathState = 0;
    int weaponDrawn = 0;
    // A hero without a model still saves a motion state.
    CTestFoeHero();
    int getDeathState() override { return deathState; }
    void setWeaponDrawn(int drawn) override { weaponDrawn = drawn; }
    int isWeaponDrawn() override { return weaponDrawn; }
    CPathMap* getPathMap() override { return &pathMap; }
};

// A story character of its own class (a subclass of CNPC keeps its hit points when hit).
class CTestPriest : public CNPC {
    DECLARE_ACTOR_TYPE(CTestPriest)
};

// A basic enemy on the box-man: stands, walks and runs by the box-man's states; its death state plays
// "DIE", which runs into "DEAD". It records the sounds it plays.
class CTestSoldier : public CBasicEnemy {
    DECLARE_ACTOR_TYPE(CTestSoldier)
    std::vector<std::string> sounds;
    CTestSoldier();
    void deathState(float dt) override;
    SfxHandle playSfx(const char* sfx) override {
        sounds.push_back(sfx);
        return 0;
    }
};
