// Opens the window, feeds key and mouse input, pumps, presents a frame and reads it back. Runs headless
// under CTest and again with the SDL2 window under a virtual X display.
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "tests/wincore/wincore_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kWidth = 320, kHeight = 200;
constexpr uint32_t kBlue = 0x000080, kRed = 0xFF0000;
} // namespace

using WindowEndToEnd = WincoreTest;

TEST_F(WindowEndToEnd, InputPumpPresentAndReadBack) {
    ASSERT_TRUE(platform::initPlatform());
    std::printf("backend: %s\n",
                platform::activeBackend() == platform::BackendKind::Sdl ? "SDL2" : "headless");
    // A window system may report focus changes of its own; this test is about input and frames.
    gPauseWhenInactive = 0;
    pumpMessages();

    ASSERT_TRUE(platform::openDisplayDevice());
    ASSERT_TRUE(platform::setDisplayMode(kWidth, kHeight, 32));
    platform::Surface* front = platform::createPrimarySurface(2, platform::SurfaceMemory::Video);
    ASSERT_NE(front, nullptr);
    platform::Surface* back = platform::backBuffer(front);
    ASSERT_NE(back, nullptr);

    platform::SurfaceLock lock;
    ASSERT_EQ(platform::lockSurface(back, lock), platform::DisplayResult::Ok);
    // The pitch is in bytes and may exceed the 1280 bytes of pixels in a row, so rows are found by
    // pitch and not by width.
    ASSERT_GE(lock.pitch, kWidth * 4);
    // The red square covers 10 to 19 on both axes; its end at 20 is exclusive, which the check at
    // (20, 20) relies on.
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(lock.pixels + y * lock.pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = (x >= 10 && x < 20 && y >= 10 && y < 20) ? kRed : kBlue;
    }
    ASSERT_EQ(platform::unlockSurface(back), platform::DisplayResult::Ok);
    ASSERT_EQ(platform::flipSurface(front), platform::DisplayResult::Ok);

    // Key A through the window system's own queue, a typed character, the mouse.
    ASSERT_TRUE(platform::pushSystemKey(0x04, true));
    platform::pushEvent(platform::charEvent('a'));
    platform::pushEvent(platform::mouseMoveEvent(100, 50));
    platform::pushEvent(platform::mouseButtonEvent(platform::EventType::MouseButtonDown,
                                                   platform::MouseButton::Right, 101, 51));
    pumpMessages();
    // The key pushed as 0x04 is looked up as 30, so the pump has to translate between two
    // numberings of key A.
    EXPECT_EQ(gKeyState->isDown(30), 1);
    // The button event carries its own position, one pixel past the move's 100, 50, so 101, 51
    // shows that the later event was applied.
    EXPECT_EQ(gMouseX, 101);
    EXPECT_EQ(gMouseY, 51);
    EXPECT_EQ(gMouseButtons, 2);
    bool typed = false;
    while (typedKeyAvailable())
        if (gKeyState->getTypedKey() == 'a') typed = true;
    EXPECT_TRUE(typed);
    ASSERT_TRUE(platform::pushSystemKey(0x04, false));
    pumpMessages();
    pumpMessages();
    EXPECT_EQ(gKeyState->isDown(30), 0);

    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(frame.at(0, 0), kBlue);
    EXPECT_EQ(frame.at(15, 15), kRed);
    EXPECT_EQ(frame.at(20, 20), kBlue);
    // Pixel (319, 199) is the last one, so a short row or a missing bottom row would show here.
    EXPECT_EQ(frame.at(kWidth - 1, kHeight - 1), kBlue);

    // The process id keeps concurrent runs from overwriting each other's file.
    std::string path = testing::TempDir() + "end_to_end_frame_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(platform::writePng(path, frame.width, frame.height, frame.pixels.data()));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG file starts with an 8-byte signature whose bytes 1 to 3 spell PNG, after a non-text
    // first byte.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    std::remove(path.c_str());

    // Only the front surface is released, because the back buffer belongs to it; the surface goes
    // before its device and the device before the platform.
    platform::releaseSurface(front);
    platform::closeDisplayDevice();
    platform::shutdownPlatform();
}
