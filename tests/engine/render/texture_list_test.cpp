/*
 * Checks the text files that list texture names with optional values: parsing, saving, refusal of
 * malformed files, and selecting a texture by index. Lists are written into a temporary tree and
 * loaded through a CTextureList, whose count, entries and values are then read directly. The
 * selection test also goes through the texture cache and depends on the global frame buffer depth.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/raster/texture_cache.h"
#include "engine/render/texture_list.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/ruru_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

class TextureList : public ::testing::Test {
  protected:
    CTempTree tree;
    CTextureList list;
    void SetUp() override { installFileHooks(); }

    std::string fatalText(const char* name) {
        ScopedFatalThrow fatal;
        try {
            list.load(name);
        } catch (const FatalErrorException& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(TextureList, LoadsNamesInUpperCaseWithTheirValues) {
    writeTexList(tree.root(), "ground.tex", "3\nstone,3\nGrass\nmud,-7\n");
    // The extension given is swapped for .tex, so ground.set reads ground.tex. An extension must
    // be there to swap, but which one does not matter.
    list.load("ground.set");
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[0].name, "STONE");
    EXPECT_STREQ(list.entries[1].name, "GRASS");
    EXPECT_STREQ(list.entries[2].name, "MUD");
    EXPECT_EQ(list.values[0], 3);
    EXPECT_EQ(list.values[1], 0);
    EXPECT_EQ(list.values[2], -7);
    EXPECT_EQ(list.entries[0].hint, 0);
}

TEST_F(TextureList, AShorterListOverALongerOneClearsTheValuesPastItsCount) {
    writeTexList(
        tree.root(), "a.tex",
        texListText(5, {{"a", true, 1}, {"b", true, 2}, {"c", true, 3}, {"d", true, 4}, {"e", true, 5}}));
    writeTexList(tree.root(), "b.tex", "2\nx,9\ny,8\n");
    list.load("a.x");
    list.load("b.x");
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.values[0], 9);
    EXPECT_EQ(list.values[1], 8);
    for (int i = 2; i < kTextureListSize; ++i)
        ASSERT_EQ(list.values[i], 0) << i;
    // Loading overwrites the first count names only, so code that reads entries must stop at
    // count.
    EXPECT_STREQ(list.entries[3].name, "D"); // kept in memory, not counted
}

TEST_F(TextureList, SaveThenLoadGivesTheSameList) {
    writeTexList(tree.root(), "ground.tex", "2\nstone,3\ngrass\n");
    list.load("ground.set");
    list.save("ground.set");
    // Saving writes a value on each line, so grass, which had none, comes back as GRASS,0.
    EXPECT_EQ(tree.read("data/ground.tex"), "2\nSTONE,3\nGRASS,0\n");
    // A fresh object is used so that nothing left in the first list can hide a failed load.
    CTextureList again;
    again.load("ground.x");
    ASSERT_EQ(again.count, 2);
    EXPECT_STREQ(again.entries[0].name, "STONE");
    EXPECT_EQ(again.values[0], 3);
    EXPECT_STREQ(again.entries[1].name, "GRASS");
}

TEST_F(TextureList, BadFilesAreFatalErrorsNamingTheFile) {
    const std::string sixteen = "abcdefghijklmnop";
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"count above 1000", "1001\na\n"},
        {"negative count", "-1\n"},
        {"no count", "\n"},
        {"name of 16 characters", "1\n" + sixteen + ",2\n"},
        {"file ending early", "3\na\nb\n"},
    };
    for (const auto& c : cases) {
        writeTexList(tree.root(), "bad.tex", c.text);
        // The message must name bad.tex, the file really opened, and not the bad.set that was
        // passed in.
        const std::string text = fatalText("bad.set");
        EXPECT_NE(text.find("bad.tex"), std::string::npos) << c.what << ": " << text;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(text.rfind("CTextureList::load", 0), 0u) << c.what;
    }
    // A name of exactly 15 characters still fits.
    writeTexList(tree.root(), "ok.tex", "1\nabcdefghijklmno\n");
    list.load("ok.x");
    EXPECT_STREQ(list.entries[0].name, "ABCDEFGHIJKLMNO");
}

TEST_F(TextureList, NamesWithoutExtensionOrFileAreFatal) {
    EXPECT_EQ(fatalText("ground"), "CTextureList::load - No extension found");
    EXPECT_EQ(fatalText("missing.set"), "CTextureList::load - Bad filename!");
    // fatalText covers load alone, so save needs its own scope. FAIL() is reached only if save
    // returns without an error.
    ScopedFatalThrow fatal;
    try {
        list.save("ground");
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CTextureList::save - No extension found");
    }
}

TEST_F(TextureList, SelectTextureTakesTheLowTwelveBitsAndNothingPastTheCount) {
    const int savedBits = FrameBuffer.bitsPerPixel;
    FrameBuffer.bitsPerPixel = 32;
    initTexture();
    for (const char* name : {"t0.raw", "t1.raw", "t2.raw", "t3.raw"})
        writeArtTexture8(tree.root(), name, patternTexels(32), patternPalette());
    writeTexList(tree.root(), "g.tex", "4\nt0.raw\nt1.raw\nt2.raw\nt3.raw\n");
    list.load("g.x");
    // 0x1003 & 0xFFF is 3, the last of the four entries.
    list.selectTexture(0x1003);
    EXPECT_STREQ(getCurrentTextureRecord()->name, "T3.RAW");
    // 4 is the first index past the count and 0xFFF the largest the mask lets through; both must
    // leave T3 selected.
    list.selectTexture(4);
    list.selectTexture(0xFFF);
    EXPECT_STREQ(getCurrentTextureRecord()->name, "T3.RAW");
    list.selectTexture(1);
    EXPECT_STREQ(getCurrentTextureRecord()->name, "T1.RAW");
    // The textures are closed while the depth is still the one they were set up with; the global
    // depth is restored after that for other tests.
    close3DTextures();
    FrameBuffer.bitsPerPixel = savedBits;
}

} // namespace
