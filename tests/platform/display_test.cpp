/*
 * Checks the display layer: modes, chains of surfaces, locks, palettes, lost surfaces and stale
 * handles. A fixture opens the device before each test and closes it afterwards. The usual path is
 * to set a mode, create a primary surface with its back buffers, write pixels under a lock, flip,
 * and read the presented frame back as 0xRRGGBB values. That order matters: creation fails without
 * a mode, and a locked surface can't be flipped. Two longer tests compare whole frames with a
 * separately worked conversion and check that a new chain starts out zeroed.
 */
#include "platform/display.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::DisplayResult;

namespace {
class Display : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a device.
    void SetUp() override { ASSERT_TRUE(platform::openDisplayDevice()); }
    void TearDown() override {
        // Refused depths and forced creation failures are set through hooks, which must not carry
        // over into the next test.
        platform::clearDisplayTestHooks();
        platform::closeDisplayDevice();
    }

    // Fills the whole locked surface with one byte pattern per pixel, row by row through the pitch.
    static void fill(platform::Surface* s, const void* pixel, int bytes) {
        platform::SurfaceLock lock;
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // to its own checks.
        ASSERT_EQ(platform::lockSurface(s, lock), DisplayResult::Ok);
        // The bytes argument has to match the pixel size of the current mode, or the columns land
        // in the wrong places or past the row.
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
    // TearDown closes the device again after this, so closing twice has to be harmless.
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
    // A 24-bit pixel lies in memory as blue, green, red, so these bytes must show as 0x102030.
    const uint8_t bgr[3] = {0x30, 0x20, 0x10};
    fill(platform::backBuffer(front), bgr, 3);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    // The last pixel of the 64 by 32 frame is read, which also catches a wrong pitch or a frame
    // cut short.
    EXPECT_EQ(frame.at(63, 31), 0x102030u);
}

TEST_F(Display, FlipShowsTheBackBufferAndCyclesTheChain) {
    ASSERT_TRUE(platform::setDisplayMode(16, 8, 32));
    platform::Surface* front = platform::createPrimarySurface(2, platform::SurfaceMemory::Video);
    ASSERT_NE(front, nullptr);
    // The handle is fetched once and used for every flip, so it must go on naming the surface to
    // draw next while the chain moves behind it.
    platform::Surface* back = platform::backBuffer(front);
    int before = platform::presentCount();
    // Two back buffers and the front make three surfaces, so the fourth colour goes into one that
    // has already been shown.
    for (uint32_t colour : {0x112233u, 0x445566u, 0x778899u, 0xAABBCCu}) {
        fill(back, &colour, 4);
        ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
        platform::PresentedFrame frame;
        ASSERT_TRUE(platform::readPresentedFrame(frame));
        EXPECT_EQ(frame.at(0, 0), colour);
        EXPECT_EQ(frame.at(15, 7), colour);
    }
    // Each flip counts as one present, and reading the frame back adds none.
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
    // Ten 16-bit pixels need 20 bytes. Rows may be padded, so the pitch has only a lower bound.
    EXPECT_GE(lock.pitch, 20);
    // The 16-bit layout is 5-6-5 with red in the high bits; expectedPixel further down relies on
    // the same layout.
    EXPECT_EQ(lock.format.redMask, 0xF800u);
    EXPECT_EQ(lock.format.greenMask, 0x07E0u);
    EXPECT_EQ(lock.format.blueMask, 0x001Fu);
    platform::SurfaceLock again;
    EXPECT_EQ(platform::lockSurface(front, again), DisplayResult::Failed);
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::Failed); // locked
    EXPECT_EQ(platform::unlockSurface(front), DisplayResult::Ok);
    // The refused second lock must not have been counted: one unlock frees the surface, and
    // another has nothing to undo.
    EXPECT_EQ(platform::unlockSurface(front), DisplayResult::Failed);
}

