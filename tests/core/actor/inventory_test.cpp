// The hero's inventory: adding with its merges, groups and cycles, owners, using items, keys, the battery,
// the timers and texts, the inventory block and its fatal errors.
#include "core/actor/inventory.h"

#include "core/actor/hero_inventory.h"
#include "core/actor/inventory_display.h"
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/cross.h"
#include "core/items/crossbow.h"
#include "core/items/dynamite.h"
#include "core/items/filmreel.h"
#include "core/items/flame_thrower.h"
#include "core/items/gun.h"
#include "core/items/hand_lights.h"
#include "core/items/light_gun.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/items/rifle.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/items/trap.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "support/stream/stream.h"
#include "tests/core/actor/test_actors.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/fire_weapon_fixtures.h"
#include "tests/fixtures/inventory_writer.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A revolver that counts the process calls it gets.
class CCountingGun : public CGun {
    DECLARE_ACTOR_TYPE(CCountingGun)
    int processCalls = 0;
    // Counts the call and then passes it on, so the gun still behaves as a CGun while a test sees
    // whether nextWeapon processed it.
    void process(float dt) override {
        ++processCalls;
        CGun::process(dt);
    }
};
// Registers the class with CGun as its base, which lets createActor build it by name and lets
// class checks for CGun accept it. The group table below expects the same groups for both.
IMPLEMENT_ACTOR_TYPE(CCountingGun, CGun, 1)

class Inventory : public ::testing::Test {
  protected:
    // Weapons load their models at set-up: the demo's item models in a scratch tree.
    CTempTree tree;
    // The models have to be on disk before a test makes its first weapon. Console and message are
    // cleared here because the tests compare their text, and a line left by an earlier test could
    // satisfy a check by accident.
    void SetUp() override {
        ASSERT_TRUE(fixture::writeItemModels(tree.root()));
        ASSERT_TRUE(fixture::writeFireWeaponModels(tree.root())); // the dynamite stick
        hero = new CStandInHero;
        std::strcpy(hero->name, "Rook");
        heroes[0] = hero;
        localHeroIndex = 0;
        inv = &hero->inventories[0];
        gConsole->clear();
        gGame.showMessage("", 0);
        gGame.letterboxMode = 0;
    }
    // Merged items can sit in both the delete queue and the mission's list, so the queue is worked
    // off before clearActors empties the list. The last two calls undo what tests leave in
    // globals: dictionary entries, and file versions changed by loading older blocks.
    void TearDown() override {
        flushKeyFramedModels();
        gSit.processDeleteQueue();
        destroyActor(hero);
        gSit.clearActors();
        gEventList.clear();
        gGame.showMessage("", 0);
        gGame.heroActionFlag = gGame.headView = 0;
        itemDictionary().count = 0;
        setLoadedVersionsToCurrent();
    }
    // A new actor of the class, named and placed in the mission as a pick-up would be.
    template <class T> T* make(const char* name) {
        T* actor = new T;
        std::strcpy(actor->name, name);
        // From here findActor can find the actor by name, until addItem takes it out of the
        // mission or a merge queues it for deletion.
        gSit.addActor(actor);
        return actor;
    }
    // Both the actor and its flag have to match. The tests expect 1 for an item that was merged
    // away and is to be destroyed, and 0 for one that leaves the mission but lives on in the
    // inventory.
    bool queuedForDelete(CVantorActor* actor, int destroy) const {
        for (int i = 0; i < gSit.deleteCount; ++i)
            if (gSit.deleteQueue[i] == actor && gSit.deleteFlags[i] == destroy) return true;
        return false;
    }
    // A message whose time has run out counts as none, so showMessage with a time of 0 is enough
    // to clear it between steps.
    std::string message() const { return gGame.messageTime > 0 ? gGame.message : ""; }

    CStandInHero* hero = nullptr;
    CInventory* inv = nullptr;
};

// Takes the length from written() because the stream's bytes are not treated as a terminated
// string.
std::string savedBlock(CInventory& inventory) {
    COutStreamMemory out;
    inventory.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The stream reads straight from the caller's text, which stays alive for the whole load. A fatal
// error raised in load passes through to the caller, as the malformed block test needs.
void loadBlock(CInventory& inventory, const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    inventory.load(&in);
}

} // namespace

TEST_F(Inventory, ResetLeavesAnEmptyInventoryWithItsScratchAmmo) {
    EXPECT_EQ(inv->hero, hero);
    EXPECT_EQ(inv->count, 0);
    EXPECT_EQ(inv->battery, 100.0f);
    ASSERT_NE(inv->scratchAmmo, nullptr);
    EXPECT_TRUE(isActorOfClassName(inv->scratchAmmo, "CAmmo"));
    // Each spin is an angle within one full turn, 0 to 2 pi.
    for (float spin : inv->itemSpin) {
        EXPECT_GE(spin, 0.0f);
        EXPECT_LE(spin, 6.2831855f);
    }
    // Guards against all items starting at the same angle.
    EXPECT_NE(inv->itemSpin[0], inv->itemSpin[1]);
}

TEST_F(Inventory, AmmunitionMergesByClassAndType) {
    CAmmo* first = make<CAmmo>("Bullets0");
    first->ammoCount = 6;
    CAmmo* same = make<CAmmo>("Bullets1");
    same->ammoCount = 12;
    CAmmo* silver = make<CAmmo>("Silver0");
    silver->ammoType = 8;
    silver->ammoCount = 1;
    EXPECT_EQ(inv->addItem(first, 1), 1);
    EXPECT_EQ(inv->addItem(same, 1), 1);
    EXPECT_EQ(inv->addItem(silver, 1), 1);
    // The two boxes of type 0 share one entry and the silver one, type 8, gets its own.
    EXPECT_EQ(inv->count, 2);
    // The count goes into the box already carried: 6 + 12 = 18. The new box is the one that is
    // thrown away.
    EXPECT_EQ(first->ammoCount, 18);
    EXPECT_TRUE(queuedForDelete(same, 1));
    EXPECT_EQ(gSit.findActor("Bullets0"), nullptr); // carried items leave the mission
    EXPECT_NE(gSit.findActor("Bullets1"), nullptr); // the merged box waits for the delete queue
    EXPECT_TRUE(consoleShows("Found existing ammo... adding count"));
    // Plain ammunition gets no carrier, unlike the dynamite weapon in the next test, whose carrier
    // is the hero.
    EXPECT_EQ(first->getCarrier(), nullptr);
    // The silver box was added last, so its count of 1 stands before the name. The dictionary has
    // no entry for the model, so the placeholder text with the model's file name is shown.
    EXPECT_EQ(message(), "You've found : 1 Add to dict: bullets6_1.kfm"); // the last one found
}

