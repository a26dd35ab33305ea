/*
 * Keeps the keyboard and mouse state in global tables and the typed characters in a small ring.
 * CKeyState reads and sets one flag per key code after a range check, while pushTypedKey and
 * waitForTypedKey work on the ring. Waiting for a character presents frames or pumps messages
 * until one arrives or the program quits. flushInput empties the key flags, the ring and the mouse
 * buttons on both sides of a timer step.
 */
#include "wincore/input.h"

#include "platform/system.h"
#include "platform/window.h"
#include "wincore/timer.h"
#include "wincore/window.h"

#include <cstring>

uint8_t gKeyDown[kKeyCodeCount];
int gKeyReleased[kKeyCodeCount];
int gKeyCodeMask = 127;
int gMouseX = 0, gMouseY = 0;
int gMouseButtons = 0;

namespace {
// Equal read and write positions mean an empty ring, so at most 19 of the 20 places hold
// characters.
int gTypedRing[kTypedRingSize];
int gTypedWrite = 0;
int gTypedRead = 0;
CKeyState gKeyStateObject;

bool validCode(int code) {
    return code >= 0 && code < kKeyCodeCount;
}
} // namespace

CKeyState* gKeyState = &gKeyStateObject;

int CKeyState::isDown(int code) {
    return validCode(code) ? gKeyDown[code] : 0;
}

int CKeyState::wasPressed(int code) {
    if (!validCode(code)) return 0;
    int down = gKeyDown[code];
    gKeyDown[code] = 0;
    return down;
}

void CKeyState::clearTypedKeys() {
    ::clearTypedKeys();
}

int CKeyState::getTypedKey() {
    // The mask keeps the low byte; a quit during the wait also comes back as 0.
    return waitForTypedKey() & 0xFF;
}

int CKeyState::getTypedKeyUpper() {
    int c = getTypedKey();
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

void CKeyState::pressKey(int code) {
    if (validCode(code)) gKeyDown[code] = 1;
}

void CKeyState::releaseKey(int code) {
    if (validCode(code)) gKeyDown[code] = 0;
}

void CKeyState::setExtendedKeys(int flag) {
    gKeyCodeMask = flag ? 511 : 127;
}

void pushTypedKey(int character) {
    gTypedRing[gTypedWrite] = character;
    gTypedWrite = (gTypedWrite + 1) % kTypedRingSize;
    // A full ring gives up its oldest character: with read at 0 and write at 19, the write
    // position wraps to 0 and read moves on to 1. Without this step the full ring would look
    // empty.
    if (gTypedWrite == gTypedRead) gTypedRead = (gTypedRead + 1) % kTypedRingSize;
}

int typedKeyAvailable() {
    return gTypedWrite != gTypedRead ? 1 : 0;
}

int waitForTypedKey() {
    while (!typedKeyAvailable() && !gQuitRequested) {
        if (gWindowDisplay.present)
            gWindowDisplay.present();
        else
            pumpMessages();
    }
    // Reached with an empty ring only on quitting; a character already waiting is still delivered
    // then.
    if (!typedKeyAvailable()) return 0;
    int c = gTypedRing[gTypedRead];
    gTypedRead = (gTypedRead + 1) % kTypedRingSize;
    return c;
}

void clearTypedKeys() {
    gTypedWrite = gTypedRead = 0;
}

void setMousePosition(int x, int y) {
    platform::warpMouse(x, y);
    // Recorded here as well, so readers see the new position at once.
    gMouseX = x;
    gMouseY = y;
}

void clearMouseButtons() {
    gMouseButtons = 0;
}

namespace {
struct KeyName {
    int code;
    const char* name;
};
// The program's own key names; the platform has no names of its own, so this table answers for all.
constexpr KeyName kKeyNames[] = {
    {1, "Esc"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "-"},
    {13, "="},
    {14, "BackSpace"},
    {15, "Tab"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "["},
    {27, "]"},
    {28, "Enter"},
    {29, "LeftCtrl"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, ";"},
    {40, "'"},
    {41, "`"},
    {42, "LeftShift"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, ","},
    {52, "."},
    {53, "/"},
    {54, "RightShift"},
    {55, "NumPad*"},
    {56, "LeftAlt"},
    {57, "Space"},
    {58, "CapsLock"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "Pause"},
    {70, "ScrollLock"},
    {71, "NumPad7"},
    {72, "NumPad8"},
    {73, "NumPad9"},
    {74, "NumPad-"},
    {75, "NumPad4"},
    {76, "NumPad5"},
    {77, "NumPad6"},
    {78, "NumPad+"},
    {79, "NumPad1"},
    {80, "NumPad2"},
    {81, "NumPad3"},
    {82, "NumPad0"},
    {83, "NumPad."},
    {87, "F11"},
    {88, "F12"},
    {284, "NumPadEnter"},
    {285, "RightCtrl"},
    {309, "NumPad/"},
    {312, "RightAlt"},
    {325, "NumLock"},
    {327, "Home"},
    {328, "Up"},
    {329, "PgUp"},
    {331, "Left"},
    {333, "Right"},
    {335, "End"},
    {336, "Down"},
    {337, "PgDn"},
    {338, "Ins"},
    {339, "Del"},
    {512, "Left Mouse Button"},
    {513, "Right Mouse Button"},
};
} // namespace

const char* getKeyName(int code) {
    // The table has gaps, such as code 43, which run through the whole search to the fallback
    // text.
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return k.name;
    return "(invalid key)";
}

namespace {
void emptyInput() {
    clearTypedKeys();
    clearMouseButtons();
    std::memset(gKeyDown, 0, sizeof gKeyDown);
}
} // namespace

void flushInput() {
    emptyInput();
    uint32_t step = readTimer() >> 16;
    // A step is 65536 ticks; at the 1180 ticks per millisecond of the millisecond clock that is
    // about 55.5 ms, and the wait lasts for whatever remains of the current one. Testing for a
    // change instead of a larger value also works when the 32-bit timer wraps.
    while ((readTimer() >> 16) == step) {
        clearTypedKeys();
        platform::sleepMilliseconds(1); // a wait on the clock: the manual clock moves on
    }
    // Emptied again, so keys and buttons recorded during the wait are dropped too.
    emptyInput();
}
