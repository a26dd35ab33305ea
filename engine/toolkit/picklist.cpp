// CPickList: layout, keys, mouse, drawing and the per-item flags; pickFile and browseFiles.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/fatal.h"
#include "core/font/vfont.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "engine/file/wildcard.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {
constexpr int kScanEscape = 1;
constexpr int kScanTab = 15;
constexpr int kScanEnter = 28;
constexpr int kScanCtrl = 29;
constexpr int kScanLeftShift = 42;
constexpr int kScanC = 46;
constexpr int kScanHome = 71, kScanUp = 72, kScanPageUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79,
              kScanDown = 80, kScanPageDown = 81, kScanInsert = 82;
constexpr uint32_t kDoubleClickTicks = 294912;

// Shared by all lists rather than kept per object. layout resets the index, so a click in an
// earlier dialog cannot serve as the first half of a double-click.
uint32_t gLastClickTime = 0;
int gLastClickIndex = -1;

// Null becomes empty, and an empty text means the list has no such button: layout, drawing and the
// Tab order all test the first character. The text must leave room for the terminator.
void copyButtonText(char* destination, const char* text, const char* message) {
    if (!text) text = "";
    if (std::strlen(text) >= kPickButtonTextSize) FATAL("%s", message);
    std::snprintf(destination, kPickButtonTextSize, "%s", text);
}
} // namespace

CPickList::CPickList() {
    copyButtonText(okText_, translateMessage("OK"), "CPickList::setOkButtonText - too long!");
    copyButtonText(cancelText_, translateMessage("Cancel"), "CPickList::setCancelButtonText - too long!");
}

CPickList::~CPickList() {
    CPickList::clear();
}

// Per-item data.

void CPickList::insert(int index, const char* text) {
    // The base insert goes first because the arrays below are resized to count_ as it stands
    // afterwards. Each array describes only the first enabledCount_ or hotKeyCount_ items; an item
    // past that end reads as enabled and without a hot key.
    CStrList::insert(index, text);
    if (enabled_) {
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(enabled_, static_cast<size_t>(count_)));
        if (!grown) FATAL("Out of memory");
        enabled_ = grown;
        // With enabledCount_ 3 and index 1, two flags move up one place, the new item gets 1 and
        // the count becomes 4. An insertion past the described items needs no entry, as the
        // defaults already fit it.
        if (index < enabledCount_) {
            std::memmove(enabled_ + index + 1, enabled_ + index, static_cast<size_t>(enabledCount_ - index));
            enabled_[index] = 1;
            ++enabledCount_;
        }
    }
    if (hotKeys_) {
        int* grown = static_cast<int*>(std::realloc(hotKeys_, sizeof(int) * static_cast<size_t>(count_)));
        if (!grown) FATAL("Out of memory");
        hotKeys_ = grown;
        if (index < hotKeyCount_) {
            std::memmove(hotKeys_ + index + 1, hotKeys_ + index,
                         sizeof(int) * static_cast<size_t>(hotKeyCount_ - index));
            hotKeys_[index] = -1;
            ++hotKeyCount_;
        }
    }
}

// The arrays are closed up before the base call, while count_ still holds the old size for the
// range check. An invalid range leaves them untouched and goes on to the base remove.
void CPickList::remove(int first, int last) {
    if (first >= 0 && last >= first && last < count_) {
        if (enabled_ && first < enabledCount_) {
            // The end is cut to the described items: with enabledCount_ 4, removing 2 to 5 gives
            // end 4, moves nothing and leaves a count of 2.
            const int end = last + 1 < enabledCount_ ? last + 1 : enabledCount_;
            std::memmove(enabled_ + first, enabled_ + end, static_cast<size_t>(enabledCount_ - end));
            enabledCount_ -= end - first;
        }
        if (hotKeys_ && first < hotKeyCount_) {
            const int end = last + 1 < hotKeyCount_ ? last + 1 : hotKeyCount_;
            std::memmove(hotKeys_ + first, hotKeys_ + end,
                         sizeof(int) * static_cast<size_t>(hotKeyCount_ - end));
            hotKeyCount_ -= end - first;
        }
    }
    CStrList::remove(first, last);
}

