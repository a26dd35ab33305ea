// The real program on the demo tree, headless at a fixed step with an input script: the developer menu
// starts the mission, whose script gives the hero the demo's items; the next-item and next-weapon keys
// show their boxes with the item models in their viewports (read back from frame dumps by ImageMagick);
// F6's quick save holds the hero's inventory block.
#include "core/mission/saved_game.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/set_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    return readWholeFile(path.string());
}

// The frame dump's pixels as 0xRRGGBB, read through ImageMagick; empty when it cannot be read.
std::vector<uint32_t> readDump(const fs::path& png, int width, int height) {
    const fs::path raw = png.string() + ".rgb";
    const std::string command = "convert '" + png.string() + "' -depth 8 'rgb:" + raw.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = readFile(raw);
    if (bytes.size() != static_cast<size_t>(width) * height * 3) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(static_cast<uint8_t>(bytes[3 * i])) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[3 * i + 1])) << 8 |
                    static_cast<uint8_t>(bytes[3 * i + 2]);
    return pixels;
}

// Pixels of the square (x0, y0, side) that changed between two frames, and the colours they took.
struct SChange {
    int changed = 0;
    int colours = 0;
};
SChange change(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int x0, int y0,
               int side) {
    SChange c;
    std::set<uint32_t> colours;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            if (before[i] == after[i]) continue;
            ++c.changed;
            colours.insert(after[i]);
        }
    c.colours = static_cast<int>(colours.size());
    return c;
}

TEST(InventoryEndToEnd, WeaponAndItemKeysShowTheirBoxesAndTheQuickSaveHoldsTheInventory) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
    const std::string rootText = makeHeadlessRunTree("inventory-e2e");
    ASSERT_FALSE(rootText.empty());
    const fs::path root = rootText;
    // The demo's opening gives the items, then ends its mission; this one gives them and keeps playing.
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "addItemToInventory($, Revolver0)\naddItemToInventory($, Bullets0)\n"
           "addItemToInventory($, Tonic0)\naddItemToInventory($, Key0)\n"
           "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    // The demo set without its rain, so the picture stands still between the dumps.
    SSetFile set = demoSet();
    set.weatherMode = 0;
    std::ofstream(root / "models" / "demo.set", std::ios::binary) << writeSetFile(set);
    const std::string dumps = root.string() + "/";
    const int status = runHeadless(rootText, {{20, "keydown 29"}, // Ctrl+D: the developer menu
                                              {21, "keydown 32"},
                                              {22, "keyup 32"},
                                              {23, "keyup 29"},
                                              {30, "char 1"}, // play a mission
                                              // The opening transition has ended: the picture stands still.
                                              {100, "dump " + dumps + "before.png"},
                                              {101, "keydown 26"}, // next item
                                              {102, "keyup 26"},
                                              {106, "dump " + dumps + "item.png"},
                                              {110, "keydown 13"}, // next weapon
                                              {111, "keyup 13"},
                                              {115, "dump " + dumps + "weapon.png"},
                                              {120, "keydown 64"}, // F6
                                              {121, "keyup 64"},
                                              {140, "close"}});
    EXPECT_EQ(status, 0) << readFile(root / "stderr.txt");

    const std::vector<uint32_t> before = readDump(root / "before.png", 640, 480);
    const std::vector<uint32_t> item = readDump(root / "item.png", 640, 480);
    const std::vector<uint32_t> weapon = readDump(root / "weapon.png", 640, 480);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(item.empty());
    ASSERT_FALSE(weapon.empty());
    // Picking the revolver up showed the weapon box. The item key turns the box (96 x 96 at the corner)
    // into the item box, with the first item's model in its 64-pixel viewport at (560, 400) in shades of
    // its own; the weapon key brings back the weapon box with the revolver in its 80-pixel viewport.
    EXPECT_EQ(change(before, item, 0, 0, 380).changed, 0); // nothing moves away from the boxes
    EXPECT_GT(change(before, item, 640 - 96, 480 - 96, 8).changed, 40);
    const SChange first = change(before, item, 560, 400, 64);
    EXPECT_GT(first.changed, 64 * 64 * 9 / 10);
    EXPECT_GE(first.colours, 3);
    EXPECT_GT(change(item, weapon, 640 - 96, 480 - 96, 8).changed, 40);
    const SChange gun = change(item, weapon, 552, 392, 80);
    EXPECT_GT(gun.changed, 80 * 80 / 2);
    EXPECT_GE(gun.colours, 3);
    // The same revolver box as before the item key (its backdrop may differ by a step of fade). The
    // revolver's own viewport is left out: the set lights it, and the HUD's light circles with time.
    int unlike = 0;
    for (int y = 480 - 96; y < 480; ++y)
        for (int x = 640 - 96; x < 640; ++x) {
            if (x >= 552 && x < 552 + 80 && y >= 392 && y < 392 + 80) continue;
            const uint32_t a = before[static_cast<size_t>(y) * 640 + x],
                           b = weapon[static_cast<size_t>(y) * 640 + x];
            for (int shift = 0; shift <= 16; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                    2) {
                    ++unlike;
                    break;
                }
        }
    EXPECT_EQ(unlike, 0);

    std::string text, refusal;
    ASSERT_EQ(expandSavedGameFile(readFile(root / "save" / "quicksavedgame.mor"), text, refusal), 1)
        << refusal;
    const size_t block = text.find("{ // Inventory\n");
    ASSERT_NE(block, std::string::npos);
    SCOPED_TRACE(text.substr(block, 600));
    EXPECT_NE(text.find("// itemCount\n\t\t4\n"), std::string::npos);
    EXPECT_NE(text.find("\"Revolver0\""), std::string::npos);
    EXPECT_NE(text.find("\"Key0\""), std::string::npos);
    EXPECT_NE(text.find("} // End inventory\n"), std::string::npos);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

} // namespace
