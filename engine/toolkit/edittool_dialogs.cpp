// The toolkit's boxes: message boxes, the status line, printing into a window, button boxes and the
// three questions, and the percentage window.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "core/font/vfont.h"
#include "engine/2d/buffer_ops.h"
#include "engine/pod/pod.h"
#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"

namespace {
// These are positions on the keyboard, asked of gKeyState through wasPressed and isDown. Typed
// characters come from a separate queue, so one key stroke can show up in both.
constexpr int kScanEscape = 1;
constexpr int kScanTab = 15;
constexpr int kScanEnter = 28;
constexpr int kScanLeftShift = 42;
constexpr uint32_t kPercentRedrawTicks = 4718592; // 4 seconds

// Formats a printf-style call's arguments into a local buffer of 1024 bytes (longer text is cut).
#define ED_FORMAT(buffer, fmt)                                                                               \
    char buffer[kEdFormatSize];                                                                              \
    do {                                                                                                     \
        va_list args;                                                                                        \
        va_start(args, fmt);                                                                                 \
        std::vsnprintf(buffer, sizeof buffer, fmt, args);                                                    \
        va_end(args);                                                                                        \
    } while (0)

// Sets the key-code mask to fold extended keys for a dialog's lifetime.
class CFoldExtendedKeys {
  public:
    // The mask 127 keeps the low seven bits, so a code such as 156 folds onto 28, the value of
    // kScanEnter. The old mask is put back by the destructor, whichever way the dialog is left.
    CFoldExtendedKeys() : saved_(gKeyCodeMask) { gKeyCodeMask = 127; }
    ~CFoldExtendedKeys() { gKeyCodeMask = saved_; }
    // A copy would write the saved mask back a second time at its own end, so copying is ruled
    // out.
    CFoldExtendedKeys(const CFoldExtendedKeys&) = delete;
    CFoldExtendedKeys& operator=(const CFoldExtendedKeys&) = delete;

  private:
    int saved_;
};

// Builds a list that lives only for this call, because buttonBox rewrites the labels it is given
// when it strips the hot-key marks. The answer is the index in the order the labels were passed,
// or -1.
int questionBox(const char* title, std::vector<const char*> labels, int vertical) {
    CStrList list;
    for (const char* label : labels)
        list.add(label);
    return CEditorTools::buttonBox(title, &list, vertical);
}
} // namespace

// Sizes a window to the widest of title, text and button, then loops until a key is typed, the
// button is used or the application window is closed. All three ways out are treated alike, so
// nothing is returned.
void CEditorTools::messageBox(const char* title, const char* text, int colour) {
    CBitFont* edFont = font();
    if (!text) text = "";
    const int cw = charWidth(), lh = lineHeight();
    const int cancelWidth = CEdButton::getWidth("Cancel");
    const int buttonHeight = CEdButton::getHeight(nullptr);
    const int gy = FrameBuffer.height / 96;
    int innerWidth = edFont->textWidth(title);
    if (edFont->textWidth(text) > innerWidth) innerWidth = edFont->textWidth(text);
    if (cancelWidth > innerWidth) innerWidth = cancelWidth;
    innerWidth += 4 * cw;
    const int innerHeight = edFont->textHeight(text) + 2 * lh + buttonHeight + 2 * gy;
    pushCenteredWindow(innerWidth, innerHeight, title, 0);
    const SClipWindow inside = ClipWindow;
    CEdButton ok;
    // The right edge of the clip window is inclusive here, hence the + 1. With an inside from 100
    // to 499 and a button 80 wide, okLeft is 260 and the button ends at 339, leaving 160 pixels on
    // both sides.
    const int okLeft = (inside.left + inside.right + 1 - cancelWidth) / 2;
    ok.create(okLeft, inside.bottom - buttonHeight + 1, okLeft + cancelWidth - 1, inside.bottom, "OK");
    const int textBottom = inside.bottom - buttonHeight - gy; // the space above the button row
    // Keys typed before the box opened would otherwise dismiss it before it could be read.
    flushInput();
    for (;;) {
        if (toolkitWindowClosed()) break;
        if (typedKeyAvailable()) {
            // The key that closes the box is dropped along with anything queued behind it, so it
            // does not act on whatever runs next.
            clearTypedKeys();
            break;
        }
        if (ok.process()) break;
        paintWindow();
        paintWindow(1);
        // Centres the text block in the space above the button. With top 100, textBottom 180 and a
        // text 40 high, it starts at 120 and leaves 20 pixels above and below.
        const int textY = (inside.top + textBottom - edFont->textHeight(text)) / 2;
        edDrawCentered(text, inside.left, inside.right + 1, textY, colour);
        ok.draw(1);
        drawMousePointer(0);
        toolkitPresent();
    }
    ok.release();
    flushInput();
    closeWindow();
    logToolkitDialog(title, text, "OK");
}

