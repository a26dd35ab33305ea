/*
 * Checks how named textures get into the cache and out again: loading from a temporary art
 * directory, handing in memory buffers, eviction, flushing, reports and fatal errors. A selection
 * looks the handle's name up, loads the files if no slot holds them, writes the slot number back
 * into the handle's hint and publishes the texture through the gTexture and gTexel globals, which
 * most checks read. The fixture starts each test with an empty cache, so slot numbers count up
 * from 0 in order of first use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/2d/palette.h"
#include "engine/ini/settings.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// The name is cut to fit the handle's array and is always terminated. A hint of 0 is not neutral:
// it names slot 0, so lookups also have to survive a wrong hint.
STextureHandle handle(const char* name, int hint = 0) {
    STextureHandle h;
    std::snprintf(h.name, sizeof h.name, "%s", name);
    h.hint = hint;
    return h;
}

// The member initialisers save the globals before SetUp changes them. Tests may freely set the
// freeze flag, shadow mode and AGP setting, because TearDown resets all three; a test that changes
// another global must restore it itself.
class TextureCache : public ::testing::Test {
  protected:
    CTempTree tree;
    int savedBits = FrameBuffer.bitsPerPixel;
    int savedAgp = useAGPFlag;
    void SetUp() override {
        installFileHooks();
        FrameBuffer.bitsPerPixel = 32;
        // These masks make a 32-bit screen pixel 0x00RRGGBB, the layout in which the tests write
        // their expected palette colours.
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        initTexture();
    }
    void TearDown() override {
        close3DTextures();
        gTextureCacheFrozen = 0;
        gShadowMode = 0;
        useAGPFlag = savedAgp;
        FrameBuffer.bitsPerPixel = savedBits;
    }
    void write8(const std::string& name, int side, bool withOpacity = false) {
        std::vector<uint8_t> opacity = patternOpacity(side);
        writeArtTexture8(tree.root(), name, patternTexels(side), patternPalette(),
                         withOpacity ? &opacity : nullptr);
    }
};

TEST_F(TextureCache, LoadsAnEightBitTextureWithPaletteAndOpacityAndPublishesIt) {
    write8("stone.raw", 64, true);
    // 777 is deliberately wrong, so the 0 read back below shows that the selection stored the real
    // slot.
    STextureHandle h = handle("stone.raw", 777);
    selectTexture(&h);
    EXPECT_EQ(h.hint, 0);
    EXPECT_EQ(gTextureCacheSlot, 0);
    EXPECT_EQ(gTextureSide, 64);
    EXPECT_EQ(gTextureTrueColor, 0);
    ASSERT_NE(gTexturePixels, nullptr);
    ASSERT_NE(gTextureOpacity, nullptr);
    // Texels are stored row by row, so this is x = 5, y = 2; the pattern x + 3y gives 11 there.
    EXPECT_EQ(gTexturePixels[64 * 2 + 5], (5 + 3 * 2) & 0xFF);
    EXPECT_EQ(gTextureOpacity[4], 128);
    EXPECT_EQ(gTexturePalette[3 * 7], 7);
    // Entry 7: red 7, green 248, blue 7 x 37 | 1 = 259 & 0xFF | 1 = 3, as a 32-bit screen pixel.
    EXPECT_EQ(gTexturePalette32[7], 0x0007F803u);
    // Addressing for a side of 64: shifts 18 and 12, masks 63 and 63 x 64.
    EXPECT_EQ(gTexelShiftU, 18u);
    EXPECT_EQ(gTexelShiftV, 12u);
    EXPECT_EQ(gTexelMaskU, 63u);
    EXPECT_EQ(gTexelMaskV, 4032u);
    EXPECT_EQ(gTextureSideLog2, 6u);
    // u = v = 128.0 is the middle of the texture: texel (32, 32).
    const uint32_t u = 128u << 16;
    // u is 0x800000: shifted by 18 it gives 32, the column; shifted by 12 it gives 2048, which is
    // 32 x 64, the row offset already multiplied by the side. Adding the two gives the texel index
    // without a multiplication.
    EXPECT_EQ(((u >> gTexelShiftU) & gTexelMaskU) + ((u >> gTexelShiftV) & gTexelMaskV), 32u + 32u * 64u);
}

TEST_F(TextureCache, AddressingConstantsForEachSide) {
    struct Case {
        int side;
        uint32_t shiftU, shiftV, maskU, maskV, log2;
    };
    // A texture spans 256.0 in 16.16 fixed point, which is 24 bits. The U shift is therefore 24 -
    // log2 and the V shift 24 - 2 x log2, with (side - 1) x side as V mask. For 1024 that is 14
    // and 4; for 2048 it is 13 and only 2.
    const Case cases[] = {{32, 19, 14, 31, 992, 5},
                          {256, 16, 8, 255, 65280, 8},
                          {1024, 14, 4, 1023, 1047552, 10},
                          {2048, 13, 2, 2047, 2047u * 2048u, 11}};
    for (const Case& c : cases) {
        STextureHandle h = handle(("mem" + std::to_string(c.side)).c_str());
        const size_t texels = static_cast<size_t>(c.side) * c.side;
        // The test never frees these buffers: under a non-empty name they pass to the cache, so
        // they must come from the heap and not from a local array.
        setTexture(&h, c.side, static_cast<uint8_t*>(std::calloc(texels, 1)),
                   static_cast<uint8_t*>(std::calloc(768, 1)), nullptr);
        EXPECT_EQ(gTexelShiftU, c.shiftU) << c.side;
        EXPECT_EQ(gTexelShiftV, c.shiftV) << c.side;
        EXPECT_EQ(gTexelMaskU, c.maskU) << c.side;
        EXPECT_EQ(gTexelMaskV, c.maskV) << c.side;
        EXPECT_EQ(gTextureSideLog2, c.log2) << c.side;
    }
}

TEST_F(TextureCache, HintFirstCaseBlindFindAndOneLoadPerName) {
    write8("a.raw", 32);
    write8("b.raw", 32);
    STextureHandle a = handle("a.raw"), b = handle("B.RAW"), a2 = handle("A.Raw", 1);
    selectTexture(&a);
    selectTexture(&b);
    // The hint was 0, which is a's slot. The name there differs, so the texture is loaded into the
    // next slot instead of being mistaken for a.
    EXPECT_EQ(b.hint, 1);
    // a2's hint points at b's slot: the name search finds a's slot instead.
    selectTexture(&a2);
    EXPECT_EQ(a2.hint, 0);
    EXPECT_EQ(gTextureCache->getCount(), 2);
    // The same reference twice loads once.
    selectTexture(&a);
    EXPECT_EQ(gTextureCache->getCount(), 2);
    // The hint's low 16 bits are used: 0x10001 is slot 1.
    STextureHandle high = handle("b.raw", 0x10001);
    EXPECT_EQ(gTextureCache->find(high.hint & 0xFFFF, high.name), 1);
}

TEST_F(TextureCache, LengthDecidesSideAndPaletteDecidesDepth) {
    // Both files hold 65536 bytes, 256 x 256 x 1 and 128 x 128 x 4, so length alone cannot tell
    // them apart; the presence of a palette does.
    write8("big.raw", 256);
    std::vector<uint32_t> texels(128 * 128, 0x80102030u);
    writeArtTexture32(tree.root(), "true.raw", texels);
    STextureHandle big = handle("big.raw"), tc = handle("true.raw");
    selectTexture(&big);
    EXPECT_EQ(gTextureSide, 256);
    EXPECT_EQ(gTextureTrueColor, 0);
    selectTexture(&tc);
    EXPECT_EQ(gTextureSide, 128); // 65536 bytes without a palette: 128 x 128 at 4 bytes
    EXPECT_EQ(gTextureTrueColor, 1);
    EXPECT_EQ(gTextureOpacity, nullptr);
    EXPECT_EQ(gTexturePalette, nullptr);
    uint32_t first;
    std::memcpy(&first, gTexturePixels, 4);
    EXPECT_EQ(first, 0x80102030u);
}

TEST_F(TextureCache, FillsInOrderThenEvictsTheLeastRecentlySelectedUnlockedSlot) {
    CTextureCache& c = *gTextureCache;
    for (int i = 0; i < 1023; ++i)
        EXPECT_EQ(c.findFreeSlot(), i);
    EXPECT_EQ(c.wrapped, 0);
    EXPECT_EQ(c.findFreeSlot(), 1023); // the 1024th takes the last slot and wraps the cache
    EXPECT_EQ(c.wrapped, 1);
    EXPECT_EQ(c.used, 1024);
    // High, distinct ages form a background against which only the slots changed below can be the
    // oldest.
    for (int i = 0; i < 1024; ++i)
        c.slots[i].age = 5000 + static_cast<uint32_t>(i);
    c.slots[700].age = 10;
    c.slots[300].age = 10; // equal ages: the lower slot wins
    // Slot 100 is the oldest of all, but its lock takes it out of the choice, leaving 300 and 700
    // to tie at 10.
    c.slots[100].age = 3;
    c.slots[100].locked = 1;
    EXPECT_EQ(c.findFreeSlot(), 300);
    EXPECT_EQ(c.slots[300].age, 0u); // cleared
    // With every slot locked, age no longer decides: slot 300 now has age 0, yet slot 0 is handed
    // out and loses its lock.
    for (auto& s : c.slots)
        s.locked = 1;
    EXPECT_EQ(c.findFreeSlot(), 0);
    EXPECT_EQ(c.slots[0].locked, 0);
}

TEST_F(TextureCache, SelectionStampsTheClockSoTheOldestSelectionIsEvicted) {
    write8("x.raw", 32);
    write8("y.raw", 32);
    write8("z.raw", 32);
    STextureHandle x = handle("x.raw"), y = handle("y.raw"), z = handle("z.raw");
    selectTexture(&x);
    selectTexture(&y);
    // Selecting x again gives it a later stamp than y, although x was loaded first. Eviction in
    // order of loading would throw out x and fail the test.
    selectTexture(&x);
    gTextureCache->used = kTextureSlots; // pretend the cache is full
    gTextureCache->wrapped = 1;
    // The slots that were never loaded need an age above y's, or one of them would be evicted in
    // its place.
    for (int i = 2; i < kTextureSlots; ++i)
        gTextureCache->slots[i].age = 100;
    selectTexture(&z); // y (age 1) is the least recently selected
    EXPECT_EQ(z.hint, 1);
    EXPECT_EQ(gTextureCache->find(0, "y.raw"), -1);
}

TEST_F(TextureCache, StatsReportAndReload) {
    for (const char* n : {"p.raw", "q.raw", "r.raw"})
        write8(n, 64);
    write8("s.raw", 256);
    for (const char* n : {"p.raw", "q.raw", "r.raw", "s.raw"}) {
        STextureHandle h = handle(n);
        selectTexture(&h);
    }
    char text[256];
    getTextureCacheStats(text);
    EXPECT_STREQ(text, "Total: 4, 32: 0, 64: 3, 128: 0, 256: 1, 512: 0, 1024: 0");
    char* mem = nullptr;
    size_t size = 0;
    // The stream's buffer and size are only valid after a flush or close, so the text is read
    // after fclose, and the buffer is then freed by the caller.
    std::FILE* f = open_memstream(&mem, &size);
    gTextureCache->printReport(f, 64);
    gTextureCache->printReport(f, 0);
    std::fclose(f);
    // 3 x (4096 + 768) + (65536 + 768) bytes.
    EXPECT_EQ(std::string(mem, size),
              "3 64x64 textures\np.raw\nq.raw\nr.raw\nTotal system mem usage : 80896 bytes\n");
    std::free(mem);
    const uint32_t clockBefore = gTextureCache->clock;
    reloadTextures();
    // Reloading selects each of the four occupied slots once, and each selection advances the
    // clock by one.
    EXPECT_EQ(gTextureCache->clock, clockBefore + 4);
    EXPECT_EQ(gTextureSide, 256); // the last slot is selected last
    // The flag alone replaces the counts with the warning, even though only four slots are in use.
    gTextureCache->wrapped = 1;
    getTextureCacheStats(text);
    EXPECT_STREQ(text, "Texture cache has wrapped.  Make it bigger, please.");
    const SLongTextureHandle* record = getCurrentTextureRecord();
    EXPECT_EQ(record->opcode, 13);
    EXPECT_EQ(record->hint, 3);
    EXPECT_STREQ(record->name, "s.raw");
}

TEST_F(TextureCache, ShadowModeAndEmptyNamesSelectNothing) {
    write8("w.raw", 32);
    STextureHandle h = handle("w.raw", 55), empty = handle("");
    gShadowMode = 1;
    // The result is the address just past the handle, 24 bytes on for the short form and 72 for
    // the long one, whether or not anything was selected.
    EXPECT_EQ(selectTexture(&h), reinterpret_cast<const uint8_t*>(&h) + 24);
    EXPECT_EQ(gTextureCache->getCount(), 0);
    EXPECT_EQ(h.hint, 55);
    gShadowMode = 0;
    SLongTextureHandle longEmpty;
    EXPECT_EQ(selectTexture(&longEmpty), reinterpret_cast<const uint8_t*>(&longEmpty) + 72);
    selectTexture(&empty);
    EXPECT_EQ(gTextureCache->getCount(), 0);
}

TEST_F(TextureCache, FlushAndEvictionFallBackToTheWhiteTexture) {
    write8("gone.raw", 128);
    STextureHandle h = handle("gone.raw");
    selectTexture(&h);
    flushTextureCache();
    EXPECT_EQ(gTextureCache->getCount(), 0);
    EXPECT_EQ(gTextureSide, 32);
    EXPECT_EQ(gTextureOpacity, nullptr);
    EXPECT_EQ(gTexelMaskU, 31u);
    EXPECT_EQ(gTexturePalette32[gTexturePixels[0]], 0x00FFFFFFu);
    // Every texel index the masks allow is readable (ASan watches).
    uint32_t sum = 0;
    // The largest index is 31 + 992 = 1023, the last texel of a 32 x 32 texture. The zero sum
    // shows that every texel uses palette entry 0, the one checked as white above.
    for (uint32_t t = 0; t <= gTexelMaskU + gTexelMaskV; ++t)
        sum += gTexturePixels[t];
    EXPECT_EQ(sum, 0u);
}

TEST_F(TextureCache, MemoryTexturesAreLockedAndReplacedInTheirSlot) {
    STextureHandle h = handle("canvas");
    auto* pixels = static_cast<uint8_t*>(std::calloc(32 * 32, 1));
    auto* palette = static_cast<uint8_t*>(std::calloc(768, 1));
    setTexture(&h, 32, pixels, palette, nullptr);
    // The lock keeps eviction from choosing this slot while any unlocked one remains; there is no
    // file from which the picture could be loaded again.
    EXPECT_EQ(gTextureCache->slots[h.hint].locked, 1);
    EXPECT_EQ(gTexturePixels, pixels);
    auto* texels = static_cast<uint32_t*>(std::calloc(64 * 64, 4));
    // The same name reuses slot 0 even though the side and depth change, so the count stays at 1.
    setTexture32(&h, 64, texels);
    EXPECT_EQ(h.hint, 0);
    EXPECT_EQ(gTextureCache->getCount(), 1);
    EXPECT_EQ(gTextureTrueColor, 1);
    EXPECT_EQ(gTextureSide, 64);
    // An empty name leaves the buffers with the caller.
    STextureHandle none = handle("");
    // This memory belongs to a vector, so a cache that kept and later freed it would corrupt the
    // heap.
    std::vector<uint8_t> mine(32 * 32);
    setTexture(&none, 32, mine.data(), mine.data(), nullptr);
    EXPECT_EQ(gTextureCache->getCount(), 1);
}

TEST_F(TextureCache, GreyscaleFlagTurnsPalettesGrey) {
    std::vector<uint8_t> palette(768, 0);
    palette[3] = 200, palette[4] = 100, palette[5] = 50; // 0.30 x 200 + 0.59 x 100 + 0.11 x 50 = 124.5
    writeArtTexture8(tree.root(), "g.raw", std::vector<uint8_t>(1024, 1), palette);
    // The flag has to be set before the selection, since the palette is converted on loading.
    // Every texel is index 1, whose colour is bytes 3 to 5; the 124.5 is cut to 124.
    gTextureCache->greyscale = 1;
    STextureHandle h = handle("g.raw");
    selectTexture(&h);
    EXPECT_EQ(gTexturePalette[3], 124);
    EXPECT_EQ(gTexturePalette[4], 124);
    EXPECT_EQ(gTexturePalette[5], 124);
}

TEST_F(TextureCache, FullSizeCacheDoublesEachTexelWhenTheAgpSettingIsOff) {
    std::vector<uint8_t> opacity = patternOpacity(64);
    writeArtTexture8(tree.root(), "small.raw", patternTexels(64), patternPalette(), &opacity);
    // The full-size road asks for the companion files with upper-case extensions, which matters
    // where file names are case-sensitive.
    std::filesystem::rename(tree.root() + "/art/small.act", tree.root() + "/art/small.ACT");
    std::filesystem::rename(tree.root() + "/art/small.opa", tree.root() + "/art/small.OPA");
    useAGPFlag = 0;
    STextureHandle h = handle("big");
    cacheTextureAtFullSize(&h, "small.raw");
    EXPECT_EQ(gTextureSide, 128);
    for (int y : {0, 1, 2, 77, 127})
        for (int x : {0, 1, 3, 64, 127}) {
            // Each source texel fills a 2 x 2 block, so halving the coordinates finds it: (127,
            // 77) comes from (63, 38), value 63 + 3 x 38 = 177. The sampled points include both
            // halves of a block and the far edge.
            EXPECT_EQ(gTexturePixels[y * 128 + x], (x / 2 + 3 * (y / 2)) & 0xFF) << x << "," << y;
            EXPECT_EQ(gTextureOpacity[y * 128 + x], opacity[static_cast<size_t>(y / 2) * 64 + x / 2]);
        }
    EXPECT_EQ(gTextureCache->slots[h.hint].locked, 1);
    // With the setting on (start-up makes it 2) the name goes into the handle and loads plainly.
    useAGPFlag = 2;
    STextureHandle plain = handle("");
    cacheTextureAtFullSize(&plain, "small.raw");
    EXPECT_STREQ(plain.name, "small.raw");
    // Side 64 also shows that the palette was found, as 4096 bytes are 64 x 64 only at one byte
    // per texel.
    EXPECT_EQ(gTextureSide, 64);
}

TEST_F(TextureCache, DemoTreeTexturesLoad) {
    // An assertion that stops the test is needed here, because selecting a missing texture ends
    // the whole process.
    ASSERT_TRUE(writeDemoTextures(tree.root()));
    const struct {
        const char* name;
        int side, trueColour;
        bool opacity;
    } cases[] = {{"stone.raw", 64, 0, false}, {"glass.raw", 128, 0, true}, {"sky.raw", 64, 1, false}};
    for (const auto& c : cases) {
        STextureHandle h = handle(c.name);
        selectTexture(&h);
        EXPECT_EQ(gTextureSide, c.side) << c.name;
        EXPECT_EQ(gTextureTrueColor, c.trueColour) << c.name;
        EXPECT_EQ(gTextureOpacity != nullptr, c.opacity) << c.name;
    }
}

using TextureCacheDeathTest = TextureCache;

// EXPECT_EXIT runs each statement in a child process, so nothing selected or frozen there reaches
// the next check, and the parent's cache stays empty throughout. Files and settings prepared
// outside the statements are shared by the children.
TEST_F(TextureCacheDeathTest, FatalTexts) {
    std::vector<uint8_t> palette(768, 1);
    writeArtTexture8(tree.root(), "odd.raw", std::vector<uint8_t>(3000, 1), palette);
    writeArtTexture8(tree.root(), "shortpal.raw", std::vector<uint8_t>(1024, 1),
                     std::vector<uint8_t>(700, 1));
    std::vector<uint8_t> badOpacity(1000, 1);
    writeArtTexture8(tree.root(), "badopa.raw", std::vector<uint8_t>(1024, 1), palette, &badOpacity);
    writeArtTexture8(tree.root(), "fine.raw", std::vector<uint8_t>(1024, 1), palette);
    const auto select = [](const char* name) {
        SLongTextureHandle h;
        std::snprintf(h.name, sizeof h.name, "%s", name);
        selectTexture(&h);
    };
    EXPECT_EXIT(select("odd.raw"), ::testing::ExitedWithCode(1),
                "CTextureCache::load - Bad texture length : odd.raw,3000");
    EXPECT_EXIT(select("shortpal.raw"), ::testing::ExitedWithCode(1),
                "CTextureCache::load - Bad texture length : shortpal.act,700");
    EXPECT_EXIT(select("badopa.raw"), ::testing::ExitedWithCode(1),
                "CTextureCache::load - Bad texture length : badopa.opa,1000");
    EXPECT_EXIT(select("missing.raw"), ::testing::ExitedWithCode(1),
                "CTextureCache::load - Can't get file info on missing.raw");
    // Names that would leave art are not found, even when the file exists there.
    EXPECT_EXIT(select("..\\art\\fine.raw"), ::testing::ExitedWithCode(1), "Can't get file info on");
    EXPECT_EXIT(select("/etc/passwd"), ::testing::ExitedWithCode(1), "Can't get file info on");
    EXPECT_EXIT(select("c:fine.raw"), ::testing::ExitedWithCode(1), "Can't get file info on");
    // The name goes straight to load, since copying it into a handle could shorten it before the
    // length check.
    EXPECT_EXIT(gTextureCache->load(std::string(64, 'n').c_str()), ::testing::ExitedWithCode(1),
                "Texture name is too big : nnnn");
    // The 1024th call takes the last slot and would wrap the cache, which a freeze turns into a
    // fatal error. The loop therefore needs exactly as many calls as there are slots.
    EXPECT_EXIT(
        {
            freezeTextureCache();
            for (int i = 0; i < kTextureSlots; ++i)
                gTextureCache->findFreeSlot();
        },
        ::testing::ExitedWithCode(1),
        "CTextureCache::findFreeSlot - Cache has wrapped, but is supposed to be frozen");
    // Slot 0 is out of range because no texture has been loaded in this process.
    EXPECT_EXIT(gTextureCache->selectTextureByHandle(0, "x"), ::testing::ExitedWithCode(1),
                "CTextureCache::selectTextureByHandle - Out of range : 0,x");
    EXPECT_EXIT(
        {
            STextureHandle h = handle("odd");
            setTexture(&h, 48, nullptr, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "setTexture - Bad texture side : odd,48");
    // 4096 is a power of two, unlike the 48 above, but exceeds the largest side accepted.
    EXPECT_EXIT(
        {
            STextureHandle h = handle("odd32");
            setTexture32(&h, 4096, nullptr);
        },
        ::testing::ExitedWithCode(1), "setTexture32 - Bad texture side : odd32,4096");
    // With the setting off, the calls below take the doubling road. fine.raw is 32 x 32 and fails
    // the size check; nopal.raw is 64 x 64, so it passes that check and fails at its palette.
    useAGPFlag = 0;
    writeArtTexture8(tree.root(), "nopal.raw", std::vector<uint8_t>(4096, 1), palette);
    std::filesystem::remove(tree.root() + "/art/nopal.act");
    EXPECT_EXIT(
        {
            STextureHandle h = handle("x");
            cacheTextureAtFullSize(&h, "fine.raw");
        },
        ::testing::ExitedWithCode(1), "cacheTextureAtFullSize - fine.raw is not a 64, 128, or 256 texture");
    EXPECT_EXIT(
        {
            STextureHandle h = handle("x");
            cacheTextureAtFullSize(&h, "nopal.raw");
        },
        ::testing::ExitedWithCode(1), "cacheTextureAtFullSize - Can't open nopal.ACT");
}

} // namespace
