// Debris particles: leaves with drag, rocks' spin, glass shards, shells and their landing sounds,
// popcorn and rain drops.
#include "tests/core/fire/fire_scene.h"

#include <cmath>
#include <cstring>

namespace {

using Debris = FireScene;

TEST_F(Debris, LeavesSlowByTheirDragAndEndOnTouchingAnything) {
    // Drag 1.0 at 30 frames a second: a thirtieth of the speed a frame (gravity off to see it alone).
    const CVector v(6, 0, 0);
    spawnLeaf({-8, 6, 4}, &v, nullptr, 1.0f);
    CLeaf& leaf = gLeafPool.records[0];
    leaf.acceleration = CVector(0, 0, 0);
    const float before = leaf.velocity.length();
    gFire.process();
    EXPECT_NEAR(leaf.velocity.length(), before * (1.0f - 2184 / 65536.0f), 1e-4f);
    EXPECT_GT(leaf.spin[0], 0);
    EXPECT_NEAR(leaf.spin[1], 2 * leaf.spin[0], 2);
    // No velocity and drag 0: up, down, and gone the frame it touches the floor.
    spawnLeaf({0, 0.5f, 0}, nullptr, nullptr, 0.0f);
    CLeaf& falling = gLeafPool.records[1];
    float highest = 0.5f;
    int frames = 0;
    while (falling.life > 0.0f && frames < 200) {
        gFire.process();
        highest = std::fmax(highest, falling.position.y);
        ++frames;
    }
    EXPECT_GT(highest, 1.0f);
    EXPECT_LT(frames, 40);
    EXPECT_GE(falling.position.y, 0.0f);
}

TEST_F(Debris, ARockAtRestStopsTurningAndAtSpeedOneTurnsAnEighthTurnASecond) {
    const CVector slow(1, 0, 0), still(0, 0, 0);
    spawnRock({-8, 6, 4}, &slow, nullptr);
    spawnRock({-8, 6, 6}, &still, nullptr);
    gRockPool.records[0].acceleration = gRockPool.records[1].acceleration = CVector(0, 0, 0);
    frames(30);
    // 30 frames of (2184 / 4) x 32767 / 65536: 8190 units, an eighth of 65536 near enough.
    EXPECT_NEAR(gRockPool.records[0].spin[0], 8192, 60);
    EXPECT_NEAR(gRockPool.records[0].spin[1], 16384, 120);
    EXPECT_EQ(gRockPool.records[1].spin[0], 0);
    EXPECT_EQ(gRockPool.records[0].hitSurface({0, 1, 0}), 0);
}

TEST_F(Debris, GlassShardsLaunchFromTheirCentreSpinAndFade) {
    SLongTextureHandle texture;
    std::strcpy(texture.name, "pane.raw");
    const int32_t u[3] = {0, 0x400000, 0}, v[3] = {0, 0, 0x400000};
    // First and third corners coincide: the shard starts at rest, no random launch.
    const CVector flat[3] = {{0, 5, 4}, {0.6f, 5, 4}, {0, 5, 4}};
    spawnGlassParticle(flat, u, v, &texture, 0xFFFF);
    const CGlassParticle& rest = gGlassPool.records[0];
    EXPECT_EQ(rest.velocity, CVector(0, 0, 0));
    EXPECT_NEAR(rest.position.x, 0.2f, 1e-5f);
    EXPECT_NEAR(rest.corners[1].x, 0.4f, 1e-5f);
    EXPECT_STREQ(rest.texture.name, "pane.raw");
    EXPECT_GE(rest.angles.x, 0.0f);
    EXPECT_LE(rest.angles.x, 3.1416f);
    // A triangle 0.5 from its first to third corner leaves at 5, 45 to 90 degrees up.
    const CVector tri[3] = {{0, 5, 4}, {0.3f, 5.3f, 4}, {0, 5.5f, 4}};
    spawnGlassParticle(tri, u, v, &texture, 0xFFFF);
    const CGlassParticle& shard = gGlassPool.records[1];
    EXPECT_NEAR(shard.velocity.length(), 5.0f, 1e-4f);
    EXPECT_GE(shard.velocity.y, 5.0f * std::sqrt(0.5f) - 1e-4f);
    const float angle = shard.angles.x;
    const int32_t opacity = shard.opacity;
    gFire.process();
    EXPECT_NEAR(shard.angles.x - angle, 2184 / 65536.0f, 1e-4f);
    EXPECT_EQ(opacity - shard.opacity, 2184 / 6);
    // Drawn as one translucent triangle with its own texture and coordinates, shaded by its opacity.
    recorder.clear();
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 2u);
    EXPECT_EQ(recorder.polys[1].texture, "pane.raw");
    EXPECT_EQ(recorder.polys[1].vertices.size(), 3u);
    EXPECT_EQ(recorder.polys[1].vertices[1].u, 0x400000);
    EXPECT_EQ(recorder.polys[1].shade, shard.opacity);
    EXPECT_EQ(recorder.polys[1].kind, kFireTranslucent);
}

