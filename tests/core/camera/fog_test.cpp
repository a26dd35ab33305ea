// The fog grid's march along rays, the object fog of a point, the frame blend and the fog lines.
#include <gtest/gtest.h>

#include <cstring>

#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "core/math/bounding_box.h"
#include "core/set/set_records.h"
#include "core/set/set_text.h"
#include "engine/raster/span.h"
#include "engine/render/interpreter.h"
#include "support/stream/stream.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

// Fixture for the fog tests, which work on global state: a uniform grid of density 100 per cell,
// with no offset, full scale and no ceiling, so expected sums can be worked out by hand. A test
// changes only the grid fields it is about, and the whole grid is put back afterwards.
class Fog : public ::testing::Test {
  protected:
    // Copied while the fixture is constructed, so it holds the grid as it was before SetUp
    // overwrites it.
    SFogGrid savedGrid = gFogGrid;
    SCameraStateGuard guard;
    void SetUp() override {
        std::memset(gFogGrid.density, 100, sizeof gFogGrid.density);
        std::memset(gFogGrid.offset, 0, sizeof gFogGrid.offset);
        // 16.16 fixed point: 0x10000 is 1.0. With the ceiling at 0 the density does not thin out
        // with height.
        gFogGrid.densityScale = 0x10000;
        gFogGrid.ceiling = 0;
    }
    void TearDown() override { gFogGrid = savedGrid; }
};

// Coordinates have 256 steps to a world unit, and each whole unit marched adds one cell's density:
// 2560 is ten units, 10 x 100 = 1000. A ray of 200 takes no step and gives 0. Below y = 0 the
// density is full, and it falls linearly to nothing at the ceiling, so 512 of 1024 leaves 500. The
// 1000-unit ray would sum to 100000 and is capped at 0x4000.
TEST_F(Fog, RaysMarchOneCellPerWorldUnit) {
    const struct {
        const char* name;
        int32_t from[3], to[3];
        int32_t ceiling, scale, expected;
    } cases[] = {
        {"under one unit", {0, 0, 0}, {0, 0, 200}, 0, 0x10000, 0},
        {"ten units, no ceiling", {0, 0, 0}, {0, 0, 2560}, 0, 0x10000, 1000},
        {"below y = 0: full density", {0, -512, 0}, {0, -512, 2560}, 1024, 0x10000, 1000},
        {"half way to the ceiling", {0, 512, 0}, {0, 512, 2560}, 1024, 0x10000, 500},
        {"above the ceiling", {0, 2048, 0}, {0, 2048, 2560}, 1024, 0x10000, 0},
        {"density 0", {0, 0, 0}, {0, 0, 2560}, 0, 0, 0},
        {"half density", {0, 0, 0}, {0, 0, 2560}, 0, 0x8000, 500},
        {"saturated", {0, 0, 0}, {0, 0, 256000}, 0, 0x10000, 0x4000},
    };
    for (const auto& c : cases) {
        gFogGrid.ceiling = c.ceiling;
        gFogGrid.densityScale = c.scale;
        int32_t depth = 0;
        // The summed differences equal the ray's depth only because these rays run along z alone.
        for (int i = 0; i < 3; ++i)
            depth += c.to[i] - c.from[i];
        EXPECT_EQ(fogAlongRay(&gFogGrid, c.from, c.to, depth), c.expected) << c.name;
    }
}

// The ray sum is scaled to 0..255 and kept in the high byte. A saturated sum of 0x4000 would give
// 255 << 8 = 0xFF00 that way, but the result expected is 0xFFFF, full fog.
TEST_F(Fog, FogValueAtAPointSaturatesToFFFF) {
    CVantorCamera camera; // the eye at the origin
    const int32_t near[3] = {0, 0, 100}, mid[3] = {0, 0, 2560}, far[3] = {0, 0, 256000};
    EXPECT_EQ(camera.fogValueAt(near, 0), 0);
    EXPECT_EQ(camera.fogValueAt(mid, 0), 15 << 8); // 255 x 1000 >> 14 = 15
    EXPECT_EQ(camera.fogValueAt(far, 0), 0xFFFF);
    gFogGrid.densityScale = 0;
    EXPECT_EQ(camera.fogValueAt(far, 0), 0);
}

