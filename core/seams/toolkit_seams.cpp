/*
 * Keeps the latest message, cut to 1023 characters, and counts each one. The returned pointer
 * stays valid, but its text changes with the next box.
 */
#include "core/seams/toolkit_seams.h"

#include <cstdio>
#include <cstring>

namespace {
char gLastText[1024] = "";
int gCount = 0;
} // namespace

void toolkitErrorBox(const char* text) {
    std::snprintf(gLastText, sizeof gLastText, "%s", text ? text : "");
    ++gCount;
    std::fprintf(stderr, "Error: %s\n", gLastText);
}

const char* toolkitLastErrorText() {
    return gLastText;
}
int toolkitErrorCount() {
    return gCount;
}
