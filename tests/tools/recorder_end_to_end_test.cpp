// The real program headless on the demo tree, the hero started in the side room's "RecorderZone": after
// the opening the script opens the recorder's screen (no set drawn behind it). One run turns it off with
// the power switch: the screen closes and "ExitFromPuzzle" brings the script's line. The other closes it
// with Escape: the game goes on, with neither the pause menu nor the line.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_layout.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The recorder's background, as its art writes it (the colour most of its screen shows).
int pixelsOfColour(const SPngImage& image, uint32_t colour) {
    int n = 0;
    for (uint32_t p : image.pixels)
        n += p == colour;
    return n;
}

// Pixels of rows y0..y1 - 1 brighter than the set's lit walls: text.
int brightPixels(const SPngImage& image, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            n += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) > 450;
        }
    return n;
}

class RecorderEndToEnd : public DemoRunTest {
  protected:
    RecorderEndToEnd() : DemoRunTest("recorder-e2e") {}
    void SetUp() override {
        DemoRunTest::SetUp();
        if (HasFatalFailure()) return;
        const CVector zone = kDemoSideRoom.centre();
        ASSERT_TRUE(startHeroAt(root_.string(), zone.x, zone.z));
    }
    // START, the screen open by frame 240, then `close` (input lines at 245 and 247), frames dumped as
    // <label>-open.png and <label>-after.png (at 270, while the line is said).
    bool run(const std::string& label, const std::string& closeDown, const std::string& closeUp,
             SPngImage& open, SPngImage& after) {
        const fs::path input = root_ / (label + ".txt");
        std::ofstream(input, std::ios::binary)
            << "80 keydown 28\n83 keyup 28\n240 dump " << label << "-open.png\n245 " << closeDown << "\n247 "
            << closeUp << "\n270 dump " << label << "-after.png\n300 close\n";
        const int status = runProgram(input.string(), 300);
        const std::string log = this->log();
        EXPECT_EQ(status, 0) << log;
        EXPECT_EQ(log.find("atal"), std::string::npos) << log;
        return status == 0 && readStoredPng((root_ / (label + "-open.png")).string(), open) &&
               readStoredPng((root_ / (label + "-after.png")).string(), after);
    }
};

TEST_F(RecorderEndToEnd, PowerBringsTheScriptsLineAndEscapeClosesWithoutIt) {
    SPngImage powerOpen, powerAfter, escapeOpen, escapeAfter;
    ASSERT_TRUE(run("power", "press left 535 434", "release left 535 434", powerOpen, powerAfter));
    ASSERT_TRUE(run("escape", "keydown 1", "keyup 1", escapeOpen, escapeAfter));

    // Open, the screen is all there is: its background fills most of the frame, in both runs alike.
    const uint32_t background = powerOpen.at(320, 300);
    EXPECT_GT(pixelsOfColour(powerOpen, background), 640 * 480 / 2);
    EXPECT_EQ(powerOpen.pixels, escapeOpen.pixels);
    // Closed either way, the set is drawn again.
    EXPECT_LT(pixelsOfColour(powerAfter, background), 640 * 480 / 20);
    EXPECT_LT(pixelsOfColour(escapeAfter, background), 640 * 480 / 20);

    // The line's subtitle, light text on the dark floor near the frame's foot: in the power run only. The
    // pause menu (Escape's other meaning) would fill the middle with its box.
    EXPECT_GT(brightPixels(powerAfter, 430, 476), 200) << "the power run's subtitle";
    EXPECT_EQ(brightPixels(escapeAfter, 430, 476), 0) << "Escape brings no line";
    EXPECT_EQ(brightPixels(escapeAfter, 0, 430), brightPixels(powerAfter, 0, 430)) << "no menu";
}

} // namespace
