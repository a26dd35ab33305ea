/*
 * Tests the run-length packed bitmap and sets of them: packing, the PBM file form, clipped
 * drawing, and sets loaded from a PBG or from frames joined in a raw file. Pictures are small
 * arrays in which 0 is transparent, packed by load() and then read back with getPixel(), drawn
 * into a frame or compared as file bytes. Input files go under art/ in the fixture's tree and are
 * loaded by bare name. Refused input exits with code 1, which EXPECT_EXIT observes in a child
 * process.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/surface/pkbitmap.h"
#include "engine/surface/pkbmpset.h"
#include "tests/core/font/font_test_support.h"

namespace {

// A PBM file image of a packed bitmap (written through writePbm to a temporary file).
std::string pbmBytes(const CPackedBitmap& bitmap) {
    std::FILE* file = std::tmpfile();
    bitmap.writePbm(file);
    // The position after writing is the size of the image, so it has to be taken before the
    // rewind.
    std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// A w x h picture whose pixels are all `value`, except a transparent (0) left column.
std::vector<uint8_t> frameOf(int w, int h, uint8_t value) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, value);
    for (int y = 0; y < h; ++y)
        pixels[static_cast<size_t>(y) * w] = 0;
    return pixels;
}

class PackedBitmapTest : public FontTest {};

} // namespace

TEST_F(PackedBitmapTest, PacksRunsWithFillers) {
    const uint8_t row[4] = {0, 5, 6, 0};
    CPackedBitmap bitmap;
    bitmap.load(row, 4, 1, 0, 0);
    ASSERT_NE(bitmap.data(), nullptr);
    EXPECT_EQ(bitmap.rowOffsets()[0], 0);
    EXPECT_EQ(bitmap.rowOffsets()[1], 8);
    // A run is a 16-bit start, a 16-bit length and its pixels: start 1, length 2, then 5 and 6.
    // Two filler bytes round it up to 8, and they are not compared.
    const uint8_t expected[6] = {1, 0, 2, 0, 5, 6};
    EXPECT_EQ(std::memcmp(bitmap.data(), expected, 6), 0);
    // Eight bytes of run data and two 4-byte row offsets. There is one more offset than rows, so a
    // row's data ends where the next offset begins.
    EXPECT_EQ(bitmap.memoryUsed(), 8 + 8);

    // Rows: opaque to the end, wholly transparent, two runs; a stride wider than the picture.
    const uint8_t pixels[3][6] = {{0, 0, 7, 7, 7, 99}, {0, 0, 0, 0, 0, 99}, {1, 0, 2, 2, 0, 99}};
    // Stride 6 steps over the 99 at the end of each row, while a stride of 0, as above, means the
    // picture's own width.
    bitmap.load(&pixels[0][0], 5, 3, 0, 6);
    EXPECT_EQ(bitmap.rowOffsets()[1], 8);
    EXPECT_EQ(bitmap.rowOffsets()[2], 8); // the transparent row adds nothing
    EXPECT_EQ(bitmap.rowOffsets()[3], 8 + 8 + 8);
    struct Probe {
        int x, y, value;
    };
    // getPixel gives -1 both for a transparent pixel and for a point outside the picture, so
    // callers cannot tell the two apart.
    const Probe probes[] = {{2, 0, 7},  {4, 0, 7}, {1, 0, -1}, {5, 0, -1},  {2, 1, -1}, {0, 2, 1},
                            {1, 2, -1}, {3, 2, 2}, {4, 2, -1}, {0, -1, -1}, {0, 3, -1}, {-5, 0, -1}};
    for (const Probe& p : probes)
        EXPECT_EQ(bitmap.getPixel(p.x, p.y), p.value) << p.x << "," << p.y;
}

TEST_F(PackedBitmapTest, PbmRoundTripAndRefusals) {
    const uint8_t pixels[2][5] = {{0, 3, 3, 0, 4}, {9, 9, 9, 9, 9}};
    CPackedBitmap bitmap;
    bitmap.load(&pixels[0][0], 5, 2, 0, 0);
    const std::string bytes = pbmBytes(bitmap);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PBM\x1A", 4));
    tree.write("art/two.pbm", bytes);
    CPackedBitmap copy;
    copy.loadPbm("two.pbm", 0);
    EXPECT_EQ(copy.getWidth(), 5);
    EXPECT_EQ(copy.getHeight(), 2);
    EXPECT_EQ(pbmBytes(copy), bytes);
    EXPECT_STREQ(copy.name(), "two.pbm");
    // Saving goes to the path as given, while loading looks under art/.
    copy.savePbm("saved.pbm");
    EXPECT_EQ(tree.read("saved.pbm"), bytes);

    // Returns a copy of the good file with one byte replaced, so each case breaks a single field.
    // Numbers are little-endian: width at 4, height at 8, row offsets from 28 and run data from
    // 40.
    auto patched = [&](size_t at, uint8_t value) {
        std::string b = bytes;
        b[at] = static_cast<char>(value);
        return b;
    };
    struct Case {
        std::string bytes;
        const char* message;
    };
    // The three cuts end in the header, in the row offsets and one byte before the end of the run
    // data. The patched files keep their full length, so the checks on the values must catch them.
    const Case cases[] = {
        {bytes.substr(0, 20), "IO error reading PBM"},
        {bytes.substr(0, 30), "IO error reading PBM"},
        {bytes.substr(0, bytes.size() - 1), "IO error reading PBM"},
        {patched(0, 'X'), "Corrupt data detected reading PBM."},
        {patched(4, 0), "Corrupt data detected reading PBM."},    // width 0
        {patched(7, 0x80), "Corrupt data detected reading PBM."}, // negative width
        {patched(12, 1), "Corrupt data detected reading PBM."},
        {patched(20, 9), "Corrupt data detected reading PBM."},
        {patched(32, 0xFF), "Corrupt data detected reading PBM."}, // decreasing row offsets
        {patched(40, 9), "Corrupt data detected reading PBM."},    // a run past the right edge
        {patched(48, 0), "Corrupt data detected reading PBM."},    // row 0's second run before its first
    };
    std::string tall = bytes; // a consistent height of 16 million rows in a 68-byte file
    tall.replace(8, 4, std::string("\xFF\xFF\xFF\x00", 4));
    // This field holds the height less one and has to agree with it, or the file would be refused
    // as corrupt before the read runs out of data.
    tall.replace(24, 4, std::string("\xFE\xFF\xFF\x00", 4));
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({tall, "IO error reading PBM"});
    for (const Case& c : all) {
        tree.write("art/bad.pbm", c.bytes);
        EXPECT_EXIT(
            {
                CPackedBitmap bad;
                bad.loadPbm("bad.pbm", 0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
    EXPECT_EXIT(
        {
            CPackedBitmap bad;
            bad.loadPbm("missing.pbm", 0);
        },
        ::testing::ExitedWithCode(1), "Unable to open PBM file missing.pbm");
}

TEST_F(PackedBitmapTest, DrawingClipsToTheWindowAndRectangle) {
    // Pixel (x, y) holds 10 + 4y + x, so a value found on the screen tells which source pixel
    // landed there. Entry 5, the hole, is (1, 1).
    std::vector<uint8_t> pixels(4 * 3);
    for (int i = 0; i < 12; ++i)
        pixels[i] = static_cast<uint8_t>(10 + i);
    pixels[5] = 0; // a hole
    CPackedBitmap bitmap;
    bitmap.load(pixels.data(), 4, 3, 0, 0);
    {
        CFontFrame frame(10, 6, 8, 1);
        bitmap.draw(2, 1);
        EXPECT_EQ(frame.at(2, 1), 10u);
        EXPECT_EQ(frame.at(5, 3), 21u);
        EXPECT_EQ(frame.at(3, 2), 1u); // transparent
        EXPECT_EQ(frame.countNot(1), 11);
    }
    {
        // Partly left of the rectangle: the first visible source column lands on its left edge.
        CFontFrame frame(10, 6, 8, 1);
        // Source columns 2 and 3 land on 0 and 1, and the rectangle keeps two rows, so four pixels
        // are drawn. The hole is in column 1 and is cut off.
        bitmap.drawClipped(-2, 0, 0, 0, 9, 1);
        EXPECT_EQ(frame.at(0, 0), 12u);
        EXPECT_EQ(frame.at(1, 0), 13u);
        EXPECT_EQ(frame.at(2, 0), 1u);
        EXPECT_EQ(frame.at(0, 2), 1u); // below the rectangle
        EXPECT_EQ(frame.countNot(1), 4);
    }
    {
        CFontFrame frame(10, 6, 8, 1);
        setClipWindow(0, 0, 7, 4);
        // The rectangle would allow columns up to 9, but the window ends at (7, 4). Of the 2 x 2
        // pixels left, one is the hole.
        bitmap.drawClipped(6, 3, 0, 0, 9, 5); // the clip window cuts the right and bottom
        EXPECT_EQ(frame.at(6, 3), 10u);
        EXPECT_EQ(frame.at(6, 4), 14u);
        EXPECT_EQ(frame.at(7, 4), 1u); // the hole
        EXPECT_EQ(frame.at(8, 3), 1u);
        EXPECT_EQ(frame.countNot(1), 3);
        // A bitmap wholly outside on either side must draw nothing.
        bitmap.drawClipped(100, 100, 0, 0, 9, 5);
        bitmap.drawClipped(-100, -100, 0, 0, 9, 5);
        EXPECT_EQ(frame.countNot(1), 3);
    }
    // Into a caller's buffer at 8 bits; other depths than 8, 16 and 32 are refused.
    std::vector<uint8_t> buffer(6 * 4, 0);
    // Nothing is clipped here, so the caller's buffer must have room: a 4 x 3 picture at (1, 1)
    // just fits a buffer 6 wide and 4 high.
    bitmap.copyNoClipAt(buffer.data(), 6, 8, 1, 1);
    EXPECT_EQ(buffer[6 + 1], 10);
    EXPECT_EQ(buffer[3 * 6 + 4], 21);
    EXPECT_EXIT(bitmap.copyNoClip(buffer.data(), 6, 24), ::testing::ExitedWithCode(1),
                "CPackedBitmap::copyNoClip - invalid destBitsPerPixel: 24");
}

TEST_F(PackedBitmapTest, SetsFromPbgAndJoinedRaw) {
    // A PBG of 12 frames whose pixels say their number; every third reaches the set.
    tree.write("art/anim.pbg", "");
    std::FILE* file = std::fopen((tree.root() + "/art/anim.pbg").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    writePbgHeader(12, file);
    for (int i = 0; i < 12; ++i) {
        CPackedBitmap frame;
        const std::vector<uint8_t> pixels = frameOf(3, 2, static_cast<uint8_t>(100 + i));
        frame.load(pixels.data(), 3, 2, 0, 0);
        frame.writePbm(file);
    }
    std::fclose(file);
    CPackedBitmapSet set;
    // The 3 keeps frames 0, 3, 6 and 9, so 12 frames give 4 entries.
    set.loadPbg("anim.pbg", 0, 3, 0);
    ASSERT_EQ(set.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set[i].getPixel(1, 1), 100 + 3 * i);
    EXPECT_EQ(set.frameWidth(), 3);
    EXPECT_EQ(set.framesPerEntry(), 3);
    EXPECT_STREQ(set.name(), "anim.pbg");
    // Each frame has three 4-byte row offsets, 12 bytes, and two rows with one run of 4 + 2 bytes
    // padded to 8, 16 bytes.
    EXPECT_EQ(set.memoryUsed(), 4 * 36 + 4 * (12 + 16));
    // Dropped data comes back on demand.
    set[2].freeData();
    // The reload has to apply the same step again: entry 2 is frame 6 of the file, whose pixels
    // are 106.
    set.ensureLoaded(2);
    EXPECT_EQ(set[2].getPixel(1, 1), 106);

    // Three 2 x 2 frames joined end to end.
    std::string joined;
    for (uint8_t v : {7, 8, 9})
        for (uint8_t p : frameOf(2, 2, v))
            joined += static_cast<char>(p);
    tree.write("art/strip.raw", joined);
    // The set is reused, so the new frames replace the old ones and later reloads must come from
    // this file: entry 1 is read back as 8.
    set.loadJoinedRAW("strip.raw", 2, 2, 0, 0);
    ASSERT_EQ(set.count(), 3);
    EXPECT_EQ(set[2].getPixel(1, 0), 9);
    EXPECT_EQ(set[2].getPixel(0, 0), -1);
    set[1].freeData();
    set.ensureLoaded(1);
    EXPECT_EQ(set[1].getPixel(1, 1), 8);
    EXPECT_EQ(set[1].getPixel(0, 1), -1);

    tree.write("art/odd.raw", "12345");
    // The frame count is 0x7FFFFFFF with no frames behind it, and it is refused as corrupt.
    tree.write("art/bad.pbg", std::string("PBG\x1A\xFF\xFF\xFF\x7F", 8));
    EXPECT_EXIT(set.loadJoinedRAW("odd.raw", 2, 2, 0, 0), ::testing::ExitedWithCode(1),
                "Size of odd.raw is 5, must be a multiple of frame size 2x2");
    // A zero width makes the frame size 0, which must be refused before it is used as a divisor.
    EXPECT_EXIT(set.loadJoinedRAW("odd.raw", 0, 2, 0, 0), ::testing::ExitedWithCode(1), "must be a multiple");
    EXPECT_EXIT(set.loadPbg("bad.pbg", 0, 1, 0), ::testing::ExitedWithCode(1),
                "Corrupt data detected reading PBG.");
    EXPECT_EXIT(set.loadPbg("none.pbg", 0, 1, 0), ::testing::ExitedWithCode(1),
                "Unable to open PBG file none.pbg");
    tree.write("art/short.pbg", std::string("PBG\x1A\x02", 5)); // shorter than its header
    EXPECT_EXIT(set.loadPbg("short.pbg", 0, 1, 0), ::testing::ExitedWithCode(1),
                "IO error reading PBG \\(possibly corrupt file\\)\\.");
}
