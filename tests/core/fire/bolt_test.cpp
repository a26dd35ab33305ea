// Lightning bolts, glow trails and bullet trails: sizes, flicker and flip, shakes, fading, trail lines
// and the pieces of a bullet trail.
#include "core/base/crt_rand.h"
#include "core/model/keyframed_model.h"
#include "tests/core/fire/fire_scene.h"

#include <cmath>

namespace {

using Bolts = FireScene;

struct SSpan {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};
SSpan spanOf(const SRecordedPoly& p) {
    SSpan s;
    for (const auto& v : p.vertices) {
        s.minX = std::fmin(s.minX, v.x / 256.0f), s.maxX = std::fmax(s.maxX, v.x / 256.0f);
        s.minY = std::fmin(s.minY, v.y / 256.0f), s.maxY = std::fmax(s.maxY, v.y / 256.0f);
    }
    return s;
}

TEST_F(Bolts, AnUprightBoltOfWidth0IsAQuarterAsWideAsHigh) {
    const struct { float height, width, halfWidth; } cases[] = {{16, 0, 4}, {16, -1, 4}, {10, 1.5f, 1.5f}};
    for (const auto& c : cases) {
        recorder.clear();
        freshPools();
        spawnLightningBolt({2, 1, 30}, c.height, 0, c.width);
        gFire.render();
        ASSERT_EQ(recorder.polys.size(), 1u);
        const SRecordedPoly& p = recorder.polys[0];
        const SSpan s = spanOf(p);
        EXPECT_NEAR(s.maxX - s.minX, 2 * c.halfWidth, 0.02f) << c.width;
        EXPECT_NEAR(s.minY, 1.0f, 0.02f);
        EXPECT_NEAR(s.maxY, 1.0f + c.height, 0.02f);
        EXPECT_EQ(p.kind, kFireTranslucent);
        EXPECT_EQ(p.additive, 1);
        EXPECT_EQ(p.shade, 0xFFFF);
    }
    EXPECT_EQ(gFireWorldLog.shakes, 0);
}

TEST_F(Bolts, TheCGeneratorPicksTheTextureAndTheFlip) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 99u}) {
        recorder.clear();
        freshPools();
        spawnLightningBolt({0, 0, 30}, 16, 0, 0);
        crtSrand(seed);
        gFire.render();
        // The same two draws, made independently: the texture number, then the flip.
        uint32_t state = seed;
        auto draw = [&state] {
            state = state * 214013u + 2531011u;
            return static_cast<int>((state >> 16) & 0x7FFF);
        };
        const int texture = 1 + draw() % 6;
        const bool flipped = draw() % 2 == 0;
        ASSERT_EQ(recorder.polys.size(), 1u);
        const SRecordedPoly& p = recorder.polys[0];
        EXPECT_EQ(p.texture, "BOLT" + std::to_string(texture) + ".RAW") << seed;
        EXPECT_EQ(p.vertices[0].u, (flipped ? 248 : 8) << 16) << seed;
        EXPECT_EQ(p.vertices[1].u, (flipped ? 8 : 248) << 16);
        EXPECT_EQ(p.vertices[0].v, 8 << 16);
        EXPECT_EQ(p.vertices[3].v, 248 << 16);
    }
}

TEST_F(Bolts, APointToPointBoltIsTwoCrossedRibbonsThatWidenToTheEnd) {
    spawnLightningBoltFrom({0, 0, 20}, {0, 10, 20}, 1, 0.5f, 4.0f);
    EXPECT_EQ(gFireWorldLog.shakes, 1);
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 2u);
    // First ribbon: moved in view y by -128, +128 at the start and +512, -512 at the end (1/256 units).
    const auto& a = recorder.polys[0].vertices;
    EXPECT_EQ(a[0].y, -128);
    EXPECT_EQ(a[1].y, 128);
    EXPECT_EQ(a[2].y, 10 * 256 + 512);
    EXPECT_EQ(a[3].y, 10 * 256 - 512);
    EXPECT_EQ(a[0].x, 0);
    // Second: the same corners moved in view x.
    const auto& b = recorder.polys[1].vertices;
    EXPECT_EQ(b[0].x, -128);
    EXPECT_EQ(b[1].x, 128);
    EXPECT_EQ(b[2].x, 512);
    EXPECT_EQ(b[3].x, -512);
    EXPECT_EQ(b[2].y, 10 * 256);
    // A quarter of a second later it is gone; the eleventh bolt replaces the first and still shakes.
    frames(8);
    recorder.clear();
    gFire.render();
    EXPECT_TRUE(recorder.polys.empty());
    for (int i = 0; i < 10; ++i)
        spawnLightningBolt({0, 0, 30}, 16, 0, 0);
    spawnLightningBolt({0, 0, 30}, 16, 1, 0);
    EXPECT_EQ(gFireWorldLog.shakes, 2);
    EXPECT_EQ(gBoltPool.records[0].mode, 0);
}

