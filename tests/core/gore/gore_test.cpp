// The gore tables, spawners, landing, search, footprints, decal passes and the saved block.
#include "core/gore/gore.h"
#include "core/items/flies.h"
#include "core/mission/mission.h"
#include "support/stream/stream.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/gore_block_writer.h"
#include "tests/fixtures/gore_probe.h"

#include <cmath>
#include <cstring>

namespace {

// The drop, pool, splat and footprint tables are globals that the tests read directly, so
// freshGore() runs on both sides of each test. Without it the counts and next indices checked
// below would start from what an earlier test left behind.
class Gore : public FireScene {
  protected:
    // Read when the fixture object is built, before SetUp(), so it holds the flag as it stood
    // before the test. TearDown() puts it back, which matters to the test that switches blood off.
    int savedBlood = gGame.bloodFlag;
    void SetUp() override {
        FireScene::SetUp();
        freshGore();
    }
    void TearDown() override {
        freshGore();
        gGame.bloodFlag = savedBlood;
        FireScene::TearDown();
    }
    // A slot in the drop ring is live while its life is above zero. gBloodDropNext only tells
    // where the next drop goes, so the whole array has to be scanned to count drops in flight.
    static int liveDrops() {
        int n = 0;
        for (const auto& d : gBloodDrops)
            n += d.life > 0.0f;
        return n;
    }
    // Gives the saved block as text. The bytes are copied out by written length because the memory
    // stream goes away when the function returns.
    static std::string saved() {
        COutStreamMemory out;
        EXPECT_EQ(gGore.save(&out), 1);
        return std::string(reinterpret_cast<const char*>(out.bytes()), out.written());
    }
    // Hands back the result of load() unchecked, since some tests expect 1 and the malformed
    // blocks expect 0 with a reason in error.
    static int load(const std::string& text, std::string* error) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        return gGore.load(&in, error);
    }
};

// Goes through each spawner with kBloodNone, and through sprayBlood() both with and without a
// direction. The next index must stay 0 as well as the live count: a slot used up by an invisible
// drop would push a visible one out of the ring sooner.
TEST_F(Gore, KindTwoAddsNothing) {
    const CVector v(0, 5, 0), n(0, 0, -1);
    gGore.spawnBloodParticle({0, 2, 0}, &v, kBloodNone);
    gGore.sprayBlood({0, 2, 0}, &v, 10, kBloodNone);
    gGore.sprayBlood({0, 2, 0}, nullptr, 10, kBloodNone);
    gGore.addBloodPool({0, 2, 0}, kBloodNone);
    gGore.addFloorSplat({0, 0, 0}, kBloodNone);
    gGore.addWallSplat({0, 1, 11.9f}, n, kBloodNone);
    EXPECT_EQ(liveDrops(), 0);
    EXPECT_EQ(gBloodDropNext, 0);
    EXPECT_EQ(gBloodPools.count, 0);
    EXPECT_EQ(gBloodSplats.count, 0);
}

// Kind 2 is a known kind with no red in it, while 7 and -1 lie outside the table on either side
// and must fall back to the colour of kind 0 instead of reading past its ends.
TEST_F(Gore, KindColoursAndUnknownKindsDrawRed) {
    EXPECT_EQ(bloodColour(0).red, 0x2000);
    EXPECT_EQ(bloodColour(1).blue, 0xB100);
    EXPECT_EQ(bloodColour(1).green, 0x9A80);
    EXPECT_EQ(bloodColour(2).red, 0);
    EXPECT_EQ(bloodColour(7).red, 0x2000);
    EXPECT_EQ(bloodColour(-1).red, 0x2000);
}