// An item's flag and hot key travel with its string when both indices lie inside the array
// concerned.
void CPickList::swap(int i, int j) {
    CStrList::swap(i, j);
    if (i == j) return;
    if (enabled_ && i < enabledCount_ && j < enabledCount_) {
        const uint8_t t = enabled_[i];
        enabled_[i] = enabled_[j];
        enabled_[j] = t;
    }
    if (hotKeys_ && i < hotKeyCount_ && j < hotKeyCount_) {
        const int t = hotKeys_[i];
        hotKeys_[i] = hotKeys_[j];
        hotKeys_[j] = t;
    }
}

void CPickList::sort(int first, int last) {
    // If first lies past both arrays, so does the rest of the range, and the base sort can be used
    // because there is no per-item data to carry along.
    const bool beyondArrays = (!enabled_ || first >= enabledCount_) && (!hotKeys_ || first >= hotKeyCount_);
    if (beyondArrays || first >= last) {
        CStrList::sort(first, last);
        return;
    }
    if (first < 0 || last >= count_) FATAL("CStrList::sort - invalid range!");
    // A bubble sort built on swap, so that flags and hot keys follow their strings. Only strictly
    // greater neighbours are exchanged, which keeps items that differ only in case in their
    // existing order. The time grows with the square of the range.
    for (int end = last; end > first; --end)
        for (int i = first; i < end; ++i)
            if (strcasecmp(strings_[i], strings_[i + 1]) > 0) swap(i, i + 1);
}

void CPickList::clear() {
    std::free(enabled_);
    enabled_ = nullptr;
    enabledCount_ = 0;
    std::free(hotKeys_);
    hotKeys_ = nullptr;
    hotKeyCount_ = 0;
    CStrList::clear();
}

void CPickList::enableItem(int index, int enabled) {
    if (index < 0 || index >= count_) FATAL("CPickList::enableItem - invalid index");
    // Such an item already counts as enabled, so no array is allocated for it. The array first
    // appears when an item is disabled, and then starts with every item enabled.
    if (enabled && (!enabled_ || index >= enabledCount_)) return;
    if (!enabled_) {
        enabled_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count_)));
        if (!enabled_) FATAL("Out of memory");
        std::memset(enabled_, 1, static_cast<size_t>(count_));
        enabledCount_ = count_;
    }
    enabled_[index] = enabled ? 1 : 0;
}

int CPickList::isItemEnabled(int index) const {
    if (index < 0 || index >= count_) FATAL("CPickList::isItemEnabled - invalid index");
    return (!enabled_ || index >= enabledCount_) ? 1 : enabled_[index];
}

void CPickList::setItemHotKey(int index, int hotKey) {
    if (index < 0 || index >= count_) FATAL("CPickList::setItemHotKey - invalid index");
    // Clearing a hot key that was never stored needs no array. The presence of hotKeys_ matters
    // beyond this lookup, since processKeys turns type-ahead off while it exists.
    if (hotKey == -1 && (!hotKeys_ || index >= hotKeyCount_)) return;
    if (!hotKeys_) {
        hotKeys_ = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(count_)));
        if (!hotKeys_) FATAL("Out of memory");
        for (int i = 0; i < count_; ++i)
            hotKeys_[i] = -1;
        hotKeyCount_ = count_;
    }
    hotKeys_[index] = hotKey;
}

int CPickList::getItemHotKey(int index) const {
    if (index < 0 || index >= count_) FATAL("CPickList::getItemHotKey - invalid index");
    return (!hotKeys_ || index >= hotKeyCount_) ? -1 : hotKeys_[index];
}

void CPickList::setOkButtonText(const char* text) {
    copyButtonText(okText_, text, "CPickList::setOkButtonText - too long!");
}

void CPickList::setCancelButtonText(const char* text) {
    copyButtonText(cancelText_, text, "CPickList::setCancelButtonText - too long!");
}

// Layout.

int CPickList::columnsNeeded() const {
    // Rounds up: 25 items in rows of 10 give (25 + 9) / 10 = 3 columns. The result is 1 while
    // rows_ is still 0.
    return rows_ > 0 ? (count_ + rows_ - 1) / rows_ : 1;
}

