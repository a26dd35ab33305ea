/*
 * Checks the terrain from its files to the screen: lookups by ground type, opening a file under
 * another extension, heights and normals between grid corners, loading, and the choice of cells to
 * draw. The ground is a grid of 256 by 256 cells, 2048 units to a side, that wraps at its edges;
 * each cell holds a height and a texture number. init() comes before the cells are filled, either
 * by hand or by load(), and the queries and render() then work from them. Loading reads heights,
 * textures and a texture list from files that share one base name. The drawing test also depends
 * on the global view, clip window and frame buffer.
 */
#include "core/base/console.h"
#include "core/ground/ground.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/texture_list.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/ground_writer.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Types outside the table fall back to DEFAULT, dirt and colour 253. Type 11 is also named DEFAULT
// but has colour 1, so the name alone does not tell a real type 11 from an unknown one.
TEST(GroundTypes, NamesWordsAndColours) {
    struct SCase {
        int type;
        const char* name;
        const char* footstep;
        int colour;
    } cases[] = {
        {1, "NONE", "dirt", 5},      {2, "CONCRETE", "rock", 248}, {5, "METAL", "dirt", 248},
        {7, "WOOD", "wood", 3},      {11, "DEFAULT", "dirt", 1},   {14, "LEAVES", "leaves", 253},
        {0, "DEFAULT", "dirt", 253}, {15, "DEFAULT", "dirt", 253}, {-4, "DEFAULT", "dirt", 253},
    };
    for (const SCase& c : cases) {
        EXPECT_STREQ(groundTypeName(c.type), c.name) << c.type;
        EXPECT_STREQ(footstepSurfaceName(c.type), c.footstep) << c.type;
        EXPECT_EQ(groundTypeDebugColour(c.type), c.colour) << c.type;
    }
}

