/*
 * Drives the game's hot keys and typed cheat codes through the real global game object and checks
 * what they change. The first fixture starts from an empty key table, and its helper holds a set
 * of keys down for one pass of the hot key handler. The second builds on it: it puts a hero and
 * two monsters into the global hero and enemy lists, then types codes into the typed-key history
 * for one pass of the cheat handler. Because this state is global to the process, the fixtures
 * save what they touch and put it back, the base one setting up first and tearing down last.
 */
#include <gtest/gtest.h>

#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/camera/compose.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/journal/field_notes.h"
#include "core/mission/mission.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "sound/sndmain.h"
#include "tests/core/character/enemy_test_classes.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/input.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Hot keys pressed on a clean key table; the switches they touch are put back.
class HotKeys : public ::testing::Test {
  protected:
    // The key table is saved before it is zeroed, so a key left down by an earlier test cannot
    // join a chord pressed here.
    void SetUp() override {
        std::memcpy(savedKeys_, gKeyDown, sizeof savedKeys_);
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        // TearDown reads these values back by position, so a new switch needs a place in this
        // list, a larger saved_ and a matching line there. The copy below takes its length from
        // saved_, which must not be longer than this list.
        const int saved[] = {gGame.gamma, gGame.showQuickHelp, gGame.slewMode, gGame.developerMode,
                             gGame.showDebugInfo};
        std::memcpy(saved_, saved, sizeof saved_);
    }
    void TearDown() override {
        std::memcpy(gKeyDown, savedKeys_, sizeof savedKeys_);
        gGame.gamma = saved_[0];
        gGame.showQuickHelp = saved_[1];
        gGame.slewMode = saved_[2];
        gGame.developerMode = saved_[3];
        gGame.showDebugInfo = saved_[4];
        // Gamma steps and cheats leave a message on the global game, which would otherwise still
        // be there for the next test.
        gGame.clearMessages();
    }
    // All the keys go down before the single hotKeys pass, so {29, 21} is seen as one chord.
    // Wiping the table afterwards ends the press, which lets two calls in a row count as two
    // presses. An empty list still runs a pass, and the field notes test uses that.
    static void press(std::initializer_list<int> keys) {
        for (int key : keys)
            gKeyState->pressKey(key);
        gGame.hotKeys();
        std::memset(gKeyDown, 0, sizeof gKeyDown);
    }
    uint8_t savedKeys_[kKeyCodeCount] = {};
    int saved_[5] = {};
};

// Gamma is 16.16 fixed point: 0x10000 is 1.0 and 0x8000 is 0.5. The first press of 87 lands on the
// lower limit 0x8000 and the second must stay there. Key 88 goes the other way, from 0xFE00 up to
// 0x10000.
TEST_F(HotKeys, GammaStepsWithinItsRangeAndShowsItsValue) {
    gGame.gamma = 0x8400;
    press({87});
    EXPECT_EQ(gGame.gamma, 0x8000);
    press({87});
    EXPECT_EQ(gGame.gamma, 0x8000);
    EXPECT_STREQ(gGame.message, "Gamma : 0.500000");
    EXPECT_FLOAT_EQ(gGame.messageTime, 1.0f);
    // The exact value is about 180.7 and is cut to 180; the multiplication by 0x01010101 copies
    // that level into all four bytes of the entry. Reading the table shows that the key rebuilt it
    // and did not just store the number.
    EXPECT_EQ(gIntensityTable[128], 180u * 0x01010101u) << "the set's intensities: 255 x (128 / 255)^0.5";
    gGame.gamma = 0xFE00;
    press({88});
    EXPECT_EQ(gGame.gamma, 0x10000);
    EXPECT_EQ(gIntensityTable[128], 128u * 0x01010101u) << "gamma 1: every level is itself";
}

TEST_F(HotKeys, DeveloperSwitchesNeedDeveloperMode) {
    const struct {
        int developer;
        std::initializer_list<int> keys;
        int slew, debugInfo;
    } cases[] = {
        {0, {29, 21}, 0, 0}, // Ctrl+Y without developer mode: nothing
        {1, {29, 21}, 1, 0}, // slew on
        {1, {29, 21}, 0, 0}, // and off again
        {1, {21}, 0, 0},     // Y alone: nothing
        {1, {29, 44}, 0, 1}, // Ctrl+Z: the developer overlay
    };
    // The rows depend on their order: slewMode is not reset between them, so the second row
    // switches it on and the third switches it off. Only the developer mode and the debug overlay
    // are set afresh for each row.
    for (const auto& c : cases) {
        gGame.developerMode = c.developer;
        gGame.showDebugInfo = 0;
        press(c.keys);
        EXPECT_EQ(gGame.slewMode, c.slew);
        EXPECT_EQ(gGame.showDebugInfo, c.debugInfo);
    }
}

