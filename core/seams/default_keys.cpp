// Seam: the default key bindings per control type, until the player-controls work lands and
// takes CGame::setDefaultKeys over (it owns the bindings' meaning and the control menu's use).
#include "core/game/game.h"

void CGame::setDefaultKeys() {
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
    invertMouseYAxis = 0;
    alwaysRun = 0;
    xMouseSensitivity = yMouseSensitivity = 65536;
    aimMode = 0;
}
