/*
 * Runs and draws push buttons, scroll bars and check boxes, which share one mouse capture so that
 * a press belongs to a single control until it ends. process() reads the current mouse state,
 * takes or gives up the capture and updates the control, and draw() shows the result. A scroll bar
 * needs setPosition() before either, because computeThumb() turns its position, total and visible
 * counts into thumb pixels and stops fatally on an empty trough. The press point, pressed part and
 * repeat timer exist once for the module, since only the bar holding the capture uses them.
 */
#include "engine/toolkit/controls.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/font/vfont.h"
#include "engine/toolkit/edittool.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {
const void* gCapture = nullptr;

// The scroll bar state machine's module-wide values.
int gPressedPart = -1;
int gPressX = 0, gPressY = 0;
// Scroll position and thumb start as they were at the press. A drag is worked out from these each
// time, so rounding does not build up while the thumb moves.
int gPressPosition = 0, gPressThumbStart = 0;
uint32_t gLastCheck = 0;
// Ticks left before the held arrow or trough acts again; it starts at the longer first delay and
// then restarts at the shorter one.
int32_t gCountdown = 0;

constexpr int32_t kFirstRepeatTicks = 294912; // a quarter second
constexpr int32_t kRepeatTicks = 39321;       // a thirtieth of a second

bool leftHeld() {
    return (gMouseButtons & 1) != 0;
}

// Always terminates the result and cuts text that does not fit; a null text becomes an empty
// string.
void copyText(char* destination, size_t size, const char* text) {
    std::snprintf(destination, size, "%s", text ? text : "");
}
} // namespace

const void* mouseCaptureOwner() {
    return gCapture;
}

void releaseMouseCapture(const void* owner) {
    // The test on owner keeps a null argument from matching the free state. Clearing the pressed
    // part here is what lets scrollBarPressedPart() return -1 again, so a scroll bar must give up
    // the mouse through this function.
    if (gCapture == owner && owner) {
        gCapture = nullptr;
        gPressedPart = -1;
    }
}

int scrollBarPressedPart() {
    return gPressedPart;
}

void drawRaisedBox(int left, int top, int right, int bottom, int pressed) {
    // Swapping the two edge colours is what makes the box look pushed in. The right and bottom
    // bounds are exclusive, hence the -1 on the edges and -2 on the face; the dark lines come last
    // and so own the two shared corners.
    const int light = gEdColours[pressed ? kEdRaisedDark : kEdRaisedLight];
    const int dark = gEdColours[pressed ? kEdRaisedLight : kEdRaisedDark];
    edFillRect(left + 1, top + 1, right - 2, bottom - 2, gEdColours[kEdRaisedFace]);
    edHLine(left, top, right - 1, light);
    edVLine(left, top, bottom - 1, light);
    edHLine(left, bottom - 1, right - 1, dark);
    edVLine(right - 1, top, bottom - 1, dark);
}

void drawScrollArrow(const int box[4], int pressedOffset, int direction) {
    const int colour = gEdColours[kEdScrollArrow];
    const int width = box[2] - box[0], height = box[3] - box[1];
    const int cx = box[0] + (width - 1) / 2 + pressedOffset;
    const int cy = box[1] + (height - 1) / 2 + pressedOffset;
    if (direction <= 1) {
        const int h = height / 3;
        const int first = box[1] + (height - h) / 2 + pressedOffset;
        for (int i = 0; i < h; ++i) {
            const int y = direction == 0 ? first + i : first + h - 1 - i;
            edHLine(cx - i, y, cx + i, colour);
        }
    } else {
        const int h = width / 3;
        const int first = box[0] + (width - h) / 2 + pressedOffset;
        for (int i = 0; i < h; ++i) {
            const int x = direction == 2 ? first + i : first + h - 1 - i;
            edVLine(x, cy - i, cy + i, colour);
        }
    }
}

// Buttons.

