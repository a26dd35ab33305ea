// Light filters: the file's size rules and >> 2, the radial falloff, the spot filters a spread picks, the
// named cache, the shifts and bilinear private copy of an attached filter, and the projected movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/camera/light_buffer.h"
#include "core/game/game.h"
#include "core/light/filter.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/demo_scenery.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/filter_writer.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Each test runs in its own temporary tree, while the filter cache, the spot filters and the film
// player are globals that outlive it. A test therefore writes its files first and asks the globals
// for them afterwards, and the fixture empties the cache on both sides of it.
class Filters : public ::testing::Test {
  protected:
    // Movies inherits this, and googletest calls it once for each of the two suites, so both steps
    // have to stand being repeated in one process.
    static void SetUpTestSuite() {
        installFileHooks();
        makeSpotFilters();
    }
    // The filters are read from this tree: what another test's tree left in the cache goes first.
    void SetUp() override { gFilterCache.flush(); }
    // Film frames live outside the cache, so flushing alone would leave the last test's movie
    // loaded for the next one.
    void TearDown() override {
        gFilterCache.flush();
        gFilterFX.freeFrames();
    }
    CTempTree tree;
};

// The file has no header, so the side comes from the byte count alone: 4160 bytes give a side of
// 64 and 65 rows, which is refused as non-square. 1024 and 66049 bytes are true squares, but their
// sides, 32 and 257, lie outside the accepted range.
TEST_F(Filters, TheFileSizeFixesTheSquareAndTexelsKeepTheirTopSixBits) {
    // The callback takes the column first and the row second, so the single 255 at j = 5, i = 7
    // must land at index 7 * 64 + 5. Swapped axes would fail that check.
    writeFilter(tree, "ok.raw", filterBytes(64, [](int j, int i) {
                    return static_cast<uint8_t>(j == 5 && i == 7 ? 255 : 130);
                }));
    writeFilter(tree, "wide.raw", std::string(4160, 'x'));
    writeFilter(tree, "small.raw", std::string(1024, 'x'));
    writeFilter(tree, "big.raw", std::string(257 * 257, 'x'));
    CVantorFilter ok;
    ok.load("ok.raw");
    EXPECT_EQ(ok.width, 64);
    EXPECT_EQ(ok.height, 64);
    EXPECT_STREQ(ok.name, "ok.raw");
    EXPECT_EQ(ok.pixels[7 * 64 + 5], 63);
    EXPECT_EQ(ok.pixels[0], 32); // 130 >> 2
    const struct {
        const char* name;
        const char* fatal;
    } bad[] = {
        {"wide.raw", "CVantorFilter::load - Non-square filter 64x65"},
        {"small.raw", "CVantorFilter::load - Bad filter size 32"},
        {"big.raw", "CVantorFilter::load - Bad filter size 257"},
        {"missing.raw", "CVantorFilter::load - Bad filename : missing.raw"},
        {"../ok.raw", "CVantorFilter::load - Bad filename : ../ok.raw"},
        {"art\\ok.raw", "CVantorFilter::load - Bad filename : art\\ok.raw"},
    };
    // A name with a directory part gets the same text as a file that is absent. A fresh filter per
    // case keeps one failed load from affecting the next.
    for (const auto& c : bad) {
        CVantorFilter f;
        EXPECT_EQ(fatalTextOf([&] { f.load(c.name); }), c.fatal);
    }
}

TEST_F(Filters, FalloffFillsOrModulates) {
    CVantorFilter fresh;
    fresh.makeFalloff(1.0f, 0);
    // The centre is texel (32, 32) and the radius is half the side. Column 48 of that row is 16
    // texels out, r = 0.5, and the corner is about 45 out, past the radius, so it stays at 0
    // instead of going negative.
    EXPECT_EQ(fresh.pixels[32 * 64 + 32], 63); // trunc(64) held at 63
    EXPECT_EQ(fresh.pixels[32 * 64 + 0], 0);   // distance 32
    EXPECT_EQ(fresh.pixels[0], 0);             // beyond it
    EXPECT_EQ(fresh.pixels[32 * 64 + 48], 32); // half way: trunc(0.5 x 64)
    // A cached filter of 255s with falloff: trunc(63 x 1.333 x (1 - r)), at most 63.
    writeFilter(tree, "white.raw", flatFilter(64, 255));
    const CVantorFilter* lit = gFilterCache.getFilter("white.raw", 1);
    EXPECT_EQ(lit->pixels[32 * 64 + 32], 63);
    EXPECT_EQ(lit->pixels[32 * 64 + 48], 41); // 63 x 0.6665
    EXPECT_EQ(lit->pixels[0], 0);
    // The cached copy already has the falloff worked into its texels, so it is dropped before the
    // same name is asked for without one.
    gFilterCache.flush();
    const CVantorFilter* plain = gFilterCache.getFilter("white.raw", 0);
    EXPECT_EQ(plain->pixels[0], 63);
}

