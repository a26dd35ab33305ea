// The manager's pools: a spawn beyond the capacity overwrites the oldest slot, the hole count stays at
// 256, reset empties everything; the orders of processing and drawing and what a shadow pass draws; the
// holes' decal flag pairs.
#include "tests/core/fire/fire_scene.h"

#include "core/set/weather.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using FirePools = FireScene;

struct SPoolCase {
    const char* name;
    int capacity;
    std::function<void(const CVector&)> spawn;
    std::function<int()> live;
    std::function<float(int)> x; // the x of slot i
    std::function<int()> next;
};

template <class Pool, class Live> std::function<int()> countLive(Pool& pool, Live live) {
    return [&pool, live] {
        int n = 0;
        for (auto& r : pool.records)
            n += live(r) ? 1 : 0;
        return n;
    };
}

const auto kAlive = [](const CParticle& p) { return p.life > 0.0f; };

std::vector<SPoolCase> poolCases() {
    static const CVector up(0, 1, 0);
    static const CMatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    static SLongTextureHandle texture;
    return {
        {"smoke", 2048, [](const CVector& p) { spawnSmoke(p, 0.3f, nullptr, 0xFFFF); },
         countLive(gSmokePool, [](const CSmokeParticle& s) { return s.active != 0; }),
         [](int i) { return gSmokePool.records[i].position.x; }, [] { return gSmokePool.next; }},
        {"sparks", 256, [](const CVector& p) { spawnSpark(p, &up, 0x20000, 0x10000, 0, 0xFFFF); },
         countLive(gSparkPool, kAlive), [](int i) { return gSparkPool.records[i].position.x; },
         [] { return gSparkPool.next; }},
        {"fireflies", 64,
         [](const CVector& p) { spawnFirefly(p, nullptr, 0x4000, 0x10000, 0, 0x10000, 0, 0.2f); },
         countLive(gFireflyPool, kAlive), [](int i) { return gFireflyPool.records[i].position.x; },
         [] { return gFireflyPool.next; }},
        {"fireballs", 64, [](const CVector& p) { spawnFireball(p, &up, 1, 0); },
         countLive(gFireballPool, kAlive), [](int i) { return gFireballPool.records[i].position.x; },
         [] { return gFireballPool.next; }},
        {"rocks", 64, [](const CVector& p) { spawnRock(p, &up, nullptr); }, countLive(gRockPool, kAlive),
         [](int i) { return gRockPool.records[i].position.x; }, [] { return gRockPool.next; }},
        {"leaves", 64, [](const CVector& p) { spawnLeaf(p, &up, nullptr, 0.5f); },
         countLive(gLeafPool, kAlive), [](int i) { return gLeafPool.records[i].position.x; },
         [] { return gLeafPool.next; }},
        {"glass", 256,
         [](const CVector& p) {
             const CVector c[3] = {p, p + CVector(0.1f, 0, 0), p + CVector(0, 0.1f, 0)};
             const int32_t u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
             spawnGlassParticle(c, u, v, &texture, 0xFFFF);
         },
         countLive(gGlassPool, kAlive), [](int i) { return gGlassPool.records[i].position.x; },
         [] { return gGlassPool.next; }},
        {"shells", 50,
         [](const CVector& p) {
             spawnShell(p, {0, 0, 0}, up, nullptr);
         },
         countLive(gShellPool, kAlive), [](int i) { return gShellPool.records[i].position.x; },
         [] { return gShellPool.next; }},
        {"popcorn", 256, [](const CVector& p) { spawnPopcorn(p, &up); }, countLive(gPopcornPool, kAlive),
         [](int i) { return gPopcornPool.records[i].position.x; }, [] { return gPopcornPool.next; }},
        {"rain", 256, [](const CVector& p) { spawnRainDrop(p, &up); }, countLive(gRainDropPool, kAlive),
         [](int i) { return gRainDropPool.records[i].position.x; }, [] { return gRainDropPool.next; }},
        {"flashes", 20, [](const CVector& p) { spawnMuzzleFlash(p, identity); },
         countLive(gMuzzleFlashPool, [](const CMuzzleFlash& f) { return f.framesLeft != 0; }),
         [](int i) { return gMuzzleFlashPool.records[i].position.x; }, [] { return gMuzzleFlashPool.next; }},
        {"muzzle effects", 20, [](const CVector& p) { spawnMuzzleEffect(p, identity); },
         countLive(gMuzzleEffectPool, [](const CMuzzleEffect& f) { return f.counter != 0; }),
         [](int i) { return gMuzzleEffectPool.records[i].position.x; },
         [] { return gMuzzleEffectPool.next; }},
        {"flames", 500,
         [](const CVector& p) {
             spawnGunFlames(p, {0, 0, 0}, 1, 0);
         },
         countLive(gFlamePool, [](const CGunFlame& f) { return f.life != 0.0f; }),
         [](int i) { return gFlamePool.records[i].position.x; }, [] { return gFlamePool.next; }},
    };
}

