// The small pick-ups: using health, the key's pulsing light, the battery's carrier, who may take them and
// what they block; and every gun, ammunition and pick-up block at each version read, written and read back.
#include "core/actor/property_io.h"
#include "core/actor/weapon.h"
#include "core/items/ammo.h"
#include "core/items/pickups.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/gun_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Every test here starts with no point lights and no sun, so the only light is what the tested
// items add themselves. The lights and the sun are globals that outlive a test, hence the copies
// kept to restore them.
class PickUps : public ItemsWorld {
  protected:
    CTempTree tree;
    SSetLights savedLights;
    // Read when the fixture is constructed, which is before SetUp darkens the sun, so these hold
    // the earlier values. gSet must already exist by then.
    CVector savedSunDirection = gSet->sunDirection;
    float savedSunIntensity = gSet->sunIntensity;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        savedLights = gSetLights;
        // The key's light is later expected at index 0 with a count of 1, which holds only if the
        // list starts empty.
        gSetLights.pointCount = 0;
        // No sun: a set loaded by an earlier test leaves its own, which lights a model's far side.
        gSet->setSunlight(0, 0, 0, 0.0f);
    }
    void TearDown() override {
        gSet->setSunlight(savedSunDirection.x, savedSunDirection.y, savedSunDirection.z, savedSunIntensity);
        // Putting the old list back also drops the pointers to lights inside this test's keys,
        // before the base class tears its world down.
        gSetLights = savedLights;
        ItemsWorld::TearDown();
        flushKeyFramedModels();
    }
};

TEST_F(PickUps, HealthIsGivenUpToAHundredOneUseAtATime) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    // The answer is the number of uses left. With one use, 90 + 50 is capped at 100 and 0 are
    // left; with two, 20 + 50 gives 70 and 1 is left. A count of 0 or -1 heals nothing and comes
    // back as it was.
    const struct {
        int uses;
        float before, restored;
        int answer;
        float after;
    } cases[] = {{1, 90.0f, 50.0f, 0, 100.0f},
                 {2, 20.0f, 50.0f, 1, 70.0f},
                 {0, 20.0f, 50.0f, 0, 20.0f},
                 {-1, 20.0f, 50.0f, -1, 20.0f}};
    for (const auto& c : cases) {
        CHealthItem item;
        item.useCount = c.uses;
        item.hpRestored = c.restored;
        hero->hitPoints = c.before;
        EXPECT_EQ(item.use(hero), c.answer) << c.uses;
        EXPECT_EQ(hero->hitPoints, c.after) << c.uses;
        EXPECT_EQ(item.useCount, c.uses > 0 ? c.uses - 1 : c.uses);
    }
    CHealthItem three;
    three.useCount = 3;
    hero->hitPoints = 0.0f;
    EXPECT_EQ(three.use(hero), 2);
    EXPECT_EQ(three.use(hero), 1);
    EXPECT_EQ(three.use(hero), 0);
    // The last good use and a use of an empty item both answer 0, so the answer alone does not
    // tell whether any health was given.
    EXPECT_EQ(three.use(hero), 0) << "used up";
}

TEST_F(PickUps, HealthSparklesRedAndDrifting) {
    CHealthItem* item = add<CHealthItem>("Tonic", {0, 0, 0});
    item->setup();
    // Starting from slot 0 puts the first sparkle in particles[0], which is examined below.
    gParticleSystem.nextSlot = 0;
    std::vector<int> frames;
    for (int frame = 1; frame <= 10; ++frame) {
        const int before = gParticleSystem.nextSlot;
        item->process(0.05f);
        // A moved slot index is the sign that this step emitted a particle. Steps of 0.05 s with
        // sparkles at steps 5 and 9 put them 0.2 s apart.
        if (gParticleSystem.nextSlot != before) frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{5, 9})) << "at 0.25 and 0.45 s";
    const SSimpleParticle& p = gParticleSystem.particles[0];
    EXPECT_EQ(p.red, 1.0f);
    EXPECT_EQ(p.green + p.blue, 0.0f);
    EXPECT_EQ(p.acceleration, CVector(0, 1, 0));
    EXPECT_EQ(p.life, 1.0f);
    gParticleSystem.nextSlot = 0;
}

