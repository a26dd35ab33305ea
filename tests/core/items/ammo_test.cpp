// Ammunition and bags: the model each weapon class's ammunition shows, the sparkle's timing, a revolver
// round taken from any ammunition, and a bag's opening and contents.
#include "core/actor/inventory.h"
#include "core/items/ammo.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/particle/simple_particle_system.h"
#include "tests/core/items/items_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/gun_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks ammunition and bags in a world whose gun models lie in a temporary tree. Ammunition picks
// its model from its weapon class and type, throws sparkles into the shared particle system as it
// is processed, and gives up rounds to a hero who carries a revolver; a bag opens and hands its
// item or its ammunition to an inventory. The particles and the loaded models outlive a single
// test, so they are cleared around each one. Actors made with add belong to the world, so a test
// takes them out of an inventory before it ends.
class Ammunition : public ItemsWorld {
  protected:
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        clearParticles();
    }
    void TearDown() override {
        clearParticles();
        ItemsWorld::TearDown();
        // Models read from this test's tree must not be found by the next test, which has a tree
        // of its own.
        flushKeyFramedModels();
    }
    static void clearParticles() {
        for (int i = 0; i < gParticleSystem.capacity; ++i)
            gParticleSystem.particles[i] = SSimpleParticle();
        // With the slot back at 0, the first sparkle of a test lands in particles[0], where the
        // sparkle test looks for it.
        gParticleSystem.nextSlot = 0;
    }
};

TEST_F(Ammunition, EachWeaponClassShowsItsOwnAmmunitionByExactName) {
    // Indexed by ammoType; types 0, 5, 6 and 9 share the plain bullets.
    const char* revolver[10] = {"bullets6_1.kfm",    "holybullet.kfm", "woodbullet.kfm", "silverbullet.kfm",
                                "goldbullet.kfm",    "bullets6_1.kfm", "bullets6_1.kfm", "lithiumbullet.kfm",
                                "mercurybullet.kfm", "bullets6_1.kfm"};
    for (int type = 0; type <= 9; ++type) {
        CAmmo ammo;
        // The type is set first because setWeaponClass picks the model from it.
        ammo.ammoType = type;
        ammo.setWeaponClass("CGun");
        EXPECT_STREQ(ammo.model.getModelName(), revolver[type]) << type;
        EXPECT_NE(ammo.model.modelPtr, nullptr) << "bound at once";
    }
    // The type matters for the crossbow too: 1 is the holy stake and 5 the plain one. The last two
    // rows match no class, the first of them only because of its lower case.
    const struct {
        const char* weaponClass;
        int type;
        const char* model; // null: the model it had
    } cases[] = {
        {"CShotgun", 0, "shell.kfm"},
        {"CCrossbow", 1, "holystake.kfm"},
        {"CCrossbow", 5, "stake.kfm"},
        {"CDynamite", 0, "dynamitebundle.kfm"},
        {"CTommyGun", 0, "tommybullet.kfm"},
        {"CFlameThrower", 0, "fgunammo.kfm"},
        {"CElephantGun", 0, "eleshell.kfm"},
        {"CLightGun", 0, "batterylarge.kfm"},
        {"cgun", 1, nullptr},
        {"CSimpleCross", 0, nullptr},
    };
    for (const auto& c : cases) {
        CAmmo ammo;
        // A model the table never expects from a known class, so one left alone can be told from
        // one that was set.
        ammo.model.setModelName("question.kfm");
        ammo.ammoType = c.type;
        ammo.setWeaponClass(c.weaponClass);
        // The class name is stored even when it brings no model.
        EXPECT_STREQ(ammo.weaponClassName, c.weaponClass);
        EXPECT_STREQ(ammo.model.getModelName(), c.model ? c.model : "question.kfm") << c.weaponClass;
    }
    CAmmo ammo;
    const std::string longName(100, 'X');
    // The name of 100 letters is cut to the field's size less one, which leaves room for the
    // closing zero.
    ammo.setWeaponClass(longName.c_str());
    EXPECT_EQ(std::string(ammo.weaponClassName), longName.substr(0, kWeaponClassNameSize - 1));
    ammo.setWeaponClass(ammo.weaponClassName); // its own field: kept as it is
    EXPECT_EQ(std::string(ammo.weaponClassName), longName.substr(0, kWeaponClassNameSize - 1));
}

