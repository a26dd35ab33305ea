// The water patch: its grid and fan, the mended sizes, rise and fall by events, the laser-only test, the
// properties of every version; the plane's tile list limit and its set-up without a water plane.
#include "core/actor/actor_type.h"
#include "core/event/event_list.h"
#include "core/set/set.h"
#include "core/set/water.h"
#include "core/items/water_actor.h"
#include "support/stream/stream.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/water_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Drives water patches through set-up, timed movement, ray tests and loading, then the water plane
// through its global state. The helper fills in size, cell size and shape before calling setup,
// because setup builds the vertices and faces from them. Movement runs through process, which
// reads game flags from the global event list, so those tests reset the flags on both sides. The
// plane keeps its frame and tile list in globals, which its tests put back or empty by hand.
std::unique_ptr<CWaterActor> patch(float x, float z, float patchSize, int round = 0) {
    auto w = std::make_unique<CWaterActor>();
    w->size = CVector(x, 0.1f, z);
    w->patchSize = patchSize;
    w->roundFlag = round;
    w->setup();
    return w;
}

TEST(WaterPatch, GridsAreCoarsenedAndMendedSizesGetAConsoleLine) {
    // With n = x / patchSize and m = z / patchSize, a grid has (n + 1)(m + 1) vertices and 2nm
    // faces: 3 by 2 gives 4 x 3 = 12 and 2 x 6 = 12. The fan's 33 vertices are 32 around the rim
    // and one in the centre, with one face per rim step.
    const struct {
        float x, z, patchSize;
        int round;
        int vertices, faces;
        float patchSizeAfter;
        const char* console; // nullptr: no line
    } cases[] = {
        {4, 4, 1, 0, 25, 32, 1, nullptr},
        {40, 40, 1, 0, 441, 800, 2, nullptr}, // 41 x 41 > 1000: doubled once to 21 x 21
        {3, 2, 1, 0, 12, 12, 1, nullptr},
        {4, 4, 0, 0, 25, 32, 1, "patchSize"}, // would double forever
        {4, 4, -2, 0, 25, 32, 1, "patchSize"},
        {0.5f, 0.5f, 1, 0, 4, 2, 1, "one cell"}, // n and m would be 0
        {4, 4, 1, 1, 33, 32, 1, nullptr},        // the round fan
    };
    for (const auto& c : cases) {
        // The console is shared by the cases, so a line left by the one before could pass for this
        // one's.
        gConsole->clear();
        auto w = patch(c.x, c.z, c.patchSize, c.round);
        EXPECT_EQ(w->vertexCount, c.vertices) << c.x << " " << c.patchSize;
        EXPECT_EQ(w->faceCount, c.faces) << c.x << " " << c.patchSize;
        // setup writes the cell size it settled on back into the field: 0 and -2 come back as 1,
        // and the 40 by 40 patch as 2.
        EXPECT_FLOAT_EQ(w->patchSize, c.patchSizeAfter);
        EXPECT_EQ(consoleShows(c.console ? c.console : "\x01"), c.console != nullptr) << consoleText();
        for (int i = 0; i < w->faceCount; ++i)
            for (int k = 0; k < 3; ++k) {
                // Right counts alone would not show a face that points past the vertex array.
                ASSERT_GE(w->faces[i].corners[k].index, 0);
                ASSERT_LT(w->faces[i].corners[k].index, w->vertexCount);
            }
    }
}

