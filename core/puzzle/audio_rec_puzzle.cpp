// The "audioRec" screen.
#include "core/puzzle/audio_rec_puzzle.h"

#include "core/base/game_state.h"
#include "core/event/event_list.h"
#include "core/math/vector.h"
#include "engine/2d/buffer_ops.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
// One row of panel art: bitmap name, size in pixels, control kind and top-left corner. A row's
// position in the table is its entry number, and update and updateVisibility use those numbers
// directly, so a row inserted in the middle would shift the controls after it. Pictures of one
// control may share a place, like both power rows at 505, 405; updateVisibility then shows one of
// them.
struct SButtonEntry {
    const char* name;
    int width, height, kind, x, y;
};
// Entries 0..11; the knobs (12..26) follow from their three places.
constexpr SButtonEntry kButtons[] = {
    {"poweron", 61, 58, 1, 505, 405},     {"poweroff", 61, 58, 1, 505, 405},
    {"playreverse", 45, 76, 2, 296, 138}, {"playstop", 45, 76, 2, 296, 138},
    {"playforward", 45, 76, 2, 296, 138}, {"pitch1", 22, 32, 3, 369, 302},
    {"pitch2", 22, 32, 3, 405, 302},      {"pitch3", 22, 32, 3, 445, 302},
    {"pitch4", 22, 32, 3, 483, 302},      {"pitch5", 22, 32, 3, 522, 302},
    {"lighton", 20, 21, 0, 309, 98},      {"lightoff", 20, 21, 0, 309, 98},
};
// Left edge of each knob. The five pictures of knob k all sit there, so showing another one turns
// the knob in place.
constexpr int kKnobX[3] = {75, 175, 273};
// Indexed by pointer kind, as are the sizes below and the hot spots set in reset; all of them must
// keep the same order.
constexpr const char* kPointerNames[4] = {"radiopointer2", "radiotuners2", "radiotunersleft",
                                          "radiotunersright"};
constexpr int kPointerSize[4][2] = {{13, 18}, {42, 12}, {21, 12}, {21, 12}};
constexpr uint32_t kOpaque = 0xFFFF;

// The pointer kind for a control at `setting` of 0..top: 3 at the lowest (moves right only), 2 at the
// highest (moves left only), else 1.
int pointerForSetting(int setting, int top) {
    return setting == 0 ? 3 : setting == top ? 2 : 1;
}
} // namespace

// Puts the lever at stop, the knobs at the middle of 0..4 and the pitch at 3. setOpen sets only
// the power and the lever again, so it leaves the knob and pitch settings as they were.
void CAudioRecPuzzle::reset() {
    static constexpr int kHotX[4] = {3, 20, 2, 18}, kHotY[4] = {2, 6, 6, 6};
    for (int i = 0; i < 4; ++i)
        hotSpotX[i] = kHotX[i], hotSpotY[i] = kHotY[i];
    pointerKind = 0;
    playMode = 1;
    knobs[0] = knobs[1] = knobs[2] = 2;
    pitch = 3;
    power = 1;
    mouseDown = previousMouseDown = pressHandled = 0;
    gPuzzleDragAnchor = -1;
    reel.setModelName("audioreel.kfm");
    reelShadow.setModelName("audioreelshadow.kfm");
    reelAngle = 0;
}

void CAudioRecPuzzle::setOpen(int opening) {
    if (opening) {
        reel.preCache();
        reelShadow.preCache();
        power = 1;
        playMode = 1;
        // Counting restarts here so that buttonCount ends equal to the entries added below: 12
        // rows plus 3 x 5 knob pictures, 27 of the 30 places.
        buttonCount = 0;
        background.load("radioback", 640, 480);
        for (int i = 0; i < 4; ++i)
            gPuzzlePointers[i].load(kPointerNames[i], kPointerSize[i][0], kPointerSize[i][1]);
        int index = 0;
        for (const SButtonEntry& b : kButtons)
            addButton(index++, b.name, b.width, b.height, b.kind, b.x, b.y, 0);
        static constexpr const char* kKnobNames[5] = {"knobArrow1", "knobArrow2", "knobArrow3", "knobArrow4",
                                                      "knobArrow5"};
        // The nesting gives picture p of knob k the entry 12 + 5k + p, which updateVisibility and
        // dragKnob rely on: k = 2, p = 4 is entry 26. Everything is added hidden until
        // updateVisibility runs.
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 5; ++p)
                addButton(index++, kKnobNames[p], 39, 39, 2, kKnobX[k], 419, 0);
        open = 1;
        return;
    }
    // All four pointers are freed: the next opening loads them again.
    background.freeMemory();
    for (CAlphaBitmap& pointer : gPuzzlePointers)
        pointer.freeMemory();
    for (int i = 0; i < buttonCount && i < kMaxButtons; ++i)
        buttons[i].bitmap.freeMemory();
    buttonCount = 0;
    open = 0;
}

