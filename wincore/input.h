// Keyboard and mouse state: the key tables indexed by key code, the typed-character ring, the mouse
// position and buttons, and CKeyState, through which the rest of the program reads the keys.
#pragma once

#include <cstdint>

// Key codes: 0..511 scan codes (+256 extended), 512 left, 513 right, 524 middle mouse button, 514..523
// controller buttons, 593..596 stick directions, 597/598 mouse axes, 599 no key.
constexpr int kKeyCodeCount = 600;
constexpr int kKeyLeftMouse = 512;
constexpr int kKeyRightMouse = 513;
constexpr int kKeyMiddleMouse = 524;
constexpr int kTypedRingSize = 20;

extern uint8_t gKeyDown[kKeyCodeCount];
extern int gKeyReleased[kKeyCodeCount];
extern int gKeyCodeMask; // 127: extended keys fold onto their base codes; 511: they keep their own
extern int gMouseX, gMouseY;
extern int gMouseButtons; // 1 left, 2 right, 4 middle

// Main thread only. Codes outside 0..599 are ignored (read as up).
class CKeyState {
  public:
    virtual ~CKeyState() = default;
    virtual int isDown(int code);
    // Reads the key and clears it, so a held key is seen once until its next auto-repeat.
    virtual int wasPressed(int code);
    virtual void clearTypedKeys();
    int getTypedKey();
    int getTypedKeyUpper();
    void pressKey(int code);
    void releaseKey(int code);
    void setExtendedKeys(int flag);
};
extern CKeyState* gKeyState;

void pushTypedKey(int character);
int typedKeyAvailable();
// Waits (presenting frames) for a typed character; 0 when the program is quitting.
int waitForTypedKey();
void clearTypedKeys();

// Moves the pointer to (x, y) in frame pixels and records it.
void setMousePosition(int x, int y);
void clearMouseButtons();
// Discards pending keys, typed characters and mouse buttons, waiting for the next 1/18 s step.
void flushInput();

// Display name of a key code; "(invalid key)" for codes without one.
const char* getKeyName(int code);
