// The player controls: the key bindings, the four control schemes that fill the control record each
// pass, the gamepad's pseudo keys and the clearing of the record.
#include "core/game/player_controls.h"
#include "core/game/game_loop_local.h"

#include "core/actor/actor_type.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/journal/field_notes.h"
#include "core/heroes/rook.h"
#include "core/actor/mission_actors.h"
#include "core/net/net_game.h"
#include "core/puzzle/puzzle.h"
#include "core/set/set.h"
#include "wincore/controller/joystick.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int gPreviousMouseButtons = 0;
SMouseWalkState gMouseWalk;
MouseWalk gMouseWalkHook = nullptr;

// The type is checked before the cast because flashlightRaise belongs to CRook; without a local
// hero the answer is 0.
int weaponKeysLocked() {
    CVantorActor* hero = localHero();
    return hero && isActorOfTypeHash(hero, CRook::actorType.hash) &&
           static_cast<CRook*>(hero)->flashlightRaise > 0.0f;
}

namespace {

constexpr int kGamepadFirstButton = 514;
constexpr int kGamepadLeft = 593, kGamepadRight = 594, kGamepadForward = 595, kGamepadBack = 596;

// The range check makes a negative or too large binding read as a key that is up, without touching
// the table.
int down(int key) {
    return key >= 0 && key < kKeyCodeCount && gKeyDown[key] != 0;
}
// Compares with the copy taken at the end of the last control pass, so it is true both when a key
// goes down and when it comes up.
int changed(int key) {
    return key >= 0 && key < kKeyCodeCount && gKeyDown[key] != gPreviousKeyDown[key];
}
int pressed(int key) {
    return key >= 0 && gKeyState->wasPressed(key);
}

// Moves `value` toward 0 by `amount` without crossing it.
float decay(float value, float amount) {
    // The limit at 0 stops an overshoot: 0.1 lowered by 0.25 gives 0, not -0.15.
    if (value > 0.0f) return std::max(0.0f, value - amount);
    return std::min(0.0f, value + amount);
}

// A turn or pitch value within -0.25 .. 0.25: the low key lowers it (else the high key raises it) so
// that the limit is reached after `rampTime` seconds; with neither down it returns to 0 within
// `returnTime` seconds.
float ramp(float value, int lowKey, int highKey, float dt, float rampTime, float returnTime) {
    if (!down(lowKey) && !down(highKey)) return decay(value, dt * 0.25f / returnTime);
    // A quarter of the full range is the limit, so with a rampTime of 0.3 s a pass of 0.03 s moves
    // the value by 0.025, a tenth of the way.
    const float step = dt * 0.25f / rampTime;
    if (down(lowKey)) return std::max(-0.25f, value - step);
    return std::min(0.25f, value + step);
}

// The one-pass pulses and the inventory keys, shared by the keyboard and Mouse schemes.
void pulsesAndInventory(CGame& g, SPlayerControls& c) {
    // Gives 1 only in the pass where the key goes down: a held key has not changed, and a release
    // has changed but is no longer down.
    c.useItem = changed(g.keyUseItem) ? down(g.keyUseItem) : 0;
    c.light = changed(g.keyLight) ? down(g.keyLight) : 0;
    c.draw = changed(g.keyDraw) ? down(g.keyDraw) : 0;
    c.spare = changed(g.keySpare) ? down(g.keySpare) : 0;
    c.drop = changed(g.keyDrop) ? down(g.keyDrop) : 0;
    const bool weaponsLocked = weaponKeysLocked() != 0;
    CInventory* inventory = localInventory();
    // The pulses above are already set at this point, so they work without an inventory too.
    if (!inventory) return;
    // The lock covers the five weapon keys only; the item, ammunition and description keys below
    // ignore it.
    if (pressed(g.keyNextWeapon) && !weaponsLocked) inventory->nextWeapon(nullptr, 5, 1);
    if (pressed(g.keyPrevWeapon) && !weaponsLocked) inventory->nextWeapon(nullptr, 5, -1);
    if (pressed(g.keyWeapon1) && !weaponsLocked) inventory->nextWeapon(nullptr, 0, 1);
    if (pressed(g.keyWeapon2) && !weaponsLocked) inventory->nextWeapon(nullptr, 3, 1);
    if (pressed(g.keyWeapon3) && !weaponsLocked) inventory->nextWeapon(nullptr, 6, 1);
    if (pressed(g.keyNextItem)) inventory->nextItem(1);
    if (pressed(g.keyPrevItem)) inventory->nextItem(-1);
    if (pressed(g.keyNextAmmo)) inventory->nextAmmoType(1);
    if (pressed(g.keyItemDesc)) inventory->toggleHudSize();
}

void keyboardScheme(CGame& g, SPlayerControls& c) {
    const float dt = g.frameTime;
    // Full strafe takes 0.01 s. As strafe restarts from 0 in each pass, a pass of 0.005 s gives
    // 0.5 and one of 0.01 s or longer gives 1.
    const float slide = dt / 0.01f;
    c.strafe = 0.0f;
    if (down(g.keyStrafeLeft))
        c.strafe = std::max(-1.0f, c.strafe - slide);
    else if (down(g.keyStrafeRight))
        c.strafe = std::min(1.0f, c.strafe + slide);
    // While the strafe key is held, the left and right keys move sideways, and any turn left over
    // runs down to 0 within 0.05 s.
    if (down(g.keyStrafe)) {
        if (down(g.keyLeft))
            c.strafe = std::max(-1.0f, c.strafe - slide);
        else if (down(g.keyRight))
            c.strafe = std::min(1.0f, c.strafe + slide);
        c.turn = decay(c.turn, dt * 0.25f / 0.05f);
    } else {
        // The sensitivity is a fraction of 65536, so a setting of 65536 makes the ramp last 0.3 s.
        c.turn = ramp(c.turn, g.keyLeft, g.keyRight, dt, g.xMouseSensitivity / 65536.0f * 0.3f, 0.05f);
    }
    c.pitch = ramp(c.pitch, g.keyPointUp, g.keyPointDown, dt, g.yMouseSensitivity / 65536.0f * 0.2f, 0.1f);
    c.run = down(g.keyRun) ? 1 : 0;
    // Turns the run key round: with alwaysRun set, holding it makes the hero walk.
    if (g.alwaysRun) c.run = !c.run;
    // Written only when the key changes, so between changes the record keeps its value from pass
    // to pass.
    if (changed(g.keyWalk)) c.forward = down(g.keyWalk);
    if (changed(g.keyBackup)) c.back = down(g.keyBackup);
    // Fire is held at 0 while the death state is nonzero. A fire key still held afterwards does
    // nothing until it changes again.
    if (localHeroDeathState() != 0)
        c.fire = 0;
    else if (changed(g.keyFire))
        c.fire = down(g.keyFire);
    pulsesAndInventory(g, c);
}

void keyboardMouseScheme(CGame& g, SPlayerControls& c) {
    keyboardScheme(g, c);
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    const int x = gMouseX, y = gMouseY;
    // Done after the position is read, so the next pass measures the distance moved from the
    // centre. It also comes before the return below, so a pass with a new camera still recentres.
    setMousePosition(w / 2, h / 2);
    // In the first pass after a camera change the mouse offset is dropped and only the keys count.
    if (gSet->currentCameraRecord() != gLastControlCamera) return;
    const float halfW = w / 2 > 0 ? w / 2 : 1, halfH = h / 2 > 0 ? h / 2 : 1;
    // On a screen 640 wide with sensitivity 65536, a mouse at x 480 gives 160 / 320 x 0.75 =
    // 0.375.
    float mx = (x - w / 2) / halfW * (g.xMouseSensitivity / 65536.0f) * 0.75f;
    float my = (y - h / 2) / halfH * (g.yMouseSensitivity / 65536.0f);
    mx = std::clamp(mx, -1.0f, 1.0f);
    my = std::clamp(my, -1.0f, 1.0f);
    if (g.invertMouseYAxis) my = -my;
    float& sideways = down(g.keyStrafe) ? c.strafe : c.turn;
    // The stronger of keys and mouse wins; they are not added. The mouse can reach 1, beyond the
    // 0.25 limit of the keys.
    if (std::fabs(mx) > std::fabs(sideways)) sideways = mx;
    if (std::fabs(my) > std::fabs(c.pitch)) c.pitch = my;
}

// The Mouse scheme: the record is zeroed, the pulses and inventory keys run, then the walking.
void mouseScheme(CGame& g, SPlayerControls& c) {
    int viewX = 0, viewY = 0;
    mouseSchemePoint(gMouseX, gMouseY, FrameBuffer.width, FrameBuffer.height, viewX, viewY);
    // Clearing has to come before the pulses, which it would wipe. What must outlast a pass cannot
    // live in the record.
    c = SPlayerControls{};
    pulsesAndInventory(g, c);
    // The view size handed on has to match the one mouseSchemePoint used: 640 x 480 above 480
    // lines, else the screen's own.
    const bool tall = FrameBuffer.height > 480;
    if (gMouseWalkHook)
        gMouseWalkHook(c, viewX, viewY, tall ? 640 : FrameBuffer.width, tall ? 480 : FrameBuffer.height,
                       g.frameTime);
}

} // namespace

