// The program-wide fatal error: report through FATAL(...), which records the caller's file and line.
#pragma once

extern const char* gFatalFile;
extern int gFatalLine;

// Formats the message, takes sound, display and timer down, shows the "Dunmarrow" box and ends the
// process with exit code 1. Never returns. Callable from any thread; the first caller wins.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FATAL(...) (gFatalFile = __FILE__, gFatalLine = __LINE__, fatalError(__VA_ARGS__))
