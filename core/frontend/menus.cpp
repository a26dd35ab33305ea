// The title menu, the option menu, the shared menu pass and the monitor calibration.
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/frontend/backdrop.h"
#include "core/frontend/frontend.h"
#include "core/game/game.h"
#include "core/mission/end_screens.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/ini/settings.h"
#include "engine/raster/texture_cache.h"
#include "platform/system.h"
#include "sound/sndmain.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstdio>
#include <cstring>

int gMenuDirection = 0;

namespace {
constexpr char kVersionText[] = "1.4";

bool pressed(int code) {
    return gKeyState->wasPressed(code) != 0;
}

// The four entries' texts rebuilt from the message table, each cut to 255 characters.
void translateItems(const char* const* names, char (*texts)[256], const char** items, int count) {
    // The items point into `texts`, so that array must live as long as the list is used. Each row
    // must hold 256 characters.
    for (int i = 0; i < count; ++i) {
        std::snprintf(texts[i], 256, "%s", translateMessage(names[i]));
        items[i] = texts[i];
    }
}
} // namespace

// Draws first and reads the keys afterwards, so a move of the selection shows on the next pass.
// The caller flips the screen.
int processMenuList(const char* const* items, int count, int& selected, int y, const char* title) {
    if (count > 0 && selected >= count) selected = count - 1; // a menu whose last item went away
    CBitFont* font = gThemeFont;
    const int cell = font->charCellHeight('X');
    if (title) {
        const int x = (640 - font->textWidth(title)) / 2;
        // The same text one pixel down and right in another colour forms the shadow; it has to be
        // drawn before the title itself.
        font->drawText(title, x + 1, y + 1, 2, 0);
        font->drawText(title, x, y, 250, 0);
        y += cell;
    }
    for (int i = 0; i < count; ++i) {
        const int x = (640 - font->textWidth(items[i])) / 2;
        font->drawText(items[i], x, y + 1, 4, -1);
        font->drawText(items[i], x, y, i == selected ? 255 : 252, -1);
        // Without a title the rows are spread to two cells each.
        y += title ? cell : 2 * cell;
    }
    gDebugFont->drawText(kVersionText, 640 - gDebugFont->textWidth(kVersionText), 0, 250, 0);

    if (count <= 0) return -1;
    // A colon in the text marks an entry with a value. Only such entries answer Left and Right;
    // Enter works on all of them.
    const bool hasValue = selected >= 0 && selected < count && std::strchr(items[selected], ':');
    // Both ends wrap: in a list of 4, Up from 0 goes to 3 and Down from 3 to 0.
    if (pressed(kMenuKeyUp)) selected = selected <= 0 ? count - 1 : selected - 1;
    if (pressed(kMenuKeyDown)) selected = selected >= count - 1 ? 0 : selected + 1;
    if (hasValue) {
        if (pressed(kMenuKeyLeft)) {
            gMenuDirection = 1;
            return selected;
        }
        if (pressed(kMenuKeyRight)) {
            gMenuDirection = 0;
            return selected;
        }
    }
    if (pressed(kMenuKeyEnter)) {
        gMenuDirection = 0;
        return selected;
    }
    return -1;
}

// Needs a loaded set. The timer is updated first because the backdrop advances by the frame time
// it yields.
void menuPassPrologue() {
    gGame.updateFrameTimer();
    gSet->setFogOverride(1, -37000, -37000, 37000);
    setMenuColorScale();
    gSet->setFogOverrideDistance(3500);
    gMoon.advance(gGame.frameTime);
    gMoon.draw();
    gSet->setFogOverride(0, 0, 0, 0);
}

