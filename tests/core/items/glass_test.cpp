// Glass panes and mirrors: the mesh and its caps, the pass by opacity, what shots and lasers get back,
// breaking by condition, the shard count, the collision list, background windows and the saved block.
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/items/glass.h"
#include "engine/raster/texture_cache.h"
#include "support/stream/stream.h"
#include "tests/core/items/fire_props_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using CHeardGlass = CHeardProp<CGlass>;

class Glass : public FirePropsWorld {
  protected:
    // The base world comes up before the texture cache, and TearDown closes the textures before
    // the world goes.
    void SetUp() override {
        FirePropsWorld::SetUp();
        initTexture();
        // The square [0, 0) holds no texel, so the whole texture is 1 and has no clear spot. Tests
        // that need another size or a clear corner call this again with the same or another name.
        clearSquareTexture("HEADLITE.RAW", 256, 0, 0);
    }
    void TearDown() override {
        close3DTextures();
        FirePropsWorld::TearDown();
    }
    // Leaves setup() to the caller, because mesh, pass, event and partner texture are all worked
    // out there from the fields. A test changes opacity, flags or names first and calls setup()
    // afterwards.
    CHeardGlass* pane(const CVector& size = {4, 4, 0.1f}, const CVector& at = {0, -2, 10}) {
        CHeardGlass* g = add<CHeardGlass>("Pane", at);
        g->glassSize = size;
        return g;
    }
    // A texture in the cache: texel (u, v) = 0 inside the square [lo, hi) on both axes, 1 elsewhere.
    static void clearSquareTexture(const char* name, int side, int lo, int hi) {
        STextureHandle h;
        std::snprintf(h.name, sizeof h.name, "%s", name);
        // Neither calloc block is freed here: pixels and palette are both handed to setTexture.
        // Texels are stored row by row, so (u, v) sits at v * side + u.
        auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(side) * side, 1));
        for (int v = 0; v < side; ++v)
            for (int u = 0; u < side; ++u)
                pixels[v * side + u] = (u >= lo && u < hi && v >= lo && v < hi) ? 0 : 1;
        setTexture(&h, side, pixels, static_cast<uint8_t*>(std::calloc(768, 1)), nullptr);
    }
};

// The length comes from written(), so the text does not depend on a closing zero in the stream's
// buffer.
std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The expected counts agree with the whole part of size / 2, plus 1, held to 1 .. 4. So 5.9 gives
// 2 + 1 = 3, 6 gives 4, and 10 gives 6, cut to 4. A negative or NaN size falls to 1 and an
// infinite one to 4.
TEST_F(Glass, MeshHasOneToFourCellsASideWhateverTheSize) {
    struct Case {
        CVector size;
        int cellsX, cellsY;
    } cases[] = {
        {{1, 1, 0.1f}, 1, 1},  {{3, 1, 0.1f}, 2, 1},     {{10, 10, 0.1f}, 4, 4},   {{6, 5.9f, 0.1f}, 4, 3},
        {{-8, 2, 0.1f}, 1, 2}, {{NAN, NAN, 0.1f}, 1, 1}, {{INFINITY, 2, 0}, 4, 2},
    };
    for (const Case& c : cases) {
        CHeardGlass* g = pane(c.size);
        g->setup();
        EXPECT_EQ(g->cellsX, c.cellsX) << c.size.x;
        EXPECT_EQ(g->cellsY, c.cellsY) << c.size.y;
        // Neighbouring cells share their vertices, so a row of n cells needs n + 1 of them: 4 x 3
        // cells make 5 x 4 = 20 vertices and 12 faces.
        EXPECT_EQ(g->vertexCount, (c.cellsX + 1) * (c.cellsY + 1));
        EXPECT_EQ(g->faceCount, c.cellsX * c.cellsY);
        for (int f = 0; f < g->faceCount; ++f)
            for (const SFaceVertex& corner : g->faces[f].corners) {
                // A corner index outside the vertex list would make drawing read past the mesh, so
                // every corner of every face is checked for each size.
                EXPECT_GE(corner.index, 0);
                EXPECT_LT(corner.index, g->vertexCount);
            }
        drop(g);
    }
    // (3, 1): two cells; texels 2 .. 254 with the texture's top at the pane's top.
    CHeardGlass* g = pane({3, 1, 0.1f});
    g->setup();
    // Vertices run left to right, bottom row first. The pane is centred on x and stands on y = 0,
    // so a width of 3 spans -1.5 .. 1.5 and vertex 5, the last of two rows of three, is the top
    // right corner.
    EXPECT_EQ(g->vertices[0], CVector(-1.5f, 0, 0));
    EXPECT_EQ(g->vertices[1], CVector(0, 0, 0));
    EXPECT_EQ(g->vertices[5], CVector(1.5f, 1, 0));
    // Texels are 16.16 fixed point, hence the shift by 16 below. The middle column gets 2 + 252 /
    // 2 = 128, and v falls from 254 at the bottom row to 2 at the top.
    const int32_t u[] = {2, 128, 254, 2, 128, 254}, v[] = {254, 254, 254, 2, 2, 2};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(g->vertexU[n], u[n] << 16) << n;
        EXPECT_EQ(g->vertexV[n], v[n] << 16) << n;
    }
    // The second cell: 1, 2, 5, 4.
    const int corners[] = {1, 2, 5, 4};
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(g->faces[1].corners[q].index, corners[q]);
    // Corner 2 is vertex 5, at the right edge. The face carries its own texel values beside the
    // index, so they are checked apart from vertexU.
    EXPECT_EQ(g->faces[1].corners[2].u, 254 << 16);
    EXPECT_EQ(g->faces[1].head.count, 4);
}