// Works in two passes. The first measures the items and derives the window size wanted; the second
// reads back the interior of the opened window and fits rows, columns, buttons and scroll bar into
// it. scrollMode_ is settled in the first pass. The window opened here is closed by run.
void CPickList::layout(const char* title, int flags) {
    CBitFont* font = CEditorTools::font();
    const int lh = CEditorTools::lineHeight();
    const int screenWidth = FrameBuffer.width, screenHeight = FrameBuffer.height;
    const int gx = screenWidth / 128, gy = screenHeight / 96;
    rowHeight_ = lh + 1;
    margin_ = 8;
    columnCount_ = 1;
    std::memset(columnWidths_, 0, sizeof columnWidths_);
    for (int i = 0; i < count_; ++i) {
        const char* item = strings_[i];
        int column = 0;
        // Tabs split an item into text columns, and each one widens to its longest entry over the
        // whole list. These text columns are separate from visibleColumns_, which counts how many
        // columns of items stand side by side.
        for (;;) {
            if (column >= kPickMaxColumns) FATAL("Too many picklist columns!");
            const char* tab = std::strchr(item, '\t');
            const std::string text =
                tab ? std::string(item, static_cast<size_t>(tab - item)) : std::string(item);
            const int width = font->textWidth(text.c_str());
            if (width > columnWidths_[column]) columnWidths_[column] = width;
            ++column;
            if (!tab) break;
            item = tab + 1;
        }
        if (column > columnCount_) columnCount_ = column;
    }
    itemWidth_ = 2 * margin_;
    for (int c = 0; c < columnCount_; ++c) {
        // Every text column but the last gets a gap after it, 16 pixels on a screen 640 wide.
        if (c < columnCount_ - 1) columnWidths_[c] += screenWidth / 40;
        itemWidth_ += columnWidths_[c];
    }
    // On a 480-pixel screen with a line height of 15, rowHeight_ is 16 and (480 - 60) / 16 gives
    // 26 rows. A shorter list cuts this to its own length, but at least one row remains.
    rows_ = (screenHeight - 4 * lh) / rowHeight_;
    if (rows_ > count_) rows_ = count_;
    if (rows_ < 1) rows_ = 1;
    visibleColumns_ = (screenWidth * 7 / 8) / itemWidth_;
    if (visibleColumns_ > columnsNeeded()) visibleColumns_ = columnsNeeded();
    if (visibleColumns_ < 1) visibleColumns_ = 1;
    if (forcedColumns_ > 0) visibleColumns_ = forcedColumns_;
    // Mode 0 needs no scroll bar, mode 1 scrolls one column item by item, and mode 2 scrolls
    // sideways by whole columns.
    if (rows_ * visibleColumns_ >= count_)
        scrollMode_ = 0;
    else
        scrollMode_ = visibleColumns_ == 1 ? 1 : 2;

    const int barWidth = CEdScrollBar::getWidth(), barHeight = CEdScrollBar::getHeight();
    int insideWidth = itemWidth_ * visibleColumns_ + 8 + (scrollMode_ == 1 ? barWidth : 0);
    int insideHeight = rowHeight_ * rows_ + 6 + (scrollMode_ == 2 ? barHeight : 0);
    buttonCount_ = (okText_[0] ? 1 : 0) + (cancelText_[0] ? 1 : 0);
    int buttonWidth = 0, buttonsHeight = 0;
    buttonHeight_ = CEdButton::getHeight(nullptr);
    if (buttonCount_) {
        // Both buttons share one width, and the untranslated "Cancel" sets its minimum.
        buttonWidth = CEdButton::getWidth("Cancel");
        if (okText_[0] && CEdButton::getWidth(okText_) > buttonWidth)
            buttonWidth = CEdButton::getWidth(okText_);
        if (cancelText_[0] && CEdButton::getWidth(cancelText_) > buttonWidth)
            buttonWidth = CEdButton::getWidth(cancelText_);
        const int rowWidth = (buttonCount_ - 1) * gx + buttonCount_ * buttonWidth;
        buttonsHeight = buttonHeight_ + gy * (scrollMode_ == 2 ? 2 : 1);
        if (rowWidth > insideWidth) insideWidth = rowWidth;
        insideHeight += buttonsHeight;
    }
    CEditorTools::pushCenteredWindow(insideWidth, insideHeight, title, flags);
    // Read after the push, so that everything below is placed inside the new window. The edges are
    // inclusive, hence the + 1 and - 1 terms: a button 20 high with its bottom at 399 starts at
    // 380.
    const SClipWindow inside = ClipWindow;
    insideLeft_ = inside.left;
    insideTop_ = inside.top;
    const int buttonTop = inside.bottom - buttonHeight_ + 1;
    const int listBottom = buttonCount_ ? buttonTop - gy - 1 : inside.bottom; // last row above the buttons
    if (scrollMode_ == 1)
        scrollBar_.setPosition(inside.right - barWidth + 1, inside.top, inside.right, listBottom);
    else if (scrollMode_ == 2)
        scrollBar_.setPosition(inside.left, listBottom - barHeight + 1, inside.right, listBottom);
    if (cancelText_[0]) {
        cancelButton_.create(inside.right - buttonWidth + 1, buttonTop, inside.right, inside.bottom,
                             cancelText_);
        if (okText_[0])
            okButton_.create(inside.right - 2 * buttonWidth - gx + 1, buttonTop,
                             inside.right - buttonWidth - gx, inside.bottom, okText_);
    } else if (okText_[0]) {
        okButton_.create(inside.right - buttonWidth + 1, buttonTop, inside.right, inside.bottom, okText_);
    }
    listWidth_ = inside.right - inside.left + 1 - (scrollMode_ == 1 ? barWidth : 0);
    listHeight_ = listBottom - inside.top + 1 - (scrollMode_ == 2 ? barHeight : 0);
    // Recomputed from the space really obtained, because itemAt and draw rely on rows_ and
    // visibleColumns_ fitting the list area.
    rows_ = listHeight_ / rowHeight_;
    if (rows_ < 1) rows_ = 1;
    visibleColumns_ = listWidth_ / itemWidth_;
    if (visibleColumns_ > columnsNeeded()) visibleColumns_ = columnsNeeded();
    if (visibleColumns_ < 1) visibleColumns_ = 1;
    pageSize_ = rows_ * visibleColumns_;
    firstVisible_ = 0;
    // Spreads spare width evenly, so a column of items may be wider than itemWidth_.
    columnWidth_ = listWidth_ / visibleColumns_;
    flushInput();
    typeAhead_[0] = 0;
    gLastClickIndex = -1;
    accepted_ = 0;
}