TEST_F(Fog, ObjectFogIsOffInsideTheBackgroundAndForNoPoint) {
    CVantorCamera camera;
    const CVector far(0.0f, 0.0f, 1000.0f);
    camera.setObjectFog(&far, 0);
    EXPECT_EQ(gObjectFog, 0xFFFF);
    camera.setObjectFog(nullptr, 0);
    EXPECT_EQ(gObjectFog, 0);
    // A value that is neither result, so the 0 below shows that the call wrote it.
    gObjectFog = 5;
    gBackgroundDepth = 1;
    camera.setObjectFog(&far, 0);
    EXPECT_EQ(gObjectFog, 0);
}

// Visibility depends on fog as well as on the clip window: a box whose fog saturates is rejected.
// The last check repeats the far box with the density at 0, which shows that fog and not its
// position hid it.
TEST_F(Fog, ABoxDeepInFogIsNotVisible) {
    SClipWindow savedClip = ClipWindow;
    setClipWindow(0, 0, 639, 479);
    setIdentityView(); // the eye at the origin looking down +z (the guard puts the view back)
    gFixedView.zoom = 0x10000;
    CRasterTarget target(640, 480, 32); // the depth buffer the box faces are counted against
    CVantorCamera camera;
    gCurrentCamera = &camera;
    CBoundingBox3D nearBox, farBox;
    nearBox.min = {-1, -1, 10}, nearBox.max = {1, 1, 12};
    farBox.min = {-1, -1, 100}, farBox.max = {1, 1, 102};
    std::memset(gFogGrid.density, 255, sizeof gFogGrid.density);
    EXPECT_TRUE(nearBox.isVisible(false));
    // The fog is taken at the box's middle, z = 11: eleven steps of 255 make 2805, and 255 x 2805
    // >> 14 = 43. The far box's middle at 101 gives 25755, past the 0x4000 cap.
    EXPECT_EQ(gObjectFog, (255 * 255 * 11 >> 14) << 8);
    EXPECT_FALSE(farBox.isVisible(false));
    gFogGrid.densityScale = 0;
    EXPECT_TRUE(farBox.isVisible(false));
    EXPECT_EQ(gObjectFog, 0);
    ClipWindow = savedClip;
}

// Frame 15 is the last of the sixteen, so its successor is frame 0. The second argument is the
// 16-bit fraction of the way to that successor, 0x8000 being half.
TEST_F(Fog, TheLastFrameBlendsWithTheFirst) {
    std::memset(gFog.frames[15], 200, kFogFrameBytes);
    std::memset(gFog.frames[0], 100, kFogFrameBytes);
    std::memset(gFog.current, 0, kFogFrameBytes);
    blendFogFrames(15, 0x8000, 320, 240);
    // (200 x 128 x 16383 >> 16) + (100 x 128 x 16384 >> 16) = 6399 + 3200, >> 6
    EXPECT_EQ(gFog.current[0], 149);
    EXPECT_EQ(gFog.current[239 * 320 + 319], 149);
    blendFogFrames(15, 0, 320, 240);
    // Even at fraction 0 the weight is 32767 and not 32768, so truncation turns 200 into 199.
    EXPECT_EQ(gFog.current[100], 199); // 200 x 128 x 32767 >> 16 >> 6
}

// With a single frame there is nothing to blend, so the copy into the current fog is made only
// while refresh is set, and making it clears the flag. The 5 and 77 tell an untouched buffer from
// a copied one.
TEST_F(Fog, OneStillFrameIsCopiedOnlyWhenMarked) {
    const int savedCount = gFog.frameCount;
    gFog.frameCount = 1;
    std::memset(gFog.frames[0], 77, kFogFrameBytes);
    std::memset(gFog.current, 5, kFogFrameBytes);
    gFog.refresh = 0;
    prepareFogFrame(320, 240);
    EXPECT_EQ(gFog.current[10], 5);
    gFog.refresh = 1;
    prepareFogFrame(320, 240);
    EXPECT_EQ(gFog.current[10], 77);
    EXPECT_EQ(gFog.refresh, 0);
    // Put back in the body; a failed EXPECT does not leave the test, so this line is still
    // reached.
    gFog.frameCount = savedCount;
}