TEST_F(Display, SixteenBitAndPaletteFramesConvert) {
    ASSERT_TRUE(platform::setDisplayMode(4, 2, 16));
    platform::Surface* front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    // Both 5-bit channels are full (31) and scale to 255, while green stays 0, which gives
    // 0xFF00FF.
    uint16_t pixel = 0xF800 | 0x001F; // red + blue
    fill(platform::backBuffer(front), &pixel, 2);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    platform::PresentedFrame frame;
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(1, 1), 0xFF00FFu);
    // The 16-bit chain can't outlive the mode change below, so it is released first and a new one
    // is made for 8 bits.
    platform::releaseSurface(front);

    ASSERT_TRUE(platform::setDisplayMode(4, 2, 8));
    front = platform::createPrimarySurface(1, platform::SurfaceMemory::Video);
    platform::PaletteEntry entries[256] = {};
    // The other entries stay black, so a lookup through any other index would show up in the
    // compared colour.
    entries[7] = {0x12, 0x34, 0x56, 1};
    platform::Palette* palette = platform::createPalette(entries);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(platform::attachPalette(front, palette), DisplayResult::Ok);
    uint8_t index = 7;
    fill(platform::backBuffer(front), &index, 1);
    ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
    ASSERT_TRUE(platform::readPresentedFrame(frame));
    EXPECT_EQ(frame.at(3, 1), 0x123456u);
    // The pixels keep index 7 and only its colour changes, so the next frame turns red through the
    // palette alone.
    platform::PaletteEntry changed = {0xFF, 0, 0, 0};
    platform::setPaletteEntries(palette, 7, 1, &changed);
    // From 250 only six entries fit, up to 255. Neither this call nor the negative start below may
    // disturb entry 7, which the next frame checks.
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
    // A failed lock must clear the pointer, so that a caller can't write through an address left
    // from before.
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
    // Three back buffers are refused, while one or two are accepted. This check comes before the
    // hook is armed, so it doesn't use up one of the forced failures.
    EXPECT_EQ(platform::createPrimarySurface(3, platform::SurfaceMemory::Video), nullptr);
    platform::failNextSurfaceCreations(2);
    EXPECT_EQ(platform::createPrimarySurface(2, platform::SurfaceMemory::Video), nullptr);
    EXPECT_EQ(platform::createPrimarySurface(1, platform::SurfaceMemory::Video), nullptr);
    // The two forced failures are spent by now, so the same call works again without resetting
    // anything.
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
    // Releasing the primary ended its back buffer too. Both handles now name nothing, which is
    // reported as Failed and not as SurfaceLost, since there is nothing to restore.
    EXPECT_EQ(platform::lockSurface(back, lock), DisplayResult::Failed);
    EXPECT_EQ(platform::flipSurface(front), DisplayResult::Failed);
    EXPECT_EQ(platform::attachPalette(front, nullptr), DisplayResult::Failed);
    // A second release of a stale handle and a release of null must both do nothing.
    platform::releaseSurface(front);
    platform::releaseSurface(nullptr);
}

namespace {
// The presented colour of one pixel, worked channel by channel: a channel of n bits is scaled to
// 0..255 rounding to nearest; 8 bits look up the palette (black without one); the byte above
// the colour of a 32-bit pixel is not shown.
uint32_t scaled(uint32_t value, int bits) {
    // Adding half of top before the division rounds to nearest. For 16 in 5 bits, top is 31 and
    // (4080 + 15) / 31 gives 132, where the exact value is 131.6.
    const uint32_t top = (1u << bits) - 1;
    return (value * 255 + top / 2) / top;
}

uint32_t expectedPixel(const uint8_t* at, int bitsPerPixel, const platform::PaletteEntry* palette) {
    switch (bitsPerPixel) {
    case 8:
        return palette ? uint32_t(palette[at[0]].red) << 16 | uint32_t(palette[at[0]].green) << 8 |
                             palette[at[0]].blue
                       : 0;
    case 16: {
        // The pixel is put together from its bytes, low byte first, so the result doesn't depend
        // on the host's byte order or on alignment.
        const uint32_t p = at[0] | uint32_t(at[1]) << 8;
        return scaled(p >> 11, 5) << 16 | scaled((p >> 5) & 63, 6) << 8 | scaled(p & 31, 5);
    }
    default: // 24 and 32: blue, green, red in memory
        return uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    }
}

// Bytes from a small generator of the test's own.
struct SBytes {
    uint32_t state;
    // A linear congruential step whose unsigned overflow wraps by definition. Bits 16 to 23 are
    // returned because the lowest bits of such a generator repeat after very few steps. Equal
    // seeds give equal pictures, so a failure can be repeated.
    uint8_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(state >> 16);
    }
};
} // namespace

