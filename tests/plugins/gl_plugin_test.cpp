#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "platform/system.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"

namespace {

struct SPresented {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, bits = 0, count = 0;
};
SPresented gPresented;

int recordPresent(SApiHost*, const void* pixels, int width, int height, int pitch, int bitsPerPixel) {
    gPresented.width = width;
    gPresented.height = height;
    gPresented.bits = bitsPerPixel;
    gPresented.pixels.assign(static_cast<const uint8_t*>(pixels),
                             static_cast<const uint8_t*>(pixels) + static_cast<size_t>(pitch) * height);
    ++gPresented.count;
    return 1;
}

// Our OpenGL plug-in loaded the engine's way, on a 64 x 48 software frame; everything changed is put back.
class GlPlugin : public ::testing::Test {
  protected:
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
        FrameBuffer = savedFrame_;
        ClipWindow = savedClip_;
        std::memcpy(gPalette, savedPalette_, sizeof savedPalette_);
        gColor = savedColor_;
        gHasMMX = savedMMX_;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }
    void setMode(int bits) {
        FrameBuffer.width = 64;
        FrameBuffer.height = 48;
        FrameBuffer.bitsPerPixel = bits;
        if (bits == 32)
            setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        else
            setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
        software_.assign(64 * 48 * 4, 0);
        depth_.assign(64 * 48, 0);
        for (int y = 0; y < 48; ++y) {
            FrameBuffer.rows[y] = software_.data() + y * 64 * (bits / 8);
            FrameBuffer.zRows[y] = depth_.data() + y * 64;
        }
        for (uint32_t i = 1; i < kReciprocalCount; ++i)
            gReciprocals[i] = 0xFFFFFFFFu / i;
        initLaneLevels();
        ASSERT_EQ(apiSetVideoMode(64, 48, bits), 1);
    }
    static uint32_t pixel32(int x, int y) {
        uint32_t p;
        std::memcpy(&p, FrameBuffer.rows[y] + 4 * x, 4);
        return p;
    }

    std::vector<uint8_t> software_;
    std::vector<uint32_t> depth_;

  private:
    int savedUse_ = 0;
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
    EXPECT_EQ(apiClearZBox(0, 63, 0, 47), 1);
    ASSERT_EQ(apiLockFrame(), 1);
    EXPECT_EQ(pixel32(30, 30) & 0xFFFFFF, 0x404040u);
    apiUnlockFrame(1);
}

} // namespace

namespace {

// The mini-3D primitives cover the same pixels through the plug-in as in software.
TEST_F(GlPlugin, Mini3DPrimitivesCoverTheSamePixelsOnBothRoads) {
    setMode(32);
    std::vector<uint32_t> roads[2];
    for (int accelerated : {0, 1}) {
        ASSERT_EQ(apiLockFrame(), 1);
        for (int y = 0; y < 48; ++y)
            std::memset(FrameBuffer.rows[y], 0, 64 * 4);
        ASSERT_EQ(apiUnlockFrame(1), 1);
        if (!accelerated) {
            // The software road draws into the lent frame.
            ASSERT_EQ(apiLockFrame(), 1);
        }
        CMini3D::init();
        CMini3D::setColor(0x20C040);
        CMini3D::fillRect(10, 10, 10, 10);
        CMini3D::drawVLine(20, 0, 5);
        CMini3D::drawRect(30, 20, 40, 30);
        CMini3D::fillRect(-5, 40, 3, 60); // cut at the viewport
        if (!accelerated) ASSERT_EQ(apiUnlockFrame(1), 1);
        ASSERT_EQ(apiLockFrame(), 1);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                roads[accelerated].push_back(pixel32(x, y) & 0xFFFFFF);
        ASSERT_EQ(apiUnlockFrame(1), 1);
        CMini3D::shutdown();
    }
    // The white texel shaded by the colour: 0x20, 0xC0, 0x40 come out 0x1F, 0xBF, 0x3F on both roads.
    EXPECT_EQ(roads[1][10 * 64 + 10], 0x1FBF3Fu);
    EXPECT_EQ(roads[1][10 * 64 + 11], 0u);
    EXPECT_EQ(roads[1][5 * 64 + 21], 0x1FBF3Fu);
    EXPECT_EQ(roads[1][6 * 64 + 21], 0u);
    int differing = 0;
    for (size_t i = 0; i < roads[0].size(); ++i)
        differing += roads[0][i] != roads[1][i];
    EXPECT_EQ(differing, 0);
}

} // namespace