// A set's filters climb in equal steps, eighths for the small set and quarters for the large: 6
// gives 7/8 x 64 = 56, and large 2 gives 3/4 x 64 = 48. Only a full step reaches 64, which is then
// held at 63.
TEST_F(Filters, SpotFiltersPeakOnlyInTheLastOfEachSet) {
    EXPECT_EQ(gSmallSpotFilters[7].pixels[32 * 64 + 32], 63);
    EXPECT_EQ(gSmallSpotFilters[6].pixels[32 * 64 + 32], 56); // 0.875 x 64
    EXPECT_EQ(gLargeSpotFilters[3].width, 256);
    EXPECT_EQ(gLargeSpotFilters[3].pixels[128 * 256 + 128], 63);
    EXPECT_EQ(gLargeSpotFilters[2].pixels[128 * 256 + 128], 48);
}

// The shift is 16 plus the whole powers of two by which the map is wider than the filter: 256 over
// 64 gives 18, 512 over 256 gives 17, and 100 over 64 rounds down to 16. Spreads outside 0 to 1
// are held to the first or last filter.
TEST_F(Filters, TheSpreadPicksASpotFilterByTheMapWidth) {
    const struct {
        int width;
        float spread;
        const CVantorFilter* expected;
        int shift;
    } cases[] = {
        {256, 1.0f, &gSmallSpotFilters[7], 18},  {512, 1.0f, &gLargeSpotFilters[3], 17},
        {256, 0.5f, &gSmallSpotFilters[3], 18},  {512, 0.5f, &gLargeSpotFilters[1], 17},
        {256, -1.0f, &gSmallSpotFilters[0], 18}, {256, 1.5f, &gSmallSpotFilters[7], 18},
        {100, 1.5f, &gSmallSpotFilters[7], 16},
    };
    for (const auto& c : cases) {
        CVantorLight light(c.width, 16);
        light.setSpread(c.spread);
        EXPECT_EQ(light.filterPixels, c.expected->pixels) << c.width << " " << c.spread;
        EXPECT_EQ(light.filterUShift, c.shift) << c.width;
        // Width - 1 works as a wrap mask, and 6 or 8 as a row shift, because both spot sizes are
        // powers of two.
        EXPECT_EQ(light.filterMask, c.expected->width - 1);
        EXPECT_EQ(light.filterRowShift, c.expected->width == 64 ? 6 : 8);
    }
    // A light's init attaches the small filter of its spread, wide or not.
    CVantorLight wide(512, 4);
    // The field is set directly so that init does the picking; setSpread on a map this wide would
    // choose gLargeSpotFilters[1] instead.
    wide.spread = 0.5f;
    wide.init();
    EXPECT_EQ(wide.filterPixels, gSmallSpotFilters[3].pixels);
}