// Above 480 lines the point is taken into the 640 x 480 view the camera sees (x 480 / height), where
// the original scaled it up and pushed clicks outside the view.
void mouseSchemePoint(int x, int y, int screenWidth, int screenHeight, int& viewX, int& viewY) {
    int width = screenWidth, height = screenHeight;
    if (screenHeight > 480) {
        // At 1280 x 960 the point 640, 480 becomes 320, 240. The product is taken in 64 bits so
        // that it cannot overflow.
        x = static_cast<int>(static_cast<int64_t>(x) * 480 / screenHeight);
        y = static_cast<int>(static_cast<int64_t>(y) * 480 / screenHeight);
        width = 640;
        height = 480;
    }
    // The inner max keeps the upper bound from falling below 2 on a tiny view, as clamp needs
    // ordered bounds. A width of 640 allows 2 to 638.
    viewX = std::clamp(x, 2, std::max(2, width - 2));
    viewY = std::clamp(y, 2, std::max(2, height - 2));
}

void CGame::playerControls() {
    if (netMenuOpen || gFieldNotes.open || CPuzzle::active()) {
        clearControls();
        return;
    }
    // Unlike the case above, this leaves the record and the previous key table as they were.
    if (slewMode || controlsDisabled) return;
    SPlayerControls& c = *gNetGame.getMyControls();
    switch (gameControl) {
    case 0:
        keyboardScheme(*this, c);
        break;
    case 1:
        keyboardMouseScheme(*this, c);
        break;
    case 2:
        // Polled first so that the gamepad's pseudo keys are up to date when the keyboard scheme
        // runs.
        pollGamepad();
        keyboardScheme(*this, c);
        break;
    case 3:
        mouseScheme(*this, c);
        break;
    default:
        fatalError("CGame::playerControls - unknown control type");
    }
    // Taken after the scheme has run; copied earlier, the two tables would match and no key would
    // ever count as changed.
    std::memcpy(gPreviousKeyDown, gKeyDown, sizeof gPreviousKeyDown);
    gPreviousMouseButtons = gMouseButtons;
    gLastControlCamera = gSet->currentCameraRecord();
}

