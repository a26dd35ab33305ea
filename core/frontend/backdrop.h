// The front end's animated moon backdrop (gMoon) and the animated mouse cursor (gMouse). Main thread only.
#pragma once

#include "engine/2d/alpha_bitmap.h"

constexpr int kMoonFrames = 75;
constexpr int kMoonFrameWidth = 640, kMoonFrameHeight = 282;

class CMoon {
  public:
    // Opens "corvastvale_00".."_74" in art once (a missing picture or palette is fatal here); each
    // picture's pixels are read the first time it is drawn. Nothing when they are open already.
    void loadFrames();
    void freeFrames();
    // Reads the pixels of up to `count` pictures not read yet, in order, so that the animation soon
    // runs from memory; the title menu calls it after each frame it shows.
    void readAhead(int count);
    // Moves the animation by t seconds at 12 pictures a second, wrapping by 74.
    void advance(float seconds);
    // Services sound once, clears the frame, sets the menu camera and draws the current picture.
    void draw();

    int loaded = 0;
    float position = 0.0f; // in pictures
    CAlphaBitmap frames[kMoonFrames];
};

constexpr int kMouseCursorPictures = 30;

class CMouse {
  public:
    void loadCursors();
    void shutdown() {}
    void draw();
    void startClick(int buttons);
    bool takeClick(int buttons, int skull);
    void getPosition(int* x, int* y) const;

    int time = 0;  // 16.16 frames
    int state = 0; // 0 idle, 1 click, 2 skull
    CAlphaBitmap pictures[kMouseCursorPictures];
};

// The set's colour scale of the menus, (50000, 50000, 65536) in 16.16; nothing without a set.
void setMenuColorScale();

extern CMoon gMoon;
extern CMouse gMouse;
