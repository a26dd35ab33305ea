/*
 * Formats printf-style messages straight to stderr and adds no newline.
 */
#include "core/seams/console_seams.h"

#include <cstdarg>
#include <cstdio>

void consolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