// layout must come first: keepCurrentVisible needs its rows_, visibleColumns_ and pageSize_. An
// initial of -1 ends up as item 0.
void CPickList::open(const char* title, int initial, int flags) {
    layout(title, flags);
    current_ = initial;
    keepCurrentVisible();
}

// Callers may move current_ past either end and rely on this to clamp it and scroll to it. With 10
// rows, 2 columns and 40 items, current_ 25 moves firstVisible_ from 0 to 10, as items 10 to 29
// then show. An empty list leaves both at 0.
void CPickList::keepCurrentVisible() {
    if (current_ > count_ - 1) current_ = count_ - 1;
    if (current_ < 0) current_ = 0;
    const int step = visibleColumns_ == 1 ? 1 : rows_;
    while (firstVisible_ > current_)
        firstVisible_ -= step;
    while (current_ > firstVisible_ + pageSize_ - 1)
        firstVisible_ += step;
    // Keeps a single column from scrolling past its end and leaving blank rows.
    if (visibleColumns_ == 1 && firstVisible_ > count_ - rows_) firstVisible_ = count_ - rows_;
    if (firstVisible_ < 0) firstVisible_ = 0;
}

// Takes coordinates relative to the list's top left corner. Items run down each column first: with
// 10 rows of 16 pixels, columns 150 wide and firstVisible_ 20, the point (160, 35) is column 1,
// row 2, so item 32. Blank cells after the last item give -1.
int CPickList::itemAt(int x, int y) const {
    if (x < 0 || y < 0 || rowHeight_ <= 0 || columnWidth_ <= 0) return -1;
    const int row = y / rowHeight_, column = x / columnWidth_;
    if (row >= rows_ || column >= visibleColumns_) return -1;
    const int index = firstVisible_ + column * rows_ + row;
    return index < count_ ? index : -1;
}

// Input.

int CPickList::compareCurrent(const char* text) const {
    // Positive when the given text sorts after the current item, ignoring case.
    return strcasecmp(text, strings_[current_]);
}

