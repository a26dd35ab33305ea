// The toolkit's frame step and its record of dialogs. Every dialog loop presents through
// toolkitPresent; a test can install a hook that runs after each present (to inject input, step the
// manual clock and read the frame back). Without a hook, a headless run that sees no input for 100
// presented frames gets an Enter, so no unattended dialog waits for ever. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SToolkitDialogRecord {
    std::string title, text, answer;
};

// The hook gets the number of frames presented so far by the toolkit; null removes it.
using ToolkitPresentHook = std::function<void(int frame)>;
void setToolkitPresentHook(ToolkitPresentHook hook);

// Presents the frame and pumps the window messages; runs the hook or the idle rule.
void toolkitPresent();
// 1 once the window is gone: every dialog then ends as if cancelled.
int toolkitWindowClosed();

// Each dialog's outcome, also written to the debugger output.
void logToolkitDialog(const char* title, const char* text, const char* answer);
const std::vector<SToolkitDialogRecord>& toolkitDialogLog();
void clearToolkitDialogLog();