TEST_F(Display, PresentedFramesShowEveryPixelAtEveryDepth) {
    struct Case {
        int width, height, bits;
        const char* picture; // "noise", "ramp", "flat" or "every" (each 16-bit value once)
        bool palette;
    };
    // Small and odd widths end a row in the middle of any group of pixels converted together,
    // while 640 by 480 covers a full-size frame. The 12 by 3 case has 8 bits but no palette and
    // must come out black.
    const Case cases[] = {
        {1, 1, 32, "noise", false},     {3, 5, 32, "noise", false},     {17, 3, 32, "ramp", false},
        {640, 480, 32, "noise", false}, {1, 1, 24, "noise", false},     {5, 3, 24, "noise", false},
        {33, 7, 24, "ramp", false},     {640, 480, 24, "noise", false}, {1, 1, 16, "noise", false},
        {7, 2, 16, "noise", false},     {256, 256, 16, "ramp", false},  {640, 480, 16, "noise", false},
        {1, 1, 8, "noise", true},       {9, 4, 8, "noise", true},       {16, 16, 8, "ramp", true},
        {640, 480, 8, "noise", true},   {12, 3, 8, "noise", false},     {5, 5, 16, "flat", false},
        {256, 256, 16, "every", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits) +
                     " " + c.picture + (c.palette ? " with a palette" : ""));
        ASSERT_TRUE(platform::setDisplayMode(c.width, c.height, c.bits));
        platform::Surface* front = platform::createPrimarySurface(2, platform::SurfaceMemory::Video);
        ASSERT_NE(front, nullptr);
        // The seed depends only on the case, for example 31 + 7 + 32 = 70 for 1x1x32, so adding or
        // moving cases leaves the other pictures unchanged.
        SBytes bytes{static_cast<uint32_t>(c.width * 31 + c.height * 7 + c.bits)};
        platform::PaletteEntry entries[256];
        for (auto& e : entries)
            e = {bytes.next(), bytes.next(), bytes.next(), bytes.next()};
        platform::Palette* palette = c.palette ? platform::createPalette(entries) : nullptr;
        if (palette) {
            ASSERT_EQ(platform::attachPalette(front, palette), DisplayResult::Ok);
        }
        const int size = c.bits / 8;
        // Two frames through the chain; the second also shows that nothing of the first stays.
        for (int round = 0; round < 2; ++round) {
            platform::Surface* back = platform::backBuffer(front);
            platform::SurfaceLock lock;
            ASSERT_EQ(platform::lockSurface(back, lock), DisplayResult::Ok);
            std::vector<uint8_t> drawn;
            for (int y = 0; y < c.height; ++y) {
                uint8_t* row = lock.pixels + static_cast<size_t>(y) * lock.pitch;
                for (int i = 0; i < c.width * size; ++i) {
                    const std::string picture = c.picture;
                    // In "every" the even bytes hold x and the odd bytes y, so pixel (x, y) of the
                    // 256 by 256 case is y * 256 + x and all 65536 values occur once. "ramp" and
                    // "flat" shift with the round and noise runs on, so their second frame is
                    // drawn differently from the first.
                    row[i] = picture == "noise"   ? bytes.next()
                             : picture == "ramp"  ? static_cast<uint8_t>(i + y * 3 + round)
                             : picture == "every" ? static_cast<uint8_t>(i % 2 ? y : i / 2)
                                                  : static_cast<uint8_t>(0xA5 + round);
                }
                // The padding past the row is never shown.
                for (int i = c.width * size; i < lock.pitch; ++i)
                    row[i] = 0xEE;
                // The row is copied while the lock is still held, because its pointer is not to be
                // used after the unlock. The padding is left out, so drawn is indexed by width and
                // not by pitch.
                drawn.insert(drawn.end(), row, row + c.width * size);
            }
            ASSERT_EQ(platform::unlockSurface(back), DisplayResult::Ok);
            ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
            platform::PresentedFrame frame;
            ASSERT_TRUE(platform::readPresentedFrame(frame));
            ASSERT_EQ(frame.width, c.width);
            ASSERT_EQ(frame.height, c.height);
            ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(c.width) * c.height);
            int wrong = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const uint8_t* at = drawn.data() + (static_cast<size_t>(y) * c.width + x) * size;
                    const uint32_t expected = expectedPixel(at, c.bits, palette ? entries : nullptr);
                    // The count goes up only for a pixel that differs, because && stops before it
                    // otherwise. The first three are printed, so a broken conversion doesn't flood
                    // the log with 307200 lines at 640 by 480.
                    if (frame.at(x, y) != expected && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << frame.at(x, y)
                                      << ", expected " << expected;
                }
            EXPECT_EQ(wrong, 0);
            if (palette && round == 0) { // a palette change shows at the next present
                // Every third entry changes, 0 to 255, and the rest keep their colours. The same
                // array serves as the expected palette, so it may change only after the first
                // round has been compared.
                for (int i = 0; i < 256; i += 3)
                    entries[i] = {bytes.next(), bytes.next(), bytes.next(), 0};
                platform::setPaletteEntries(palette, 0, 256, entries);
            }
        }
        if (palette) platform::releasePalette(palette);
        platform::releaseSurface(front);
    }
}