TEST(WaterPatch, GridCellsCarryTextureStepsThatRepeatEveryFourCells) {
    auto w = patch(6, 2, 1, 0); // n = 6, m = 2: rows of 7 vertices
    // The grid is centred on the actor, so vertex 0 is at (-x/2, 0, -z/2). An index is row x 7 +
    // column: 7 + 6 is row 1, column 6, at x = -3 + 6 and z = -1 + 1.
    EXPECT_EQ(w->vertices[0].local, CVector(-3, 0, -1));
    EXPECT_EQ(w->vertices[7 + 6].local, CVector(3, 0, 0));
    // Cell (row 0, column 0): (8, 1, 0) and (7, 8, 0).
    const SWaterFace& a = w->faces[0];
    EXPECT_EQ(a.corners[0].index, 8);
    EXPECT_EQ(a.corners[1].index, 1);
    EXPECT_EQ(a.corners[2].index, 0);
    // Texture coordinates are texels in 16.16 fixed point, and a cell spans 64 of them. They
    // belong to the face corner, not the vertex, so cells that share a vertex can give it
    // different values.
    EXPECT_EQ(a.corners[0].u, 64 << 16);
    EXPECT_EQ(a.corners[0].v, 64 << 16);
    EXPECT_EQ(w->faces[1].corners[0].index, 7);
    EXPECT_EQ(w->faces[1].corners[0].u, 0);
    EXPECT_EQ(w->faces[1].corners[0].v, 64 << 16);
    // Cell (row 1, column 5): its corner at 64 x (5 mod 4) = 64 texels, 64 x 1 = 64.
    const SWaterFace& b = w->faces[2 * (6 + 5)];
    EXPECT_EQ(b.corners[2].index, 5 + 7);
    EXPECT_EQ(b.corners[2].u, 64 << 16);
    EXPECT_EQ(b.corners[2].v, 64 << 16);
    // Corner 0 is one column further on than corner 2, hence one more step of 64: 64 + 64 = 128.
    EXPECT_EQ(b.corners[0].u, 128 << 16);
    // The fan: rim vertex 8 at a quarter turn sits at (0, 0, 0.707 z) and maps to v = 128 + 90.5.
    auto round = patch(4, 4, 1, 1);
    // 2.828 is half the side, 2, times the square root of two, so the rim passes through the
    // corners of the 4 by 4 rectangle.
    EXPECT_NEAR(round->vertices[8].local.z, 2.828f, 1e-3f);
    EXPECT_NEAR(round->vertices[8].v / 65536.0, 218.5, 0.01);
    // The last face joins the highest vertex, 32, to vertex 0, so the fan closes without needing a
    // vertex 33.
    EXPECT_EQ(round->faces[31].corners[0].index, 32);
    EXPECT_EQ(round->faces[31].corners[2].index, 0);
}

class WaterMoves : public ::testing::Test {
  protected:
    // Flags are global, and a flood event left set by another test would start this patch moving.
    void SetUp() override { gEventList.resetGameFlags(); }
    void TearDown() override { gEventList.resetGameFlags(); }
};

TEST_F(WaterMoves, EventsRaiseAndLowerThePatchAndFallingWins) {
    auto w = std::make_unique<CWaterActor>();
    w->position = CVector(0, 10, 0);
    w->heightDelta = 4;
    w->timeToMoveUp = 2;
    std::snprintf(w->moveUpEvent, sizeof w->moveUpEvent, "floodUp");
    std::snprintf(w->moveDownEvent, sizeof w->moveDownEvent, "floodDown");
    w->setup();
    // No event is set yet, so time alone must not move the patch.
    w->process(0.5f);
    EXPECT_EQ(w->state, eWaterDown);
    EXPECT_FLOAT_EQ(w->position.y, 10);
    gEventList.setGameFlag("floodUp", 1);
    w->process(0.5f);
    EXPECT_EQ(w->state, eWaterRising);
    // The call that sees the event also moves the patch: 0.5 / 2 = 0.25 of the way, and 10 + 0.25
    // x 4 = 11.
    EXPECT_FLOAT_EQ(w->position.y, 11); // a quarter of the way in 0.5 of 2 s
    // The event only starts the rise; with the flag cleared the patch still goes all the way up.
    // The four steps give 2 s where 1.5 s are left, so the height must also stop at 14.
    gEventList.setGameFlag("floodUp", 0);
    for (int i = 0; i < 4; ++i)
        w->process(0.5f);
    EXPECT_EQ(w->state, eWaterUp);
    EXPECT_FLOAT_EQ(w->position.y, 14);
    gEventList.setGameFlag("floodUp", 1);
    // With both events set on a raised patch the fall is chosen. It moves 0.25 / 1 of the way in
    // this call, leaving 10 + 0.75 x 4 = 13.
    gEventList.setGameFlag("floodDown", 1);
    w->process(0.25f);
    EXPECT_EQ(w->state, eWaterFalling);
    EXPECT_FLOAT_EQ(w->position.y, 13); // timeToMoveDown 1: a quarter down
}