// Returns -1 to cancel and 0 otherwise. Accepting only sets accepted_, which process acts on in
// its next call, so run draws the bar once in the accepted colour before the dialog ends.
int CPickList::processKeys() {
    if (gKeyState->wasPressed(kScanEnter)) {
        if (focus_ == 1) return -1;
        if (count_ > 0 && isItemEnabled(current_)) {
            accepted_ = 1;
            return 0;
        }
    }
    if (gKeyState->wasPressed(kScanEscape)) return -1;
    if (gKeyState->isDown(kScanCtrl) && (gKeyState->wasPressed(kScanInsert) || gKeyState->wasPressed(kScanC)))
        copyToClipboard();
    if (gKeyState->wasPressed(kScanTab)) {
        const bool back = gKeyState->isDown(kScanLeftShift);
        // The focus cycles through -1 for the list, 0 for OK and 1 for Cancel, stepping over
        // absent buttons. Three steps are enough, since the list can take the focus at any time.
        for (int i = 0; i < 3; ++i) {
            focus_ = back ? (focus_ == -1 ? 1 : focus_ - 1) : (focus_ == 1 ? -1 : focus_ + 1);
            if (focus_ == -1 || (focus_ == 0 && okText_[0]) || (focus_ == 1 && cancelText_[0])) break;
        }
    }
    // While a button has the focus, type-ahead and movement keys are not read.
    if (focus_ != -1) return 0;
    while (typedKeyAvailable()) {
        const int c = gKeyState->getTypedKey();
        if (c == 8) {
            typeAhead_[0] = 0;
            continue;
        }
        // With hot keys present the typed characters are still taken off the queue, but they do
        // not build a search text.
        if (hotKeys_) continue;
        const size_t length = std::strlen(typeAhead_);
        if (std::isalnum(c) && length < 99) {
            typeAhead_[length] = static_cast<char>(std::toupper(c));
            typeAhead_[length + 1] = 0;
        }
    }
    if (typeAhead_[0] && count_ > 0) {
        // Finds the first item that does not sort before the typed text, so the list has to be
        // sorted. With apple, banana, cherry and current_ on cherry, "B" restarts at 0, passes
        // apple and stops at banana. If nothing qualifies, the last item is taken.
        if (compareCurrent(typeAhead_) <= 0) current_ = 0;
        while (current_ < count_ - 1 && compareCurrent(typeAhead_) > 0)
            ++current_;
    }
    struct Move {
        int scan;
        int kind;
    };
    const Move moves[] = {{kScanUp, 0},     {kScanDown, 1},     {kScanHome, 2}, {kScanEnd, 3},
                          {kScanPageUp, 4}, {kScanPageDown, 5}, {kScanLeft, 6}, {kScanRight, 7}};
    for (const Move& move : moves) {
        if (!gKeyState->wasPressed(move.scan)) continue;
        // The search above runs again on every pass while this text is set, so it would pull
        // current_ back after the move.
        typeAhead_[0] = 0;
        switch (move.kind) {
        case 0:
            --current_;
            break;
        case 1:
            ++current_;
            break;
        case 2:
            current_ = 0;
            break;
        case 3:
            // One past the end on purpose; keepCurrentVisible brings it back to the last item.
            current_ = count_;
            break;
        case 4:
            // The view moves by the same amount, so the bar keeps its place on the screen unless
            // an end of the list is reached.
            current_ -= pageSize_;
            firstVisible_ -= pageSize_;
            break;
        case 5:
            current_ += pageSize_;
            firstVisible_ += pageSize_;
            break;
        case 6:
            current_ -= rows_;
            break;
        default:
            current_ += rows_;
            break;
        }
    }
    return 0;
}

// The bar counts items in mode 1 and whole columns in mode 2, where firstVisible_ 20 with 10 rows
// is position 2. process applies the reverse conversion.
void CPickList::syncScrollBar() {
    if (scrollMode_ == 1) {
        scrollBar_.position = firstVisible_;
        scrollBar_.total = count_;
        scrollBar_.visible = rows_;
    } else if (scrollMode_ == 2) {
        scrollBar_.position = firstVisible_ / rows_;
        scrollBar_.total = columnsNeeded();
        scrollBar_.visible = visibleColumns_;
    }
}

