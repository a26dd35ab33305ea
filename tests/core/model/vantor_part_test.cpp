// Model parts and raw images: both face forms, the offset, refusals of short and oversized streams, the
// obsolete operations; an image's palette name, short files and its colour tables.
#include "core/model/vantor_part.h"

#include "engine/2d/palette.h"
#include "support/stream/stream.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/part_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace fixture;

namespace {

// Returns an empty string on success and the reader's message on failure. The position stored in
// used is taken either way.
std::string readPart(CVantorPart& part, const std::string& bytes, const CVector* offset = nullptr,
                     int* used = nullptr) {
    CInStreamMemory in(bytes.data(), static_cast<int>(bytes.size()));
    char error[120] = "";
    const int ok = part.read(&in, offset, error, sizeof error);
    if (used) *used = in.tell();
    return ok ? "" : error;
}

TEST(VantorParts, BothFaceFormsAndTheOffset) {
    for (const char* name : {"newformat", "oldpart"}) {
        CVantorPart part;
        PartFile file = tetrahedronPart(name);
        file.faces.resize(2);
        file.faces[1] = {0, 1, 2, 3};
        // The extra four bytes show that the reader stops at the end of the part: used must come
        // out four short of the whole.
        const std::string bytes = writePartStream(file) + "tail";
        int used = 0;
        const CVector offset(1.0f, 0, 0);
        ASSERT_EQ(readPart(part, bytes, &offset, &used), "") << name;
        EXPECT_EQ(static_cast<size_t>(used), bytes.size() - 4);
        EXPECT_EQ(part.faceList[0].index[3], -1); // a triangle, whatever its fourth entry held
        EXPECT_EQ(part.faceList[1].index[3], 3);
        EXPECT_EQ(part.vertexList[1][0], 0); // 256 - 256
        // The offset is subtracted, in 1/256 units: vertex 0 at x = 0 becomes 0 - 256.
        EXPECT_EQ(part.vertexList[0][0], -256);
        EXPECT_STREQ(part.materialList[0].name, "rock.raw");
        EXPECT_FLOAT_EQ(part.boundingBox.max.y, 1.0f); // the stored box is not moved
        // Face 0 (0 2 1) lies in z = 0 and faces -z.
        EXPECT_EQ(part.faceList[0].normal[2], -65535);
    }
    // Two faces take 64 bytes in the new form and 144 in the old.
    PartFile a = tetrahedronPart("newformat"), b = tetrahedronPart("oldpart");
    a.faces.resize(2);
    b.faces.resize(2);
    // A face takes 32 bytes in the new form and 72 in the old, and the rest of the stream is
    // equally long in both, so two faces differ by 80.
    EXPECT_EQ(writePartStream(b).size() - writePartStream(a).size(), 144u - 64u);
    CVantorPart empty;
    PartFile none;
    none.faces.clear();
    // A part with no faces or vertices is valid, and its lists stay null.
    EXPECT_EQ(readPart(empty, writePartStream(none)), "");
    EXPECT_EQ(empty.vertexList, nullptr);
    EXPECT_EQ(empty.faceList, nullptr);
}

TEST(VantorParts, BadStreamsAreRefused) {
    const std::string whole = writePartStream(tetrahedronPart("oldpart"));
    // Starts with an empty stream and never reaches the full length, so each prefix has to be
    // refused.
    for (size_t cut = 0; cut < whole.size(); cut += 9) {
        CVantorPart part;
        EXPECT_EQ(readPart(part, whole.substr(0, cut)), "CVantorPart::loadStream - Error reading part")
            << cut;
    }
    PartFile many = tetrahedronPart();
    // One more than the limit of 32.
    many.materials.assign(33, "m.raw");
    CVantorPart part;
    EXPECT_EQ(readPart(part, writePartStream(many)), "CVantorPart::loadStream - more than 32 materials");
    PartFile faces = tetrahedronPart("oldpart");
    faces.faceCountOverride = 5001;
    // The padding supplies all 5001 records of 72 bytes, so the refusal comes from the count and
    // not from a stream that ends early.
    EXPECT_EQ(readPart(part, writePartStream(faces) + std::string(5001 * 72, '\0')),
              "CVantorPart::loadStream - more than 5000 faces in an old-form part");
    PartFile outside = tetrahedronPart();
    // Vertices are numbered 0 to 3, so 4 is the first index out of range; it gives the same
    // message as a short stream.
    outside.faces[2][1] = 4;
    EXPECT_EQ(readPart(part, writePartStream(outside)), "CVantorPart::loadStream - Error reading part");
    EXPECT_EQ(fatalTextOf([&] { part.load(); }), "CVantorPart::load is no longer needed");
    EXPECT_EQ(fatalTextOf([&] { part.save(); }), "CVantorPart::save is no longer needed");
}

TEST(VantorImages, PaletteNamesShortFilesAndTables) {
    CTempTree tree;
    // 256 colours of three bytes, all black except the two set below.
    std::vector<uint8_t> palette(768);
    palette[3 * 5] = 255; // colour 5 pure red
    palette[3 * 6 + 2] = 255;
    writeArtTexture8(tree.root(), "wall.raw", std::vector<uint8_t>(6, 5), palette);
    // Three of the six pixels, and no palette written under this name.
    tree.write("art/wall.old.raw", std::string(3, '\x06'));
    // The colour tables are built from these globals, so they are put back afterwards for other
    // tests.
    const uint32_t saved[3] = {gRedShift, gGreenShift, gBlueShift};
    const uint32_t savedDiv[3] = {gRedDivisor, gGreenDivisor, gBlueDivisor};
    // A 5-6-5 layout, set before load() because the tables are filled there. Red 255 / 8 = 31 goes
    // to bit 11, and blue 31 stays at bit 0.
    gRedShift = 11, gGreenShift = 5, gBlueShift = 0, gRedDivisor = 8, gGreenDivisor = 4, gBlueDivisor = 8;
    CVantorImage image;
    image.load("wall.raw", 3, 2);
    EXPECT_EQ(image.pixels[5], 5);
    EXPECT_EQ(image.palette[5][0], 255);
    EXPECT_EQ(image.colorTable[5], 31 << 11);
    EXPECT_EQ(image.colorTable[6], 31);
    // wall.old.raw takes wall.ACT too; its missing row stays zero.
    CVantorImage other;
    other.load("wall.old.raw", 3, 2);
    EXPECT_EQ(other.pixels[2], 6);
    EXPECT_EQ(other.pixels[3], 0);
    EXPECT_EQ(other.colorTable[6], 31);
    gRedShift = saved[0], gGreenShift = saved[1], gBlueShift = saved[2];
    gRedDivisor = savedDiv[0], gGreenDivisor = savedDiv[1], gBlueDivisor = savedDiv[2];
    tree.write("art/noext", "abc");
    CVantorImage bad;
    EXPECT_EQ(fatalTextOf([&] { bad.load("noext", 1, 1); }),
              "CVantorImage::load - Unable to find extention!");
    // The pixels are read before the palette's name is worked out, so the first byte is there
    // despite the failure.
    EXPECT_EQ(bad.pixels[0], 'a');
    EXPECT_EQ(fatalTextOf([&] { bad.load("gone.raw", 1, 1); }), "CVantorImage::load - Unable to load image!");
    // The image exists but has no palette beside it, which is told apart from a missing image.
    tree.write("art/lonely.raw", "x");
    EXPECT_EQ(fatalTextOf([&] { bad.load("lonely.raw", 1, 1); }),
              "CVantorImage::load - Unable to load palette!");
}

} // namespace
