// A shooting range for the guns: the demo box-man on disk with every gun and item model, a wall of metal
// (ground type 5) across z = 20 facing the origin, real characters placed in the set, and the effect pools,
// the flame-can stand-ins and the guns' sounds recorded and emptied around each test.
#pragma once

#include "core/character/npc.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/items/crate.h"
#include "core/items/glass.h"
#include "core/items/gun.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/core/set/set_fakes.h"
#include "tests/fixtures/stand_in_hero.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A non-player box-man that keeps every damage record it takes; forcedDeath above 0 stands for a dying (1)
// or dead (2) body.
class CShotNPC : public CNPC {
  public:
    std::vector<SDamageInfo> records;
    int forcedDeath = 0;
    int takeHit(SDamageInfo* damage) override {
        records.push_back(*damage);
        return CNPC::takeHit(damage);
    }
    int getDeathState() override { return forcedDeath ? forcedDeath : CNPC::getDeathState(); }
};

// A hero box-man that keeps the records it takes.
class CShotHero : public CStandInHero {
  public:
    std::vector<SDamageInfo> records;
    int takeHit(SDamageInfo* damage) override {
        records.push_back(*damage);
        return CStandInHero::takeHit(damage);
    }
};

// A real pane across the range at its place: 4 wide, 3 high, its faces 0.1 either side; breakable unless
// told (its condition then never holds).
class CRangePane : public CGlass {
  public:
    explicit CRangePane(const CVector& at, bool breakable = true) {
        std::snprintf(name, sizeof name, "RangePane");
        glassSize = CVector(4.0f, 3.0f, 0.2f);
        position = at;
        updateOrientation();
        if (!breakable) std::snprintf(breakableCondition, sizeof breakableCondition, "none");
    }
};

// A real crate with a box of the pane's size in place of its model's (it blows up once it was created).
class CRangeCrate : public CCrate {
  public:
    explicit CRangeCrate(const CVector& at) {
        std::snprintf(name, sizeof name, "RangeCrate");
        position = at;
        updateOrientation();
        wasCreated = 1;
    }
    CBoundingBox3D getLocalBox() override { return {{-2.0f, 0.0f, -0.1f}, {2.0f, 3.0f, 0.1f}}; }
};

// A prop of a named class (a flame can) that answers rays with its box.
class CRangeProp : public FakeActor {
  public:
    explicit CRangeProp(const char* className, const CVector& at) : FakeActor(eCollisionBox, at) {
        classRecord = fakeActorType(className);
        box = CBoundingBox3D{{-2.0f, 0.0f, -0.1f}, {2.0f, 3.0f, 0.1f}};
    }
    ~CRangeProp() override { delete classRecord; }
};

constexpr float kWallZ = 20.0f;

class GunWorld : public CharacterBody {
  protected:
    std::vector<std::unique_ptr<CVantorActor>> placed;
    std::vector<std::string> sounds;
    std::vector<CVantorActor*> ignitions;
    SSetActorList savedActors;

    void SetUp() override;
    void TearDown() override;

    // Keeps the actor, lists it in the set and rebuilds the set's collision list.
    template <class T> T* place(T* actor) {
        placed.emplace_back(actor);
        gSet->setActors.actors[gSet->setActors.count++] = actor;
        gSet->buildCollisionActorList();
        return actor;
    }
    // A box-man of the class standing at the point, facing the origin (heading pi).
    template <class T> T* boxMan(const CVector& at) {
        T* man = new T;
        std::snprintf(man->name, sizeof man->name, "man%zu", placed.size());
        man->position = at;
        man->orient = CVector(0, 3.14159265f, 0);
        man->updateOrientation();
        man->modelInstance.setModelName("boxman.dfm");
        man->modelInstance.preCache();
        man->lookAtHeadBone = man->findBodyBone("bip01 head");
        pose(man, "stand");
        return place(man);
    }
    // A weapon of the class at (0, 1.75, 0) facing +z (the revolver's muzzle 2 up: the box-man's chest),
    // set up and loaded.
    template <class T> T* weapon(int rounds) {
        T* gun = place(new T);
        std::snprintf(gun->name, sizeof gun->name, "%s", "Gun");
        gun->position = CVector(0.0f, 1.75f, 0.0f);
        gun->updateOrientation();
        gun->setup();
        gun->ammoCount = rounds;
        gSet->buildCollisionActorList();
        return gun;
    }
    int holes() const { return gBulletHolePool.count; }
    int flashes() const { return gMuzzleFlashPool.next; }
    int shells() const { return gShellPool.next; }
};