// Entries have to be added from 0 without gaps or repeats: each accepted call raises buttonCount,
// and the loops over the table walk 0..buttonCount - 1.
int CAudioRecPuzzle::addButton(int index, const char* name, int width, int height, int kind, int x, int y,
                               int visible) {
    if (index < 0 || index >= kMaxButtons) return 0;
    buttonStruct& b = buttons[index];
    b.bitmap.load(name, width, height);
    b.kind = kind;
    b.x = x, b.y = y, b.width = width, b.height = height;
    b.visible = visible;
    ++buttonCount;
    return 1;
}

// Records only the button state; update acts on it with gMouseX and gMouseY. Clearing pressHandled
// makes the next update with the button down treat it as a new press.
void CAudioRecPuzzle::mouse(int, int, int, int down) {
    previousMouseDown = mouseDown;
    mouseDown = down;
    pressHandled = 0;
}

// With the button up this picks the pointer for what lies under it; the first update with the
// button down finds the pressed control, and later ones drag it. Power is tested first, so a press
// on the switch closes the screen in the following update.
void CAudioRecPuzzle::update(float) {
    if (power == 0) {
        gEventList.runScript("ExitFromPuzzle");
        activate(this, 0);
        gKeyState->wasPressed(kKeyLeftMouse);
        return; // the screen's bitmaps are freed: nothing after this could show
    }
    if (!mouseDown) {
        if (mouseDown != previousMouseDown) pressedButton = gPuzzleDragAnchor = -1;
        pointerKind = 0;
        for (int i = 0; i < buttonCount && i < kMaxButtons; ++i) {
            const buttonStruct& b = buttons[i];
            if (!b.visible || (b.kind != 2 && b.kind != 3) || !isMouseOver(i)) continue;
            // Entries showing a control at its lowest setting get pointer 3, those at the highest
            // get 2 and those between get 1, matching pointerForSetting.
            if (i == 2 || i == 5 || i == 12 || i == 17 || i == 22)
                pointerKind = 3;
            else if (i == 4 || i == 9 || i == 16 || i == 21 || i == 26)
                pointerKind = 2;
            else
                pointerKind = 1;
        }
    } else if (!pressHandled) {
        pressHandled = 1;
        // hitButton sees visible entries only, so a drag has to start on the picture of the
        // control's current setting.
        if (!hitButton(gMouseX, gMouseY)) {
            gPuzzleDragAnchor = -1;
            return;
        }
        if (buttons[pressedButton].kind == 1) {
            // Entry 0 is the picture shown while the power is on, so pressing it switches off;
            // entry 1 is the reverse.
            if (pressedButton == 0) power = 0;
            if (pressedButton == 1) power = 1;
        }
    } else if (pressedButton >= 0) {
        const int kind = buttons[pressedButton].kind;
        if (kind == 2) {
            if (gPuzzleDragAnchor == -1) gPuzzleDragAnchor = gMouseX;
            // A step needs more than 10 pixels from the anchor: from 100, moving to 110 does
            // nothing and 111 moves one step.
            if (std::abs(gMouseX - gPuzzleDragAnchor) > 10) {
                // Each of the four returns at once unless pressedButton is in its own range, so at
                // most one control moves.
                dragPlayLever();
                dragKnob(0);
                dragKnob(1);
                dragKnob(2);
            }
        } else if (kind == 3) {
            // The pitch jumps to whichever position is under the mouse, hidden pictures included;
            // in the gaps between them it keeps its value.
            for (int i = 5; i <= 9; ++i) {
                if (!isMouseOver(i)) continue;
                pitch = i - 5;
                pointerKind = pointerForSetting(pitch, 4);
            }
        }
    }
    updateVisibility();
}

// Hides everything, then shows one picture per control from its setting. With pitch 3 that is
// entry 8, and knob 1 at setting 2 is entry 19.
void CAudioRecPuzzle::updateVisibility() {
    for (buttonStruct& b : buttons)
        b.visible = 0;
    buttons[pitch + 5].visible = 1;
    buttons[playMode + 2].visible = 1;
    buttons[playMode == 1 ? 11 : 10].visible = 1;
    buttons[power ? 0 : 1].visible = 1;
    for (int k = 0; k < 3; ++k)
        buttons[12 + 5 * k + knobs[k]].visible = 1;
}

// pressedButton keeps the picture first pressed while the lever moves on, so the range takes in
// all three. Moving the anchor makes the next step need a further 10 pixels and more.
void CAudioRecPuzzle::dragPlayLever() {
    if (pressedButton < 2 || pressedButton > 4) return;
    if (gMouseX > gPuzzleDragAnchor)
        playMode = playMode < 2 ? playMode + 1 : 2;
    else
        playMode = playMode > 0 ? playMode - 1 : 0;
    gPuzzleDragAnchor = gMouseX;
    pointerKind = playMode == 1 ? 1 : playMode == 2 ? 2 : 3;
}