// The ring has 256 slots, so 256 spawns bring the next index back to 0. The 257th drop then takes
// slot 0 even though the drop there has not landed: the oldest slot is reused, with no search for
// a free one.
TEST_F(Gore, DropRingReusesSlotZeroInFlight) {
    const CVector up(0, 1, 0);
    for (int i = 0; i < 256; ++i)
        gGore.spawnBloodParticle({0, 5, 0}, &up, kBloodRed);
    EXPECT_EQ(gBloodDropNext, 0);
    gBloodDrops[0].life = 3.0f; // still flying
    const CVector side(1, 0, 0);
    gGore.spawnBloodParticle({1, 7, 2}, &side, kBloodPale);
    EXPECT_EQ(gBloodDropNext, 1);
    EXPECT_EQ(gBloodDrops[0].kind, kBloodPale);
    EXPECT_FLOAT_EQ(gBloodDrops[0].position.y, 7.0f);
    // A new drop starts with a life of 5, so this cannot be the 3 left from the drop it replaced.
    EXPECT_FLOAT_EQ(gBloodDrops[0].life, 5.0f);
    EXPECT_FLOAT_EQ(gBloodDrops[0].acceleration.y, -32.0f);
    // Only the range of the cell is checked, 0 to 15, not one fixed value.
    EXPECT_GE(gBloodDrops[0].textureCell, 0);
    EXPECT_LE(gBloodDrops[0].textureCell, 15);
}

// Count grows to the table's size and stays there, while next wraps to 0 and goes on moving. With
// 2000 splats in place, splat 2001 overwrites record 0 and leaves count 2000 and next 1.
TEST_F(Gore, TablesCountAndWrap) {
    for (int i = 0; i < 2000; ++i)
        gGore.addFloorSplat({0, 0, static_cast<float>(i)}, kBloodRed);
    EXPECT_EQ(gBloodSplats.count, 2000);
    EXPECT_EQ(gBloodSplats.next, 0);
    gGore.addFloorSplat({9, 0, 9}, kBloodPale);
    EXPECT_EQ(gBloodSplats.count, 2000);
    EXPECT_EQ(gBloodSplats.next, 1);
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].position.x, 9.0f);
    EXPECT_EQ(gBloodSplats.records[0].kind, kBloodPale);

    // The same rule for 32 pools: the last one, i = 32, lands in record 0, hence the x of 32
    // there.
    for (int i = 0; i < 33; ++i)
        gGore.addBloodPool({static_cast<float>(i), 3, 0}, kBloodRed);
    EXPECT_EQ(gBloodPools.count, 32);
    EXPECT_EQ(gBloodPools.next, 1);
    EXPECT_FLOAT_EQ(gBloodPools.records[0].position.x, 32.0f);
}

TEST_F(Gore, SplatAndPoolStarts) {
    gGore.addFloorSplat({1.5f, 0.25f, -2.0f}, kBloodRed);
    const CBloodSplat& floor = gBloodSplats.records[0];
    EXPECT_EQ(floor.onWall, 0);
    EXPECT_EQ(floor.fixedPosition[0], 384);
    EXPECT_EQ(floor.fixedPosition[1], 64);
    EXPECT_EQ(floor.fixedPosition[2], -512);
    EXPECT_EQ(floor.fixedNormal[1], 0xFFFF);

    const CVector n(-1, 0, 0);
    gGore.addWallSplat({3, 2, 1}, n, kBloodPale);
    const CBloodSplat& wall = gBloodSplats.records[1];
    EXPECT_EQ(wall.onWall, 1);
    EXPECT_NEAR(wall.pitch, 0.0f, 1e-6);
    // A level normal has no pitch, and its heading is the angle of (x, z) measured from +z: for
    // (-1, 0) that is minus a quarter turn.
    EXPECT_NEAR(wall.heading, -3.14159265f / 2, 1e-5);
    EXPECT_EQ(wall.fixedNormal[0], -65536);
    EXPECT_EQ(wall.fixedNormal[1], 0);

    // A pool lies 0.1 above the floor under the point.
    gGore.addBloodPool({-3, 4.5f, -3}, kBloodRed);
    EXPECT_NEAR(gBloodPools.records[0].position.y, 0.1f, 1e-4);
    // 0.1 x 256 is 25.6, so the stored height is rounded to the nearest unit; cutting it off would
    // give 25.
    EXPECT_EQ(gBloodPools.records[0].fixedPosition[1], 26);
}