TEST_F(WaterMoves, AHalfRaisedPatchFallsInTheTimeLeftAndABadStateIsFatal) {
    auto w = std::make_unique<CWaterActor>();
    // The position is that of the patch as it stands, already half raised. setup works back to the
    // height at rest: 3 - 0.5 x 2 = 2.
    w->position = CVector(0, 3, 0);
    w->heightDelta = 2;
    w->param = 0.5f;
    w->timeToMoveDown = 2;
    w->state = eWaterFalling;
    w->setup();
    EXPECT_FLOAT_EQ(w->baseHeight, 2);
    // timeToMoveDown is for the full height, so each step takes 0.25 / 2 = 0.125 off param, and
    // four steps use up the 0.5 that was left.
    for (int i = 0; i < 4; ++i)
        w->process(0.25f);
    EXPECT_FLOAT_EQ(w->param, 0);
    EXPECT_FLOAT_EQ(w->position.y, 2);
    w->process(0.25f);
    EXPECT_EQ(w->state, eWaterDown);
    // The texture runs at 8 frames a second and wraps after 15.
    EXPECT_EQ(w->frame, 5); // 8 frames a second, but one step moves at most one frame
    // Not one of the states that process handles, so it must stop with a fatal error.
    w->state = 7;
    EXPECT_EQ(fatalTextOf([&] { w->process(0.1f); }), "CWaterActor::process - Bad state");
}

TEST(WaterPatch, OnlyLasersSeeItAndTheyHitTheTopFromAbove) {
    auto w = patch(4, 4, 1);
    SCollisionInfo info{};
    const struct {
        int rayType;
        CollisionType expected;
    } types[] = {{eRayDefault, eCollisionNone},
                 {eRayExact, eCollisionNone},
                 {eRayThroughCharacters, eCollisionNone},
                 {eRayLaser, eCollisionCustom}};
    for (const auto& t : types) {
        info.rayType = t.rayType;
        EXPECT_EQ(w->getCollisionInfo(&info), t.expected) << t.rayType;
    }
    EXPECT_EQ(w->getGroundType(), 6);
    // hit is the fraction of delta at which the sheet is met, here 2 - 0.5 x 4 = 0 and 1 - 0.5 x 2
    // = 0. A miss is 2, which lies beyond the end of any segment. The points at x 0.3, z 0.7 keep
    // clear of the cell edges and of the diagonal between a cell's two faces.
    const struct {
        CVector start, delta;
        float hit;
    } rays[] = {
        {{0.3f, 2, 0.7f}, {0, -4, 0}, 0.5f}, // straight down onto the sheet
        {{0.3f, 1, 0.7f}, {0, -2, 0}, 0.5f}, // a shorter segment, same point
        {{0.3f, -2, 0.7f}, {0, 4, 0}, 2.0f}, // from below: the sheet has one side
        {{5, 2, 0}, {0, -4, 0}, 2.0f},       // beside the box
        {{0.3f, 2, 0.7f}, {0, -1, 0}, 2.0f}, // stops short of the box
    };
    for (const auto& r : rays) {
        // Starts with a value no surface would give, so a hit has to write the normal itself.
        CVector normal(9, 9, 9);
        EXPECT_NEAR(w->customRayIntersect(r.start, r.delta, &normal), r.hit, 1e-5f) << r.start.y;
        if (r.hit < 1) EXPECT_EQ(normal, CVector(0, 1, 0));
    }
    SLaserBeamParams beam;
    beam.incidence = 0.25f;
    w->getParticleResponse(&beam);
    // The two factors add up to 1.1: they are set separately and are not shares of one whole. The
    // outgoing angle equals the incidence, as in a mirror.
    EXPECT_FLOAT_EQ(beam.reflection, 0.8f);
    EXPECT_FLOAT_EQ(beam.passThrough, 0.3f);
    EXPECT_FLOAT_EQ(beam.outgoingAngle, 0.25f);
}

