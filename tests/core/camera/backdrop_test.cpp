// Backdrop pictures and the fog cache: the reader rebuilds exactly what the writer reconstructed, in every
// form of the file, and refuses broken or oversized ones with the cache's texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/camera/backdrop.h"
#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/camera/light_buffer.h"
#include "support/codec/lzw.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// Entries wrap modulo 256: entry 0 is 11, entry 1 is 48 and entry 7 is 270 - 256 = 14. As 37 is
// odd, 256 different values pass before the pattern repeats, so most wrong offsets show up.
std::vector<uint8_t> testGrid() {
    std::vector<uint8_t> grid(4096);
    for (int i = 0; i < 4096; ++i)
        grid[i] = static_cast<uint8_t>(i * 37 + 11);
    return grid;
}

// Fog amounts for N frames that fall along rows and from frame to frame (negative deltas), with
// steps too large for one code.
std::vector<uint8_t> fallingAmounts(int frames) {
    std::vector<uint8_t> a(static_cast<size_t>(frames) * kFogFrameSize);
    // The cast to a byte wraps. In frame 0, columns 0, 50 and 99 hold 250, 150 and 52, and column
    // 100 of row 0 jumps to 1300 & 0xFF = 20. By frame 15 the drop is 135, so column 99 becomes 52
    // - 135 = -83, stored as 173.
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                a[static_cast<size_t>(f) * kFogFrameSize + y * 320 + x] =
                    static_cast<uint8_t>((x < 100 ? 250 - 2 * x : (x * 13 + y) & 0xFF) - 9 * f);
    return a;
}

struct SDecoded {
    EFogCacheError error;
    std::vector<uint8_t> grid, frames;
};

SDecoded decode(const std::vector<uint8_t>& bytes, bool hasFog, int frameCount) {
    // The 0xCD fill marks bytes the reader has not written: one test looks for it just past the
    // last frame, and the case without fog expects zeros in its place.
    SDecoded d{EFogCacheError::none, std::vector<uint8_t>(4096),
               std::vector<uint8_t>(16 * kFogFrameSize, 0xCD)};
    // The flat vector is passed as an array of frames, so frameCount must stay at 16 or below to
    // fit the room set aside above.
    d.error = readFogCache(bytes.data(), bytes.size(), hasFog, frameCount, d.grid.data(),
                           reinterpret_cast<uint8_t(*)[kFogFrameSize]>(d.frames.data()));
    return d;
}

// The bytes a stream expands to when the room is not limited.
size_t expandedSize(const std::vector<uint8_t>& stream) {
    CLZWDecompress codec(65536, 7);
    codec.begin();
    std::vector<uint8_t> room(4 << 20);
    int available = static_cast<int>(stream.size()), left = static_cast<int>(room.size());
    // The call counts left down by the bytes it writes. The room must exceed what the stream
    // expands to, or the result is just the size of the room.
    codec.processMemoryToMemory(stream.data(), available, room.data(), left, 1);
    return room.size() - static_cast<size_t>(left);
}