TEST_F(FirePools, OneSpawnBeyondTheCapacityOverwritesTheOldestSlot) {
    for (const SPoolCase& c : poolCases()) {
        gFire.reset();
        for (int i = 0; i < c.capacity; ++i)
            c.spawn(CVector(static_cast<float>(i % 100), 4, 6));
        EXPECT_EQ(c.live(), c.capacity) << c.name;
        EXPECT_EQ(c.next(), 0) << c.name;
        c.spawn(CVector(1000, 4, 6));
        EXPECT_EQ(c.live(), c.capacity) << c.name;
        EXPECT_EQ(c.next(), 1) << c.name;
        EXPECT_GT(c.x(0), 900.0f) << c.name;
        EXPECT_LT(c.x(1), 900.0f) << c.name;
        gFire.reset();
        EXPECT_EQ(c.live(), 0) << c.name << " after reset";
        EXPECT_EQ(c.next(), 0) << c.name << " after reset";
    }
}

TEST_F(FirePools, TheHoleCountStaysAt256AndTheNearbyTestSeesOnlyKeptHoles) {
    const CVector wall(0, 0, -1);
    for (int i = 0; i < 257; ++i)
        spawnBulletImpact(CVector(-60.0f + i * 0.5f, 4, 11.9f), wall, 7, nullptr);
    EXPECT_EQ(gBulletHolePool.count, 256);
    EXPECT_EQ(gBulletHolePool.next, 1);
    EXPECT_NEAR(gBulletHolePool.records[0].position.x, -60.0f + 256 * 0.5f, 1e-4f);
    // The first hole's place was overwritten: a shot there makes a hole again.
    spawnBulletImpact(CVector(-60.0f, 4, 11.9f), wall, 7, nullptr);
    EXPECT_EQ(gBulletHolePool.next, 2);
    gFire.reset();
    EXPECT_EQ(gBulletHolePool.count, 0);
}

// The world's holes are drawn only by the decal passes: (0, 1) draws the pending ones once, (0, 0) draws
// them and keeps them pending, (1, x) draws every world hole; holes on actors never.
TEST_F(FirePools, TheDecalFlagPairsDrawWhatTheyShould) {
    const CVector wall(0, 0, -1);
    spawnBulletImpact(CVector(-2, 4, 11.9f), wall, 7, nullptr);
    spawnBulletImpact(CVector(2, 4, 11.9f), wall, 7, nullptr);
    const struct {
        int all, clear;
        size_t drawn;
    } passes[] = {{0, 0, 2}, {0, 1, 2}, {0, 1, 0}, {0, 0, 0}, {1, 0, 2}, {1, 1, 2}, {0, 1, 0}};
    for (const auto& p : passes) {
        recorder.clear();
        gFire.renderDecals(p.all, p.clear);
        EXPECT_EQ(recorder.polys.size(), p.drawn) << p.all << "," << p.clear;
        for (const auto& poly : recorder.polys) {
            EXPECT_EQ(poly.texture, "BHOLE.RAW");
            EXPECT_EQ(poly.shade, 0x8000);
            EXPECT_EQ(poly.kind, kFireTranslucent);
        }
    }
    recorder.clear();
    gFire.render();
    for (const auto& poly : recorder.polys)
        EXPECT_NE(poly.texture, "BHOLE.RAW");
}

