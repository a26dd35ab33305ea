// The console's text as printed: rows wrapped at the console's width are joined again.
#pragma once

#include "core/base/console.h"

#include <cstring>
#include <string>

inline std::string consoleText() {
    std::string text;
    for (int row = 0; row < gConsole->rows; ++row) {
        const char* line = gConsole->text + row * kConsoleMaxColumns;
        const size_t length = strnlen(line, static_cast<size_t>(gConsole->columns));
        text.append(line, length);
        if (length < static_cast<size_t>(gConsole->columns)) text += '\n';
    }
    return text;
}

inline bool consoleShows(const std::string& part) {
    return consoleText().find(part) != std::string::npos;
}