TEST(FogCache, RoundTripsRebuildTheWritersFrames) {
    const std::vector<uint8_t> grid = testGrid();
    const struct {
        const char* name;
        int frames, gridWidth, gridHeight;
        EFogForm form;
    } cases[] = {
        {"sixteen frames, negative deltas", 16, 320, 240, EFogForm::efd},
        {"one frame (no drift)", 1, 320, 240, EFogForm::efd},
        {"LZW signature", 16, 320, 240, EFogForm::lzw},
        {"uncoded frames", 16, 320, 240, EFogForm::uncoded},
        {"uncoded single frame", 1, 320, 240, EFogForm::uncoded},
        {"512 x 384 grid", 16, 256, 192, EFogForm::efd},
    };
    for (const auto& c : cases) {
        const SFogCacheFile file =
            makeFogCache(grid, fallingAmounts(c.frames), c.frames, c.gridWidth, c.gridHeight, c.form);
        const SDecoded d = decode(file.bytes, true, c.frames);
        ASSERT_EQ(d.error, EFogCacheError::none) << c.name;
        EXPECT_EQ(d.grid, grid) << c.name;
        // Compared with the writer's reconstruction and not with the input amounts, since the
        // codes move in steps of 4 and an input of 250 comes back as 248. The range is that of the
        // file's frames; d.frames has room for 16 whatever was read.
        EXPECT_TRUE(std::equal(file.frames.begin(), file.frames.end(), d.frames.begin())) << c.name;
    }
    // Negative deltas survive: a row that falls by 2 per column keeps falling.
    const SFogCacheFile file = makeFogCache(grid, fallingAmounts(1), 1, 320, 240, EFogForm::efd);
    // The inputs are 250 - 2x, so columns 0, 50 and 99 start as 250, 150 and 52. Rounded down to
    // multiples of 4 they give 248, 148 and 52; a delta read without its sign would miss the later
    // two.
    const SDecoded d = decode(file.bytes, true, 1);
    EXPECT_EQ(d.frames[0], 248);
    EXPECT_EQ(d.frames[50], 148);
    EXPECT_EQ(d.frames[99], 52);
}

// A stream that expands past the frames (as the zero padding of a 6-bit stream could) is read for
// exactly the frames; what follows them is not touched.
TEST(FogCache, AStreamLongerThanTheFramesFillsThemExactly) {
    const std::vector<uint8_t> grid = testGrid();
    const SFogCacheFile file = makeFogCache(grid, fallingAmounts(1), 1, 320, 240, EFogForm::efd);
    // One code more than the frame has cells, so a reader that went by the stream's length would
    // write one byte too far.
    std::vector<uint8_t> codes(kFogFrameSize + 1, 0);
    codes[0] = 0x3E; // 62 x 4 = 248 at the row's start, then flat
    const std::vector<uint8_t> stream = compressFogCodes(codes);
    ASSERT_EQ(expandedSize(stream), static_cast<size_t>(kFogFrameSize + 1));
    const SDecoded d = decode(fogCacheWithStream(grid, stream), true, 1);
    ASSERT_EQ(d.error, EFogCacheError::none);
    // Row 0 opens with 248 and zero deltas keep it there. The last row opens with 0, so its sum
    // stays 0; a sum carried from row to row would give 248 there.
    EXPECT_EQ(d.frames[0], 248);
    EXPECT_EQ(d.frames[kFogFrameSize - 1], 0) << "each row starts its sum again";
    EXPECT_EQ(d.frames[kFogFrameSize], 0xCD) << "the byte after the frame is left alone";
    (void)file;
}