TEST_F(Inventory, DynamiteAmmunitionBecomesADynamiteWeapon) {
    CAmmo* sticks = make<CAmmo>("Sticks");
    std::strcpy(sticks->weaponClassName, "CDynamite");
    sticks->ammoCount = 4;
    // The sticks are added with 0, that is unannounced, and still a message is expected below: it
    // comes from the weapon made in their place.
    EXPECT_EQ(inv->addItem(sticks, 0), 1);
    ASSERT_EQ(inv->count, 1);
    CVantorActor* item = inv->items[0];
    ASSERT_TRUE(isActorOfClassName(item, "CDynamite"));
    // The new weapon takes over the count of the sticks, and as the first weapon carried it also
    // goes straight into the hero's hand.
    EXPECT_EQ(static_cast<CWeapon*>(item)->ammoCount, 4);
    EXPECT_EQ(item->getCarrier(), hero);
    EXPECT_STREQ(item->name, "Dynamite0");
    EXPECT_EQ(inv->currentWeapon[0], item);
    // The ammunition is not destroyed at once: the mission's list still holds it.
    EXPECT_TRUE(queuedForDelete(sticks, 1));
    EXPECT_EQ(gSit.findActor("Sticks"), sticks);
    EXPECT_EQ(message(), "You've found : Add to dict: dynamitestick.kfm"); // the weapon is announced
    EXPECT_TRUE(consoleShows("Found dynamite.  Creating weapon for it.\n"));
}

TEST_F(Inventory, WeaponsMergeByClassAndTypeTommyGunsHoldAtMostTwoHundred) {
    CTommyGun* tommy = make<CTommyGun>("Tommy0");
    tommy->ammoCount = 150;
    CTommyGun* second = make<CTommyGun>("Tommy1");
    second->ammoCount = 100;
    CGun* gun = make<CGun>("Gun0");
    CGun* silverGun = make<CGun>("Gun1");
    // A different ammunition type keeps this gun apart from the first one although the class is
    // the same.
    silverGun->ammoType = 8;
    CMelee* axe = make<CMelee>("Axe0");
    CMelee* axe2 = make<CMelee>("Axe1");
    for (CVantorActor* a : std::vector<CVantorActor*>{tommy, second, gun, silverGun, axe, axe2})
        EXPECT_EQ(inv->addItem(a, 0), 1);
    // 150 + 100 would make 250, so the sum is cut to the limit of 200.
    EXPECT_EQ(tommy->ammoCount, 200);
    EXPECT_TRUE(queuedForDelete(second, 1));
    EXPECT_TRUE(consoleShows("Found same weapon, increasing ammoCount\n"));
    // Six were added and the second tommy gun was merged away, which leaves the tommy gun, two
    // guns and two axes.
    EXPECT_EQ(inv->count, 5); // melee weapons never merge
    // Destroy flag 0: the axe leaves the mission's list while the object itself stays alive,
    // because the inventory now holds it.
    EXPECT_TRUE(queuedForDelete(axe, 0));
    EXPECT_EQ(inv->currentWeapon[0], tommy); // the first weapon is taken in hand
}

TEST_F(Inventory, HealthItemsMergeAndAFullInventoryRefuses) {
    CHealthItem* first = make<CHealthItem>("Health0");
    CHealthItem* second = make<CHealthItem>("Health1");
    second->useCount = 3;
    inv->addItem(first, 0);
    inv->addItem(second, 0);
    // The first item's own single use plus the 3 of the second.
    EXPECT_EQ(first->useCount, 4);
    EXPECT_TRUE(queuedForDelete(second, 1));
    // Starts at 1 because the merged health items fill one entry. Keys do not merge, so 99 of them
    // bring the inventory to its limit of 100.
    for (int i = 1; i < kMaxInventoryItems; ++i)
        ASSERT_EQ(inv->addItem(new CKeyActor, 0), 1);
    CKeyActor* extra = make<CKeyActor>("Extra");
    // A refusal must leave the actor as it was, in the mission and without a carrier, or the
    // pick-up would be lost to the player.
    EXPECT_EQ(inv->addItem(extra, 0), 0);
    EXPECT_EQ(inv->count, 100);
    EXPECT_EQ(gSit.findActor("Extra"), extra); // left as it was
    EXPECT_EQ(extra->getCarrier(), nullptr);
}

TEST(InventoryGroups, EachWeaponClassFitsItsGroups) {
    const struct {
        const char* cls;
        const char* groups; // one digit per fitting group
    } cases[] = {{"CGun", "05"},         {"CShotgun", "15"},    {"CCrossbow", "15"},     {"CTommyGun", "15"},
                 {"CElephantGun", "15"}, {"CRifle", "15"},      {"CFlameThrower", "25"}, {"CLightGun", "25"},
                 {"CMelee", "35"},       {"CCross", "56"},      {"CSimpleCross", "56"},  {"CDynamite", "45"},
                 {"CFlashlight", "45"},  {"CCountingGun", "05"}};
    for (const auto& c : cases) {
        CVantorActor* weapon = createActor(c.cls);
        std::string fits;
        // Runs one past the used groups on both sides. If -1 or 7 were to fit, a character such as
        // '/' or '7' would turn up in the text and fail the comparison.
        for (int g = -1; g <= 7; ++g)
            if (weaponFitsGroup(weapon, g)) fits += char('0' + g);
        EXPECT_EQ(fits, c.groups) << c.cls;
        destroyActor(weapon);
    }
    CKeyActor key;
    // Group 5 takes each weapon class in the table, but an actor that is not a weapon has to be
    // refused even there.
    EXPECT_EQ(weaponFitsGroup(&key, 5), 0);
}