TEST_F(Glass, OpacityChoosesThePassAndNoneEventsNeverProcess) {
    // The threshold lies between 65000 and 65001: up to 65000 the pane is marked for the second
    // pass, and above it the mark is 0.
    struct Case {
        int opacity, secondPass;
    } cases[] = {{0, 1}, {0x8000, 1}, {65000, 1}, {65001, 0}, {0xFFFF, 0}};
    for (const Case& c : cases) {
        CHeardGlass* g = pane();
        g->opacity = c.opacity;
        g->setup();
        EXPECT_EQ(g->drawSecondPass, c.secondPass) << c.opacity;
        drop(g);
    }
    struct Event {
        const char* text;
        int processes;
    } events[] = {{"None", 0}, {"none", 0}, {"", 0}, {"smash", 1}};
    // The word none is matched in any letter case and setup() empties it, so afterwards an unset
    // event and a written none look the same. Only a real event name leaves the pane processing.
    for (const Event& e : events) {
        CHeardGlass* g = pane();
        std::strcpy(g->breakEvent, e.text);
        g->setup();
        EXPECT_EQ(g->dontProcess, 1 - e.processes) << e.text;
        if (!e.processes) EXPECT_STREQ(g->breakEvent, "");
        drop(g);
    }
    // The event breaks it; processing stops the next frame.
    CHeardGlass* g = pane();
    std::strcpy(g->breakEvent, "smash");
    g->setup();
    // A process call before the event must leave the pane whole, which shows that the break
    // further down comes from the event and not from processing itself.
    g->process(0.1f);
    EXPECT_EQ(g->shattered, 0);
    gEventList.runScript("smash");
    gEventList.process();
    g->process(0.1f);
    EXPECT_EQ(g->shattered, 1);
    g->process(0.1f);
    EXPECT_EQ(g->dontProcess, 1);
}