void CAudioRecPuzzle::dragKnob(int k) {
    if (pressedButton < 12 + 5 * k || pressedButton > 16 + 5 * k) return;
    int& position = knobs[k];
    if (gMouseX > gPuzzleDragAnchor)
        position = position < 4 ? position + 1 : 4;
    else
        position = position > 0 ? position - 1 : 0;
    gPuzzleDragAnchor = gMouseX;
    pointerKind = pointerForSetting(position, 4);
}

// The first visible entry under the point wins, edges included. A miss leaves pressedButton
// unchanged.
int CAudioRecPuzzle::hitButton(int x, int y) {
    for (int i = 0; i < buttonCount && i < kMaxButtons; ++i) {
        const buttonStruct& b = buttons[i];
        if (b.visible && b.x <= x && x <= b.x + b.width && b.y <= y && y <= b.y + b.height) {
            pressedButton = i;
            return 1;
        }
    }
    return 0;
}

// Ignores visibility, unlike hitButton; the pitch drag needs this to reach positions not shown
// yet.
int CAudioRecPuzzle::isMouseOver(int index) const {
    if (index < 0 || index >= kMaxButtons) return 0;
    const buttonStruct& b = buttons[index];
    return b.x <= gMouseX && gMouseX <= b.x + b.width && b.y <= gMouseY && gMouseY <= b.y + b.height;
}

void CAudioRecPuzzle::draw() {
    clearFrameBuffer();
    background.draw(0, 0, kOpaque);
    for (int i = 0; i < buttonCount && i < kMaxButtons; ++i)
        if (buttons[i].visible) buttons[i].bitmap.draw(buttons[i].x, buttons[i].y, kOpaque);
    // Pitch 0..4 gives 0.3 to 1.5 radians per unit of frameTime. The angle advances here, so the
    // reels turn only while the screen is drawn.
    const float turn = gGameState->frameTime * 0.3f * static_cast<float>(pitch + 1);
    if (playMode == 0) reelAngle += turn;
    if (playMode == 2) reelAngle -= turn;
    constexpr float kPi = std::numbers::pi_v<float>;
    // Keeps the angle within -pi..pi: 3.2 becomes about -3.08, the same direction.
    reelAngle = std::remainder(reelAngle, 2 * kPi);
    // Each shadow goes before its reel, so that the reel covers it.
    drawReel(1, 8, reelAngle, kShadow);
    drawReel(4, 4, reelAngle, kReel);
    drawReel(381, 8, reelAngle, kShadow);
    drawReel(385, 4, reelAngle, kReel);
    const int kind = pointerKind >= 0 && pointerKind < 4 ? pointerKind : 0;
    gPuzzlePointers[kind].draw(gMouseX - hotSpotX[kind], gMouseY - hotSpotY[kind], kOpaque);
}

void CAudioRecPuzzle::drawReel(int x, int y, float angle, int which) {
    // The recorder's art is drawn at its own 640 x 480 pixels on every screen, so the reel squares stay at
    // the art's pixels too (scaling them by 640 / width put the reels beside their places on wider screens).
    const int size = 252;
    SViewState saved;
    gRenderer->saveViewState(saved);
    // The overlay light: a fixed direction and a half ambient level, for this window only.
    static constexpr int32_t kLightDirection[3] = {-18475, -18475, 18475};
    gRenderer->setLightDirectionFixed(kLightDirection);
    gRenderer->setAmbientLight(32000.0f / 65536.0f);
    // Clears the depth left in this square, by the shadow for instance, so that it can't hide the
    // model drawn next.
    clearZBox(x, x + size - 1, y, y + size - 1);
    const CBoundingBox3D& box = reel.getModelPtr()->boundingBox; // the shadow turns about the reel's box too
    gRenderer->setViewport(x, y, size, size);
    gRenderer->setCameraPosition(CVector(0.0f, 0.0f, -2.0f));
    gRenderer->setCameraAnglesFixed(0, 0, 0);
    gRenderer->setFieldOfView(36.0f);
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    // The inner transform moves the box centre to the origin and the outer one turns it, so the
    // reel spins about its own middle. A box from -1 to 3 in x is shifted by -1.
    const float toCentre[3] = {-0.5f * (box.min.x + box.max.x), -0.5f * (box.min.y + box.max.y),
                               -0.5f * (box.min.z + box.max.z)};
    gRenderer->pushTransform(0.0f, 0.0f, angle, nullptr);
    gRenderer->pushTransform(0.0f, 0.0f, 0.0f, toCentre);
    (which == kReel ? reel : reelShadow).draw(0.0f, -1);
    gRenderer->popTransform();
    gRenderer->popTransform();
    gRenderer->restoreViewport();
    gRenderer->restoreViewState(saved);
}
