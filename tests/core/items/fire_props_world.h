// The flame, glass, crate and flame-can tests' world: the effects' scene (camera at the origin looking
// along +z, the effects' renderer and sound calls recorded, fresh pools), the props' drawing recorded,
// actors placed in the current set and the mission, the event list cleared, and everything put back.
#pragma once

#include "core/actor/actor.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/items/flame.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/fire_props_writer.h"

#include <cstdio>
#include <string>
#include <vector>

// A prop whose sounds go through the effects' recorded sound calls (so they get handles).
template <class Prop> class CHeardProp : public Prop {
  public:
    SfxHandle playSfx(const char* sfx) override { return gFireSound.playAt(this, sfx, this->position); }
};

struct SIgnition {
    CVantorActor* character;
    CVector point;
    int force;
};
inline std::vector<SIgnition> gIgnitions;

class FirePropsWorld : public FireScene {
  protected:
    CPropDrawRecorder draw;
    // The collision list, which the set's pass and the props rebuild from the test's actors, starts empty
    // with the other lists and is put back with them.
    SSetActorList savedActors, savedCharacters, savedEnemies, savedCollisionActors;
    CHero* savedHeroes[kMaxHero] = {};
    int savedHeroCount = 0, savedLocal = 0;
    std::vector<CVantorActor*> owned;

    void SetUp() override {
        FireScene::SetUp();
        savedActors = gSet->setActors;
        savedCharacters = gSet->characters;
        savedEnemies = gSet->enemies;
        savedCollisionActors = gSet->collisionActors;
        gSet->setActors.count = gSet->characters.count = gSet->enemies.count = 0;
        gSet->collisionActors.count = 0;
        for (int i = 0; i < kMaxHero; ++i)
            savedHeroes[i] = heroes[i], heroes[i] = nullptr;
        savedHeroCount = heroCount, heroCount = 0;
        savedLocal = localHeroIndex, localHeroIndex = 0;
        gEventList.clear();
        gIgnitions.clear();
        gFlameIgnite = [](CCharacter* c, const CVector& p, int force) {
            gIgnitions.push_back({static_cast<CVantorActor*>(c), p, force});
        };
    }
    void TearDown() override {
        for (CVantorActor* a : owned) {
            gSit.removeActor(a);
            destroyActor(a);
        }
        gSet->setActors = savedActors;
        gSet->characters = savedCharacters;
        gSet->enemies = savedEnemies;
        gSet->collisionActors = savedCollisionActors;
        for (int i = 0; i < kMaxHero; ++i)
            heroes[i] = savedHeroes[i];
        heroCount = savedHeroCount;
        localHeroIndex = savedLocal;
        gEventList.clear();
        gFlameIgnite = defaultFlameIgnite;
        FireScene::TearDown();
    }
    // Named, placed, in the mission and the set's actor list; deleted at the end.
    template <typename T> T* add(const char* name, const CVector& at) {
        T* a = new T;
        std::snprintf(a->name, sizeof a->name, "%s", name);
        a->position = at;
        a->updateOrientation();
        a->wasCreated = 1;
        gSit.addActor(a);
        gSet->setActors.actors[gSet->setActors.count++] = a;
        owned.push_back(a);
        return a;
    }
    // Removes and deletes an actor of the world before the end.
    void drop(CVantorActor* a) {
        gSit.removeActor(a);
        SSetActorList& list = gSet->setActors;
        for (int i = 0; i < list.count; ++i)
            if (list.actors[i] == a) {
                for (int j = i; j + 1 < list.count; ++j)
                    list.actors[j] = list.actors[j + 1];
                --list.count;
                break;
            }
        std::erase(owned, a);
        destroyActor(a);
    }
    CBoxHero* addHero(const char* name, const CVector& at) {
        CBoxHero* h = add<CBoxHero>(name, at);
        heroes[heroCount++] = h;
        return h;
    }
    // The camera's fixed angles (pitch, bank, heading in 16-bit units).
    static void cameraAngles(int pitch, int heading) { gRenderer->setCameraAnglesFixed(pitch, 0, heading); }
};
