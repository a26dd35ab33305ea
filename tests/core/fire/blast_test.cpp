// Stakes, thrown dynamite, explosions and craters: surfaces, fuses, the blast test, debris, crater
// corners and smoke, the decal flag pairs and the rings.
#include "core/base/crt_rand.h"
#include "core/model/keyframed_model.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/beam_fixtures.h"
#include "tests/fixtures/fatal_catch.h"

#include <cmath>

namespace {

// Exercises the fire effects by spawning stakes, dynamite, explosions and craters into fixed-size
// global pools, stepping them with process or frames, and reading back the pool records. What gets
// drawn or played is read from the recorder, which keeps adding up until cleared, so tests clear
// it just before the action they count. Effects feed one another: a stick whose fuse runs out
// makes an explosion, and an explosion throws rocks and leaves a crater. Each pool is a ring with
// a next index, so slot numbers in a test follow from the order of its spawns.
constexpr float kPi = 3.14159265358979f;

class Blast : public FireScene {
  protected:
    // Dead rocks stay in the array, so life above 0 is what tells a live one; each true comparison
    // adds 1.
    static int liveRocks() {
        int n = 0;
        for (const auto& r : gRockPool.records)
            n += r.life > 0.0f;
        return n;
    }
    static int liveSmoke() {
        int n = 0;
        for (const auto& s : gSmokePool.records)
            n += s.active;
        return n;
    }
    // Counts draws since the last recorder.clear(), so a model drawn in two passes without a clear
    // between them counts twice.
    int modelsNamed(const char* name) const {
        int n = 0;
        for (const auto& m : recorder.models)
            n += m.name == name;
        return n;
    }
    // Counts polygons, not objects: a crater is two triangles and so adds 2.
    int polysWith(const char* texture) const {
        int n = 0;
        for (const auto& p : recorder.polys)
            n += p.texture == texture;
        return n;
    }
};

TEST_F(Blast, StakesBounceStickOrVanishByTheSurface) {
    loadArt();
    // Flying along +z into the wall (normal -z); its centre is 0.7 behind the tip.
    const CVector tip(0, 2, 12), wall(0, 0, -1), straight(0, 0, 0);
    spawnStake(tip, straight, wall, eGroundWater);
    // Water swallows the stake before a slot is taken. The table below relies on this when it
    // starts at slot 0.
    EXPECT_EQ(gStakePool.count, 0);
    EXPECT_EQ(gStakePool.next, 0);

    struct SCase {
        int kind;
        // True means the body stays awake and flies off; false means it sticks where it hit,
        // asleep, and plays a sound.
        bool bounces;
    } cases[] = {{0, true},
                 {eGroundNone, true},
                 {eGroundConcrete, true},
                 {eGroundMetal, true},
                 {eGroundMarble, true},
                 {eGroundDirt, false},
                 {eGroundGrass, false},
                 {eGroundWood, false},
                 {eGroundMud, false},
                 {eGroundCarpet, false},
                 {eGroundGlass, false},
                 {eGroundLeaves, false}};
    int slot = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        recorder.clear();
        spawnStake(tip, straight, wall, c.kind);
        // Twelve cases fit well inside the ring of 256, so the slot used and the count rise
        // together: after the increment, slot is also the number of stakes so far.
        const CStake& stake = gStakePool.records[slot++];
        EXPECT_EQ(gStakePool.count, slot);
        EXPECT_EQ(stake.baked, 0);
        EXPECT_EQ(stake.body.position, CVector(0, 2, 11.3f));
        EXPECT_EQ(stake.body.active, c.bounces ? 1 : 0);
        if (c.bounces) {
            // Mirrored about the wall at speed 10, spinning about x and y only.
            EXPECT_EQ(stake.body.velocity, CVector(0, 0, -10));
            EXPECT_EQ(stake.body.angularVelocity.z, 0.0f);
            // The spin is random, so only its bound can be checked: one and a half turns a second
            // either way.
            EXPECT_LE(std::fabs(stake.body.angularVelocity.x), 3 * kPi);
            EXPECT_TRUE(recorder.sounds.empty());
        } else {
            ASSERT_EQ(recorder.sounds.size(), 1u);
            EXPECT_EQ(recorder.sounds[0].what, "delayed");
            EXPECT_EQ(recorder.sounds[0].string, "a-wood?.wav");
            EXPECT_EQ(recorder.sounds[0].value, 0.23f);
            EXPECT_EQ(recorder.sounds[0].point, CVector(0, 2, 11.3f));
        }
    }
    // A stake falling 45 degrees onto the floor leaves upward, still at speed 10.
    spawnStake({0, 0, 0}, {kPi / 4, 0, 0}, {0, 1, 0}, eGroundConcrete);
    // After the table slot is 12, the index of this thirteenth stake. A pitch of 45 degrees about
    // x points it down and forward, (0, -7.07, 7.07) at speed 10, and the floor's normal flips
    // only y.
    const CVector v = gStakePool.records[slot].body.velocity;
    EXPECT_NEAR(v.y, 10 / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(v.z, 10 / std::sqrt(2.0f), 1e-4f);
}

TEST_F(Blast, StakesAreDrawnUntilTheBackdropBakesThemAtRest) {
    loadArt();
    // A bouncing stake's spin is drawn from the C library generator outside the simulation step: started as
    // a program starts it, so the tumbling stake settles in the same steps whatever ran before.
    crtSrand(1);
    spawnStake({0, 2, 11}, {0, 0, 0}, {0, 0, -1}, eGroundWood);         // stuck, asleep
    spawnStake({0, 0, 8}, {kPi / 2, 0, 0}, {0, 1, 0}, eGroundConcrete); // thrown back up off the floor
    // Neither stake is baked yet, so the ordinary render has to show both, the sleeping one
    // included.
    gFire.render();
    EXPECT_EQ(modelsNamed("stake.kfm"), 2);
    recorder.clear();
    gFire.renderDecals(0, 1); // the per-frame pass leaves stakes alone
    EXPECT_EQ(modelsNamed("stake.kfm"), 0);
    // A first argument of 1 is a full rebuild. It draws the stakes whose bodies are asleep and
    // marks them baked, which takes them out of the ordinary render; the one in flight is passed
    // over.
    gFire.renderDecals(1, 1);
    EXPECT_EQ(modelsNamed("stake.kfm"), 1);
    EXPECT_EQ(gStakePool.records[0].baked, 1);
    EXPECT_EQ(gStakePool.records[1].baked, 0);
    recorder.clear();
    gFire.render();
    EXPECT_EQ(modelsNamed("stake.kfm"), 1); // only the tumbling one
    // The tumbling stake settles on the floor and is baked by the next rebuild; both are then in it.
    for (int i = 0; i < 300 && gStakePool.records[1].body.active; ++i)
        gFire.process();
    EXPECT_EQ(gStakePool.records[1].body.active, 0);
    recorder.clear();
    // A rebuild draws the first stake again although it is already baked: the baked flag holds
    // back the ordinary render, not the rebuild.
    gFire.renderDecals(1, 0);
    EXPECT_EQ(modelsNamed("stake.kfm"), 2);
    recorder.clear();
    gFire.render();
    EXPECT_EQ(modelsNamed("stake.kfm"), 0);
}

TEST_F(Blast, DynamiteFusesSparksAndItsSound) {
    loadArt();
    const CVector velocity(0, 5, 5), straight(0, 0, 0);
    // A fuse of 0 thrown is raised to 0.0001 and goes off on the first update.
    spawnToss({0, 2, 0}, straight, velocity, 0.0f, 9);
    // A reference into the pool, so the checks after process and render see the record as it
    // changes.
    const CToss& toss = gTossPool.records[0];
    ASSERT_EQ(recorder.sounds.size(), 1u);
    EXPECT_EQ(recorder.sounds[0].what, "follow");
    // The handle passed in now belongs to the stick, which makes the sound follow it and must stop
    // it later.
    EXPECT_EQ(toss.sound, 9);
    EXPECT_EQ(toss.body.angularVelocity, CVector(3 * kPi, 0, 0));
    gFire.render();
    EXPECT_EQ(modelsNamed("dynamitestick.kfm"), 1);
    recorder.clear();
    gFire.process();
    EXPECT_LE(toss.fuse, 0.0f);
    // Still the full second after the very step that set it off, so a new explosion loses no time
    // in that step.
    EXPECT_EQ(gExplosionPool.records[0].timeLeft, 1.0f);
    EXPECT_EQ(gExplosionPool.records[0].size, 16.0f);
    EXPECT_EQ(gExplosionPool.records[0].damage, 100.0f);
    EXPECT_EQ(gCraterPool.records[0].active, 1);
    int kills = 0;
    for (const auto& s : recorder.sounds)
        kills += s.what == "kill" && s.handle == 9;
    // Stopped exactly once. The handle is then zeroed, so a later restart of the slot or a reset
    // does not stop it again.
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(toss.sound, 0);
    recorder.clear();
    gFire.render();
    EXPECT_EQ(modelsNamed("dynamitestick.kfm"), 0);

    // The same 0 given to create lasts five seconds; a burning stick sheds one spark an update.
    gFire.reset();
    // Called directly, create takes a fuse of 0 as a request for its default of 5 seconds. That is
    // why spawnToss has to raise 0 to 0.0001: passed on as it is, it would burn for five seconds.
    CToss direct;
    direct.create(0, {0, 2, 0}, straight, velocity, 0.0f);
    EXPECT_EQ(direct.fuse, 5.0f);
    spawnToss({0, 4, 0}, straight, {0, 0, 0}, 1.0f, 0);
    // The index next is one past the newest stick, so the newest is at next - 1, or at 19 when
    // next has just wrapped to 0 in this ring of 20.
    const CToss& burning = gTossPool.records[gTossPool.next == 0 ? 19 : gTossPool.next - 1];
    gFire.process();
    gFire.process();
    int sparks = 0;
    for (const auto& s : gSparkPool.records)
        sparks += s.life > 0.0f;
    EXPECT_EQ(sparks, 2);
    EXPECT_NEAR(burning.fuse, 1.0f - 2.0f / 30.0f, 1e-5f);

    // A sound that does not end by itself stops when its slot is restarted and when the pools reset.
    recorder.clear();
    gFire.reset();
    spawnToss({0, 4, 0}, straight, {0, 0, 0}, 3.0f, 21);
    // Handle 21 sits in slot 0. Nineteen of these silent sticks fill slots 1 to 19 and the
    // twentieth wraps onto slot 0, stopping 21. Handle 22 then replaces a silent stick in slot 1,
    // which stops nothing, and is itself stopped by the reset.
    for (int i = 0; i < 20; ++i)
        spawnToss({0, 4, 0}, straight, {0, 0, 0}, 3.0f, 0);
    spawnToss({0, 4, 0}, straight, {0, 0, 0}, 3.0f, 22);
    gFire.reset();
    std::vector<SfxHandle> killed;
    for (const auto& s : recorder.sounds)
        if (s.what == "kill") killed.push_back(s.handle);
    EXPECT_EQ(killed, (std::vector<SfxHandle>{21, 22}));
}

TEST_F(Blast, AnUnknownTossTypeIsFatal) {
    loadArt();
    // While this object lives a fatal error arrives as an exception, so the test can read its
    // message and carry on.
    ScopedFatalThrow fatal;
    CToss toss;
    try {
        toss.create(1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f);
        // Reached only if create returns, that is, if it accepted type 1.
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CToss::create - invalid toss type.");
    }
}

TEST_F(Blast, AnExplosionShakesThrowsDebrisSoundsAndLeavesACrater) {
    loadArt();
    createExplosion({-5, 0.5f, -6}, 16.0f, 1500.0f, 4.0f);
    const CExplosion& blast = gExplosionPool.records[0];
    EXPECT_EQ(blast.position, CVector(-5, 0.5f, -6));
    EXPECT_EQ(blast.timeLeft, 1.0f);
    EXPECT_EQ(gFireWorldLog.shakes, 1);
    EXPECT_EQ(liveRocks(), 10);
    // Rocks take slots 0 to 9 in order and start 1 above the blast, at 0.5 + 1 = 1.5. The least
    // upward speed is 30 x sin 45, about 21.2.
    for (int i = 0; i < 10; ++i) {
        const CRock& rock = gRockPool.records[i];
        EXPECT_EQ(rock.position, CVector(-5, 1.5f, -6));
        EXPECT_NEAR(rock.velocity.length(), 30.0f, 1e-3f);
        // Elevation between 45 and 90 degrees.
        EXPECT_GE(rock.velocity.y, 30.0f * std::sin(kPi / 4) - 1e-3f);
        // Models are dealt out in turn, so ten rocks use each of the first five twice.
        EXPECT_EQ(rock.model, gDebrisModels[i % 5].getModelPtr());
    }
    ASSERT_FALSE(recorder.sounds.empty());
    EXPECT_EQ(recorder.sounds[0].what, "playAt");
    EXPECT_EQ(recorder.sounds[0].string, "xplode?.wav @ 6.0");
    EXPECT_EQ(recorder.sounds[0].point, CVector(-5, 0.5f, -6));
    const CCrater& crater = gCraterPool.records[0];
    EXPECT_EQ(crater.active, 1);
    EXPECT_EQ(crater.centre, CVector(-5, 0, -6)); // on the floor under the blast
    // The last argument of createExplosion is the crater's half side: -5 - 4 = -9 and -6 - 4 =
    // -10. Corners float 0.15 above the floor, while the centre and the smoke points lie on it.
    EXPECT_EQ(crater.corners[0], CVector(-9, 0.15f, -10));
    EXPECT_EQ(crater.corners[2], CVector(-1, 0.15f, -2));
    // Smoke rises from the inner part of the crater, within 2 of the centre on each axis, half of
    // the half side of 4.
    for (const CVector& p : crater.smokePoints) {
        EXPECT_LE(std::fabs(p.x + 5), 2.0f);
        EXPECT_LE(std::fabs(p.z + 6), 2.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST_F(Blast, TheBlastCountsForItsFirstHalfSecond) {
    createExplosion({0, 0, 0}, 16.0f, 1500.0f, 4.0f);
    struct SCase {
        CVector point;
        // Added to the blast's reach, which is half its size. For size 16 that is 8, so a target
        // of radius 1 is hit at 8.9 and missed at 9.1, and a bare point is already missed at 8.9.
        float radius;
        int hit;
        // Points from the blast's centre to the target with length 40 whatever the distance. At
        // the centre there is no such direction, so straight up is used.
        CVector push;
    } cases[] = {
        {{8.9f, 0, 0}, 1.0f, 1, {40, 0, 0}}, {{0, 0, -8.9f}, 1.0f, 1, {0, 0, -40}},
        {{9.1f, 0, 0}, 1.0f, 0, {0, 0, 0}},  {{8.9f, 0, 0}, 0.0f, 0, {0, 0, 0}},
        {{0, 0, 0}, 0.0f, 1, {0, 40, 0}}, // the very centre is thrown straight up
    };
    for (const SCase& c : cases) {
        // Starts at a value no case expects, so a hit that failed to write the push would show.
        CVector push(7, 7, 7);
        float damage = 0;
        EXPECT_EQ(gFire.testExplosionHit(c.point, c.radius, &push, &damage), c.hit) << c.point.x;
        if (c.hit) {
            EXPECT_NEAR(push.x, c.push.x, 1e-4f);
            EXPECT_NEAR(push.y, c.push.y, 1e-4f);
            EXPECT_NEAR(push.z, c.push.z, 1e-4f);
            // The damage is the full amount given to createExplosion, both at the centre and near
            // the edge: it does not fall off with distance.
            EXPECT_EQ(damage, 1500.0f);
        }
    }
    // Both outputs are optional; a caller that only wants to know whether it was hit passes null.
    EXPECT_EQ(gFire.testExplosionHit({8.9f, 0, 0}, 1.0f, nullptr, nullptr), 1);
    frames(15); // 0.5 s: the blast is over
    EXPECT_EQ(gFire.testExplosionHit({8.9f, 0, 0}, 1.0f, nullptr, nullptr), 0);
    EXPECT_EQ(gFire.testExplosionHit({0, 0, 0}, 1.0f, nullptr, nullptr), 0);
    // The explosion outlives its blast: for the second half of its one second it no longer hits
    // anything but is still running.
    EXPECT_GT(gExplosionPool.records[0].timeLeft, 0.0f);
    frames(15);
    // The time ends at exactly 0, not slightly below it.
    EXPECT_EQ(gExplosionPool.records[0].timeLeft, 0.0f);
}

TEST_F(Blast, TheExplosionSpriteWalksItsFramesAndMayBeMirrored) {
    createExplosion({0, 0, 20}, 16.0f, 100.0f, 4.0f);
    CExplosion& blast = gExplosionPool.records[0];
    struct SCase {
        float timeLeft;
        const char* texture;
    } cases[] = {{1.0f, "ZG01100.RAW"}, {0.5f, "ZG01126.RAW"}, {0.02f, "ZG01156.RAW"}};
    for (const SCase& c : cases) {
        for (int mirrored = 0; mirrored <= 1; ++mirrored) {
            recorder.clear();
            // Setting the fields by hand and calling render directly picks any moment of the
            // animation without stepping to it.
            blast.timeLeft = c.timeLeft;
            blast.mirrored = mirrored;
            blast.render();
            ASSERT_EQ(recorder.polys.size(), 1u);
            const SRecordedPoly& p = recorder.polys[0];
            EXPECT_EQ(p.texture, c.texture);
            EXPECT_EQ(p.kind, kFireTextured);
            EXPECT_EQ(p.additive, 1);
            // Size 16: x from -6 to 9 (negated when mirrored), y from -7.0625 to 8.9375, around the centre.
            const float sign = mirrored ? -1.0f : 1.0f;
            // Vertices are in 1/256 units, so -6 is stored as -1536. Mirroring negates x but
            // leaves the texture coordinates with their vertices, and that is what flips the
            // picture.
            EXPECT_NEAR(p.vertices[0].x / 256.0f, -6.0f * sign, 0.01f);
            EXPECT_NEAR(p.vertices[1].x / 256.0f, 9.0f * sign, 0.01f);
            EXPECT_NEAR(p.vertices[0].y / 256.0f, 8.9375f, 0.01f);
            EXPECT_NEAR(p.vertices[2].y / 256.0f, -7.0625f, 0.01f);
            // Texture coordinates hold the texel in the upper 16 bits: 2 << 16 is texel 2.
            EXPECT_EQ(p.vertices[0].u, 2 << 16);
            EXPECT_EQ(p.vertices[2].v, 254 << 16);
            EXPECT_EQ(p.vertices[3].alpha, 0x8000);
        }
    }
}

TEST_F(Blast, CraterCornersOnASlopeKeepTheCentreHeight) {
    gWorldGrid.clear();
    ASSERT_EQ(loadSlopedRoom(), "");
    // At the foot of a ramp rising 2 a unit: the uphill corners would be 2 above the centre.
    spawnCrater({0, 5, 0}, 1.0f);
    const CCrater& c = gCraterPool.records[0];
    // Spawned at height 5, the crater drops its centre to the floor below.
    EXPECT_NEAR(c.centre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(c.corners[0].y, 0.15f, 1e-4f); // (-1, -1) on the flat
    // The ramp is at 2 x 1 = 2 here, more than 1.0 above the centre, so the corner takes the
    // centre's height, without the 0.15 lift that corners on their own floor get.
    EXPECT_NEAR(c.corners[1].y, 0.0f, 1e-4f);  // (1, -1) up the ramp: the centre's height
    EXPECT_NEAR(c.corners[2].y, 0.0f, 1e-4f);
    EXPECT_NEAR(c.corners[3].y, 0.15f, 1e-4f);
    // A gentler spot half a unit up: corners within 1.0 keep their own floor.
    spawnCrater({-0.25f, 5, 5}, 0.25f);
    // This one spans x from -0.5 to 0, so it ends just where the ramp starts and each checked
    // corner finds floor at 0.
    const CCrater& d = gCraterPool.records[1];
    EXPECT_NEAR(d.corners[0].y, 0.15f, 1e-4f);
    EXPECT_NEAR(d.corners[1].y, 0.15f, 1e-4f); // x = 0: the foot of the ramp
}

TEST_F(Blast, CratersSmokeEveryFifthOfASecondAndBecomePending) {
    setFrame(0.05f);
    spawnCrater({0, 1, 0}, 2.0f);
    const CCrater& c = gCraterPool.records[0];
    frames(1);
    // Not pending on spawning nor after the first 0.05 second frame, but after the second, at 0.1
    // seconds.
    EXPECT_EQ(c.pending, 0);
    frames(1);
    EXPECT_EQ(c.pending, 1);
    EXPECT_EQ(c.smokeTimeLeft, 0.0f);
    // Empties the pools so that puffs from the first crater are not counted below.
    freshPools();
    setFrame(0.125f);
    spawnCrater({0, 1, 0}, 2.0f);
    // Live puffs after 0.125, 0.25, 0.375, 0.5 and 0.625 seconds. Three are added each time the
    // clock passes a multiple of 0.2: by 0.25, by 0.5 and by 0.625.
    const int expected[] = {0, 3, 3, 6, 9};
    for (int i = 0; i < 5; ++i) {
        frames(1);
        EXPECT_EQ(liveSmoke(), expected[i]) << i;
    }
}

TEST_F(Blast, TheDecalFlagPairsDrawCraters) {
    spawnCrater({0, 1, 0}, 2.0f);
    spawnCrater({4, 1, 0}, 2.0f);
    // Set by hand so that just this crater is pending; running frames would make the other one
    // pending too.
    gCraterPool.records[1].pending = 1;
    struct SCase {
        // With all set, both craters are drawn whatever their flag; otherwise just the pending
        // one. With clear set, the flag drops once the crater is drawn. The rows share the same
        // craters and depend on their order: the second row clears the flag, so the third draws
        // nothing.
        int all, clear;
        int drawn; // triangles
        int pendingAfter;
    } cases[] = {{0, 0, 2, 1}, {0, 1, 2, 0}, {0, 1, 0, 0}, {1, 0, 4, 0}, {1, 1, 4, 0}};
    for (const SCase& c : cases) {
        recorder.clear();
        gFire.renderDecals(c.all, c.clear);
        EXPECT_EQ(polysWith("BLAST1.RAW"), c.drawn) << c.all << c.clear;
        EXPECT_EQ(gCraterPool.records[1].pending, c.pendingAfter);
    }
    const SRecordedPoly& first = recorder.polys[0];
    EXPECT_EQ(first.kind, kFireTranslucent);
    EXPECT_EQ(first.vertices.size(), 3u);
    EXPECT_EQ(first.shade, 0xFFFF);
    EXPECT_EQ(first.vertices[0].u, 8 << 16);
    EXPECT_EQ(first.vertices[0].v, 248 << 16);
    // The ordinary render never draws a crater, and a crater that restarts a used slot draws nothing.
    recorder.clear();
    gFire.render();
    // Two slots are already used, so twenty more craters fill slots 2 to 19 and restart slots 0
    // and 1.
    for (int i = 0; i < 20; ++i)
        spawnCrater({0, 1, 0}, 1.0f);
    EXPECT_EQ(polysWith("BLAST1.RAW"), 0);
}

TEST_F(Blast, EachRingOverwritesItsOldestSlot) {
    loadArt();
    struct SCase {
        const char* name;
        int capacity;
        // Plain function pointers, which the lambdas convert to because they capture nothing. Each
        // stores 1 + i in a field that can be read back from slot 0.
        void (*spawn)(int i);
        int (*next)();
        float (*first)(); // what marks slot 0's record
    } cases[] = {
        {"stakes", 256,
         [](int i) {
             // With no rotation the stake lies along z, so stepping back from tip to centre leaves
             // its y at 1 + i.
             spawnStake({0, 1.0f + i, 0}, {0, 0, 0}, {0, 1, 0}, eGroundWood);
         },
         [] { return gStakePool.next; }, [] { return gStakePool.records[0].body.position.y; }},
        {"tosses", 20,
         [](int i) {
             spawnToss({0, 1.0f + i, 0}, {0, 0, 0}, {0, 0, 0}, 5.0f, 0);
         },
         [] { return gTossPool.next; }, [] { return gTossPool.records[0].body.position.y; }},
        {"explosions", 10,
         [](int i) {
             createExplosion({0, 1.0f + i, 0}, 2.0f, 1.0f, 1.0f);
         },
         [] { return gExplosionPool.next; }, [] { return gExplosionPool.records[0].position.y; }},
        {"craters", 20,
         [](int i) {
             // Marked by x, because a crater's height is replaced by the floor's and would be the
             // same for each of them.
             spawnCrater({1.0f + i, 1, 0}, 1.0f);
         },
         [] { return gCraterPool.next; }, [] { return gCraterPool.records[0].centre.x; }},
        {"bolts", 10,
         [](int i) {
             spawnLightningBolt({0, 0, 0}, 1.0f + i, 0, 0.0f);
         },
         [] { return gBoltPool.next; }, [] { return gBoltPool.records[0].height; }},
        {"trails", 100,
         [](int i) {
             spawnTrail({0, 0, 0}, 1.0f + i, 1.0f, 1.0f, &gBlastTexture);
         },
         [] { return gTrailPool.next; }, [] { return gTrailPool.records[0].size; }},
        {"bullet trails", 10,
         [](int i) {
             spawnBulletTrail({0, 0, 0}, {0, 0, 9}, nullptr, 1.0f + i);
         },
         [] { return gBulletTrailPool.next; }, [] { return gBulletTrailPool.records[0].spacing; }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshPools();
        // One spawn more than the ring holds. With 20 tosses, i runs from 0 to 20 and the last
        // lands in slot 0, leaving next at 1 and the mark at 21.
        for (int i = 0; i <= c.capacity; ++i)
            c.spawn(i);
        EXPECT_EQ(c.next(), 1);
        EXPECT_EQ(c.first(), 1.0f + c.capacity);
    }
    EXPECT_EQ(gStakePool.count, 0); // reset by the last freshPools
    freshPools();
    for (int i = 0; i < 257; ++i)
        spawnStake({0, 1, 0}, {0, 0, 0}, {0, 1, 0}, eGroundWood);
    // The count stops at the capacity although 257 were spawned, so it can serve as the number of
    // valid records.
    EXPECT_EQ(gStakePool.count, 256);
    // Eleven explosions: the eleventh replaces the first while its crater takes the twelfth slot of 20.
    freshPools();
    for (int i = 0; i < 11; ++i)
        createExplosion({1.0f + i, 1, 0}, 2.0f, 1.0f, 1.0f);
    // The explosion ring holds 10, so the eleventh restarts slot 0. The crater ring holds 20, so
    // the first crater is still in slot 0 and the eleventh is at index 10.
    EXPECT_EQ(gExplosionPool.records[0].position.x, 11.0f);
    EXPECT_EQ(gCraterPool.records[0].centre.x, 1.0f);
    EXPECT_EQ(gCraterPool.records[10].centre.x, 11.0f);
}

TEST_F(Blast, ResetEmptiesEveryHeavyPool) {
    loadArt();
    spawnStake({0, 2, 11}, {0, 0, 0}, {0, 0, -1}, eGroundWood);
    spawnToss({0, 4, 0}, {0, 0, 0}, {0, 0, 0}, 3.0f, 0);
    // Also fills a crater slot, which is why the crater pool is checked below without a spawn of
    // its own.
    createExplosion({0, 1, 0}, 2.0f, 1.0f, 1.0f);
    spawnLightningBolt({0, 0, 0}, 16, 0, 0);
    spawnTrail({0, 0, 0}, 1, 1, 1, &gBlastTexture);
    spawnBulletTrail({0, 0, 0}, {0, 0, 9}, nullptr, 1.0f);
    addLaserBeam({0, 0, 0}, {0, 0, 1}, 1, 255, 0, 0, 0);
    gFire.reset();
    EXPECT_EQ(gStakePool.count, 0);
    // Pools differ in what marks a record as empty: a fuse, a time, a frame count or an active
    // flag at 0.
    EXPECT_EQ(gTossPool.records[0].fuse, 0.0f);
    EXPECT_EQ(gExplosionPool.records[0].timeLeft, 0.0f);
    EXPECT_EQ(gCraterPool.records[0].active, 0);
    EXPECT_EQ(gCraterPool.records[0].smokeTimeLeft, 0.0f);
    EXPECT_EQ(gBoltPool.records[0].timeLeft, 0.0f);
    EXPECT_EQ(gTrailPool.records[0].timeLeft, 0.0f);
    EXPECT_EQ(gBulletTrailPool.records[0].framesLeft, 0);
    // Ring indexes are never negative, so a sum of 0 means that each of them is back at 0.
    EXPECT_EQ(gTossPool.next + gExplosionPool.next + gCraterPool.next + gBoltPool.next, 0);
    EXPECT_EQ(gLaserBeamCount, 1); // the next process empties the list
    recorder.clear();
    gFire.render();
    // The widest decal pass, which draws craters whether pending or not and stakes already baked,
    // so nothing left behind could hide from it.
    gFire.renderDecals(1, 1);
    EXPECT_EQ(modelsNamed("stake.kfm"), 0);
    EXPECT_EQ(polysWith("BLAST1.RAW"), 0);
}

} // namespace