// Writes the fog lines as text, reads them back and applies them. Version 25 gives the temperature
// 50 whatever was written, while 26 reads the 20.
TEST_F(Fog, FogLinesOfBothVersionsMakeTheViewsFog) {
    const SFogBlock written{10, 20, 30, {0.5f, 0.0f, -0.25f}, {3.0f, 0.75f}, 20.0f};
    for (int version : {25, 26}) {
        const std::string text = fogLines(written, version);
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        CSetText lines(&in, "fog.set");
        SFogSettings read;
        readFogParams(&read, lines, version);
        EXPECT_EQ(read.fogR, 10);
        EXPECT_EQ(read.fogB, 30);
        EXPECT_EQ(read.fogVel[2], -0.25f);
        EXPECT_EQ(read.temperature, version >= 26 ? 20.0f : 50.0f) << version;
        setFog(read);
        // Drift and density become 16.16 (0.5 is 32768, 0.75 is 49152), while the ceiling takes
        // 256 steps to a unit: 3.0 is 768.
        EXPECT_EQ(gFogGrid.drift[0], 32768);
        EXPECT_EQ(gFogGrid.drift[2], -16384);
        EXPECT_EQ(gFogGrid.ceiling, 768);
        EXPECT_EQ(gFogGrid.densityScale, 49152);
        EXPECT_EQ(fogFrameCount(read), 16);
    }
    // The grid moves against the drift: frame 2 and a half at 0.5 units a frame is 1.25 units.
    setFogGridTime(&gFogGrid, 2, 0x8000);
    EXPECT_EQ(gFogGrid.offset[0], -320);
    // The drift of -0.25 over 2.5 frames is -0.625 units, or -160 in 256ths, and the sign is
    // reversed. The drift is what the loop's last setFog left in the grid.
    EXPECT_EQ(gFogGrid.offset[2], 160);
}

} // namespace

namespace {

// x is 16.16 fixed point; depth and shade are stored as given, so callers shift them by 8
// themselves. The other fields are zero.
SScanEdge edgeAt(int x, int32_t depth, int32_t shade) {
    SScanEdge e{};
    e.x = x << 16;
    e.depth = depth;
    e.shade = shade;
    return e;
}

// Larger depths are nearer: the spans' 200 passes over the buffer's 100 but fails at the one pixel
// holding 300. The two painters treat their right edge differently: the face includes cell 20, the
// beam stops at 19.
TEST_F(Fog, FacesPaintFogAndBeamsBrightenItWhereTheyAreInFront) {
    CRasterTarget target(320, 240, 32);
    target.fillDepth(100);
    target.depth(15, 5) = 300; // something nearer than the face
    SClipWindow savedClip = ClipWindow;
    setClipWindow(0, 0, 319, 239);
    CVantorCamera camera;
    // At 240 rows one fog cell covers one pixel, so the same x and row index both the depth buffer
    // and the fog.
    camera.init(240);
    gCurrentCamera = &camera;
    const int savedCount = gFog.frameCount;
    gFog.frameCount = 1;
    std::memset(gFog.current, 0, sizeof gFog.current);
    // In 256ths, so the face adds 50 to each cell it covers.
    gFog.paintDensity = 50 * 256;
    SScanEdge left = edgeAt(10, 200 << 8, 0), right = edgeAt(20, 200 << 8, 0);
    paintFogSpan(5, &right, &left); // the edges in either order
    EXPECT_EQ(gFog.current[5 * 320 + 9], 0);
    EXPECT_EQ(gFog.current[5 * 320 + 10], 50);
    EXPECT_EQ(gFog.current[5 * 320 + 14], 50);
    EXPECT_EQ(gFog.current[5 * 320 + 15], 0) << "behind the nearer pixel";
    EXPECT_EQ(gFog.current[5 * 320 + 20], 50);
    EXPECT_EQ(gFog.current[5 * 320 + 21], 0);
    // A beam of strength 32 (x 256) over cells 10..19: (fog x 256 + s + random) >> 8.
    std::memset(gLightCells.random, 0, sizeof gLightCells.random);
    gFog.refresh = 0;
    SScanEdge beamLeft = edgeAt(10, 200 << 8, 32 << 8), beamRight = edgeAt(20, 200 << 8, 32 << 8);
    paintBeamSpan(6, &beamLeft, &beamRight);
    EXPECT_EQ(gFog.current[6 * 320 + 10], 32);
    EXPECT_EQ(gFog.current[6 * 320 + 19], 32);
    EXPECT_EQ(gFog.current[6 * 320 + 20], 0) << "the last cell is left out";
    // Painting a beam marks the fog for refresh, so that with one still frame the next
    // prepareFogFrame copies the clean frame over the beam.
    EXPECT_EQ(gFog.refresh, 1);
    gFog.frameCount = savedCount;
    ClipWindow = savedClip;
}

} // namespace