CEdButton::~CEdButton() {
    release();
}

void CEdButton::release() {
    releaseMouseCapture(this);
    pressed = 0;
}

void CEdButton::create(int l, int t, int r, int b, const char* label) {
    left = l;
    top = t;
    // The corners arrive inclusive and are stored exclusive, which the hit test and the drawing
    // rely on.
    right = r + 1;
    bottom = b + 1;
    pressed = 0;
    copyText(text, sizeof text, label);
}

void CEdButton::createAt(int x, int y, const char* label) {
    create(x, y, x + getWidth(label) - 1, y + getHeight(label) - 1, label);
}

int CEdButton::getWidth(const char* label) {
    // Padding grows with the screen: 640 by 480 adds 16 pixels of width here and 6 of height in
    // getHeight().
    return CEditorTools::font()->textWidth(label ? label : "") + FrameBuffer.width / 40;
}

int CEdButton::getHeight(const char* label) {
    CBitFont* font = CEditorTools::font();
    // With no label the tallest glyph stands in, so a row of buttons can be measured before its
    // texts are known; paintWindow(int) in the toolkit does this.
    const int textHeight = label && *label ? font->textHeight(label) : font->tallestGlyph();
    return textHeight + FrameBuffer.height / 80;
}

int CEdButton::process() {
    // A disabled button never counts as under the pointer, so disabling it during a press also
    // cancels the click.
    const bool over = !disabled && gMouseX >= left && gMouseX < right && gMouseY >= top && gMouseY < bottom;
    if (gCapture == this) {
        // While the press lasts the button follows the pointer: it pops up when the pointer leaves
        // and goes down again when it returns. Only a release over it counts as a click.
        pressed = over;
        if (!leftHeld()) {
            gCapture = nullptr;
            pressed = 0;
            return over ? 1 : 0;
        }
        return 0;
    }
    if (!gCapture && leftHeld() && over) {
        gCapture = this;
        pressed = 1;
    }
    return 0;
}

