/*
 * Prints the editor's status text, progress title and pick list to stderr as plain lines.
 */
#include "core/seams/editor_tools.h"

#include <cstdarg>
#include <cstdio>

void editorShowStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // Ends each status with a newline, so the formats need none of their own.
    std::fputc('\n', stderr);
}

void editorOpenPercentageWindow(const char* title) {
    std::fprintf(stderr, "%s\n", title);
}
void editorUpdatePercentageWindow(int) {}
void editorCloseWindow() {}

void editorShowPickList(const char* title, const std::vector<std::string>& lines) {
    std::fprintf(stderr, "%s\n", title);
    for (const std::string& line : lines)
        std::fprintf(stderr, "  %s\n", line.c_str());
}
