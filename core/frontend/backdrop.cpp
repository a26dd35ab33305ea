/*
 * Plays a looping picture sequence behind the menus and draws an animated mouse cursor. The
 * backdrop's pictures are opened first and their pixels read later, either ahead in small batches
 * or when drawn; the caller advances the position by elapsed time and then draws. The cursor is a
 * small state machine: a click starts one of two animations, and drawing it both shows the current
 * picture and moves the time on until it falls back to idle.
 */
#include "core/frontend/backdrop.h"

#include "core/base/frame_clock.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"
#include "sound/sndmain.h"
#include "wincore/input.h"

#include <cstdio>

CMoon gMoon;
CMouse gMouse;

namespace {
constexpr float kMenuCamera[3][3] = {{0.441335f, 0.660356f, -0.607580f},
                                     {-0.279881f, 0.744610f, 0.605989f},
                                     {0.852579f, -0.097394f, 0.513443f}};
constexpr float kMenuCameraPosition[3] = {3.16143f, 7.6283f, -7.03622f};
constexpr float kMenuFieldOfView = 43.153214f;
// Ends in 16.16 frames: the click runs 7 frames (pictures 1..7), the skull 15 (pictures 15..29).
constexpr int kClickEnd = 0x70000, kSkullEnd = 0xF0000;
} // namespace

void setMenuColorScale() {
    if (!gSet) return;
    gSet->colorScale[0] = 50000;
    gSet->colorScale[1] = 50000;
    gSet->colorScale[2] = 65536;
}

void CMoon::loadFrames() {
    if (loaded) return;
    if (gGame.gloomwardCheat == 666) gGame.gloomwardCheat = 0;
    for (int i = 0; i < kMoonFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "corvastvale_%02d", i);
        frames[i].open(name, kMoonFrameWidth, kMoonFrameHeight);
    }
    loaded = 1;
}

void CMoon::freeFrames() {
    if (!loaded) return;
    for (CAlphaBitmap& frame : frames)
        frame.freeMemory();
    loaded = 0;
}

void CMoon::readAhead(int count) {
    // Pictures already read do not use up the count, so repeated calls work through the whole set:
    // at 4 a call, 75 pictures need at most 19 calls.
    for (int i = 0; i < kMoonFrames && count > 0; ++i)
        if (frames[i].pixelsPending()) {
            frames[i].readPixels();
            --count;
        }
}

void CMoon::advance(float seconds) {
    position += seconds * 12.0f;
    // 74, not 75: the last picture is never shown.
    if (position >= 74.0f) position -= 74.0f;
}

// Needs a loaded set and a renderer, even when no pictures are open: the camera and fog are set
// before the check of `loaded`.
void CMoon::draw() {
    pollSound();
    clearFrameBuffer();
    CMatrix camera;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            camera.m[r * 3 + c] = kMenuCamera[r][c];
    gRenderer->setCameraMatrix(camera);
    gRenderer->setCameraPositionFixed(static_cast<int32_t>(kMenuCameraPosition[0] * 256),
                                      static_cast<int32_t>(kMenuCameraPosition[1] * 256),
                                      static_cast<int32_t>(kMenuCameraPosition[2] * 256));
    gRenderer->setFieldOfView(kMenuFieldOfView);
    gRenderer->setObjectPosition(0, 0, 0);
    gSet->setFogOverride(1, -37000, -37000, 37000);
    setMenuColorScale();
    gSet->setFogOverrideDistance(6500);
    gSet->setFogOverride(0, 0, 0, 0);
    if (!loaded) return;
    setAdditiveBlend(1);
    int index = static_cast<int>(position);
    // advance() takes off one wrap per call, so a position beyond the last picture falls back to
    // picture 0.
    if (index > 74 || index < 0) index = 0;
    frames[index].draw(0, 0, 0xFFFF);
    setAdditiveBlend(0);
}

void CMouse::loadCursors() {
    char name[32];
    for (int i = 0; i < kMouseCursorPictures; ++i) {
        // The order fixes the offsets that draw() uses: 0..7 are crsr1..8, 8..14 flame1..7 and
        // 15..21 crsrskll1..7. The rest repeat crsrskll7, so the skull animation holds its last
        // picture for 8 more frames.
        if (i < 8)
            std::snprintf(name, sizeof name, "crsr%d", i + 1);
        else if (i < 15)
            std::snprintf(name, sizeof name, "flame%d", i - 7);
        else if (i < 22)
            std::snprintf(name, sizeof name, "crsrskll%d", i - 14);
        else
            std::snprintf(name, sizeof name, "crsrskll7");
        pictures[i].load(name, 54, 55);
    }
}

void CMouse::draw() {
    const int frame = time >> 16;
    int picture = 0;
    if (state == 1) picture = 1 + frame;
    if (state == 2) picture = 15 + frame;
    if (picture >= kMouseCursorPictures) picture = kMouseCursorPictures - 1;
    pictures[picture].draw(gMouseX - 13, gMouseY - 12, 0xFFFF);
    // The click adds a flame over the cursor: frame 0 shows picture 1 with picture 8 on top, frame
    // 6 picture 7 with 14.
    if (state == 1 && 8 + frame < 15) {
        setAdditiveBlend(1);
        pictures[8 + frame].draw(gMouseX - 13, gMouseY - 12, 0x8000);
        setAdditiveBlend(0);
    }
    if (state == 0) return;
    // One frame is 65536 / 32 = 2048 ticks. Time moves after drawing, so a new animation starts
    // with its frame 0.
    time += gFrameTicks * 32;
    if ((state == 1 && time >= kClickEnd) || (state == 2 && time >= kSkullEnd)) {
        state = 0;
        time = 0;
    }
}

// Leaves the button bits set for other readers, unlike takeClick, and does not restart a running
// animation.
void CMouse::startClick(int buttons) {
    if ((gMouseButtons & buttons) && state == 0) {
        state = 1;
        time = 0;
    }
}

// A click is reported and its bits are cleared even while an animation runs, so one press is not
// taken twice; only the start of a new animation waits for the idle state.
bool CMouse::takeClick(int buttons, int skull) {
    if (!(gMouseButtons & buttons)) return false;
    if (state == 0) {
        state = skull ? 2 : 1;
        time = 0;
    }
    gMouseButtons &= ~buttons;
    return true;
}

void CMouse::getPosition(int* x, int* y) const {
    *x = gMouseX;
    *y = gMouseY;
}
