// A small world for the switch props: test heroes and box props placed in the current set and the
// mission, the event list cleared, and everything put back when the test ends.
#pragma once

#include "core/actor/actor.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A hero with a one-unit box about its feet (1.8 high), standing on the floor.
class CBoxHero : public CStandInHero {
  public:
    CBoxHero() {
        modelBox = CBoundingBox3D{{-0.5f, 0.0f, -0.5f}, {0.5f, 1.8f, 0.5f}};
        onGround = 1;
        radius = 2.0f; // a collision cylinder from 0.5 to 6 above the feet, radius 2
        stepHeight = 0.5f;
        collisionTop = 6.0f;
    }
    int isMoving() override { return walking; }
    int walking = 0;
};

// A prop of any size that says whether it moves; its class record belongs to no registry.
class CBoxProp : public CVantorActor {
  public:
    SActorType* getActorType() const override {
        static SActorType record = [] {
            SActorType r{};
            std::snprintf(r.name, sizeof r.name, "%s", "CBoxProp");
            r.parent = &CVantorActor::actorType;
            r.hash = hashActorTypeName("CBoxProp");
            return r;
        }();
        return &record;
    }
    CBoundingBox3D box{{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}};
    int moving = 0;
    CBoundingBox3D getLocalBox() override { return box; }
    int isMoving() override { return moving; }
};

class ItemsWorld : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    // The set's pass rebuilds the collision list from the test's actors: it starts empty with the lists and
    // is put back with them.
    SSetActorList savedActors, savedCharacters, savedCollisionActors;
    CHero* savedHeroes[kMaxHero] = {};
    int savedHeroCount = 0;
    std::vector<CVantorActor*> owned;

    void SetUp() override {
        savedActors = gSet->setActors;
        savedCharacters = gSet->characters;
        savedCollisionActors = gSet->collisionActors;
        gSet->setActors.count = 0;
        gSet->characters.count = 0;
        gSet->collisionActors.count = 0;
        for (int i = 0; i < kMaxHero; ++i)
            savedHeroes[i] = heroes[i], heroes[i] = nullptr;
        savedHeroCount = heroCount;
        heroCount = 0;
        gEventList.clear();
    }
    void TearDown() override {
        for (CVantorActor* a : owned) {
            gSit.removeActor(a);
            destroyActor(a);
        }
        gSet->setActors = savedActors;
        gSet->characters = savedCharacters;
        gSet->collisionActors = savedCollisionActors;
        for (int i = 0; i < kMaxHero; ++i)
            heroes[i] = savedHeroes[i];
        heroCount = savedHeroCount;
        gEventList.clear();
    }
    // Named, placed, registered with the mission and listed in the set (characters also in its
    // character list); the world deletes it at the end unless the test does first (forget).
    template <typename T> T* add(const char* name, const CVector& at, float heading = 0.0f) {
        T* a = new T;
        std::snprintf(a->name, sizeof a->name, "%s", name);
        a->position = at;
        a->orient = CVector(0, heading, 0);
        a->updateOrientation();
        a->wasCreated = 1;
        gSit.addActor(a);
        gSet->setActors.actors[gSet->setActors.count++] = a;
        if (isActorOfTypeHash(a, CCharacter::actorType.hash))
            gSet->characters.actors[gSet->characters.count++] = a;
        owned.push_back(a);
        return a;
    }
    CBoxHero* addHero(const char* name, const CVector& at) {
        CBoxHero* h = add<CBoxHero>(name, at);
        heroes[heroCount++] = h;
        return h;
    }
    void forget(CVantorActor* a) {
        gSit.removeActor(a);
        for (auto* list : {&gSet->setActors, &gSet->characters})
            for (int i = 0; i < list->count; ++i)
                if (list->actors[i] == a) {
                    for (int j = i; j + 1 < list->count; ++j)
                        list->actors[j] = list->actors[j + 1];
                    --list->count;
                    break;
                }
        for (auto& p : owned)
            if (p == a) p = nullptr;
        std::erase(owned, nullptr);
        for (int i = 0; i < heroCount; ++i)
            if (heroes[i] == a) heroes[i] = nullptr;
        destroyActor(a);
    }
    // One frame: the event list's step, then each actor's process.
    static void frame(std::initializer_list<CVantorActor*> actors, float dt = 1.0f / 30.0f) {
        gEventList.process();
        for (CVantorActor* a : actors)
            a->process(dt);
    }
};

// The set's process pass at 1/30 s, after the event list's step, with the frame time put back after.
struct SSetPass {
    float savedFrameTime = gGame.frameTime;
    SSetPass() { gGame.frameTime = 1.0f / 30.0f; }
    ~SSetPass() { gGame.frameTime = savedFrameTime; }
    void frame() {
        gEventList.process();
        gSet->process();
    }
};

// The switch models written into a scratch tree, flushed again at the end.
class ItemsModelWorld : public ItemsWorld {
  protected:
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeSwitchModels(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        flushKeyFramedModels();
    }
};

// A prop class that records the sounds it starts instead of playing them.
template <class Prop> class CSoundRecording : public Prop {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.push_back(sfx);
        return 0;
    }
};