TEST_F(Inventory, CyclingWeaponsByGroupDirectionAndOwner) {
    CShotgun* shotgun = make<CShotgun>("Shotgun");
    CCountingGun* gun = make<CCountingGun>("Gun");
    CRifle* rifle = make<CRifle>("Rifle");
    CFlameThrower* flame = make<CFlameThrower>("Flame");
    CDynamite* dynamite = make<CDynamite>("Dynamite");
    for (CVantorActor* a : std::vector<CVantorActor*>{shotgun, gun, rifle, flame, dynamite})
        inv->addItem(a, 0);
    // The entries are now shotgun 0, gun 1, rifle 2, flame thrower 3 and dynamite 4. The steps
    // below follow this order.
    ASSERT_EQ(inv->currentWeapon[0], shotgun);
    // Only the gun fits group 0: it is chosen from any current weapon, once.
    for (CVantorActor* from : std::vector<CVantorActor*>{shotgun, rifle, dynamite}) {
        inv->currentWeapon[0] = from;
        inv->nextWeapon(nullptr, 0, 1);
        EXPECT_EQ(inv->currentWeapon[0], gun) << from->name;
    }
    // The earlier selections may have processed the gun already, so the count starts afresh.
    gun->processCalls = 0;
    inv->nextWeapon(nullptr, 0, -1);
    EXPECT_EQ(inv->currentWeapon[0], gun);
    // The gun is both the old and the new weapon, so nothing changes hands and the call made on a
    // change is left out.
    EXPECT_EQ(gun->processCalls, 0);
    // Group 5 steps through every weapon and wraps both ways; the old weapon gets one process call.
    inv->nextWeapon(nullptr, 5, 1);
    // From entry 1 to entry 2. The gun is the weapon being put away, so it gets the process call.
    EXPECT_EQ(inv->currentWeapon[0], rifle);
    EXPECT_EQ(gun->processCalls, 1);
    inv->currentWeapon[0] = dynamite;
    inv->nextWeapon(nullptr, 5, 1);
    // From entry 4 the step wraps to entry 0, and the step of -1 after it wraps back to 4.
    EXPECT_EQ(inv->currentWeapon[0], shotgun);
    inv->nextWeapon(nullptr, 5, -1);
    EXPECT_EQ(inv->currentWeapon[0], dynamite);
    // Without a current weapon +1 tries the first entry first and -1 the last.
    inv->currentWeapon[0] = nullptr;
    inv->nextWeapon(nullptr, 5, 1);
    EXPECT_EQ(inv->currentWeapon[0], shotgun);
    inv->currentWeapon[0] = nullptr;
    inv->nextWeapon(nullptr, 5, -1);
    EXPECT_EQ(inv->currentWeapon[0], dynamite);
    // A preferred weapon, a group nothing fits.
    inv->nextWeapon(flame, 5, 1);
    EXPECT_EQ(inv->currentWeapon[0], flame);
    // Group 3 takes melee weapons and none is carried, so the current weapon stays in hand instead
    // of being cleared.
    inv->nextWeapon(nullptr, 3, 1);
    EXPECT_EQ(inv->currentWeapon[0], flame);
    // Another owner sees none of these; its current weapon from the first owner is dropped.
    inv->owner = 1;
    // Sets up a state that must not last: the rifle was added while owner was 0, so owner 1 may
    // not keep it in hand.
    inv->currentWeapon[1] = rifle;
    inv->nextWeapon(nullptr, 5, 1);
    EXPECT_EQ(inv->currentWeapon[1], nullptr);
    // Searches by name and by class see the current owner's items, so the gun is hidden until
    // owner goes back to 0.
    EXPECT_EQ(inv->findItemByName("gun"), nullptr);
    EXPECT_EQ(inv->hasItemOfClass("CGun"), 0);
    inv->owner = 0;
    // The name was given as "Gun", so the search ignores case.
    EXPECT_EQ(inv->findItemByName("GUN"), gun);
    // Names joined by " | " are alternatives. No key is carried, and the gun matches through its
    // base class CGun.
    EXPECT_EQ(inv->hasItemOfClass("CGun | CKeyActor"), 1);
    // Selecting ammunition kinds steps to the next weapon of the same class, any owner.
    CCountingGun* silver = make<CCountingGun>("Silver");
    silver->ammoType = 8;
    // An item belongs to the owner that is set when it is added, so the silver gun goes to owner
    // 2. Its type of 8 keeps it from merging with the first gun.
    inv->owner = 2;
    inv->addItem(silver, 0);
    inv->owner = 0;
    inv->currentWeapon[0] = gun;
    inv->nextAmmoType(1);
    EXPECT_EQ(inv->currentWeapon[0], silver);
    // The scratch ammunition follows the weapon in hand, in type and in weapon class.
    EXPECT_EQ(static_cast<CAmmo*>(inv->scratchAmmo)->ammoType, 8);
    EXPECT_STREQ(static_cast<CAmmo*>(inv->scratchAmmo)->weaponClassName, "CCountingGun");
    // These two are the sole weapons of their class, so a second step comes back to the first. The
    // shotgun and the rifle are passed over.
    inv->nextAmmoType(1);
    EXPECT_EQ(inv->currentWeapon[0], gun);
}

