// Sparks, fireflies and fireballs: fading, their own speed of time, the doubled fireflies, the
// fireballs' bursts, damage, lights and the sounds they own.
#include "core/actor/damage_info.h"
#include "core/character/character.h"
#include "tests/core/fire/fire_scene.h"

#include <functional>
#include <string>

namespace {

using Glow = FireScene;

template <class Pool> int live(const Pool& pool) {
    int n = 0;
    for (const auto& p : pool.records)
        n += p.life > 0.0f;
    return n;
}

TEST_F(Glow, ASparkIsUnfadedOnItsFirstUpdateAndGoneWithinHalfASecond) {
    const CVector up(0, 2, 0);
    spawnSpark({0, 4, 5}, &up, 0x20000, 0x10000, 0, 0x10000);
    const CSpark& spark = gSparkPool.records[0];
    const int32_t start = spark.brightness;
    EXPECT_GE(start, 0xC000);
    EXPECT_LE(start, 0xFFFF);
    gFire.process();
    EXPECT_EQ(spark.brightness, start);
    int frames = 1;
    while (spark.life > 0.0f && frames < 100) {
        gFire.process();
        ++frames;
    }
    // 2184 ticks a frame lose 2 x 2184 each: 0xFFFF lasts 16 fading frames, plus the first.
    EXPECT_LE(frames, 16);
    EXPECT_GT(frames, 11);
    EXPECT_EQ(spark.brightness, 0);
}

TEST_F(Glow, ASparkAtTimeScaleHalfMovesAndFadesAtHalfSpeed) {
    const CVector v(3, 0, 0);
    spawnSpark({-1, 5, 10}, &v, 0x10000, 0x10000, 0, 0x10000);
    spawnSpark({-1, 5, 12}, &v, 0x10000, 0x10000, 0, 0x8000);
    CSpark& full = gSparkPool.records[0];
    CSpark& half = gSparkPool.records[1];
    half.brightness = full.brightness = 0xF000;
    frames(7);
    EXPECT_NEAR(half.position.x + 1, (full.position.x + 1) / 2, 0.02f);
    EXPECT_NEAR(0xF000 - half.brightness, (0xF000 - full.brightness) / 2, 4);
    // The frame step is the game's again afterwards.
    EXPECT_FLOAT_EQ(gGame.frameTime, 1.0f / 30.0f);
    // The trail: the spark and three squares of 0.7, 0.49 and 0.343 of its size, additive.
    recorder.clear();
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 8u);
    const float sizes[4] = {1.0f, 0.7f, 0.49f, 0.343f};
    for (int k = 0; k < 4; ++k) {
        const auto& v0 = recorder.polys[k].vertices;
        EXPECT_NEAR((v0[1].x - v0[0].x) / 256.0f, 0.8f * sizes[k], 0.01f) << k;
        EXPECT_EQ(recorder.polys[k].additive, 1);
        EXPECT_EQ(recorder.polys[k].kind, kFireAlpha);
        EXPECT_EQ(recorder.polys[k].texture, "SPARK.RAW");
    }
}

TEST_F(Glow, AFireflyRunsTwiceAFrameAndLivesAtMost25Seconds) {
    spawnFirefly({0, 4, 6}, nullptr, 0x100, 0x10000, 0, 0x10000, 0.0f, 0.3f);
    const CFirefly& fly = gFireflyPool.records[0];
    EXPECT_EQ(fly.velocity, CVector(0, 0, 0));
    frames(1);
    // Its own step comes from the frame's 2184 ticks, twice a frame.
    EXPECT_FLOAT_EQ(fly.life, 5.0f - 2 * 2184 / 65536.0f);
    int n = 1;
    while (fly.life > 0.0f && n < 1000) {
        gFire.process();
        ++n;
    }
    // 5 s of its own time at two updates of 2184 ticks a frame: 5 x 65536 / 4368 = 75.02, so the 76th
    // frame ends it, 2.53 s of game time.
    EXPECT_EQ(n, 76);
    EXPECT_EQ(fly.position, CVector(0, 4, 6));
    // Fade 1.0 a second loses about 2.0 a second of game time.
    spawnFirefly({0, 4, 6}, nullptr, 0x10000, 0x10000, 0, 0x10000, 0.0f, 0.3f);
    CFirefly& second = gFireflyPool.records[1];
    second.brightness = 0xF000;
    frames(3); // 6 updates, the first unfaded
    EXPECT_EQ(0xF000 - second.brightness, 5 * 2184);
}

struct SHitLog {
    std::vector<float> amounts;
    std::vector<float> margins;
};
SHitLog gHits;

// A character that only records the blows offered to it.
class Target : public CCharacter {
  public:
    int hitTestPoint(const CVector&, float margin, SDamageInfo* damage) override {
        gHits.amounts.push_back(damage->amount);
        gHits.margins.push_back(margin);
        EXPECT_EQ(damage->kind, 100);
        return 0;
    }
};