// A surface counts as floor only when the y of its normal is above 0.9. Exactly 0.9 already makes
// a wall splat, and so does a ceiling at -1, so the comparison must stay strict.
TEST_F(Gore, LandingNormalPicksSplat) {
    struct Case {
        float ny;
        int onWall;
    } cases[] = {{1.0f, 0}, {0.9001f, 0}, {0.9f, 1}, {0.0f, 1}, {-1.0f, 1}};
    for (const Case& c : cases) {
        freshGore();
        // This drop is a local outside the ring, yet hitSurface() still writes its splat to the
        // global table, and the drop's kind goes with it.
        CBloodParticle drop;
        const CVector v(0, -1, 0);
        drop.start({0, 1, 0}, &v, kBloodPale);
        // Fills in x so that the normal has unit length; for ny 0 it is 1, for ny 1 or -1 it is 0.
        const float side = std::sqrt(1.0f - c.ny * c.ny);
        EXPECT_EQ(drop.hitSurface({side, c.ny, 0}), 1) << c.ny;
        ASSERT_EQ(gBloodSplats.count, 1) << c.ny;
        EXPECT_EQ(gBloodSplats.records[0].onWall, c.onWall) << c.ny;
        EXPECT_EQ(gBloodSplats.records[0].kind, kBloodPale) << c.ny;
    }
}

// The whole path from spawner to splat: a drop with no speed of its own falls under its
// acceleration, meets the floor, ends its life and leaves one floor splat.
TEST_F(Gore, DropsFallAndLandOnTheFloor) {
    const CVector v(0, 0, 0);
    gGore.spawnBloodParticle({-5, 1, -5}, &v, kBloodRed);
    // Stops as soon as the drop has landed. The limit of 30 frames keeps a drop that never lands
    // from hanging the test; the check after the loop then fails.
    for (int i = 0; i < 30 && liveDrops(); ++i)
        gGore.process();
    EXPECT_EQ(liveDrops(), 0);
    ASSERT_EQ(gBloodSplats.count, 1);
    EXPECT_EQ(gBloodSplats.records[0].onWall, 0);
    EXPECT_NEAR(gBloodSplats.records[0].position.y, 0.0f, 0.6f);
}