TEST(Ground, EopenReplacesTheExtension) {
    installFileHooks();
    CTempTree tree;
    tree.write("data/junk.raw", "R");
    std::FILE* file = eopen("data", "junk.jnk", "raw", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'R');
    std::fclose(file);
    // From here on a fatal error arrives as an exception, so the message of each failing case can
    // be read and the loop can go on.
    ScopedFatalThrow fatal;
    struct SCase {
        std::string name;
        const char* message;
    } cases[] = {{"junk", "eopen - ext not found!"},
                 {"missing.jnk", "eopen - Cannot open file"},
                 {std::string(80, 'j') + ".jnk", "eopen - Cannot open file"}};
    // A name without an extension is refused with a message of its own, before any file is looked
    // for. The 80 letter name must end in the ordinary open failure and not in a damaged buffer.
    for (const SCase& c : cases) {
        try {
            eopen("data", c.name.c_str(), "raw", "rb");
            ADD_FAILURE() << c.name;
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A patch of three by two corners with heights unlike each other, so that a mixed-up corner
// changes the result. The cells not set here keep the 0 that init() gives them.
class GroundHeights : public ::testing::Test {
  protected:
    void SetUp() override {
        ground.init();
        // Cell (0, 0) same parity, cell (1, 0) the other.
        ground.cell(0, 0).height = 0;
        ground.cell(1, 0).height = 1024;
        ground.cell(2, 0).height = 512;
        ground.cell(0, 1).height = 512;
        ground.cell(1, 1).height = 2048;
        ground.cell(2, 1).height = 256;
    }
    CGround ground;
    static constexpr int32_t s = 8 * 256; // one cell
};

// A cell is split into two triangles, and the parity of column plus row decides which diagonal
// splits it. The height at a cell's centre is therefore the mean of two opposite corners and not
// of four: 1024 in cell (0, 0), 1280 in cell (1, 0). The last cases step past either edge of the
// grid and must wrap.
TEST_F(GroundHeights, CornersCentresAndWrap) {
    struct SCase {
        int32_t x, z;
        int32_t height;
    } cases[] = {
        {0, 0, 0},
        {s, 0, 1024},
        {s, s, 2048},
        {0, s, 512},
        {2 * s, 0, 512},
        {s / 2, s / 2, 1024},          // same parity: the mean of (0, 0) and (1, 1)
        {s + s / 2, s / 2, 1280},      // other parity: the mean of (2, 0) and (1, 1)
        {s * 3 / 4, s / 4, 1024},      // 0 + 0.75 x 1024 + 0.25 x (2048 - 1024)
        {s / 4, s * 3 / 4, 1024 - 64}, // 0 + 0.75 x 512 + 0.25 x (2048 - 512)... see below
        {256 * s, 0, 0},               // wraps to column 0
        {256 * s + s, 256 * s, 1024},
        {-s, 0, 0}, // column 255
    };
    cases[8].height = 384 + 384; // fz 0.75 over (0,0)-(0,1) = 384, fx 0.25 over (0,1)-(1,1) = 384
    // getHeight() takes z first and x second, the other way round from the table.
    for (const SCase& c : cases)
        EXPECT_EQ(ground.getHeight(c.z, c.x), c.height) << c.x << "," << c.z;
}

TEST_F(GroundHeights, NormalsFaceUpTheSlope) {
    int32_t n[3];
    ground.getNormal(s / 4, s * 3 / 4,
                     n); // below the diagonal of cell (0, 0): rises 1024 over x, 1024 over z
    // The unscaled normal is (-1024, 2048, -1024): minus the rise over x, the cell's width, minus
    // the rise over z. Scaled so that 65535 stands for 1, it comes to about (-26755, 53509,
    // -26755).
    const double length = std::sqrt(1024.0 * 1024 + 2048.0 * 2048 + 1024.0 * 1024);
    EXPECT_NEAR(n[0], -1024 / length * 65535, 1);
    EXPECT_NEAR(n[1], 2048 / length * 65535, 1);
    EXPECT_NEAR(n[2], -1024 / length * 65535, 1);
    // Levels the first two rows in all columns, so that every corner of the cell asked about has
    // the same height. The normal must then point straight up.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 2; ++j)
            ground.cell(i, j).height = 100;
    ground.getNormal(5, 5, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 65535);
}

// ImageMagick writes the height and texture files from a gradient picture.
TEST(Ground, LoadsFilesWrittenByImageMagick) {
    installFileHooks();
    CTempTree tree;
    tree.write("data/junk.tex", "2\nGRASS.RAW\nDIRT.RAW,3\n");
    const std::string data = tree.root() + "/data/";
    ASSERT_EQ(std::system(
                  ("convert -size 256x256 gradient:black-white -depth 8 gray:" + data + "junk.raw").c_str()),
              0);
    ASSERT_EQ(
        std::system(("convert -size 256x256 gradient:black-white -rotate 90 -depth 16 -endian LSB gray:" +
                     data + "junk.clr")
                        .c_str()),
        0);
    const std::string clr = tree.read("data/junk.clr");
    ASSERT_EQ(clr.size(), 256u * 256 * 2);
    CGround ground;
    gConsole->clear();
    ground.init();
    ground.load("junk.jnk");
    for (int r = 0; r < 256; r += 17)
        for (int c = 0; c < 256; c += 13) {
            // The gradient gives row r the byte r, and a height is that byte times 128.
            EXPECT_EQ(ground.cell(c, r).height, r * 128) << c << "," << r; // rows from black to white
            const int i = (r * 256 + c) * 2;
            EXPECT_EQ(ground.cell(c, r).texture,
                      static_cast<int16_t>(uint8_t(clr[i]) | (uint8_t(clr[i + 1]) << 8)));
        }
    EXPECT_EQ(ground.cell(255, 0).texture, 0);
    EXPECT_EQ(ground.cell(0, 0).texture, -1); // 0xFFFF
    EXPECT_FALSE(consoleShows("short"));
    // A short height file: the rest is zero, with a console line.
    tree.write("data/junk.raw", std::string(300, '\x10'));
    ground.load("junk.jnk");
    EXPECT_EQ(ground.cell(299, 0).height, 0x10 * 128);
    EXPECT_EQ(ground.cell(43, 1).height, 0x10 * 128); // byte 299, the last
    EXPECT_EQ(ground.cell(44, 1).height, 0);
    EXPECT_EQ(ground.cell(0, 200).height, 0);
    EXPECT_TRUE(consoleShows("junk.jnk: height file short, the rest of the ground is 0"));
}

TEST(Ground, RenderSendsOnlyTheCellsInView) {
    // The view, clip window and frame buffer size are globals shared with other tests; they are
    // copied here and put back at the end.
    const SFixedView savedView = gFixedView;
    const SClipWindow savedClip = ClipWindow;
    const int32_t savedWidth = FrameBuffer.width, savedHeight = FrameBuffer.height;
    initSinCosTables();
    FrameBuffer.width = 640, FrameBuffer.height = 480;
    setClipWindow(0, 0, 639, 479);
    gFixedView.zoom = 65536;
    CGround ground;
    ground.init();
    // The middle of cell (100, 100), four units of 256 up. The row ranges below count from the
    // camera's own row.
    const int32_t eye[3] = {100 * 2048 + 1024, 4 * 256, 100 * 2048 + 1024};
    setCameraPosition(eye[0], eye[1], eye[2]);
    for (int a = 0; a < 3; ++a)
        gFixedView.t[a] = eye[a];
    int sent[2];
    for (int turn = 0; turn < 2; ++turn) {
        // 0x8000 is half a turn, so the second pass looks the opposite way and the far limit of 30
        // rows must change sides.
        setCameraAngles(0, 0, turn * 0x8000); // level, north then south (the third angle turns)
        ground.render();
        sent[turn] = ground.sentCellCount();
        EXPECT_EQ(ground.originColumn, 100);
        if (turn == 0) {
            EXPECT_GE(ground.rowRange[0], -3); // little behind the camera
            EXPECT_EQ(ground.rowRange[1], 30);
        } else {
            EXPECT_EQ(ground.rowRange[0], -30);
            EXPECT_LE(ground.rowRange[1], 3);
        }
    }
    for (int n : sent) {
        EXPECT_GT(n, 100);
        // A window of 30 cells to each side and the camera's own is 61 x 61 = 3721 cells. At most
        // about half of it, 1921, may be sent, since the half behind the camera is out of view.
        EXPECT_LT(n, 61 * 61 / 2 + 61);
    }
    gFixedView = savedView;
    ClipWindow = savedClip;
    FrameBuffer.width = savedWidth, FrameBuffer.height = savedHeight;
}

} // namespace

namespace {

TEST(Ground, TheDemoTreesTrainGroundLoads) {
    CTempTree tree;
    SProgramTreeOptions options;
    options.fonts = options.movie = false;
    ASSERT_TRUE(writeProgramTree(tree.root(), options));
    const SGroundFiles expected = demoGround();
    CGround ground;
    ground.init();
    ground.load("junk.jnk");
    EXPECT_EQ(ground.textures->count, 2);
    // Heights are stored row by row, so column 17 of row 9 is at 9 x 256 + 17 = 2321. The point
    // asked for below lies exactly on that corner, where no blending with its neighbours takes
    // place.
    EXPECT_EQ(ground.cell(17, 9).height, expected.heights[9 * 256 + 17] * 128);
    EXPECT_EQ(ground.cell(8, 0).texture, 1);
    EXPECT_EQ(ground.getHeight(9 * 2048, 17 * 2048), expected.heights[9 * 256 + 17] * 128);
}

} // namespace