// Runs one pass and returns the chosen index, -1 for cancel or -2 to carry on. Keys are handled
// first, then the scroll bar, the buttons and clicks in the list.
int CPickList::process() {
    keepCurrentVisible();
    if (accepted_) {
        // OK and double-click set accepted_ without checking the item, so a disabled one is turned
        // down here and the dialog goes on.
        if (count_ > 0 && isItemEnabled(current_)) return current_;
        accepted_ = 0;
    }
    if (processKeys() < 0) return -1;
    keepCurrentVisible();
    if (scrollMode_) {
        syncScrollBar();
        scrollBar_.process();
        firstVisible_ = scrollBar_.position * (scrollMode_ == 2 ? rows_ : 1);
    }
    // After scrolling, the current item follows the view, the reverse of keepCurrentVisible.
    // Without this the next pass would scroll straight back to the old item.
    int lastShown = firstVisible_ + pageSize_ - 1;
    if (lastShown > count_ - 1) lastShown = count_ - 1;
    if (current_ > lastShown) current_ = lastShown;
    if (current_ < firstVisible_) current_ = firstVisible_;
    if (okText_[0]) {
        if (okButton_.process()) accepted_ = 1;
        if (okButton_.pressed) focus_ = 0;
    }
    if (cancelText_[0]) {
        if (cancelButton_.process()) return -1;
        if (cancelButton_.pressed) focus_ = 1;
    }
    // A press is left alone while something holds the mouse capture.
    if ((gMouseButtons & 1) && !mouseCaptureOwner()) {
        const int index = itemAt(gMouseX - insideLeft_, gMouseY - insideTop_);
        // Uses up the press. If the bit stayed set, the next pass would find the same item within
        // the time limit and take it for a double-click.
        gMouseButtons &= ~1;
        const uint32_t now = readTimer();
        if (index >= 0) {
            current_ = index;
            focus_ = -1;
            // The unsigned difference stays right when the timer wraps: from 0xFFFFFF00 to
            // 0x00000100 is 512 ticks.
            if (index == gLastClickIndex && now - gLastClickTime < kDoubleClickTicks) accepted_ = 1;
            gLastClickTime = now;
        }
        // Stored for a miss as well, so a click on blank space breaks up a double-click.
        gLastClickIndex = index;
    }
    return -2;
}

void CPickList::draw() {
    CEditorTools::paintWindow();
    if (buttonCount_) CEditorTools::paintWindow(1);
    for (int column = 0; column < visibleColumns_; ++column) {
        const int x = insideLeft_ + column * columnWidth_;
        for (int row = 0; row < rows_; ++row) {
            const int index = firstVisible_ + column * rows_ + row;
            if (index >= count_) break;
            const int y = insideTop_ + row * rowHeight_;
            if (index == current_) {
                edFillRect(x, y, x + columnWidth_ - 1, y + rowHeight_ - 1,
                           gEdColours[accepted_ ? kEdPickBarAccepted : kEdPickBar]);
                if (focus_ == -1) {
                    // gColor is global drawing state, so the caller's value is put back after the
                    // focus frame.
                    const uint32_t saved = gColor;
                    gColor = 0;
                    CEditorTools::drawDottedRect(x, y, x + columnWidth_ - 1, y + rowHeight_ - 1, 1);
                    gColor = saved;
                }
            }
            const int colour = gEdColours[isItemEnabled(index) ? kEdPickText : kEdPickDisabled];
            int textX = x + margin_;
            for (int c = 0; c < columnCount_; ++c) {
                char text[1024];
                getColumn(index, text, sizeof text, c);
                edDrawText(text, textX, y, colour);
                textX += columnWidths_[c];
            }
        }
        if (column > 0) edVLine(x, insideTop_, insideTop_ + listHeight_ - 1, gEdColours[kEdPickSeparator]);
    }
    if (scrollMode_) {
        syncScrollBar();
        scrollBar_.draw();
    }
    if (okText_[0]) okButton_.draw(focus_ == 0);
    if (cancelText_[0]) cancelButton_.draw(focus_ == 1);
    CEditorTools::drawMousePointer(0);
}

