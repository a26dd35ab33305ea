// The guns' shooting range with the models of the weapons of fire and light on disk as well.
#pragma once

#include "tests/core/items/gun_world.h"
#include "tests/fixtures/fire_weapon_fixtures.h"

class FireWeaponWorld : public GunWorld {
  protected:
    void SetUp() override {
        GunWorld::SetUp();
        ASSERT_TRUE(fixture::writeFireWeaponModels(tree.root()));
    }
};
