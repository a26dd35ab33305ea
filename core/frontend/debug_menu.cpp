/*
 * Runs a plain text menu that redraws the screen, waits for one typed key and carries out the
 * chosen action to its end before drawing again. It leaves on Esc or when a quit was requested.
 */
#include "core/frontend/frontend.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "platform/system.h"
#include "engine/toolkit/edittool.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

void debugEditorMenu() {
    flushInput();
    for (bool first = true;; first = false) {
        clearFrameBuffer();
        drawString2D("Morvale(R) Debug/editor Menu", 0, 0);
        drawString2D("1. Play a mission", 0, 22);
        drawString2D("2. Host game", 0, 33);
        drawString2D("3. Join game", 0, 44);
        drawString2D("Z. Display memory usage info", 0, 187);
        flipScreen();
        if (first) platform::debugOutput("front end: developer menu\n");
        // Drops keys typed before the menu was visible, so they cannot choose an entry.
        flushInput();
        int c = waitForTypedKey();
        // Folds lower case to upper, so 'z' (122) becomes 'Z' (90).
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (c == '1') {
            playMission(0);
        } else if (c == '2') {
            gGame.hostGame();
        } else if (c == '3') {
            gGame.joinGame();
        } else if (c == 'Z') {
            char report[512];
            CEditorTools::getHeapReport(report, sizeof report);
            CEditorTools::showMessage("%s", report);
        } else if (c == 27) {
            flushInput();
            return;
        } else if (c == 0 && gQuitRequested) {
            return; // the window is gone: nothing more can be typed
        }
    }
}