int CPickList::run(const char* title, int initial, int flags) {
    // An empty list returns before any window is opened, with the same -1 as a cancel.
    if (count_ == 0) return -1;
    // This mask is global too, so it is set for the length of the dialog and restored on the way
    // out.
    const int savedMask = gKeyCodeMask;
    gKeyCodeMask = 127;
    open(title, initial, flags);
    int result = -2;
    for (;;) {
        if (toolkitWindowClosed()) {
            result = -1;
            break;
        }
        result = process();
        if (result != -2) break;
        draw();
        toolkitPresent();
    }
    okButton_.release();
    cancelButton_.release();
    scrollBar_.release();
    // Drops leftover input, so that the key or click that ended the dialog does not reach the code
    // that called it.
    flushInput();
    CEditorTools::closeWindow();
    gKeyCodeMask = savedMask;
    logToolkitDialog(title, "", result >= 0 ? strings_[result] : "Cancel");
    return result;
}

// Files.

int CEditorTools::pickFile(const char* title, const char* directory, const char* pattern, char* result,
                           int flags) {
    CPickList list;
    list.addFileList(directory, pattern);
    if (list.getCount() == 0) {
        showError("%s", translateMessage("No files found"));
        return 0;
    }
    list.sort();
    // With flag 1, result must already hold a file name, which is looked up regardless of case.
    // Without a match -1 is passed on, and open turns it into the first item.
    int initial = -1;
    if (flags & 1) {
        for (int i = 0; i < list.getCount() && initial < 0; ++i) {
            char name[256], extension[256];
            list.getColumn(i, name, sizeof name, 0);
            list.getColumn(i, extension, sizeof extension, 1);
            // Name and extension sit in separate tab columns, so they are joined again here:
            // "readme" and "txt" become "readme.txt".
            const std::string both = extension[0] ? std::string(name) + "." + extension : std::string(name);
            if (strcasecmp(both.c_str(), result) == 0) initial = i;
        }
    }
    const int chosen = list.run(title, initial, 0);
    if (chosen < 0) return 0;
    char name[256], extension[256];
    list.getColumn(chosen, name, sizeof name, 0);
    list.getColumn(chosen, extension, sizeof extension, 1);
    const std::string chosenName = std::string(name) + (extension[0] ? "." : "") + extension;
    // result needs room for kEdFileNameSize bytes and receives the name without its directory. It
    // is left unchanged on cancel or when nothing is found.
    std::snprintf(result, kEdFileNameSize, "%s", chosenName.c_str());
    return 1;
}