TEST_F(Inventory, RemovingClearsEveryOwnersEntries) {
    CGun* gun = make<CGun>("Gun");
    CKeyActor* key = make<CKeyActor>("Key");
    inv->addItem(gun, 0);
    inv->addItem(key, 0);
    // Writes the same actors into the entries of other owners. Removal has to clear those too, or
    // they would keep pointing at an item that is no longer carried.
    inv->currentWeapon[3] = gun;
    inv->currentItem[2] = key;
    inv->currentItem[0] = key;
    // With 0 the gun is taken out but not destroyed, so the test can still use it below.
    inv->removeItem(gun, 0);
    EXPECT_EQ(inv->currentWeapon[0], nullptr);
    EXPECT_EQ(inv->currentWeapon[3], nullptr);
    EXPECT_EQ(inv->count, 1);
    EXPECT_EQ(inv->items[0], key);
    EXPECT_TRUE(consoleShows("Deleting: Gun\n"));
    inv->removeItem(gun, 1); // not carried: not destroyed
    EXPECT_EQ(gun->createStatus, kActorAlive);
    inv->removeItem(key, 1);
    // Compares the entry with null and does not touch the key, which removeItem was told to
    // destroy.
    EXPECT_EQ(inv->currentItem[2], nullptr);
    EXPECT_EQ(inv->count, 0);
    // The gun left the mission when it was added and the inventory when it was removed, so the
    // test has to destroy it itself.
    destroyActor(gun);
}

TEST_F(Inventory, CyclingItemsSkipsWeaponsAndOtherOwners) {
    CKeyActor* key = make<CKeyActor>("Key");
    CGun* gun = make<CGun>("Gun");
    CBattery* spare = make<CBattery>("Spare");
    CGasMask* mask = make<CGasMask>("Mask");
    inv->addItem(key, 0);
    inv->addItem(gun, 0);
    inv->addItem(spare, 0);
    inv->owner = 1;
    inv->addItem(mask, 0);
    // The entries are key 0, gun 1, spare 2 and mask 3, the mask being owner 1's. For owner 0 the
    // cycle is therefore key and spare.
    inv->owner = 0;
    inv->nextItem(1);
    EXPECT_EQ(inv->currentItem[0], key);
    inv->nextItem(1);
    EXPECT_EQ(inv->currentItem[0], spare);
    // From entry 2 the step passes the other owner's mask, wraps to entry 0 and stops at the key.
    inv->nextItem(1);
    EXPECT_EQ(inv->currentItem[0], key);
    inv->nextItem(-1);
    // The same the other way round: back from entry 0, past the mask, to the spare battery.
    EXPECT_EQ(inv->currentItem[0], spare);
    inv->owner = 1;
    inv->nextItem(1);
    EXPECT_EQ(inv->currentItem[1], mask);
    inv->nextItem(-1); // the only one
    EXPECT_EQ(inv->currentItem[1], mask);
}

TEST_F(Inventory, SelectingItems) {
    CGun* gun = make<CGun>("Gun");
    gun->ammoCount = 2;
    CAmmo* bullets = make<CAmmo>("Bullets");
    bullets->ammoCount = 2;
    inv->addItem(gun, 0);
    inv->addItem(bullets, 0);
    EXPECT_EQ(inv->select(bullets), 0); // the weapon is not drawn
    EXPECT_EQ(gun->ammoCount, 2);
    hero->weaponDrawn = 1;
    EXPECT_EQ(inv->select(bullets), 0);
    // One reload fills the gun, here from 2 to 6, and costs a single unit of the ammunition
    // however many rounds were lacking.
    EXPECT_EQ(gun->ammoCount, 6);
    EXPECT_EQ(bullets->ammoCount, 1);
    EXPECT_EQ(message(), "Reloading Revolver..");
    EXPECT_EQ(inv->select(bullets), 0); // a full gun
    // One short of full is enough for a reload. It takes the last unit, so the box leaves the
    // inventory and select answers 1.
    gun->ammoCount = 5;
    EXPECT_EQ(inv->select(bullets), 1); // the last round: the box is used up
    EXPECT_EQ(inv->count, 1);

    CHealthItem* health = make<CHealthItem>("Health");
    health->useCount = 2;
    health->hpRestored = 10;
    inv->addItem(health, 0);
    // Above 98 hit points nothing is used: 99 stays 99. At 98 the 10 points are cut off at 100 and
    // one use is left. At 50 the last use gives 60 and the item is gone. The answer is 1 in the
    // first row too, so 1 alone does not mean that the item was used up.
    const struct {
        float hitPoints;
        int answer, usesLeft;
        float after;
    } uses[] = {{99, 1, 2, 99}, {98, 0, 1, 100}, {50, 1, 0, 60}};
    for (const auto& u : uses) {
        hero->hitPoints = u.hitPoints;
        gGame.showMessage("", 0);
        EXPECT_EQ(inv->select(health), u.answer) << u.hitPoints;
        EXPECT_EQ(hero->hitPoints, u.after) << u.hitPoints;
        // In the last row the item has been used up, so its count is not read again.
        if (u.usesLeft) EXPECT_EQ(health->useCount, u.usesLeft) << u.hitPoints;
        EXPECT_EQ(message(), u.hitPoints > 98 ? "" : "You have used : Add to dict: bullet.kfm.")
            << u.hitPoints;
    }
    // What remains is the revolver, as the bullets and the health item are both spent.
    EXPECT_EQ(inv->count, 1); // the health item is used up

    CGasMask* mask = make<CGasMask>("Mask");
    inv->addItem(mask, 0);
    EXPECT_EQ(inv->getWornMask(), nullptr);
    // Selecting the mask is a toggle: once puts it on, a second time takes it off. It stays in the
    // inventory either way.
    inv->select(mask);
    EXPECT_EQ(inv->getWornMask(), mask);
    inv->select(mask);
    EXPECT_EQ(inv->getWornMask(), nullptr);

    CBoxActor* box = make<CBoxActor>("Box");
    // Using the box raises the event named here. The event list is global and keeps persistent
    // events, so TearDown clears it.
    std::strcpy(box->useEvent, "LanternLit");
    inv->addItem(box, 0);
    inv->select(box);
    EXPECT_TRUE(gEventList.isPersistentEvent("LanternLit"));

    CShotgun* shotgun = make<CShotgun>("Shotgun");
    inv->addItem(shotgun, 0);
    // Selecting a weapon takes it in hand and uses nothing up, hence the answer 0.
    EXPECT_EQ(inv->select(shotgun), 0);
    EXPECT_EQ(inv->currentWeapon[0], shotgun);
}