TEST_F(Ammunition, ASparkleAfterAQuarterSecondThenEveryTenth) {
    CAmmo* ammo = add<CAmmo>("Bullets", {1.0f, 0.0f, 2.0f});
    ammo->setup();
    std::vector<int> frames;
    for (int frame = 1; frame <= 10; ++frame) {
        // A new sparkle moves nextSlot on, so a change across process() marks the frame that made
        // one.
        const int before = gParticleSystem.nextSlot;
        ammo->process(0.05f);
        if (gParticleSystem.nextSlot != before) frames.push_back(frame);
    }
    // Frames last 0.05 s: the first sparkle comes at 5 x 0.05 = 0.25 s, and then one every second
    // frame. The next would be in frame 11, after the loop.
    EXPECT_EQ(frames, (std::vector<int>{5, 7, 9})) << "at 0.25, 0.35 and 0.45 s";
    const SSimpleParticle& p = gParticleSystem.particles[0];
    EXPECT_FLOAT_EQ(p.life, 0.5f);
    EXPECT_FLOAT_EQ(p.startSize, 0.2f);
    // The three colours add up to 3.
    EXPECT_EQ(p.red + p.green + p.blue, 3.0f);
    const CBoundingBox3D box = ammo->getLocalBox();
    // The sparkle is measured from the middle of the ammunition's box, not from its position. Only
    // the distance of 0.25 is checked, not the direction.
    const CVector centre = ammo->position + (box.min + box.max) * 0.5f;
    EXPECT_NEAR((p.position - centre).length(), 0.25f, 1e-4);
}

TEST_F(Ammunition, ARevolverRoundComesFromAnyAmmunitionWhileARevolverIsCarried) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CAmmo* shells = add<CAmmo>("Shells", {0, 0, 0});
    // Shotgun shells on purpose: the ammunition's own class does not matter, only whether the
    // taker carries a revolver.
    shells->setWeaponClass("CShotgun");
    shells->ammoCount = 2;
    EXPECT_EQ(shells->takeRoundForGun(hero), 0) << "no revolver";
    CGun* gun = add<CGun>("Gun", {0, 0, 0});
    hero->inventories[0].addItem(gun, 0);
    EXPECT_EQ(shells->takeRoundForGun(hero), 1);
    EXPECT_EQ(shells->takeRoundForGun(hero), 1);
    // The two rounds are gone, and a further call must not take the count below 0.
    EXPECT_EQ(shells->takeRoundForGun(hero), 0) << "none left";
    EXPECT_EQ(shells->ammoCount, 0);
    // Without a taker the answer is 0 and nobody is looked into.
    EXPECT_EQ(shells->takeRoundForGun(nullptr), 0);
    hero->inventories[0].removeItem(gun, 0); // the world deletes it
}

class Bags : public Ammunition {
  protected:
    // The sound's name is filled in before setup(), and the bag records its sounds instead of only
    // playing them. Left as it is made here, a bag holds a count of 20, which the full inventory
    // test relies on.
    CSoundRecording<CAmmoBox>* bag(const char* sound = "zip.wav") {
        auto* b = add<CSoundRecording<CAmmoBox>>("Bag", {0, 0, 0});
        std::snprintf(b->openSound, sizeof b->openSound, "%s", sound);
        b->setup();
        return b;
    }
};

TEST_F(Bags, TheOpenSoundPlaysOncePerSetUpAndEveryCallIsPrinted) {
    auto* b = bag();
    b->setOpenPct(0.25f);
    b->setOpenPct(0.5f);
    // Two calls, one sound: the first opening uses it up until the next setup().
    EXPECT_EQ(b->sounds, std::vector<std::string>{"zip.wav"});
    EXPECT_EQ(b->openPct, 0.5f);
    EXPECT_TRUE(consoleShows("Open pct : 0.250000\nOpen pct : 0.500000\n"));
    // setup() arms the sound again, so the next opening is the second sound recorded.
    b->setup(); // the mission loaded again
    b->setOpenPct(0.75f);
    EXPECT_EQ(b->sounds.size(), 2u);
    auto* quiet = bag("");
    quiet->setOpenPct(0.1f);
    EXPECT_TRUE(quiet->sounds.empty());
    // The opening counts as played even though no sound was recorded.
    EXPECT_EQ(quiet->openSoundPlayed, 1);
}

TEST_F(Bags, OnlyAHeroIsOfferedABagThatHoldsACount) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CBoxProp* prop = add<CBoxProp>("Prop", {0, 0, 0});
    auto* b = bag();
    // The fresh bag still has its count; the prop is refused the same bag for not being a hero.
    EXPECT_EQ(b->canBePickedUpBy(hero), 1);
    EXPECT_EQ(b->canBePickedUpBy(prop), 0);
    b->item = add<CHealthItem>("Tonic", {0, 0, 0});
    // Only the count decides the offer, so at 0 the bag is refused even with the tonic inside.
    b->ammoCount = 0;
    EXPECT_EQ(b->canBePickedUpBy(hero), 0) << "an item alone is never offered";
    // Collision follows hasCollision alone: none as the bag is made, a box once it is 1.
    EXPECT_EQ(b->getCollisionInfo(nullptr), eCollisionNone);
    b->hasCollision = 1;
    EXPECT_EQ(b->getCollisionInfo(nullptr), eCollisionBox);
}

