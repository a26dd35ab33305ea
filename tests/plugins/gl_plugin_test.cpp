/*
 * Checks the OpenGL plug-in at the level of the engine's api calls and the mini-3D primitives, on
 * a frame small enough to read back pixel by pixel. Each test gets the plug-in loaded by the
 * fixture, picks a depth with setMode, draws, and then reads FrameBuffer.rows between apiLockFrame
 * and apiUnlockFrame, since the row table points at the lent frame while it is locked. The mini-3D
 * tests run the same drawing twice, in software and through the plug-in, and compare the two pixel
 * lists. Engine globals are shared by all of this, so the fixture saves them before a test and
 * restores them after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "platform/png.h"
#include "platform/system.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The last frame handed to the host, with a running count of presents; tests compare the count
// before and after a call.
struct SPresented {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, bits = 0, count = 0;
};
// At namespace scope because recordPresent is a free function with no fixture to write into. SetUp
// empties it, so nothing carries over from an earlier test.
SPresented gPresented;

int recordPresent(SApiHost*, const void* pixels, int width, int height, int pitch, int bitsPerPixel) {
    gPresented.width = width;
    gPresented.height = height;
    gPresented.bits = bitsPerPixel;
    // Copies pitch x height bytes, row padding included if there is any. The round trip test
    // compares this vector whole, so it also demands a pitch of exactly 64 pixels.
    gPresented.pixels.assign(static_cast<const uint8_t*>(pixels),
                             static_cast<const uint8_t*>(pixels) + static_cast<size_t>(pitch) * height);
    ++gPresented.count;
    return 1;
}

// Our OpenGL plug-in loaded the engine's way, on a 64 x 48 software frame; everything changed is put back.
class GlPlugin : public ::testing::Test {
  protected:
    // Every save comes before the skip, because GoogleTest runs TearDown after a skipped or failed
    // SetUp too, and TearDown restores without asking how far SetUp got.
    void SetUp() override {
        savedUse_ = useDirect3D;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        savedFrame_ = FrameBuffer;
        savedClip_ = ClipWindow;
        std::memcpy(savedPalette_, gPalette, sizeof savedPalette_);
        savedColor_ = gColor;
        savedMMX_ = gHasMMX;
        gHasMMX = 1;
        if (!std::filesystem::exists(platform::programDirectory() + "zand3d.so"))
            GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
        useDirect3D = 1;
        gApiHost.present = recordPresent;
        gPresented = {};
        ASSERT_EQ(loadRendererDLL(nullptr), 1) << "no EGL display with OpenGL 3.3 core";
    }
    void TearDown() override {
        killRendererDLL();
        gApiHost.present = nullptr;
        useDirect3D = savedUse_;
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        // The row tables point into software_ and depth_, which die with the fixture; putting the
        // old frame back keeps later tests from drawing through dangling pointers.
        FrameBuffer = savedFrame_;
        ClipWindow = savedClip_;
        std::memcpy(gPalette, savedPalette_, sizeof savedPalette_);
        gColor = savedColor_;
        gHasMMX = savedMMX_;
        // The masks have no saved copy, so the 8-8-8 layout is set outright; otherwise a 16-bit
        // test would leave 5-6-5 masks behind.
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }
    // Call this before any drawing: it points the software frame at the fixture's buffers, then
    // asks the plug-in for the same size and depth.
    void setMode(int bits) {
        FrameBuffer.width = 64;
        FrameBuffer.height = 48;
        FrameBuffer.bitsPerPixel = bits;
        if (bits == 32)
            setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        else
            setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
        // Sized for 4 bytes a pixel at either depth; 16-bit rows use the first half.
        software_.assign(64 * 48 * 4, 0);
        depth_.assign(64 * 48, 0);
        for (int y = 0; y < 48; ++y) {
            // Rows are packed without padding: row 5 starts at byte 1280 at 32 bits and at byte
            // 640 at 16.
            FrameBuffer.rows[y] = software_.data() + y * 64 * (bits / 8);
            FrameBuffer.zRows[y] = depth_.data() + y * 64;
        }
        // Starts at 1 to avoid dividing by zero. Entry i gets (2^32 - 1) / i rounded down, so
        // entry 2 is 0x7FFFFFFF.
        for (uint32_t i = 1; i < kReciprocalCount; ++i)
            gReciprocals[i] = 0xFFFFFFFFu / i;
        initLaneLevels();
        ASSERT_EQ(apiSetVideoMode(64, 48, bits), 1);
    }
    // The frame draw() leaves on each road, from a clear: [0] in software into the lent frame, [1] through
    // the plug-in.
    template <typename Draw> void drawOnBothRoads(Draw draw, std::vector<uint32_t> roads[2]) {
        // The road is chosen only by whether the frame is locked while draw() runs. Both results
        // are then read through a fresh lock, so the readback itself cannot make them differ.
        // Pixels are appended, so roads must come in empty; pixel (x, y) ends up at y * 64 + x.
        for (int accelerated : {0, 1}) {
            ASSERT_EQ(apiClear(), 1);
            if (!accelerated) ASSERT_EQ(apiLockFrame(), 1);
            std::fill(depth_.begin(), depth_.end(), 0u);
            CMini3D::init();
            draw();
            if (!accelerated) ASSERT_EQ(apiUnlockFrame(1), 1);
            ASSERT_EQ(apiLockFrame(), 1);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    roads[accelerated].push_back(pixel32(x, y) & 0xFFFFFF);
            ASSERT_EQ(apiUnlockFrame(1), 1);
            // draw() runs once per road and may add dynamic lights each time; clearing them keeps
            // the first pass's light out of the second.
            CMini3D::resetDynamicLights();
            CMini3D::shutdown();
        }
    }
    // Reads 4 bytes a pixel, so it fits 32-bit modes only. The memcpy avoids reading a byte buffer
    // through a uint32_t pointer.
    static uint32_t pixel32(int x, int y) {
        uint32_t p;
        std::memcpy(&p, FrameBuffer.rows[y] + 4 * x, 4);
        return p;
    }

    std::vector<uint8_t> software_;
    std::vector<uint32_t> depth_;

  private:
    int savedUse_ = 0;
    // Both copies of the path use this array's size, so it must not be larger than
    // rendererDLLPath.
    char savedPath_[250] = {};
    SFrameBuffer savedFrame_;
    SClipWindow savedClip_;
    uint8_t savedPalette_[768] = {};
    uint32_t savedColor_ = 0;
    int savedMMX_ = 0;
};

// The clip-window fill is a flat-shaded polygon in gColor: at full flat shade (lanes 0x7F80) the
// spans give 255 x 0x7F80 / 0x8000 = 254 for 255, so 10, 200, 30 come out 9, 199, 29.
TEST_F(GlPlugin, ClearAndFlatFillReadBackThroughTheLentFrame) {
    // The fixture does not save gFlatShade, so the test restores it itself, before the ASSERT
    // below that could leave the test early.
    const int32_t savedShade = gFlatShade;
    gFlatShade = 256 + 16 * 255;
    setMode(32);
    EXPECT_EQ(gAccelerated, 1);
    EXPECT_EQ(apiClear(), 1);
    ClipWindow.left = 8;
    ClipWindow.top = 4;
    ClipWindow.right = 20;
    ClipWindow.bottom = 10;
    EXPECT_EQ(apiFillClipWindow(0x0AC81E), 1);
    gFlatShade = savedShade;
    ASSERT_EQ(apiLockFrame(), 1);
    // Compared without a mask, so the top byte must read back as 0 too. The next check, at (8, 4),
    // shows that the left and top bounds belong to the fill.
    EXPECT_EQ(pixel32(12, 6), 0x0009C71Du);
    EXPECT_EQ(pixel32(8, 4), 0x0009C71Du);
    EXPECT_EQ(pixel32(2, 2), 0u);
    EXPECT_EQ(pixel32(40, 30), 0u);
    EXPECT_EQ(pixel32(12, 30), 0u); // rows are top first
    EXPECT_EQ(apiUnlockFrame(1), 1);
}

TEST_F(GlPlugin, LockUnlockRoundTripsExactlyAndThePresentHandsTheFrameToTheHost) {
    for (int bits : {32, 16}) {
        SCOPED_TRACE(bits);
        setMode(bits);
        ASSERT_EQ(apiLockFrame(), 1);
        const int rowBytes = 64 * bits / 8;
        std::vector<uint8_t> pattern(static_cast<size_t>(rowBytes) * 48);
        // i * 7 alone repeats every 256 bytes, which is one 32-bit row, so all rows would look
        // alike; i / 64 adds 4 a row (row 0 starts with 0, row 1 with 4) and exposes swapped or
        // flipped rows. At 32 bits the fourth byte of each pixel, which holds no colour, stays 0.
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(bits == 32 && i % 4 == 3 ? 0 : (i * 7 + i / 64) & 0xFF);
        for (int y = 0; y < 48; ++y)
            std::memcpy(FrameBuffer.rows[y], pattern.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        ASSERT_EQ(apiUnlockFrame(1), 1);
        ASSERT_EQ(apiLockFrame(), 1);
        for (int y = 0; y < 48; ++y)
            ASSERT_EQ(std::memcmp(FrameBuffer.rows[y], pattern.data() + static_cast<size_t>(y) * rowBytes,
                                  rowBytes),
                      0)
                << y;
        // Nothing was written under this lock, and the present below must still deliver the
        // pattern from the first unlock.
        ASSERT_EQ(apiUnlockFrame(0), 1);
        const int before = gPresented.count;
        EXPECT_EQ(apiToggle(1), 1);
        EXPECT_EQ(gPresented.count, before + 1);
        EXPECT_EQ(gPresented.bits, bits);
        EXPECT_EQ(gPresented.pixels, pattern);
        apiRestoreVideoMode();
    }
}

TEST_F(GlPlugin, ClearZBoxLeavesColourAlone) {
    setMode(32);
    ASSERT_EQ(apiLockFrame(), 1);
    for (int y = 0; y < 48; ++y)
        std::memset(FrameBuffer.rows[y], 0x40, 64 * 4);
    ASSERT_EQ(apiUnlockFrame(1), 1);
    // The bounds are inclusive, the x range first and then the y range, so this covers the whole
    // frame.
    EXPECT_EQ(apiClearZBox(0, 63, 0, 47), 1);
    ASSERT_EQ(apiLockFrame(), 1);
    // The memset also put 0x40 in the top byte, which is masked off here.
    EXPECT_EQ(pixel32(30, 30) & 0xFFFFFF, 0x404040u);
    apiUnlockFrame(1);
}

} // namespace

namespace {

// The mini-3D primitives cover the same pixels through the plug-in as in software.
TEST_F(GlPlugin, Mini3DPrimitivesCoverTheSamePixelsOnBothRoads) {
    setMode(32);
    std::vector<uint32_t> roads[2];
    drawOnBothRoads(
        [] {
            CMini3D::setColor(0x20C040);
            CMini3D::fillRect(10, 10, 10, 10);
            CMini3D::drawVLine(20, 0, 5);
            CMini3D::drawRect(30, 20, 40, 30);
            CMini3D::fillRect(-5, 40, 3, 60); // cut at the viewport
        },
        roads);
    // The white texel shaded by the colour: 0x20, 0xC0, 0x40 come out 0x1F, 0xBF, 0x3F on both roads.
    EXPECT_EQ(roads[1][10 * 64 + 10], 0x1FBF3Fu);
    // Corners are inclusive: fillRect(10, 10, 10, 10) is one pixel, and its right neighbour stays
    // clear.
    EXPECT_EQ(roads[1][10 * 64 + 11], 0u);
    // The line asked for at x = 20 is expected in column 21; it includes its end row 5 and stops
    // before row 6.
    EXPECT_EQ(roads[1][5 * 64 + 21], 0x1FBF3Fu);
    EXPECT_EQ(roads[1][6 * 64 + 21], 0u);
    int differing = 0;
    for (size_t i = 0; i < roads[0].size(); ++i)
        differing += roads[0][i] != roads[1][i];
    EXPECT_EQ(differing, 0);
}

// World-space lists (the plug-in takes none of its own, so they reach it as transformed, lit and clipped
// triangles) against the software road on the same frame: a bumpy, turned grid with bulging normals
// under the light vector and a dynamic light, bytes-lit and float-lit copies beside it, and one more
// unlit copy reaching past the left edge. The lights stay below full brightness at every vertex.
TEST_F(GlPlugin, Mini3DWorldListsAgreeWithTheSoftwareRoad) {
    setMode(32);
    constexpr int kSide = 6;
    std::vector<SMini3DUnlitVertex> unlit;
    std::vector<SMini3DLitVertex> lit;
    std::vector<SMini3DLitFloatVertex> litFloat;
    std::vector<uint16_t> faces;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i) {
            // The 7 x 7 vertices span -1 to 1 in steps of a third, with z cycling through 0, 0.15
            // and 0.3 to make the bumps.
            const float x = -1 + 2.0f * i / kSide, y = -1 + 2.0f * j / kSide, z = 0.15f * ((i + j) % 3);
            // Length of (x / 2, y / 2, -1), used to make the normal a unit vector: at the corner
            // (1, 1) it is about 1.225, giving (0.41, 0.41, -0.82).
            const float length = std::sqrt(0.25f * (x * x + y * y) + 1); // bulging towards the eye
            unlit.push_back({x, y, z, 0.5f * x / length, 0.5f * y / length, -1 / length, 0, 0});
            const uint32_t red = static_cast<uint32_t>(120 + 10 * i),
                           green = static_cast<uint32_t>(60 + 10 * j);
            // Colour packed as 0xAARRGGBB: i = 3, j = 2 gives red 150 and green 80, so 0xFF965080.
            lit.push_back({x, y, z, 0, 0xFF000000u | red << 16 | green << 8 | 0x80u, 0, 0, 0});
            litFloat.push_back({x, y, z, 0.3f + 0.04f * j, 0.8f - 0.04f * i, 0.5f, 1.0f, 0, 0});
        }
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (kSide + 1) + i), b = static_cast<uint16_t>(a + 1),
                           c = static_cast<uint16_t>(a + kSide + 1), d = static_cast<uint16_t>(c + 1);
            // Both triangles of a cell wind the same way; cell (0, 0) gives 0, 7, 1 and 1, 7, 8.
            faces.insert(faces.end(), {a, c, b, b, c, d});
        }
    const int triangles = static_cast<int>(faces.size() / 3);
    // Sets up the whole view and lighting itself, because it runs once per road, each time after a
    // new CMini3D::init. Every push is popped before the next copy, so the placements do not add
    // up.
    const auto draw = [&] {
        CMini3D::setViewport(0, 0, 63, 47);
        CMini3D::setProjection(1.0f);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        CMini3D::setCameraMatrix(identity);
        CMini3D::setLightConstants(1, 0, 0);
        CMini3D::setAmbientLight(0.1f);
        const float down[3] = {0.3f, -0.4f, 1.0f}, lightAt[3] = {0.2f, -0.3f, -3}, along[3] = {0, 0, 0};
        CMini3D::setLightVector(down, 0.5f);
        CMini3D::addDynamicLight(lightAt, along, 40, 1.5f, 0.2f, 0.1f, 0.05f);
        const float turn[3] = {0.35f, -0.5f, 0.2f}, left[3] = {-1.6f, 0.2f, 4}, right[3] = {1.5f, -0.4f, 5},
                    middle[3] = {0.1f, 0.9f, 6}, edge[3] = {-3.2f, -1.1f, 3.5f};
        CMini3D::pushRotation(turn, left);
        CMini3D::polyList(unlit.data(), static_cast<int>(unlit.size()), faces.data(), triangles);
        CMini3D::popTransform();
        CMini3D::pushRotation(turn, right);
        CMini3D::polyList(lit.data(), static_cast<int>(lit.size()), faces.data(), triangles);
        CMini3D::popTransform();
        CMini3D::pushRotation(turn, middle);
        CMini3D::polyList(litFloat.data(), static_cast<int>(litFloat.size()), faces.data(), triangles);
        CMini3D::popTransform();
        CMini3D::pushRotation(turn, edge);
        CMini3D::polyList(unlit.data(), static_cast<int>(unlit.size()), faces.data(), triangles);
        CMini3D::popTransform();
    };
    std::vector<uint32_t> roads[2];
    drawOnBothRoads(draw, roads);
    // Coverage may differ only beside an edge; where both roads drew, colours agree within a few levels.
    int drawn = 0, both = 0, off = 0, stray = 0;
    double sum = 0;
    const auto at = [](const std::vector<uint32_t>& road, int x, int y) {
        return road[static_cast<size_t>(y) * 64 + x];
    };
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t s = at(roads[0], x, y), g = at(roads[1], x, y);
            drawn += s != 0;
            // Black counts as not drawn. A pixel drawn on one road only is forgiven if one of its
            // software neighbours is in the opposite state, which marks an edge; otherwise it is
            // stray. Either way it stays out of the colour figures.
            if ((s == 0) != (g == 0)) {
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        edge = edge || (nx >= 0 && ny >= 0 && nx < 64 && ny < 48 &&
                                        (at(roads[0], nx, ny) != 0) != (s != 0));
                    }
                stray += !edge;
                continue;
            }
            if (s == 0) continue;
            ++both;
            int worst = 0;
            for (int shift : {16, 8, 0}) {
                const int d =
                    std::abs(static_cast<int>(s >> shift & 0xFF) - static_cast<int>(g >> shift & 0xFF));
                // A pixel is judged by its worst channel, while sum collects all three: 0x1FBF3F
                // against 0x1FB43F differs by 11 in green, so the pixel counts as off and adds 11.
                worst = std::max(worst, d);
                sum += d;
            }
            off += worst > 8;
        }
    std::printf(
        "mini-3D world lists: %d of %d pixels drawn on both roads off by more than 8, mean difference "
        "%.2f levels\n",
        off, both, sum / (3.0 * both));
    // Keeps two empty frames from passing as a perfect match.
    EXPECT_GT(drawn, 500);
    for (const std::vector<uint32_t>& road : roads)
        EXPECT_NE(at(road, 1, 30), 0u) << "the grid past the left edge is clipped, not dropped";
    EXPECT_EQ(stray, 0);
    // The scene tolerance over the frame (at most 1% of pixels off by more than 8, a mean of at most
    // 1 level), and a few levels where something was drawn.
    EXPECT_LE(off, 64 * 48 / 100);
    EXPECT_LE(sum / (3.0 * 64 * 48), 1.0);
    // Averages only over pixels drawn on both roads, so black background cannot dilute the error;
    // this is the tighter limit when fewer than 1024 such pixels exist.
    EXPECT_LE(sum / (3.0 * both), 3.0);
    if (HasFailure()) {
        const std::string base = std::string(MORVALE_BINARY_DIR) + "/mini3d_world";
        platform::writePng(base + "-software.png", 64, 48, roads[0].data());
        platform::writePng(base + "-plugin.png", 64, 48, roads[1].data());
    }
}

} // namespace