TEST_F(Glass, ShotsPassThroughByOpacityAndMirrorsReflectWhereTheCrackTextureIsClear) {
    CHeardGlass* window = pane();
    window->opacity = 0x4000;
    window->setup();
    SLaserBeamParams beam;
    beam.incidence = 0.3f;
    beam.reflection = 0.7f;
    window->getParticleResponse(&beam);
    // An opacity of 0x4000 out of 0x10000 is 0.25, so 0.75 of the beam goes through. The preset
    // reflection of 0.7 must be overwritten with 0, and the beam leaves at the angle it came in.
    EXPECT_FLOAT_EQ(beam.passThrough, 0.75f);
    EXPECT_EQ(beam.reflection, 0.0f);
    EXPECT_EQ(beam.outgoingAngle, 0.3f);

    CHeardGlass* mirror = pane({4, 2, 0.1f});
    mirror->mirrorFlag = 1;
    mirror->setup();
    // A fresh beam keeps the window's answers from passing for the mirror's.
    beam = SLaserBeamParams{};
    mirror->getParticleResponse(&beam);
    EXPECT_EQ(beam.reflection, 1.0f);
    EXPECT_EQ(beam.passThrough, 0.0f);

    // Broken: texels 0 only in the square 0..63 of u and v (the pane's top left) of a 256 texture; the
    // hit point in the pane's space (4 wide, 2 high).
    clearSquareTexture("7YEARS.RAW", 256, 0, 64);
    // Breaking swaps the mirror's texture for 7YEARS.RAW, so from here on the answer depends on
    // the texel of that texture under the hit point.
    mirror->shatter(mirror->position);
    // The texel is u = (x + 2) / 4 * 256 and v = (2 - y) / 2 * 256, cut to whole numbers. For
    // (-1.1, 1.1) that is 57 and 115: u lies in the clear square but v does not, so nothing is
    // reflected. Both must be below 64 for a reflection of 1.
    struct Case {
        CVector hit;
        float reflection;
    } cases[] = {
        {{-2.0f, 2.0f, 0}, 1.0f}, // u 0, v 0
        {{-1.1f, 1.1f, 0}, 0.0f}, // u 57, v 115
        {{-3.0f, 9.0f, 0}, 1.0f}, // both clamped to 0
        {{2.0f, 0.0f, 0}, 0.0f},  // u and v 256 clamp to 255
        {{NAN, NAN, 0}, 1.0f},    // texel 0
        {{-1.5f, 1.6f, 0}, 1.0f}, // u 32, v 51
        {{-0.9f, 1.6f, 0}, 0.0f}, // u 70
    };
    for (const Case& c : cases) {
        beam = SLaserBeamParams{};
        beam.localHit = c.hit;
        mirror->getParticleResponse(&beam);
        EXPECT_EQ(beam.reflection, c.reflection) << c.hit.x << " " << c.hit.y;
    }
}

TEST_F(Glass, BreakableOnlyWhileItsConditionHolds) {
    // An empty condition counts as not breakable, just like none or false. The name open stands
    // for an event that has not been raised yet, so it fails here and holds at the end of the
    // test.
    struct Case {
        const char* condition;
        int breakable;
    } cases[] = {{"true", 1}, {"", 0}, {"none", 0}, {"NONE", 0}, {"false", 0}, {"open", 0}};
    for (const Case& c : cases) {
        CHeardGlass* g = pane();
        std::strcpy(g->breakableCondition, c.condition);
        g->setup();
        EXPECT_EQ(g->isBreakable(), c.breakable) << c.condition;
        drop(g);
    }
    // This pane is never set up: isBreakable works from the condition and the event list at the
    // moment it is asked.
    CHeardGlass* g = pane();
    std::strcpy(g->breakableCondition, "open");
    gEventList.runScript("open");
    gEventList.process();
    EXPECT_EQ(g->isBreakable(), 1);
}