TEST_F(Glow, FireballsBurstOnAWallHurtCharactersAndOwnTheirSounds) {
    const CVector towardsWall(0, 0, 30);
    const struct {
        int kind;
        int smallBalls, sparks, sparkColour, shakes;
        float volume;
        bool ends;
    } cases[] = {{0, 8, 8, 0, 1, 1.0f, true}, {2, 0, 8, 2, 0, 0.8f, true}, {1, 0, 0, 0, 0, 0.0f, false}};
    for (const auto& c : cases) {
        gFire.reset();
        recorder.clear();
        gFireWorldLog = {};
        spawnFireball({0, 6, 11}, &towardsWall, c.kind, 42);
        ASSERT_EQ(recorder.sounds.size(), 1u);
        EXPECT_EQ(recorder.sounds[0].what, "follow");
        gFire.process();
        gFire.process();
        const CFireball& ball = gFireballPool.records[0];
        EXPECT_EQ(ball.life > 0.0f, !c.ends) << c.kind;
        int smallBalls = 0;
        for (const auto& b : gFireballPool.records)
            smallBalls += b.life > 0.0f && b.kind == 1;
        EXPECT_EQ(smallBalls, c.smallBalls + (c.kind == 1 ? 1 : 0)) << c.kind;
        int sparks = 0;
        for (const auto& s : gSparkPool.records)
            sparks += s.life > 0.0f && s.colorKind == c.sparkColour && s.fadeRate == 0x10000;
        EXPECT_EQ(sparks, c.sparks) << c.kind;
        EXPECT_EQ(gFireWorldLog.shakes, c.shakes) << c.kind;
        bool killed = false, rock = false;
        for (const auto& s : recorder.sounds) {
            killed |= s.what == "kill" && s.handle == 42;
            if (s.what == "start") {
                rock = true;
                EXPECT_EQ(s.string, "rock-x.wav");
                EXPECT_FLOAT_EQ(s.value, c.volume);
            }
        }
        EXPECT_TRUE(killed) << c.kind; // a hit stops the ball's own sound, whatever its kind
        EXPECT_EQ(rock, c.kind != 1) << c.kind;
    }
}

TEST_F(Glow, AFireballsSoundStopsWhenItFadesItsSlotRestartsOrThePoolsReset) {
    const CVector still(0, 0, 0);
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"fades out", [] { gFireballPool.records[0].brightness = 1, frames(3); }},
        {"slot restarted",
         [] {
             for (int i = 0; i < 64; ++i)
                 spawnFireball({0, 30, 0}, nullptr, 1, 0);
         }},
        {"reset", [] { gFire.reset(); }},
    };
    for (const auto& c : cases) {
        gFire.reset();
        gFireballPool.next = 0;
        spawnFireball({0, 8, 6}, &still, 1, 77);
        gFireballPool.records[0].acceleration = CVector(0, 0, 0);
        frames(1);
        recorder.clear();
        c.end();
        int kills = 0;
        for (const auto& s : recorder.sounds)
            kills += s.what == "kill" && s.handle == 77;
        EXPECT_EQ(kills, 1) << c.how;
        EXPECT_EQ(gFireballPool.records[0].sound, 0) << c.how;
    }
}

TEST_F(Glow, ABigFireballLightsSmokesAndHurtsWhatItTouches) {
    Target a, b;
    gSet->characters.count = 2;
    gSet->characters.actors[0] = &a;
    gSet->characters.actors[1] = &b;
    gHits = {};
    const CVector still(0, 0, 0);
    spawnFireball({0, 8, 6}, &still, 0, 0);
    gFireballPool.records[0].acceleration = CVector(0, 0, 0);
    spawnFireball({0, 8, 6}, &still, 2, 0);
    gFireballPool.records[1].acceleration = CVector(0, 0, 0);
    frames(3);
    gSet->characters.count = 0;
    gSet->characters.actors[0] = gSet->characters.actors[1] = nullptr;
    // Every update offers each character a blow: 20 with margin 4 from the big ball, 5 with 1 from the other.
    ASSERT_EQ(gHits.amounts.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const bool big = (i / 2) % 2 == 0;
        EXPECT_EQ(gHits.amounts[i], big ? 20.0f : 5.0f) << i;
        EXPECT_EQ(gHits.margins[i], big ? 4.0f : 1.0f) << i;
    }
    EXPECT_EQ(gFireWorldLog.lights.size(), 3u); // the big ball's light, each frame
    // 2184 ticks a frame pass 0x1000 every second frame: one puff of size 2 and four sparks.
    int puffs = 0;
    for (const auto& p : gSmokePool.records)
        puffs += p.active;
    EXPECT_EQ(puffs, 1);
    EXPECT_EQ(gSmokePool.records[0].size, 2.0f);
    EXPECT_EQ(live(gSparkPool), 4);
}

} // namespace