TEST_F(Debris, ShellsClinkOnTheirFirstBounceIntoAFreeSlotAndLiveThreeSeconds) {
    CKeyFramedModel shell, rifleShell;
    std::strcpy(shell.name, "SHELL.KFM");
    std::strcpy(rifleShell.name, "rifle.kfm");
    const CVector down(0, -6, 0);
    // Four shells land together: three slots, the fourth lands silently; the rifle shell's sound differs.
    spawnShell({-1, 0.15f, 4}, {0, 0, 0}, down, &shell);
    spawnShell({0, 0.15f, 4}, {0, 0, 0}, down, &rifleShell);
    spawnShell({1, 0.15f, 4}, {0, 0, 0}, down, &shell);
    spawnShell({2, 0.15f, 4}, {0, 0, 0}, down, &shell);
    EXPECT_EQ(gShellPool.records[0].life, 3.0f);
    gFire.process();
    ASSERT_EQ(recorder.sounds.size(), 3u);
    EXPECT_EQ(recorder.sounds[0].string, "sh-sh?c @ .15");
    EXPECT_EQ(recorder.sounds[1].string, "44-sh?c @ .2");
    EXPECT_EQ(recorder.sounds[2].string, "sh-sh?c @ .15");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(gShellSounds[k], recorder.sounds[k].handle);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(gShellPool.records[k].bounces, 1);
    // Sounds 1 and 3 still play: a new first bounce takes the free middle slot; second bounces never play.
    recorder.playing = {gShellSounds[0], gShellSounds[2]};
    recorder.clear();
    spawnShell({3, 0.15f, 4}, {0, 0, 0}, down, &shell);
    gShellPool.records[0].velocity = down;
    gFire.process();
    ASSERT_EQ(recorder.sounds.size(), 1u);
    EXPECT_EQ(gShellSounds[1], recorder.sounds[0].handle);
    // Tumbling lessens with each bounce and stops from the fifth.
    CShell& s = gShellPool.records[0];
    s.bounces = 4;
    s.hitSurface({0, 1, 0});
    EXPECT_EQ(s.spin, CVector(0, 0, 0));
    recorder.playing.clear();
    gShellSounds[0] = gShellSounds[1] = gShellSounds[2] = 0;
}

TEST_F(Debris, PopcornAndRainDropsAreAdditiveSpritesAndADropFadesOverItsQuarterSecond) {
    spawnRainDrop({0, 4, 8}, nullptr);
    const CRainDrop& drop = gRainDropPool.records[0];
    EXPECT_EQ(drop.life, 0.25f);
    EXPECT_NEAR(drop.velocity.length(), 10.0f, 1e-4f);
    EXPECT_GT(drop.velocity.y, 7.0f);
    const CVector still(0, 0, 0);
    spawnPopcorn({1, 4, 8}, &still);
    gPopcornPool.records[0].acceleration = CVector(0, 0, 0);
    frames(3);
    recorder.clear();
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 2u);
    const auto& pop = recorder.polys[0];
    EXPECT_EQ(pop.texture, "POPCORN.RAW");
    EXPECT_EQ(pop.additive, 1);
    EXPECT_EQ(pop.vertices[1].u, 248 << 16);
    EXPECT_NEAR((pop.vertices[1].x - pop.vertices[0].x) / 256.0f, 0.25f, 0.01f);
    const auto& rain = recorder.polys[1];
    EXPECT_EQ(rain.texture, "RAINDRP1.RAW");
    // The drop's texels as they always were: the last two corners share (128, 144).
    const int32_t u[4] = {128, 208, 128, 128}, v[4] = {220, 220, 144, 144};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(rain.vertices[k].u, u[k] << 16) << k;
        EXPECT_EQ(rain.vertices[k].v, v[k] << 16) << k;
    }
    // Alpha = life x 4 x (0xFFFF - fog); no fog here.
    EXPECT_NEAR(rain.vertices[0].alpha, drop.life * 4 * 0xFFFF, 2);
    EXPECT_LT(rain.vertices[0].alpha, 0xFFFF * 0.65);
}

} // namespace
