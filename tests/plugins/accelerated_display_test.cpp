#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/2d/draw2d.h"
#include "engine/plugin/renderer_plugin.h"
#include "platform/display.h"
#include "platform/system.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The display layer in the accelerated mode through our OpenGL plug-in: the software draws into the
// frame, the present copies it into the plug-in's frame, and the plug-in's present shows it in the window.
TEST(AcceleratedDisplay, SoftwareFramePresentedThroughThePlugin) {
    if (!std::filesystem::exists(platform::programDirectory() + "zand3d.so"))
        GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
    CTempTree tree;
    CTestDisplay display{tree.root()};
    const std::string keptPath = rendererDLLPath;
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
    useDirect3D = 1;
    setAcceleratedVideoMode();
    EXPECT_EQ(gAccelerated, 1);
    EXPECT_EQ(useDirect3D, 1);
    // Entering the mode counts its lent frame as drawn: the first present shows it as it is.
    flipScreen();
    fillRect(0, 0, 3, 3, 251); // palette entry 251 is pure red
    flipScreen();
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(1, 1), 0xFF0000u);
    EXPECT_EQ(frame.at(10, 10), 0u);
    leaveAcceleratedMode();
    EXPECT_EQ(gAccelerated, 0);
    killRendererDLL();
    useDirect3D = 0;
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", keptPath.c_str());
}

} // namespace
