// A hero's inventory in a saved game of the demo mission: written inside the hero's block, its items named
// in the mission's list, claimed back from the mission when loaded and kept out of its actor list.
#include "core/actor/inventory.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/script/script.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"

#include "tests/fixtures/demo_tree_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Runs a demo mission, puts a gun and a key into the local hero's inventory, saves, clears the
// mission and loads the save again. The saved text is expanded and searched for the item count,
// the gun's entry and the block's brackets. The loaded hero is then compared value by value with
// what was set before saving, and the globals that loading touches are put back at the end.
TEST(InventorySavedGame, TheHerosItemsGoIntoTheSaveAndComeBack) {
    SQuietDemoTree demo;
    ASSERT_TRUE(demo.write()) << demo.error;
    CTempTree& tree = demo.tree;
    gSit.load("AWAKENING.msn", 0);
    ASSERT_EQ(gSit.createHeros(nullptr), 1);
    ASSERT_EQ(gSit.prepareRun(), 1);
    CInventory& inv = localHero()->inventories[0];
    auto* gun = new CGun;
    std::strcpy(gun->name, "Revolver1");
    gun->ammoCount = 4;
    auto* key = new CKeyActor;
    std::strcpy(key->name, "Key1");
    key->keyMask = 5;
    inv.addItem(gun, 0);
    inv.addItem(key, 0);
    // Differs from the full charge of 100 an inventory starts with, so a battery that was not
    // restored shows up.
    inv.battery = 61.5f;

    ASSERT_EQ(saveGame("quicksavedgame.mor"), 1);
    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(tree.read("save/quicksavedgame.mor"), text, refusal), 1);
    EXPECT_NE(text.find("// inventory actor count\n2\n"), std::string::npos);
    EXPECT_NE(text.find("CGun \"Revolver1\"\n"), std::string::npos);
    EXPECT_NE(text.find("{ // Inventory\n"), std::string::npos);
    EXPECT_NE(text.find("} // End inventory\n"), std::string::npos);

    // With the mission emptied first, what is found after loading has to come from the file.
    gSit.clear();
    ASSERT_EQ(loadGame("quicksavedgame.mor", 0), 1);
    ASSERT_NE(localHero(), nullptr);
    CInventory& back = localHero()->inventories[0];
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.items[0]->name, "Revolver1");
    EXPECT_EQ(static_cast<CGun*>(back.items[0])->ammoCount, 4);
    EXPECT_EQ(static_cast<CKeyActor*>(back.items[1])->keyMask, 5);
    EXPECT_EQ(back.currentWeapon[0], back.items[0]);
    EXPECT_FLOAT_EQ(back.battery, 61.5f);
    // The items have been taken over by the inventory, so the mission no longer finds them by
    // name.
    EXPECT_EQ(back.itemsOwnedByMission, 0);
    EXPECT_EQ(gSit.findActor("Revolver1"), nullptr);
    EXPECT_EQ(gSit.findActor("Key1"), nullptr);
    gGame.loadingGame = 0;
    gGame.missionTime = 0;
    lastFileName[0] = 0;
    gSit.clear();
    gScript.clear();
}