// The arguments are expanded here once. messageBox takes plain text, so a percent sign in the
// result is not interpreted again.
void CEditorTools::showMessage(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    messageBox("Message", text, gEdColours[kEdMessageText]);
}

void CEditorTools::showWarning(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    messageBox("Warning", text, gEdColours[kEdWarningText]);
}

void CEditorTools::showError(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    messageBox("Error", text, gEdColours[kEdErrorText]);
}

// Clears the whole frame buffer, presents one frame and returns at once. It opens no window and
// waits for no key, so it suits a notice shown just before long work.
void CEditorTools::showStatus(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    CBitFont* edFont = font();
    clearFrameBuffer();
    edDrawText(text, FrameBuffer.width / 2 - edFont->textWidth(text) / 2, FrameBuffer.height / 2,
               gEdColours[kEdStatusText]);
    toolkitPresent();
    logToolkitDialog("Status", text, "");
}

// The window is repainted before the text is drawn, so successive calls replace the line instead
// of writing over it. The text starts at the top left of the current clip window.
void CEditorTools::printInWindow(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    paintWindow();
    edDrawText(text, ClipWindow.left, ClipWindow.top, gEdColours[kEdPrintText]);
    toolkitPresent();
}

// Only opens the window, one text line high. It stays on the stack for the caller to print into
// and to close.
void CEditorTools::pushTextWindow(const char* title) {
    pushCenteredWindow(FrameBuffer.width * 4 / 5, lineHeight(), title, 0);
}