TEST_F(Inventory, AutoUseHealthTexts) {
    hero->hitPoints = 50;
    inv->autoUseHealth();
    EXPECT_TRUE(consoleShows("no more auto health left\n"));
    CHealthItem* a = make<CHealthItem>("A");
    a->useCount = 5;
    a->hpRestored = 25.0f; // 75 after the first use: still below 98 for the second
    // The key is put in front of the health item, so the search has to pass over an entry that is
    // not health.
    inv->addItem(make<CKeyActor>("Key"), 0);
    inv->addItem(a, 0);
    inv->autoUseHealth();
    EXPECT_TRUE(consoleShows("Auto use health\n"));
    EXPECT_EQ(a->useCount, 4);
    // Making the health item the current one leads to the other console text. The effect is the
    // same, one use less.
    inv->currentItem[0] = a;
    inv->autoUseHealth();
    EXPECT_TRUE(consoleShows("Auto use selected health\n"));
    EXPECT_EQ(a->useCount, 3);
}

TEST_F(Inventory, KeysOpenLocksThatShareABit) {
    CKeyActor* key = make<CKeyActor>("Key");
    key->keyMask = 0x6;
    inv->owner = 3; // any owner's key opens
    inv->addItem(key, 0);
    inv->owner = 0;
    // The key's mask 0x6 has bits 0x2 and 0x4. Lock 0x14 shares 0x4 with it and opens, while 0x1
    // and 0x8 share nothing. Lock 0 needs no key, so it opens without a message even when
    // announcing is on.
    const struct {
        int lock, announce, answer;
        const char* shown;
    } cases[] = {{0, 1, 1, ""},
                 {0x2, 1, 1, "You used a key."},
                 {0x4 | 0x10, 0, 1, ""},
                 {0x1, 1, 0, "This door will not open"},
                 {0x8, 0, 0, ""}};
    for (const auto& c : cases) {
        gGame.showMessage("", 0);
        EXPECT_EQ(inv->useKey(c.lock, c.announce), c.answer) << c.lock;
        EXPECT_EQ(message(), c.shown) << c.lock;
    }
    CKeyActor* other = make<CKeyActor>("Other");
    other->keyMask = 0x1;
    inv->addItem(other, 0);
    // Keys go by the same rule of a shared bit: 0x6 & 0x4 is not zero, so the first key is
    // removed, while 0x1 & 0x4 is zero and the other one stays.
    inv->removeKeys(0x4);
    ASSERT_EQ(inv->count, 1);
    EXPECT_EQ(inv->items[0], other);
}

TEST_F(Inventory, BatteryDrainsInFiveHundredSecondsAndRechargesInFifteen) {
    gGame.heroActionFlag = 1;
    // 100 / 500 is 0.2 a second, so 250 steps of one second take away 50.
    for (int i = 0; i < 250; ++i)
        inv->updateBattery(1.0f);
    EXPECT_NEAR(inv->battery, 50.0f, 1e-3);
    // These steps would take 52 from the remaining 50, so the charge has to stop at 0 and not go
    // negative.
    for (int i = 0; i < 260; ++i)
        inv->updateBattery(1.0f);
    EXPECT_EQ(inv->battery, 0.0f);
    gGame.heroActionFlag = 0;
    gGame.headView = 1; // the head view uses the light as well
    inv->updateBattery(1.0f);
    EXPECT_EQ(inv->battery, 0.0f);
    gGame.headView = 0;
    // 100 / 15 a second over 7.5 seconds gives 50. The next 8 seconds would add about 53 more, and
    // the charge stops at 100.
    inv->updateBattery(7.5f);
    EXPECT_NEAR(inv->battery, 50.0f, 1e-3);
    inv->updateBattery(8.0f);
    EXPECT_EQ(inv->battery, 100.0f);

    // Spare batteries: 500 s more drain each, their recharge rates add; times of 0 or less count as none.
    CBattery* spare = make<CBattery>("Spare");
    // With the built-in 500 seconds this makes 1000, so the 500 seconds of use below take half the
    // charge.
    spare->dischargeTime = 500, spare->rechargeTime = 30;
    CBattery* broken = make<CBattery>("Broken");
    // Neither time may enter the sums: -5 would shorten the drain time, and dividing by 0 would
    // give a rate that is not finite.
    broken->dischargeTime = -5, broken->rechargeTime = 0;
    inv->addItem(spare, 0);
    inv->addItem(broken, 0);
    gGame.heroActionFlag = 1;
    inv->updateBattery(500.0f);
    EXPECT_NEAR(inv->battery, 50.0f, 1e-3);
    gGame.heroActionFlag = 0;
    inv->updateBattery(5.0f); // 100/15 + 100/30 = 10 a second
    EXPECT_NEAR(inv->battery, 100.0f, 1e-3);
    EXPECT_NEAR(inv->combinedBatteryTime(30.0f), 15.0f, 1e-4);
    EXPECT_TRUE(std::isfinite(inv->battery));
}

