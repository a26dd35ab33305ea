// The light gun on the range: its charge by the batteries, the discharge (who is hurt: creatures named by
// class records of their own on the real character, in the light's cone and in sight), the refused and
// the held discharges, and the one-frame flash.
#include "core/base/console.h"
#include "core/camera/light_buffer.h"
#include "core/character/trigger.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/light_gun.h"
#include "core/items/pickups.h"
#include "core/light/filter.h"
#include "tests/core/items/fire_weapon_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// One thirty-second is exact in binary, so 64 steps add up to exactly 2.0 and a charge built from
// them reaches the full mark on a predictable frame.
constexpr float kStep = 1.0f / 32.0f;

// A box-man that answers as a creature of the named class (a record no registry holds).
class CDarkCreature : public CShotNPC {
  public:
    // Null until creature() fills it. Each creature owns its own record, which lets one box-man
    // class answer as several creature classes.
    std::unique_ptr<SActorType> record;
    SActorType* getActorType() const override { return record.get(); }
};

class LightGun : public FireWeaponWorld {
  protected:
    void SetUp() override {
        FireWeaponWorld::SetUp();
        ASSERT_TRUE(fixture::writeSparkFilter(tree.root()));
        // The gun's flash overwrites the global flashlight, so its settings are saved before each
        // test and put back afterwards.
        savedLight = {gFlashlightLight.on,          gFlashlightLight.flare,  gFlashlightLight.fieldOfView,
                      gFlashlightLight.farDistance, gFlashlightLight.spread, gFlashlightLight.position};
    }
    void TearDown() override {
        gFlashlightLight.on = savedLight.on, gFlashlightLight.flare = savedLight.flare;
        gFlashlightLight.fieldOfView = savedLight.fov, gFlashlightLight.farDistance = savedLight.reach;
        gFlashlightLight.position = savedLight.position;
        gFlashlightLight.setSpread(savedLight.spread);
        FireWeaponWorld::TearDown();
    }
    CDarkCreature* creature(const char* className, const CVector& at, int shootMe = 1) {
        CDarkCreature* man = boxMan<CDarkCreature>(at);
        auto* record = new SActorType{};
        std::strncpy(record->name, className, sizeof record->name - 1);
        record->parent = &CNPC::actorType;
        record->hash = hashActorTypeName(className);
        man->record.reset(record);
        man->shootMe = shootMe;
        // The lists go by class, so they are rebuilt only after the record is attached; until then
        // getActorType answers null for this man.
        gSet->buildActorClassLists();
        return man;
    }
    // The gun, drawn and full, carried by a hero standing behind it.
    CLightGun* drawnGun(CShotHero** carrierOut = nullptr) {
        CLightGun* gun = weapon<CLightGun>(20);
        CShotHero* carrier = boxMan<CShotHero>({0.0f, 0.0f, -6.0f});
        gun->pickedUp(carrier);
        gun->weaponState = 2;
        gSet->buildActorClassLists();
        if (carrierOut) *carrierOut = carrier;
        return gun;
    }
    struct {
        int on, flare;
        float fov, reach, spread;
        CVector position;
    } savedLight{};
};

TEST_F(LightGun, ChargesInTwoSecondsAloneAndFasterWithTheCarriersBatteries) {
    const struct {
        int batteries;
        float fullAfter;
    } cases[] = {{0, 2.0f}, {1, 1.875f}}; // 1 / (1/2 + 1/30)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batteries);
        CLightGun* gun = weapon<CLightGun>(20);
        CShotHero* hero = boxMan<CShotHero>({5.0f, 0.0f, -5.0f});
        if (c.batteries) {
            auto* battery = new CBattery;
            battery->rechargeTime = 30.0f;
            hero->inventories[0].addItem(battery, 0);
            gun->pickedUp(hero);
        }
        EXPECT_NEAR(gun->fullChargeTime(), c.fullAfter, 1e-5f);
        gun->charge = 0.0f;
        // Half the time gives half the charge: with the battery, 0.9375 s brings the charge from 0
        // to 1.0 of 2.0.
        gun->process(c.fullAfter * 0.5f);
        EXPECT_NEAR(gun->chargeFraction, 0.5f, 1e-5f);
        // The extra 0.0001 s pushes past full, so an uncapped charge would end a little above 2.0
        // and fail the exact comparison.
        gun->process(c.fullAfter * 0.5f + 1e-4f);
        EXPECT_EQ(gun->charge, 2.0f) << "capped";
        EXPECT_EQ(gun->chargeFraction, 1.0f);
        gun->position.x += 50.0f, hero->position.x += 50.0f;
    }
}