TEST(WaterPatch, PropertiesOfEveryVersionLoadAndSaveBack) {
    fixture::WaterPatchProps p;
    // The values set here differ from the actor's defaults, so a field that a version lacks shows
    // up as its default: a version 1 patch keeps a timeToMoveUp of 1 and not 3.
    p.sizeX = 6;
    p.sizeZ = 3;
    p.opacity = 0xC000;
    p.heightDelta = 2.5f;
    p.timeToMoveUp = 3;
    p.timeToMoveDown = 4;
    p.moveUpSound = "gush.wav";
    p.moveDownSound = "drain.wav";
    p.moveUpEvent = "floodUp";
    p.moveDownEvent = "floodDown";
    p.param = 1;
    p.state = 2;
    p.patchSize = 0.5f;
    p.roundFlag = 1;
    p.colR = 10;
    p.colG = 20;
    p.colB = 30;
    for (int version = 1; version <= 6; ++version) {
        // Versions are static and shared by all actors of a class. The reset comes first because
        // it would overwrite the number set for the water actor on the next line; the other
        // classes stay at their current versions.
        setLoadedVersionsToCurrent();
        CWaterActor::loadedVersion = version;
        const std::string text = fixture::waterPatchText("Pool", p, version);
        auto w = std::make_unique<CWaterActor>();
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        w->load(&in);
        EXPECT_EQ(w->size, CVector(6, 0.1f, 3)) << version;
        EXPECT_EQ(w->opacity, 0xC000);
        EXPECT_FLOAT_EQ(w->heightDelta, version >= 2 ? 2.5f : 0);
        EXPECT_FLOAT_EQ(w->timeToMoveUp, version >= 2 ? 3 : 1);
        EXPECT_FLOAT_EQ(w->timeToMoveDown, version >= 3 ? 4 : 1);
        EXPECT_STREQ(w->moveUpSound, version >= 2 ? "gush.wav" : "");
        EXPECT_STREQ(w->moveDownSound, version >= 3 ? "drain.wav" : "");
        EXPECT_STREQ(w->moveUpEvent, version >= 2 ? "floodUp" : "none");
        EXPECT_STREQ(w->moveDownEvent, version >= 3 ? "floodDown" : "none");
        EXPECT_FLOAT_EQ(w->param, version >= 2 ? 1 : 0);
        EXPECT_EQ(w->state, version >= 3 ? 2 : 0);
        EXPECT_FLOAT_EQ(w->patchSize, version >= 4 ? 0.5f : 1);
        EXPECT_EQ(w->roundFlag, version >= 5 ? 1 : 0);
        EXPECT_EQ(w->colB, version >= 6 ? 30 : 255);
        if (version == 6) {
            // The actor loaded from version 6 has each field from the file, so it is the one to
            // save. The copy is read at the current versions.
            setLoadedVersionsToCurrent();
            COutStreamMemory out;
            w->save(&out);
            const std::string saved(reinterpret_cast<const char*>(out.bytes()),
                                    static_cast<size_t>(out.written()));
            auto copy = std::make_unique<CWaterActor>();
            CInStreamMemory back(saved.data(), static_cast<int>(saved.size()));
            copy->load(&back);
            EXPECT_STREQ(copy->moveDownEvent, "floodDown");
            EXPECT_EQ(copy->state, 2);
            EXPECT_EQ(copy->colG, 20);
            EXPECT_FLOAT_EQ(copy->patchSize, 0.5f);
        }
    }
    // The loop has changed static state, which would make later loads read the wrong layout.
    setLoadedVersionsToCurrent();
    CVantorActor* made = createActor("CWaterActor");
    ASSERT_NE(made, nullptr);
    // The patch is drawn in the second pass alone.
    EXPECT_EQ(made->drawFirstPass, 0);
    EXPECT_EQ(made->drawSecondPass, 1);
    destroyActor(made);
}