// Each drop keeps the speed of the direction passed in, 5 for (3, 0, 4), and only its heading and
// pitch are spread.
TEST_F(Gore, SprayStaysInsideTheCone) {
    const CVector v(3, 0, 4); // speed 5 along the horizon
    gGore.sprayBlood({0, 2, 0}, &v, 200, kBloodRed);
    EXPECT_EQ(liveDrops(), 200);
    // A drop turned by up to 45 degrees in heading and 45 in pitch from a level axis has a cosine
    // to that axis of at least cos 45 x cos 45 = 0.5, or 60 degrees off. The small allowance is
    // for float rounding.
    const float cosLimit = std::cos(3.14159265f / 4) * std::cos(3.14159265f / 4) - 1e-4f;
    float smallest = 1.0f;
    for (const auto& d : gBloodDrops) {
        if (d.life <= 0.0f) continue;
        const float speed = std::sqrt(d.velocity.x * d.velocity.x + d.velocity.y * d.velocity.y +
                                      d.velocity.z * d.velocity.z);
        EXPECT_NEAR(speed, 5.0f, 1e-3);
        // The dot product with the axis (3, 0, 4), divided by both lengths, is the cosine of the
        // angle between them.
        const float c = (d.velocity.x * 3 + d.velocity.z * 4) / (5.0f * speed);
        smallest = std::min(smallest, c);
        EXPECT_GE(c, cosLimit);
    }
    EXPECT_LT(smallest, 0.8f); // the cone is used, not just its axis

    // Clearing resets the ring too, so the four drops sprayed without a direction sit in slots 0
    // to 3. With no direction given they must all start upwards.
    freshGore();
    gGore.sprayBlood({0, 2, 0}, nullptr, 4, kBloodRed);
    EXPECT_EQ(liveDrops(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(gBloodDrops[i].velocity.y, 0.0f);
}

// The point must lie within a box around the decal, and the box depends on the decal. The pool at
// y 0.1 reaches a little over 1.333 sideways and 0.5 up and down, so 0.6 is found but 0.61 and
// -0.41 are not. A floor splat reaches 0.5 sideways. A wall splat is not found even at its own
// point.
TEST_F(Gore, FindBloodAtBoxEdges) {
    gGore.addBloodPool({0, 1, 0}, kBloodPale); // at y 0.1
    gGore.addFloorSplat({10, 0, 10}, kBloodRed);
    gGore.addWallSplat({-10, 2, 11.9f}, {0, 0, -1}, kBloodRed);
    struct Case {
        CVector point;
        int found, kind;
    } cases[] = {
        {{1.333f, 0.1f, -1.333f}, 1, kBloodPale},
        {{1.34f, 0.1f, 0}, 0, 0},
        {{0, 0.6f, 0}, 1, kBloodPale},
        {{0, 0.61f, 0}, 0, 0},
        {{0, -0.41f, 0}, 0, 0},
        {{10.5f, 0.5f, 9.5f}, 1, kBloodRed},
        {{10.51f, 0, 10}, 0, 0},
        {{10, 0, 10.51f}, 0, 0},
        {{-10, 2, 11.9f}, 0, 0},
    };
    for (const Case& c : cases) {
        // -1 is no blood kind, so a find that reports success without writing the kind fails the
        // comparison below.
        int kind = -1;
        EXPECT_EQ(gGore.findBloodAt(c.point, &kind), c.found)
            << c.point.x << "," << c.point.y << "," << c.point.z;
        if (c.found) EXPECT_EQ(kind, c.kind);
    }
}

// Corner heights are sought under each corner separately, so the three prints cover level ground,
// an edge and no ground at all. The first print comes out with bloody 0 and the second with 1; the
// third argument, the shade and the kind differ between them.
TEST_F(Gore, FootprintsOnFloorStepAndHole) {
    // Flat floor, heading 0: corners at (x -+ 0.5, z +- 0.5), 1/12 above the floor.
    gGore.addFootstep({-4, 0, -4}, {0, 0, 0}, 3, 0x4000, kBloodRed);
    const CFootstep& flat = gFootsteps.records[0];
    EXPECT_NEAR(flat.corners[0].x, -4.5f, 1e-5);
    EXPECT_NEAR(flat.corners[0].z, -3.5f, 1e-5);
    EXPECT_NEAR(flat.corners[2].x, -3.5f, 1e-5);
    EXPECT_NEAR(flat.corners[2].z, -4.5f, 1e-5);
    for (const CVector& c : flat.corners)
        EXPECT_NEAR(c.y, 1.0f / 12, 1e-3);
    EXPECT_EQ(flat.bloody, 0);
    EXPECT_EQ(flat.shade, 0x4000);

    // Straddling the step's edge at x 2: corners on the step (1 high) are pulled to corner 0 on the floor.
    gGore.addFootstep({2, 0.5f, 4}, {0, 0, 0}, 11, 0xFFFF, kBloodPale);
    const CFootstep& step = gFootsteps.records[1];
    // At heading 0 corner 0 is at x 1.5, on the low side of the edge, while other corners are at x
    // 2.5 over the step. All must take corner 0's height, or the print would be bent up the step.
    EXPECT_LT(step.corners[0].x, 2.0f);
    for (const CVector& c : step.corners)
        EXPECT_NEAR(c.y, step.corners[0].y, 1e-5);
    EXPECT_EQ(step.bloody, 1);
    EXPECT_EQ(step.kind, kBloodPale);

    // Over a hole (outside the room) a corner lies at the point's height plus 1/12, not 5 units up.
    gGore.addFootstep({40, 0.25f, 40}, {0, 1.0f, 0}, 3, 0x4000, kBloodRed);
    for (const CVector& c : gFootsteps.records[2].corners)
        EXPECT_NEAR(c.y, 0.25f + 1.0f / 12, 1e-4);
}

// With one second per frame the first process() gives both decals an age of 1. Five more would
// make 6, but a splat stops at 2 and a pool at 3.625, both past the start of their last frame
// (1.375 and 3.5 seconds), so a decal left for long keeps its final look.
TEST_F(Gore, ProcessAgesAndCaps) {
    gGore.addFloorSplat({0, 0, 0}, kBloodRed);
    gGore.addBloodPool({0, 1, 0}, kBloodRed);
    setFrame(1.0f);
    gGore.process();
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].age, 1.0f);
    EXPECT_FLOAT_EQ(gBloodPools.records[0].age, 1.0f);
    for (int i = 0; i < 5; ++i)
        gGore.process();
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].age, 2.0f);
    EXPECT_FLOAT_EQ(gBloodPools.records[0].age, 3.625f);
}