TEST_F(Inventory, TimersHintsLightGunsAndTheWeaponBox) {
    CLightGun* light = make<CLightGun>("Light");
    CLightGun* idle = make<CLightGun>("Idle");
    idle->weaponState = 2;
    inv->addItem(light, 0);
    inv->addItem(idle, 0);
    EXPECT_EQ(inv->weaponBoxTime, 5.0f); // the first weapon came into hand
    // The values are chosen around the one-second step below: 0.5 would pass zero and has to stop
    // there, 1 ends exactly at zero, and 3 and 2 are still running afterwards.
    inv->itemBoxTime = 0.5f, inv->healthBoxTime = 3, inv->hintTime = 1, inv->ammoTextTime = 2;
    std::strcpy(inv->hintText, "hint");
    light->charge = idle->charge = 0.0f; // a stowed gun charges, the drawn one is its carrier's to process
    inv->updateBattery(1.0f);
    EXPECT_GT(light->charge, 0.0f);
    EXPECT_EQ(idle->charge, 0.0f);
    EXPECT_EQ(inv->weaponBoxTime, 4.0f);
    EXPECT_EQ(inv->itemBoxTime, 0.0f);
    EXPECT_EQ(inv->healthBoxTime, 2.0f);
    EXPECT_EQ(inv->ammoTextTime, 1.0f);
    EXPECT_EQ(inv->hintTime, 0.0f);
    // When the hint's time is over its text is emptied as well.
    EXPECT_STREQ(inv->hintText, "");

    // A change of the count shows the weapon box again, except for a light gun.
    light->ammoCount = 3;
    inv->updateBattery(1.0f);
    // The box goes on from 4 to 3. Had the changed count shown it again, the time would be back
    // near 5.
    EXPECT_EQ(inv->weaponBoxTime, 3.0f);
    CGun* gun = make<CGun>("Gun");
    inv->addItem(gun, 0);
    inv->nextWeapon(gun, 5, 1);
    // A step of no time lets updateBattery note the new gun's count, so the change on the next
    // line is measured against this gun and not against the light gun.
    inv->updateBattery(0.0f);
    gun->ammoCount = 1;
    // With the box hidden, a time of 5 afterwards can come from the changed count alone.
    inv->weaponBoxTime = 0;
    inv->updateBattery(0.0f);
    EXPECT_EQ(inv->weaponBoxTime, 5.0f);
    EXPECT_EQ(inv->lastAmmoCount, 1);
}

TEST_F(Inventory, DisplayTimersBelongToTheLocalHero) {
    inv->showWeaponBox(1);
    EXPECT_EQ(inv->weaponBoxTime, 5.0f);
    EXPECT_EQ(inv->ammoTextTime, 5.0f);
    inv->showItemBox();
    // The two boxes exclude each other: showing the item box ends the weapon box at once.
    EXPECT_EQ(inv->weaponBoxTime, 0.0f);
    EXPECT_EQ(inv->itemBoxTime, 5.0f);
    // Partly run down, so the check after toggling shows that the item box gets its full 5 seconds
    // again.
    inv->itemBoxTime = 2.0f;
    inv->toggleHudSize();
    EXPECT_EQ(inv->hudLarge, 1);
    EXPECT_EQ(inv->itemBoxTime, 5.0f);
    inv->showHealthBox();
    EXPECT_EQ(inv->healthBoxTime, 5.0f);

    // This hero is not entered in heroes, so he is not the local one. The calls on his inventory
    // must change neither timers nor the display size.
    CStandInHero other;
    CInventory& theirs = other.inventories[0];
    theirs.showWeaponBox(1);
    theirs.showHealthBox();
    theirs.toggleHudSize();
    EXPECT_EQ(theirs.weaponBoxTime, 0.0f);
    EXPECT_EQ(theirs.healthBoxTime, 0.0f);
    EXPECT_EQ(theirs.hudLarge, 0);
}

TEST_F(Inventory, FoundMessagesAndHints) {
    // The hints contain the names of the keys bound here. The checks below look at the words
    // around those names and leave the names themselves open.
    gGame.keyNextItem = 0x31, gGame.keyPrevItem = 0x30, gGame.keyUseItem = 0x1C, gGame.keyFire = 0x39;
    SItemDictionary& dictionary = itemDictionary();
    dictionary.count = 1;
    // In capitals while the actor's model is "mask.kfm" in small letters, so the lookup has to
    // ignore case.
    std::strcpy(dictionary.entries[0].model, "MASK.KFM");
    std::strcpy(dictionary.entries[0].name, "Gas mask");
    std::strcpy(dictionary.entries[0].description, "Keeps the fumes out.");
    CGasMask* mask = make<CGasMask>("Mask");
    mask->model.setModelName("mask.kfm");
    inv->addItem(mask, 1);
    EXPECT_EQ(message(), "You've found : Gas mask");
    EXPECT_EQ(getItemDescription(mask), std::string("Keeps the fumes out."));
    // rfind from position 0 answers 0 only if the text starts with the given words.
    EXPECT_EQ(std::string(inv->hintText).rfind("Press ", 0), 0u);
    EXPECT_NE(std::string(inv->hintText).find(" to cycle through your inventory.  Press "),
              std::string::npos);
    EXPECT_NE(std::string(inv->hintText).find(" to put on and off the mask."), std::string::npos);
    inv->addItem(make<CKeyActor>("Key"), 1);
    EXPECT_EQ(std::string(inv->hintText).rfind("With your guns put away, press ", 0), 0u);
    // The dictionary knows the mask alone, so the key falls back to the placeholder text with its
    // model's name.
    EXPECT_EQ(message(), "You've found : Add to dict: key1.kfm");
    gGame.showMessage("", 0);
    // Kept for comparison, as neither of the next two items may replace the hint or show a
    // message.
    const std::string keyHint = inv->hintText;
    inv->addItem(make<CFilmReel>("Reel"), 0); // not announced
    gGame.letterboxMode = 1;
    inv->addItem(make<CTrap>("Trap"), 1); // nor during a cinematic
    EXPECT_EQ(message(), "");
    EXPECT_EQ(inv->hintText, keyHint);
    gGame.letterboxMode = 0;
}