int titleMenu() {
    platform::debugOutput("front end: title menu\n");
    // Leaves before anything is loaded or started, so there is nothing to release.
    if (FrameBuffer.height < 480) return 1;
    // Without Direct3D a game resolution higher than 480 rows is brought down to 640 x 480.
    if (!useDirect3D && gGame.gamePIXY > 480) {
        gGame.gamePIXX = 640;
        gGame.gamePIXY = 480;
    }
    flushInput();
    flushTextureCache();
    int selected = 0;
    gMoon.loadFrames();
    gGame.resetFrameTimer();
    int result = 0;
    bool firstPass = true;
    char texts[4][256];
    while (!result) {
        menuPassPrologue();
        const char* const names[4] = {"S T A R T", "O P T I O N S", "L O A D", "Q U I T"};
        const char* items[4];
        translateItems(names, texts, items, 4);
        const int choice = processMenuList(items, 4, selected, 310, nullptr);
        // The first pass blanks the finished picture, so the first frame shown is empty; the music
        // starts and stray input is dropped at the end of that pass.
        if (firstPass) clearFrameBuffer();
        flipScreen();
        gMoon.readAhead(4);
        if (choice == 0 || choice == 2) {
            // The backdrop and the sounds are released for the time of the mission and set up
            // again after it. loadFrames does nothing while the pictures count as loaded, so the
            // release must come first.
            gMoon.freeFrames();
            gSound.stopAndFreeSamples();
            if (choice == 0) {
                const bool ctrl = gKeyState->isDown(kMenuKeyCtrl);
                const bool shift = gKeyState->isDown(kMenuKeyLeftShift);
                // Ctrl with the left Shift gives 2, Ctrl alone 1; Shift alone counts as 0.
                playMission(ctrl && shift ? 2 : ctrl ? 1 : 0);
            } else {
                loadGame(nullptr, 1);
            }
            flushInput();
            flushTextureCache();
            gMoon.loadFrames();
            gSound.startMenuMusic();
        } else if (choice == 1) {
            optionMenu(0);
        } else if (choice == 3) {
            result = 99;
        }
        if (pressed(kMenuKeyEsc)) result = 99;
        // Shortcuts held with Ctrl: M toggles the sound, D or L opens the developer menu, which
        // runs with the menu music stopped.
        if (gKeyState->isDown(kMenuKeyCtrl)) {
            if (pressed(kMenuKeyM)) {
                muteSound(!isSoundMuted());
                gSound.startMenuMusic();
            }
            if (pressed(kMenuKeyD) || pressed(kMenuKeyL)) {
                gSound.stopAndFreeSamples();
                debugEditorMenu();
                gSound.startMenuMusic();
            }
            pressed(kMenuKeyF); // read and ignored
        }
        if (firstPass) {
            firstPass = false;
            gSound.startMenuMusic();
            flushInput();
        }
        // Also catches a quit requested inside a mission or submenu, which returns here normally.
        // The loop then ends and the music and pictures are released below.
        if (gQuitRequested) result = 99;
    }
    gSound.stopAndFreeSamples();
    gMoon.freeFrames();
    return result;
}

// From the title menu the music and pictures belong to the caller and stay untouched; only the
// call from the game starts and releases them here.
void optionMenu(int fromGame) {
    if (fromGame) {
        gSound.startMenuMusic();
        gMoon.loadFrames();
    }
    gGame.resetFrameTimer();
    int selected = 0;
    char title[256], texts[4][256];
    while (!gQuitRequested) {
        menuPassPrologue();
        gGame.heroNumber = 9;
        std::strncpy(title, translateMessage("Option Menu"), 255);
        // strncpy writes no terminator when the text fills all 255 characters.
        title[255] = 0;
        const char* const names[4] = {"Graphic options", "Sound options", "Control options", "Credits"};
        const char* items[4];
        translateItems(names, texts, items, 4);
        const int choice = processMenuList(items, 4, selected, 290, title);
        flipScreen();
        if (choice == 0) {
            graphicOptionsMenu();
        } else if (choice == 1) {
            soundOptionsMenu();
        } else if (choice == 2) {
            // A changed control type can make existing bindings unusable, so the key menu opens at
            // once; its closing check restores the defaults if needed.
            const int before = gGame.gameControl;
            controlOptionsMenu();
            if (gGame.gameControl != before) customizeKeys();
        } else if (choice == 3) {
            rollCredits();
            // The menu music has to be started again once the credits are over.
            gSound.startMenuMusic();
        }
        if (pressed(kMenuKeyEsc)) break;
    }
    if (fromGame) {
        gMoon.freeFrames();
        gSound.stopAndFreeSamples();
    }
    // Reached after Esc and after a quit alike, so changes made in the submenus are saved either
    // way.
    saveSettings();
}

namespace {
// Shows one step and blocks until a key is typed. The text goes over the picture, at positions
// fixed for 640 x 480: with a cell of 12 rows the lines stand at 444 and 24.
void showCalibrationScreen(CAlphaBitmap& picture, const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, "%s%s", text, translateMessage("  Press any key to continue."));
    clearFrameBuffer();
    picture.draw(0, 0, 0xFFFF);
    const int cell = gDebugFont->charCellHeight('X');
    gDebugFont->printCentered(320, 480 - 3 * cell, 248, -1, line);
    gDebugFont->printCentered(320, 2 * cell, 248, -1, translateMessage("Monitor calibration"));
    flipScreen();
    // Discards earlier key presses, so each step needs a key of its own.
    flushInput();
    waitForTypedKey();
}
} // namespace

// Loads the test picture once, shows it under every step and frees it before returning.
void calibrateMonitor() {
    platform::debugOutput("front end: monitor calibration\n");
    CAlphaBitmap picture;
    picture.load("brightness", 640, 480);
    static const char* const kSteps[] = {
        "1. Turn off all the lights in your room.",
        "2. Turn your brightness up, so that you see 3 bars on the left side of the screen.",
        "3. Turn down the brightness, so that the left 2 bars become the same color.",
        "4. Turn your contrast all the way up.",
        "You're done with calibration.",
    };
    for (const char* step : kSteps)
        showCalibrationScreen(picture, translateMessage(step));
    picture.freeMemory();
    flushInput();
}
