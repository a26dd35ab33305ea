// Muzzle flashes, muzzle effects and flame-thrower flames.
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/fatal_catch.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using Flash = FireScene;

const CMatrix kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// A flash fired during the actors' pass (before the effect update) and one fired after it: each is lit
// for one render, drawn once (three copies, unlit, additive) and puffs smoke when it turns to one frame.
TEST_F(Flash, AFlashIsLitOneFrameAndDrawnOnceInThreeRolls) {
    loadArt();
    const struct {
        const char* model;
        std::function<void(const CVector&)> spawn;
    } kinds[] = {{"gunflash.kfm", [](const CVector& p) { spawnMuzzleFlash(p, kIdentity); }},
                 {"gunflash2.kfm", [](const CVector& p) { spawnMuzzleEffect(p, kIdentity); }}};
    for (const auto& kind : kinds) {
        // Both firing times must give the same picture, one render with the flash and none after
        // it. Only the update that reports the flash as lit differs: the first one when it was
        // fired before the update, the second one when it was fired after.
        for (int beforeUpdate = 0; beforeUpdate < 2; ++beforeUpdate) {
            gFire.reset();
            gFireWorldLog = {};
            recorder.clear();
            if (beforeUpdate) kind.spawn({0, 4, 6});
            gFire.process();
            if (!beforeUpdate) kind.spawn({0, 4, 6});
            EXPECT_EQ(gFireWorldLog.lights.size(), 1u);
            EXPECT_EQ(gFire.isMuzzleFlashLit(), beforeUpdate) << kind.model;
            gFire.render();
            // Three recorded models are one flash drawn three times, not three flashes. Their
            // shades are only held to a range, 0x1800 to 0x57FF, because they vary from copy to
            // copy.
            ASSERT_EQ(recorder.models.size(), 3u) << kind.model << beforeUpdate;
            for (const auto& m : recorder.models) {
                EXPECT_EQ(m.name, kind.model);
                EXPECT_EQ(m.mode, 99);
                EXPECT_EQ(m.additive, 1);
                EXPECT_GE(m.shade, 0x1800);
                EXPECT_LE(m.shade, 0x57FF);
            }
            EXPECT_EQ(gSet->uniformLightingOn, 0);
            // Cleared once for the two renders that follow, so the empty check further down covers
            // both of them.
            recorder.clear();
            gFire.process();
            EXPECT_EQ(gFire.isMuzzleFlashLit(), 1 - beforeUpdate) << kind.model;
            gFire.render();
            gFire.process();
            gFire.render();
            EXPECT_EQ(gFire.isMuzzleFlashLit(), 0);
            EXPECT_TRUE(recorder.models.empty()) << kind.model;
            EXPECT_EQ(gFireWorldLog.lights.size(), 1u); // the light lights only the frame of the start
            int puffs = 0;
            for (const auto& p : gSmokePool.records)
                puffs += p.active && p.size == 0.6f;
            // Wrapping one side in std::string compares the characters; two plain char pointers
            // would compare addresses.
            EXPECT_EQ(puffs, kind.model == std::string("gunflash.kfm") ? 1 : 0); // muzzle effects make none
        }
    }
}

TEST_F(Flash, TwentyOneFlashesInAFrameOverwriteTheFirst) {
    // The pool holds 20 flashes, so spawns 0 to 19 fill slots 0 to 19 and the last one, with x =
    // 20, lands in slot 0 again.
    for (int i = 0; i < 21; ++i)
        spawnMuzzleFlash({static_cast<float>(i), 4, 6}, kIdentity);
    EXPECT_EQ(gMuzzleFlashPool.records[0].position.x, 20.0f);
}