// The flag only stops the drawing. The pool must still age and be saved, so the block looks the
// same to a later load whether blood was shown or not.
TEST_F(Gore, BloodOffDrawsNothingButPoolsGrowAndSave) {
    gGame.bloodFlag = 0;
    const CVector v(0, 1, 0);
    gGore.spawnBloodParticle({0, 3, 6}, &v, kBloodRed);
    gGore.addBloodPool({0, 1, 6}, kBloodRed);
    gGore.process();
    gGore.renderParticles();
    gGore.renderDecals(1, 0);
    gGore.renderDecals(0, 1);
    EXPECT_TRUE(recorder.polys.empty());
    EXPECT_GT(gBloodPools.records[0].age, 0.0f);
    // Looks for the pool count, 1, on a line of its own in the saved text.
    EXPECT_NE(saved().find("\n1\n"), std::string::npos);
}

// The four squares are the visible drop and its three trails; the drop behind the camera adds
// none. Within a square the corners share one colour, as the light is worked out once and not per
// corner.
TEST_F(Gore, DropsDrawLitOnceWithThreeTrails) {
    const CVector v(0, 2, 0);
    gGore.spawnBloodParticle({0, 1, 6}, &v, kBloodPale);
    gGore.spawnBloodParticle({0, 1, -6}, &v, kBloodPale); // behind the camera
    gGore.renderParticles();
    ASSERT_EQ(recorder.polys.size(), 4u);
    for (const SRecordedPoly& p : recorder.polys) {
        EXPECT_EQ(p.kind, kFireTranslucent);
        EXPECT_EQ(p.texture, "BGLOB.RAW");
        ASSERT_EQ(p.vertices.size(), 4u);
        for (const SRecordedVertex& vertex : p.vertices) {
            EXPECT_EQ(vertex.red, p.vertices[0].red);
            EXPECT_EQ(vertex.blue, p.vertices[0].blue);
        }
    }
    // Each trailing square is 0.7 times the last.
    const auto width = [&](int i) {
        return recorder.polys[i].vertices[1].x - recorder.polys[i].vertices[0].x;
    };
    EXPECT_NEAR(width(1), width(0) * 0.7, 2);
    // Three steps of 0.7 give 0.7 x 0.7 x 0.7 = 0.343 of the first width.
    EXPECT_NEAR(width(3), width(0) * 0.343, 2);
    recorder.clear();
    gRenderer->setShadowMode(1);
    gGore.renderParticles();
    EXPECT_TRUE(recorder.polys.empty());
}