TEST(FogCache, ShapesOfTheFileAndTheirOutcomes) {
    const std::vector<uint8_t> grid = testGrid();
    std::mt19937 rng(7);
    // Random 7-bit values hardly compress, so 3 MiB of them give a stream long enough to cut on
    // both sides of the size limit.
    std::vector<uint8_t> noise(3 << 20);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng() & 0x7F);
    const std::vector<uint8_t> big = compressFogCodes(noise);
    // Must hold before the table is built, because begin() + 500001 would otherwise run past the
    // vector's end.
    ASSERT_GT(big.size(), 500001u);
    const SFogCacheFile sixteen = makeFogCache(grid, fallingAmounts(16), 16, 320, 240, EFogForm::efd);
    std::vector<uint8_t> cut(sixteen.bytes.begin(), sixteen.bytes.end() - 200);
    std::vector<uint8_t> shortUncoded =
        makeFogCache(grid, fallingAmounts(1), 1, 320, 240, EFogForm::uncoded).bytes;
    shortUncoded.pop_back();
    // The size limit is inclusive: 500000 bytes pass and 500001 are refused. The 500000-byte
    // stream is cut off too, yet it passes because it is read for one frame and holds far more
    // than that; the cut 16-frame stream runs out and fails.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool hasFog;
        int frames;
        EFogCacheError error;
    } cases[] = {
        {"no fog: the grid alone", std::vector<uint8_t>(grid), false, 16, EFogCacheError::none},
        {"compressed size 0", fogCacheWithStream(grid, {}), true, 16, EFogCacheError::empty},
        {"compressed size 500000",
         fogCacheWithStream(grid, std::vector<uint8_t>(big.begin(), big.begin() + 500000)), true, 1,
         EFogCacheError::none},
        {"compressed size 500001",
         fogCacheWithStream(grid, std::vector<uint8_t>(big.begin(), big.begin() + 500001)), true, 1,
         EFogCacheError::tooBig},
        {"a stream that ends early", cut, true, 16, EFogCacheError::decode},
        {"uncoded frames one byte short", shortUncoded, true, 1, EFogCacheError::decode},
        {"grid only for a view with fog", std::vector<uint8_t>(grid), true, 1, EFogCacheError::decode},
    };
    for (const auto& c : cases) {
        const SDecoded d = decode(c.bytes, c.hasFog, c.frames);
        EXPECT_EQ(d.error, c.error) << c.name;
        // Without fog the reader still clears the frames: the 0xCD fill from decode() must be gone
        // from all 16 of them.
        if (!c.hasFog) {
            EXPECT_EQ(d.grid, grid);
            EXPECT_EQ(d.frames, std::vector<uint8_t>(16 * kFogFrameSize, 0)) << "frames zeroed";
        }
    }
    EXPECT_STREQ(fogCacheErrorFormat(EFogCacheError::empty), "Hell froze loading %s");
    EXPECT_STREQ(fogCacheErrorFormat(EFogCacheError::tooBig), "%s too big to fit in decompress buffer");
    EXPECT_STREQ(fogCacheErrorFormat(EFogCacheError::decode), "Error decompressing %s");
}

// Gives a test a temporary tree for its files and puts the fog globals back. gFogGrid is saved
// here because the camera guard does not cover it. TearDown runs before the members are destroyed,
// so the guard restores its own share afterwards. The contents of gFog.frames are not put back.
class Backdrop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { installFileHooks(); }
    CTempTree tree;
    SCameraStateGuard guard;
    SFogGrid savedGrid = gFogGrid;
    int savedCount = gFog.frameCount;
    void TearDown() override {
        gFogGrid = savedGrid;
        gFog.frameCount = savedCount;
    }
};

TEST_F(Backdrop, BuildingTheCacheTwiceWritesOnceAndReadsBack) {
    CRasterTarget target(320, 240, 32);
    CVantorCamera camera;
    camera.init(240);
    // The cache's path is made from this name, so it must be set before buildFogCache: hall gives
    // backdrop/hall.fog.
    std::strcpy(camera.name, "hall");
    SFogBlock fog{64, 64, 64, {0.5f, 0.0f, 0.0f}, {0.0f, 0.8f}, 50.0f};
    setFog(fog);
    // Cells 1600 to 1919 are row 5 and get the farthest depth, as does every seventh cell; the
    // rest lie from 3000 to 3999. The factors 3, 4 and 5 keep the axes apart: cell 1 is at 3, 4,
    // 5.
    for (int i = 0; i < kGridCells; ++i) {
        gLightCells.depth[i] = (i / 320 == 5 || i % 7 == 0) ? 0x7FFFFFFF : 3000 + i % 1000;
        for (int a = 0; a < 3; ++a)
            gLightCells.world[i][a] = (i * (a + 3)) % 5000;
    }
    camera.buildFogCache();
    ASSERT_TRUE(tree.exists("backdrop/hall.fog"));
    const uint8_t* frames = &gFog.frames[0][0];
    std::vector<uint8_t> built(frames, frames + 16 * kFogFrameSize);
    // Nothing drawn on row 5: full fog, which the codes reach as 4 x 63 within a few cells.
    EXPECT_EQ(built[5 * 320 + 20], 252);
    EXPECT_EQ(built[0 * 320 + 5], built[1 * 320 + 5]) << "row 0 takes its neighbour";
    const std::string first = tree.read("backdrop/hall.fog");
    EXPECT_EQ(first.compare(4096, 3, "EFD"), 0);
    tree.write("backdrop/hall.fog", first); // a second view change finds it and writes nothing
    camera.buildFogCache();
    EXPECT_EQ(tree.read("backdrop/hall.fog"), first);
    // Reading it back gives the frames the writer kept.
    std::memset(gFog.frames, 0, sizeof gFog.frames);
    // loadImage needs a picture and a palette, and it finds the fog cache by the picture's base
    // name. The frames were cleared above, so a match must come from the file.
    writeBackdrop(tree, "hall", backdropTestImage(), backdropTestPalette());
    camera.loadImage("hall.raw");
    EXPECT_EQ(std::memcmp(gFog.frames, built.data(), built.size()), 0);
}

