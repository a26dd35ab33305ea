// A swarm of flies through the OpenGL plug-in, headless over EGL: each fly the software renderer plots as
// one pixel goes to the plug-in as one one-pixel triangle, at the same place on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/base/crt_rand.h"
#include "core/items/flies.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "platform/system.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/art_texture_writer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class GlFlies : public FireScene {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(platform::programDirectory() + "zand3d.so"))
            GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
        FireScene::SetUp();
        loadArt();
        writeArtTexture32(tree->root(), "BBWHITE.RAW", std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu));
        gRenderer->setCameraPosition(CVector(0, 2, -2));
        camera.eye[0] = 0, camera.eye[1] = 512, camera.eye[2] = -512;
        setRandomSeed(4242);
        crtSrand(7);
        savedUse_ = useDirect3D;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
        useDirect3D = 1;
        gApiHost.present = [](SApiHost*, const void*, int, int, int, int) { return 1; };
        ASSERT_EQ(loadRendererDLL(nullptr), 1) << "no EGL display with OpenGL 3.3 core";
        loaded_ = true;
    }
    void TearDown() override {
        if (loaded_) {
            killRendererDLL();
            gApiHost.present = nullptr;
            useDirect3D = savedUse_;
            std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        }
        if (tree) FireScene::TearDown();
    }
    // The dark pixels of a frame drawn on white.
    static std::vector<int> darkPixels(const std::vector<uint32_t>& frame) {
        std::vector<int> at;
        for (int i = 0; i < kWidth * kHeight; ++i)
            if ((frame[static_cast<size_t>(i)] & 0xFFFFFF) < 0x808080) at.push_back(i);
        return at;
    }
    static std::vector<uint32_t> rows() {
        std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&frame[static_cast<size_t>(y) * kWidth], FrameBuffer.rows[y], kWidth * 4);
        return frame;
    }

  private:
    bool loaded_ = false;
    int savedUse_ = 0;
    char savedPath_[250] = {};
};

TEST_F(GlFlies, EachFlyIsOneTriangleWhereTheSoftwarePlotsIt) {
    CFlies* f = new CFlies;
    f->position = CVector(0, 0, 6);
    f->updateOrientation();
    f->boxSize = CVector(4, 3, 4);
    f->count = 200;
    f->setup();
    for (int i = 0; i < 10; ++i)
        f->process(1.0f / 30.0f);

    target.fillColour(0xFFFFFF);
    target.fillDepth(0);
    ASSERT_EQ(f->render(), 1);
    const std::vector<int> software = darkPixels(rows());
    ASSERT_GT(software.size(), 150u) << "the swarm in view";

    {
        CRasterTarget frame(kWidth, kHeight, 32);
        ASSERT_EQ(apiSetVideoMode(kWidth, kHeight, 32), 1);
        apiClear();
        // White under the flies: written into the lent frame, which goes back to the plug-in.
        ASSERT_EQ(apiLockFrame(), 1);
        for (int y = 0; y < kHeight; ++y)
            std::memset(FrameBuffer.rows[y], 0xFF, kWidth * 4);
        apiUnlockFrame(1);
        const int32_t before = gPolygonCount;
        ASSERT_EQ(f->render(), 1);
        EXPECT_EQ(gPolygonCount - before, f->count) << "one triangle a fly";
        ASSERT_EQ(apiLockFrame(), 1);
        const std::vector<int> plugin = darkPixels(rows());
        apiUnlockFrame(1);
        apiRestoreVideoMode();
        // Every fly the plug-in drew lies on a software fly or beside it.
        int near = 0;
        for (int p : plugin) {
            const int x = p % kWidth, y = p / kWidth;
            bool found = false;
            for (int q : software)
                if (std::abs(q % kWidth - x) <= 1 && std::abs(q / kWidth - y) <= 1) found = true;
            near += found;
        }
        // A triangle of half a pixel's area covers the pixel's centre, and shows, about half the time.
        EXPECT_GT(plugin.size(), software.size() / 4);
        printf("flies: %zu software pixels, %zu through the plug-in, %d beside\n", software.size(),
               plugin.size(), near);
        EXPECT_EQ(near, static_cast<int>(plugin.size()));
    }
    delete f;
}

} // namespace