TEST_F(Bags, TheItemGoesInsteadOfTheAmmunitionAndTakesTheCountWithIt) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    auto* b = bag();
    CHealthItem* tonic = add<CHealthItem>("Tonic", {0, 0, 0});
    b->item = tonic;
    EXPECT_EQ(b->giveContents(&hero->inventories[0]), 1);
    // One entry, the tonic: no ammunition was made beside it, although the bag still had its
    // count.
    EXPECT_EQ(hero->inventories[0].count, 1);
    EXPECT_EQ(hero->inventories[0].items[0], tonic);
    EXPECT_EQ(b->item.get(), nullptr);
    // The count is cleared with the item, so the ammunition is not left over for a second call.
    EXPECT_EQ(b->ammoCount, 0);
    EXPECT_EQ(b->giveContents(&hero->inventories[0]), 0) << "emptied";
    hero->inventories[0].removeItem(tonic, 0); // the world deletes it
}

TEST_F(Bags, AmmunitionOfTheBagsCountAndTypeGoesIntoTheInventory) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    auto* b = bag();
    b->ammoType = 2;
    b->ammoCount = 20;
    EXPECT_EQ(b->giveContents(&hero->inventories[0]), 1);
    ASSERT_EQ(hero->inventories[0].count, 1);
    auto* ammo = static_cast<CAmmo*>(hero->inventories[0].items[0]);
    // The cast above checks nothing, so the type is confirmed here before any ammunition field is
    // read.
    ASSERT_TRUE(isActorOfTypeHash(ammo, CAmmo::actorType.hash));
    EXPECT_STREQ(ammo->name, "Some_ammo");
    EXPECT_EQ(ammo->ammoCount, 20);
    EXPECT_EQ(ammo->ammoType, 2);
    EXPECT_STREQ(ammo->model.getModelName(), "woodbullet.kfm") << "the model follows the type";
    EXPECT_EQ(b->ammoCount, 0);
    // The bag made this ammunition itself and the test did not add it to the world, so it is not
    // taken out singly like the tonic.
    hero->inventories[0].clear();
}

TEST_F(Bags, AFullInventoryLeavesTheBagAsItWas) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CInventory& inventory = hero->inventories[0];
    std::vector<CKeyActor*> keys;
    // Fills every place, so the bag has nowhere to put its contents.
    for (int i = 0; i < kMaxInventoryItems; ++i) {
        keys.push_back(new CKeyActor);
        inventory.addItem(keys.back(), 0);
    }
    auto* b = bag();
    EXPECT_EQ(b->giveContents(&inventory), 0);
    EXPECT_EQ(b->ammoCount, 20) << "refused ammunition is destroyed, the count stays";
    CHealthItem* tonic = add<CHealthItem>("Tonic", {0, 0, 0});
    b->item = tonic;
    EXPECT_EQ(b->giveContents(&inventory), 0);
    // A refused item stays in the bag together with the count, so the bag can be tried again
    // later.
    EXPECT_EQ(b->item.get(), tonic);
    EXPECT_EQ(b->ammoCount, 20);
    inventory.clear();
}

TEST_F(Bags, TheFrameFollowsTheOpeningClampedIntoTheModelsFrames) {
    auto* b = bag();
    const float inf = std::numeric_limits<float>::infinity();
    // The bag's model runs from frame 0 to 4, so the frame is four times the opening: 0.5 gives 2.
    // An opening of 3 would give 12 and is held at 4, and -0.5 would give -2 and is held at 0. NaN
    // has no order against other numbers and must still end at frame 0.
    const struct {
        float open, frame;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 2.0f},          {1.0f, 4.0f}, {-0.5f, 0.0f},
                 {3.0f, 4.0f}, {std::nanf(""), 0.0f}, {inf, 4.0f},  {-inf, 0.0f}};
    for (const auto& c : cases) {
        // The field is written directly, so the sound and the printing of setOpenPct stay out of
        // this test.
        b->openPct = c.open;
        EXPECT_EQ(b->openFrame(), c.frame) << c.open;
    }
}

TEST_F(Bags, AFreedItemLeavesTheBag) {
    auto* b = bag();
    CHealthItem* tonic = add<CHealthItem>("Tonic", {0, 0, 0});
    b->item = tonic;
    // The bag only refers to its item. Once the actor is gone the link must read null, or
    // giveContents would hand on a dead pointer.
    forget(tonic);
    EXPECT_EQ(b->item.get(), nullptr);
}

} // namespace