TEST_F(Flash, AFlameLivesUpTo2SecondsGrowsFrom04To44AndCoolsWhileItFades) {
    loadArt();
    spawnGunFlames({0, 3, 3}, {0, 0, 0}, 1, 0);
    // SetUp emptied the pools, so the first spawn takes slot 0. The reference stays on that slot
    // while the test overwrites life, position, velocity and frame, which keeps the random start
    // values out of the later checks.
    CGunFlame& flame = gFlamePool.records[0];
    EXPECT_GE(flame.life, 1.8f);
    EXPECT_LE(flame.life, 2.0f);
    EXPECT_GT(flame.velocity.z, 5.0f);
    // A young flame seen along its flight: a square of 0.4 + 4 (2 - life) / 2, white, half opaque.
    flame.life = 2.0f;
    flame.position = CVector(0, 0, 6);
    flame.velocity = CVector(0, 0, -5);
    recorder.clear();
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 1u);
    // Relies on the vertex order: 0 to 1 runs across and 0 to 3 runs up. Vertex positions count
    // 1/256 of a unit, so a 0.4 wide flame spans about 102 steps.
    auto size = [](const SRecordedPoly& p) {
        return CVector(std::fabs(p.vertices[1].x - p.vertices[0].x) / 256.0f,
                       std::fabs(p.vertices[3].y - p.vertices[0].y) / 256.0f, 0);
    };
    EXPECT_NEAR(size(recorder.polys[0]).x, 0.4f, 0.01f);
    EXPECT_NEAR(size(recorder.polys[0]).y, 0.4f, 0.01f);
    const auto& young = recorder.polys[0].vertices[0];
    EXPECT_EQ(young.red, 255 * 256);
    EXPECT_EQ(young.blue, 255 * 256);
    EXPECT_EQ(young.alpha, 32768);
    EXPECT_EQ(young.u, 2 << 16);
    EXPECT_EQ(recorder.polys[0].additive, 1);
    // Seen from the side it is stretched threefold along its flight at birth.
    flame.velocity = CVector(5, 0, 0);
    recorder.clear();
    gFire.render();
    // The birth size of 0.4 times three gives 1.2.
    EXPECT_NEAR(size(recorder.polys[0]).x, 1.2f, 0.02f);
    // Near its end: 4.4 high, orange (200, 150, 50), transparent.
    flame.life = 0.0001f;
    recorder.clear();
    gFire.render();
    EXPECT_NEAR(size(recorder.polys[0]).y, 4.4f, 0.01f);
    const auto& old = recorder.polys[0].vertices[0];
    EXPECT_NEAR(old.red, 200 * 256, 30);
    EXPECT_NEAR(old.green, 150 * 256, 30);
    EXPECT_NEAR(old.blue, 50 * 256, 30);
    EXPECT_LE(old.alpha, 2);
    // The frame runs at 15 a second over 20 textures.
    flame.life = 1.0f;
    flame.frame = 19.9f;
    gFire.process();
    // One 1/30 s step adds 0.5: 19.9 becomes 20.4 and wraps to 0.4, so the fraction survives the
    // wrap.
    EXPECT_NEAR(flame.frame, 19.9f + 15.0f / 30 - 20, 1e-4f);
    EXPECT_NEAR(flame.velocity.x, 5 * 0.97f, 1e-4f);
}

struct SIgniteLog {
    std::vector<std::pair<CVantorActor*, int>> characters;
    int cans = 0;
};
SIgniteLog gIgnites;
CVantorActor* gHeroActor = nullptr;