TEST_F(PickUps, TheKeysLightPulsesOnceEveryTwoSeconds) {
    CKeyActor* key = add<CKeyActor>("Key", {4.0f, 1.0f, 2.0f});
    key->process(0.25f);
    // The sum is 5792.6 + 16384 = 22176.6, cut to a whole number. The byte matches that divided by
    // 1024 and cut again: 21.66 gives 21, and 10591 below gives 10.
    EXPECT_EQ(key->glowLight.intensity, 22176); // sin(pi/4) x 8192 + 16384
    EXPECT_EQ(key->glowLight.intensityByte, 21);
    EXPECT_EQ(key->glowLight.radius, 1.0f);
    EXPECT_EQ(key->glowLight.position, key->position);
    ASSERT_EQ(gSetLights.pointCount, 1);
    // The list points at the light inside the actor, so the entry is good only while the key
    // lives.
    EXPECT_EQ(gSetLights.point[0], &key->glowLight);
    key->process(1.0f);
    EXPECT_EQ(key->glowLight.intensity, 10591); // sin(5 pi/4) x 8192 + 16384
    EXPECT_EQ(key->glowLight.intensityByte, 10);
    // Forty steps of 0.05 s cover one whole two-second pulse, so both extremes, 16384 minus and
    // plus 8192, are approached.
    for (int i = 0; i < 40; ++i) {
        key->process(0.05f);
        EXPECT_GE(key->glowLight.intensity, 8192);
        EXPECT_LE(key->glowLight.intensity, 24576);
    }
}

// At its brightest (0.5 s, intensity 24576) the key's light reaches a model beside it: a vertex d units
// away gets (1 - d^2) x 24576 without a normal, that times the cosine with a normal turned toward the key,
// and nothing with the normal turned away or a unit or more off.
TEST_F(PickUps, TheKeysLightReachesTheVerticesOfAModelBesideIt) {
    CKeyActor* key = add<CKeyActor>("Key", {4.0f, 1.0f, 2.0f});
    key->process(0.5f);
    ASSERT_EQ(key->glowLight.intensity, 24576);
    const CVector origin(4.5f, 1.0f, 2.0f), angles(0, 0, 0), boxMin(-0.1f, -0.1f, -0.1f),
        boxMax(0.1f, 0.1f, 0.1f);
    // The lights are chosen for the model's box, here x 4.4 to 4.6, whose near side is 0.4 from
    // the key and so inside the light's radius of 1.
    gSet->setLightingFrame(&origin, &angles, &boxMin, &boxMax, nullptr);
    // Normals are fixed point with 65536 as 1. The vertices lie on the +x side of the key, so a
    // normal toward it points to -x.
    const int32_t towardKey[3] = {-65536, 0, 0}, awayFromKey[3] = {65536, 0, 0};
    const struct {
        float x;
        const int32_t* normal;
        int32_t expected;
    } cases[] = {
        {4.5f, nullptr, 18432},   // 0.75 x 24576
        {4.25f, nullptr, 23040},  // 0.9375 x 24576
        {4.5f, towardKey, 18432}, // facing the key: the cosine is 1
        {4.5f, awayFromKey, 0},   // turned away
        {5.0f, nullptr, 0},       // at the radius
        {4.0f, nullptr, 24576},   // at the key itself
    };
    for (const auto& c : cases) {
        // Points are in 256ths of a unit: x 4.25 becomes 1088, and 256 and 512 are the key's own y
        // and z, so the distance is along x alone.
        const int32_t point[3] = {static_cast<int32_t>(c.x * 256.0f), 256, 512};
        EXPECT_NEAR(gSet->sumLightAtPoint(point, c.normal), c.expected, 1) << c.x;
    }
    // A model whose box stays more than a unit from the key does not select its light at all.
    const CVector far(5.5f, 1.0f, 2.0f);
    // This box spans x 5.4 to 5.6, at least 1.4 from the key.
    gSet->setLightingFrame(&far, &angles, &boxMin, &boxMax, nullptr);
    const int32_t beside[3] = {5 * 256 + 128, 256, 512};
    EXPECT_EQ(gSet->sumLightAtPoint(beside, nullptr), 0);
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(PickUps, HeroesTakeThemOnlyMasksAndGogglesBlock) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CBoxProp* prop = add<CBoxProp>("Prop", {0, 0, 0});
    const struct {
        const char* className;
        CollisionType collision;
    } cases[] = {{"CHealthItem", eCollisionNone}, {"CKeyActor", eCollisionNone}, {"CBattery", eCollisionNone},
                 {"CGasMask", eCollisionBox},     {"CGoggles", eCollisionBox},   {"CAmmo", eCollisionNone}};
    for (const auto& c : cases) {
        CVantorActor* item = createActor(c.className);
        EXPECT_EQ(item->canBePickedUpBy(hero), 2) << c.className;
        EXPECT_EQ(item->canBePickedUpBy(prop), 0) << c.className;
        // A null info is passed, so these classes must answer without writing through it.
        EXPECT_EQ(item->getCollisionInfo(nullptr), c.collision) << c.className;
        destroyActor(item);
    }
}

