// Key customisation: the pick list of the 24 actions, capturing a new key, the validity of codes for
// the control type.
#include "core/base/fatal.h"
#include "core/frontend/frontend.h"
#include "core/game/game.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/input_name.h"
#include "wincore/window.h"

#include <cstdio>
#include <cstring>

namespace {
// Marks an action whose key was given to another one. isInputInvalidForControl accepts it for
// every control type, so an unbound action does not bring the defaults back.
constexpr int kNoKey = 599;

// The label is a copy, cut to 39 characters; the binding points at the game's own field, so
// writing through it changes the controls at once.
struct SCustomKey {
    char label[40];
    int* binding;
};
SCustomKey gCustomKeys[kMaxCustomKeys];
int gCustomKeyCount = 0;

// Starts from an empty list each time, so labels follow the current language and settings. The
// order matters: customizeKeys shows entry i in row i + 1 of its pick list.
void buildCustomKeys() {
    gCustomKeyCount = 0;
    CGame& g = gGame;
    addCustomKey(&g.keyWalk, translateMessage("Forward"));
    addCustomKey(&g.keyBackup, translateMessage("Back"));
    // With alwaysRun set, the same binding is labelled as the key for walking.
    addCustomKey(&g.keyRun, translateMessage(g.alwaysRun ? "Walk" : "Run"));
    addCustomKey(&g.keyStrafe, translateMessage("Strafe on"));
    addCustomKey(&g.keyStrafeLeft, translateMessage("Strafe left"));
    addCustomKey(&g.keyStrafeRight, translateMessage("Strafe right"));
    addCustomKey(&g.keyLeft, translateMessage("Turn left"));
    addCustomKey(&g.keyRight, translateMessage("Turn right"));
    addCustomKey(&g.keyFire, translateMessage("Fire gun / action"));
    addCustomKey(&g.keyUseItem, translateMessage("Use item"));
    addCustomKey(&g.keyLight, translateMessage("Lantern"));
    addCustomKey(&g.keyDraw, translateMessage("Draw weapon"));
    addCustomKey(&g.keyPointUp, translateMessage("Point up"));
    addCustomKey(&g.keyPointDown, translateMessage("Point down"));
    addCustomKey(&g.keyWeapon1, translateMessage("Select revolver"));
    addCustomKey(&g.keyWeapon2, translateMessage("Select sword / axe"));
    addCustomKey(&g.keyWeapon3, translateMessage("Select cross"));
    addCustomKey(&g.keyNextWeapon, translateMessage("Next weapon"));
    addCustomKey(&g.keyPrevWeapon, translateMessage("Previous weapon"));
    addCustomKey(&g.keyNextItem, translateMessage("Next item"));
    addCustomKey(&g.keyPrevItem, translateMessage("Previous item"));
    addCustomKey(&g.keyItemDesc, translateMessage("Item description"));
    addCustomKey(&g.keyNextAmmo, translateMessage("Next ammo"));
    addCustomKey(&g.keyDrop, translateMessage("Drop item or weapon"));
}

// Must come before the key state is read, or the gamepad's codes would be out of date; other
// control types need no poll.
void pollIfGamepad() {
    if (gGame.gameControl == 2) gGame.pollGamepad();
}

bool anyCodeDown() {
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (gKeyState->isDown(code)) return true;
    return false;
}

// Presents frames while any code is down; holding Escape ends the wait. True when Escape ended it.
bool waitForRelease() {
    pollIfGamepad();
    while (anyCodeDown() && !gQuitRequested) {
        if (gKeyState->isDown(kMenuKeyEsc)) return true;
        CEditorTools::showStatus("%s", translateMessage("OK - you can release the key now..."));
        flipScreen();
        pollIfGamepad();
    }
    return gKeyState->isDown(kMenuKeyEsc) != 0;
}

void rebind(int index) {
    SCustomKey& key = gCustomKeys[index];
    // The key that chose the entry may still be down; without this wait it would be captured as
    // the new binding. Escape leaves the old binding in place.
    if (waitForRelease()) {
        flushInput();
        return;
    }
    CEditorTools::showStatus("%s%s", translateMessage("Press new key or button for "), key.label);
    // Switched on only for the capture. Every path from here reaches the matching call with 0 at
    // the end, so do not return in between.
    gKeyState->setExtendedKeys(1);
    int code = -1;
    // readSingleKey answers -1 for no key and -2 for several, so only one code alone ends the
    // loop. A quit leaves the code negative and the binding unchanged.
    while (!gQuitRequested) {
        flipScreen();
        code = readSingleKey();
        if (code >= 0) break;
    }
    if (code >= 0) {
        *key.binding = code;
        CEditorTools::showStatus("%s", translateMessage("OK - you can release the key now..."));
        flipScreen();
        pollIfGamepad();
        // Holds on until the new key is up, so the press is over before the pick list opens again.
        while (anyCodeDown() && !gQuitRequested) {
            flipScreen();
            pollIfGamepad();
        }
        // A code serves one action at a time: if Use item had code 57 and Fire now takes it, Use
        // item becomes 599.
        for (int i = 0; i < gCustomKeyCount; ++i)
            if (i != index && *gCustomKeys[i].binding == code) *gCustomKeys[i].binding = kNoKey;
    }
    gKeyState->setExtendedKeys(0);
}
} // namespace

