#include "platform/display.h"

#include <cstring>
#include <gtest/gtest.h>

using platform::DisplayResult;

namespace {
class Display : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform::openDisplayDevice()); }
    void TearDown() override {
        platform::clearDisplayTestHooks();
        platform::closeDisplayDevice();
    }

    // Fills the whole locked surface with one byte pattern per pixel, row by row through the pitch.
    static void fill(platform::Surface* s, const void* pixel, int bytes) {
        platform::SurfaceLock lock;
        ASSERT_EQ(platform::lockSurface(s, lock), DisplayResult::Ok);
        for (int y = 0; y < lock.height; ++y)
            for (int x = 0; x < lock.width; ++x)
                std::memcpy(lock.pixels + y * lock.pitch + x * bytes, pixel, bytes);
        ASSERT_EQ(platform::unlockSurface(s), DisplayResult::Ok);
    }
};
} // namespace

TEST_F(Display, ModesByDepthAndSize) {
    struct Case {
        int w, h, bpp;
        bool ok;
    };
    const Case cases[] = {{640, 480, 8, true},  {640, 480, 16, true},  {640, 480, 24, true},
                          {640, 480, 32, true}, {640, 480, 15, false}, {640, 480, 0, false},
                          {0, 480, 32, false},  {640, -1, 32, false},  {5000, 480, 32, false}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::setDisplayMode(c.w, c.h, c.bpp), c.ok) << c.bpp;
    platform::closeDisplayDevice();
    EXPECT_FALSE(platform::setDisplayMode(640, 480, 32)); // no device
}

TEST_F(Display, RefusedDepthFallsBackTo24) {
    platform::refuseDisplayDepth(32, true);
    EXPECT_FALSE(platform::setDisplayMode(64, 32, 32));
    ASSERT_TRUE(platform::setDisplayMode(64, 32, 24));
    EXPECT_EQ(platform::displayPixelFormat().bitsPerPixel, 24);
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    ASSERT_NE(front, nullptr);
    const uint8_t bgr[3] = {0x30, 0x20, 0x10};
    fill(platform::backBuffer(front), bgr, 3);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(63, 31), 0x102030u);
}

TEST_F(Display, FlipShowsTheBackBufferAndCyclesTheChain) {
    ASSERT_TRUE(platform::setDisplayMode(16, 8, 32));
    platform::Surface* front = platform::createPrimarySurface(2, platform::SurfaceMemory::Video);
    ASSERT_NE(front, nullptr);
    platform::Surface* back = platform::backBuffer(front);
    int before = platform::presentCount();
    for (uint32_t colour : {0x112233u, 0x445566u, 0x778899u, 0xAABBCCu}) {
        fill(back, &colour, 4);
        ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
        platform::PresentedFrame frame;
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        EXPECT_EQ(frame.at(0, 0), colour);
        EXPECT_EQ(frame.at(15, 7), colour);
    }
    EXPECT_EQ(platform::presentCount() - before, 4);
    // Drawing straight into the front surface shows on unlock.
    uint32_t white = 0xFFFFFF;
    fill(front, &white, 4);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(3, 3), white);
}

TEST_F(Display, LockGivesAPitchAndRefusesSecondLock) {
    ASSERT_TRUE(platform::setDisplayMode(10, 4, 16));
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::System);
    ASSERT_NE(front, nullptr);
    platform::SurfaceLock lock;
    ASSERT_EQ(platform::lockSurface(front, lock), DisplayResult::Ok);
    EXPECT_GE(lock.pitch, 20);
    EXPECT_EQ(lock.format.redMask, 0xF800u);
    EXPECT_EQ(lock.format.greenMask, 0x07E0u);
    EXPECT_EQ(lock.format.blueMask, 0x001Fu);
    platform::SurfaceLock again;
    EXPECT_EQ(platform::lockSurface(front, again), DisplayResult::Failed);
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::Failed); // locked
    EXPECT_EQ(platform::unlockSurface(front), DisplayResult::Ok);
    EXPECT_EQ(platform::unlockSurface(front), DisplayResult::Failed);
}

TEST_F(Display, SixteenBitAndPaletteFramesConvert) {
    ASSERT_TRUE(platform::setDisplayMode(4, 2, 16));
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    uint16_t pixel = 0xF800 | 0x001F; // red + blue
    fill(platform::backBuffer(front), &pixel, 2);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(1, 1), 0xFF00FFu);
    platform::releaseSurface(front);

    ASSERT_TRUE(platform::setDisplayMode(4, 2, 8));
    front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    platform::PaletteEntry entries[256] = {};
    entries[7] = {0x12, 0x34, 0x56, 1};
    platform::Palette* palette = platform::createPalette(entries);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(platform::attachPalette(front, palette), DisplayResult::Ok);
    uint8_t index = 7;
    fill(platform::backBuffer(front), &index, 1);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(3, 1), 0x123456u);
    platform::PaletteEntry changed = {0xFF, 0, 0, 0};
    platform::setPaletteEntries(palette, 7, 1, &changed);
    platform::setPaletteEntries(palette, 250, 100, entries); // cut at the end, no overrun
    platform::setPaletteEntries(palette, -1, 1, entries);
    fill(platform::backBuffer(front), &index, 1);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(0, 0), 0xFF0000u);
    platform::releasePalette(palette);
    platform::releasePalette(palette); // a second release is ignored
}

TEST_F(Display, LostSurfacesRefuseUntilRestored) {
    ASSERT_TRUE(platform::setDisplayMode(8, 8, 32));
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    platform::Surface* back = platform::backBuffer(front);
    platform::loseAllSurfaces();
    platform::SurfaceLock lock;
    EXPECT_EQ(platform::lockSurface(back, lock), DisplayResult::SurfaceLost);
    EXPECT_EQ(lock.pixels, nullptr);
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::SurfaceLost);
    EXPECT_EQ(platform::restoreSurface(front), DisplayResult::Ok); // restores its back buffer too
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    // A mode change loses the old surfaces for good.
    ASSERT_TRUE(platform::setDisplayMode(16, 16, 32));
    EXPECT_EQ(platform::restoreSurface(front), DisplayResult::SurfaceLost);
}

TEST_F(Display, SurfaceCreationCanBeMadeToFail) {
    EXPECT_EQ(platform::createPrimarySurface(1, platform::SurfaceMemory::Video), nullptr); // no mode yet
    ASSERT_TRUE(platform::setDisplayMode(8, 8, 32));
    EXPECT_EQ(platform::createPrimarySurface(3, platform::SurfaceMemory::Video), nullptr);
    platform::failNextSurfaceCreations(2);
    EXPECT_EQ(platform::createPrimarySurface(2, platform::SurfaceMemory::Video), nullptr);
    EXPECT_EQ(platform::createPrimarySurface(1, platform::SurfaceMemory::Video), nullptr);
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::System);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(platform::backBuffer(platform::backBuffer(front)), nullptr); // a back buffer has none
}

TEST_F(Display, StaleHandlesAreIgnored) {
    ASSERT_TRUE(platform::setDisplayMode(8, 8, 32));
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    platform::Surface* back = platform::backBuffer(front);
    platform::releaseSurface(back); // only its primary frees it
    EXPECT_NE(platform::backBuffer(front), nullptr);
    platform::releaseSurface(front);
    platform::SurfaceLock lock;
    EXPECT_EQ(platform::lockSurface(back, lock), DisplayResult::Failed);
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::Failed);
    EXPECT_EQ(platform::attachPalette(front, nullptr), DisplayResult::Failed);
    platform::releaseSurface(front);
    platform::releaseSurface(nullptr);
}
