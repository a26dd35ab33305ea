#include "core/base/fatal.h"
#include "core/base/catching_fatal.h"

#include "platform/message_box.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

const char* gFatalFile = "";
int gFatalLine = 0;
std::atomic<int> gFatalErrorInProgress{0};
SFatalShutdown gFatalShutdown;

namespace {
char gFatalMessage[kFatalMessageSize];
char gFatalBoxText[kFatalBoxTextSize];
std::atomic<FatalHook> gFatalHook{nullptr};
// Static initialisation runs on the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();
// Set (after the message) by a thread other than the main one; the main thread's pump ends the process.
std::atomic<bool> gPosted{false};
constexpr int kPostedWaitMilliseconds = 2000;
// How many runCatchingFatal steps the calling thread is inside; the error unwinds to the innermost.
thread_local int tCatchDepth = 0;
struct SCaughtFatal {
    std::string message;
};

[[noreturn]] void endOnMainThread() {
    for (void (*step)() : {gFatalShutdown.sound, gFatalShutdown.display, gFatalShutdown.timer})
        if (step) step();
    showFatalErrorBox(gFatalMessage);
}

[[noreturn]] void fatalErrorV(const char* file, int line, const char* format, va_list args) {
    if (tCatchDepth > 0) {
        char message[kFatalMessageSize] = "";
        if (format) std::vsnprintf(message, sizeof message, format, args);
        throw SCaughtFatal{message};
    }
    if (gFatalErrorInProgress.exchange(1)) {
        // The main thread meeting an error while another thread's waits for it shows the first one.
        if (gPosted.load() && std::this_thread::get_id() == gMainThread) runPostedFatalError();
        std::abort();
    }
    if (file) {
        gFatalFile = file;
        gFatalLine = line;
    }
    gFatalMessage[0] = 0;
    if (format) std::vsnprintf(gFatalMessage, sizeof gFatalMessage, format, args);
    gFatalFile = fatalBaseName(gFatalFile);
    if (FatalHook hook = gFatalHook.load()) {
        gFatalErrorInProgress.store(0);
        hook(gFatalMessage);
        std::abort(); // a hook that returns breaks its contract
    }
    if (std::this_thread::get_id() == gMainThread) endOnMainThread();
    gPosted.store(true);
    for (int waited = 0; waited < kPostedWaitMilliseconds; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "%s\n\nFile: %s\nLine: %d\n", gFatalMessage, gFatalFile ? gFatalFile : "",
                 gFatalLine);
    std::fflush(nullptr);
    std::_Exit(1);
}
} // namespace

bool runCatchingFatal(void (*step)(void* context), void* context, std::string& message) {
    ++tCatchDepth;
    try {
        step(context);
    } catch (SCaughtFatal& caught) {
        --tCatchDepth;
        message = std::move(caught.message);
        return false;
    } catch (...) {
        --tCatchDepth;
        throw;
    }
    --tCatchDepth;
    return true;
}

void setFatalHook(FatalHook hook) {
    gFatalHook.store(hook);
}

// Source paths here use "/" as well as "\", so the cut takes either.
const char* fatalBaseName(const char* path) {
    if (!path) return "";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

void fatalError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatalErrorV(nullptr, 0, format, args);
}

void fatalErrorAt(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatalErrorV(file, line, format, args);
}

void runPostedFatalError() {
    if (gPosted.load() && std::this_thread::get_id() == gMainThread) endOnMainThread();
}

void showFatalErrorBox(const char* message) {
    std::snprintf(gFatalBoxText, sizeof gFatalBoxText, "%s\n\nFile: %s\nLine: %d", message ? message : "",
                  gFatalFile ? gFatalFile : "", gFatalLine);
    platform::showMessageBox("Dunmarrow", gFatalBoxText, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Exclamation);
    std::fflush(nullptr);
    std::_Exit(1);
}