TEST_F(Filters, TheCacheReadsANameOnceAndHoldsSixtyFour) {
    writeFilter(tree, "once.raw", flatFilter(64, 40));
    CVantorFilter* first = gFilterCache.getFilter("once.raw", 0);
    tree.write("art/once.raw", "gone"); // a second read would now fail
    EXPECT_EQ(gFilterCache.getFilter("once.raw", 0), first);
    EXPECT_EQ(gFilterCache.lookupFilter("once.raw"), first);
    EXPECT_EQ(gFilterCache.lookupFilter("ONCE.RAW"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(fatalTextOf([] { gFilterCache.getFilter(std::string(40, 'n').c_str(), 0); }),
              "CVantorFilter::load - Bad filename : " + std::string(40, 'n'));
    // once.raw still holds a slot, so the count to 64 has to start from an empty cache.
    gFilterCache.flush();
    for (int i = 0; i < kFilterCacheSize; ++i) {
        const std::string name = "f" + std::to_string(i);
        writeFilter(tree, name, flatFilter(64, 8));
        ASSERT_NE(gFilterCache.getFilter(name.c_str(), 0), nullptr);
    }
    // The file is valid, so the refusal can come only from the full cache and not from the load.
    writeFilter(tree, "f64", flatFilter(64, 8));
    EXPECT_EQ(fatalTextOf([] { gFilterCache.getFilter("f64", 0); }),
              "CFilterCache::getFilter - Too many filters");
    EXPECT_NE(gFilterCache.getFilter("f0", 0), nullptr) << "a cached name is still found";
}

TEST_F(Filters, APrivateFilterTakesAShiftedBilinearCopy) {
    // Texel value = column; offset 1.5 texels right and 0.25 down.
    writeFilter(tree, "ramp.raw", filterBytes(64, [](int j, int) { return static_cast<uint8_t>(j * 4); }));
    const CVantorFilter* ramp = gFilterCache.getFilter("ramp.raw", 0);
    CVantorLight light(256, 256);
    light.allocateFilter();
    // Offsets are in 256ths of a texel: 0x180 is 1.5 and 0x40 is 0.25. Column 10 thus blends
    // columns 11 and 12 of the ramp. The weights of a pair add up to 255, not 256, so results fall
    // slightly under the exact blend. The ramp is the same in every row, so the vertical offset
    // cannot change these values.
    light.setFilter(ramp, 1, 0x180, 0x40);
    EXPECT_EQ(light.filterPixels, light.privateFilter);
    EXPECT_EQ(light.filterUShift, 17);
    // ((255 - 64) x (127 x 11 + 128 x 12) + 64 x (127 x 11 + 128 x 12)) >> 16 = 255 x 2933 >> 16 = 11.
    EXPECT_EQ(light.filterPixels[5 * 64 + 10], 11);
    // The last column wraps onto columns 0 and 1: 255 x 128 >> 16 = 0.
    EXPECT_EQ(light.filterPixels[5 * 64 + 63], 0);
    EXPECT_EQ(light.filterPixels[5 * 64 + 40], 41); // 255 x (127 x 41 + 128 x 42) >> 16
    EXPECT_EQ(ramp->pixels[5 * 64 + 10], 10) << "the cached filter is untouched";
}

// This checks the loader against bytes the project's own writer did not make. The gray: format is
// one raw byte per pixel without a header, and the directory is made first because convert will
// not create it.
TEST_F(Filters, AFilterMadeByImageMagickLoadsAsItsBytesShifted) {
    const std::string out = tree.root() + "/art/grad.raw";
    const std::string command =
        "convert -size 128x128 gradient:white-black -depth 8 gray:" + out + " 2>/dev/null";
    if (std::system(("mkdir -p " + tree.root() + "/art && " + command).c_str()) != 0)
        GTEST_SKIP() << "no ImageMagick";
    const std::string bytes = tree.read("art/grad.raw");
    ASSERT_EQ(bytes.size(), 128u * 128u);
    CVantorFilter f;
    f.load("grad.raw");
    EXPECT_EQ(f.width, 128);
    // A stride of 97 shares no factor with the width of 128, so the samples drift across the
    // columns. The cast matters where char is signed: bytes over 127 would otherwise shift as
    // negative numbers.
    for (size_t i = 0; i < bytes.size(); i += 97)
        EXPECT_EQ(f.pixels[i], static_cast<uint8_t>(bytes[i]) >> 2) << i;
}

// Loading by each light's own kind matters here, since the corner texel checked at the end is dark
// partly through the falloff.
TEST_F(Filters, TheDemoTreesSpotLightsFindTheirFilters) {
    ASSERT_TRUE(writeDemoLights(tree.root()));
    for (const SSetFileLight& light : demoSet().lights)
        for (const SSetFileFilter& f : light.filters)
            EXPECT_NE(gFilterCache.getFilter(f.name.c_str(), light.filterKind), nullptr) << f.name;
    const CVantorFilter* window = gFilterCache.lookupFilter("window.raw");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 256);
    EXPECT_EQ(window->pixels[0], 0) << "the frame's bar under the round falloff's dark rim";
}

class Movies : public Filters {
  protected:
    // The screen is an ordinary cached filter under a fixed name, and the film is written straight
    // into its texels. The still picture is 4 >> 2 = 1, a value the films here never produce, so
    // an untouched texel can be told from a played one.
    void screen(int side) {
        writeFilter(tree, kMovieScreenFilter, flatFilter(side, 4));
        filter = gFilterCache.getFilter(kMovieScreenFilter, 0);
    }
    CVantorFilter* filter = nullptr;
};

// Time adds up over the calls: 0.3 s is frame 9, the last of ten, and one more thirtieth wraps to
// frame 0. The extra 0.0001 keeps rounding from leaving the sum just short of that step. A frame
// is 8192 texels from index 4096, which on a 128 screen is rows 32 to 95.
TEST_F(Movies, FramesPlayAtThirtyASecondAndWrap) {
    screen(128);
    writeMovie(tree, "reel", "10\n", 10, [](int f, int) { return static_cast<uint8_t>(f * 8 + 80); });
    gFilterFX.loadMovie("reel");
    ASSERT_EQ(gFilterFX.frameCount, 10);
    gFilterFX.advance(0.3f);
    EXPECT_EQ(filter->pixels[4096], (9 * 8 + 80) >> 3);
    EXPECT_EQ(filter->pixels[4096 + 8191], (9 * 8 + 80) >> 3);
    EXPECT_EQ(filter->pixels[4095], 1) << "rows before the frame keep the still picture";
    gFilterFX.advance(1.0f / 30.0f + 0.0001f);
    EXPECT_EQ(filter->pixels[4096], 80 >> 3);
    // Without a name the still picture comes back into the same texels.
    gFilterFX.loadMovie(nullptr);
    EXPECT_EQ(gFilterFX.frames, nullptr);
    EXPECT_EQ(gFilterCache.lookupFilter(kMovieScreenFilter), filter);
    EXPECT_EQ(filter->pixels[4096], 1);
}

// The demo's film, as its tree holds it, plays a bright band (31, the brightest a film texel gets) over a
// dim screen (8): its file bytes are read in eighths, so texels written as levels already would come out
// nearly black.
TEST_F(Movies, TheDemoFilmPlaysABrightBandOnADimScreen) {
    screen(128);
    ASSERT_TRUE(writeDemoSceneryFiles(tree.root()));
    gFilterFX.loadMovie("movie3");
    ASSERT_EQ(gFilterFX.frameCount, 8);
    for (const float t : {0.0f, 0.1f}) {
        gFilterFX.advance(t);
        int bright = 0, dim = 0, other = 0;
        for (int i = 4096; i < 4096 + 8192; ++i) {
            bright += filter->pixels[i] == 31;
            dim += filter->pixels[i] == 8;
            other += filter->pixels[i] != 31 && filter->pixels[i] != 8;
        }
        // The counts are 16 x 128 and 48 x 128, together the whole 8192-texel frame.
        EXPECT_EQ(bright, 2048) << t; // 16 of every 64 rows
        EXPECT_EQ(dim, 6144) << t;
        EXPECT_EQ(other, 0) << t;
    }
    gFilterFX.loadMovie(nullptr);
}

// A 64 screen ends at texel 4096, exactly where a frame would begin, so nothing is drawn and the
// last texel stays 1. A 100 screen has 10000 texels and takes the first 5904 of the frame, so its
// last one shows 200 >> 3 = 25.
TEST_F(Movies, AFrameFillsOnlyWhatTheScreenHolds) {
    for (const int side : {64, 100}) {
        // Both sizes share one name, so without the flush the second pass would get the 64 screen
        // back from the cache.
        gFilterCache.flush();
        screen(side);
        writeMovie(tree, "reel", "2", 2, [](int, int) { return uint8_t{200}; });
        gFilterFX.loadMovie("reel");
        gFilterFX.advance(0.04f);
        const int texels = side * side;
        EXPECT_EQ(filter->pixels[texels - 1], texels > 4096 ? 25 : 1) << side;
    }
}

// A count that is zero, negative or not a number is reported like a missing text file. When the
// count and the film disagree, the smaller wins: 12 announced with 3 present plays 3 and prints a
// notice, while 2 announced with 3 present plays 2 silently.
TEST_F(Movies, BadCountsAndShortFiles) {
    screen(128);
    const struct {
        const char* count;
        int framesInFile;
        const char* fatal;
        int frames;
    } cases[] = {
        {"0", 3, "Can't open movie reel.txt", 0},
        {"-2", 3, "Can't open movie reel.txt", 0},
        {"many", 3, "Can't open movie reel.txt", 0},
        {"5", 0, "Can't open movie reel.mov", 0},
        {"12", 3, "", 3},
        {"2", 3, "", 2},
    };
    for (const auto& c : cases) {
        // The notice from one case would otherwise still be on the console when the next case
        // checks that there is none.
        gConsole->clear();
        writeMovie(tree, "reel", c.count, c.framesInFile, [](int, int) { return uint8_t{8}; });
        EXPECT_EQ(fatalTextOf([] { gFilterFX.loadMovie("reel"); }), c.fatal) << c.count;
        EXPECT_EQ(gFilterFX.frameCount, c.frames) << c.count;
        EXPECT_EQ(consoleShows("holds only"), c.frames == 3 && std::string(c.count) == "12");
    }
    EXPECT_EQ(fatalTextOf([] { gFilterFX.loadMovie("none"); }), "Can't open movie none.txt");
    EXPECT_EQ(fatalTextOf([] { gFilterFX.loadMovie("../reel"); }), "Can't open movie ../reel.txt");
}

} // namespace
