/*
 * Checks the PNG writer from two sides: bad input must give an empty result or false, and a
 * written picture must read back in ImageMagick with the right size and colour.
 */
#include "platform/png.h"
#include "tests/fixtures/temp_tree.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {
// Only standard output is captured, so callers add 2>&1 to see error text; a failed popen gives an
// empty string.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}
} // namespace

TEST(Png, RefusesEmptyImages) {
    uint32_t pixel = 0;
    EXPECT_TRUE(platform::encodePng(0, 1, &pixel).empty());
    EXPECT_TRUE(platform::encodePng(1, 1, nullptr).empty());
    EXPECT_FALSE(platform::writePng(testing::TempDir() + "no/such/dir/x.png", 1, 1, &pixel));
}

// ImageMagick reads the file back; the image is big enough to need several stored deflate blocks.
TEST(Png, ReadBackByImageMagick) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    // Even at three bytes a pixel this is 72000 bytes, over the 65535 that one stored block can
    // hold.
    const int w = 200, h = 120;
    std::vector<uint32_t> pixels(w * h);
    // Each pixel encodes its position, so swapped axes or channels show up: (150, 100) holds red
    // 150, green 100, blue 250.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = static_cast<uint32_t>((x << 16) | (y << 8) | ((x + y) & 0xFF));
    const CTempTree tree(false);
    const std::string path = tree.root() + "/readback.png";
    ASSERT_TRUE(platform::writePng(path, w, h, pixels.data()));
    EXPECT_EQ(run("identify -format '%w %h' " + path + " 2>&1"), "200 120");
    std::string pixel = run("convert " + path + " -format '%[pixel:p{150,100}]' info:- 2>&1");
    EXPECT_NE(pixel.find("150,100,250"), std::string::npos) << pixel;
}
