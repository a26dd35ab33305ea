// Laser beams: traced legs through fake actors of each reaction, the frame's list of 64, curved beams,
// and the drawing (glare, tube, cone, reticle) through the recording renderer.
#include "core/character/character.h"
#include "engine/2d/draw2d.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/core/set/set_fakes.h"

#include <cmath>
#include <memory>

namespace {

// A box of half-size 1 around its position that answers a laser with the given reaction.
class Mirror : public FakeActor {
  public:
    float passThrough = 0.0f, reflection = 0.0f;
    explicit Mirror(const CVector& at, float reflect = 1.0f, float pass = 0.0f)
        : FakeActor(eCollisionBox, at), passThrough(pass), reflection(reflect) {
        box = CBoundingBox3D{{-1, -1, -1}, {1, 1, 1}};
    }
    void getParticleResponse(SLaserBeamParams* beam) override {
        beam->passThrough = passThrough;
        beam->reflection = reflection;
        beam->outgoingAngle = beam->incidence;
    }
};

// A character with a box of half-size 1 for lasers: spectral, or a friend that ignores shots.
class Figure : public CCharacter {
  public:
    int friendly = 0;
    Figure(const CVector& at, int spectral, int friendly) : friendly(friendly) {
        position = at;
        spectralFlag = spectral;
        updateOrientation();
    }
    SActorType* getActorType() const override { return &CCharacter::actorType; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    CBoundingBox3D getLocalBox() override { return CBoundingBox3D{{-1, -1, -1}, {1, 1, 1}}; }
    int ignoresShots() override { return friendly; }
};

class Laser : public FireScene {
  protected:
    void SetUp() override {
        FireScene::SetUp();
        gSet->resetRaytraceState();
        gLaserBeamCount = 0;
    }
    void TearDown() override {
        gSet->setActors.count = gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        gLaserBeamCount = 0;
        gGame.beamGlareFlag = 1;
        FireScene::TearDown();
    }
    void add(CVantorActor* actor) {
        gSet->setActors.actors[gSet->setActors.count++] = actor;
        gSet->buildCollisionActorList();
    }
    static SLaserBeamParams glowing() {
        SLaserBeamParams p;
        initLaserBeamParams(&p);
        p.glowFlag = 1;
        return p;
    }
    static int countTexture(const CFireRecorder& r, const char* name) {
        int n = 0;
        for (const auto& p : r.polys)
            n += p.texture == name;
        return n;
    }
};

TEST_F(Laser, DefaultsFillOnlyTheCallersWords) {
    SLaserBeamParams p;
    p.width = p.fuzz = 9.0f;
    p.rayParam = p.red = p.green = p.blue = p.recolour = p.glowFlag = 9;
    p.incidence = p.passThrough = 7.0f;
    initLaserBeamParams(&p);
    EXPECT_EQ(p.width, 1.0f);
    EXPECT_EQ(p.fuzz, 0.02f);
    EXPECT_EQ(p.rayParam, 0);
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 0);
    EXPECT_EQ(p.blue, 0);
    EXPECT_EQ(p.recolour, 0);
    EXPECT_EQ(p.glowFlag, 0);
    EXPECT_EQ(p.incidence, 7.0f); // left as it was
    EXPECT_EQ(p.passThrough, 7.0f);
}

TEST_F(Laser, TracedLegsThroughEachReaction) {
    // Beams start at (0, 1, 0); the room's wooden wall stands at z = 12; boxes have half-size 1.
    struct SLeg {
        CVector start, end;
        float glow;
        int green;
    };
    struct SCase {
        const char* name;
        CVector vector;
        int kind; // 0 nothing, 1 mirror at z 5, 2 spectral figure at z 5, 3 friend at z 5, 4 the same
                  // unrecoloured
        std::vector<SLeg> legs;
        CVector firstNormal;
    };
    const SCase cases[] = {
        {"empty space", {0, 0, -10}, 0, {{{0, 1, 0}, {0, 1, -10}, 1.0f, 0}}, {0, 0, 1}},
        {"the wall", {0, 0, 30}, 0, {{{0, 1, 0}, {0, 1, 12}, 1.0f, 0}}, {0, 0, -1}},
        // The reflected leg is the whole vector mirrored, from the hit point, and comes first.
        {"full reflection",
         {0, 0, 10},
         1,
         {{{0, 1, 4}, {0, 1, -6}, 1.0f, 0}, {{0, 1, 0}, {0, 1, 4}, 0.0f, 0}},
         {0, 0, 1}},
        // 0.9 passes on with the same vector and ends at the wall; the first leg keeps 0.1 x 0.25.
        {"spectral",
         {0, 0, 10},
         2,
         {{{0, 1, 4}, {0, 1, 12}, 1.0f, 0}, {{0, 1, 0}, {0, 1, 4}, 0.025f, 0}},
         {0, 0, -1}},
        {"friend", {0, 0, 10}, 3, {{{0, 1, 0}, {0, 1, 4}, 1.0f, 255}}, {0, 0, -1}},
        {"friend, no recolour", {0, 0, 10}, 4, {{{0, 1, 0}, {0, 1, 4}, 1.0f, 0}}, {0, 0, -1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        gLaserBeamCount = 0;
        gSet->setActors.count = gSet->collisionActors.count = 0;
        gSet->resetRaytraceState();
        Mirror mirror({0, 1, 5});
        Figure spectral({0, 1, 5}, 1, 0), friendly({0, 1, 5}, 0, 1);
        if (c.kind == 1) add(&mirror);
        if (c.kind == 2) add(&spectral);
        if (c.kind >= 3) add(&friendly);
        SLaserBeamParams p = glowing();
        p.recolour = c.kind != 4;
        traceLaserBeam({0, 1, 0}, c.vector, p, 0);
        ASSERT_EQ(gLaserBeamCount, static_cast<int>(c.legs.size()));
        for (size_t i = 0; i < c.legs.size(); ++i) {
            const CLaserBeam& b = gLaserBeams[i];
            EXPECT_EQ(b.start, c.legs[i].start) << i;
            EXPECT_EQ(b.end, c.legs[i].end) << i;
            EXPECT_NEAR(b.glow, c.legs[i].glow, 1e-6f) << i;
            EXPECT_EQ(b.red, 255 * 128);
            EXPECT_EQ(b.green, c.legs[i].green * 128) << i;
            EXPECT_EQ(b.fuzz, 0.02f);
            EXPECT_EQ(b.cone, 0.0f);
        }
        if (c.legs.front().glow > 0.0f) EXPECT_EQ(gLaserBeams[0].hitNormal, c.firstNormal);
        if (c.kind == 1) EXPECT_EQ(gSet->ray.ignoreCount, 0); // the reflected leg's state was put back
    }
}

TEST_F(Laser, FacingMirrorsStopAtThreeLegs) {
    Mirror front({0, 1, 5}), back({0, 1, -5});
    add(&front);
    add(&back);
    traceLaserBeam({0, 1, 0}, {0, 0, 10}, glowing(), 0);
    ASSERT_EQ(gLaserBeamCount, 3);
    EXPECT_EQ(gLaserBeams[0].start, CVector(0, 1, -4)); // depth 2, bounced off the back mirror
    EXPECT_EQ(gLaserBeams[0].end, CVector(0, 1, 4));
    EXPECT_EQ(gLaserBeams[1].start, CVector(0, 1, 4));
    EXPECT_EQ(gLaserBeams[2].start, CVector(0, 1, 0));
}

TEST_F(Laser, FullPassThroughIgnoresActorsUntilTheListIsFull) {
    // One clear actor: the beam goes on to the wall as if it were not there.
    Mirror ghost({0, 1, 5}, 0.0f, 1.0f);
    add(&ghost);
    traceLaserBeam({0, 1, 0}, {0, 0, 30}, glowing(), 0);
    ASSERT_EQ(gLaserBeamCount, 1);
    EXPECT_EQ(gLaserBeams[0].end, CVector(0, 1, 12));

    // Eleven in a row (two units apart from z = -15): the first ten fill the ignore list, the leg then ends
    // at the eleventh, which still lets the beam through on a leg of its own.
    gSet->setActors.count = gSet->collisionActors.count = 0;
    gSet->resetRaytraceState();
    gLaserBeamCount = 0;
    std::vector<std::unique_ptr<Mirror>> row;
    for (int i = 0; i < 11; ++i) {
        row.push_back(std::make_unique<Mirror>(CVector(0, 1, -14.0f + 2.5f * i), 0.0f, 1.0f));
        add(row.back().get());
    }
    traceLaserBeam({0, 1, -16}, {0, 0, 40}, glowing(), 0);
    ASSERT_EQ(gLaserBeamCount, 2);
    EXPECT_EQ(gLaserBeams[1].start, CVector(0, 1, -16));
    EXPECT_EQ(gLaserBeams[1].end, CVector(0, 1, 10)); // the eleventh's near face
    EXPECT_EQ(gLaserBeams[1].glow, 0.0f);             // 1 x (1 - 1) x 0.25
    EXPECT_EQ(gLaserBeams[0].start, CVector(0, 1, 10));
    EXPECT_EQ(gLaserBeams[0].end, CVector(0, 1, 12));
}

TEST_F(Laser, TheFramesListHoldsSixtyFourBeams) {
    for (int i = 0; i < 65; ++i)
        addLaserBeam({0, 0, 0}, {0, 0, static_cast<float>(i + 1)}, 1.0f, 10, 20, 30, 0.0f);
    EXPECT_EQ(gLaserBeamCount, 64);
    EXPECT_EQ(gLaserBeams[63].end, CVector(0, 0, 64));
    EXPECT_EQ(gLaserBeams[0].green, 20 * 128);
    EXPECT_EQ(gLaserBeams[0].glow, 0.0f);
    gFire.render();
    const size_t drawn = recorder.polys.size();
    gFire.process();
    EXPECT_EQ(gLaserBeamCount, 0);
    recorder.clear();
    gFire.render();
    EXPECT_LT(recorder.polys.size(), drawn);
    EXPECT_EQ(countTexture(recorder, "BEAMFUZZ.RAW"), 0);
}

TEST_F(Laser, CurvedBeamsFollowGravityPieceByPiece) {
    const CVector up(0, 0, 1);
    addCurvedLaserBeam({0, 1, 0}, up, 1.0f, 2.0f, nullptr, 0.04f, 255, 0, 0);
    ASSERT_EQ(gLaserBeamCount, 1);
    EXPECT_NEAR(gLaserBeams[0].end.z, 0.04f, 1e-6f);
    EXPECT_NEAR(gLaserBeams[0].end.y, 1.0f - 32.0f * 0.04f * 0.04f / 2.0f, 1e-6f);
    EXPECT_EQ(gLaserBeams[0].glow, 2.0f);

    // Ten units in steps of 0.5: about 21 pieces, each starting where the last ended, only the last glowing.
    gLaserBeamCount = 0;
    addCurvedLaserBeam({0, 1, 0}, {0, 0, 20}, 1.0f, 2.0f, nullptr, 10.0f, 255, 0, 0);
    EXPECT_GE(gLaserBeamCount, 20);
    EXPECT_LE(gLaserBeamCount, 21);
    for (int i = 1; i < gLaserBeamCount; ++i) {
        EXPECT_EQ(gLaserBeams[i].start, gLaserBeams[i - 1].end);
        EXPECT_EQ(gLaserBeams[i - 1].glow, 0.0f);
    }
    // After 0.5: z = 20 x 0.5, y = 1 - 16 x 0.25; the second piece starts falling at 16 a unit.
    EXPECT_NEAR(gLaserBeams[0].end.z, 10.0f, 1e-4f);
    EXPECT_NEAR(gLaserBeams[0].end.y, -3.0f, 1e-4f);
    EXPECT_NEAR(gLaserBeams[1].end.y, -3.0f - 16.0f * 0.5f - 4.0f, 1e-4f);

    gLaserBeamCount = 0;
    addCurvedLaserBeam({0, 1, 0}, up, 1.0f, 2.0f, nullptr, INFINITY, 255, 0, 0);
    addCurvedLaserBeam({0, 1, 0}, up, 1.0f, 2.0f, nullptr, NAN, 255, 0, 0);
    EXPECT_EQ(gLaserBeamCount, 0);
}

TEST_F(Laser, WhatABeamDraws) {
    // The camera stands at the origin looking along +z.
    struct SCase {
        const char* name;
        CVector start, end;
        float width, glow, cone;
        int glareFlag;
        int glare, tube, reticle, coneQuads;
    };
    const SCase cases[] = {
        // On the axis in front of a straight beam: g = 1, the tube and the reticle vanish.
        {"on the axis", {0, 0, 40}, {0, 0, 10}, 1.0f, 1.0f, 0.0f, 1, 25, 0, 0, 0},
        {"on the axis, glare off", {0, 0, 40}, {0, 0, 10}, 1.0f, 1.0f, 0.0f, 0, 0, 8, 1, 0},
        {"width and glow 0", {0, 0, 40}, {0, 0, 10}, 0.0f, 0.0f, 0.0f, 1, 25, 0, 0, 0},
        {"across the view", {-5, 0, 20}, {5, 0, 20}, 1.0f, 1.0f, 0.0f, 1, 0, 8, 1, 0},
        {"cone across the view", {-5, 0, 20}, {5, 0, 20}, 1.0f, 0.0f, 0.3f, 1, 0, 0, 0, 16},
        {"away from the camera", {0, 0, 10}, {0, 0, 40}, 1.0f, 1.0f, 0.0f, 1, 0, 8, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        gLaserBeamCount = 0;
        gGame.beamGlareFlag = c.glareFlag;
        const CVector normal(0, 0, -1);
        if (c.cone > 0.0f)
            addLaserBeam(c.start, c.end, c.width, 255, 128, 0, c.cone);
        else
            addLaserBeamEx(c.start, c.end, c.width, c.glow, &normal, 255, 128, 0, 0.02f);
        gLaserBeams[0].render();
        EXPECT_EQ(countTexture(recorder, "HEADLITE.RAW"), c.glare);
        EXPECT_EQ(countTexture(recorder, "RETICLE.RAW"), c.reticle);
        int tube = 0, cone = 0;
        for (const auto& p : recorder.polys) {
            if (p.texture != "BEAMFUZZ.RAW") continue;
            EXPECT_EQ(p.additive, 1);
            if (p.kind == kFireTranslucent) {
                ++tube;
                EXPECT_EQ(p.shade, 32767);
                EXPECT_EQ(p.vertices[0].red, 255 * 128);
                EXPECT_EQ(p.vertices[0].green, 128 * 128);
            } else {
                ++cone;
                EXPECT_EQ(p.vertices[0].alpha, 32767); // fades from the start to nothing at the end
                EXPECT_EQ(p.vertices[2].alpha, 0);
                EXPECT_EQ(p.vertices[0].u, 128 << 16);
            }
        }
        EXPECT_EQ(tube, c.tube);
        EXPECT_EQ(cone, c.coneQuads);
        for (const auto& p : recorder.polys)
            if (p.texture == "HEADLITE.RAW") {
                EXPECT_EQ(p.kind, kFireAlpha);
                EXPECT_EQ(p.vertices[0].alpha, 8192); // g = 1
            }
    }
}

TEST_F(Laser, TheTubeIsNeverThinnerThanAFifthOfAPixel) {
    // Across the view at depth 10 the fuzz of 0.02 stands; at 300 it is raised to 0.2 pixel.
    // The finer of the two projection scales decides (pixels per unit at depth 1).
    const float pixelsPerUnit =
        std::fmin(std::abs(ClipWindow.xScale), std::abs(ClipWindow.yScale)) / 65536.0f;
    ASSERT_GT(pixelsPerUnit, 0.0f);
    for (float depth : {10.0f, 300.0f}) {
        recorder.clear();
        gLaserBeamCount = 0;
        addLaserBeamEx({-5, 0, depth}, {5, 0, depth}, 1.0f, 0.0f, nullptr, 255, 0, 0, 0.02f);
        gLaserBeams[0].render();
        float largest = 0.0f;
        for (const auto& p : recorder.polys)
            for (const auto& v : p.vertices)
                largest = std::fmax(largest, std::fabs(v.y / 256.0f));
        const float expected = std::fmax(0.02f, 0.2f * depth / pixelsPerUnit);
        EXPECT_NEAR(largest, expected, 0.02f) << depth;
        if (depth > 100.0f) EXPECT_GT(largest, 0.05f);
    }
}

TEST_F(Laser, TheFuzzScrollsWithTheAnimationPhaseAndAZeroLengthReticleSitsAtItsEnd) {
    addLaserBeamEx({-5, 0, 20}, {5, 0, 20}, 1.0f, 0.0f, nullptr, 255, 0, 0, 0.02f);
    gLaserBeams[0].render();
    const int32_t v0 = recorder.polys[0].vertices[0].v;
    EXPECT_EQ(v0, 32 << 16); // 256 / 8 for the first quad
    EXPECT_EQ(recorder.polys[0].vertices[2].u, static_cast<int32_t>(10.0f * 16777216.0f / 30.0f));
    recorder.clear();
    gFire.animationPhase = 64;
    gLaserBeams[0].render();
    EXPECT_EQ(recorder.polys[0].vertices[0].v, v0 + (64 << 16));

    recorder.clear();
    gLaserBeamCount = 0;
    const CVector normal(0, 0, -1);
    addLaserBeamEx({1, 0, 20}, {1, 0, 20}, 0.0f, 1.0f, &normal, 255, 0, 0, 0.02f);
    gLaserBeams[0].render();
    ASSERT_EQ(recorder.polys.size(), 1u);
    float cx = 0.0f;
    for (const auto& v : recorder.polys[0].vertices)
        cx += v.x / 256.0f / 4.0f;
    EXPECT_NEAR(cx, 1.0f, 0.01f);
    EXPECT_GE(recorder.polys[0].shade, 32768);
    EXPECT_LE(recorder.polys[0].shade, 40959);
}

} // namespace