TEST(WaterPlane, NoPlaneListsNothingAndTheTileListHoldsFourThousandNinetySix) {
    // The test changes the one global plane, so it is copied first and put back at the end.
    const CWater saved = gWater;
    gWater.level = 0;
    // A count other than 0 beforehand shows that buildVisibleTiles empties the list even when
    // there is no plane to list.
    gWaterFrame.tileCount = 5;
    gWater.buildVisibleTiles();
    EXPECT_EQ(gWaterFrame.tileCount, 0);
    EXPECT_FLOAT_EQ(gWater.visibleArea, 0);
    // Fills the list exactly, as 64 rows of 64; the last tile, 4095, is (63, 63).
    for (int i = 0; i < kMaxWaterTiles; ++i)
        gWater.addVisibleTile(i % 64, i / 64);
    EXPECT_EQ(gWaterFrame.tiles[4095][0], 63);
    EXPECT_EQ(fatalTextOf([] { gWater.addVisibleTile(0, 0); }), "Too many visible water tiles!");
    // The refused tile must not be counted, or the count would run past the array.
    EXPECT_EQ(gWaterFrame.tileCount, kMaxWaterTiles);
    // Leaves no full list behind for whoever adds tiles next.
    gWaterFrame.tileCount = 0;
    gWater = saved;
    EXPECT_STREQ(waterPlaneTexture(15)->name, "WATER15.RAW");
    // The plane and the patch have separate textures even for the same frame number.
    EXPECT_NE(waterPlaneTexture(3), waterPatchTexture(3));
}

} // namespace

namespace {

TEST(WaterPlane, TextureFramesScrollAndWavesMoveOnEachFrame) {
    const SWaterShared savedShared = gWaterShared;
    const SWaterFrameState savedFrame = gWaterFrame;
    gWaterShared.waterFramePeriod = 8192;
    gWaterShared.waterScrollU = 300; // texels per second
    gWaterShared.waterScrollV = -64;
    gWaterFrame.frame = 15;
    gWaterFrame.frameClock = 0;
    gWaterFrame.u = gWaterFrame.v = 0;
    gWaterFrame.phase = 0;
    CWater water;
    // The clock reaches 4096, then 8192, which equals the period and does not yet count. The third
    // call makes 12288, so the frame steps on and 12288 - 8192 = 4096 is carried over.
    water.advanceFrame(0, 4096);
    water.advanceFrame(0, 4096); // exactly one period: not past it yet
    EXPECT_EQ(gWaterFrame.frame, 15);
    water.advanceFrame(0, 4096);
    EXPECT_EQ(gWaterFrame.frame, 0); // wrapped after 15
    EXPECT_EQ(gWaterFrame.frameClock, 4096);
    // Scroll and wave phase follow the seconds, the texture frame follows the ticks; with 0 ticks
    // only the first two move. The phase gains pi in a second, half a wave.
    water.advanceFrame(1.0f, 0);
    EXPECT_EQ(gWaterFrame.u, 44 << 16);  // 300 texels brought back into [0, 256)
    EXPECT_EQ(gWaterFrame.v, 192 << 16); // -64 texels likewise
    EXPECT_NEAR(gWaterFrame.phase, 3.14159265f, 1e-5f);
    gWaterShared = savedShared;
    gWaterFrame = savedFrame;
}

} // namespace