// One of each kind in view; the order of the drawn textures follows the render steps, and a shadow
// pass stops after the fireballs and shells.
TEST_F(FirePools, RenderOrderAndTheShadowPass) {
    loadArt();
    recorder.clear();
    const CVector still(0, 0, 0);
    spawnSmoke({0, 4, 8}, 0.5f, &still, 0xFFFF);
    spawnSpark({0.5f, 4, 8}, &still, 0x20000, 0x10000, 1, 0xFFFF);
    spawnFirefly({1, 4, 8}, &still, 0x4000, 0x10000, 0, 0x10000, 0, 0.2f);
    spawnPopcorn({1.5f, 4, 8}, &still);
    spawnRainDrop({-1.5f, 4, 8}, &still);
    spawnGunFlames({-1, 4, 8}, {0, 0, 0}, 1, 0);
    gFire.render();
    std::vector<std::string> order;
    for (const auto& poly : recorder.polys)
        if (order.empty() || order.back() != poly.texture) order.push_back(poly.texture);
    // The firefly's first draw comes before the smoke (no texture of its own is selected there, so
    // it takes whatever was current), its second after the sparks.
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], "FIREFLY.RAW");
    EXPECT_EQ(order[1], "SPFB0050.RAW");
    EXPECT_EQ(order[2], "BLUSPARK.RAW");
    EXPECT_EQ(order[3], "FIREFLY.RAW");
    EXPECT_EQ(order[4].substr(0, 4), "fr46");
    EXPECT_EQ(order[5], "POPCORN.RAW");
    EXPECT_EQ(order[6], "RAINDRP1.RAW");
    EXPECT_EQ(gFireWorldLog.globalParticles, 1);

    recorder.clear();
    gRenderer->setShadowMode(1);
    gFire.render();
    gRenderer->setShadowMode(0);
    for (const auto& poly : recorder.polys)
        EXPECT_EQ(poly.texture, "FIREFLY.RAW");
    EXPECT_EQ(recorder.polys.size(), 4u); // the firefly and its trail
    EXPECT_EQ(gFireWorldLog.globalParticles, 1);
}

// The per-frame order: a flash that the effect update turns to one frame left puffs smoke the same
// frame, and the flame update lists the targets once per frame however many flames burn.
TEST_F(FirePools, ProcessOrderAndTheAnimationPhase) {
    gFire.animationPhase = 250;
    setFrame(0.1f); // 6553 ticks: the phase gains 25
    gFire.process();
    EXPECT_EQ(gFire.animationPhase, (250 + 6553 / 256) & 0xFF);
    gFire.reset();
    EXPECT_EQ(gFire.animationPhase, 0) << "a reset starts the phase again";
    setFrame(1.0f / 30.0f);

    static int listings = 0;
    listings = 0;
    gFireWorld.isHeroNearPoint = [](const CVector&, float) { return 1; };
    gFireWorld.isFlameCan = [](CVantorActor*) {
        ++listings;
        return 0;
    };
    CVantorActor actor;
    gSet->setActors.count = 1;
    gSet->setActors.actors[0] = &actor;
    spawnGunFlames({0, 4, 4}, {0, 0, 0}, 30, 0);
    frames(3);
    EXPECT_EQ(listings, 3);
    gFire.reset();
    frames(1);
    EXPECT_EQ(listings, 3); // no live flame, no listing
    gSet->setActors.count = 0;
    gSet->setActors.actors[0] = nullptr;
}

