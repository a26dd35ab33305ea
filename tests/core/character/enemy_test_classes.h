// Concrete classes of the enemy bases registered only in the test binary: a plain monster, a hero whose
// foes are judged as the hero base does, with its own path map kept on its feet.
#pragma once

#include "core/character/enemy.h"
#include "core/path/path_map.h"
#include "core/seams/hero_seams.h"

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
    // 0 for a basic enemy of allegiance 2, else 1.
    int isFoe(CVantorActor* other) override;
    CPathMap* getPathMap() override { return &pathMap; }
};