TEST_F(Glass, ShardsComeInTwosFromOneHundredTwentyEightToFiveHundredTwelve) {
    CHeardGlass* g = pane({10, 10, 0.1f});
    g->setup();
    const CVector corners[4] = {{5, 0, 10}, {5, 10, 10}, {-5, 10, 10}, {-5, 0, 10}};
    const int32_t u[4] = {2 << 16, 2 << 16, 254 << 16, 254 << 16},
                  v[4] = {254 << 16, 2 << 16, 2 << 16, 254 << 16};
    // A fixed seed makes the thousand counts the same on every run, so the tolerance on their mean
    // cannot fail by chance.
    crtSrand(11);
    // The starting values lie outside the permitted range, so the first count replaces both.
    int low = 1000, high = 0;
    long total = 0;
    for (int i = 0; i < 1000; ++i) {
        const int shards = g->breakQuad(corners, u, v, 0);
        EXPECT_EQ(shards % 2, 0);
        low = std::min(low, shards), high = std::max(high, shards);
        total += shards;
    }
    EXPECT_GE(low, 128);
    EXPECT_LE(high, 512);
    // 320 is the middle of the range, (128 + 512) / 2, so a count that leans to either end shows
    // up here even when both limits hold.
    EXPECT_NEAR(static_cast<double>(total) / 1000.0, 320.0, 8.0);
    // At least 128 * 1000 shards were thrown, far more than can be live together, so records must
    // be reused. The upper bound checks that cap, and the lower one that the pool is nearly full
    // instead of being emptied by each break.
    int live = 0;
    for (const CGlassParticle& shard : gGlassPool.records)
        live += shard.life > 0.0f;
    EXPECT_LE(live, 256);
    EXPECT_GT(live, 200);
}

TEST_F(Glass, ShatterOnceWithItsSoundAndTheCollisionListAfter) {
    CHeardGlass* window = pane();
    CHeardGlass* mirror = pane({2, 2, 0.1f}, {5, 0, 10});
    mirror->mirrorFlag = 1;
    for (CGlass* g : {static_cast<CGlass*>(window), static_cast<CGlass*>(mirror)})
        g->setup();
    // Replaces the fixture's 256-texel texture before the break, so that the shards' texel range
    // has to follow the texture's side: a margin of 2 texels in 64 is 2 * 256 / 64 = 8, which
    // gives 8 .. 248.
    clearSquareTexture("HEADLITE.RAW", 64, 0, 0);
    clearSquareTexture("7YEARS.RAW", 256, 0, 0);
    window->shatter(window->position);
    ASSERT_EQ(recorder.sounds.size(), 1u);
    EXPECT_EQ(recorder.sounds[0].string, "glass-1.wav@2.0");
    // A 64-texel texture: shard texels 8 .. 248 (the live shards: a reset pool keeps the texels of the
    // shards an earlier test broke in its dead records).
    int32_t lowU = 1 << 30, highU = 0;
    for (const CGlassParticle& shard : gGlassPool.records) {
        if (!(shard.life > 0.0f)) continue;
        for (int32_t u : shard.u)
            lowU = std::min(lowU, u), highU = std::max(highU, u);
    }
    EXPECT_EQ(lowU, 8 << 16);
    EXPECT_EQ(highU, 248 << 16);
    // The pool's write position stands for the shards thrown. If it and the sound count stay put,
    // the second shatter did nothing.
    const int after = gGlassPool.next;
    window->shatter(window->position);
    EXPECT_EQ(gGlassPool.next, after);
    EXPECT_EQ(recorder.sounds.size(), 1u);

    mirror->shatter(mirror->position);
    // A broken mirror stays as an opaque cracked pane, unlike a window, and asks the set for a
    // refresh so that the change gets drawn.
    EXPECT_EQ(mirror->opacity, 0xFFFF);
    EXPECT_STREQ(mirror->glassTexture.name, "7YEARS.RAW");
    EXPECT_EQ(gSet->refreshRequested, 1);
    gSet->refreshRequested = 0;

    SCollisionInfo info;
    EXPECT_EQ(window->getCollisionInfo(&info), eCollisionNone);
    EXPECT_EQ(mirror->getCollisionInfo(&info), eCollisionBox);
    // The list is rebuilt after both breaks, because it takes in actors by their collision answer
    // at that time: the window now answers none and drops out, while the mirror keeps its box.
    gSet->buildCollisionActorList();
    ASSERT_EQ(gSet->collisionActors.count, 1);
    EXPECT_EQ(gSet->collisionActors.actors[0], mirror);
    EXPECT_EQ(window->getGroundType(), 12);
    // Broken: the window is drawn by its shards, the mirror by its cracked pane in the background pass.
    draw.draws.clear();
    EXPECT_EQ(window->renderSecondPass(), 0);
    EXPECT_TRUE(draw.draws.empty());
    mirror->renderToBackground(1);
    ASSERT_EQ(draw.draws.size(), 4u); // 2 x 2 cells
    EXPECT_EQ(draw.draws[0].call, "cutoutFace");
    EXPECT_EQ(draw.draws[0].texture, "7YEARS.RAW");
    EXPECT_EQ(draw.draws[0].shade, 0xFFFF);
}

