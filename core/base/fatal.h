// The program-wide fatal error: report through FATAL(...), which records the caller's file and line.
#pragma once

#include <atomic>

extern const char* gFatalFile;
extern int gFatalLine;
// Set on entry to fatalError; a second fatal error while it is set aborts at once.
extern std::atomic<int> gFatalErrorInProgress;

constexpr int kFatalMessageSize = 4352;
constexpr int kFatalBoxTextSize = 6000;

// Formats the message (cut to the buffer), takes sound, display and timer down, shows the "Dunmarrow"
// box and ends the process with exit code 1. Never returns. The first caller of any thread wins (the
// gate is taken before anything is recorded); on a thread other than the main one the error is posted to
// the main thread, which ends the process at its next message pump (runPostedFatalError), so the display
// is never taken down under it; if the main thread does not come within two seconds the text goes to
// standard error and the process ends without the box. Inside a step of runCatchingFatal (catching_fatal.h)
// the error ends that step on its thread instead.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the caller's source file and line (what FATAL passes); they are recorded only once the
// gate is taken, so a second thread's error cannot change what the first one shows.
[[noreturn]] void fatalErrorAt(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Main thread (the message pump): ends the process with a fatal error another thread posted; returns at
// once when there is none.
void runPostedFatalError();
// Shows the box for a formatted message and ends the process; used only by fatalError.
[[noreturn]] void showFatalErrorBox(const char* message);
// Tests and fuzz targets only: a hook that takes the formatted message in place of the shut-down, the box
// and the exit, on the thread of the error. It must not return (it throws); the in-progress gate is
// cleared before it runs, so the next fatal error reaches it too. Null restores the normal path.
using FatalHook = void (*)(const char* message);
void setFatalHook(FatalHook hook);
// What the fatal path takes down before the box, in this order; each layer that owns one fills its slot
// at start-up (static initialisation), and an empty slot is skipped.
struct SFatalShutdown {
    void (*sound)() = nullptr;
    void (*display)() = nullptr;
    void (*timer)() = nullptr;
};
extern SFatalShutdown gFatalShutdown;
// The base name of a source path: the part after the last "\" or "/".
const char* fatalBaseName(const char* path);

#define FATAL(...) fatalErrorAt(__FILE__, __LINE__, __VA_ARGS__)
