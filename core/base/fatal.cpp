#include "core/base/fatal.h"

#include "sound/sndmain.h"
#include "platform/message_box.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/timer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

const char* gFatalFile = "";
int gFatalLine = 0;
std::atomic<int> gFatalErrorInProgress{0};

namespace {
char gFatalMessage[kFatalMessageSize];
char gFatalBoxText[kFatalBoxTextSize];
std::atomic<FatalHook> gFatalHook{nullptr};
} // namespace

void setFatalHook(FatalHook hook) { gFatalHook.store(hook); }

// Source paths here use "/" as well as "\", so the cut takes either.
const char* fatalBaseName(const char* path) {
    if (!path) return "";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

void fatalError(const char* format, ...) {
    if (gFatalErrorInProgress.exchange(1)) std::abort();
    gFatalMessage[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(gFatalMessage, sizeof gFatalMessage, format, args);
        va_end(args);
    }
    gFatalFile = fatalBaseName(gFatalFile);
    if (FatalHook hook = gFatalHook.load()) {
        gFatalErrorInProgress.store(0);
        hook(gFatalMessage);
        std::abort(); // a hook that returns breaks its contract
    }
    shutdownSound();
    shutdown2D();
    closeTimer();
    showFatalErrorBox(gFatalMessage);
}

void showFatalErrorBox(const char* message) {
    std::snprintf(gFatalBoxText, sizeof gFatalBoxText, "%s\n\nFile: %s\nLine: %d", message ? message : "",
                  gFatalFile ? gFatalFile : "", gFatalLine);
    platform::showMessageBox("Dunmarrow", gFatalBoxText, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Exclamation);
    std::fflush(nullptr);
    std::_Exit(1);
}
