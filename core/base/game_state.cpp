/*
 * Backs the settings and run state with a default object, so the shared pointer can be used before
 * another state is lent. Construction binds the keys through setDefaultKeys; the other methods
 * just store what they are given.
 */
#include "core/base/game_state.h"

#include "core/base/fatal.h"

namespace {
CGameState gDefaultGameState;
} // namespace

CGameState* gGameState = &gDefaultGameState;

void CGameState::setDefaultKeys() {
    // Set gameControl before calling: during construction it still holds its initial 1, which
    // binds fire to 512 and both turn keys to 597.
    const int type = gameControl;
    const bool keyboard = type == 0 || type == 3;
    const bool gamepad = type == 2;
    keyWalk = gamepad ? 595 : 17;
    keyBackup = gamepad ? 596 : 31;
    keyRun = 42;
    keyStrafe = 56;
    keyStrafeLeft = 30;
    keyStrafeRight = 32;
    keyRight = keyboard ? 333 : gamepad ? 594 : 597;
    keyLeft = keyboard ? 331 : gamepad ? 593 : 597;
    keyFire = keyboard ? 29 : gamepad ? 514 : 512;
    keyUseItem = gamepad ? 516 : 28;
    keyLight = 16;
    keyDraw = keyboard ? 33 : gamepad ? 515 : 513;
    keyPointUp = type == 1 ? 598 : 328;
    keyPointDown = type == 1 ? 598 : 336;
    keyWeapon1 = 2;
    keyWeapon2 = 3;
    keyWeapon3 = 4;
    keyNextWeapon = 13;
    keyPrevWeapon = 12;
    keyNextItem = 26;
    keyPrevItem = 27;
    keyItemDesc = 25;
    keyNextAmmo = 41;
    keyDrop = 18;
    keyMap = keyCompass = keyUseSPS = keySpare = -1;
    reservedKeys1[0] = reservedKeys1[1] = reservedKey2 = reservedKeys3[0] = reservedKeys3[1] = -1;
    invertMouseYAxis = 0;
    alwaysRun = 0;
    xMouseSensitivity = yMouseSensitivity = 65536;
    aimMode = 0;
}

void CGameState::setTweakVector(CVector* vector, float step) {
    tweakVector = vector;
    tweakStep = step;
}

void CGameState::setHeadView(int on) {
    headView = on;
}

void CGameState::slamDT(float seconds) {
    if (seconds < 0.0f) fatalError("CGame::slamDT - invalid dt!");
    frameTime = seconds;
    // Truncates to 16.16, so 0.02 s gives 1310 ticks; frameTime keeps the exact value.
    frameTicks = static_cast<int>(seconds * 65536.0f);
}
