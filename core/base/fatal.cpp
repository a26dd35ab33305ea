#include "core/base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

const char* gFatalFile = "";
int gFatalLine = 0;

// Minimal report until the full path (shut-down of sound, display and timer, message box) lands.
void fatalError(const char* format, ...) {
    static bool inProgress = false;
    if (inProgress) std::abort();
    inProgress = true;
    char message[4352];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n\nFile: %s\nLine: %d\n", message, gFatalFile, gFatalLine);
    std::fflush(stderr);
    std::_Exit(1);
}