void CGame::clearControls() {
    *gNetGame.getMyControls() = SPlayerControls{};
    // With the table zeroed, a key still held counts as changed in the next pass, so a held walk
    // key sets the hero walking again.
    std::memset(gPreviousKeyDown, 0, sizeof gPreviousKeyDown);
    gLastControlCamera = gSet->currentCameraRecord();
    // The mouse is left where it is while the field notes or a puzzle are open; the network menu
    // does not stop here.
    if (gFieldNotes.open || CPuzzle::active()) return;
    gPreviousMouseButtons = 0;
    setMousePosition(FrameBuffer.width / 2, FrameBuffer.height / 2);
}

// Thresholds halfway between the centre and each end of the calibration, in 64 bits: the calibration
// comes from the user-editable settings.
void CGame::pollGamepad() {
    static int previousButtons = 0;
    pollJoystick();
    const int buttons = gJoystickButtons;
    for (int b = 0; b < 10; ++b) {
        const int bit = 1 << b;
        // A press is sent only when the bit was clear in the last poll, so holding a button does
        // not repeat it. Button 3 becomes key 517.
        if (buttons & bit) {
            if (!(previousButtons & bit)) gKeyState->pressKey(kGamepadFirstButton + b);
        } else {
            gKeyState->releaseKey(kGamepadFirstButton + b);
        }
    }
    previousButtons = buttons;
    // All four directions are let go first and then pressed again as the stick demands, so a
    // centred stick holds none and a diagonal holds two.
    for (int key = kGamepadLeft; key <= kGamepadBack; ++key)
        gKeyState->releaseKey(key);
    const int64_t x = gJoystickX, y = gJoystickY;
    const int64_t xc = xCenter, yc = yCenter;
    // With a centre of 32768 and a minimum of 0, left is pressed below 16384.
    if (x < xc - (xc - xStickMin) / 2) gKeyState->pressKey(kGamepadLeft);
    if (x > xc + (xStickMax - xc) / 2) gKeyState->pressKey(kGamepadRight);
    if (y < yc - (yc - yStickMin) / 2) gKeyState->pressKey(kGamepadForward);
    if (y > yc + (yStickMax - yc) / 2) gKeyState->pressKey(kGamepadBack);
}
