/*
 * Checks the palette code's global tables: 16- and 32-bit pixel values for palette entries, the
 * map from a colour to its nearest palette index, and the files that fill them. The tests share
 * gPalette, gQuickMap and the frame buffer's depth, so each puts in the palette it needs before
 * building or loading. For the pixel tables the order is depth, then channel masks, then the
 * build. The file tests compare what is left in memory and in a temporary tree.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/2d/palette.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/replace_fault.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Copies 256 entries of three bytes, so the vector must hold at least 768 bytes.
void usePalette(const std::vector<uint8_t>& p) {
    std::memcpy(gPalette, p.data(), 768);
}

TEST(Palette, PixelTablesForCommonFormats) {
    usePalette(testPalette());
    // Entry 40 becomes (200, 100, 50). With 5 bits a channel that packs as 200/8 = 25, 100/8 = 12
    // and 50/8 = 6; in 565 green has 6 bits, so 100/4 = 25.
    gPalette[3 * 40] = 200, gPalette[3 * 40 + 1] = 100, gPalette[3 * 40 + 2] = 50;
    struct Case {
        const char* name;
        int bits;
        uint32_t red, green, blue;
        uint32_t shifts[3], divisors[3], scaleBits[3];
        uint32_t entry40;
        uint32_t mask16[3], mask32[3], shift16[3];
    } cases[] = {
        {"555",
         16,
         0x7C00,
         0x03E0,
         0x001F,
         {10, 5, 0},
         {8, 8, 8},
         {3, 3, 3},
         (25u << 10) | (12u << 5) | 6u,
         {0x7C00, 0x03E0, 0x1F},
         {0xF80000, 0xF800, 0xF8},
         {9, 6, 3}},
        {"565",
         16,
         0xF800,
         0x07E0,
         0x001F,
         {11, 5, 0},
         {8, 4, 8},
         {3, 2, 3},
         (25u << 11) | (25u << 5) | 6u,
         {0xF800, 0x07E0, 0x1F},
         {0xF80000, 0xFC00, 0xF8},
         {8, 5, 3}},
        {"8888", 32, 0xFF0000, 0x00FF00, 0x0000FF, {16, 8, 0}, {1, 1, 1}, {0, 0, 0}, 0xC86432u, {}, {}, {}},
    };
    int savedBits = FrameBuffer.bitsPerPixel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer.bitsPerPixel = c.bits;
        setPixelFormatMasks(c.red, c.green, c.blue);
        buildPixelTables();
        EXPECT_EQ(gRedShift, c.shifts[0]);
        EXPECT_EQ(gGreenShift, c.shifts[1]);
        EXPECT_EQ(gBlueShift, c.shifts[2]);
        EXPECT_EQ(gRedDivisor, c.divisors[0]);
        EXPECT_EQ(gGreenDivisor, c.divisors[1]);
        EXPECT_EQ(gBlueDivisor, c.divisors[2]);
        EXPECT_EQ(gRedScaleBits, c.scaleBits[0]);
        EXPECT_EQ(gGreenScaleBits, c.scaleBits[1]);
        EXPECT_EQ(gBlueScaleBits, c.scaleBits[2]);
        if (c.bits == 16) {
            EXPECT_EQ(gColorTable16[40], c.entry40);
            EXPECT_EQ(gColorTable16[248], c.red | c.green | c.blue);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(gPixelFormat16.mask16[k], c.mask16[k]);
                EXPECT_EQ(gPixelFormat16.mask32[k], c.mask32[k]);
                EXPECT_EQ(gPixelFormat16.shift[k], c.shift16[k]);
            }
            // Packing a 0x00RRGGBB colour gives the table's pixel; unpacking keeps the top bits.
            EXPECT_EQ(packPixel16(0xC86432), c.entry40);
            // Low bits are lost in packing: in 555, green 100 comes back as 12 * 8 = 96, so both
            // sides are masked to their top five bits.
            EXPECT_EQ(unpackPixel16(c.entry40) & 0xF8F8F8, 0xC86430u & 0xF8F8F8);
        } else {
            EXPECT_EQ(gColorTable32[40], c.entry40);
        }
    }
    // Rebuilds both tables, the 32-bit one from 8888 masks and the 16-bit one from 565, because
    // they are globals that outlive this test.
    FrameBuffer.bitsPerPixel = 32;
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    buildPixelTables();
    setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
    FrameBuffer.bitsPerPixel = 16;
    buildPixelTables();
    FrameBuffer.bitsPerPixel = savedBits;
}

TEST(Palette, NearestColourAndQuickMap) {
    std::vector<uint8_t> p(768, 0);
    for (int i = 0; i < 256; ++i)
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i); // a grey ramp
    p[3 * 20] = p[3 * 21] = 0;                                            // two equal entries
    p[3 * 20 + 1] = p[3 * 21 + 1] = 0;
    p[3 * 20 + 2] = p[3 * 21 + 2] = 0;
    usePalette(p);
    buildQuickMap();
    EXPECT_EQ(gQuickMap[0], 0); // black is forced to 0 even though entry 20 matches too
    // Starts at 1 since entry 0 is forced to index 0, outside the 10 to 229 range the rest must
    // keep to.
    for (int i = 1; i < 32768; ++i) {
        ASSERT_GE(gQuickMap[i], 10) << i;
        ASSERT_LE(gQuickMap[i], 229) << i;
    }
    // Entry 0 is black too but lies below the searched range, so 20 wins over 21.
    EXPECT_EQ(findNearestColor(0, 0, 0, 10, 229), 20); // ties keep the lower index
    EXPECT_EQ(findNearestColor(100, 100, 100, 10, 229), 100);
    EXPECT_EQ(gQuickMap[quickMapIndex(128, 128, 128)], 128);
    EXPECT_EQ(findNearestColor(255, 255, 255, 10, 229), 229);
}

TEST(Palette, FilesShortMissingAndCached) {
    installFileHooks();
    CTempTree tree;
    usePalette(testPalette());
    // Ten bytes fill offsets 0 to 9, three whole entries and the red of entry 3, so offset 10 is
    // the first one kept.
    writeActFile(tree.root() + "/art/short.act", std::vector<uint8_t>(10, 0xAB));
    loadPalette("short.act");
    EXPECT_EQ(gPalette[9], 0xAB);
    EXPECT_EQ(gPalette[10], testPalette()[10]); // the unread rest stays as it was
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test
    // program.
    EXPECT_EXIT(loadPalette("missing.act"), ::testing::ExitedWithCode(1), "Unable to open VGA palette");
    EXPECT_EXIT(loadQuickMap("vga"), ::testing::ExitedWithCode(1), "hose!");
}

// The quick-map cache: a file of exactly 32768 bytes is read as it is; one of another size (cut by an
// interrupted first start) is stale and built again; a failed write keeps the old file.
TEST(Palette, QuickMapCacheOfTheWrongSizeIsRebuilt) {
    installFileHooks();
    CTempTree tree;
    usePalette(testPalette());
    buildQuickMap();
    const std::string built(reinterpret_cast<const char*>(gQuickMap), sizeof gQuickMap);

    writeQuickMapFile(tree.root() + "/fog/vga.map", std::vector<uint8_t>(32768, 42));
    loadQuickMap("vga.act");
    EXPECT_EQ(gQuickMap[32767], 42); // the right size: trusted

    for (size_t size : {size_t{0}, size_t{100}, size_t{32767}, size_t{32769}}) {
        writeQuickMapFile(tree.root() + "/fog/vga.map", std::vector<uint8_t>(size, 42));
        // Wipes the last result, so a match can't be a table left over from the build above or the
        // previous size.
        std::memset(gQuickMap, 1, sizeof gQuickMap);
        loadQuickMap("vga.act");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(gQuickMap), sizeof gQuickMap), built) << size;
        EXPECT_EQ(tree.read("fog/vga.map"), built) << size;
    }

    const std::string cut(100, 42);
    for (platform::ReplaceStep step : kReplaceStepsBeforeRename) {
        tree.write("fog/vga.map", cut);
        CScopedReplaceFault fault(step);
        // Turns the fatal error into an exception in this process, so the folder can be inspected
        // after the failed write.
        ScopedFatalThrow fatal;
        EXPECT_THROW(loadQuickMap("vga.act"), FatalErrorException);
        EXPECT_EQ(tree.read("fog/vga.map"), cut) << static_cast<int>(step);
        EXPECT_FALSE(tree.exists("fog/vga.map.tmp"));
    }
}

} // namespace