// Stores the pointer, so the binding must outlive the list. Going past kMaxCustomKeys is fatal
// rather than ignored.
void addCustomKey(int* binding, const char* label) {
    if (gCustomKeyCount >= kMaxCustomKeys) FATAL("Too many custom keys!");
    SCustomKey& key = gCustomKeys[gCustomKeyCount++];
    std::snprintf(key.label, sizeof key.label, "%s", label);
    key.binding = binding;
}

// Types 1 and 2 split the codes 512..524 and 593..598 between them: 512, 513, 524, 597 and 598 are
// refused by type 2 and the others by type 1, while type 0 refuses them all. So 513 is fine for
// type 1 only.
bool isInputInvalidForControl(int code) {
    switch (gGame.gameControl) {
    case 0:
        return (code >= 512 && code <= 524) || (code >= 593 && code <= 598);
    case 1:
        return (code >= 514 && code <= 523) || (code >= 593 && code <= 596);
    case 2:
        return code == 512 || code == 513 || code == 524 || code == 597 || code == 598;
    default:
        return false;
    }
}

// Scans all codes and stops at the second one found, since a combination cannot be bound.
int readSingleKey() {
    pollIfGamepad();
    int found = -1;
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (!gKeyState->isDown(code)) continue;
        if (found >= 0) return -2;
        found = code;
    }
    return found;
}

void customizeKeys() {
    // An xCenter of 0 counts as not calibrated; cancelling the calibration skips the whole menu,
    // including the check at the end.
    if (gGame.gameControl == 2 && gGame.xCenter == 0 && !calibrateGamepad()) return;
    int last = 0;
    while (!gQuitRequested) {
        buildCustomKeys();
        clearFrameBuffer();
        flipScreen();
        CPickList list;
        list.add(translateMessage("Restore defaults"));
        for (int i = 0; i < gCustomKeyCount; ++i) {
            char line[320];
            std::snprintf(line, sizeof line, "%s\t%s", gCustomKeys[i].label,
                          getInputName(*gCustomKeys[i].binding));
            list.add(line);
        }
        list.setOkButtonText(translateMessage("Select"));
        list.setCancelButtonText(translateMessage("Close"));
        list.setColumns(1);
        // Row 0 restores the defaults, so actions start at row 1; a negative answer closes the
        // menu. The last row is passed back in so that the list reopens where the player was.
        const int choice = list.run(translateMessage("Edit key settings"), last, 0);
        if (choice < 0) break;
        last = choice;
        if (choice == 0) {
            gGame.setDefaultKeys();
            continue;
        }
        const int index = choice - 1;
        const int code = *gCustomKeys[index].binding;
        // Bindings that sit on mouse or gamepad codes are refused here, before rebind can
        // overwrite them.
        if (code == 597 || code == 598) {
            CEditorTools::showError("%s%s", gCustomKeys[index].label,
                                    translateMessage(" is assigned to the mouse.  Can't assign a key."));
        } else if (code >= 593 && code <= 596) {
            // An error box, not a status line the next pass would paint over at once.
            CEditorTools::showError("%s%s", gCustomKeys[index].label,
                                    translateMessage(" is assigned to the gamepad.  Can't assign a key."));
        } else {
            rebind(index);
        }
    }
    // Runs on every way out of the loop. The option menu calls this function after the control
    // type changes, so codes left from the former type are caught here.
    buildCustomKeys();
    for (int i = 0; i < gCustomKeyCount; ++i) {
        // One unusable code resets the whole set, so the search stops at the first and a single
        // message is shown.
        if (isInputInvalidForControl(*gCustomKeys[i].binding)) {
            gGame.setDefaultKeys();
            CEditorTools::showError("%s", "One or more keys not valid.  Restoring default controls.");
            break;
        }
    }
}
