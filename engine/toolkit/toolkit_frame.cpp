/*
 * Steps the dialogs' frames and keeps a log of their outcomes. Each present flips the screen and
 * counts the frame; then an installed hook takes over, or, on the headless backend only, frames
 * without input add up until an Enter is made up. The log is separate state that grows until it is
 * cleared.
 */
#include "engine/toolkit/toolkit_frame.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/system.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

namespace {
ToolkitPresentHook gHook;
int gFrames = 0;
int gIdleFrames = 0;
std::vector<SToolkitDialogRecord> gLog;

constexpr int kIdleFramesBeforeEnter = 100;
constexpr int kEnterScanCode = 28;

bool inputPending() {
    if (typedKeyAvailable() || gMouseButtons) return true;
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (gKeyDown[code]) return true;
    return false;
}
} // namespace

void setToolkitPresentHook(ToolkitPresentHook hook) {
    gHook = std::move(hook);
    gIdleFrames = 0;
}

void toolkitPresent() {
    flipScreen();
    ++gFrames;
    if (gHook) {
        gHook(gFrames);
        pumpMessages(); // what the hook queued is seen by the dialog's next pass
        return;
    }
    if (platform::activeBackend() != platform::BackendKind::Headless) return;
    if (inputPending()) {
        gIdleFrames = 0;
    } else if (++gIdleFrames >= kIdleFramesBeforeEnter) {
        gIdleFrames = 0;
        // Enter is delivered both as a typed character and as a key press, so a dialog reading
        // either one sees it.
        pushTypedKey('\r');
        gKeyState->pressKey(kEnterScanCode);
    }
}

int toolkitWindowClosed() {
    return gQuitRequested ? 1 : 0;
}

void logToolkitDialog(const char* title, const char* text, const char* answer) {
    SToolkitDialogRecord record{title ? title : "", text ? text : "", answer ? answer : ""};
    char line[1400];
    std::snprintf(line, sizeof line, "toolkit: [%s] %s -> %s\n", record.title.c_str(), record.text.c_str(),
                  record.answer.c_str());
    // Printed before the move below empties the record. The printed line is cut to fit its buffer;
    // the log keeps the full strings.
    platform::debugOutput(line);
    gLog.push_back(std::move(record));
}

const std::vector<SToolkitDialogRecord>& toolkitDialogLog() {
    return gLog;
}

void clearToolkitDialogLog() {
    gLog.clear();
}