// Measures the labels, lays out buttons of equal width in a row or a column, and runs the loop
// until one is chosen or the box is cancelled. The caller's list is changed: the hot-key marks are
// gone afterwards, so passing the same list again gives buttons without hot keys.
int CEditorTools::buttonBox(const char* title, CStrList* labels, int vertical) {
    // Leaves before a window is pushed, so there is nothing to close on this path.
    if (!labels || labels->getCount() == 0) return -1;
    const int count = labels->getCount();
    std::unique_ptr<CEdButton[]> buttons(new CEdButton[static_cast<size_t>(count)]);
    // Starting from the width of "Cancel" sets a minimum, so short labels such as "No" still get a
    // button of ordinary size.
    int width = CEdButton::getWidth("Cancel");
    for (int i = 0; i < count; ++i) {
        std::string label = labels->get(i);
        const size_t caret = label.find('^');
        if (caret != std::string::npos) {
            // "Yes to ^All" gives the hot key A and the label "Yes to All". A mark at the very end
            // of a label has no character after it and is removed without setting a key.
            if (caret + 1 < label.size()) buttons[static_cast<size_t>(i)].hotKey = label[caret + 1];
            label.erase(caret, 1);
            labels->set(i, label.c_str());
        }
        const int w = CEdButton::getWidth(label.c_str());
        if (w > width) width = w;
    }
    const int gx = FrameBuffer.width / 128, gy = FrameBuffer.height / 96;
    const int buttonHeight = CEdButton::getHeight(nullptr);
    const int rowWidth = vertical ? width : count * width + (count - 1) * (gx - 2) + 1;
    const int rowHeight = vertical ? count * buttonHeight + (count - 1) * (gy - 2) : buttonHeight - 1;
    pushCenteredWindow(rowWidth, rowHeight, title, 0);
    const SClipWindow inside = ClipWindow;
    const int offset = (inside.right - inside.left + 1 - rowWidth) / 2;
    for (int i = 0; i < count; ++i) {
        CEdButton& button = buttons[static_cast<size_t>(i)];
        // The key was found while measuring, before create() runs. It is held here and assigned
        // again afterwards so that it does not depend on what create() does to the field.
        const int hotKey = button.hotKey;
        if (vertical) {
            const int y = inside.top + i * (buttonHeight + gy - 1) - 1;
            button.create(inside.left + offset, y, inside.left + offset + width - 1, y + buttonHeight - 1,
                          labels->get(i));
        } else {
            const int x = inside.left + offset + i * (width + gx - 1);
            button.create(x, inside.bottom - buttonHeight + 1, x + width - 1, inside.bottom, labels->get(i));
        }
        button.hotKey = hotKey;
    }
    CFoldExtendedKeys fold;
    flushInput();
    // The running state needs a value of its own, since -1 already means cancelled and 0 upwards
    // are button indices.
    constexpr int kRunning = -2;
    int focus = 0, result = kRunning;
    while (result == kRunning) {
        if (toolkitWindowClosed()) {
            result = -1;
            break;
        }
        if (gKeyState->wasPressed(kScanEnter)) result = focus;
        if (gKeyState->wasPressed(kScanTab)) {
            // Adding count - 1 steps back without going negative: with three buttons and the focus
            // on 0, (0 + 3 - 1) % 3 gives 2.
            focus = gKeyState->isDown(kScanLeftShift) ? (focus + count - 1) % count : (focus + 1) % count;
        }
        while (result == kRunning && typedKeyAvailable()) {
            const int typed = gKeyState->getTypedKeyUpper();
            for (int i = 0; i < count && buttons[static_cast<size_t>(i)].hotKey; ++i) {
                // The cast matters because toupper is undefined for negative values, which a plain
                // char above 127 can be.
                if (std::toupper(static_cast<unsigned char>(buttons[static_cast<size_t>(i)].hotKey)) ==
                    typed) {
                    result = i;
                    break;
                }
            }
        }
        // Tested after Enter and the hot keys and without looking at result, so Escape wins when
        // several arrive in the same pass.
        if (gKeyState->wasPressed(kScanEscape)) result = -1;
        for (int i = 0; i < count; ++i) {
            CEdButton& button = buttons[static_cast<size_t>(i)];
            // process() stands first in the condition so that it runs for every button in each
            // pass, even when a key has already decided the result.
            if (button.process() && result == kRunning) result = i;
            // A pressed button takes the focus, so the highlight and a later Enter follow the
            // mouse.
            if (button.pressed) focus = i;
        }
        paintWindow();
        for (int i = 0; i < count; ++i)
            buttons[static_cast<size_t>(i)].draw(i == focus);
        drawMousePointer(0);
        if (result == kRunning) toolkitPresent();
    }
    for (int i = 0; i < count; ++i)
        buttons[static_cast<size_t>(i)].release();
    buttons.reset();
    flushInput();
    closeWindow();
    // The labels have lost their marks by now, so the log shows the text the user saw.
    logToolkitDialog(title, "", result >= 0 ? labels->get(result) : "Cancel");
    return result;
}

// Anything but the first button counts as no, including Escape and a closed window, whose -1 also
// fails the comparison.
int CEditorTools::askYesNo(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    return questionBox(text, {translateMessage("Yes"), translateMessage("No")}, 1) == 0;
}

int CEditorTools::askYesNoKeys(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    return questionBox(text, {"^Yes", "^No"}, 0) == 0;
}

int CEditorTools::askYesAllNoOrCancel(const char* fmt, ...) {
    ED_FORMAT(text, fmt);
    // The cases follow the order of these labels, so the two must be changed together. The default
    // takes both the Cancel button, index 3, and the -1 of a box left without a choice.
    switch (questionBox(text, {"^Yes", "Yes to ^All", "^No", "^Cancel"}, 0)) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 0;
    default:
        return -1;
    }
}

void CEditorTools::openPercentageWindow(const char* title) {
    int innerWidth = FrameBuffer.width / 2;
    const int titleWidth = font()->textWidth(title);
    if (titleWidth > innerWidth) innerWidth = titleWidth;
    // Six lines hold the percentage on the first, the bar from the third to the fourth and the
    // time estimate on the last.
    pushCenteredWindow(innerWidth, 6 * lineHeight(), title, 0);
    ToolkitWindow& window = const_cast<ToolkitWindow&>(*topWindow());
    window.percentStart = readTimer();
    // No percentage is ever -1, so the first update draws whatever its value.
    window.percentShown = -1;
    window.percentLastDraw = window.percentStart;
    updatePercentageWindow(0.0f, 1.0f);
}

