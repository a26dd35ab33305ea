// Smoke puffs, bullet holes and bullet impacts.
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/fatal_catch.h"

#include <cmath>
#include <string>

namespace {

using Smoke = FireScene;

// Counts the puffs in use by their flag, where liveSparks below goes by remaining life. Both scan
// the whole pool, so it does not matter which slots the spawns took.
int activePuffs() {
    int n = 0;
    for (const auto& p : gSmokePool.records)
        n += p.active;
    return n;
}

int liveSparks() {
    int n = 0;
    for (const auto& p : gSparkPool.records)
        n += p.life > 0.0f;
    return n;
}

TEST_F(Smoke, APuffOfSize03RisesAbout04In40Frames) {
    const CVector drift(0.3f, 0, 0);
    spawnSmoke({0, 2, 5}, 0.3f, &drift, 0x8000);
    const CSmokeParticle& puff = gSmokePool.records[0];
    // The factor varies within this range, so the height check below multiplies by the puff's
    // actual value instead of assuming 1.
    EXPECT_GE(puff.riseFactor, 0.95f);
    EXPECT_LE(puff.riseFactor, 1.05f);
    frames(39);
    ASSERT_EQ(puff.active, 1);
    // 40 frames of 1/30 s at 0.3 x (0.95 .. 1.05) a second: about 0.4 up, 39 frames so far.
    EXPECT_NEAR(puff.position.y - 2.0f, 0.3f * puff.riseFactor * 39 / 30, 1e-3f);
    // The drift carried it 0.3 x 1.3 along x, plus jitter of at most 1.3 either way.
    EXPECT_NEAR(puff.position.x, 0.39f, 1.31f);
    // The 40th update retires the puff. The reference stays readable because it names a pool slot,
    // not an object that goes away.
    frames(1);
    EXPECT_EQ(puff.active, 0);
}

TEST_F(Smoke, APuffIsDrawnWithItsAgeFrameAndShadeAndAnAgeOutOfRangeIsFatal) {
    loadArt();
    spawnSmoke({0, 2, 5}, 0.5f, nullptr, 0x8000);
    frames(12); // age 12
    recorder.clear();
    gFire.render();
    ASSERT_EQ(recorder.polys.size(), 1u);
    EXPECT_EQ(recorder.polys[0].texture, "SPFB0062.RAW");
    EXPECT_EQ(recorder.polys[0].kind, kFireTranslucent);
    EXPECT_EQ(recorder.polys[0].additive, 0);
    EXPECT_EQ(recorder.polys[0].vertices[0].u, 8 << 16);
    EXPECT_EQ(recorder.polys[0].vertices[0].v, 248 << 16);
    // Camera space: a square of half-width 0.5 (x 256) facing the camera.
    EXPECT_NEAR(recorder.polys[0].vertices[1].x - recorder.polys[0].vertices[0].x, 256, 2);
    EXPECT_NEAR(recorder.polys[0].vertices[2].y - recorder.polys[0].vertices[1].y, 256, 2);
    EXPECT_LE(recorder.polys[0].shade, 0x8000);
    // Set by hand because process() retires a puff by its 40th update, so ordinary ageing would
    // not bring an active puff to render() with this age.
    gSmokePool.records[0].age = 40.0f;
    EXPECT_EQ(fatalTextOf([] { gFire.render(); }), "CSmokeParticle::render - Frame out of range");
}

TEST_F(Smoke, HolesNeedAWallLikeSurfaceAndRoomFromTheLastOnes) {
    // Expected is the pool's total, first hole included, so 1 means the second was refused. The
    // last four cases lie 3 units away in x, which leaves the normal as the only reason for
    // refusal: a y of 0.19 passes, while 0.2 and -1 do not.
    const struct {
        const char* what;
        CVector second;
        CVector normal;
        int expected;
    } cases[] = {
        {"0.2 apart", {0.2f, 4, 11.9f}, {0, 0, -1}, 1},
        {"0.25 apart", {0.25f, 4, 11.9f}, {0, 0, -1}, 2},
        {"steep wall", {3, 4, 11.9f}, {0, 0.19f, -0.98f}, 2},
        {"floor", {3, 0.01f, 5}, {0, 1, 0}, 1},
        {"slope of 0.2", {3, 0.01f, 5}, {0, 0.2f, -0.98f}, 1},
        {"ceiling", {3, 11.9f, 5}, {0, -1, 0}, 1},
    };
    for (const auto& c : cases) {
        gFire.reset();
        spawnBulletImpact({0, 4, 11.9f}, {0, 0, -1}, 7, nullptr);
        spawnBulletImpact(c.second, c.normal, 7, nullptr);
        EXPECT_EQ(gBulletHolePool.count, c.expected) << c.what;
    }
    // The hole stands 0.1 in front of the surface, turned to face along the normal, in one quarter.
    const CBulletHole& hole = gBulletHolePool.records[0];
    EXPECT_NEAR(hole.position.z, 11.8f, 1e-5f);
    // Facing along -z is half a turn about y, and the absolute value accepts either sign of it.
    EXPECT_NEAR(std::fabs(hole.angles.y), 3.14159f, 1e-4f);
    EXPECT_EQ(hole.pending, 1);
    EXPECT_GE(hole.variant, 0);
    EXPECT_LE(hole.variant, 3);
}

// The low bit of the variant moves u by 128 and the next bit moves v by 128. Each quarter is inset
// by 8 texels, leaving 112: variant 3 spans u from 136 to 248 and v from 248 down to 136.
TEST_F(Smoke, EachHoleVariantShowsItsQuarter) {
    const struct {
        int variant;
        int u0, v0;
    } cases[] = {{0, 8, 120}, {1, 136, 120}, {2, 8, 248}, {3, 136, 248}};
    spawnBulletImpact({0, 4, 11.9f}, {0, 0, -1}, 7, nullptr);
    for (const auto& c : cases) {
        gBulletHolePool.records[0].variant = c.variant;
        recorder.clear();
        gFire.renderDecals(1, 0);
        ASSERT_EQ(recorder.polys.size(), 1u);
        const auto& v = recorder.polys[0].vertices;
        EXPECT_EQ(v[0].u, c.u0 << 16) << c.variant;
        EXPECT_EQ(v[0].v, c.v0 << 16) << c.variant;
        EXPECT_EQ(v[2].u, (c.u0 + 112) << 16) << c.variant;
        EXPECT_EQ(v[2].v, (c.v0 - 112) << 16) << c.variant;
        EXPECT_EQ(v[0].red, 0xFFFF);
    }
}

class Door : public CVantorActor {
  public:
    int acceptsBulletHoles() override { return 1; }
};
// Keeps the base class's answer to acceptsBulletHoles(), which the end of the next test relies on
// as a refusal.
class Wall : public CVantorActor {};

TEST_F(Smoke, AHoleOnAMovingDoorFollowsItAndIsDrawnEveryFrame) {
    Door door;
    door.position = CVector(0, 0, 10);
    // The door is turned so that local and world values differ; otherwise a hole stored in world
    // terms could pass the local checks.
    door.orient = CVector(0, 0.5f, 0);
    door.updateOrientation();
    const CVector normal = door.localToWorldDir({0, 0, -1});
    const CVector hit = door.localToWorld({0.5f, 1.5f, 0});
    spawnBulletImpact(hit, normal, 7, &door);
    ASSERT_EQ(gBulletHolePool.count, 1);
    const CBulletHole& hole = gBulletHolePool.records[0];
    EXPECT_NEAR(hole.localPosition.x, 0.5f, 1e-4f);
    EXPECT_NEAR(hole.localPosition.z, -0.1f, 1e-4f);
    EXPECT_NEAR(hole.localNormal.z, -1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(hole.angles.y), 3.14159f, 1e-3f); // relative to the door
    // The door moves and turns after the hit, and process() must then rebuild the hole's world
    // position from its unchanged local one.
    door.position = CVector(2, 0, 10);
    door.orient = CVector(0, 0.9f, 0);
    door.updateOrientation();
    gFire.process();
    const CVector expected = door.localToWorld({0.5f, 1.5f, -0.1f});
    EXPECT_NEAR(hole.position.x, expected.x, 1e-4f);
    EXPECT_NEAR(hole.position.z, expected.z, 1e-4f);
    // Renders twice with no update between, so drawing the hole once must not use it up.
    for (int frame = 0; frame < 2; ++frame) {
        recorder.clear();
        gFire.render();
        int holes = 0;
        for (const auto& poly : recorder.polys)
            holes += poly.texture == "BHOLE.RAW";
        EXPECT_EQ(holes, 1);
    }
    recorder.clear();
    gFire.renderDecals(1, 1);
    EXPECT_TRUE(recorder.polys.empty());
    // An actor that refuses holes gets none.
    Wall wall;
    // The point is well away from the door's hole and the normal is level, so neither spacing nor
    // slope can explain the refusal.
    spawnBulletImpact({5, 4, 11.9f}, {0, 0, -1}, 7, &wall);
    EXPECT_EQ(gBulletHolePool.count, 1);
}

TEST_F(Smoke, ImpactsInViewSmokeAndHardSurfacesSpark) {
    const struct {
        const char* what;
        CVector point;
        int kind;
        int puffs, sparks;
    } cases[] = {
        {"concrete ahead", {0, 4, 10}, 2, 8, 8},   {"metal ahead", {0, 4, 10}, 5, 8, 8},
        {"marble ahead", {0, 4, 10}, 8, 8, 8},     {"wood ahead", {0, 4, 10}, 7, 8, 0},
        {"dirt ahead", {0, 4, 10}, 3, 8, 0},       {"concrete behind", {0, 4, -10}, 2, 0, 0},
        {"far to the side", {40, 4, 10}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        // Empties the pools so that each count belongs to one impact and the first spark is in
        // slot 0.
        gFire.reset();
        spawnBulletImpact(c.point, {0, 0, -1}, c.kind, nullptr);
        EXPECT_EQ(activePuffs(), c.puffs) << c.what;
        EXPECT_EQ(liveSparks(), c.sparks) << c.what;
        if (c.sparks) {
            EXPECT_EQ(gSparkPool.records[0].fadeRate, 0x20000);
            EXPECT_EQ(gSparkPool.records[0].colorKind, 0);
        }
    }
}

// At one in six, 600 impacts give about 100 sounds; the bounds of 70 and 130 leave a little over
// three standard deviations for chance. The recorder is cleared once per surface, so sounds add up
// across the resets.
TEST_F(Smoke, RicochetsPlayBySurfaceAtAboutOneImpactInSix) {
    const struct {
        int kind;
        const char* sound;
    } cases[] = {{2, "ric-rock!?.wav"}, {8, "ric-rock!?.wav"}, {3, "ric-dirt.wav"}, {4, "ric-dirt.wav"},
                 {5, "ric-dirt!?.wav"}, {7, "ric-wood!?.wav"}, {6, nullptr},        {0, nullptr}};
    for (const auto& c : cases) {
        recorder.clear();
        for (int i = 0; i < 600; ++i) {
            gFire.reset();
            // The point is behind the camera, where impacts make no smoke or sparks, yet the
            // ricochet must still be heard.
            spawnBulletImpact({0, 4, -10}, {0, 1, 0}, c.kind, nullptr);
        }
        if (!c.sound) {
            EXPECT_TRUE(recorder.sounds.empty()) << c.kind;
            continue;
        }
        EXPECT_GT(recorder.sounds.size(), 70u) << c.kind;
        EXPECT_LT(recorder.sounds.size(), 130u) << c.kind;
        for (const auto& s : recorder.sounds) {
            EXPECT_EQ(s.what, "delayed");
            EXPECT_EQ(s.string, c.sound);
            EXPECT_FLOAT_EQ(s.value, 0.17f);
            EXPECT_EQ(s.point, CVector(0, 4, -10));
        }
    }
}

} // namespace