void CEdButton::draw(int focused) {
    CBitFont* font = CEditorTools::font();
    drawRaisedBox(left, top, right, bottom, pressed);
    const int shift = pressed ? 1 : 0;
    const int x = (left + right - font->textWidth(text)) / 2 + shift;
    const int y = (top + bottom - font->textHeight(text) - font->charYOffset('A')) / 2 + shift;
    edDrawText(text, x, y, gEdColours[kEdButtonText]);
    if (focused) {
        // drawDottedRect() takes its colour from gColor, so the caller's value is put back
        // afterwards.
        const uint32_t saved = gColor;
        gColor = static_cast<uint32_t>(gEdColours[kEdButtonText]);
        CEditorTools::drawDottedRect(left + 3, top + 3, right - 5, bottom - 4, 1);
        gColor = saved;
    }
    if (hotKey) {
        // Both sides are upper-cased, so the first match is found whatever the case. For "Save As"
        // and hot key 'a' that is the second letter.
        const int key = std::toupper(static_cast<unsigned char>(hotKey));
        char upper[200];
        copyText(upper, sizeof upper, text);
        for (char* p = upper; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        const char* at = std::strchr(upper, key);
        if (at) {
            int underlineX = x;
            if (at != upper) {
                char before[200];
                // The size is the number of letters before the match plus one for the terminator,
                // so exactly that prefix is copied and its width gives the underline's start.
                copyText(before, static_cast<size_t>(at - upper) + 1, text);
                underlineX = x + font->textWidth(before) + font->charSpacing();
            }
            const int underlineY = y + font->charCellHeight('A') + 1;
            edHLine(underlineX, underlineY, underlineX + font->charWidth(key) - 1, gEdColours[kEdButtonText]);
        }
    }
}

// Scroll bars.

CEdScrollBar::~CEdScrollBar() {
    release();
}

void CEdScrollBar::release() {
    releaseMouseCapture(this);
}

int CEdScrollBar::getWidth() {
    return FrameBuffer.width / 48;
}

int CEdScrollBar::getHeight() {
    // Corrects for pixel shape on a 4:3 display, so a horizontal bar looks as thick as a vertical
    // one. At 800 by 600 both sizes are 16; at 1280 by 720 the width is 26 and the height 18.
    return getWidth() * FrameBuffer.height / FrameBuffer.width * 4 / 3;
}

void CEdScrollBar::setPosition(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r + 1;
    bottom = b + 1;
    // The longer side decides the direction, and a square bar counts as vertical. This must be set
    // before thickness() is called, which reads it.
    orientation = (right - left) > (bottom - top) ? 1 : 0;
    const int t0 = thickness();
    const int start = orientation ? left : top;
    const int end = orientation ? right : bottom;
    // The arrows are squares as long as the bar is thick, each sharing one pixel with the trough.
    // A vertical bar from 0,0 to 9,99 is 10 thick and gets firstArrowEnd 9 and secondArrowStart
    // 91.
    firstArrowEnd = start + t0 - 1;
    secondArrowStart = end - t0 + 1;
    if (right - left < 4 || bottom - top < 4 || secondArrowStart < firstArrowEnd + 4)
        FATAL("CEdScrollBar::setPosition - invalid dimensions.");
}

void CEdScrollBar::clampPosition() {
    // The lower limit comes second on purpose: with total 3 and visible 10 the first line gives -7
    // and the next one brings it back to 0.
    if (position > total - visible) position = total - visible;
    if (position < 0) position = 0;
}

void CEdScrollBar::computeThumb() {
    const int trough = secondArrowStart - firstArrowEnd;
    if (trough <= 0) FATAL("CEdScrollBar::computeThumb - invalid dimensions");
    // When everything fits, the thumb fills the trough. Returning here also keeps total - visible
    // above zero for the division below.
    if (visible >= total || total <= 0) {
        thumbStart = firstArrowEnd;
        thumbEnd = secondArrowStart;
        return;
    }
    // The thumb takes the visible share of the trough, but is never shorter than the bar is thick
    // unless the trough is. With a trough of 82 from pixel 9, total 100 and visible 25, the length
    // is 20; position 30 puts the thumb at 33 to 53 and position 75 at 71 to 91.
    int length = static_cast<int>(static_cast<int64_t>(visible) * trough / total);
    if (length < thickness()) length = thickness();
    if (length > trough) length = trough;
    thumbStart = firstArrowEnd +
                 static_cast<int>(static_cast<int64_t>(trough - length) * position / (total - visible));
    if (thumbStart < firstArrowEnd) thumbStart = firstArrowEnd;
    thumbEnd = thumbStart + length;
    if (thumbEnd > secondArrowStart) {
        thumbEnd = secondArrowStart;
        thumbStart = thumbEnd - length;
    }
}

void CEdScrollBar::showIndex(int index) {
    // Scrolls by the least amount that brings the index into view: with 10 visible and position 0,
    // index 12 gives position 3.
    if (index < position) position = index;
    if (index >= position + visible) position = index - visible + 1;
    clampPosition();
}

void CEdScrollBar::process() {
    clampPosition();
    computeThumb();
    if (gCapture == this && leftHeld()) {
        if (gPressedPart != 0) {
            const uint32_t now = readTimer();
            // The unsigned subtraction stays correct when the timer wraps around; a negative
            // result counts as no time passed.
            int32_t elapsed = static_cast<int32_t>(now - gLastCheck);
            if (elapsed < 0) elapsed = 0;
            gLastCheck = now;
            gCountdown -= elapsed;
            if (gCountdown < 1) {
                // Restarting the countdown in full gives at most one repeat per call, however long
                // the last frame took.
                gCountdown = kRepeatTicks;
                const int pointer = along(gPressX, gPressY);
                switch (gPressedPart) {
                case 1:
                    position -= step;
                    break;
                case 2:
                    position += step;
                    break;
                case 3:
                    // Paging stops once the thumb has reached the pressed point. Clearing the
                    // button bit as well keeps the control code from taking the same hold as a new
                    // press on the thumb.
                    if (thumbStart <= pointer) {
                        releaseMouseCapture(this);
                        gMouseButtons &= ~1;
                    } else {
                        position -= visible;
                    }
                    break;
                case 4:
                    if (thumbEnd >= pointer) {
                        releaseMouseCapture(this);
                        gMouseButtons &= ~1;
                    } else {
                        position += visible;
                    }
                    break;
                default:
                    break;
                }
                // Arrow and trough presses pin the pointer to where the press began; only the
                // thumb lets it travel.
                setMousePosition(gPressX, gPressY);
            }
        } else {
            const int length = thumbEnd - thumbStart;
            const int trough = secondArrowStart - firstArrowEnd;
            int pointer = along(gMouseX, gMouseY);
            const int pressAt = along(gPressX, gPressY);
            // The pointer may move only as far as the thumb can, so these limits are the press
            // point less the room before the thumb and plus the room after it. The real pointer is
            // then moved to the limited place.
            const int lowest = pressAt - (gPressThumbStart - firstArrowEnd);
            const int highest = pressAt + (secondArrowStart - length - gPressThumbStart);
            if (pointer < lowest) pointer = lowest;
            if (pointer > highest) pointer = highest;
            if (orientation)
                setMousePosition(pointer, gMouseY);
            else
                setMousePosition(gMouseX, pointer);
            // Inverse of computeThumb(). With the thumb 20 long in a trough of 82 from pixel 9,
            // total 100 and visible 25, a start of 40 gives 31 * 75 / 62 = 37. Both ends map to
            // exact limits, and an unmoved thumb returns the saved position, which rounding could
            // otherwise shift.
            const int newStart = gPressThumbStart + pointer - pressAt;
            if (visible >= total)
                position = 0;
            else if (newStart == gPressThumbStart)
                position = gPressPosition;
            else if (newStart <= firstArrowEnd)
                position = 0;
            else if (newStart + length < secondArrowStart)
                position = static_cast<int>(static_cast<int64_t>(newStart - firstArrowEnd) *
                                            (total - visible) / (trough - length));
            else
                position = total - visible;
        }
        clampPosition();
        computeThumb();
        return;
    }
    // The button has come up: the bar only lets go, and a new press is looked for on the next
    // call.
    if (gCapture == this) {
        releaseMouseCapture(this);
        return;
    }
    if (!gCapture && leftHeld() && gMouseX >= left && gMouseX < right && gMouseY >= top && gMouseY < bottom) {
        gCapture = this;
        gPressX = gMouseX;
        gPressY = gMouseY;
        gPressPosition = position;
        gPressThumbStart = thumbStart;
        const int at = along(gMouseX, gMouseY);
        // The parts are tested in order along the bar, so each test can rely on the ones before
        // it. Arrows and trough act at once on the press; the thumb waits for movement.
        if (at < firstArrowEnd) {
            gPressedPart = 1;
            position -= step;
        } else if (at >= secondArrowStart) {
            gPressedPart = 2;
            position += step;
        } else if (at < thumbStart) {
            gPressedPart = 3;
            position -= visible;
        } else if (at < thumbEnd) {
            gPressedPart = 0;
        } else {
            gPressedPart = 4;
            position += visible;
        }
        gCountdown = kFirstRepeatTicks;
        gLastCheck = readTimer();
        // The step above may have passed either end, so the position is limited before the thumb
        // is placed.
        clampPosition();
        computeThumb();
    }
}

void CEdScrollBar::draw() {
    // The public fields may have changed since process(), so the thumb is worked out afresh.
    computeThumb();
    const bool held = gCapture == this;
    drawFramedRect(left + 1, top + 1, right - 2, bottom - 2,
                   static_cast<uint32_t>(gEdColours[kEdScrollTrough]),
                   static_cast<uint32_t>(gEdColours[kEdScrollFrame]));
    const int thumbPressed = held && gPressedPart == 0;
    const int firstPressed = held && gPressedPart == 1;
    const int secondPressed = held && gPressedPart == 2;
    if (orientation) {
        drawRaisedBox(thumbStart, top, thumbEnd, bottom, thumbPressed);
        const int first[4] = {left, top, firstArrowEnd, bottom};
        const int second[4] = {secondArrowStart, top, right, bottom};
        drawRaisedBox(first[0], first[1], first[2], first[3], firstPressed);
        drawScrollArrow(first, firstPressed, 2);
        drawRaisedBox(second[0], second[1], second[2], second[3], secondPressed);
        drawScrollArrow(second, secondPressed, 3);
    } else {
        drawRaisedBox(left, thumbStart, right, thumbEnd, thumbPressed);
        const int first[4] = {left, top, right, firstArrowEnd};
        const int second[4] = {left, secondArrowStart, right, bottom};
        drawRaisedBox(first[0], first[1], first[2], first[3], firstPressed);
        drawScrollArrow(first, firstPressed, 0);
        drawRaisedBox(second[0], second[1], second[2], second[3], secondPressed);
        drawScrollArrow(second, secondPressed, 1);
    }
}

// Check boxes.

CEdCheckBox::~CEdCheckBox() {
    releaseMouseCapture(this);
}

int CEdCheckBox::boxHeight() const {
    return CEditorTools::font()->textHeight(text[0] ? text : "j") * 7 / 8;
}

int CEdCheckBox::boxWidth() const {
    // Makes the box look square on a 4:3 display: a height of 14 gives a width of 14 at 640 by 480
    // and 16 at 320 by 200.
    return boxHeight() * FrameBuffer.width * 3 / 4 / FrameBuffer.height;
}

void CEdCheckBox::create(int atX, int atY, const char* label) {
    copyText(text, sizeof text, label);
    x = atX;
    y = atY;
    CBitFont* font = CEditorTools::font();
    // The clickable area covers the box, a gap of half a box and the label, matching where draw()
    // puts the text.
    right = x + boxWidth() + boxWidth() / 2 + font->textWidth(text);
    bottom = y + font->textHeight(text[0] ? text : "j");
    pressed = 0;
}

void CEdCheckBox::draw() {
    const int w = boxWidth(), h = boxHeight();
    edDrawText(text, x + w + w / 2, y, textColour);
    const int boxTop = y + (bottom - y - h) / 2;
    drawRaisedBox(x, boxTop, x + w, boxTop + h, pressed);
    if (state == 1) {
        // The cross moves in by one more pixel while the box is pressed. The lines are drawn in
        // gColor, which is restored below.
        const int in = pressed ? 3 : 2;
        const uint32_t saved = gColor;
        gColor = 0;
        drawClippedLine(x + in, boxTop + in, x + w - 1 - in, boxTop + h - 1 - in);
        drawClippedLine(x + w - 1 - in, boxTop + in, x + in, boxTop + h - 1 - in);
        gColor = saved;
    }
}

int CEdCheckBox::process() {
    const bool over = !disabled && gMouseX >= x && gMouseX < right && gMouseY >= y && gMouseY < bottom;
    if (gCapture == this) {
        pressed = over;
        if (!leftHeld()) {
            gCapture = nullptr;
            pressed = 0;
            if (over) {
                // Three-state boxes go 0, 1, 2 and back to 0; others switch between 0 and 1, with
                // any nonzero state going to 0.
                state = threeState ? (state + 1) % 3 : (state ? 0 : 1);
                return 1;
            }
        }
        return 0;
    }
    if (!gCapture && leftHeld() && over) {
        gCapture = this;
        pressed = 1;
    }
    return 0;
}