// Meant to be called often from a working loop: it returns early unless there is something new to
// show. Its state lives in the top window, so another window pushed above the progress window must
// be closed before the next call.
void CEditorTools::updatePercentageWindow(float done, float total) {
    if (windowCount() <= 0) FATAL("CEditorTools::updatePercentageWindow - no window open!");
    ToolkitWindow& window = const_cast<ToolkitWindow&>(*topWindow());
    float fraction = 0.0f;
    // A total of zero or less is shown as 0 percent and never divided by. Otherwise done is
    // clamped to 0..total, which bounds the percentage and the bar.
    if (total > 0.0f) {
        if (done < 0.0f) done = 0.0f;
        if (done > total) done = total;
        fraction = done / total;
    }
    // Rounds to the nearest whole number, so 996 of 1000 already reads 100.
    const int percent = static_cast<int>(fraction * 100.0f + 0.5f);
    const uint32_t now = readTimer();
    // An unchanged percentage is still redrawn every four seconds to keep the times current. The
    // unsigned subtraction stays right when the timer wraps past zero.
    if (percent == window.percentShown && now - window.percentLastDraw < kPercentRedrawTicks) return;
    paintWindow();
    const SClipWindow inside = ClipWindow;
    const int lh = lineHeight();
    char line[kEdFormatSize];
    std::snprintf(line, sizeof line, "%d%% complete", percent);
    edDrawCentered(line, inside.left, inside.right + 1, inside.top, gEdColours[kEdPrintText]);
    const int left = inside.left, right = inside.right, barTop = inside.top + 2 * lh,
              barBottom = inside.top + 4 * lh;
    drawFramedRect(left + 1, barTop + 1, right - 1, barBottom - 1,
                   static_cast<uint32_t>(gEdColours[kEdProgressBackground]),
                   static_cast<uint32_t>(gEdColours[kEdProgressFrame]));
    edHLine(left, barTop, right, gEdColours[kEdProgressEdge]);
    edVLine(left, barTop, barBottom, gEdColours[kEdProgressEdge]);
    // With left 100 and right 301 the inner width is 200, so a half gives fillEnd 201 and a fill
    // from 101 to 200. At zero fillEnd equals left + 1 and nothing is filled.
    int fillEnd = left + 1 + static_cast<int>(fraction * static_cast<float>(right - left - 1) + 0.5f);
    if (fillEnd > right - 1) fillEnd = right - 1;
    if (fillEnd > left + 1)
        edFillRect(left + 1, barTop + 1, fillEnd - 1, barBottom - 1, gEdColours[kEdProgressFill]);
    const double elapsed = static_cast<double>(now - window.percentStart) / kTicksPerSecond;
    // An estimate needs some progress to go by, so it waits for one percent and five seconds. The
    // test of done also guards the division below.
    if (percent > 0 && elapsed > 5.0 && done > 0.0f) {
        // Assumes the rest goes at the average speed so far: 25 of 100 done in 10 seconds gives 75
        // * 10 / 25, or 30 seconds.
        const int remaining = static_cast<int>((total - done) * elapsed / done + 0.5);
        if (remaining > 0) {
            const int spent = static_cast<int>(elapsed + 0.5);
            std::snprintf(line, sizeof line, "%d:%02d elapsed, approximately %d:%02d remaining", spent / 60,
                          spent % 60, remaining / 60, remaining % 60);
            edDrawCentered(line, inside.left, inside.right + 1, inside.bottom - lh, gEdColours[kEdPrintText]);
        }
    }
    toolkitPresent();
    window.percentShown = percent;
    window.percentLastDraw = now;
}

// The archives' maintenance checks show their progress and failures with the toolkit.
[[maybe_unused]] static const bool gPodMaintenanceViewLent = [] {
    // Set during static initialisation, so the hooks are in place without an explicit call. The
    // text goes through "%s" because showStatus expects a format, and a percent sign in it must
    // stay literal.
    gPodMaintenanceView.showStatus = [](const char* text) { CEditorTools::showStatus("%s", text); };
    gPodMaintenanceView.openPercentageWindow = CEditorTools::openPercentageWindow;
    gPodMaintenanceView.updatePercentageWindow = CEditorTools::updatePercentageWindow;
    gPodMaintenanceView.closeWindow = CEditorTools::closeWindow;
    gPodMaintenanceView.listNames = [](const char* title, const std::vector<std::string>& names) {
        CPickList list;
        for (const std::string& name : names)
            list.add(name.c_str());
        list.run(title, 0, 0);
    };
    return true;
}();