TEST_F(Bolts, ATrailShrinksLinearlyOverItsLife) {
    setFrame(0.125f);
    spawnTrail({0, 0, 20}, 2.0f, 0.5f, 0.5f, &gBlastTexture);
    const float expected[] = {0.5f, 0.375f, 0.25f, 0.125f};
    for (float intensity : expected) {
        recorder.clear();
        gFire.render();
        ASSERT_EQ(recorder.polys.size(), 1u);
        const SRecordedPoly& p = recorder.polys[0];
        EXPECT_EQ(p.texture, "BLAST1.RAW"); // the caller's texture
        EXPECT_EQ(p.shade, static_cast<int32_t>(intensity * 65535));
        const SSpan s = spanOf(p);
        EXPECT_NEAR(s.maxX - s.minX, 2 * 2.0f * intensity, 0.02f) << intensity;
        EXPECT_EQ(p.vertices[2].u, 8 << 16); // the (s, s) corner
        EXPECT_EQ(p.vertices[2].v, 248 << 16);
        gFire.process();
    }
    recorder.clear();
    gFire.render();
    EXPECT_TRUE(recorder.polys.empty());
    EXPECT_EQ(gTrailPool.records[0].timeLeft, 0.0f);
}

TEST_F(Bolts, TrailLinesLayOneSpriteEveryEighthOfTheirSize) {
    spawnTrailLine({0, 0, 0}, {1, 0, 0}, 2.0f, 0.5f, 0.5f, &gBlastTexture);
    ASSERT_EQ(gTrailPool.next, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(gTrailPool.records[i].position.x, 0.2f * i, 1e-6f);
    // Nothing for a size not above 0 or a value that is not finite.
    const struct {
        CVector to;
        float size;
    } none[] = {{{1, 0, 0}, 0.0f},   {{1, 0, 0}, -2.0f},       {{1, 0, 0}, NAN},
                {{NAN, 0, 0}, 2.0f}, {{INFINITY, 0, 0}, 2.0f}, {{1, 0, 0}, INFINITY}};
    for (const auto& c : none)
        spawnTrailLine({0, 0, 0}, c.to, c.size, 0.5f, 0.5f, &gBlastTexture);
    EXPECT_EQ(gTrailPool.next, 5);
    // A count far past the ring lays only the ring's worth that would be left, at the end of the line.
    freshPools();
    spawnTrailLine({0, 0, 0}, {1000, 0, 0}, 1e-30f, 0.5f, 0.5f, &gBlastTexture);
    float largest = 0.0f;
    for (const auto& t : gTrailPool.records) {
        EXPECT_GT(t.timeLeft, 0.0f);
        largest = std::fmax(largest, t.position.x);
    }
    EXPECT_LE(largest, 1000.0f);
    EXPECT_GT(largest, 999.0f);
}

TEST_F(Bolts, BulletTrailsDrawPiecesAlongTheShotForTwoFrames) {
    loadArt();
    CKeyFramedModel* model = loadKeyFramedModel("stake.kfm");
    const float depth = model->boundingBox.max.z - model->boundingBox.min.z;
    ASSERT_GT(depth, 0.0f);
    const struct {
        float length, spacing;
        int drawn;
    } cases[] = {
        {depth + 10.0f, 0.0f, 1},   // two pieces, the first left out
        {depth + 10.0f, 5.0f, 1},   // 10 / 5 = 2
        {depth + 10.0f, 20.0f, 1},  // raised to 2
        {depth + 10.0f, 2.5f, 3},   // 4 pieces: 0 left out
        {depth + 10.0f, 0.05f, 95}, // capped at 100: 5 left out
        {depth * 0.5f, 1.0f, 0},    // shorter than the model
    };
    for (const auto& c : cases) {
        freshPools();
        recorder.clear();
        spawnBulletTrail({0, 0, 5}, {0, 0, 5 + c.length}, model, c.spacing);
        gFire.render();
        EXPECT_EQ(recorder.models.size(), static_cast<size_t>(c.drawn)) << c.spacing;
        for (const auto& m : recorder.models)
            EXPECT_EQ(m.mode, 0);
    }
    freshPools();
    spawnBulletTrail({0, 0, 5}, {0, 0, 15 + depth}, model, 0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        recorder.clear();
        gFire.render();
        EXPECT_EQ(recorder.models.size(), frame < 2 ? 1u : 0u) << frame;
        gFire.process();
    }
}

} // namespace