// The mute is compared with whatever state it had at the start. The second press brings that state
// back, which matters because the fixture does not save it.
TEST_F(HotKeys, F1SwitchesTheQuickHelpAndF5TheMute) {
    gGame.showQuickHelp = 0;
    press({59});
    EXPECT_EQ(gGame.showQuickHelp, 1);
    press({59});
    EXPECT_EQ(gGame.showQuickHelp, 0);
    const int muted = isSoundMuted();
    press({63});
    EXPECT_NE(isSoundMuted(), muted);
    press({63});
    EXPECT_EQ(isSoundMuted(), muted);
}

TEST_F(HotKeys, NothingWhileTheNetworkMenuIsOpen) {
    gGame.showQuickHelp = 0;
    // The menu flag is set just around the press and cleared before the check, since the fixture
    // does not restore it.
    netMenuOpen = 1;
    press({59});
    netMenuOpen = 0;
    EXPECT_EQ(gGame.showQuickHelp, 0);
}

} // namespace

namespace {

// The set's enemies near the local hero: a monster hunting him 10 units away and another 60 units away.
class HeroCheats : public HotKeys {
  protected:
    CTestFoeHero hero;
    CTestMonster hunter, far;
    // These initialisers run when the fixture object is built, before SetUp replaces the globals,
    // so they hold the values to go back to.
    CHero* savedHero = heroes[0];
    int savedIndex = localHeroIndex, savedCount = gSet->enemies.count;
    void SetUp() override {
        HotKeys::SetUp();
        heroes[0] = &hero;
        localHeroIndex = 0;
        hunter.position = CVector(10, 0, 0);
        hunter.victim = &hero;
        far.position = CVector(0, 0, 60);
        far.victim = &hero;
        hunter.hitPoints = far.hitPoints = 500.0f;
        // The set holds plain pointers to the fixture's own monsters, so its count must go back in
        // TearDown, before they are destroyed.
        gSet->enemies.actors[0] = &hunter;
        gSet->enemies.actors[1] = &far;
        gSet->enemies.count = 2;
    }
    void TearDown() override {
        gSet->enemies.count = savedCount;
        heroes[0] = savedHero;
        localHeroIndex = savedIndex;
        gFieldNotes.open = 0;
        HotKeys::TearDown();
    }
    // The history is emptied first so that letters from an earlier code cannot count towards this
    // one. The characters are pushed in typing order, and a single debugKeys pass then acts on the
    // finished code.
    static void typeCode(const char* code) {
        clearTypedKeys();
        for (const char* c = code; *c; ++c)
            pushTypedKey(*c);
        gGame.debugKeys();
    }
};

// The armoury: the revolver, sword, axe and cross, each with 500 shots and carried by the hero, the
// lantern prop and 500 revolver rounds, all in the local hero's inventory.
TEST_F(HeroCheats, TheArmouryFillsTheInventory) {
    // The model files are written before the code is typed, because the items look for their
    // models as they are made; the lantern's modelPtr is checked below.
    CTempTree tree;
    ASSERT_TRUE(fixture::writeGunModels(tree.root()));
    ASSERT_TRUE(fixture::writeMeleeModels(tree.root()));
    ASSERT_TRUE(fixture::writeBoxPropModels(tree.root()));
    typeCode("ARMORY");
    const CInventory& inventory = hero.inventories[0];
    const char* classes[] = {"CGun", "CMelee", "CMeleeAxe", "CCross", "CBoxActor", "CAmmo"};
    ASSERT_EQ(inventory.count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(inventory.items[i]->getClassName(), classes[i]) << i;
    // The first four items are weapons, so the cast holds for them alone; the lantern and the
    // ammunition have types of their own and are cast separately.
    for (int i = 0; i < 4; ++i) {
        auto* weapon = static_cast<CWeapon*>(inventory.items[i]);
        EXPECT_EQ(weapon->ammoCount, 500) << classes[i];
        EXPECT_EQ(weapon->getCarrier(), &hero) << classes[i];
    }
    EXPECT_STREQ(inventory.items[2]->name, "Axe");
    EXPECT_EQ(std::strncmp(inventory.items[0]->name, "Gun", 3), 0) << inventory.items[0]->name;
    auto* lantern = static_cast<CBoxActor*>(inventory.items[4]);
    EXPECT_STREQ(lantern->name, "Lantern");
    EXPECT_STREQ(lantern->model.getModelName(), "Lantern.kfm");
    EXPECT_NE(lantern->model.modelPtr, nullptr);
    EXPECT_EQ(lantern->pickupType, 2);
    auto* ammo = static_cast<CAmmo*>(inventory.items[5]);
    EXPECT_STREQ(ammo->weaponClassName, "CGun");
    EXPECT_EQ(ammo->ammoType, 0);
    EXPECT_EQ(ammo->ammoCount, 500);
    // The items are dropped before the model cache is flushed, so no models from this test's
    // temporary tree stay behind for later tests.
    hero.inventories[0].clear();
    flushKeyFramedModels();
}

// Big heads: the head and every bone below it grow four times on every character of the set whose model is
// bound, and shrink back when the cheat is typed again; the other bones and unbound characters keep theirs.
TEST_F(HeroCheats, BigHeadsScaleTheHeadsBoneTree) {
    CTempTree tree;
    ASSERT_TRUE(writeCharacterModels(tree.root()));
    hero.modelInstance.setModelName("boxnub.dfm");
    hero.modelInstance.preCache();
    // This character has no model and stands first in the list, so the cheat has to pass over it
    // and still reach the hero.
    CTestFoeHero unbound;
    const SSetActorList savedCharacters = gSet->characters;
    gSet->characters.count = 2;
    gSet->characters.actors[0] = &unbound;
    gSet->characters.actors[1] = &hero;
    const CSkeleton* skeleton = hero.modelInstance.getSkeleton();
    // The nub lies below the head and must grow with it. The neck lies above the head and the hand
    // on another branch, so both must keep their size.
    const int head = skeleton->findBone("Bip01 Head", 1), nub = skeleton->findBone("Bip01 HeadNub", 1);
    const int neck = skeleton->findBone("Bip01 Neck", 1), hand = skeleton->findBone("Bip01 L Hand", 1);
    // This points at the live scales, so the checks after each typing see the new values, while
    // start below is a copy taken beforehand.
    const float* scale = hero.modelInstance.defaultBoneScale;
    const float start = scale[head];
    const int savedBigHeads = gGame.bigHeadMode;
    gGame.bigHeadMode = 0;
    typeCode("BIGNOGGIN");
    EXPECT_EQ(gGame.bigHeadMode, 1);
    EXPECT_FLOAT_EQ(scale[head], 4 * start);
    EXPECT_FLOAT_EQ(scale[nub], 4 * start);
    EXPECT_FLOAT_EQ(hero.modelInstance.boneScale[head], 4 * start) << "the current pose too";
    EXPECT_FLOAT_EQ(scale[neck], start);
    EXPECT_FLOAT_EQ(scale[hand], start);
    typeCode("BIGNOGGIN");
    EXPECT_EQ(gGame.bigHeadMode, 0);
    EXPECT_FLOAT_EQ(scale[head], start);
    EXPECT_FLOAT_EQ(scale[nub], start);
    gGame.bigHeadMode = savedBigHeads;
    gSet->characters = savedCharacters;
    hero.modelInstance.setModelName("");
}

TEST_F(HeroCheats, HealthIsRestored) {
    hero.hitPoints = 12.0f;
    typeCode("BANDAGES");
    EXPECT_EQ(hero.hitPoints, 100.0f);
    EXPECT_STREQ(gGame.message, "Health restored.");
}

// The far monster hunts the hero from 60 units away throughout, yet the first pass leaves the
// notes open, so hunting alone is not enough. The near one closes them only once the hero is its
// victim, so nearness alone is not enough either.
TEST_F(HeroCheats, TheFieldNotesCloseWhenAnEnemyHuntingTheHeroComesWithinFifteenUnits) {
    gFieldNotes.open = 1;
    hunter.victim = nullptr; // near, but after nobody
    press({});
    EXPECT_EQ(gFieldNotes.open, 1);
    hunter.victim = &hero;
    press({});
    EXPECT_EQ(gFieldNotes.open, 0);
}

} // namespace
