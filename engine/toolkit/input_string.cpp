/*
 * Edits a fixed buffer in place and keeps two indices into it, cursor and anchor; the text between
 * them is the selection, and equal indices mean there is none. processKeys turns the key state
 * into cursor moves, deletions and clipboard transfers, built on deleteRange and insertChar. Those
 * two leave anchor alone, so code that calls them must keep it in range. Typed characters are not
 * read here, so the owner of the field has to pass them to insertChar. calcX and draw turn the
 * same indices into pixels.
 */
#include "engine/toolkit/input_string.h"

#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "core/font/vfont.h"
#include "engine/toolkit/edittool.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {
constexpr int kScanCtrl = 29, kScanLeftShift = 42, kScanX = 45, kScanC = 46, kScanV = 47;
constexpr int kScanHome = 71, kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanInsert = 82,
              kScanDelete = 83;
constexpr int kHiddenBufferSize = 1024;

bool printable(int c) {
    return c >= 32 && c <= 126;
}
} // namespace

void CInputString::set(const char* initial, int maximumLength, int hide) {
    maximum = maximumLength > kInputTextSize - 1 ? kInputTextSize - 1 : maximumLength;
    if (maximum < 1) maximum = 1;
    // Clearing the whole array also supplies the terminator, which the copy loop does not write.
    std::memset(text, 0, sizeof text);
    length = 0;
    if (initial) {
        while (initial[length] && length < maximum && length < kInputTextSize - 1) {
            text[length] = initial[length];
            ++length;
        }
    }
    cursor = length;
    anchor = 0;
    hidden = hide ? 1 : 0;
}

// Once the text has maximum - 1 characters its length stays put and the shift pushes the last
// character out: with maximum 5 and "abcd", inserting X at 1 gives "aXbc". With advance 0 the
// cursor stays in front of the new character.
void CInputString::insertChar(int c, int advance) {
    if (cursor >= maximum - 1) return;
    if (length < maximum - 1) ++length;
    for (int i = length - 1; i > cursor; --i)
        text[i] = text[i - 1];
    text[cursor] = static_cast<char>(c);
    text[length] = 0;
    if (advance) ++cursor;
}

// The range is half-open and cut to the text, so Delete at the end of the text does nothing.
// cursor is only pulled back when it lies past the new end; a caller that deletes in front of it
// must move it itself.
void CInputString::deleteRange(int from, int to) {
    if (from < 0) from = 0;
    if (to > length) to = length;
    if (from >= to) return;
    // The extra byte carries the terminator along.
    std::memmove(text + from, text + to, static_cast<size_t>(length - to + 1));
    length -= to - from;
    if (cursor > length) cursor = length;
}

void CInputString::deleteSelection() {
    const int low = anchor < cursor ? anchor : cursor, high = anchor < cursor ? cursor : anchor;
    deleteRange(low, high);
    anchor = cursor = low;
}

// Works from the cursor alone: one character goes even when more are selected, and the selection
// then collapses.
void CInputString::backspace() {
    if (cursor > 0) {
        --cursor;
        deleteRange(cursor, cursor + 1);
    }
    anchor = cursor;
}

void CInputString::copySelection() const {
    const int low = anchor < cursor ? anchor : cursor, high = anchor < cursor ? cursor : anchor;
    if (low == high) return;
    CEditorTools::setClipboardText(std::string(text + low, static_cast<size_t>(high - low)).c_str());
}

// Does not remove the selection, so processKeys calls deleteSelection first. Line breaks and other
// characters outside 32 to 126 are dropped.
void CInputString::paste() {
    const std::string clip = CEditorTools::getClipboardText();
    for (char ch : clip) {
        int c = static_cast<unsigned char>(ch);
        if (c == '\t') c = ' ';
        if (printable(c)) insertChar(c, 1);
    }
    anchor = cursor;
}

// Moves are handled first, so the edits below act on the new cursor. With Ctrl or left Shift held
// a move leaves anchor behind, which extends the selection.
void CInputString::processKeys() {
    bool moved = false;
    if (gKeyState->wasPressed(kScanLeft) && cursor > 0) --cursor, moved = true;
    if (gKeyState->wasPressed(kScanRight) && cursor < length) ++cursor, moved = true;
    if (gKeyState->wasPressed(kScanHome)) cursor = 0, moved = true;
    if (gKeyState->wasPressed(kScanEnd)) cursor = length, moved = true;
    if (gKeyState->isDown(kScanCtrl)) {
        if (gKeyState->wasPressed(kScanX)) {
            copySelection();
            deleteSelection();
        }
        if (gKeyState->wasPressed(kScanInsert) || gKeyState->wasPressed(kScanC)) copySelection();
        if (gKeyState->wasPressed(kScanV)) {
            deleteSelection();
            paste();
        }
        if (gKeyState->wasPressed(kScanDelete)) deleteSelection();
        // Otherwise the letters of Ctrl shortcuts would stay queued as typed text.
        gKeyState->clearTypedKeys();
    } else if (gKeyState->isDown(kScanLeftShift)) {
        if (gKeyState->wasPressed(kScanInsert)) {
            deleteSelection();
            paste();
        }
        if (gKeyState->wasPressed(kScanDelete)) {
            copySelection();
            deleteSelection();
        }
    } else {
        if (moved) anchor = cursor;
        if (gKeyState->wasPressed(kScanDelete)) {
            if (anchor == cursor)
                deleteRange(cursor, cursor + 1);
            else
                deleteSelection();
        }
    }
}

int CInputString::calcX(int index) const {
    if (index < 0) index = 0;
    if (index > length) index = length;
    if (hidden) {
        if (index > kHiddenBufferSize - 1) FATAL("CInputString::calcX - string too big for hidden text!");
        return CEditorTools::font()->textWidth(std::string(static_cast<size_t>(index), '*').c_str());
    }
    return CEditorTools::font()->textWidth(std::string(text, static_cast<size_t>(index)).c_str());
}

void CInputString::draw(int x, int y) const {
    const int lh = CEditorTools::lineHeight();
    if (anchor != cursor) {
        const int low = anchor < cursor ? anchor : cursor, high = anchor < cursor ? cursor : anchor;
        edFillRect(x + calcX(low), y, x + calcX(high) - 1, y + lh, gEdColours[kEdInputHighlight]);
    }
    if (hidden) {
        if (length > kHiddenBufferSize - 1) FATAL("CInputString::draw - string too big for hidden text!");
        edDrawText(std::string(static_cast<size_t>(length), '*').c_str(), x, y, gEdColours[kEdInputText]);
    } else {
        edDrawText(text, x, y, gEdColours[kEdInputText]);
    }
    // The caret blinks with bit 18 of the timer: 262144 ticks shown, then 262144 hidden.
    if (readTimer() & (1u << 18)) edVLine(x + calcX(cursor), y, y + lh, gEdColours[kEdInputCaret]);
}
