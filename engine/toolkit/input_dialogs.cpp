// The text, hidden text, number, vector and file-name dialogs over CInputString.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/font/vfont.h"
#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/input_string.h"
#include "engine/toolkit/toolkit_frame.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

namespace {
constexpr int kScanTab = 15;
constexpr int kFileNameField = 20; // holds 19 characters

// Accepts plain ASCII from the space to the tilde. Control codes and anything above 126 are
// dropped by the dialogs that ask here.
bool printable(int c) {
    return c >= 32 && c <= 126;
}

// A file name typed into the save dialog must stay a plain name inside its folder.
bool plainFileName(const char* text) {
    if (!*text) return false;
    // Names such as "." and ".." stand for directories, so a name needs at least one other
    // character. "A.B" passes and "..." does not.
    bool onlyDots = true;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\\' || *p == '/' || *p == ':') return false;
        if (*p != '.') onlyDots = false;
    }
    return !onlyDots;
}

// Works in place and changes only a to z, whatever the locale, so the length stays the same.
void upperCase(char* text) {
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

// Runs a text dialog on `text` (size bytes) until it is valid or cancelled; `check` answers an error
// text for an invalid entry and nullptr for a valid one.
template <typename Check>
int valueDialog(const char* title, char* text, int maximum, int flags, Check check) {
    for (;;) {
        // The accepted entry is written into text, which is then both what check sees and what a
        // repeated dialog starts from.
        if (!CEditorTools::inputDialog(title, text, maximum, flags, 0)) return 0;
        const std::string error = check(text);
        // The check signals a valid entry with an empty string.
        if (error.empty()) return 1;
        CEditorTools::showError("%s", error.c_str());
        flags |= 1; // ask again with what was typed
    }
}
} // namespace

int CEditorTools::getString(const char* title, char* buffer, int maxLength, int flags) {
    return inputDialog(title, buffer, maxLength, flags, 0);
}

// The same dialog with the hidden argument set, which also makes the log show asterisks for the
// entry.
int CEditorTools::getHiddenString(const char* title, char* buffer, int maxLength, int flags) {
    return inputDialog(title, buffer, maxLength, flags, 1);
}

// Runs the field and its two buttons in one loop; the string and value dialogs all come through
// here. Keys are handled first, then the mouse, then the frame is drawn, and buffer is written
// only after acceptance.
int CEditorTools::inputDialog(const char* title, char* buffer, int maxLength, int flags, int hidden) {
    CInputString field;
    // Bit 0 of flags starts the field with the buffer's present content. Without it the buffer is
    // not read at all.
    field.set((flags & 1) ? buffer : nullptr, maxLength, hidden);
    const int gx = FrameBuffer.width / 128, gy = FrameBuffer.height / 96;
    const int buttonHeight = CEdButton::getHeight(nullptr);
    pushCenteredWindow(FrameBuffer.width * 4 / 5, buttonHeight + 2 * gy + lineHeight(), title, 0);
    const SClipWindow inside = ClipWindow;
    const int buttonWidth = CEdButton::getWidth("Cancel");
    const int centre = (inside.left + inside.right + 1) / 2;
    CEdButton buttons[2];
    // The gap is split around the centre so that an odd width loses no pixel. With centre 300 and
    // gx 5, OK ends at 297 and Cancel starts at 303, leaving five pixels between them.
    const int okRight = centre - gx / 2 - 1, cancelLeft = centre + (gx - gx / 2);
    buttons[0].create(okRight - buttonWidth + 1, inside.bottom - buttonHeight + 1, okRight, inside.bottom,
                      "OK");
    buttons[1].create(cancelLeft, inside.bottom - buttonHeight + 1, cancelLeft + buttonWidth - 1,
                      inside.bottom, "Cancel");
    // Restored by hand near the end, so any new way out of this function must pass through there.
    const int savedMask = gKeyCodeMask;
    gKeyCodeMask = 127;
    int focus = 0, result = -1; // -1 running, 0 cancelled, 1 accepted
    while (result < 0) {
        if (toolkitWindowClosed()) {
            result = 0;
            break;
        }
        if (gKeyState->wasPressed(kScanTab)) focus ^= 1;
        // Stops at the key that decides the dialog. Characters queued behind an Enter do not reach
        // the field and are flushed when the window closes.
        while (result < 0 && typedKeyAvailable()) {
            const int c = gKeyState->getTypedKey();
            if (c == 27) {
                result = 0;
            } else if (c == '\r') {
                // Enter acts on the focused button, so after one Tab it cancels.
                result = focus == 0 ? 1 : 0;
            } else if (c == 8) {
                field.backspace();
            } else if (printable(c)) {
                // The order makes a typed character replace the selection; collapsing afterwards
                // keeps the next character from replacing this one.
                field.deleteSelection();
                field.insertChar(c, 1);
                field.collapseSelection();
            }
        }
        // Leaves before the field handles further keys, so the accepted text is exactly what stood
        // there at the Enter.
        if (result >= 0) break;
        field.processKeys();
        if (buttons[0].process()) result = 1;
        if (buttons[1].process() && result < 0) result = 0;
        for (int i = 0; i < 2; ++i)
            if (buttons[i].pressed) focus = i;
        if (result >= 0) break;
        paintWindow();
        paintWindow(1);
        field.draw(inside.left, inside.top);
        buttons[0].draw(focus == 0);
        buttons[1].draw(focus == 1);
        drawMousePointer(0);
        toolkitPresent();
    }
    // Copies the text with its terminating zero, so buffer needs room for length + 1 bytes. After
    // a cancel it keeps its old content.
    if (result == 1) std::memcpy(buffer, field.text, static_cast<size_t>(field.length) + 1);
    closeWindow();
    flushInput();
    gKeyCodeMask = savedMask;
    buttons[0].release();
    buttons[1].release();
    // A hidden entry is logged as asterisks of the same length.
    logToolkitDialog(title, hidden ? std::string(static_cast<size_t>(field.length), '*').c_str() : field.text,
                     result == 1 ? "OK" : "Cancel");
    return result;
}