TEST_F(Backdrop, ViewNamesThatLeaveTheFolderAreRefused) {
    CRasterTarget target(320, 240, 32);
    CVantorCamera camera;
    camera.init(240);
    for (const char* name : {"..\\evil", "a/b", "c:x"}) {
        std::strcpy(camera.name, name);
        EXPECT_EQ(fatalTextOf([&] { camera.buildFogCache(); }),
                  std::string("Can't create backdrop\\") + name + ".fog");
    }
    EXPECT_FALSE(tree.exists("evil.fog"));
    // Palette and picture are planted above the backdrop folder, where the name would lead. If it
    // were followed, pixel 0 would turn into colour 1, 0x101010, and the marker 0x123456 would be
    // lost.
    tree.write("evil.ACT", std::string(768, '\x10'));
    tree.write("backdrop/../evil.raw", std::string(640 * 480, '\x01'));
    camera.background[0] = 0x123456;
    camera.loadImage("..\\evil.raw");
    EXPECT_EQ(camera.background[0], 0x123456u) << "not found: the background stays";
    EXPECT_EQ(fatalTextOf([&] { camera.loadImage("noextension"); }),
              "CVantorCamera::loadImage - no extention");
}

TEST_F(Backdrop, PicturesFillTheBackgroundAtEachHeight) {
    const std::vector<uint8_t> image = backdropTestImage(), palette = backdropTestPalette();
    writeBackdrop(tree, "yard", image, palette);
    // The expected pixel, straight from the sources: an index picks three palette bytes in the
    // order red, green, blue, so index 5 uses bytes 15 to 17.
    auto colour = [&](int x, int y) {
        const int i = image[y * 640 + x];
        return static_cast<uint32_t>(palette[3 * i]) << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2];
    };
    gFogGrid.densityScale = 0;
    {
        CRasterTarget target(640, 480, 32);
        gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
        CVantorCamera camera;
        camera.init(480);
        camera.loadImage("yard.raw");
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 5)
                ASSERT_EQ(camera.background[y * 640 + x], colour(x, y)) << x << "," << y;
    }
    {
        CRasterTarget target(320, 240, 32);
        CVantorCamera camera;
        camera.init(240);
        camera.loadImage("yard.raw");
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 320; x += 3) {
                uint32_t expected = 0;
                // The expected pixel is the mean of a 2 x 2 block, with the low bit of k as column
                // and the high bit as row. The mask drops two bits per channel first, so the shift
                // pushes nothing into the channel below. Four values of 255 add up to 4 x 63 =
                // 252, so no channel overflows either.
                for (int k = 0; k < 4; ++k)
                    expected += (colour(2 * x + (k & 1), 2 * y + (k >> 1)) & 0xFCFCFC) >> 2;
                ASSERT_EQ(camera.background[y * 320 + x], expected) << x << "," << y;
            }
    }
    {
        // 512 x 384: a flat picture stays flat through the weighted resample.
        writeBackdrop(tree, "flat", std::vector<uint8_t>(640 * 480, 9), palette);
        CRasterTarget target(512, 384, 32);
        CVantorCamera camera;
        camera.init(384);
        camera.loadImage("flat.raw");
        const uint32_t flat = static_cast<uint32_t>(palette[27]) << 16 | palette[28] << 8 | palette[29];
        for (int i = 0; i < 512 * 384; i += 97)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(static_cast<int>((camera.background[i] >> (8 * ch)) & 0xFF),
                            static_cast<int>((flat >> (8 * ch)) & 0xFF), 3)
                    << i;
    }
}

