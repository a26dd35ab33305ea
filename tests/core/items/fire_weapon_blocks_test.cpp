// The saved blocks of the weapons of fire and light and the light cone: every version loads, saves as the
// current text, and that text loads and saves again unchanged.
#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/actor/weapon.h"
#include "core/items/light_cone.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fire_weapon_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is built from the stream's own byte count, not from a terminator, so comparing two
// results compares everything the actor wrote.
std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The version to load is kept in the actor's type, so it is shared by all actors of that class. It
// has to be set after the reset to current versions, which would otherwise overwrite it.
void loadText(CVantorActor& actor, const std::string& text, int version) {
    setLoadedVersionsToCurrent();
    *actor.getActorType()->loadedVersion = version;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
    // Puts the shared versions back, so an old version chosen here does not leak into the next
    // load.
    setLoadedVersionsToCurrent();
}

TEST(FireWeaponBlocks, EveryVersionLoadsSavesAndSavesAgainTheSame) {
    for (const auto& c : fixture::fireWeaponClasses()) {
        SActorType* type = findActorType(c.className);
        ASSERT_NE(type, nullptr) << c.className;
        EXPECT_EQ(type->currentVersion, c.newest) << c.className;
        for (int version = 1; version <= c.newest; ++version) {
            SCOPED_TRACE(std::string(c.className) + " v" + std::to_string(version));
            CVantorActor* first = createActor(c.className);
            loadText(*first, fixture::fireWeaponBlock(c.className, "Item", version), version);
            // Only weapons have the ammo fields, so the type is checked before the static_cast.
            // The 7 and 5 are expected from every version's block.
            if (isActorOfTypeHash(first, CWeapon::actorType.hash)) {
                EXPECT_EQ(static_cast<CWeapon*>(first)->ammoCount, 7);
                EXPECT_EQ(static_cast<CWeapon*>(first)->ammoType, 5);
            }
            // Saving always writes the newest layout, so the second actor loads it as c.newest
            // even when the first came from version 1. Only the newest fixture can therefore be
            // compared directly with the saved text.
            const std::string saved = saveText(*first);
            CVantorActor* second = createActor(c.className);
            loadText(*second, saved, c.newest);
            EXPECT_EQ(saveText(*second), saved);
            if (version == c.newest) EXPECT_EQ(saved, fixture::fireWeaponBlock(c.className, "Item", version));
            destroyActor(first);
            destroyActor(second);
        }
    }
}

TEST(FireWeaponBlocks, AVersionOneConeKeepsItsConstructorStateAndConditions) {
    CLightCone cone;
    loadText(cone, fixture::fireWeaponBlock("CLightCone", "Cone", 1), 1);
    // The angle and falloff are expected from the version 1 block, while the state and both event
    // names stay as constructed. The version 2 block below gives state 0 and other names, which
    // shows that those values are really read.
    EXPECT_EQ(cone.fov, 40.0f);
    EXPECT_EQ(cone.falloff, 9.0f);
    EXPECT_EQ(cone.state, 1);
    EXPECT_STREQ(cone.onEvent, "none");
    EXPECT_STREQ(cone.offEvent, "none");
    CLightCone two;
    loadText(two, fixture::fireWeaponBlock("CLightCone", "Cone", 2), 2);
    EXPECT_EQ(two.state, 0);
    EXPECT_STREQ(two.onEvent, "coneOn");
    EXPECT_STREQ(two.offEvent, "coneOff");
    EXPECT_EQ(two.position, CVector(1.0f, 2.0f, 3.0f));
}

} // namespace