int CEditorTools::getInt(const char* title, int* value, int checkRange, int minimum, int maximum, int flags) {
    char text[kInputTextSize] = {};
    // The size 31 counts the terminating zero and matches the limit handed to the dialog.
    if (flags & 1) std::snprintf(text, 31, "%d", *value);
    int read = 0;
    const int ok = valueDialog(title, text, 31, flags, [&](const char* t) -> std::string {
        if (std::sscanf(t, "%d", &read) != 1) return "Please enter a valid integer.";
        // Both limits are allowed: for 1 to 10, a 10 passes and an 11 brings the error and then
        // the dialog again.
        if (checkRange && (read < minimum || read > maximum)) {
            char error[kEdFormatSize];
            std::snprintf(error, sizeof error, "Please enter a valid integer between %d and %d.", minimum,
                          maximum);
            return error;
        }
        return "";
    });
    // Attempts go into a local variable, so a refused or cancelled entry never reaches the caller.
    if (ok) *value = read;
    return ok;
}

int CEditorTools::getFloat(const char* title, float* value, int checkRange, float minimum, float maximum,
                           int flags) {
    char text[kInputTextSize] = {};
    // %g keeps six significant digits. A value of 0.1234567 is offered as 0.123457, and that
    // shorter number is stored if it is accepted unchanged.
    if (flags & 1) std::snprintf(text, 31, "%g", static_cast<double>(*value));
    float read = 0.0f;
    const int ok = valueDialog(title, text, 31, flags, [&](const char* t) -> std::string {
        if (std::sscanf(t, "%f", &read) != 1) return "Please enter a valid number.";
        if (checkRange && (read < minimum || read > maximum)) {
            char error[kEdFormatSize];
            std::snprintf(error, sizeof error, "Please enter a number between %g and %g.",
                          static_cast<double>(minimum), static_cast<double>(maximum));
            return error;
        }
        return "";
    });
    if (ok) *value = read;
    return ok;
}

int CEditorTools::getDouble(const char* title, double* value, int checkRange, double minimum, double maximum,
                            int flags) {
    char text[kInputTextSize] = {};
    // Fifteen significant digits are as many as a double is certain to carry through text and
    // back.
    if (flags & 1) std::snprintf(text, 31, "%.15g", *value);
    double read = 0.0;
    const int ok = valueDialog(title, text, 31, flags, [&](const char* t) -> std::string {
        if (std::sscanf(t, "%lf", &read) != 1) return "Please enter a valid number.";
        if (checkRange && (read < minimum || read > maximum)) {
            char error[kEdFormatSize];
            std::snprintf(error, sizeof error, "Please enter a number between %.15g and %.15g.", minimum,
                          maximum);
            return error;
        }
        return "";
    });
    if (ok) *value = read;
    return ok;
}

