// The controls inside toolkit windows: the push button, the scroll bar and the check box, the
// raised-box drawing they share, and the mouse capture that lets one control at a time own a press.
// Mouse position and the left-button bit come from the window layer. Main thread only.
#pragma once

#include <cstdint>

// The control holding the mouse (null when none); a control takes it on a press over itself while no
// other holds it and gives it back on release or destruction.
const void* mouseCaptureOwner();
void releaseMouseCapture(const void* owner); // only when owner holds it

void drawRaisedBox(int left, int top, int rightExclusive, int bottomExclusive, int pressed);
// direction: 0 up, 1 down, 2 left, 3 right; box is left, top, right exclusive, bottom exclusive.
void drawScrollArrow(const int box[4], int pressedOffset, int direction);

class CEdButton {
  public:
    CEdButton() = default;
    ~CEdButton();
    CEdButton(const CEdButton&) = delete;
    CEdButton& operator=(const CEdButton&) = delete;

    void create(int left, int top, int right, int bottom, const char* text); // inclusive corners
    void createAt(int x, int y, const char* text);
    static int getWidth(const char* text);
    static int getHeight(const char* text);
    int process(); // 1 in the frame the button was clicked
    void draw(int focused);
    void release(); // gives the mouse back if held

    int disabled = 0;
    int hotKey = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int pressed = 0;
    char text[200] = {};
};

class CEdScrollBar {
  public:
    CEdScrollBar() = default;
    ~CEdScrollBar();
    CEdScrollBar(const CEdScrollBar&) = delete;
    CEdScrollBar& operator=(const CEdScrollBar&) = delete;

    void setPosition(int left, int top, int right, int bottom); // inclusive corners
    void computeThumb();
    void process();
    void draw();
    void clampPosition();
    void showIndex(int index);
    void release();
    static int getWidth();
    static int getHeight();

    int position = 0, total = 1, visible = 1, step = 1;
    int orientation = 0;                          // 0 vertical, 1 horizontal
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int firstArrowEnd = 0, secondArrowStart = 0;
    int thumbStart = 0, thumbEnd = 0;

  private:
    int along(int x, int y) const { return orientation ? x : y; }
    int thickness() const { return orientation ? bottom - top : right - left; }
};

// The pressed part of the scroll bar holding the mouse: 0 thumb, 1 first arrow, 2 second arrow, 3 trough
// before the thumb, 4 trough after it; -1 when no bar holds it.
int scrollBarPressedPart();

class CEdCheckBox {
  public:
    CEdCheckBox() = default;
    ~CEdCheckBox();
    CEdCheckBox(const CEdCheckBox&) = delete;
    CEdCheckBox& operator=(const CEdCheckBox&) = delete;

    void create(int x, int y, const char* text);
    void draw();
    int process(); // 1 when clicked; the state has advanced
    int boxWidth() const;
    int boxHeight() const;

    int threeState = 0;
    int state = 0;
    int disabled = 0;
    int textColour = 255;
    int x = 0, y = 0, right = 0, bottom = 0;
    int pressed = 0;
    char text[200] = {};
};