// Mission start: the textures and models in their order; the flame frames get their names here.
TEST_F(FirePools, LoadModelsBindsAndSelectsInItsOrder) {
    loadArt();
    ASSERT_GE(recorder.textures.size(), 29u);
    EXPECT_EQ(recorder.textures[0], "BHOLE.RAW");
    EXPECT_EQ(recorder.textures[1], "SPARK.RAW");
    EXPECT_EQ(recorder.textures[2], "BLUSPARK.RAW");
    EXPECT_EQ(recorder.textures[3], "fr46190.raw");
    EXPECT_EQ(recorder.textures[22], "fr46209.raw");
    EXPECT_EQ(recorder.textures[23], "BOLT1.RAW");
    EXPECT_EQ(recorder.textures[28], "BOLT6.RAW");
    EXPECT_STREQ(gFireballModels[2].getModelPtr()->name, "grnball.kfm");
    EXPECT_STREQ(gLeafModels[3].getModelPtr()->name, "leaf4.kfm");
    EXPECT_STREQ(gDebrisModels[4].getModelPtr()->name, "debris05.kfm");
    EXPECT_STREQ(gGunFlashModel.getModelPtr()->name, "gunflash2.kfm");
    EXPECT_STREQ(gMuzzleFlashModel.getModelPtr()->name, "gunflash.kfm");
}

TEST(FireModels, AMissingModelStopsTheMissionStart) {
    CTempTree tree;
    ASSERT_TRUE(writeFireArt(tree.root()));
    std::remove((tree.root() + "/models/leaf3.kfm").c_str());
    CFireRecorder recorder;
    const std::string text = fatalTextOf([] { gFire.loadModels(); });
    // The leaves bound before the missing one name models that go with the flush: a later leaf would
    // find its instance bound to a flushed slot.
    unloadFireModels();
    EXPECT_NE(text.find("leaf3.kfm"), std::string::npos) << text;
}

} // namespace

namespace {

// The callers' default roads reach the pools: the weather's splashes, the skinned models' shards and a
// saved game without the effects block, which empties them.
TEST_F(FirePools, CallersReachThePools) {
    defaultWeatherServices().spawnRainDrop(CVector(1, 0.1f, 6));
    EXPECT_EQ(gRainDropPool.next, 1);
    EXPECT_EQ(gRainDropPool.records[0].position, CVector(1, 0.1f, 6));
    EXPECT_EQ(gRainDropPool.records[0].life, 0.25f);

    SLongTextureHandle texture;
    const CVector corners[3] = {{0, 1, 5}, {0.3f, 1, 5}, {0, 1.3f, 5}};
    const int32_t u[3] = {0, 0x100, 0}, v[3] = {0, 0, 0x100};
    spawnGlassParticle(corners, u, v, &texture, 0xFFFF);
    EXPECT_EQ(gGlassPool.next, 1);
    EXPECT_EQ(gGlassPool.records[0].opacity, 0xFFFF);

    // The weather's bolts stand upright as high as the strike's distance, a quarter of that wide.
    defaultWeatherServices().spawnLightningBolt(CVector(1, 0, 6), 16.0f);
    EXPECT_EQ(gBoltPool.next, 1);
    EXPECT_EQ(gBoltPool.records[0].mode, 0);
    EXPECT_EQ(gBoltPool.records[0].height, 16.0f);
    EXPECT_EQ(gBoltPool.records[0].width, 0.0f);
    EXPECT_EQ(gBoltPool.records[0].timeLeft, 0.25f);

    gFire.reset();
    EXPECT_EQ(gBoltPool.records[0].timeLeft, 0.0f);
    EXPECT_EQ(gRainDropPool.records[0].life, 0.0f);
    EXPECT_EQ(gGlassPool.records[0].life, 0.0f);
}

} // namespace
