// Buttons, scroll bars and check boxes: mouse capture, clicks, the scroll bar's repeat timing and
// pointer warp, paging up to the thumb, dragging, and the bar's geometry on a 640 x 480 screen.
#include <gtest/gtest.h>

#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {

class Controls : public ::testing::Test {
  protected:
    CToolkitScreen screen;
    static void mouse(int x, int y, int held) {
        gMouseX = x;
        gMouseY = y;
        gMouseButtons = held ? 1 : 0;
    }
};

TEST_F(Controls, ButtonClicksOnlyWhenReleasedOverIt) {
    CEdButton button;
    button.create(100, 100, 149, 119, "Go");
    struct Step {
        int x, y, held, clicked, pressedLook;
    };
    // Press, move off, release off: no click. Press, off, back on, release: a click.
    const Step steps[] = {
        {110, 110, 1, 0, 1}, {200, 200, 1, 0, 0}, {200, 200, 0, 0, 0}, {110, 110, 0, 0, 0},
        {149, 119, 1, 0, 1}, {150, 119, 1, 0, 0}, {120, 105, 1, 0, 1}, {120, 105, 0, 1, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        mouse(s.x, s.y, s.held);
        EXPECT_EQ(button.process(), s.clicked) << "step " << i;
        EXPECT_EQ(button.pressed, s.pressedLook) << "step " << i;
        ++i;
    }
    EXPECT_EQ(mouseCaptureOwner(), nullptr);
}

TEST_F(Controls, OneControlHoldsTheMouse) {
    CEdButton a, b;
    a.create(0, 0, 49, 19, "A");
    b.create(60, 0, 109, 19, "B");
    mouse(10, 10, 1);
    a.process();
    EXPECT_EQ(mouseCaptureOwner(), &a);
    mouse(70, 10, 1); // slides onto B while A holds the press
    EXPECT_EQ(b.process(), 0);
    EXPECT_EQ(b.pressed, 0);
    mouse(70, 10, 0);
    EXPECT_EQ(b.process(), 0);
    EXPECT_EQ(a.process(), 0);
    EXPECT_EQ(mouseCaptureOwner(), nullptr);
    {
        CEdButton gone;
        gone.create(200, 0, 249, 19, "X");
        mouse(210, 10, 1);
        gone.process();
        EXPECT_EQ(mouseCaptureOwner(), &gone);
    }
    EXPECT_EQ(mouseCaptureOwner(), nullptr); // destroyed while holding: given back
    // A disabled button is never under the pointer.
    CEdButton off;
    off.create(0, 40, 49, 59, "Off");
    off.disabled = 1;
    mouse(10, 50, 1);
    off.process();
    EXPECT_EQ(mouseCaptureOwner(), nullptr);
}

TEST_F(Controls, ButtonSizeFollowsTheTextAndScreen) {
    // "Cancel": glyphs 6, 4, 5, 6, 4, 3 wide plus five gaps = 33, plus 640 / 40.
    int expected = -1;
    for (const char* p = "Cancel"; *p; ++p)
        expected += toolkitFontGlyphWidth(*p) + 1;
    EXPECT_EQ(CEdButton::getWidth("Cancel"), expected + 16);
    EXPECT_EQ(CEdButton::getHeight(nullptr), 9 + 6); // tallest glyph + 480 / 80
    EXPECT_EQ(CEdScrollBar::getWidth(), 13);
    EXPECT_EQ(CEdScrollBar::getHeight(), 12);
}

class ScrollBar : public Controls {
  protected:
    void SetUp() override {
        bar.setPosition(600, 50, 612, 449); // 13 wide, 400 high
        bar.total = 100;
        bar.visible = 10;
        bar.position = 0;
    }
    CEdScrollBar bar;
};

TEST_F(ScrollBar, GeometryAndBadDimensions) {
    EXPECT_EQ(bar.orientation, 0);
    EXPECT_EQ(bar.firstArrowEnd, 62);
    EXPECT_EQ(bar.secondArrowStart, 438);
    bar.computeThumb();
    EXPECT_EQ(bar.thumbStart, 62);
    EXPECT_EQ(bar.thumbEnd, 62 + 376 * 10 / 100);
    bar.position = 90;
    bar.computeThumb();
    EXPECT_EQ(bar.thumbEnd, 438);
    CEdScrollBar across;
    across.setPosition(10, 10, 209, 21);
    EXPECT_EQ(across.orientation, 1);
    ScopedFatalThrow fatal;
    CEdScrollBar bad;
    EXPECT_THROW(bad.setPosition(0, 0, 2, 100), FatalErrorException);
    EXPECT_THROW(bad.setPosition(0, 0, 12, 26), FatalErrorException); // a trough of 3
    bad.setPosition(0, 0, 12, 27);                                    // 4 is enough
}

TEST_F(ScrollBar, ArrowRepeatsAfterAQuarterSecondThenThirtyTimesASecond) {
    mouse(606, 445, 1);
    bar.process();
    EXPECT_EQ(bar.position, 1); // at once
    EXPECT_EQ(scrollBarPressedPart(), 2);
    CToolkitScreen::stepTicks(294000);
    bar.process();
    EXPECT_EQ(bar.position, 1);
    CToolkitScreen::stepTicks(1000); // a quarter second has passed
    gMouseY = 300;                   // the pointer wanders off ...
    bar.process();
    EXPECT_EQ(bar.position, 2);
    EXPECT_EQ(gMouseX, 606); // ... and is put back where it was pressed
    EXPECT_EQ(gMouseY, 445);
    for (int i = 0; i < 30; ++i) {
        CToolkitScreen::stepTicks(kTicksPerSecond / 30 + 1);
        bar.process();
    }
    EXPECT_EQ(bar.position, 32);
    CToolkitScreen::stepTicks(20000); // less than a thirtieth: no step
    bar.process();
    EXPECT_EQ(bar.position, 32);
    mouse(606, 445, 0);
    bar.process();
    EXPECT_EQ(mouseCaptureOwner(), nullptr);
}

TEST_F(ScrollBar, PagingStopsWhenTheThumbReachesThePointer) {
    mouse(606, 400, 1); // the trough below the thumb
    bar.process();
    EXPECT_EQ(bar.position, 10);
    for (int i = 0; i < 20 && mouseCaptureOwner() == &bar; ++i) {
        CToolkitScreen::stepTicks(294912);
        bar.process();
    }
    EXPECT_EQ(mouseCaptureOwner(), nullptr);
    EXPECT_EQ(gMouseButtons & 1, 0); // the press was swallowed
    EXPECT_LE(bar.thumbStart, 400);  // the thumb has reached the pointer, not passed it
    EXPECT_GE(bar.thumbEnd, 400);
    EXPECT_EQ(bar.position, 80);
    const int stopped = bar.position;
    bar.process();
    EXPECT_EQ(bar.position, stopped);
}

TEST_F(ScrollBar, DraggingTheThumbIsLimitedToTheTrough) {
    bar.computeThumb();
    const int grab = (bar.thumbStart + bar.thumbEnd) / 2;
    mouse(606, grab, 1);
    bar.process();
    EXPECT_EQ(scrollBarPressedPart(), 0);
    EXPECT_EQ(bar.position, 0);
    mouse(606, grab + 1000, 1);
    bar.process();
    EXPECT_EQ(bar.position, 90);
    EXPECT_EQ(gMouseY, grab + (438 - 37 - 62)); // warped to the limit
    mouse(606, grab, 1);
    bar.process();
    EXPECT_EQ(bar.position, 0);
    mouse(606, grab, 0);
    bar.process();
}

TEST_F(ScrollBar, FewerItemsThanVisibleFillTheTrough) {
    bar.total = 5;
    bar.visible = 10;
    mouse(606, 445, 1);
    bar.process();
    EXPECT_EQ(bar.position, 0);
    EXPECT_EQ(bar.thumbStart, bar.firstArrowEnd);
    EXPECT_EQ(bar.thumbEnd, bar.secondArrowStart);
    mouse(606, 445, 0);
    bar.process();
}

TEST_F(Controls, CheckBoxCyclesItsStates) {
    CEdCheckBox two, three;
    two.create(10, 10, "Fog");
    three.create(10, 40, "Mode");
    three.threeState = 1;
    auto click = [](CEdCheckBox& box) {
        mouse(box.x + 1, box.y + 1, 1);
        box.process();
        mouse(box.x + 1, box.y + 1, 0);
        return box.process();
    };
    const int twoStates[] = {1, 0, 1};
    for (int expected : twoStates) {
        EXPECT_EQ(click(two), 1);
        EXPECT_EQ(two.state, expected);
    }
    const int threeStates[] = {1, 2, 0};
    for (int expected : threeStates) {
        EXPECT_EQ(click(three), 1);
        EXPECT_EQ(three.state, expected);
    }
}

} // namespace