TEST_F(Glass, LivePanesDrawEveryFaceInTheirPass) {
    struct Case {
        int opacity;
        bool firstPass, secondPass;
    } cases[] = {{0, false, false},
                 {0x8000, false, true},
                 {65000, false, true},
                 {65001, true, true},
                 {0xFFFF, true, true}};
    // A 4 x 4 pane has 3 x 3 cells, hence 9 draws. Opacity 0 draws in neither pass although
    // setup() marks it for the second, and above 65000 the pane draws in both.
    for (const Case& c : cases) {
        CHeardGlass* g = pane({4, 4, 0.1f});
        g->opacity = c.opacity;
        g->setup();
        draw.draws.clear();
        EXPECT_EQ(g->render() != 0, c.firstPass) << c.opacity;
        EXPECT_EQ(draw.draws.size(), c.firstPass ? 9u : 0u);
        draw.draws.clear();
        EXPECT_EQ(g->renderSecondPass() != 0, c.secondPass) << c.opacity;
        EXPECT_EQ(draw.draws.size(), c.secondPass ? 9u : 0u);
        for (const SPropDraw& d : draw.draws) {
            EXPECT_EQ(d.call, "translucentFace");
            // The product is taken in 64 bits because 0xFFFF * 0xFFFF does not fit in 32. Opacity
            // 0x8000 gives 65535 * 32768 / 65536 = 32767, and 0xFFFF gives 65534.
            EXPECT_EQ(d.shade, static_cast<int32_t>(int64_t{0xFFFF} * c.opacity / 65536)); // no fog
        }
        drop(g);
    }
    // A background pane draws only into the background.
    CHeardGlass* g = pane();
    g->backgroundFlag = 1;
    g->setup();
    EXPECT_EQ(g->renderSecondPass(), 0);
    EXPECT_EQ(g->render(), 0);
}

TEST_F(Glass, BackgroundWindowTakesItsCrackedPartnerAndIsRedrawnOnce) {
    struct Case {
        const char* texture;
        const char* broken;
        int background;
        const char* expected;
    } cases[] = {
        {"dockwin.raw", "7YEARS.RAW", 1, "dockwinx.raw"}, {"FACTWIN.RAW", "7YEARS.RAW", 1, "factwinx.raw"},
        {"windo10.raw", "7YEARS.RAW", 1, "windo10x.raw"}, {"windo11.raw", "7YEARS.RAW", 1, "windo11x.raw"},
        {"dockwin.raw", "7YEARS.RAW", 0, "7YEARS.RAW"},   {"dockwin.raw", "mine.raw", 1, "mine.raw"},
        {"other.raw", "7YEARS.RAW", 1, "7YEARS.RAW"},
    };
    // The partner is taken only if three things hold in setup(): the pane is a background one, its
    // broken texture is still 7YEARS.RAW, and its own texture is one of the known windows in any
    // letter case. A broken texture chosen by the level stays.
    for (const Case& c : cases) {
        CHeardGlass* g = pane();
        std::strcpy(g->glassTexture.name, c.texture);
        std::strcpy(g->brokenTexture.name, c.broken);
        g->backgroundFlag = c.background;
        g->setup();
        EXPECT_STREQ(g->brokenTexture.name, c.expected) << c.texture;
        drop(g);
    }
    CHeardGlass* g = pane();
    std::strcpy(g->glassTexture.name, "dockwin.raw");
    g->backgroundFlag = 1;
    g->setup();
    clearSquareTexture("dockwin.raw", 256, 0, 0);
    draw.draws.clear();
    g->renderToBackground(0); // no pass asked, nothing dirty
    EXPECT_TRUE(draw.draws.empty());
    g->renderToBackground(1);
    ASSERT_EQ(draw.draws.size(), 9u);
    EXPECT_EQ(draw.draws[0].call, "texturedFace");
    EXPECT_EQ(draw.draws[0].mode, 0xC1);
    EXPECT_EQ(draw.draws[0].texture, "dockwin.raw");
    // Breaking marks the pane dirty, which makes it draw even when no pass is asked for. That draw
    // uses the cracked texture and clears the mark, so the next call draws nothing.
    g->shatter(g->position);
    EXPECT_EQ(g->backgroundDirty, 1);
    draw.draws.clear();
    g->renderToBackground(0);
    ASSERT_EQ(draw.draws.size(), 9u);
    EXPECT_EQ(draw.draws[0].texture, "dockwinx.raw");
    draw.draws.clear();
    g->renderToBackground(0);
    EXPECT_TRUE(draw.draws.empty());
}

