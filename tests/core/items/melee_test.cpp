// The melee weapons: their damage records through the actor services' strike, the impact sounds, who may
// pick them up, their blocks at every version, and the two ways they refuse to be fired.
#include "core/items/cross.h"
#include "core/items/door.h"
#include "core/items/melee.h"
#include "tests/core/items/melee_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Melee : public MeleeWorld {};

// One weapon class and what its damage record must hold: lo and hi bound the amount, and sever is
// compared with the record's factor. Equal bounds, as for the shovel, mean a fixed amount.
struct SRecordCase {
    const char* className;
    float lo, hi;
    float sever;
    int effect;
};

} // namespace

TEST_F(Melee, AStrikeFillsTheRecordOfEachClass) {
    const SRecordCase cases[] = {{"CMelee", 10.0f, 15.0f, 0.5f, 0},
                                 {"CMeleeAxe", 25.0f, 50.0f, 0.0f, 0},
                                 {"CSimpleCross", 5.0f, 10.0f, 0.0f, 0},
                                 {"CCross", 25.0f, 50.0f, 0.9f, 0},
                                 {"CShovel", 5.0f, 5.0f, 0.2f, 0}};
    CShotNPC* victim = boxMan<CShotNPC>({0, 0, 3.5f});
    CShotNPC* holder = boxMan<CShotNPC>({30, 0, -30});
    for (const SRecordCase& c : cases) {
        SCOPED_TRACE(c.className);
        CWeapon* weapon = static_cast<CWeapon*>(place(createActor(c.className)));
        std::snprintf(weapon->name, sizeof weapon->name, "%s", "Blade");
        // Setup comes before the placing, which reads the length of the blade from the weapon's
        // local box.
        weapon->setup();
        // The near tip (1 short of the blade's end) at the box-man's middle.
        weapon->position = CVector(0, 1.2f, 4.5f - weapon->getLocalBox().max.z);
        weapon->updateOrientation();
        weapon->pickedUp(holder);
        gSet->buildCollisionActorList();
        victim->records.clear();
        victim->hitPoints = 1000.0f;
        for (int strike : {1, 2})
            weapon->dealDamage(strike);
        ASSERT_FALSE(victim->records.empty()) << "the near tip is inside the box-man";
        for (const SDamageInfo& r : victim->records) {
            EXPECT_GE(r.amount, c.lo);
            EXPECT_LE(r.amount, c.hi);
            EXPECT_EQ(r.kind, 103);
            EXPECT_FLOAT_EQ(r.factor, c.sever);
            EXPECT_EQ(r.effect, c.effect);
            EXPECT_FLOAT_EQ(r.bloodFactor, 0.4f);
            EXPECT_EQ(r.attacker.get(), weapon);
            EXPECT_EQ(r.attackerCarrier.get(), holder);
        }
        EXPECT_TRUE(holder->records.empty()) << "the carrier is never struck";
        // Takes the weapon from the holder and sinks it 100 below the range, so the next one
        // strikes alone.
        weapon->dropped(nullptr);
        weapon->position = CVector(0, -100, 0);
    }
    // The effect is the melee "ammoType", not the weapon base's.
    CMelee* burning = held<CMelee>({0, 1.2f, 0});
    // Two different values, so that reading the wrong field would show as 3 instead of 5.
    burning->ammoType = 3;
    burning->meleeAmmoType = 5;
    SDamageInfo record;
    burning->getDamageInfo(1, &record, victim);
    EXPECT_EQ(record.effect, 5);
}