int CEditorTools::getVector(const char* title, float vector[3], int flags) {
    char text[kInputTextSize] = {};
    // The longest form of one component, such as -1.23457e-05, has 12 characters. Three of them
    // and two commas make 38, which fits the limit of 41 with the terminating zero.
    if (flags & 1)
        std::snprintf(text, 41, "%g,%g,%g", static_cast<double>(vector[0]), static_cast<double>(vector[1]),
                      static_cast<double>(vector[2]));
    float read[3] = {};
    const int ok = valueDialog(title, text, 41, flags, [&](const char* t) -> std::string {
        // The separators are matched but not counted, so success is 3. At least one space or comma
        // is needed between numbers: "1, 2 ,3" is read, while "1;2;3" stops after the first.
        if (std::sscanf(t, "%f%*[ ,]%f%*[ ,]%f", &read[0], &read[1], &read[2]) != 3)
            return "Please enter a valid vector.";
        return "";
    });
    // The caller's vector changes only as a whole, once all three numbers have been read.
    if (ok)
        for (int i = 0; i < 3; ++i)
            vector[i] = read[i];
    return ok;
}

// Has a loop of its own instead of using inputDialog, because it filters characters, forces
// capitals and completes the extension. There are no buttons; Enter accepts and Escape cancels.
int CEditorTools::getFileName(const char* title, const char* directory, const char* defaultExtension,
                              char* result, int flags) {
    CBitFont* edFont = font();
    const int lh = lineHeight();
    pushCenteredWindow(30 * charWidth(), 2 * lh, title, 0);
    const SClipWindow inside = ClipWindow;
    CInputString field;
    field.set((flags & 1) ? result : nullptr, kFileNameField, 0);
    const int savedMask = gKeyCodeMask;
    gKeyCodeMask = 127;
    bool accepted = false;
    if (!defaultExtension) defaultExtension = "";
    for (;;) {
        paintWindow();
        // Runs at the top of each pass, so it also covers an extension added on acceptance:
        // "LEVEL1" with "dat" becomes "LEVEL1.DAT".
        upperCase(field.text);
        if (directory && *directory) {
            const std::string line = std::string(translateMessage("Directory: ")) + directory;
            edDrawText(line.c_str(), inside.left, inside.top, gEdColours[kEdFileLabel]);
        }
        const char* label = translateMessage("Filename: ");
        edDrawText(label, inside.left, inside.top + lh,
                   gEdColours[accepted ? kEdFileLabelAccepted : kEdFileLabel]);
        field.draw(inside.left + edFont->textWidth(label), inside.top + lh);
        toolkitPresent();
        // Checked only after presenting, so the finished name is shown once in the accepted colour
        // before the window closes.
        if (accepted) break;
        bool cancelled = toolkitWindowClosed() != 0;
        while (!cancelled && !accepted && typedKeyAvailable()) {
            const int c = gKeyState->getTypedKey();
            if (c == 27) {
                cancelled = true;
            } else if (c == '\r') {
                // Enter on a bad name is ignored and the dialog goes on. The filter on typed keys
                // cannot replace this test, as the starting text may come from result and dots
                // alone can be typed.
                if (!plainFileName(field.text)) continue;
                // A name that already contains a dot keeps the extension the user gave it.
                if (!std::strchr(field.text, '.')) {
                    std::string name = field.text;
                    if (defaultExtension[0] != '.') name += '.';
                    name += defaultExtension;
                    std::snprintf(field.text, sizeof field.text, "%s", name.c_str());
                    // The text was changed behind the field's back, so its length must be brought
                    // into line before the cursor is placed by it.
                    field.length = static_cast<int>(std::strlen(field.text));
                }
                // Putting both ends of the selection at the end of the text leaves nothing
                // selected in the final frame.
                field.cursor = field.anchor = field.length;
                flushInput();
                accepted = true;
            } else if (c == 8) {
                field.backspace();
            } else if (printable(c) && c != ' ' && c != '\\' && c != '/' && c != ':') {
                field.deleteSelection();
                field.insertChar(c, 1);
                field.collapseSelection();
            }
        }
        if (cancelled) {
            // A cancel empties result, even if it held a starting name.
            result[0] = 0;
            closeWindow();
            flushInput();
            // Shows the screen without the dialog at once, since the loop will draw no further
            // frame.
            toolkitPresent();
            gKeyCodeMask = savedMask;
            logToolkitDialog(title, "", "Cancel");
            return 0;
        }
        // Skipped after acceptance, so no late key can alter the completed name before it is drawn
        // and copied.
        if (!accepted) field.processKeys();
    }
    // Writes at most kEdFileNameSize bytes with the terminating zero, so result must have that
    // much room; a longer name is cut.
    std::snprintf(result, kEdFileNameSize, "%s", field.text);
    closeWindow();
    gKeyCodeMask = savedMask;
    logToolkitDialog(title, result, "OK");
    return 1;
}