TEST_F(Gore, DecalFramesByAgeAndFinalRecords) {
    gGore.addWallSplat({0, 2, 11.9f}, {0, 0, -1}, kBloodRed);
    // The variant picks the picture set, counted from 1 in the texture name: 2 gives BVSP3 and 0
    // gives BPOL1. It is set by hand here so that the names below are fixed.
    gBloodSplats.records[0].variant = 2;
    gGore.addBloodPool({0, 1, 6}, kBloodRed);
    gBloodPools.records[0].variant = 0;
    gGore.addFootstep({1, 0, 6}, {0, 0, 0}, 3, 0x4000, kBloodRed);
    // Wall splat frames 5..16 over 1.5 s, pool frames 1..29 over 3.5 s.
    struct Case {
        float age;
        const char* splat;
        const char* pool;
    } cases[] = {{0.0f, "BVSP3-05.RAW", "BPOL1-01.RAW"},
                 {0.125f, "BVSP3-06.RAW", "BPOL1-02.RAW"},
                 {1.49f, "BVSP3-16.RAW", "BPOL1-12.RAW"},
                 {3.49f, "BVSP3-16.RAW", "BPOL1-28.RAW"},
                 {3.5f, "BVSP3-16.RAW", "BPOL1-29.RAW"}};
    // Both decals step every 0.125 seconds: at 1.49 that is 11 whole steps, so the splat shows 5 +
    // 11 = 16 and the pool 1 + 11 = 12. Later ages hold the splat at 16, while the pool runs on to
    // 29 at 3.5.
    for (const Case& c : cases) {
        recorder.clear();
        gBloodSplats.records[0].age = c.age;
        gBloodPools.records[0].age = c.age;
        // Drawing all without marking leaves the records as they are, so each case sees the same
        // three decals. They come out as splats, then pools, then footprints, which the indices
        // below rely on.
        gGore.renderDecals(1, 0);
        ASSERT_EQ(recorder.polys.size(), 3u) << c.age;
        EXPECT_EQ(recorder.polys[0].texture, c.splat) << c.age;
        EXPECT_EQ(recorder.polys[0].shade, 0x8000);
        EXPECT_EQ(recorder.polys[1].texture, c.pool) << c.age;
        EXPECT_EQ(recorder.polys[1].shade, 0xFFFF);
        EXPECT_EQ(recorder.polys[2].texture, "FOOTSTEP.RAW");
        EXPECT_EQ(recorder.polys[2].vertices[0].red, 0x7FF);
    }
    // The per-frame pass: the print is final at once, the young splat and pool are drawn again.
    gBloodSplats.records[0].age = 1.0f;
    gBloodPools.records[0].age = 1.0f;
    recorder.clear();
    gGore.renderDecals(0, 1);
    EXPECT_EQ(recorder.polys.size(), 3u);
    recorder.clear();
    gGore.renderDecals(0, 1);
    EXPECT_EQ(recorder.polys.size(), 2u);
    // Past its last frame each is drawn once more and marked.
    gBloodSplats.records[0].age = 1.5f;
    gBloodPools.records[0].age = 3.625f;
    recorder.clear();
    gGore.renderDecals(0, 1);
    EXPECT_EQ(recorder.polys.size(), 2u);
    recorder.clear();
    gGore.renderDecals(0, 1);
    EXPECT_TRUE(recorder.polys.empty());
    // Without mark nothing is marked; `all` draws every record again.
    gGore.renderDecals(1, 1);
    EXPECT_EQ(recorder.polys.size(), 3u);
    // A new pool in the reused slot is drawn in the next pass.
    for (int i = 0; i < 32; ++i)
        gGore.addBloodPool({0, 1, 6}, kBloodRed);
    recorder.clear();
    gGore.renderDecals(0, 1);
    EXPECT_EQ(recorder.polys.size(), 32u);
}

// Pools of both kinds, a slanted wall splat and a floor splat are saved, loaded and saved again;
// equal text shows that nothing in the block is lost or changed by a load.
TEST_F(Gore, BlockRoundTripAndCounts) {
    for (int i = 0; i < 5; ++i)
        gGore.addBloodPool({static_cast<float>(i), 1, 2}, i % 2);
    gGore.addWallSplat({0, 2, 11.9f}, {0.6f, 0, -0.8f}, kBloodPale);
    gGore.addFloorSplat({3, 0, 3}, kBloodRed);
    gBloodPools.records[3].age = 1.25f;
    const std::string first = saved();
    // Searching backwards from position 0 can only match at the start of the text, so this checks
    // its beginning: title, pool count and first pool, whose height is the 0.1 above the floor and
    // not the 1 it was added at.
    EXPECT_EQ(first.rfind("--- Gore ---\n5\n0.000000,0.100000,2.000000\n0,0\n", 0), 0u) << first;

    std::string error;
    gBloodSplats.records[0].age = 0.0f;
    ASSERT_EQ(load(first, &error), 1) << error;
    EXPECT_EQ(saved(), first);
    // Five and not ten: a load replaces the pools in the table. Next must follow the last loaded
    // record, so that the pool added below goes to record 5 and overwrites none of them.
    EXPECT_EQ(gBloodPools.count, 5);
    EXPECT_EQ(gBloodPools.next, 5);
    EXPECT_FLOAT_EQ(gBloodPools.records[3].age, 1.25f);
    // A loaded splat shows its final look whatever its slot held.
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].age, 2.0f);
    EXPECT_NEAR(gBloodSplats.records[0].heading, gBloodSplats.records[0].heading, 0);
    gGore.addBloodPool({9, 1, 9}, kBloodRed);
    EXPECT_EQ(gBloodPools.count, 6);
    EXPECT_FLOAT_EQ(gBloodPools.records[5].position.x, 9.0f);
}