TEST_F(LightGun, APullShortOfFullChargeChangesNothing) {
    CLightGun* gun = drawnGun();
    CDarkCreature* shadow = creature("CShadow", {0.0f, 0.0f, 8.0f});
    // Just under the full 2.0, with a creature straight ahead, so that only the charge can be what
    // refuses the pull.
    gun->charge = 1.99f;
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(gun->charge, 1.99f);
    EXPECT_EQ(gun->ammoCount, 20);
    EXPECT_EQ(gun->flashPending, 0);
    EXPECT_TRUE(shadow->records.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(LightGun, TheDischargeHurtsTheCreaturesOfTheDarkInItsConeAndInSight) {
    // Shadows and bats take full damage whatever shootMe says. Werewolves and ghouls take a token
    // 0.1, and a werewolf with shootMe 0 takes nothing. A zombie is not hurt even with shootMe 1.
    const struct {
        const char* className;
        int shootMe;
        bool hurt;
        bool full; // full damage, else 0.1
    } cases[] = {
        {"CShadow", 1, true, true}, {"CBatCreature", 1, true, true}, {"CWerewolf", 1, true, false},
        {"CGhoul", 1, true, false}, {"CWerewolf", 0, false, false},  {"CBatCreature", 0, true, true},
        {"CShadow", 0, true, true}, {"CZombie", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.className << " shootMe " << c.shootMe);
        // Empties the set's list without destroying the actors, so the previous case's creature
        // and gun are neither hit nor in the way.
        gSet->setActors.count = 0;
        CShotHero* carrier = nullptr;
        CLightGun* gun = drawnGun(&carrier);
        CDarkCreature* dark = creature(c.className, {1.0f, 0.0f, 9.0f}, c.shootMe);
        sounds.clear();
        EXPECT_EQ(gun->fire(), 1);
        EXPECT_EQ(gun->charge, 0.0f);
        EXPECT_EQ(gun->ammoCount, 19);
        ASSERT_EQ(dark->records.size(), c.hurt ? 1u : 0u);
        if (c.hurt) {
            const SDamageInfo& r = dark->records[0];
            EXPECT_EQ(r.kind, 108);
            EXPECT_EQ(r.bloodFactor, 0.0f);
            EXPECT_EQ(r.direction.length(), 0.0f);
            EXPECT_EQ(r.attacker.get(), gun);
            EXPECT_EQ(r.attackerCarrier.get(), carrier);
            if (c.full) {
                EXPECT_GE(r.amount, 15.0f);
                EXPECT_LE(r.amount, 35.0f);
            } else {
                EXPECT_FLOAT_EQ(r.amount, 0.1f);
            }
        }
        EXPECT_EQ(sounds, std::vector<std::string>{"cre-fire.wav"});
        EXPECT_NEAR(gun->beamLength, 23.0f, 1e-3f) << "from 4 behind the muzzle (z = -3) to the wall";
        EXPECT_EQ(gSet->ray.ignoreCount, 0) << "the ray state is reset";
    }
}

TEST_F(LightGun, ACreatureOutsideTheConeIsSpared) {
    CLightGun* gun = drawnGun();
    // 7 along the light: the cone's half-width there is 7 x 18/56 = 2.25.
    CDarkCreature* aside = creature("CShadow", {5.0f, 0.0f, 8.0f});
    // Between the beam's start at z = -3 and the muzzle at z = 1: on the beam's line but behind
    // the light, so the cone leaves it out.
    CDarkCreature* behind = creature("CShadow", {0.0f, 0.0f, -2.0f});
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_TRUE(aside->records.empty());
    EXPECT_TRUE(behind->records.empty());
}

TEST_F(LightGun, BehindAWallOnlyTheCloseHitReachesACreatureNearTheCarrier) {
    for (int near = 0; near <= 1; ++near) {
        SCOPED_TRACE(near);
        gSet->setActors.count = 0;
        CShotHero* carrier = nullptr;
        CLightGun* gun = drawnGun(&carrier);
        CDarkCreature* shadow = creature("CShadow", {0.0f, 0.0f, kWallZ + 4.0f});
        // Only the carrier is moved, from behind the gun to 3 short of the creature on the far
        // side of the wall. The close hit thus depends on where the carrier stands, not on what
        // the light can see.
        carrier->position = near ? CVector(0.0f, 0.0f, kWallZ + 1.0f) : CVector(0.0f, 0.0f, -6.0f);
        EXPECT_EQ(gun->fire(), 1);
        ASSERT_EQ(shadow->records.size(), static_cast<size_t>(near));
        if (near) {
            const SDamageInfo& r = shadow->records[0];
            // The cone's hits carry kind 108; the close hit leaves the kind at its default, which
            // tells the two paths apart.
            EXPECT_EQ(r.kind, SDamageInfo{}.kind) << "a plain record";
            EXPECT_GE(r.amount, 15.0f);
            EXPECT_LE(r.amount, 35.0f);
        }
    }
}

TEST_F(LightGun, APaneShortensTheBeamButNotTheCreaturesSightAndATriggerIsTold) {
    CLightGun* gun = drawnGun();
    CRangePane* pane = place(new CRangePane({0.0f, 0.0f, 4.0f}));
    CTrigger* shot = place(new CTrigger); // a laser trigger: the only kind a laser ray meets
    shot->whoTriggers = 5;
    shot->position = CVector(0.0f, 0.0f, 6.0f);
    // The size is the full extent, so a depth of 0.5 centred on z = 6 puts the near face at 5.75,
    // where the second beam below ends.
    shot->triggerSize = CVector(2.0f, 3.0f, 0.5f);
    shot->updateOrientation();
    CDarkCreature* shadow = creature("CShadow", {0.0f, 0.0f, 9.0f});
    EXPECT_EQ(gun->fire(), 1);
    // From 4 behind the muzzle (z = -3) to the pane's face at 3.9.
    EXPECT_NEAR(gun->beamLength, 6.9f, 1e-3f);
    EXPECT_EQ(pane->shattered, 0) << "the beam does not break panes";
    // The creature is hurt though the beam ended at the pane, about 5 short of it: the beam's
    // length and the creature's sight line are decided separately.
    EXPECT_EQ(shadow->records.size(), 1u);

    // Without the pane the beam stops at the trigger's face; the creature's sight line passes it.
    gSet->setActors.count = 0;
    gun = drawnGun();
    gSet->setActors.actors[gSet->setActors.count++] = shot; // still owned by its first placing
    shadow = creature("CShadow", {0.0f, 0.0f, 9.0f});
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_NEAR(gun->beamLength, 8.75f, 1e-3f); // from z = -3 to 5.75
    EXPECT_EQ(shadow->records.size(), 1u);
}

TEST_F(LightGun, AHeroFirstOnTheBeamRefusesTheDischargeAndTheChargeComesBack) {
    CLightGun* gun = drawnGun();
    // At z = 4 the hero stands on the beam ahead of the creature at z = 9. One such hero cancels
    // the whole discharge: no round, flash, sound or damage, and the charge still reads full.
    CShotHero* hero = boxMan<CShotHero>({0.0f, 0.0f, 4.0f});
    CDarkCreature* shadow = creature("CShadow", {0.0f, 0.0f, 9.0f});
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(gun->charge, 2.0f);
    EXPECT_EQ(gun->ammoCount, 20);
    EXPECT_EQ(gun->flashPending, 0);
    EXPECT_TRUE(hero->records.empty());
    EXPECT_TRUE(shadow->records.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(gSet->ray.ignoreCount, 0);
}

TEST_F(LightGun, AHeldTriggerDischargesEveryTwoSecondsAndAlsoWithNoRoundsLeft) {
    CLightGun* gun = drawnGun();
    gun->ammoCount = 0;
    std::vector<int> frames;
    // Six seconds make frames 0 to 191. The pull at frame 0 empties the charge, the process calls
    // of frames 0 to 63 refill it by 1/32 each, and frame 64 fires again; a fourth discharge would
    // fall on frame 192, just past the end.
    for (int frame = 0; frame < 6 * 32; ++frame) {
        if (gun->fire()) frames.push_back(frame);
        gun->process(kStep);
        gun->drawLaserSight();
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 64, 128}));
    EXPECT_EQ(gun->ammoCount, 0);
}

TEST_F(LightGun, TheFlashIsDrawnAtTheNextSightAndItsFilterIsGoneAFrameLater) {
    CLightGun* gun = drawnGun();
    // Sparks and beams go into global pools; both start from empty so that the indices and counts
    // below are this flash's own.
    gFire.reset();
    gLaserBeamCount = 0;
    ASSERT_EQ(gun->fire(), 1);
    gun->process(kStep);
    EXPECT_TRUE(gFlashlightLight.on);
    EXPECT_TRUE(gFlashlightLight.flare);
    EXPECT_EQ(gFlashlightLight.fieldOfView, 56.0f);
    EXPECT_EQ(gFlashlightLight.farDistance, 32.0f);
    EXPECT_STREQ(gFlashlightLight.filterName, "spark2.raw");
    EXPECT_NEAR((gFlashlightLight.position - gun->localToWorld(gun->getMuzzlePoint())).length(), 0.0f, 1e-4f);

    gun->drawLaserSight();
    ASSERT_EQ(gLaserBeamCount, 10);
    const float widest = std::atan(18.0f / 56.0f);
    // Beam 0 is the outermost cone, atan(18/56) or about 0.311 radians; beams 1 to 9 nest inside
    // it at tenths of that angle, so beam 5 has about 0.156.
    EXPECT_NEAR(gLaserBeams[0].cone, widest, 1e-5f);
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR(gLaserBeams[i].cone, widest * 0.1f * static_cast<float>(i), 1e-5f) << i;
    EXPECT_EQ(gSparkPool.next, 64);
    // The sparks start at the muzzle, and spark i lies i/64 of the beam's length further on; the
    // last, 63, is thus one step short of the full length.
    EXPECT_NEAR(gSparkPool.records[0].position.z, gun->localToWorld(gun->getMuzzlePoint()).z, 1e-4f);
    // The beam's 23 (to the wall) in 64 steps.
    EXPECT_NEAR(gSparkPool.records[63].position.z - gSparkPool.records[0].position.z, 63.0f * 23.0f / 64.0f,
                1e-3f);
    EXPECT_EQ(gun->flashPending, 0);

    gun->process(kStep);
    EXPECT_STRNE(gFlashlightLight.filterName, "spark2.raw");
    gLaserBeamCount = 0;
    gun->drawLaserSight();
    EXPECT_LE(gLaserBeamCount, 1) << "the plain sight again";
}

TEST(LightView, BoxesInAndOutOfTheLightsPyramid) {
    CMatrix ahead;
    ahead.fromEulerAngles({0, 0, 0});
    const CVector unit(0.5f, 0.5f, 0.5f);
    // The fov works like a focal length: the half-width at depth z is z x 18 / fov, so a smaller
    // value opens wider, and fov 18 takes in the box at x = 8. Being partly inside is enough: at x
    // = 3.8 the box's near edge is 3.3, under 3.375, while at 3.9 it is 3.4, over it. Fov 0 sees
    // nothing.
    const struct {
        CVector at;
        float fov;
        bool in;
    } cases[] = {
        // At the box's far face (z = 10.5) the half-width is 10.5 x 18/56 = 3.375.
        {{0, 0, 10}, 56, true},     {{3.8f, 0, 10}, 56, true},   {{0, -3.8f, 10}, 56, true},
        {{3.9f, 0, 10}, 56, false}, {{0, -3.9f, 10}, 56, false}, {{0, 0, -2}, 56, false},
        {{8, 0, 10}, 18, true},     {{0, 0, 10}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z << " fov " << c.fov);
        EXPECT_EQ(isBoxInLightView({0, 0, 0}, ahead, c.fov, c.at, {0, 0, 0}, unit * -1.0f, unit), c.in);
    }
}

} // namespace
