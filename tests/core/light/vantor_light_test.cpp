// Shadow-map lights: depths drawn from the light (bias, far distance), the restore pool and master maps,
// the repair of dirty rectangles, the round clip, the mask and its lookups, the depth views and the fatal
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/crt_rand.h"
#include "core/camera/light_buffer.h"
#include "core/light/filter.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"

namespace {

// The restore pool is shared by the whole process, so it is emptied before and after each test.
// The checks on its used count and on running full rely on starting from nothing, and no block
// taken by one test may shrink the room of the next.
class Lights : public ::testing::Test {
  protected:
    CRasterTarget target{320, 240, 32};
    SCameraStateGuard guard;
    void SetUp() override {
        initSinCosTables(); // fills fixed tables; nothing to restore
        resetRestoreMemory();
    }
    void TearDown() override { resetRestoreMemory(); }

    // A square of half-size h at distance z straight ahead of a light at the origin looking down +z.
    static void drawSquare(float h, float z) {
        gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
        gRenderer->setScreenSpaceCulling(0);
        gRenderer->setClipping(1);
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (int i = 0; i < 4; ++i) {
            // Corners go in as fixed point with 256 to the unit, so z = 10 becomes 2560, which is
            // also the number the depth map is expected to hold for it.
            const int32_t p[3] = {static_cast<int32_t>(corners[i][0] * 256),
                                  static_cast<int32_t>(corners[i][1] * 256), static_cast<int32_t>(z * 256)};
            transformObjectPoint(&gRenderVertices[i], p);
        }
        // flatPoly is handed a pointer to the prefix and reads the vertex indices behind it, so
        // index has to follow prefix directly in memory. The indices name the gRenderVertices
        // slots the loop above filled.
        struct {
            SPolyPrefix prefix;
            int32_t index[4];
        } poly{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
        gRenderer->flatPoly(reinterpret_cast<const SPolyRecord*>(&poly));
    }
    // Texels lie row by row with mapWidth as the stride. Nothing checks x and y, so callers must
    // stay inside the map.
    static uint16_t at(const CVantorLight& l, int x, int y) { return l.depthMap[y * l.mapWidth + x]; }
    static void fillMaster(CVantorLight& l, uint16_t v) {
        std::fill(l.masterMap, l.masterMap + l.mapWidth * l.mapHeight, v);
    }
};

TEST_F(Lights, DepthsOfKnownPolygonsKeepTheNearerWithTheKeepBias) {
    CVantorLight light(64, 64);
    light.fieldOfView = 45.0f;
    light.init();
    // Kept so that the test can tell whether endScene puts the display's row pointers back.
    uint8_t* const row0 = FrameBuffer.rows[0];
    light.beginScene(0);
    EXPECT_EQ(gDepthBias, 0);
    drawSquare(100.0f, 10.0f);
    drawSquare(0.5f, 5.0f); // nearer, small, in the middle
    light.endScene();
    EXPECT_EQ(FrameBuffer.rows[0], row0) << "the display's rows are back";
    // Texel (2, 2) lies near the map's corner, where only the large square reaches: 10 x 256 =
    // 2560. The centre is covered by both squares and keeps the smaller depth, 5 x 256 = 1280,
    // although that square was drawn second.
    EXPECT_EQ(at(light, 2, 2), 2560);
    EXPECT_EQ(at(light, 32, 32), 1280);
    EXPECT_FLOAT_EQ(light.farDistance, 10.0f) << "the farthest depth drawn";
    light.beginScene(1); // keep: drawn 0x8000 (half a unit) nearer; the far distance stays
    EXPECT_EQ(gDepthBias, 0x8000);
    drawSquare(100.0f, 8.0f);
    light.endScene();
    // The bias 0x8000 is half a unit in 16.16, or 128 in map depths: 8 x 256 - 128 = 1920. That is
    // nearer than the 2560 left from the first scene, so it replaces it.
    EXPECT_EQ(at(light, 2, 2), 2048 - 128);
    EXPECT_FLOAT_EQ(light.farDistance, 10.0f);
    light.beginScene(0); // nothing drawn: 0
    light.endScene();
    // An empty map holds 0xFFFF, the largest 16-bit depth, so whatever is drawn later counts as
    // nearer.
    EXPECT_EQ(at(light, 2, 2), 0xFFFF);
    EXPECT_FLOAT_EQ(light.farDistance, 0.0f);
}

TEST_F(Lights, TheVerticalScaleScalesTheViewsYRow) {
    CVantorLight light(64, 64);
    light.init();
    light.orientation.fromEulerAngles({0.3f, 0.5f, 0.1f});
    light.beginScene(0);
    int32_t plain[9];
    // Copied out because the second beginScene writes the scaled values into the same array.
    std::memcpy(plain, light.view, sizeof plain);
    light.endScene();
    // 0x8000 is one half in 16.16. Entries 1, 4 and 7 of the view must come out halved and the
    // other six unchanged.
    light.verticalScale = 0x8000;
    light.beginScene(0);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(light.view[k], k % 3 == 1 ? fm(plain[k], 0x8000) : plain[k]) << k;
    light.endScene();
}

TEST_F(Lights, BackgroundScenesDrawIntoTheMasterAndNest) {
    CVantorLight light(64, 64);
    light.fieldOfView = 45.0f;
    light.init();
    // Needed before beginBackgroundScene, which ends the program when the light has no master map.
    light.allocMasterZBuffer();
    light.beginScene(1);
    light.beginBackgroundScene();
    light.beginBackgroundScene();
    light.endBackgroundScene(); // the inner end does nothing
    // Drawn after the inner end but before the outer one. If the inner end closed the background
    // scene, this square would land in depthMap and the master would lack it.
    drawSquare(100.0f, 4.0f);
    light.endBackgroundScene();
    drawSquare(100.0f, 6.0f);
    light.endScene();
    // Both maps get the keep bias of 128: the master holds 4 x 256 - 128 = 896, the light's own
    // map 6 x 256 - 128 = 1408. A depth of 896 in the second would mean that the background square
    // had leaked into it.
    EXPECT_EQ(light.masterMap[2 * 64 + 2], 1024 - 128);
    EXPECT_EQ(at(light, 2, 2), 1536 - 128);
}

TEST_F(Lights, RepairCopiesMergedRowsOrTheWholeMapPast256) {
    CVantorLight light(64, 64);
    light.init();
    light.allocMasterZBuffer();
    fillMaster(light, 7);
    // Stands in for an open keep scene: blitZBuffer copies recorded rectangles only while this
    // flag is set.
    light.collecting = 1;
    // 257 recorded rectangles: the whole map.
    light.dirtyCount = 257;
    // Only the count was set, no rectangle, so the count alone has to select the copy of the whole
    // map.
    light.blitZBuffer();
    EXPECT_EQ(at(light, 63, 63), 7);
    EXPECT_EQ(light.dirtyCount, 0);
    // Back to a value the master does not hold, so that copied and untouched texels can be told
    // apart.
    std::fill(light.depthMap, light.depthMap + 64 * 64, uint16_t{0xFFFF});
    // 256 of them: only what they cover. One inside another, two disjoint, one reaching off the map.
    light.dirtyCount = 256;
    for (auto& r : light.dirty)
        r = {10, 20, 5, 6};
    // Rectangles are {x0, x1, y0, y1} with both ends included. This one lies inside columns 10 to
    // 20 of the others, so merging must not cut the interval short at 14.
    light.dirty[1] = {12, 14, 5, 5};
    light.dirty[2] = {30, 31, 5, 5};
    // Clipped to the 64-wide map, this covers columns 60 to 63 of rows 0 and 1, hence the checks
    // at (63, 0) and (59, 1) below.
    light.dirty[3] = {60, 90, -4, 1};
    light.blitZBuffer();
    EXPECT_EQ(at(light, 10, 5), 7);
    EXPECT_EQ(at(light, 20, 6), 7);
    EXPECT_EQ(at(light, 21, 5), 0xFFFF);
    EXPECT_EQ(at(light, 25, 5), 0xFFFF) << "between the disjoint intervals";
    EXPECT_EQ(at(light, 31, 5), 7);
    EXPECT_EQ(at(light, 63, 0), 7);
    EXPECT_EQ(at(light, 59, 1), 0xFFFF);
    EXPECT_EQ(at(light, 10, 7), 0xFFFF);
    // Not a keep scene: the list is only emptied.
    light.collecting = 0;
    light.dirtyCount = 1;
    light.dirty[0] = {0, 63, 40, 40};
    light.blitZBuffer();
    EXPECT_EQ(at(light, 0, 40), 0xFFFF);
    EXPECT_EQ(light.dirtyCount, 0);
    // One rectangle, clipped to the map.
    light.blitZBuffer(SDirtyRect{-5, 0, 63, 80});
    // The rectangle spans columns -5 to 0 and rows 63 to 80, so one texel of it, (0, 63), is on
    // the map. It is copied even though collecting is 0: the flag governs the recorded list, not
    // this overload.
    EXPECT_EQ(at(light, 0, 63), 7);
    EXPECT_EQ(at(light, 1, 63), 0xFFFF);
}

TEST_F(Lights, RepairCopiesExactlyTheUnionOfTheRectangles) {
    // Pseudo-random rectangles (overlapping, nested, touching, off the map, empty) against a texel-by-texel
    // union: every covered texel comes from the master, every other keeps its value.
    CVantorLight light(96, 80);
    light.init();
    light.allocMasterZBuffer();
    for (int i = 0; i < 96 * 80; ++i)
        light.masterMap[i] = static_cast<uint16_t>(i);
    // A small generator of its own gives the same rectangles on every run, so a failing round can
    // be repeated from its number.
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (int round = 0; round < 40; ++round) {
        std::fill(light.depthMap, light.depthMap + 96 * 80, uint16_t{0xFFFF});
        std::vector<bool> covered(96 * 80, false);
        light.collecting = 1;
        // Set anew each round, as blitZBuffer empties the list.
        light.dirtyCount = 1 + next(40);
        for (int i = 0; i < light.dirtyCount; ++i) {
            // Corners start between -8 and 101 across and -8 and 85 down, so some rectangles hang
            // over an edge or miss the 96 x 80 map altogether.
            const int x0 = next(110) - 8, y0 = next(94) - 8;
            // The extents run from -2 upward. A negative one puts the end before the start, and
            // such a rectangle must copy nothing.
            const SDirtyRect r = {x0, x0 + next(30) - 2, y0, y0 + next(24) - 2};
            light.dirty[i] = r;
            for (int y = std::max(r.y0, 0); y <= std::min(r.y1, 79); ++y)
                for (int x = std::max(r.x0, 0); x <= std::min(r.x1, 95); ++x)
                    covered[static_cast<size_t>(y) * 96 + x] = true;
        }
        light.blitZBuffer();
        int wrong = 0;
        // Each master texel holds its own index, at most 7679, so a copy from the wrong place
        // shows up and none can pass for the 0xFFFF fill.
        for (int i = 0; i < 96 * 80; ++i)
            wrong += light.depthMap[i] != (covered[i] ? static_cast<uint16_t>(i) : 0xFFFF);
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

TEST_F(Lights, ARoundLightLosesItsCornersAndKeepsItsCentre) {
    CVantorLight light(256, 256);
    light.init();
    std::fill(light.depthMap, light.depthMap + 256 * 256, uint16_t{500});
    light.clipToCircle();
    // The circle has radius 128 about the centre. (20, 20) is 108 away on both axes, about 153 in
    // all, so it is cut; (128, 1) is 127 away and stays.
    for (const auto& p : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {20, 20}})
        EXPECT_EQ(at(light, p.first, p.second), 0) << p.first << "," << p.second;
    for (const auto& p : {std::pair{128, 128}, {128, 1}, {1, 128}, {127, 127}})
        EXPECT_EQ(at(light, p.first, p.second), 500) << p.first << "," << p.second;
    // With round off, clipToCircle must leave even the corner alone.
    light.round = 0;
    light.depthMap[0] = 500;
    light.clipToCircle();
    EXPECT_EQ(at(light, 0, 0), 500);
}

TEST_F(Lights, MarkTexelShiftsOddCellsAndStaysInsideTheMap) {
    CVantorLight light(256, 256);
    light.init();
    const int32_t x = (100 << 16) + 0x4000; // 100.25
    // The same point, 100.25 on both axes, is marked for four grid cells. Only the cell odd in
    // both column and row moves on to texel 101.
    const struct { int column, row, u; } cases[] = {{0, 0, 100}, {1, 1, 101}, {0, 1, 100}, {1, 0, 100}};
    for (const auto& c : cases) {
        uint16_t* entry = light.markTexel({x, x, 1000}, c.column, c.row);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry, &light.depthMap[c.u * 256 + c.u]) << c.column << "," << c.row;
    }
    EXPECT_EQ(light.markTexel({x, x, 0}, 0, 0), nullptr) << "behind the light";
    EXPECT_EQ(light.markTexel({2 << 16, 2 << 16, 9}, 0, 0), nullptr) << "outside the circle";
    light.round = 0;
    EXPECT_NE(light.markTexel({2 << 16, 2 << 16, 9}, 0, 0), nullptr);
    EXPECT_EQ(light.markTexel({256 << 16, 3 << 16, 9}, 0, 0), nullptr);
    // A round map 100 x 40: the circle of radius 50 reaches past row 39, the bounds do not.
    CVantorLight narrow(100, 40);
    narrow.init();
    EXPECT_NE(narrow.markTexel({50 << 16, 39 << 16, 9}, 0, 0), nullptr);
    EXPECT_EQ(narrow.markTexel({50 << 16, 45 << 16, 9}, 0, 0), nullptr);
    // markTexel also sets the texel's bit in the mask, which is what isRectLit reads.
    EXPECT_TRUE(narrow.isRectLit(48, 55, 39, 39));
    narrow.round = 0;
    EXPECT_NE(narrow.markTexel({99 << 16, 20 << 16, 9}, 0, 0), nullptr) << "the row's last, partial byte";
    // 100 columns fill twelve mask bytes and half of a thirteenth; column 99 sits in that last
    // one.
    EXPECT_TRUE(narrow.isRectLit(99, 99, 20, 20));
    narrow.clearMask();
    // A rectangle reaching far past the map on all sides has to be cut to it before the mask is
    // read.
    EXPECT_FALSE(narrow.isRectLit(-10, 500, -10, 500));
}

TEST_F(Lights, IsRectLitReadsWholeMaskBytes) {
    CVantorLight light(64, 64);
    light.init();
    light.round = 0;
    EXPECT_FALSE(light.isRectLit(0, 63, 0, 63)) << "init clears the mask";
    // Bits 0 and 7 put the mark at column 8 or 15, the two ends of one mask byte. The query for
    // columns 11 to 12 is true either way, so a lit answer can come from a neighbour up to a byte
    // away; rows are exact.
    for (const int bit : {0, 7}) {
        light.clearMask();
        light.markTexel({(8 + bit) << 16, 10 << 16, 5}, 0, 0);
        EXPECT_TRUE(light.isRectLit(11, 12, 10, 10)) << bit; // columns 11..12 share the byte
        EXPECT_FALSE(light.isRectLit(16, 30, 10, 10)) << bit;
        EXPECT_FALSE(light.isRectLit(11, 12, 11, 12)) << bit;
    }
}

TEST_F(Lights, TheRestorePoolAlignsBlocksAndStopsWhenFull) {
    uint16_t* a = getRestoreMemory(5);
    uint16_t* b = getRestoreMemory(5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_GE(b, a + 5);
    // Each request is charged its length plus 8 entries, the 16 bytes that alignment may use up: 2
    // x (5 + 8) = 26.
    EXPECT_EQ(restoreMemoryUsed(), 26);
    resetRestoreMemory();
    // With those 8 entries added, this request fills the pool exactly, so even one more entry must
    // fail.
    getRestoreMemory(kRestorePoolUsable - 8);
    EXPECT_EQ(fatalTextOf([] { getRestoreMemory(1); }), "getRestoreMemory - Need more static memory");
}

TEST_F(Lights, DepthThumbnailsAndTheHeadViewStayOnScreen) {
    CVantorLight light(256, 256);
    light.init();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            light.depthMap[y * 256 + x] = static_cast<uint16_t>(x < 128 ? 1000 + x : 0);
    // A 128-wide thumbnail of a 256-wide map samples every second texel. Its column 63 reads map
    // column 126, depth 1126, the largest sampled; column 100 reads map column 200, where the
    // depth is 0.
    light.drawZBufferThumb(10, 10, 128);
    EXPECT_EQ(target.pixel(10, 10), 0u);               // the smallest depth
    EXPECT_GT(target.pixel(10 + 63, 10) & 0xFF, 240u); // the largest sampled one
    EXPECT_EQ(target.pixel(10 + 100, 10), 0u);         // depth 0 is not painted
    light.drawZBufferThumb(300, 10, 128);              // leaves the screen: nothing
    // The head view: a 256-wide map from x 200 on a 320-wide screen draws only what fits. Its noise comes
    // from the C library generator, which starts as a program starts it (the darkest noise paints black).
    crtSrand(1);
    light.drawZBufferView(200, 0, 0);
    EXPECT_NE(target.pixel(200, 0), 0u);
    EXPECT_EQ(target.pixel(0, 0), 0u) << "rows are cleared first";
}

using LightsDeathTest = Lights;

// EXPECT_EXIT runs each step in a child process, so scenes left open and memory taken there do not
// reach the other cases. The suite name ends in DeathTest, which makes GoogleTest run it ahead of
// ordinary suites.
TEST_F(LightsDeathTest, FatalTexts) {
    const struct {
        const char* text;
        // A plain function pointer, so the lambdas below cannot capture anything and each builds
        // its own light.
        void (*step)();
    } cases[] = {
        {"CVantorLight::beginScene - Scene already open",
         [] {
             static CVantorLight l(8, 8);
             l.init();
             l.beginScene(0);
             l.beginScene(0);
         }},
        {"CVantorLight::endScene - Scene not open", [] { CVantorLight(8, 8).endScene(); }},
        {"CVantorLight::beginBackgroundScene - Scene not open",
         [] { CVantorLight(8, 8).beginBackgroundScene(); }},
        {"CVantorLight::beginBackgroundScene - No master Z buffer",
         [] {
             static CVantorLight l(8, 8);
             l.init();
             // The scene must be open first, or the call would stop at the "Scene not open" check
             // instead.
             l.beginScene(1);
             l.beginBackgroundScene();
         }},
        {"CVantorLight::blitZBuffer - No master Z buffer",
         [] {
             CVantorLight l(8, 8);
             l.init();
             // Both fields are needed to reach the check for a master map: with collecting at 0
             // the list would just be emptied.
             l.collecting = 1;
             l.dirtyCount = 1;
             l.blitZBuffer();
         }},
        {"CVantorLight::allocMasterZBuffer - We already have one!",
         [] {
             CVantorLight l(8, 8);
             l.init();
             l.allocMasterZBuffer();
             l.allocMasterZBuffer();
         }},
        {"CVantorLight::init - Light Tall has a 100 x 1201 map",
         [] {
             CVantorLight l(100, 1201);
             std::strcpy(l.name, "Tall");
             l.init();
         }},
        {"getRestoreMemory - Need more static memory", [] { getRestoreMemory(kRestorePoolUsable + 1); }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.step(), ::testing::ExitedWithCode(1), c.text) << c.text;
}

} // namespace