TEST_F(Flash, WhatAFlameSetsOnFireDependsOnItsIgniteKind) {
    CVantorActor villager, hero, farAway, dead, can;
    villager.position = CVector(0, 3, 4);
    hero.position = CVector(1, 3, 4);
    farAway.position = CVector(0, 3, 40);
    dead.position = CVector(0, 3, 4);
    can.position = CVector(-1, 3, 4);
    gHeroActor = &hero;
    // The hooks below capture nothing, so they can reach these actors only through statics or
    // globals.
    static CVantorActor* deadActor;
    static CVantorActor* canActor;
    deadActor = &dead;
    canActor = &can;
    gSet->characters.count = 4;
    gSet->characters.actors[0] = &villager, gSet->characters.actors[1] = &hero;
    gSet->characters.actors[2] = &farAway, gSet->characters.actors[3] = &dead;
    gSet->setActors.count = 1;
    gSet->setActors.actors[0] = &can;
    gFireWorld.characterDeathState = [](CVantorActor* a) { return a == deadActor ? 2 : 0; };
    // Answers yes only for a radius of 50, so the lists fill only if the flame update asks with
    // that radius.
    gFireWorld.isHeroNearPoint = [](const CVector&, float radius) { return radius == 50.0f ? 1 : 0; };
    // The hero counts as not flammable. Kind 1 respects this and spares him; kind 2 burns him all
    // the same and passes forced as 1.
    gFireWorld.isCharacterFlammable = [](CVantorActor* a) { return a == gHeroActor ? 0 : 1; };
    gFireWorld.igniteCharacterAtPoint = [](CVantorActor* a, const CVector&, int, int, float strength,
                                           int forced) {
        EXPECT_EQ(strength, 1.0f);
        gIgnites.characters.push_back({a, forced});
    };
    gFireWorld.isFlameCan = [](CVantorActor* a) { return a == canActor ? 1 : 0; };
    gFireWorld.igniteFlameCan = [](CVantorActor*) { ++gIgnites.cans; };
    const struct {
        int kind;
        size_t characters;
        bool heroBurns;
        int forced;
    } cases[] = {{0, 0, false, 0}, {1, 2, false, 0}, {2, 2, true, 1}};
    for (const auto& c : cases) {
        gFire.reset();
        gIgnites = {};
        spawnGunFlames({0, 3, 3.5f}, {0, 0, 0}, 1, c.kind);
        // Pins the flame in place of its random start. The villager is then 0.5 away, the hero and
        // the can about 1.1, and the far actor 36.5, well outside the reach of 5.
        gFlamePool.records[0].position = CVector(0, 3, 3.5f);
        gFlamePool.records[0].velocity = CVector(0, 0, 0);
        setFrame(1.0f); // a chance of dt: certain
        // Long enough to outlast the one-second step, so the flame is still burning when it tests
        // its targets.
        gFlamePool.records[0].life = 5.0f;
        gFire.process();
        setFrame(1.0f / 30.0f);
        // The far actor is listed too, since the list depends on nearness to the heroes and not to
        // the flame; only the dead one is left out.
        EXPECT_EQ(gFlameCharacterCount, 3); // the living ones near the heroes
        EXPECT_EQ(gFlameCanCount, 1);
        // Within 5 units: the villager, the hero (only for kind 2) and the can.
        size_t burning = 0;
        bool heroBurnt = false;
        for (const auto& [who, forced] : gIgnites.characters) {
            ++burning;
            heroBurnt |= who == gHeroActor;
            EXPECT_EQ(forced, c.forced);
        }
        EXPECT_EQ(burning, c.kind == 0 ? 0u : c.kind == 1 ? 1u : 2u) << c.kind;
        EXPECT_EQ(heroBurnt, c.heroBurns) << c.kind;
        EXPECT_EQ(gIgnites.cans, c.kind == 0 ? 0 : 1) << c.kind;
    }
    // The 51st living character near the heroes while a flame burns is fatal.
    static CVantorActor crowd[51];
    gSet->characters.count = 51;
    for (int i = 0; i < 51; ++i)
        gSet->characters.actors[i] = &crowd[i];
    // The targets are listed only while a flame lives, so the limit can be reached only with one
    // burning.
    spawnGunFlames({0, 3, 3.5f}, {0, 0, 0}, 1, 0);
    EXPECT_EQ(fatalTextOf([] { gFire.process(); }), "CGunFlame::initProcess - too many characters!");
    // The flame still burns, so this checks the exact limit: 50 characters pass and the 51st stops
    // the game.
    gSet->characters.count = 50;
    EXPECT_EQ(fatalTextOf([] { gFire.process(); }), "");
    // The set outlives this test and TearDown does not empty these lists, so pointers to the local
    // actors must not stay in them.
    for (int i = 0; i < 51; ++i)
        gSet->characters.actors[i] = nullptr;
    gSet->characters.count = 0;
    gSet->setActors.count = 0;
    gSet->setActors.actors[0] = nullptr;
}

} // namespace