TEST_F(Backdrop, AShortPaletteOrPictureReadsAsFarAsItGoes) {
    CRasterTarget target(640, 480, 32);
    gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    gFogGrid.densityScale = 0;
    // Nine bytes are colours 0 to 2. The 1000 pixels end in row 1 at column 359, so pixel 1000 is
    // the first one the file does not supply.
    std::vector<uint8_t> image(1000, 2), palette(9, 0x40); // three colours, then black
    writeBackdrop(tree, "cut", image, palette);
    CVantorCamera camera;
    camera.init(480);
    camera.loadImage("cut.raw");
    EXPECT_EQ(camera.background[0], 0x404040u);
    EXPECT_EQ(camera.background[999], 0x404040u);
    EXPECT_EQ(camera.background[1000], 0x404040u) << "index 0 past the picture's end: colour 0";
    // Now the picture is whole and the palette runs out: colour 3 would need bytes 9 to 11, the
    // first three past its end.
    image.assign(640 * 480, 3);
    writeBackdrop(tree, "cut", image, palette);
    camera.loadImage("cut.raw");
    EXPECT_EQ(camera.background[5], 0u) << "colour 3 lies past the palette's end: black";
}

// On a 512 x 384 display the frames read from the cache are shrunk in place to the 256 x 192 grid.
TEST_F(Backdrop, FogFramesShrinkToTheGridOfA384RowDisplay) {
    const std::vector<uint8_t> grid = testGrid();
    std::vector<uint8_t> amounts(kFogFrameSize);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            amounts[y * 320 + x] = static_cast<uint8_t>(x ^ (y * 3));
    const SFogCacheFile file = makeFogCache(grid, amounts, 1, 320, 240, EFogForm::uncoded);
    tree.write("backdrop/small.fog", std::string(file.bytes.begin(), file.bytes.end()));
    writeBackdrop(tree, "small", backdropTestImage(), backdropTestPalette());
    CRasterTarget target(512, 384, 32);
    CVantorCamera camera;
    camera.init(384);
    // A non-zero scale gives the view fog, and with zero drift the load settles on one frame, the
    // number the file was written with.
    gFogGrid.densityScale = 0x1000;
    std::memset(gFogGrid.drift, 0, sizeof gFogGrid.drift);
    camera.loadImage("small.raw");
    EXPECT_EQ(gFog.frameCount, 1);
    // A cell takes its value from 5/4 of its column and row, rounded down: 100 gives 125, 50 gives
    // 62 and 255 gives 318. The source never lies before the destination, which lets a
    // front-to-back copy work in place.
    const struct {
        int column, row, fromColumn, fromRow;
    } cells[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {4, 4, 5, 5}, {255, 191, 318, 238}, {100, 50, 125, 62}};
    // Rows stay 320 bytes apart after the shrink, though 256 columns are in use.
    for (const auto& c : cells)
        EXPECT_EQ(gFog.frames[0][c.row * 320 + c.column], amounts[c.fromRow * 320 + c.fromColumn])
            << c.column << "," << c.row;
}

TEST_F(Backdrop, TheDemoTreesBackdropsLoadForBothCameras) {
    ASSERT_TRUE(writeDemoBackdrops(tree.root()));
    CRasterTarget target(640, 480, 32);
    gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    gFogGrid.densityScale = 0;
    const std::vector<uint8_t> palette = backdropTestPalette();
    uint32_t first[2];
    for (int view = 0; view < 2; ++view) {
        CVantorCamera camera;
        camera.init(480);
        camera.background[0] = 0xABCDEF;
        camera.loadImage(view ? "demo02.raw" : "demo01.raw");
        first[view] = camera.background[0];
        // The index is taken from gBackdropImage after the load, so the check ties background to
        // palette without knowing the picture.
        const int i = gBackdropImage[0];
        EXPECT_EQ(first[view],
                  static_cast<uint32_t>(palette[3 * i]) << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2]);
    }
    EXPECT_NE(first[0], first[1]) << "the two views differ";
}

