// The toolkit's window stack and boxes, driven headless with injected keys and mouse on a 640 x 480
// screen and a font of known metrics.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/font/font_set.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"
#include "tests/engine/toolkit/toolkit_golden.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"
#include "wincore/window.h"

namespace {

// Each test gets its own CToolkitScreen. A dialog call does not return until it is answered, so
// tests queue steps with then() and thenKey() beforehand, and these run one per presented frame
// while the dialog is up.
class EditorTools : public ::testing::Test {
  protected:
    // Presented frames hold final colours, not palette indices, so expected values have to pass
    // through the palette before they are compared.
    CToolkitScreen screen;
    // Index colour as presented.
    uint32_t rgb(int index) const { return screen.paletteRgb(index); }
    // Fills the whole screen with one palette index and presents it.
    void background(int index) {
        setClipWindow(0, 0, 639, 479);
        fillRect(0, 0, 639, 479, static_cast<uint32_t>(index));
        flipScreen();
    }
};

TEST_F(EditorTools, WindowMarginsTitleAndPaintedFrame) {
    background(9);
    CEditorTools::pushWindow(100, 100, 200, 150, nullptr, 0);
    const ToolkitWindow* window = CEditorTools::topWindow();
    ASSERT_NE(window, nullptr);
    // Margins 640 / 128 = 5 and 480 / 96 = 5.
    EXPECT_EQ(window->left, 95);
    EXPECT_EQ(window->top, 95);
    EXPECT_EQ(window->right, 205);
    EXPECT_EQ(window->bottom, 155);
    // The right and bottom passed to pushWindow lie one past the inside, while ClipWindow is
    // inclusive: 200 becomes 199 and 150 becomes 149.
    EXPECT_EQ(ClipWindow.left, 100);
    EXPECT_EQ(ClipWindow.top, 100);
    EXPECT_EQ(ClipWindow.right, 199);
    EXPECT_EQ(ClipWindow.bottom, 149);
    CEditorTools::closeWindow();

    // "Hi" is 7 rows high and "j" 8: the title takes max(7, 8) + 8 = 16 rows, half above, half below.
    CEditorTools::pushWindow(100, 100, 200, 150, "Hi", 0);
    window = CEditorTools::topWindow();
    // Half of the 16 title rows go above, 95 - 8 = 87, and half below, 155 + 8 = 163. The inside
    // therefore starts at 87 + 5 + 16 = 108 instead of 100.
    EXPECT_EQ(window->top, 87);
    EXPECT_EQ(window->bottom, 163);
    EXPECT_EQ(ClipWindow.top, 87 + 5 + 16);
    EXPECT_STREQ(window->title, "Hi");
    CEditorTools::paintWindow();
    // Painting only reaches the frame buffer. The frame read next is the last one presented, so
    // the flip has to come first.
    flipScreen();
    const platform::PresentedFrame frame = screen.frame();
    EXPECT_EQ(frame.at(94, 120), rgb(9));                                // outside
    EXPECT_EQ(frame.at(95, 120), rgb(gEdColours[kEdWindowFrame]));       // left frame
    // The window's right edge is exclusive too: right is 205, so the shadow's last column is 204.
    // In the same way bottom 163 puts the last shadow row at 162.
    EXPECT_EQ(frame.at(204, 120), rgb(gEdColours[kEdWindowShadow]));     // right shadow
    EXPECT_EQ(frame.at(150, 162), rgb(gEdColours[kEdWindowShadow]));     // bottom shadow
    EXPECT_EQ(frame.at(150, 140), rgb(gEdColours[kEdWindowBackground])); // inside
    EXPECT_EQ(frame.at(150, 87 + 16), rgb(gEdColours[kEdWindowFrame]));  // separator under the title
    // The last argument of pushWindow was 0, so the pixels under the window were saved and closing
    // puts them back. Another flip is needed before they can be read.
    CEditorTools::closeWindow();
    flipScreen();
    EXPECT_EQ(screen.pixel(150, 140), rgb(9)); // the screen beneath is back
    EXPECT_EQ(CEditorTools::windowCount(), 0);
    EXPECT_EQ(ClipWindow.right, 639);
}

TEST_F(EditorTools, FiveWindowsAtMostAndClosingNoneIsFatal) {
    // While this object lives, a fatal error arrives as a FatalErrorException, so the test can go
    // on and read its message.
    ScopedFatalThrow fatal;
    for (int i = 0; i < 5; ++i)
        CEditorTools::pushWindow(10 * i, 10, 100 + 10 * i, 50, nullptr, 0);
    EXPECT_EQ(CEditorTools::windowCount(), 5);
    try {
        CEditorTools::pushWindow(0, 0, 10, 10, nullptr, 0);
        ADD_FAILURE() << "a sixth window opened";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Can't open another window!");
    }
    // Exactly five closes must empty the stack. Had the refused sixth window been counted, one
    // would remain and popWindow below would not complain.
    for (int i = 0; i < 5; ++i)
        CEditorTools::closeWindow();
    // Captureless lambdas convert to plain function pointers, so calls that need arguments fit the
    // same table. Pointer types 0 to 2 are accepted elsewhere in these tests, which makes 3 the
    // first invalid one.
    const struct {
        void (*call)();
        const char* message;
    } misuse[] = {
        {CEditorTools::popWindow, "CEditorTools::popWindow() called but no window was opened!"},
        {CEditorTools::closeWindow, "paintWindowBackground called but no window was opened!"},
        {[] { CEditorTools::paintWindow(); }, "CEditorTools::paintWindow() called but no window was opened!"},
        {[] { CEditorTools::updatePercentageWindow(1, 2); },
         "CEditorTools::updatePercentageWindow - no window open!"},
        {[] { CEditorTools::setMousePointerType(3, 0, 0); },
         "CEditorTools::setMousePointerType - invalid type!"},
    };
    for (const auto& m : misuse) {
        try {
            // Reaching the line after this call means no exception was thrown, so the missing
            // error is reported under the message that was expected.
            m.call();
            ADD_FAILURE() << m.message;
        } catch (const FatalErrorException& e) {
            EXPECT_STREQ(e.what(), m.message);
        }
    }
}

TEST_F(EditorTools, WithoutAFontEveryTextOperationIsFatal) {
    ScopedFatalThrow fatal;
    gEdFont = nullptr;
    EXPECT_THROW(CEditorTools::showMessage("x"), FatalErrorException);
    EXPECT_THROW(CEditorTools::lineHeight(), FatalErrorException);
    // The font is a global, so it is put back for whatever runs next. EXPECT_THROW records a
    // failure without leaving the test, so this line is still reached when a check fails.
    gEdFont = &screen.font;
}

// The last argument of pushWindow decides what closing does: with 1 the painted window stays on
// the screen, with 0 the pixels beneath come back.
TEST_F(EditorTools, UnsavedScreenStaysAsTheCallerDrewIt) {
    background(9);
    CEditorTools::pushWindow(100, 100, 200, 150, nullptr, 1);
    CEditorTools::paintWindow();
    CEditorTools::closeWindow();
    flipScreen();
    EXPECT_EQ(screen.pixel(150, 120), rgb(gEdColours[kEdWindowBackground]));
    // The first half left window colour at the tested pixel, so the background is laid down again
    // before the saving variant is tried.
    background(9);
    CEditorTools::pushWindow(100, 100, 200, 150, nullptr, 0);
    CEditorTools::paintWindow();
    CEditorTools::closeWindow();
    flipScreen();
    EXPECT_EQ(screen.pixel(150, 120), rgb(9));
}

TEST_F(EditorTools, MessageBoxClosesOnAnyCharacterOrTheOkButton) {
    background(9);
    platform::PresentedFrame shown;
    ToolkitWindow box;
    // This step runs while showWarning is still waiting. The window is copied by value because it
    // is gone from the stack by the time the checks run.
    screen.then([&] {
        shown = screen.frame();
        box = *CEditorTools::topWindow();
    });
    screen.thenKey(16, 'q');
    CEditorTools::showWarning("Low on %s", "lamp oil");
    EXPECT_FALSE(screen.stuck);
    EXPECT_EQ(CEditorTools::windowCount(), 0);
    // ASSERT rather than EXPECT, because the next lines index entry 0 and must not run on an empty
    // log.
    ASSERT_EQ(toolkitDialogLog().size(), 1u);
    EXPECT_EQ(toolkitDialogLog()[0].title, "Warning");
    EXPECT_EQ(toolkitDialogLog()[0].text, "Low on lamp oil");
    const int middle = (box.top + box.bottom) / 2;
    EXPECT_EQ(shown.at(box.left + 2, middle), rgb(gEdColours[kEdWindowBackground])); // the box was up
    EXPECT_EQ(shown.at(box.left, middle), rgb(gEdColours[kEdWindowFrame]));
    // The box is closed by now, and only the copy's coordinates are used from here on.
    box.savedScreen = nullptr;
    flipScreen();
    EXPECT_EQ(screen.pixel(box.left + 2, middle), rgb(9)); // and is gone

    // The OK button: "Cancel" sets the width (30 + 640 / 40 = 46), centred at the bottom of the inside.
    const int presents = screen.presents();
    int okX = 0, okY = 0;
    screen.then([&] {
        okX = 320;
        // The button's place can only be worked out while the box is open, so it is done inside
        // the step: up past the 5-row margin, then 3 rows into the button. X is the middle of the
        // 640-wide screen.
        okY = CEditorTools::topWindow()->bottom - 5 - 3;
        CToolkitScreen::mouseButton(okX, okY, true);
    });
    // The coordinates are captured by reference, so the release uses the values the press step
    // stored. Captured by value they would still be 0.
    screen.then([&] { CToolkitScreen::mouseButton(okX, okY, false); });
    CEditorTools::showMessage("Saved.");
    EXPECT_FALSE(screen.stuck);
    // One present carries the press and one the release; the box then closes without drawing a
    // third.
    EXPECT_EQ(screen.presents() - presents, 2);
    EXPECT_EQ(toolkitDialogLog().back().title, "Message");
}

TEST_F(EditorTools, StatusLineClearsTheScreenAndCentresOneLine) {
    background(9);
    // showStatus presents by itself, so the frame can be read without a flip.
    CEditorTools::showStatus("Verifying CRC for %s...", "a.pod");
    const platform::PresentedFrame frame = screen.frame();
    EXPECT_EQ(frame.at(5, 5), 0u);
    int inked = 0, leftmost = 640, rightmost = 0;
    for (int y = 230; y < 260; ++y)
        for (int x = 0; x < 640; ++x)
            if (frame.at(x, y) == rgb(gEdColours[kEdStatusText])) {
                ++inked;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    // This check gives the next one its meaning: with no ink the start values yield (640 + 0 + 1)
    // / 2 = 320, which would pass as perfectly centred.
    EXPECT_GT(inked, 0);
    EXPECT_LE(std::abs((leftmost + rightmost + 1) / 2 - 320), 1);
    EXPECT_EQ(toolkitDialogLog().back().text, "Verifying CRC for a.pod...");
}

TEST_F(EditorTools, ButtonBoxLabelsHotKeysFocusAndEscape) {
    // A null list and an empty one both give -1, and neither draws a frame.
    EXPECT_EQ(CEditorTools::buttonBox("None", nullptr, 0), -1);
    CStrList empty;
    EXPECT_EQ(CEditorTools::buttonBox("None", &empty, 0), -1);
    EXPECT_EQ(screen.presents(), 0);

    // The ^ marks the next letter as the hot key. buttonBox removes the marks from the caller's
    // own list, and a lower-case 'a' matches the A of "All", giving index 1.
    CStrList labels;
    labels.add("^Yes");
    labels.add("Yes to ^All");
    screen.thenKey(30, 'a');
    EXPECT_EQ(CEditorTools::buttonBox("Overwrite?", &labels, 0), 1);
    EXPECT_STREQ(labels.get(0), "Yes");
    EXPECT_STREQ(labels.get(1), "Yes to All");

    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> keys; // scan, character
        int expected;
        int (*ask)();
    };
    // The ask functions return answer codes, not button indices: Yes is 1, Yes to All 2, No 0 and
    // Escape -1. Yes has the focus at first, so one Tab moves to No and a second wraps back to
    // Yes.
    const Case cases[] = {
        {"typed a", {{30, 'a'}}, 2, [] { return CEditorTools::askYesAllNoOrCancel("Replace %d files?", 3); }},
        {"typed N", {{49, 'N'}}, 0, [] { return CEditorTools::askYesAllNoOrCancel("Replace?"); }},
        {"Escape", {{kKeyEsc, 27}}, -1, [] { return CEditorTools::askYesAllNoOrCancel("Replace?"); }},
        {"Enter on Yes", {{kKeyEnter, '\r'}}, 1, [] { return CEditorTools::askYesNoKeys("Quit?"); }},
        {"Tab, Enter",
         {{kKeyTab, '\t'}, {kKeyEnter, '\r'}},
         0,
         [] { return CEditorTools::askYesNoKeys("Quit?"); }},
        {"Tab twice wraps",
         {{kKeyTab, '\t'}, {kKeyTab, '\t'}, {kKeyEnter, '\r'}},
         1,
         [] { return CEditorTools::askYesNo("Save first?"); }},
    };
    for (const Case& c : cases) {
        for (const auto& key : c.keys)
            screen.thenKey(key.first, key.second);
        EXPECT_EQ(c.ask(), c.expected) << c.name;
        EXPECT_EQ(CEditorTools::windowCount(), 0) << c.name;
    }
    // The log's last entry belongs to the last case, in which two Tabs and Enter chose Yes.
    EXPECT_EQ(toolkitDialogLog().back().title, "Save first?");
    EXPECT_EQ(toolkitDialogLog().back().answer, "Yes");
    EXPECT_FALSE(screen.stuck);
}

// The test moves the clock itself with stepTicks, so the limits of 4 and 5 seconds are tried
// without waiting.
TEST_F(EditorTools, PercentageWindowThrottleTotalZeroAndTimeLine) {
    CEditorTools::openPercentageWindow("Checking individual file CRCs");
    EXPECT_EQ(screen.presents(), 1);
    // Taken while the window is open, when ClipWindow is its inside; the bar and the time line are
    // located from it.
    const SClipWindow inside = ClipWindow;
    const int lh = CEditorTools::lineHeight();
    const int barY = inside.top + 3 * lh;
    // Total 0: 0 % and an empty bar (drawn again only after 4 s).
    CEditorTools::updatePercentageWindow(5, 0);
    EXPECT_EQ(screen.presents(), 1);
    CToolkitScreen::stepTicks(4 * kTicksPerSecond);
    CEditorTools::updatePercentageWindow(5, 0);
    EXPECT_EQ(screen.presents(), 2);
    EXPECT_EQ(screen.pixel(inside.left + 3, barY), rgb(gEdColours[kEdProgressBackground]));
    // A new percentage draws at once; the same one again waits.
    CEditorTools::updatePercentageWindow(1, 2);
    // 1 of 2 is 50 %, so a pixel near the left end of the bar is filled while one near the right
    // end still shows the background.
    EXPECT_EQ(screen.presents(), 3);
    EXPECT_EQ(screen.pixel(inside.left + 3, barY), rgb(gEdColours[kEdProgressFill]));
    EXPECT_EQ(screen.pixel(inside.right - 3, barY), rgb(gEdColours[kEdProgressBackground]));
    CToolkitScreen::stepTicks(kTicksPerSecond / 2);
    CEditorTools::updatePercentageWindow(1, 2);
    EXPECT_EQ(screen.presents(), 3);
    // No time line before 5 s; after 5 s with a percentage above 0 it is drawn above the bottom.
    auto timeLineInk = [&] {
        // Counts the pixels in the print colour over the bottom text line of the inside; any above
        // zero means the time line is there.
        const platform::PresentedFrame frame = screen.frame();
        int ink = 0;
        for (int y = inside.bottom - lh; y <= inside.bottom; ++y)
            for (int x = inside.left; x <= inside.right; ++x)
                ink += frame.at(x, y) == rgb(gEdColours[kEdPrintText]);
        return ink;
    };
    CEditorTools::updatePercentageWindow(1.5f, 2); // 75 %, 4.5 s after opening
    EXPECT_EQ(timeLineInk(), 0);
    CToolkitScreen::stepTicks(kTicksPerSecond);
    // 5.5 s have now passed, and 1.6 of 2 is 80 %, a new value, so it draws at once instead of
    // waiting for the 4 s refresh.
    CEditorTools::updatePercentageWindow(1.6f, 2);
    EXPECT_GT(timeLineInk(), 0);
    CEditorTools::closeWindow();
}

TEST_F(EditorTools, PointerShapes) {
    // Even sizes come out one larger, 10 as 11 and 4 as 5, while 9 and 11 stay, so the shape has a
    // middle pixel. A width of 0 gives 11 for types 0 and 2 but 5 for type 1.
    struct Case {
        int type, height, width, expectedWidth, expectedHeight;
    } cases[] = {
        {0, 10, 0, 11, 11}, {1, 11, 0, 5, 11}, {2, 0, 0, 11, 11}, {0, 9, 4, 5, 9}, {1, 0, 0, 5, 11},
    };
    for (const Case& c : cases) {
        CEditorTools::setMousePointerType(c.type, c.height, c.width);
        EXPECT_EQ(CEditorTools::mousePointerWidth(), c.expectedWidth) << c.type << " " << c.height;
        EXPECT_EQ(CEditorTools::mousePointerHeight(), c.expectedHeight) << c.type << " " << c.height;
    }
    // The cross at (100, 100): 11 x 11 in the colour of the timer's phase, clipped to the screen.
    CEditorTools::setMousePointerType(0, 10, 0);
    setClipWindow(0, 0, 639, 479);
    fillRect(0, 0, 639, 479, 9);
    gMouseX = gMouseY = 100;
    CEditorTools::drawMousePointer(0);
    flipScreen();
    // The colour changes with the timer, so it is asked for instead of being written as a fixed
    // index.
    const uint32_t colour = rgb(CEditorTools::getMousePointerColor());
    const platform::PresentedFrame frame = screen.frame();
    // An 11-pixel arm reaches 5 to each side of 100, from 95 to 105. 94 is just past its end, and
    // (101, 101) lies between the arms.
    EXPECT_EQ(frame.at(95, 100), colour);
    EXPECT_EQ(frame.at(105, 100), colour);
    EXPECT_EQ(frame.at(100, 95), colour);
    EXPECT_EQ(frame.at(94, 100), rgb(9));
    EXPECT_EQ(frame.at(101, 101), rgb(9));
    gMouseX = gMouseY = 0;
    CEditorTools::drawMousePointer(0); // half off the screen: nothing outside is touched
    CEditorTools::setMousePointerType(0, 0, 0);
    CEditorTools::setMousePointerType(0, 9, 9);
}

// The corners are inclusive, so the 4 x 3 outline has 10 pixels. Pixel i is drawn when i / 2 is
// even, and the count runs on round the corners: (5,2) ends a gap and (5,3) starts the next dash.
TEST_F(EditorTools, DottedRectangleKeepsOneDashCounterClockwise) {
    setClipWindow(0, 0, 639, 479);
    fillRect(0, 0, 20, 20, 9);
    gColor = 4;
    CEditorTools::drawDottedRect(2, 2, 5, 4, 2);
    flipScreen();
    const platform::PresentedFrame frame = screen.frame();
    // Outline order: (2,2) (3,2) (4,2) (5,2) | (5,3) (5,4) | (4,4) (3,4) (2,4) | (2,3); two on, two off.
    const int expected[][3] = {{2, 2, 1}, {3, 2, 1}, {4, 2, 0}, {5, 2, 0}, {5, 3, 1},
                               {5, 4, 1}, {4, 4, 0}, {3, 4, 0}, {2, 4, 1}, {2, 3, 1}};
    for (const auto& e : expected)
        EXPECT_EQ(frame.at(e[0], e[1]) == rgb(4), e[2] == 1) << e[0] << "," << e[1];
}

// Axes drawn at a place ahead of the eye: three lines from the projected origin in the colour, a label at
// each end; nothing behind the eye; the object transform is popped again.
TEST_F(EditorTools, AxesAtAPlaceDrawTheirLinesAndLabelTheEndsInFront) {
    // The view is global state, so it is kept here and put back at the end of the test.
    const SFixedView savedView = gFixedView;
    initSinCosTables();
    background(9);
    gFixedView.t[0] = gFixedView.t[1] = gFixedView.t[2] = 0;
    setCameraPosition(0, 0, 0);
    setCameraAngles(0, 0, 0);
    const int depth = gFixedView.matrixDepth;
    // The eye at the origin looking along +z; the axes 10 units ahead, then 10 units behind.
    const float ahead[3] = {0, 0, 10}, behind[3] = {0, 0, -10}, straight[3] = {0, 0, 0};
    CEditorTools::drawAxesAt(2.0f, 4, ahead, straight);
    EXPECT_EQ(gFixedView.matrixDepth, depth);
    // Where the ends land on screen, projected without any object transform.
    auto screenAt = [](float x, float y, float z, int* sx, int* sy) {
        // World units become fixed point with 8 fraction bits, so 2.0 turns into 512. Vertex slot
        // 10 only serves to hold the result, whose screen coordinates carry 16 fraction bits.
        const int32_t p[3] = {static_cast<int32_t>(x * 256), static_cast<int32_t>(y * 256),
                              static_cast<int32_t>(z * 256)};
        if (projectPointToVertex(10, p) != 0) return false;
        *sx = gRenderVertices[10].screenX >> 16, *sy = gRenderVertices[10].screenY >> 16;
        return true;
    };
    flipScreen();
    platform::PresentedFrame frame = screen.frame();
    // Counts pixels of one colour in a square of side 2 * reach + 1, skipping places off the
    // screen. The slack absorbs rounding in the projection and the unknown shape of a label's
    // glyph.
    auto countNear = [&](int x, int y, int reach, uint32_t colour) {
        int n = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (x + dx >= 0 && x + dx < 640 && y + dy >= 0 && y + dy < 480)
                    n += frame.at(x + dx, y + dy) == colour;
        return n;
    };
    int ox = 0, oy = 0;
    ASSERT_TRUE(screenAt(0, 0, 10, &ox, &oy));
    // Each end is the origin of the axes moved 2 units along one axis. The z end lies straight
    // behind the origin as the eye sees it, so both project to the same point.
    const float ends[3][3] = {{2, 0, 10}, {0, 2, 10}, {0, 0, 12}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        int ex = 0, ey = 0;
        ASSERT_TRUE(screenAt(ends[axis][0], ends[axis][1], ends[axis][2], &ex, &ey));
        EXPECT_GT(countNear((ox + ex) / 2, (oy + ey) / 2, 1, rgb(4)), 0) << "the line's middle";
        EXPECT_GT(countNear(ex + 3, ey + 4, 5, rgb(gEdColours[kEdAxisLabel])), 0) << "the label";
    }

    // Behind the eye: nothing is drawn, neither lines nor labels.
    background(9);
    CEditorTools::drawAxesAt(2.0f, 4, behind, straight);
    // The matrix depth has to balance on this path too, although nothing is drawn.
    EXPECT_EQ(gFixedView.matrixDepth, depth);
    flipScreen();
    frame = screen.frame();
    int drawn = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            drawn += frame.at(x, y) != rgb(9);
    EXPECT_EQ(drawn, 0);
    gFixedView = savedView;
}

TEST_F(EditorTools, ClipboardAndHeapReport) {
    EXPECT_STREQ(CEditorTools::getClipboardText(), "");
    CEditorTools::setClipboardText("door key");
    EXPECT_STREQ(CEditorTools::getClipboardText(), "door key");
    // A null text empties the clipboard, and reading it then gives an empty string, not null.
    CEditorTools::setClipboardText(nullptr);
    EXPECT_STREQ(CEditorTools::getClipboardText(), "");
    char report[128];
    // The figures differ from run to run, so only the form of the report is checked; regex_match
    // needs the whole text to fit.
    CEditorTools::getHeapReport(report, sizeof report);
    // The sanitizers' allocator keeps glibc's figures at zero: the report then says the heap is empty.
    EXPECT_TRUE(std::regex_match(
        report, std::regex("Blocks: [0-9]+ Total: [0-9]+\\.[0-9]k Max: [0-9]+\\.[0-9]k|Heap is empty\\.")))
        << report;
}

TEST_F(EditorTools, UndrivenHeadlessDialogsTakeEnterAfter100IdleFrames) {
    // Without the hook no queued step can answer, so the dialog has to end by itself. Presents are
    // counted at the platform from here on.
    setToolkitPresentHook(nullptr); // no test drives it
    const int before = platform::presentCount();
    CEditorTools::showWarning("Nobody is watching");
    EXPECT_EQ(platform::presentCount() - before, 100);
    EXPECT_EQ(toolkitDialogLog().back().answer, "OK");
    const int again = platform::presentCount();
    EXPECT_EQ(CEditorTools::askYesNoKeys("Proceed?"), 1); // Enter chooses the focused Yes
    // The idle count starts afresh for each dialog: the second one also takes 100 frames.
    EXPECT_EQ(platform::presentCount() - again, 100);
}

TEST_F(EditorTools, ClosingTheWindowCancelsEveryDialog) {
    // The request is raised during the first dialog and stays set, so the error box and the name
    // prompt that follow end without any input.
    screen.then([] { gQuitRequested = 1; });
    EXPECT_EQ(CEditorTools::askYesNoKeys("Leave?"), 0);
    CEditorTools::showError("Gone"); // returns at once
    char text[32] = "kept";
    // A cancelled prompt returns 0 and leaves the caller's buffer as it was.
    EXPECT_EQ(CEditorTools::getString("Name", text, 20, 1), 0);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(CEditorTools::windowCount(), 0);
}

} // namespace
