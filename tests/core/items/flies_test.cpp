// Fly swarms: the random control points, gathering while in view, trailing the followed actor, a followed
// actor freed, the spline table against the textbook basis, pixels in a 32-bit frame with depth and fog,
// the count limit, finding a swarm by what it follows, and the saved block at every version.
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/items/flies.h"
#include "engine/render/interpreter.h"
#include "support/stream/stream.h"
#include "tests/core/items/traps_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/trap_writer.h"
#include "wincore/display/frame_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class Flies : public TrapsWorld {
  protected:
    CFlies* swarm(int count = 20, const CVector& at = {0, 0, 0}) {
        CFlies* f = add<CFlies>("F", at);
        f->count = count;
        f->setup();
        return f;
    }
};

// A frame of w x h at the given depth, with its depth rows, in FrameBuffer until the end of the scope.
class CScopedFrame {
  public:
    CScopedFrame(int w, int h, int bits, uint32_t colour, uint32_t depth)
        : saved_(new SFrameBuffer(FrameBuffer)), pixels_(static_cast<size_t>(w * h), colour),
          depths_(static_cast<size_t>(w * h), depth) {
        FrameBuffer.width = w;
        FrameBuffer.height = h;
        FrameBuffer.bitsPerPixel = bits;
        for (int y = 0; y < h; ++y) {
            FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(&pixels_[static_cast<size_t>(y * w)]);
            FrameBuffer.zRows[y] = &depths_[static_cast<size_t>(y * w)];
        }
    }
    ~CScopedFrame() {
        FrameBuffer = *saved_;
        delete saved_;
    }
    uint32_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y * FrameBuffer.width + x)]; }
    uint32_t depth(int x, int y) const { return depths_[static_cast<size_t>(y * FrameBuffer.width + x)]; }
    int changed(uint32_t colour) const {
        int n = 0;
        for (uint32_t p : pixels_)
            n += p != colour;
        return n;
    }

  private:
    SFrameBuffer* saved_;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> depths_;
};

} // namespace

TEST_F(Flies, PathStepsStayWithinOneToFourUnitsAndFliesKeepLow) {
    CFlies* f = swarm(0);
    f->boxSize = CVector(12, 9, 12);
    double heights = 0;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i)
        heights += f->randomPoint(nullptr).y;
    // The height is a^2 x 9 with a uniform: a third of the box on average.
    EXPECT_NEAR(heights / draws, 3.0, 0.15);
    CVector previous = f->randomPoint(nullptr);
    float shortest = 10, longest = 0;
    for (int i = 0; i < draws; ++i) {
        const CVector next = f->randomPoint(&previous);
        const float step = (next - previous).length();
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
        previous = next;
    }
    EXPECT_GE(shortest, 1.0f - 1e-4f);
    EXPECT_LE(longest, 4.0f + 1e-4f);
    // startFly: each segment of the path between 1 and 4, t in 0..1.
    f->count = 1;
    f->startFly(0);
    for (int k = 1; k < 4; ++k) {
        const float step = (f->flies[0].points[k] - f->flies[0].points[k - 1]).length();
        EXPECT_GE(step, 1.0f - 1e-4f);
        EXPECT_LE(step, 4.0f + 1e-4f);
    }
    EXPECT_GE(f->flies[0].t, 0.0f);
    EXPECT_LE(f->flies[0].t, 1.0f);
}

TEST_F(Flies, GatherOneEveryHalfSecondInViewAndNoneUnseen) {
    CFlies* seen = swarm(0);
    seen->gatherCount = 30;
    seen->gatherTime = 0.5f;
    CFlies* unseen = swarm(0);
    unseen->gatherCount = 30;
    unseen->gatherTime = 0.5f;
    unseen->visible = 0;
    std::vector<int> counts;
    for (int i = 1; i <= 400; ++i) { // 20 s of frames of 0.05
        frame({seen, unseen}, 0.05f);
        if (i % 10 == 1) counts.push_back(seen->count);
    }
    // The first at once, then one every half second up to 30.
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[10], 11);
    EXPECT_EQ(seen->count, 30);
    EXPECT_EQ(seen->gatherCount, 0);
    EXPECT_EQ(unseen->count, 0);
    EXPECT_EQ(unseen->gatherCount, 30);
    // With 200 flies already, the rest are given up.
    CFlies* full = swarm(200);
    full->gatherCount = 5;
    frame({full}, 0.05f);
    EXPECT_EQ(full->count, 200);
    EXPECT_EQ(full->gatherCount, 0);
}

TEST_F(Flies, FliesMoveTwoSegmentsASecondAndShiftTheirPoints) {
    CFlies* f = swarm(1);
    f->flies[0].t = 0.4f;
    const CVector p2 = f->flies[0].points[2], p3 = f->flies[0].points[3];
    frame({f}, 0.1f);
    EXPECT_NEAR(f->flies[0].t, 0.6f, 1e-6f);
    frame({f}, 0.25f); // 1.1: the next segment
    EXPECT_NEAR(f->flies[0].t, 0.1f, 1e-6f);
    EXPECT_EQ(f->flies[0].points[1], p2);
    EXPECT_EQ(f->flies[0].points[2], p3);
}

