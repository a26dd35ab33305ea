/*
 * Runs the software display against a test platform whose presented frames can be read back as
 * RGB. Most tests set a mode, draw palette colours through the frame's row tables, flip, and look
 * at the pixels that reached the screen. The global FrameBuffer is the shared state: its pixel and
 * depth buffers, their row tables and its mode must agree after each change, refusal or shutdown.
 * Other tests make the platform refuse depths, fail surfaces or lose them, to check that the frame
 * survives or the program stops with a message.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/plugin/renderer_plugin.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

namespace {

class Display : public ::testing::Test {
  protected:
    CTempTree tree;
    // Declared after the tree because members are built in order and destroyed in reverse: the
    // display needs the tree's root path, and the files outlive it.
    CTestDisplay display{tree.root()};

    // Checks that rows follow each other without padding. At 320 pixels and 8 bits, row 2 starts
    // 640 bytes after pixels. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    static void expectRowTables() {
        int bytes = FrameBuffer.bitsPerPixel / 8;
        for (int y = 0; y < FrameBuffer.height; ++y) {
            ASSERT_EQ(FrameBuffer.rows[y],
                      FrameBuffer.pixels + static_cast<size_t>(y) * FrameBuffer.width * bytes)
                << y;
            // The depth pointers are typed, so the step is the width in elements and does not
            // change with the colour depth.
            ASSERT_EQ(FrameBuffer.zRows[y], FrameBuffer.zPixels + static_cast<size_t>(y) * FrameBuffer.width)
                << y;
        }
    }
    static uint32_t presentedAt(int x, int y) {
        platform::PresentedFrame frame;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(platform::readPresentedFrame(frame));
        return frame.at(x, y);
    }
    // Packs three palette bytes into 0xRRGGBB, the form presentedAt returns. Entry 77 comes from
    // bytes 231 to 233.
    static uint32_t paletteRgb(int i) {
        std::vector<uint8_t> p = testPalette();
        return static_cast<uint32_t>(p[3 * i]) << 16 | static_cast<uint32_t>(p[3 * i + 1]) << 8 |
               p[3 * i + 2];
    }
};

TEST_F(Display, InitLeavesSoftwareDisplayWithTablesAndCachedQuickMap) {
    EXPECT_EQ(FrameBuffer.width, 640);
    EXPECT_EQ(FrameBuffer.height, 480);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    EXPECT_EQ(FrameBuffer.convert24, 0);
    expectRowTables();
    // The depth buffer is a 16-byte aligned address inside a larger raw block. The gap is 1 to 16
    // bytes and never 0, so a block that is already aligned is still moved on by a full 16.
    auto offset = reinterpret_cast<uint8_t*>(FrameBuffer.zPixels) - FrameBuffer.zStorage;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FrameBuffer.zPixels) % 16, 0u);
    EXPECT_GE(offset, 1);
    EXPECT_LE(offset, 16);
    // Entry n holds 0xFFFFFFFF / n rounded down, for example 613566756 for 7. Entry 0 has no
    // quotient and holds the largest value.
    EXPECT_EQ(gReciprocals[0], 0xFFFFFFFFu);
    EXPECT_EQ(gReciprocals[7], 0xFFFFFFFFu / 7);
    EXPECT_EQ(gReciprocals[1599], 0xFFFFFFFFu / 1599);
    EXPECT_EQ(gColorTable32[251], 0xFF0000u);
    // The quick map was built and written; loading it again reads the same bytes.
    std::string written = readHostFile(tree.root() + "/fog/vga.map");
    ASSERT_EQ(written.size(), 32768u);
    EXPECT_EQ(std::memcmp(written.data(), gQuickMap, 32768), 0);
    // Overwritten so that a load which did nothing would fail the comparison below.
    std::memset(gQuickMap, 7, sizeof gQuickMap);
    loadQuickMap("vga.map");
    EXPECT_EQ(std::memcmp(written.data(), gQuickMap, 32768), 0);
}

TEST_F(Display, ModeChangesRebuildRowTablesAndPresentWhatWasDrawn) {
    struct Case {
        int width, height, bits;
    } cases[] = {{320, 200, 8}, {640, 480, 16}, {800, 600, 32}, {640, 240, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(setScreenResolution(c.width, c.height, c.bits), 1);
        EXPECT_EQ(FrameBuffer.width, c.width);
        EXPECT_EQ(FrameBuffer.bitsPerPixel, c.bits);
        expectRowTables();
        // The clip edges are inclusive: a width of 320 gives a right edge of 319.
        EXPECT_EQ(ClipWindow.right, c.width - 1);
        EXPECT_EQ(ClipWindow.bottom, c.height - 1);
        // The same palette numbers are drawn at each depth, 251 for red and 2 for green, so the
        // test also covers the conversion from palette number to pixel.
        fillRect(10, 10, 20, 20, 251);
        fillRect(30, 10, 40, 20, 2);
        flipScreen();
        uint32_t red = presentedAt(15, 15), green = presentedAt(35, 15);
        EXPECT_EQ(presentedAt(0, 0), 0u);
        // A 16-bit pixel keeps fewer bits for each channel. The masks compare only the top five
        // bits of red and blue, and the top six of green in the second check, whatever fills the
        // rest.
        if (c.bits == 16) {
            EXPECT_EQ(red & 0xF8F8F8, 0xF80000u);
            EXPECT_EQ(green & 0xF8FCF8, 0x00FC00u);
        } else {
            EXPECT_EQ(red, 0xFF0000u);
            EXPECT_EQ(green, 0x00FF00u);
        }
    }
}

// Every mode change starts from cleared colour and depth buffers and row tables of the new shape, also when
// the new buffers are as large as the old ones (the same mode again, or its rows and columns swapped).
TEST_F(Display, ModeChangesStartFromClearedBuffers) {
    struct Case {
        int width, height, bits;
    } cases[] = {{640, 480, 32}, {640, 480, 32}, {480, 640, 32}, {640, 480, 16}, {640, 480, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        const size_t frameBytes =
            static_cast<size_t>(FrameBuffer.width) * FrameBuffer.height * (FrameBuffer.bitsPerPixel / 8);
        // Dirties the old buffers in full, sized by the mode still in force, so that memory reused
        // for the new mode shows up as leftover 0x5A bytes.
        std::memset(FrameBuffer.pixels, 0x5A, frameBytes);
        std::memset(FrameBuffer.zPixels, 0x5A,
                    static_cast<size_t>(FrameBuffer.width) * FrameBuffer.height * 4);
        ASSERT_EQ(setScreenResolution(c.width, c.height, c.bits), 1);
        expectRowTables();
        // Rows below the picture must be null. Going from 480x640 to 640x480, rows 480 to 639 were
        // valid before and would otherwise keep stale pointers.
        for (int y = c.height; y < kMaxScreenRows; ++y) {
            ASSERT_EQ(FrameBuffer.rows[y], nullptr) << y;
            ASSERT_EQ(FrameBuffer.zRows[y], nullptr) << y;
        }
        const size_t bytes = static_cast<size_t>(c.width) * c.height * (c.bits / 8);
        for (size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(FrameBuffer.pixels[i], 0) << i;
        for (size_t i = 0; i < static_cast<size_t>(c.width) * c.height; ++i)
            ASSERT_EQ(FrameBuffer.zPixels[i], 0u) << i;
        EXPECT_EQ(presentedAt(c.width - 1, c.height - 1), 0u);
    }
}

TEST_F(Display, RefusedModeLeavesEverythingAsItWas) {
    // Kept to show that a refusal leaves the very same buffers in place, not new ones of equal
    // size.
    uint8_t* pixels = FrameBuffer.pixels;
    uint8_t* firstRow = FrameBuffer.rows[0];
    // An unsupported depth, a mode too tall for the row tables and a depth the display refuses.
    EXPECT_EQ(setScreenResolution(640, 480, 24), 0);
    EXPECT_EQ(FrameBuffer.frontSurface, nullptr);
    EXPECT_EQ(setScreenResolution(640, 1201, 32), 0);
    platform::refuseDisplayDepth(16, true);
    EXPECT_EQ(setScreenResolution(1024, 768, 16), 0);
    EXPECT_EQ(FrameBuffer.width, 640);
    EXPECT_EQ(FrameBuffer.height, 480);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    EXPECT_EQ(FrameBuffer.pixels, pixels);
    EXPECT_EQ(FrameBuffer.rows[0], firstRow);
    expectRowTables();
    fillRect(0, 0, 639, 479, 248); // the rows still reach live memory
    // The surfaces can fail too: nothing changes either.
    platform::failNextSurfaceCreations(3);
    EXPECT_EQ(setScreenResolution(320, 200, 8), 0);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    // A refusal must not block later changes: an accepted mode still works after four failures.
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
}

// The caller goes on drawing 32-bit pixels while the display runs at 24, and flipScreen converts
// on the way. The frame must therefore still report 32 bits, and only the display format shows 24.
TEST_F(Display, ThirtyTwoBitsRefusedRunsAtTwentyFourAndConverts) {
    platform::refuseDisplayDepth(32, true);
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
    EXPECT_EQ(FrameBuffer.convert24, 1);
    EXPECT_EQ(platform::displayPixelFormat().bitsPerPixel, 24);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 32);
    expectRowTables();
    fillRect(100, 100, 110, 110, 255);
    fillRect(0, 0, 3, 3, 251);
    // Counted so that the converting path is seen to present once for each flip.
    int before = platform::presentCount();
    flipScreen();
    EXPECT_EQ(platform::presentCount(), before + 1);
    EXPECT_EQ(presentedAt(105, 105), 0x0000FFu);
    EXPECT_EQ(presentedAt(1, 1), 0xFF0000u);
    EXPECT_EQ(presentedAt(50, 50), 0u);
    EXPECT_EQ(FrameBuffer.convert24, 1);
    EXPECT_EQ(FrameBuffer.drawnInPlace, 0);
    expectRowTables();
}

TEST_F(Display, PresentWhileInactiveShowsNothingAndStillPumps) {
    int pause = gPauseWhenInactive;
    // With pausing on, the message pump inside flipScreen would wait for an activation that never
    // comes.
    gPauseWhenInactive = 0;
    gAppActive = 0;
    fillRect(0, 0, 9, 9, 248);
    // Set by hand to show that a flip clears the flag even when nothing is presented.
    FrameBuffer.drawnInPlace = 1;
    int before = platform::presentCount();
    platform::pushEvent(platform::charEvent('q'));
    flipScreen();
    EXPECT_EQ(platform::presentCount(), before);
    EXPECT_EQ(FrameBuffer.drawnInPlace, 0);
    EXPECT_EQ(waitForTypedKey(), 'q'); // the pump handled the queued character
    gAppActive = 1;
    gPauseWhenInactive = pause;
    // The frame kept its contents while inactive, so the white square drawn earlier appears now
    // without being drawn again.
    flipScreen();
    EXPECT_EQ(presentedAt(5, 5), 0xFFFFFFu);
}

TEST_F(Display, DrawingInPlaceFlipsAndALostSurfaceIsRestored) {
    // In the first round the surfaces are lost before the flip, so the picture is not checked. The
    // second round proves that they were restored and can be drawn to and shown again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        openScreenDevice();
        // Between open and close the row table points into the surface and not at the frame's own
        // buffer; closing must point it back.
        EXPECT_NE(FrameBuffer.rows[0], FrameBuffer.pixels);
        fillRect(0, 0, 639, 479, 0);
        fillRect(200, 200, 210, 210, 251);
        closeScreenDevice();
        expectRowTables();
        EXPECT_EQ(FrameBuffer.drawnInPlace, 1);
        if (round == 0) platform::loseAllSurfaces();
        flipScreen();
        EXPECT_EQ(FrameBuffer.drawnInPlace, 0);
        if (round == 1) {
            EXPECT_EQ(presentedAt(205, 205), 0xFF0000u);
        }
    }
}

TEST_F(Display, EightBitPaletteIsInstalledOnTheDisplay) {
    ASSERT_EQ(setScreenResolution(640, 480, 8), 1);
    ASSERT_NE(FrameBuffer.ddPalette, nullptr);
    EXPECT_EQ(FrameBuffer.ddPaletteEntries[251].red, 255);
    EXPECT_EQ(FrameBuffer.ddPaletteEntries[251].flags, 1);
    fillRect(0, 0, 5, 5, 77);
    flipScreen();
    EXPECT_EQ(presentedAt(2, 2), paletteRgb(77));
    // Focus lost and regained: the surfaces come back with their palette.
    platform::loseAllSurfaces();
    // Must come before the flip: the lost surfaces and the palette attached to them are brought
    // back here.
    videoRestore();
    flipScreen();
    EXPECT_EQ(presentedAt(2, 2), paletteRgb(77));
}

TEST_F(Display, AcceleratedModeWithoutPluginGoesOnInSoftware) {
    ASSERT_EQ(setScreenResolution(640, 480, 8), 1);
    // A copy of the global path, put back at the end so that later tests do not look for the
    // absent plugin.
    const std::string keptPath = rendererDLLPath;
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "absent.dll");
    useDirect3D = 1;
    // Queued in advance because the failure notice waits for a key, and the test would hang
    // without one.
    pushTypedKey(' ');
    setAcceleratedVideoMode();
    EXPECT_EQ(useDirect3D, 0);
    EXPECT_EQ(gAccelerated, 0);
    // The request stays recorded although software took over, until leaveAcceleratedMode clears
    // it. The fallback also changes the depth from 8 to 16 bits.
    EXPECT_EQ(FrameBuffer.accelRequested, 1);
    EXPECT_EQ(FrameBuffer.bitsPerPixel, 16);
    EXPECT_EQ(FrameBuffer.width, 640);
    EXPECT_NE(FrameBuffer.frontSurface, nullptr);
    EXPECT_FALSE(typedKeyAvailable()); // the notice waited for the key
    fillRect(0, 0, 3, 3, 251);
    flipScreen();
    EXPECT_EQ(presentedAt(1, 1) & 0xF80000, 0xF80000u);
    leaveAcceleratedMode();
    EXPECT_EQ(FrameBuffer.accelRequested, 0);
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", keptPath.c_str());
}

// Shut down, the frame's rows go with its buffers: clearing or drawing afterwards touches no freed memory.
TEST_F(Display, ShutdownLeavesNoRowPointingAtFreedMemory) {
    shutdown2D();
    for (int y = 0; y < kMaxScreenRows; ++y) {
        EXPECT_EQ(FrameBuffer.rows[y], nullptr) << y;
        EXPECT_EQ(FrameBuffer.zRows[y], nullptr) << y;
    }
    // With the rows null this call has to cope with a frame that has no buffers.
    clearFrameBuffer();
}

// Uses no fixture, so the first shutdown meets a display that was never set up and the second
// finds nothing left to free.
TEST(DisplayLayer, ShutdownIsSafeBeforeInitAndTwice) {
    shutdown2D();
    shutdown2D();
    EXPECT_EQ(FrameBuffer.pixels, nullptr);
    // highestBit gives the index of the top set bit, 0 to 31. Zero has none and gives 32, just
    // outside that range.
    EXPECT_EQ(highestBit(0), 32);
    EXPECT_EQ(highestBit(8), 3);
    EXPECT_EQ(highestBit(0x80000000u), 31);
}

// The flip chain is made but its back buffer cannot be had.
TEST_F(Display, BackBufferThatCannotBeHadIsFatal) {
    platform::failBackBufferLookups(true);
    // The call exits the process, so it runs in a child. The failure switch is set in the parent
    // too and has to be turned off there afterwards.
    EXPECT_EXIT(setScreenResolution(800, 600, 32), ::testing::ExitedWithCode(1),
                "setScreenResolution - Create back buffer failed!");
    platform::failBackBufferLookups(false);
}

TEST(DisplayLayerDeath, MissingSystemPaletteIsFatal) {
    CTempTree tree;
    EXPECT_EXIT(
        {
            platform::initPlatform();
            init2D();
        },
        ::testing::ExitedWithCode(1), "Unable to open VGA palette");
}

} // namespace
