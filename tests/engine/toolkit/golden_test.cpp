// Golden frames of each dialog kind at 640 x 480 x 32 and a message box at 8 bits, with the toolkit
// test font. MORVALE_UPDATE_GOLDEN=1 rewrites them; a mismatch leaves <name>-actual.png beside the
// golden file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/2d/draw2d.h"
#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/engine/toolkit/toolkit_golden.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {

// A backdrop of diagonal bands so that a wrong restore or a stray pixel shows.
void backdrop() {
    setClipWindow(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1);
    for (int y = 0; y < FrameBuffer.height; y += 8)
        fillRect(0, y, FrameBuffer.width - 1, y + 7, static_cast<uint32_t>(32 + (y / 8) % 16));
    gMouseX = 600;
    gMouseY = 40;
}

struct GoldenCase {
    const char* name;
    int bitsPerPixel;
    // Opens the dialog; the screen's first step captures the frame, the following ones answer.
    std::function<void(CToolkitScreen&)> answer;
    std::function<void()> run;
};

TEST(ToolkitGolden, EveryDialogKind) {
    const GoldenCase cases[] = {
        {"toolkit_message", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEnter, '\r'); },
         [] { CEditorTools::showMessage("The lantern is lit.\nThe door is open."); }},
        {"toolkit_message8", 8, [](CToolkitScreen& s) { s.thenKey(kKeyEnter, '\r'); },
         [] { CEditorTools::showError("Can't open save\\slot1.mor"); }},
        {"toolkit_question", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] { CEditorTools::askYesAllNoOrCancel("Replace %d files?", 3); }},
        {"toolkit_yesno", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] { CEditorTools::askYesNo("Quit the game?"); }},
        {"toolkit_input", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] {
             char name[32] = "Lantern Keeper";
             CEditorTools::getString("Enter your name", name, 30, 1);
         }},
        {"toolkit_filename", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] {
             char name[kEdFileNameSize] = "game1";
             CEditorTools::getFileName("Save game", "save", "mor", name, 1);
         }},
        {"toolkit_picklist", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] {
             CPickList list;
             for (int i = 0; i < 70; ++i) {
                 char item[96];
                 std::snprintf(item, sizeof item, "Mission %02d\tA long description of the place %d\t%d", i,
                               i, i * 7);
                 list.add(item);
             }
             list.enableItem(3, 0);
             list.run("Select mission to play", 5, 0);
         }},
        {"toolkit_columns", 32, [](CToolkitScreen& s) { s.thenKey(kKeyEsc, 27); },
         [] {
             CPickList list;
             for (int i = 0; i < 130; ++i) {
                 char item[32];
                 std::snprintf(item, sizeof item, "Sound%03d", i);
                 list.add(item);
             }
             list.setColumns(2);
             list.run("Reverb preset", 60, 0);
         }},
    };
    for (const GoldenCase& c : cases) {
        CToolkitScreen screen(c.bitsPerPixel);
        backdrop();
        platform::PresentedFrame shown;
        screen.then([&] { shown = screen.frame(); });
        c.answer(screen);
        c.run();
        EXPECT_FALSE(screen.stuck) << c.name;
        ASSERT_EQ(shown.width, 640) << c.name;
        const std::string failure = compareGoldenFrame(shown, c.name);
        EXPECT_EQ(failure, "") << c.name;
    }
}

TEST(ToolkitGolden, PercentageWindow) {
    CToolkitScreen screen;
    backdrop();
    CEditorTools::openPercentageWindow("Checking individual file CRCs");
    CToolkitScreen::stepTicks(65 * kTicksPerSecond);
    CEditorTools::updatePercentageWindow(37, 100);
    EXPECT_EQ(compareGoldenFrame(screen.frame(), "toolkit_percentage"), "");
    CEditorTools::closeWindow();
}

TEST(ToolkitGolden, MarginsAndScrollBarByPixels) {
    CToolkitScreen screen;
    backdrop();
    CPickList list;
    for (int i = 0; i < 70; ++i)
        list.add(std::string(70, 'W').c_str());
    list.open("Wide", 0, 0);
    list.draw();
    const ToolkitWindow window = *CEditorTools::topWindow();
    const CEdScrollBar& bar = list.scrollBar();
    flipScreen();
    const platform::PresentedFrame frame = screen.frame();
    const uint32_t frameColour = screen.paletteRgb(gEdColours[kEdScrollFrame]);
    const uint32_t background = screen.paletteRgb(gEdColours[kEdWindowBackground]);
    const int troughY = bar.secondArrowStart - 3; // below the thumb, which starts at the top
    // The bar: 13 pixels across, its outline on both edges, the window's 5-pixel margin right of it.
    EXPECT_EQ(bar.right - bar.left, 13);
    EXPECT_EQ(frame.at(bar.left, troughY), frameColour);
    EXPECT_EQ(frame.at(bar.right - 1, troughY), frameColour);
    EXPECT_EQ(frame.at(bar.right + 1, troughY), background);
    EXPECT_EQ(bar.right + 5, window.right); // right margin 5
    EXPECT_EQ(frame.at(window.right - 1, troughY), screen.paletteRgb(gEdColours[kEdWindowShadow]));
    // The first arrow's raised box: light top edge, dark bottom row 12 pixels down.
    EXPECT_EQ(frame.at(bar.left + 6, bar.top), screen.paletteRgb(gEdColours[kEdRaisedLight]));
    EXPECT_EQ(frame.at(bar.left + 6, bar.firstArrowEnd - 1), screen.paletteRgb(gEdColours[kEdRaisedDark]));
    EXPECT_EQ(bar.firstArrowEnd - bar.top, 12);
    // Left margin: the inside starts 5 pixels right of the window's left edge.
    EXPECT_EQ(ClipWindow.left - window.left, 5);
    CEditorTools::closeWindow();

    // A horizontal bar is 12 pixels high: its outline on the top and bottom rows of the trough.
    CPickList columns;
    for (int i = 0; i < 200; ++i)
        columns.add("Item");
    columns.setColumns(2);
    columns.open("Columns", 0, 0);
    columns.draw();
    const CEdScrollBar& across = columns.scrollBar();
    flipScreen();
    const platform::PresentedFrame shown = screen.frame();
    const int troughX = across.secondArrowStart - 3;
    EXPECT_EQ(across.orientation, 1);
    EXPECT_EQ(across.bottom - across.top, 12);
    EXPECT_EQ(shown.at(troughX, across.top), frameColour);
    EXPECT_EQ(shown.at(troughX, across.bottom - 1), frameColour);
    EXPECT_EQ(shown.at(troughX, across.top + 5), screen.paletteRgb(gEdColours[kEdScrollTrough]));
    CEditorTools::closeWindow();
}

} // namespace
