// The OpenGL plug-in beside a real SDL2 window that itself draws with OpenGL, under a virtual X display:
// a second run of this binary draws the reference scene through the plug-in, writes the frame it reads
// back, and keeps presenting it into the window; a screenshot of the X screen must match that frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/2d/display_list.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "platform/system.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/virtual_display.h"
#include "wincore/display/frame_buffer.h"

// The current OpenGL context of the calling thread, from the window system's library.
extern "C" void* SDL_GL_GetCurrentContext(void);

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kChildFolder = "MORVALE_GL_WINDOW_FOLDER";

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(part, path); // the other process never reads half a file
}

struct SDifference {
    double offShare = 1;     // share of pixels with a channel off by more than 8 levels
    double meanLevels = 255; // mean absolute channel difference
};

// Both pictures as packed 8-bit RGB rows of kWidth x kHeight.
SDifference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    if (a.size() != pixels * 3 || b.size() != pixels * 3) return {};
    size_t off = 0;
    double sum = 0;
    for (size_t p = 0; p < pixels; ++p) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(a[3 * p + c] - b[3 * p + c]);
            worst = std::max(worst, d);
            sum += d;
        }
        off += worst > 8;
    }
    return {static_cast<double>(off) / pixels, sum / (3.0 * pixels)};
}

// The second run: the window, the plug-in's mode at 32 bits and the scene drawn and presented until
// the first run ends it. It writes "frame.rgb" (the plug-in's own frame, read back) and "context.txt"
// (whether the window's renderer left an OpenGL context current on this thread).
TEST(GlWindow, ChildDrawsTheSceneIntoTheWindow) {
    const char* folder = std::getenv(kChildFolder);
    if (!folder) GTEST_SKIP() << "run by GlWindow.SceneInAnSdlWindowMatchesTheReadBackFrame";
    CTempTree tree;
    CTestDisplay display{tree.root()};
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "zand3d.dll");
    ASSERT_EQ(setScreenResolution(kWidth, kHeight, 32), 1);
    useDirect3D = 1;
    setAcceleratedVideoMode();
    ASSERT_EQ(gAccelerated, 1) << rendererStatus();
    initTexture();
    initSpanKernels();
    const SReferenceScene scene = buildReferenceScene();
    loadReferenceSceneTextures();
    setReferenceSceneView();
    for (int frame = 0;; ++frame) {
        apiClear();
        drawReferenceScene(scene);
        // Lent and handed back unreleased, the frame counts as drawn: the present shows it as it is
        // instead of copying the software frame over it.
        ASSERT_EQ(apiLockFrame(), 1);
        if (frame == 0) {
            std::vector<uint8_t> rgb;
            rgb.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint32_t p = 0;
                    std::memcpy(&p, FrameBuffer.rows[y] + static_cast<size_t>(x) * 4, 4);
                    rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                           static_cast<uint8_t>(p)});
                }
            writeBytes(fs::path(folder) / "frame.rgb", rgb);
        }
        apiUnlockFrame(0);
        flipScreen();
        if (frame == 0) {
            const std::string context = SDL_GL_GetCurrentContext() ? "OpenGL\n" : "none\n";
            writeBytes(fs::path(folder) / "context.txt",
                       std::vector<uint8_t>(context.begin(), context.end()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(GlWindow, SceneInAnSdlWindowMatchesTheReadBackFrame) {
    if (!fs::exists(platform::programDirectory() + "zand3d.so"))
        GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
    if (!onPath("Xvfb") || !onPath("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    CVirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
    const fs::path folder = fs::path(MORVALE_BINARY_DIR) / ("gl-window-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t child = fork();
    if (child == 0) {
        setenv(kChildFolder, folder.c_str(), 1);
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("MORVALE_HEADLESS", "0", 1);
        setenv("SDL_RENDER_DRIVER", "opengl", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // the X session's libraries keep a few blocks
        std::freopen((folder / "child-output.txt").c_str(), "w", stdout);
        std::freopen((folder / "child-output.txt").c_str(), "a", stderr);
        execl("/proc/self/exe", "test_plugins", "--gtest_filter=GlWindow.ChildDrawsTheSceneIntoTheWindow",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Screenshots until one matches the frame the plug-in read back; a loaded machine may take long to
    // start the window, llvmpipe and the first present, so the wait is generous (within the test's
    // two minutes).
    const fs::path shot = folder / "screen.rgb";
    const std::string grab = "import -display " + display.name() +
                             " -window root -depth 8 'rgb:" + shot.string() + "' 2>/dev/null";
    SDifference best;
    bool exited = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (waitpid(child, nullptr, WNOHANG) == child) {
            exited = true;
            break;
        }
        const std::vector<uint8_t> frame = readBytes(folder / "frame.rgb");
        if (frame.empty() || std::system(grab.c_str()) != 0) continue;
        const SDifference d = difference(readBytes(shot), frame);
        if (d.meanLevels < best.meanLevels) best = d;
        if (best.offShare <= 0.01 && best.meanLevels <= 1.0) break;
    }
    if (!exited) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    const std::vector<uint8_t> printed = readBytes(folder / "child-output.txt");
    const std::string output(printed.begin(), printed.end());
    ASSERT_FALSE(exited) << output;
    const std::vector<uint8_t> context = readBytes(folder / "context.txt");
    EXPECT_EQ(std::string(context.begin(), context.end()), "OpenGL\n") << output;
    std::printf("window screenshot against the read-back frame: %.2f%% of pixels off by more than 8, mean "
                "difference %.2f levels\n",
                100 * best.offShare, best.meanLevels);
    EXPECT_LE(best.offShare, 0.01) << output;
    EXPECT_LE(best.meanLevels, 1.0) << output;
    if (!HasFailure()) fs::remove_all(folder);
}

} // namespace