// A chain made after one was released starts cleared, whether it takes the old chain's memory (same
// size) or not, and whatever the old chain's surfaces held.
TEST_F(Display, ANewChainStartsClearedAfterTheOldOneIsReleased) {
    // The old chain has 16 * 8 * 4 = 512 bytes of pixels per surface. The new ones repeat it, use
    // one back buffer less, keep 512 bytes in another shape, halve them with 16 bits, or grow to
    // 768 bytes.
    const struct {
        int w, h, bpp, backs;
    } next[] = {{16, 8, 32, 2}, {16, 8, 32, 1}, {8, 16, 32, 2}, {16, 8, 16, 2}, {24, 8, 32, 2}};
    for (const auto& n : next) {
        SCOPED_TRACE(testing::Message() << n.w << "x" << n.h << "x" << n.bpp << ", " << n.backs << " backs");
        ASSERT_TRUE(platform::setDisplayMode(16, 8, 32));
        platform::Surface* old = platform::createPrimarySurface(2, platform::SurfaceMemory::Video);
        ASSERT_NE(old, nullptr);
        const uint32_t colours[] = {0x112233u, 0x445566u, 0x778899u};
        // Three flips take all three surfaces of the old chain through the back position, so none
        // of them is still zero when the chain is released.
        for (uint32_t colour : colours) {
            fill(platform::backBuffer(old), &colour, 4);
            ASSERT_EQ(platform::flipSurface(old), DisplayResult::Ok);
        }
        fill(old, &colours[0], 4);
        platform::releaseSurface(old);
        ASSERT_TRUE(platform::setDisplayMode(n.w, n.h, n.bpp));
        platform::Surface* front = platform::createPrimarySurface(n.backs, platform::SurfaceMemory::Video);
        ASSERT_NE(front, nullptr);
        // Each flip brings the next surface to the front. With two back buffers the loop runs
        // three times, so the whole chain is checked through the front handle.
        for (int flip = 0; flip <= n.backs; ++flip) {
            platform::SurfaceLock lock;
            ASSERT_EQ(platform::lockSurface(front, lock), DisplayResult::Ok);
            EXPECT_EQ(lock.width, n.w);
            // The scan covers the full pitch, so padding past the visible row must be zero as
            // well.
            for (int y = 0; y < lock.height; ++y)
                for (int x = 0; x < lock.pitch; ++x)
                    ASSERT_EQ(lock.pixels[y * lock.pitch + x], 0) << flip << ": " << x << ", " << y;
            ASSERT_EQ(platform::unlockSurface(front), DisplayResult::Ok);
            ASSERT_EQ(platform::flipSurface(front), DisplayResult::Ok);
        }
        platform::releaseSurface(front);
    }
}