TEST_F(Glass, BlockAtEveryVersion) {
    CGlass g;
    std::strcpy(g.name, "Pane");
    std::strcpy(g.glassTexture.name, "dockwin.raw");
    g.opacity = 0xFFFF;
    g.mirrorFlag = 1;
    const std::string text = saveText(g);
    EXPECT_NE(text.find("\"dockwin.raw\"    // glassTexture\n"), std::string::npos) << text;
    CGlass copy;
    {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        copy.load(&in);
    }
    // Comparing the saved texts covers every field that the block holds without naming each one.
    EXPECT_EQ(saveText(copy), text);

    for (int version = 1; version <= 6; ++version) {
        SGlassText w;
        w.version = version;
        w.size = CVector(2, 3, 0.2f);
        w.texture = "factwin.raw";
        w.opacity = 100;
        w.shattered = 1;
        w.breakEvent = "smash";
        w.mirrorFlag = 1;
        w.breakableCondition = "none";
        w.backgroundFlag = 1;
        w.brokenTexture = "b.raw";
        // A second block of default values follows in the stream, so the checks below also show
        // that load kept the first block's values.
        const std::string block = writeGlassBlock(w) + writeGlassBlock(SGlassText{});
        CGlass read;
        setLoadedVersionsToCurrent();
        // loadedVersion is shared by the whole class, not held per pane. It is set just for this
        // load and put back at once, so that the save and reload below work at the current
        // version.
        CGlass::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.glassSize, CVector(2, 3, 0.2f));
        EXPECT_STREQ(read.glassTexture.name, "factwin.raw");
        // A field newer than the block keeps the value a new pane has: opacity 0x8000 before
        // version 2, condition true before 5, texture 7YEARS.RAW before 6.
        EXPECT_EQ(read.opacity, version >= 2 ? 100 : 0x8000) << version;
        EXPECT_EQ(read.shattered, version >= 3 ? 1 : 0);
        EXPECT_STREQ(read.breakEvent, version >= 3 ? "smash" : "");
        EXPECT_EQ(read.mirrorFlag, version >= 4 ? 1 : 0);
        EXPECT_STREQ(read.breakableCondition, version >= 5 ? "none" : "true");
        EXPECT_EQ(read.backgroundFlag, version >= 6 ? 1 : 0);
        EXPECT_STREQ(read.brokenTexture.name, version >= 6 ? "b.raw" : "7YEARS.RAW");
        // A pane read from an old block is saved in the current form, and reading that back must
        // lose nothing.
        const std::string saved = saveText(read);
        CGlass again;
        CInStreamMemory in2(saved.data(), static_cast<int>(saved.size()));
        again.load(&in2);
        EXPECT_EQ(saveText(again), saved) << version;
    }
}

} // namespace
