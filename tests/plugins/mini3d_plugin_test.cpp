// The mini-3D layer in the accelerated mode against recording plug-ins: screen lists go to the
// plug-in's screen list unculled, or without it as one polygon a triangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "tests/plugins/plugin_frame.h"

namespace {

int count(const std::string& log, const std::string& call) {
    int n = 0;
    for (size_t at = log.find(call + ";"); at != std::string::npos; at = log.find(call + ";", at + 1))
        ++n;
    return n;
}

class Mini3DPlugin : public ::testing::Test {
  protected:
    void TearDown() override { CMini3D::shutdown(); }
    // Loads the library, enters its mode and empties its call log.
    void enter(const char* name) {
        ASSERT_EQ(CPluginFrame::load(name), 1);
        ASSERT_EQ(apiSetVideoMode(16, 8, 32), 1);
        CMini3D::init();
        reinterpret_cast<void (*)()>(findLibrarySymbol(gApiModule, "recordingClear"))();
    }
    static std::string log() {
        return reinterpret_cast<const char* (*)()>(findLibrarySymbol(gApiModule, "recordingLog"))();
    }

    CPluginFrame frame_{16, 8};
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