TEST_F(Melee, EachHitIsAnsweredWithItsSound) {
    CShotNPC* man = boxMan<CShotNPC>({0, 0, 3.5f});
    CDoor* door = place(new CDoor);
    const struct {
        const char* className;
        const char *thrust, *swing, *other;
    } cases[] = {
        {"CMelee", "swordimpactflesh0?.wav", "swordimpactflesh0?.wav", "swordimpactrock0?.wav"},
        {"CMeleeAxe", "axeimpactflesh0?.wav", "axeimpactflesh0?.wav", "axeimpactwood0?.wav"},
        {"CSimpleCross", "shovel?.wav", "shvl-f?.wav", "shvl-s?.wav"},
        {"CCross", "shovel?.wav", "shvl-f?.wav", "shvl-s?.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        CMelee* weapon = static_cast<CMelee*>(place(createActor(c.className)));
        SDamageInfo record;
        sounds.clear();
        // Kind 1 answers a character with the thrust sound, kinds 2 and 3 with the swing sound.
        // The last two calls, on the door and on null, give one sound between them, so five calls
        // leave four entries.
        weapon->damageDealt(1, &record, man);
        weapon->damageDealt(2, &record, man);
        weapon->damageDealt(3, &record, man);
        weapon->damageDealt(1, &record, door);
        weapon->damageDealt(1, &record, nullptr);
        EXPECT_EQ(sounds, (std::vector<std::string>{c.thrust, c.swing, c.swing, c.other}));
    }
    // The shovel answers no hit.
    CShovel* shovel = place(new CShovel);
    SDamageInfo record;
    sounds.clear();
    shovel->damageDealt(1, &record, man);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Melee, HeroesTakeItIntoTheInventoryUnlessItIsHandOnly) {
    CShotHero* hero = boxMan<CShotHero>({0, 0, 5});
    CShotNPC* npc = boxMan<CShotNPC>({0, 0, -5});
    CMelee* sword = held<CMelee>({0, 0, 0});
    EXPECT_EQ(sword->canBePickedUpBy(hero), 2);
    EXPECT_EQ(sword->canBePickedUpBy(npc), 3);
    // The flag alone turns the hero's answer from 2, into the inventory, to 3, the hand-only
    // answer the other character gets from the start.
    sword->canGoInInventory = 0;
    EXPECT_EQ(sword->canBePickedUpBy(hero), 3);
    EXPECT_EQ(sword->classifyShape(), 3);
    sword->allowedAttackTypes = 1;
    EXPECT_EQ(sword->classifyShape(), 1);
}

TEST_F(Melee, BlocksReadTheRowsOfTheirVersion) {
    // Version 2: the attack kinds only; the strengths keep their constructor values.
    CMelee v2;
    // Rows absent from the older block leave their fields as constructed, so both halves are
    // checked: what was read and what was left.
    loadBlock(v2, fixture::meleeItemBlock("CMelee", "Sword", 2), 2);
    EXPECT_EQ(v2.allowedAttackTypes, 1);
    EXPECT_EQ(v2.strengthLo, 10.0f);
    EXPECT_EQ(v2.strengthHi, 15.0f);
    EXPECT_EQ(v2.dismemberProb, 0.5f);
    // This field belongs to the weapon base, whose rows loadBlock reads at their newest version,
    // so it is loaded even here.
    EXPECT_EQ(v2.ammoType, 4);
    EXPECT_EQ(v2.meleeAmmoType, 0);
    // Version 7: both "ammoType" lines, each into its own field.
    CMelee v7;
    // The block's values differ from the constructor's (11 against 10, 0.25 against 0.5), so a row
    // that was skipped would show.
    loadBlock(v7, fixture::meleeItemBlock("CMelee", "Sword", 7), 7);
    EXPECT_EQ(v7.ammoType, 4);
    EXPECT_EQ(v7.meleeAmmoType, 5);
    EXPECT_EQ(v7.strengthLo, 11.0f);
    EXPECT_EQ(v7.strengthHi, 12.5f);
    EXPECT_EQ(v7.canAttachLight, 1);
    EXPECT_EQ(v7.dismemberProb, 0.25f);
    EXPECT_EQ(v7.canGoInInventory, 0);
    EXPECT_STREQ(v7.thrustHitCharacterSound, "thrust0?.wav");
    EXPECT_STREQ(v7.swingHitCharacterSound, "swing0?.wav");
    EXPECT_STREQ(v7.hitOtherSound, "other0?.wav");
    // The subclasses read CMelee's rows at CMelee's version.
    CMeleeAxe axe;
    // Version 1 applies to the axe's own class only; CMelee stays at its newest, so its later
    // rows, such as the second ammoType, are still read.
    loadBlock(axe, fixture::meleeItemBlock("CMeleeAxe", "Axe", 1), 1);
    EXPECT_EQ(axe.meleeAmmoType, 5);
    EXPECT_STREQ(axe.hitOtherSound, "other0?.wav");
}

TEST_F(Melee, ConstructorValuesFollowTheClassTable) {
    // The shovel is a CWeapon but not a CMelee, so the cast below sends it to the other branch and
    // its zeros for lo, hi and sever are not compared.
    const struct {
        const char* className;
        const char* model;
        int kind;
        float lo, hi, sever;
        int canAttachLight, ammoType;
    } cases[] = {{"CMelee", "melee.kfm", 6, 10, 15, 0.5f, 0, 0},
                 {"CMeleeAxe", "ax2.kfm", 8, 25, 50, 0, 0, 0},
                 {"CSimpleCross", "cross1.kfm", 13, 5, 10, 0, 0, 0},
                 {"CShovel", "shoveit.kfm", 7, 0, 0, 0, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        CWeapon* w = static_cast<CWeapon*>(place(createActor(c.className)));
        EXPECT_STREQ(w->model.modelName, c.model);
        EXPECT_EQ(w->weaponKind, c.kind);
        EXPECT_EQ(w->laserRange, 5.0f);
        EXPECT_EQ(w->piercing, 0);
        EXPECT_EQ(w->autoFire, 0);
        EXPECT_EQ(w->ammoCount, 0);
        EXPECT_EQ(w->canAttachLight, c.canAttachLight);
        EXPECT_EQ(w->ammoType, c.ammoType);
        EXPECT_EQ(w->mass, 5.0f);
        if (CMelee* m = dynamic_cast<CMelee*>(w)) {
            EXPECT_EQ(m->strengthLo, c.lo);
            EXPECT_EQ(m->strengthHi, c.hi);
            EXPECT_EQ(m->dismemberProb, c.sever);
            EXPECT_EQ(m->canGoInInventory, 1);
        } else {
            // The shot damage is sampled 20 times, since a single value inside 10 to 15 would
            // prove little. It is separate from the shovel's strike, which deals a fixed 5.
            for (int i = 0; i < 20; ++i) {
                const float damage = w->getShotDamage();
                EXPECT_GE(damage, 10.0f);
                EXPECT_LE(damage, 15.0f);
            }
        }
    }
}

TEST_F(Melee, EveryBlockAtEveryVersionReadsAndWritesBackTheSame) {
    for (const auto& c : fixture::meleeItemClasses()) {
        // Passes over fixture classes that have no registered actor type, as there is no class to
        // create for them.
        if (!findActorType(c.className)) continue;
        for (int version = 1; version <= c.newest; ++version) {
            SCOPED_TRACE(std::string(c.className) + " v" + std::to_string(version));
            CVantorActor* first = createActor(c.className);
            loadBlock(*first, fixture::meleeItemBlock(c.className, "Item", version), version);
            EXPECT_EQ(static_cast<CWeapon*>(first)->ammoCount, 17);
            // Saving writes the newest format whatever version was read, so the text is read back
            // at the newest version. The second save must match the first, or a field was lost or
            // changed on the way.
            const std::string saved = savedBlock(*first);
            CVantorActor* second = createActor(c.className);
            loadBlock(*second, saved, c.newest);
            EXPECT_EQ(savedBlock(*second), saved);
            // Only the newest block is compared with its source word for word; an older one lacks
            // rows that saving adds.
            if (version == c.newest) EXPECT_EQ(saved, fixture::meleeItemBlock(c.className, "Item", version));
            destroyActor(first);
            destroyActor(second);
        }
    }
}

TEST_F(Melee, FiringASwordIsFatalAndAShovelOnlyWarns) {
    CMelee* sword = held<CMelee>({0, 0, 0});
    // Catches the fatal message inside this process, while the exit check below runs the call in a
    // child process, so the test can go on to the shovel.
    EXPECT_NE(fatalTextOf([&] { sword->fire(); }).find("CMelee::fire - should never be called..."),
              std::string::npos);
    EXPECT_EXIT(sword->fire(), ::testing::ExitedWithCode(1), "CMelee::fire - should never be called");
    CShovel* shovel = held<CShovel>({0, 0, 0});
    std::snprintf(shovel->name, sizeof shovel->name, "%s", "Spade");
    gConsole->clear();
    EXPECT_EQ(shovel->fire(), 0);
    EXPECT_TRUE(consoleShows("Warning: called fire() for melee weapon Spade\n"));
    EXPECT_EQ(shovel->ammoCount, 0);
}