// A file that cannot be opened gives an empty vector and no error, so callers must check the size
// before they index.
std::vector<uint8_t> readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A palettised picture made by ImageMagick, split into our raw indices and palette, loads as ImageMagick
// decodes it at 640 x 480, and within 3 per channel of its box-filtered half size at 320 x 240.
TEST_F(Backdrop, APicturePalettisedByImageMagickLoadsAsItDecodesIt) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    const std::string bmp = tree.root() + "/plasma.bmp", full = tree.root() + "/full.rgb",
                      half = tree.root() + "/half.rgb";
    // The commands are joined with &&, so the first failure makes the result non-zero.
    // Uncompressed BMP3 has a plain layout that can be taken apart by offsets.
    ASSERT_EQ(
        std::system(("convert -size 640x480 -seed 7 plasma: -colors 250 -type Palette -compress None 'BMP3:" +
                     bmp + "' && convert '" + bmp + "' -depth 8 'rgb:" + full + "' && convert '" + bmp +
                     "' -filter box -resize 320x240 -depth 8 'rgb:" + half + "'")
                        .c_str()),
        0);
    const std::vector<uint8_t> file = readHostFile(bmp), rgb = readHostFile(full), small = readHostFile(half);
    // File header 14, information header 40 and 256 palette entries of 4 bytes make 1078, followed
    // by one byte a pixel. The check also covers the fixed offsets read below.
    ASSERT_GE(file.size(), 1078u + 640 * 480);
    ASSERT_EQ(file[28], 8) << "8 bits a pixel";
    uint32_t offset;
    // Bytes 10 to 13 give the offset of the pixels. They are copied because the position is
    // unaligned, and the value is right on a little-endian host.
    std::memcpy(&offset, file.data() + 10, 4);
    std::vector<uint8_t> palette(768), image(640 * 480);
    // Entry 1 starts at byte 58, so its red is byte 60 (c = 0) and its blue is byte 58 (c = 2).
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            palette[3 * i + c] = file[54 + 4 * i + 2 - c]; // blue, green, red, 0
    // Picture row 0 comes from file row 479. The rows have no padding, since 640 is a multiple of
    // 4.
    for (int y = 0; y < 480; ++y)                          // rows bottom up
        std::memcpy(&image[y * 640], &file[offset + (479 - y) * 640], 640);
    writeBackdrop(tree, "plasma", image, palette);
    ASSERT_EQ(rgb.size(), 640u * 480 * 3);
    ASSERT_EQ(small.size(), 320u * 240 * 3);
    gFogGrid.densityScale = 0;
    {
        CRasterTarget target(640, 480, 32);
        gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
        CVantorCamera camera;
        camera.init(480);
        camera.loadImage("plasma.raw");
        for (int i = 0; i < 640 * 480; ++i) {
            const uint32_t expected =
                static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
            ASSERT_EQ(camera.background[i], expected) << i;
        }
    }
    CRasterTarget target(320, 240, 32);
    gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    CVantorCamera camera;
    camera.init(240);
    camera.loadImage("plasma.raw");
    // Dropping the two low bits of each pixel can cost the 2 x 2 mean at most 3: four values of 7
    // have the mean 7 but add up to 4 x 1 = 4. The shift 16 - 8 * c takes red for c = 0 and blue
    // for c = 2.
    for (int i = 0; i < 320 * 240; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(static_cast<int>((camera.background[i] >> (16 - 8 * c)) & 0xFF), small[3 * i + c], 3)
                << i << " channel " << c;
}

} // namespace
