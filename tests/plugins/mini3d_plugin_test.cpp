// The mini-3D layer in the accelerated mode against recording plug-ins: screen lists go to the
// plug-in's screen list unculled, or without it as one polygon a triangle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "wincore/display/frame_buffer.h"

namespace {

int count(const std::string& log, const std::string& call) {
    int n = 0;
    for (size_t at = log.find(call + ";"); at != std::string::npos; at = log.find(call + ";", at + 1))
        ++n;
    return n;
}

class Mini3DPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        savedUse_ = useDirect3D;
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        savedFrame_ = FrameBuffer;
        FrameBuffer.width = 16;
        FrameBuffer.height = 8;
        FrameBuffer.bitsPerPixel = 32;
        pixels_.assign(16 * 8 * 4, 0);
        for (int y = 0; y < 8; ++y)
            FrameBuffer.rows[y] = pixels_.data() + y * 64;
    }
    void TearDown() override {
        CMini3D::shutdown();
        killRendererDLL();
        useDirect3D = savedUse_;
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        FrameBuffer = savedFrame_;
    }
    // Loads the library, enters its mode and returns its call log reader with the log emptied.
    void enter(const char* name) {
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name);
        useDirect3D = 1;
        ASSERT_EQ(loadRendererDLL(nullptr), 1);
        ASSERT_EQ(apiSetVideoMode(16, 8, 32), 1);
        CMini3D::init();
        reinterpret_cast<void (*)()>(findLibrarySymbol(gApiModule, "recordingClear"))();
    }
    static std::string log() {
        return reinterpret_cast<const char* (*)()>(findLibrarySymbol(gApiModule, "recordingLog"))();
    }

    std::vector<uint8_t> pixels_;

  private:
    int savedUse_ = 0;
    char savedPath_[250] = {};
    SFrameBuffer savedFrame_;
};

TEST_F(Mini3DPlugin, AQuadIsOneScreenListOrTwoPolygons) {
    enter("rec_good.dll");
    CMini3D::fillRect(2, 2, 5, 4);
    EXPECT_EQ(count(log(), "APIDLLpolyListD3DTL"), 1) << log();
    EXPECT_EQ(count(log(), "APIDLLdrawPolygon"), 0) << log();
    // A triangle wound the other way reaches the plug-in unculled.
    const SMini3DScreenVertex backward[3] = {{2, 2, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
                                             {2, 6, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
                                             {8, 2, 2, 0.5f, 0xFFFFFFFFu, 0, 0, 0}};
    const uint16_t one[3] = {0, 1, 2};
    CMini3D::polyList(backward, 3, one, 1);
    EXPECT_EQ(count(log(), "APIDLLpolyListD3DTL"), 2) << log();
    killRendererDLL();
    CMini3D::shutdown();

    enter("rec_noscreen.dll");
    CMini3D::fillRect(2, 2, 5, 4);
    EXPECT_EQ(count(log(), "APIDLLdrawPolygon"), 2) << log();
    // Without the screen list the winding test drops the backward triangle.
    CMini3D::polyList(backward, 3, one, 1);
    EXPECT_EQ(count(log(), "APIDLLdrawPolygon"), 2) << log();
}

} // namespace
