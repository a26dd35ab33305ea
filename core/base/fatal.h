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
// box and ends the process with exit code 1. Never returns. Any thread; the first caller wins.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the box for a formatted message and ends the process; used only by fatalError.
[[noreturn]] void showFatalErrorBox(const char* message);
// Tests and fuzz targets only: a hook that takes the formatted message in place of the shut-down, the box
// and the exit. It must not return (it throws); the in-progress gate is cleared before it runs, so the
// next fatal error reaches it too. Null restores the normal path.
using FatalHook = void (*)(const char* message);
void setFatalHook(FatalHook hook);
// The base name of a source path: the part after the last "\" or "/".
const char* fatalBaseName(const char* path);

#define FATAL(...) (gFatalFile = __FILE__, gFatalLine = __LINE__, fatalError(__VA_ARGS__))