TEST_F(Flies, TheSwarmTrailsTheActorItFollows) {
    CBoxProp* corpse = add<CBoxProp>("Corpse", {10, 0, 0});
    corpse->setIndex = 3;
    CFlies* f = swarm(5, {10, 0, 0});
    f->orient = CVector(0, static_cast<float>(M_PI / 2), 0); // turned a quarter: world x is local -z
    f->updateOrientation();
    f->followActor = corpse;
    const CVector before = f->flies[2].points[1];
    corpse->position = CVector(14, 0, 0);
    frame({f}, 0.0f);
    EXPECT_EQ(f->position, CVector(14, 0, 0));
    EXPECT_EQ(f->setIndex, 3);
    // Half the move, backwards, in the swarm's space: world -2 along x.
    const CVector moved = f->flies[2].points[1] - before;
    const CVector world = f->localToWorldDir(moved);
    EXPECT_NEAR(world.x, -2.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);
    EXPECT_EQ(CFlies::findSwarmFollowing(corpse), f);
    EXPECT_EQ(CFlies::findSwarmFollowing(f), nullptr);
    EXPECT_EQ(corpse->getFlies(50, 25.0f), f); // the actor's own service finds it
    // An unseen swarm neither moves nor follows.
    f->visible = 0;
    corpse->position = CVector(20, 0, 0);
    frame({f}, 0.1f);
    EXPECT_EQ(f->position, CVector(14, 0, 0));
}

TEST_F(Flies, AFollowedActorDestroyedOrFreedEndsTheSwarm) {
    CBoxProp* corpse = add<CBoxProp>("Corpse", {0, 0, 0});
    CFlies* f = swarm(5);
    f->followActor = corpse;
    forget(corpse); // freed by the mission's delete queue
    EXPECT_EQ(f->followActor.get(), nullptr);
    frame({f}, 0.1f);
    EXPECT_EQ(f->createStatus, kActorDestroyed);
    // A followed actor marked destroyed ends it too, on a frame in which the swarm is visible.
    CBoxProp* body = add<CBoxProp>("Body", {0, 0, 0});
    CFlies* g = swarm(5);
    g->followActor = body;
    body->createStatus = kActorDestroyed;
    g->visible = 0;
    frame({g}, 0.1f);
    EXPECT_EQ(g->createStatus, kActorAlive);
    g->visible = 1;
    frame({g}, 0.1f);
    EXPECT_EQ(g->createStatus, kActorDestroyed);
}

TEST(FlySpline, TheTableMatchesTheCatmullRomBasis) {
    const SSplineWeights* table = CFlies::splineTable();
    ASSERT_EQ(table, CFlies::splineTable()); // built once
    for (int i = 0; i < kFlySplineSteps; ++i) {
        const double t = (i + 0.5) / 64.0, t2 = t * t, t3 = t2 * t;
        const double basis[4] = {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2,
                                 (-3 * t3 + 4 * t2 + t) / 2, (t3 - t2) / 2};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(table[i].w[k], basis[k], 1e-6) << i << " " << k;
    }
}

TEST(FlyPixels, FogDepthEdgesAndDepths) {
    const int32_t savedFog = gObjectFog;
    struct Case {
        int fog; // the camera's fog / 256
        uint32_t expect;
    } cases[] = {{0, 0x00000000u}, {128, 0x00604020u}, {255, 0x00BF7F3Fu}};
    for (const Case& c : cases) {
        CScopedFrame frame(8, 6, 32, 0x00C08040u, 100);
        gObjectFog = c.fog * 256;
        CFlies::plotPixel(3, 2, 101);
        EXPECT_EQ(frame.pixel(3, 2), c.expect) << c.fog;
        EXPECT_EQ(frame.depth(3, 2), 100u); // the depth is not written
        EXPECT_EQ(frame.changed(0x00C08040u), 1);
    }
    gObjectFog = 0;
    {
        CScopedFrame frame(8, 6, 32, 0x00FFFFFFu, 100);
        CFlies::plotPixel(3, 2, 100); // not nearer than the depth buffer
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 6}})
            CFlies::plotPixel(x, y, 1000);
        EXPECT_EQ(frame.changed(0x00FFFFFFu), 0);
        CFlies::plotPixel(7, 5, 1000); // the last column and row
        EXPECT_EQ(frame.pixel(7, 5), 0u);
    }
    for (int bits : {8, 16}) {
        CScopedFrame frame(8, 6, bits, 0x00FFFFFFu, 0);
        CFlies::plotPixel(1, 1, 1000);
        EXPECT_EQ(frame.changed(0x00FFFFFFu), 0) << bits;
    }
    gObjectFog = savedFog;
}

TEST_F(Flies, ACountAboveTheArrayIsLimited) {
    struct Case {
        int count, kept;
        bool line;
    } cases[] = {{200, 200, false}, {201, 200, true}, {100000, 200, true}, {-5, 0, true}, {0, 0, false}};
    for (const Case& c : cases) {
        gConsole->clear();
        CFlies* f = swarm(c.count);
        EXPECT_EQ(f->count, c.kept) << c.count;
        EXPECT_EQ(consoleShows("limited to 0..200"), c.line) << c.count;
        frame({f}, 0.6f);
        forget(f);
    }
}

TEST(FliesBlock, EveryVersion) {
    for (int version = 1; version <= 3; ++version) {
        SFliesText w;
        w.version = version;
        w.count = 7, w.gatherCount = 9, w.gatherTime = 1.5f, w.boxSize = "2,3,4";
        const std::string block = writeFliesBlock(w) + writeFliesBlock(SFliesText{});
        CFlies read;
        setLoadedVersionsToCurrent();
        CFlies::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.count, 7);
        EXPECT_EQ(read.gatherCount, version >= 2 ? 9 : 0) << version;
        EXPECT_EQ(read.gatherTime, version >= 2 ? 1.5f : 0.0f) << version;
        EXPECT_EQ(read.boxSize, version >= 3 ? CVector(2, 3, 4) : CVector(5, 5, 5)) << version;
    }
}