TEST_F(Inventory, BlockRoundTripsByteForByte) {
    SInventoryBlockText b;
    // Counts from 0 through the names below, so 1 is the gun.
    b.weaponIndex = 1;
    b.battery = 42.5f;
    b.names = {{"CAmmo", "Bullets"}, {"CGun", "Gun"}, {"CKeyActor", "Key"}};
    SWeaponFields gun;
    // The carrier is saved by name. It is the name SetUp gave the hero, and he is added to the
    // mission below so that the name can be found there.
    gun.carrier = "Rook", gun.state = 1, gun.ammoCount = 5;
    b.blocks = {ammoBlock("Bullets", "CGun", 12, 0, 1), weaponBlock("CGun", "Gun", 7, gun, 1),
                keyBlock("Key", 3, 1)};
    gSit.addActor(hero);
    loadBlock(*inv, inventoryBlock(b));
    ASSERT_EQ(inv->count, 3);
    EXPECT_EQ(inv->battery, 42.5f);
    EXPECT_STREQ(inv->currentWeapon[0]->name, "Gun");
    EXPECT_EQ(inv->currentWeapon[0]->getCarrier(), hero);
    // The scratch ammunition is filled from the weapon in hand, which was saved with 5 rounds, and
    // not from the carried box of 12.
    EXPECT_EQ(static_cast<CAmmo*>(inv->scratchAmmo)->ammoCount, 5);
    EXPECT_EQ(static_cast<CKeyActor*>(inv->items[2])->keyMask, 3);
    // No mission items were on offer, so the inventory made these itself and owns them from the
    // start.
    EXPECT_EQ(inv->itemsOwnedByMission, 0);
    EXPECT_EQ(savedBlock(*inv), inventoryBlock(b));
    // TearDown destroys the hero before it clears the mission's list, so he must not be left in
    // that list.
    gSit.removeActor(hero);
}

TEST_F(Inventory, OlderBlocksAndNoWeaponInHand) {
    for (int version = 0; version <= 2; ++version) {
        SCOPED_TRACE(version);
        SInventoryBlockText b;
        b.version = version;
        b.battery = 10.0f;
        b.names = {{"CGun", "Gun"}};
        SWeaponFields f;
        f.carrier = "(none)";
        b.blocks = {weaponBlock("CGun", "Gun", 7, f, 1)};
        // The extra line shows where reading stopped: a load that took too much or too little
        // would not leave "after" as the next line.
        const std::string text = inventoryBlock(b) + "after\n";
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        inv->load(&in);
        // The three versions are loaded into the same inventory, so a count of 1 also shows that a
        // load replaces the items and does not add to them.
        EXPECT_EQ(inv->count, 1);
        // The battery is read from version 1 on. For version 0 it has to be at its full 100.
        EXPECT_EQ(inv->battery, version >= 1 ? 10.0f : 100.0f);
        EXPECT_EQ(inv->currentWeapon[0], nullptr);
        char rest[16];
        readStreamLine(&in, rest, sizeof rest);
        EXPECT_STREQ(rest, "after"); // exactly the block was read
    }
}

TEST_F(Inventory, MissionItemsAreClaimedThenTaken) {
    CGun* gun = make<CGun>("Gun");
    SInventoryBlockText b;
    b.names = {{"CGun", "Gun"}};
    b.weaponIndex = 0;
    b.blocks = {weaponBlock("CGun", "Gun", 7, SWeaponFields(), 1)};
    // Offers the gun as the mission's next inventory actor, so load claims this very object
    // instead of making a new one.
    gSit.hasInventoryActors = 1;
    gSit.nextInventoryActor = gun;
    loadBlock(*inv, inventoryBlock(b));
    gSit.hasInventoryActors = 0;
    EXPECT_EQ(inv->items[0], gun);
    EXPECT_EQ(inv->itemsOwnedByMission, 1);
    // Claimed is not yet taken: the inventory points at the gun while the mission still lists it.
    EXPECT_EQ(gSit.findActor("Gun"), gun);
    {
        ScopedFatalThrow scoped;
        // Setting items up before they are taken from the mission is a fatal error. The scoped
        // object turns it into an exception, and its block ends here so that the later setupItems
        // call runs under normal handling.
        EXPECT_THROW(inv->setupItems(), FatalErrorException);
    }
    inv->takeItemsFromMission();
    EXPECT_EQ(gSit.findActor("Gun"), nullptr);
    EXPECT_EQ(inv->itemsOwnedByMission, 0);
    // The same call goes through once the mission has handed its items over.
    inv->setupItems();
}

TEST_F(Inventory, MalformedBlocksAreFatal) {
    // Starts from a valid block with one gun and applies a single change, so a case fails for the
    // reason it names.
    auto block = [](auto change) {
        SInventoryBlockText b;
        b.names = {{"CGun", "Gun"}};
        b.blocks = {weaponBlock("CGun", "Gun", 7, SWeaponFields(), 1)};
        change(b);
        return inventoryBlock(b);
    };
    const struct {
        const char* what;
        std::string text;
        const char* fatal;
    } cases[] = {
        {"version 3", block([](SInventoryBlockText& b) { b.version = 3; }),
         "CInventory::load - Version 3 is not known (newest 2)"},
        {"101 items", block([](SInventoryBlockText& b) { b.countOverride = 101; }),
         "CInventory::load - Item count 101 outside 0..100"},
        {"-1 items", block([](SInventoryBlockText& b) { b.countOverride = -1; }),
         "CInventory::load - Item count -1 outside 0..100"},
        {"weapon past the count", block([](SInventoryBlockText& b) { b.weaponIndex = 1; }),
         "CInventory::load - Can't find your weapon"},
        {"weapon index on a key", block([](SInventoryBlockText& b) {
             // The index 0 lies within the count here, but the item it points to is a key and
             // cannot be the weapon in hand.
             b.names = {{"CKeyActor", "Key"}};
             b.blocks = {keyBlock("Key", 1, 1)};
             b.weaponIndex = 0;
         }),
         "CInventory::load - Can't find your weapon"},
        {"40-character class", block([](SInventoryBlockText& b) { b.names[0].first = std::string(40, 'C'); }),
         "CInventory::load - Class name too long"},
        {"32-character name", block([](SInventoryBlockText& b) { b.names[0].second = std::string(32, 'g'); }),
         "CInventory::load - Actor name too long"},
        {"cut short", block([](SInventoryBlockText&) {}).substr(0, 60), "CInventory::load - Unexpected end"},
        {"no count", "{ // Inventory\n\t// fileVersion\n\t2\n\t// itemCount\n\tmany\n",
         "CInventory::load - Can't read the item count"},
        {"battery nan", block([](SInventoryBlockText& b) { b.batteryText = "nan"; }),
         "CInventory::load - Battery strength nan outside 0..100"},
        {"battery inf", block([](SInventoryBlockText& b) { b.batteryText = "inf"; }),
         "CInventory::load - Battery strength inf outside 0..100"},
        {"battery 1e30", block([](SInventoryBlockText& b) { b.batteryText = "1e30"; }),
         "CInventory::load - Battery strength 1e+30 outside 0..100"},
        {"battery -5", block([](SInventoryBlockText& b) { b.batteryText = "-5"; }),
         "CInventory::load - Battery strength -5 outside 0..100"},
        {"battery 100.01", block([](SInventoryBlockText& b) { b.batteryText = "100.01"; }),
         "CInventory::load - Battery strength 100.01 outside 0..100"},
    };
    for (const auto& c : cases) {
        ScopedFatalThrow scoped;
        std::string fatal;
        try {
            loadBlock(*inv, c.text);
        } catch (const FatalErrorException& e) {
            fatal = e.what();
        }
        // Compares the beginning of the text, so details after the expected words do not matter.
        // If no error was raised, fatal is empty and the check fails.
        EXPECT_EQ(fatal.rfind(c.fatal, 0), 0u) << c.what << ": " << fatal;
        // The exception left load in the middle of a block, so the reader's state and the
        // ownership flag are put back before the next case uses the same inventory.
        resetPropertyIo();
        inv->itemsOwnedByMission = 0;
    }
}

