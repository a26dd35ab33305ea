// The guns' range with the melee weapons', cross's and turret's models and sounds on disk, and helpers to
// read a property block into an actor at a version and to write one back.
#pragma once

#include "core/actor/actor.h"
#include "tests/core/items/gun_world.h"
#include "tests/fixtures/melee_fixtures.h"

#include <string>

class MeleeWorld : public GunWorld {
  protected:
    void SetUp() override {
        GunWorld::SetUp();
        ASSERT_TRUE(fixture::writeMeleeModels(tree.root()));
        ASSERT_TRUE(fixture::writeMeleeSounds(tree.root()));
    }
    // A weapon of the class named "Weapon" at the point facing +z, set up and listed in the set.
    template <class T> T* held(const CVector& at) {
        T* w = place(new T);
        std::snprintf(w->name, sizeof w->name, "%s", "Weapon");
        w->position = at;
        w->updateOrientation();
        w->setup();
        gSet->buildCollisionActorList();
        return w;
    }
};

// The actor's block as save writes it.
std::string savedBlock(CVantorActor& actor);
// Reads a block into the actor with its own class at `version` and every other class at its newest.
void loadBlock(CVantorActor& actor, const std::string& text, int version);