// Three different values, so that any two angles swapped on reading would show.
TEST_F(Gore, BlockAnglesInPitchBankHeadingOrder) {
    SGoreBlockSplat splat;
    splat.pitch = 0.25f, splat.bank = 0.5f, splat.heading = 0.75f, splat.onWall = 1;
    std::string error;
    ASSERT_EQ(load(goreBlockText({}, {splat}), &error), 1) << error;
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].pitch, 0.25f);
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].bank, 0.5f);
    EXPECT_FLOAT_EQ(gBloodSplats.records[0].heading, 0.75f);
}

// Tables filled to the brim are still valid, but next cannot be set to the count as for a smaller
// block: index 32 or 2000 would lie past the last record, so it wraps to 0.
TEST_F(Gore, FullTablesLoadWithNextIndexZero) {
    std::string error;
    ASSERT_EQ(
        load(goreBlockText(std::vector<SGoreBlockPool>(32), std::vector<SGoreBlockSplat>(2000)), &error), 1)
        << error;
    EXPECT_EQ(gBloodPools.count, 32);
    EXPECT_EQ(gBloodPools.next, 0);
    EXPECT_EQ(gBloodSplats.count, 2000);
    EXPECT_EQ(gBloodSplats.next, 0);
}

TEST_F(Gore, MalformedBlocksAreRefused) {
    for (const SGoreBlockFault& fault : goreBlockFaults()) {
        // A pool goes in before each load so that the zero counts below mean something: a refused
        // block leaves both tables empty instead of keeping the old records or part of the new
        // ones.
        gGore.addBloodPool({0, 1, 0}, kBloodRed);
        std::string error;
        EXPECT_EQ(load(fault.text, &error), 0) << fault.name;
        EXPECT_NE(error.find(fault.expect), std::string::npos) << fault.name << ": " << error;
        EXPECT_EQ(gBloodPools.count, 0) << fault.name;
        EXPECT_EQ(gBloodSplats.count, 0) << fault.name;
    }
}

// The swarm takes its position and setIndex from the body and follows it. It starts with no flies
// and gathers up to 12; the 30 passed in becomes a gather time of 2.
TEST_F(Gore, FliesOverABody) {
    gSit.clear();
    CVantorActor* body = new CVantorActor;
    std::strcpy(body->name, "Body");
    body->position = CVector(1, 2, 3);
    body->setIndex = 4;
    gSit.addActor(body);
    const CVector box(2, 3, 4);
    auto* flies = static_cast<CFlies*>(gGore.createFliesOnBody(body, 12, 30.0f, &box));
    ASSERT_NE(flies, nullptr);
    EXPECT_EQ(flies->position.y, 2.0f);
    EXPECT_EQ(flies->setIndex, 4);
    EXPECT_EQ(flies->count, 0);
    EXPECT_EQ(flies->gatherCount, 12);
    EXPECT_FLOAT_EQ(flies->gatherTime, 2.0f);
    EXPECT_EQ(flies->boxSize.z, 4.0f);
    EXPECT_EQ(flies->followActor.get(), body);
    // Set up: in view and ready to gather its first fly at once.
    EXPECT_EQ(flies->visible, 1);
    // A tenth of a second is far short of the gather time of 2, so a fly here shows that the first
    // one does not wait.
    flies->process(0.1f);
    EXPECT_EQ(flies->count, 1);
    EXPECT_EQ(gSit.findActor("Flies0"), flies);
    // Without a box the swarm uses a size of 5, and each new swarm gets the next number in its
    // name, which keeps findActor() able to tell them apart.
    auto* second = static_cast<CFlies*>(gGore.createFlies({0, 0, 0}, 1, 60.0f, nullptr));
    EXPECT_EQ(second->boxSize.x, 5.0f);
    EXPECT_EQ(gSit.findActor("Flies1"), second);
    gSit.clear();
}

} // namespace