TEST_F(PickUps, ABatteryKnowsWhoHoldsIt) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CBattery* battery = add<CBattery>("Battery", {0, 0, 0});
    battery->pickedUp(hero);
    EXPECT_EQ(battery->getCarrier(), hero);
    // Dropping clears the carrier even when no one is named as the dropper.
    battery->dropped(nullptr);
    EXPECT_EQ(battery->getCarrier(), nullptr);
    battery->pickedUp(hero);
    // Setup forgets a carrier too, so a battery set up while held no longer knows its holder.
    battery->setup();
    EXPECT_EQ(battery->getCarrier(), nullptr);
}

// The length comes from the stream's own count, so the bytes need no terminator.
std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The version to read is not an argument of load but a value shared by all actors of the class.
// Everything is first set to current, then only the actor's own type is put back to the wanted
// version, so other types still read as current. The final reset keeps an old version from leaking
// into later loads.
void loadText(CVantorActor& actor, const std::string& text, int version) {
    setLoadedVersionsToCurrent();
    *actor.getActorType()->loadedVersion = version;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
    setLoadedVersionsToCurrent();
}

TEST_F(PickUps, EveryBlockAtEveryVersionReadsAndWritesBackTheSame) {
    add<CHealthItem>("Tonic", {0, 0, 0}); // the bags' item
    for (const auto& c : fixture::gunItemClasses()) {
        for (int version = 1; version <= c.newest; ++version) {
            SCOPED_TRACE(std::string(c.className) + " v" + std::to_string(version));
            CVantorActor* first = createActor(c.className);
            loadText(*first, fixture::gunItemBlock(c.className, "Item", version), version);
            // Weapons are checked by their ammunition count instead of their position.
            if (!isActorOfTypeHash(first, CWeapon::actorType.hash))
                EXPECT_EQ(first->position, CVector(1.0f, 2.0f, 3.0f)) << "the base properties came first";
            else
                EXPECT_EQ(static_cast<CWeapon*>(first)->ammoCount, 17);
            const std::string saved = saveText(*first);
            EXPECT_EQ(saved.find("Old name"), std::string::npos) << "a descriptive name is not kept";
            CVantorActor* second = createActor(c.className);
            // Saving writes the newest layout whatever version was read, so the second actor must
            // load it as the newest.
            loadText(*second, saved, c.newest);
            EXPECT_EQ(saveText(*second), saved);
            // Only a block already at the newest version can match its source text exactly; older
            // ones gain fields when saved.
            if (version == c.newest) EXPECT_EQ(saved, fixture::gunItemBlock(c.className, "Item", version));
            destroyActor(first);
            destroyActor(second);
        }
    }
}

TEST_F(PickUps, BlocksFillTheFieldsTheirVersionsHold) {
    add<CHealthItem>("Tonic", {0, 0, 0});
    // Each version adds one field: the item at 2, the collision flag at 3, the opening sound at 4.
    // A field the block lacks stays 0 or empty, while class name, count and opening are read at
    // every version.
    const struct {
        int version;
        int hasItem, hasCollision;
        const char* sound;
    } bags[] = {{1, 0, 0, ""}, {2, 1, 0, ""}, {3, 1, 1, ""}, {4, 1, 1, "zip.wav"}};
    for (const auto& v : bags) {
        CAmmoBox bag;
        loadText(bag, fixture::gunItemBlock("CAmmoBox", "Bag", v.version), v.version);
        EXPECT_STREQ(bag.weaponClassName, "CTommyGun");
        EXPECT_EQ(bag.ammoCount, 50);
        EXPECT_EQ(bag.openPct, 0.25f);
        EXPECT_EQ(bag.item.get() != nullptr, v.hasItem == 1) << v.version;
        EXPECT_EQ(bag.hasCollision, v.hasCollision) << v.version;
        EXPECT_STREQ(bag.openSound, v.sound) << v.version;
    }
    // The use count, restored health and key mask are in the blocks from version 1 on, so the same
    // values are expected each time.
    for (int version = 1; version <= 3; ++version) {
        CHealthItem health;
        loadText(health, fixture::gunItemBlock("CHealthItem", "Tonic2", version), version);
        EXPECT_EQ(health.useCount, 3);
        EXPECT_EQ(health.hpRestored, 25.0f);
        CKeyActor key;
        loadText(key, fixture::gunItemBlock("CKeyActor", "Key", version), version);
        EXPECT_EQ(key.keyMask, 6);
    }
}

} // namespace