int CEditorTools::browseFiles(const char* parentTitle, const char* caption, const char* pattern, char* result,
                              int flags) {
    (void)parentTitle;
    // Browsing changes the working directory of the whole process, so the starting one is kept and
    // restored after the loop. Relative paths used meanwhile resolve against the folder on show.
    char start[PATH_MAX];
    if (!getcwd(start, sizeof start)) {
        showError("Error getting current directory.");
        return 0;
    }
    std::string preselect;
    if ((flags & 1) && result && *result) {
        std::string path = result;
        // "docs/a.txt" enters docs and preselects a.txt. If that folder can't be entered, nothing
        // is preselected.
        const size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos) {
            if (chdir(path.substr(0, cut).c_str()) != 0)
                preselect.clear(); // stays where it is
            else
                preselect = path.substr(cut + 1);
        } else {
            preselect = path;
        }
    }
    int outcome = 0;
    // Each round lists the current directory afresh and runs one dialog. Choosing a folder or a
    // new path leads to another round; choosing a file or cancelling leaves the loop.
    for (;;) {
        char here[PATH_MAX];
        const bool known = getcwd(here, sizeof here) != nullptr;
        char title[kEdFormatSize];
        const std::string titleText = std::string(caption ? caption : "") + "\n" +
                                      (known ? here : "[ERROR: Can't get current directory.]");
        std::snprintf(title, sizeof title, "%s", titleText.c_str());
        CPickList list;
        CStrList folders;
        {
            DIR* folder = opendir(".");
            if (folder) {
                while (const dirent* entry = readdir(folder)) {
                    const std::string name = entry->d_name;
                    if (name == ".") continue;
                    struct stat info = {};
                    // Entries whose details can't be read, such as dangling links, are left out.
                    if (stat(name.c_str(), &info) != 0) continue;
                    if (S_ISDIR(info.st_mode)) {
                        // The parent entry is kept whole. Split at its last dot it would become
                        // "." with no extension, and choosing it would stay in the same folder.
                        if (name == "..")
                            folders.add("..\t\t(DIR)");
                        else {
                            // A leading dot does not start an extension, so ".git" stays in the
                            // first column. Folder names keep their case because chdir gets them
                            // as listed.
                            const size_t dot = name.rfind('.');
                            char line[1024];
                            std::snprintf(
                                line, sizeof line, "%s\t%s\t(DIR)",
                                dot == std::string::npos || dot == 0 ? name.c_str()
                                                                     : name.substr(0, dot).c_str(),
                                dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1).c_str());
                            folders.add(line);
                        }
                    } else if (wildcardMatch(
                                   !pattern || !*pattern || std::strcmp(pattern, "*.*") == 0 ? "*" : pattern,
                                   name.c_str(), 0)) {
                        const size_t dot = name.rfind('.');
                        char date[64];
                        formatFileTime(info.st_mtime, date, sizeof date);
                        char line[1024];
                        std::snprintf(line, sizeof line, "%s\t%s\t%d\t%s",
                                      dot == std::string::npos ? name.c_str() : name.substr(0, dot).c_str(),
                                      dot == std::string::npos ? "" : name.substr(dot + 1).c_str(),
                                      static_cast<int>(info.st_size), date);
                        for (char* p = line; *p; ++p)
                            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
                        list.add(line);
                    }
                }
                closedir(folder);
            }
        }
        // Files and folders are sorted apart and then joined, which fixes the meaning of an index:
        // below fileCount is a file, the last one is the path entry, and those between are
        // folders. Sorting the joined list would break the tests below.
        list.sort();
        const int fileCount = list.getCount();
        folders.sort();
        for (int i = 0; i < folders.getCount(); ++i)
            list.add(folders.get(i));
        list.add("(Change Path)");
        int initial = 0;
        if (!preselect.empty()) {
            for (int i = 0; i < fileCount; ++i) {
                char name[256], extension[256];
                list.getColumn(i, name, sizeof name, 0);
                list.getColumn(i, extension, sizeof extension, 1);
                const std::string both =
                    extension[0] ? std::string(name) + "." + extension : std::string(name);
                // Case is ignored because the file lines were turned to upper case above.
                if (strcasecmp(both.c_str(), preselect.c_str()) == 0) initial = i;
            }
            // Only the first listing uses the preselection; later folders start at the top.
            preselect.clear();
        }
        const int chosen = list.run(title, initial, 0);
        if (chosen < 0) break;
        if (chosen < fileCount) {
            char name[256], extension[256];
            list.getColumn(chosen, name, sizeof name, 0);
            list.getColumn(chosen, extension, sizeof extension, 1);
            // The listing is upper case; the file keeps its own spelling in the path.
            std::string chosenName = std::string(name) + (extension[0] ? "." : "") + extension;
            // Looks the name up again to recover its spelling, so "README.TXT" can become
            // "Readme.txt".
            if (DIR* folder = opendir(".")) {
                while (const dirent* entry = readdir(folder))
                    if (strcasecmp(entry->d_name, chosenName.c_str()) == 0) chosenName = entry->d_name;
                closedir(folder);
            }
            // The directory is put in front because the working directory is reset before
            // returning, and a bare name would then point elsewhere.
            const std::string path = std::string(known ? here : ".") + "/" + chosenName;
            std::snprintf(result, kEdPathSize, "%s", path.c_str());
            outcome = 1;
            break;
        }
        if (chosen == list.getCount() - 1) {
            // Asks again until a path can be entered or the prompt is cancelled. Either way the
            // outer loop goes on and lists whichever directory is then current.
            for (;;) {
                char path[kEdPathSize] = {};
                if (!getString("Enter new path", path, 260, 0)) break;
                if (chdir(path) == 0) break;
                showError("Can't change to %s", path);
            }
            continue;
        }
        char name[256], extension[256];
        list.getColumn(chosen, name, sizeof name, 0);
        list.getColumn(chosen, extension, sizeof extension, 1);
        const std::string folder = extension[0] ? std::string(name) + "." + extension : std::string(name);
        // On failure the directory is unchanged, so the next round shows the same folder again.
        if (chdir(folder.c_str()) != 0) showError("Can't change to %s", folder.c_str());
    }
    // Reached after a choice and after a cancel alike, since both only break out of the loop.
    if (chdir(start) != 0) showError("Can't change to %s", start);
    return outcome;
}