TEST(InventoryDeathTest, FatalTextsEndTheProgram) {
    // The statement runs in a child process, where the fatal error is allowed to end the program.
    // No ScopedFatalThrow is used, because the exit code and the printed text are what is checked.
    EXPECT_EXIT(
        {
            CTestLever lever;
            std::strcpy(lever.name, "Lever7");
            getModel(&lever);
        },
        ::testing::ExitedWithCode(1), "getModel - Can't classify : Lever7");
}

TEST(ItemDictionary, ReadsThreeTextsALineUpToAHundred) {
    std::vector<std::vector<std::string>> entries;
    // Five more lines than the dictionary holds. Reading has to stop at 100, so the last entry
    // kept is number 99.
    for (int i = 0; i < 105; ++i)
        entries.push_back({"m" + std::to_string(i) + ".kfm", "Name " + std::to_string(i), "Text"});
    // Longer than the description field. It is cut to 255 characters, and strlen finding that
    // length shows that the text is still terminated.
    entries[3][2] = std::string(300, 'd');
    std::string text = itemListText(entries);
    SItemDictionary dictionary;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(readItemDictionary(&in, &dictionary), 100);
    EXPECT_STREQ(dictionary.entries[99].name, "Name 99");
    EXPECT_EQ(std::strlen(dictionary.entries[3].description), 255u);

    // The middle line has two texts instead of three. The count of 1 shows that the sound line
    // after it is not taken either.
    const std::string bad =
        itemListText({{"a.kfm", "A", "a"}}) + "\"b.kfm\", \"B\"\n" + itemListText({{"c", "C", "c"}});
    CInStreamMemory badIn(bad.data(), static_cast<int>(bad.size()));
    EXPECT_EQ(readItemDictionary(&badIn, &dictionary), 1);

    // 1 and 1024 are accepted, 0 and 2000 are not. Text that holds no number, or no text at all,
    // gives the standard size of 208 by 96.
    const struct {
        const char* text;
        int width, height;
    } sizes[] = {{"300,120\n", 300, 120}, {"0,96\n", 208, 96},   {"208,2000\n", 208, 96},
                 {"x\n", 208, 96},        {"1024,1\n", 1024, 1}, {"", 208, 96}};
    for (const auto& s : sizes) {
        CInStreamMemory sizeIn(s.text, static_cast<int>(std::strlen(s.text)));
        const SInventorySizes got = readInventorySizes(&sizeIn);
        EXPECT_EQ(got.width, s.width) << s.text;
        EXPECT_EQ(got.height, s.height) << s.text;
    }
}

TEST_F(Inventory, WhatScriptsEventsAndCheatsReachThroughTheHero) {
    CKeyActor plainActor;
    EXPECT_EQ(heroInventory(&plainActor), nullptr);
    EXPECT_EQ(heroInventory(hero), inv);
    EXPECT_EQ(localInventory(), inv);
    EXPECT_EQ(giveSkeletonKey(), 1);
    EXPECT_EQ(giveSkeletonKey(), 0); // one is enough
    ASSERT_EQ(inv->count, 1);
    // As a signed number -1 has all bits set, so this key shares a bit with any lock that is not
    // 0, such as 0x40000000 below.
    EXPECT_EQ(static_cast<CKeyActor*>(inv->items[0])->keyMask, -1);
    EXPECT_EQ(inv->useKey(0x40000000, 0), 1);

    inv->addItem(make<CGun>("Gun"), 0);
    inv->addItem(make<CMelee>("Axe"), 0);
    inv->owner = 1;
    inv->addItem(make<CBattery>("Spare"), 0);
    inv->owner = 0;
    // Both counts are for owner 0: the gun and the axe as weapons, the skeleton key as the one
    // item. The spare battery belongs to owner 1 and is left out.
    EXPECT_EQ(inventoryWeaponCount(inv), 2);
    EXPECT_EQ(inventoryItemCount(inv), 1);

    // Position and set differ from what the gun had, so the checks below show that both are copied
    // from the hero when it is dropped.
    hero->position = CVector(3, 4, 5);
    hero->setIndex = 2;
    CVantorActor* gun = inv->findItemByName("Gun");
    removeItemFromHero(hero, gun, 0); // dropped at the hero's feet, back in the mission
    EXPECT_EQ(gSit.findActor("Gun"), gun);
    EXPECT_EQ(gun->position, CVector(3, 4, 5));
    EXPECT_EQ(gun->setIndex, 2);
    // The axe is the one weapon left.
    EXPECT_EQ(inventoryWeaponCount(inv), 1);
}
