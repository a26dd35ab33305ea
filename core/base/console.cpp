/*
 * Keeps a grid of characters that printf fills and draw shows through the functions in
 * gConsoleCanvas. Text passes through putChar one character at a time, which wraps and scrolls, so
 * the cursor lies inside the grid between calls. Rows are kConsoleMaxColumns apart in memory,
 * however many columns are in use.
 */
#include "core/base/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr char kConsoleLog[] = "console.txt";
constexpr int kConsoleColor = 248;
constexpr int kCellWidth = 7;
constexpr int kCellHeight = 11;
CConsole gConsoleObject(40, 32, 1, 1);
} // namespace

CConsole* gConsole = &gConsoleObject;
SConsoleCanvas gConsoleCanvas;

// Sizes are clamped to the console's maximum; x and y are at least 1 because draw puts the frame
// one unit outside them.
CConsole::CConsole(int columns, int rows, int x, int y)
    : columns(std::clamp(columns, 1, kConsoleMaxColumns)), rows(std::clamp(rows, 1, kConsoleMaxRows)),
      x(std::max(x, 1)), y(std::max(y, 1)) {
    // The global console is built before the program is in its own directory: building one empties
    // it but leaves the files alone. The entry deletes the earlier run's log once it is there.
    clearText();
}

void CConsole::printf(const char* format, ...) {
    char buffer[kConsolePrintBufferSize];
    buffer[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    for (const char* p = buffer; *p; ++p)
        putChar(static_cast<unsigned char>(*p));
    // The zero ends the text at the cursor without moving it, so the next call overwrites it and
    // continues on the same row.
    putChar(0);
    if (logToFile) {
        if (FILE* f = std::fopen(kConsoleLog, "a")) {
            std::fputs(buffer, f);
            std::fclose(f);
        }
    }
}

void CConsole::putChar(int character) {
    if (character == '\n') {
        cursorColumn = 0;
        ++cursorRow;
    } else if (character == 0) {
        text[cursorRow * kConsoleMaxColumns + cursorColumn] = 0;
    } else {
        text[cursorRow * kConsoleMaxColumns + cursorColumn] = static_cast<char>(character);
        // With 40 columns, a character put in column 39 wraps at once, so a newline right after it
        // leaves an empty row.
        if (++cursorColumn >= columns) {
            cursorColumn = 0;
            ++cursorRow;
        }
    }
    if (cursorRow >= rows) {
        cursorRow = rows - 1;
        scroll();
    }
}

void CConsole::scroll() {
    // Going from the top, each row is copied up before it is overwritten; with a single row only
    // the clearing below happens.
    for (int r = 0; r + 1 < rows; ++r)
        std::memcpy(text + r * kConsoleMaxColumns, text + (r + 1) * kConsoleMaxColumns, columns);
    std::memset(text + (rows - 1) * kConsoleMaxColumns, 0, columns);
}

void CConsole::clearText() {
    std::memset(text, 0, sizeof text);
    cursorColumn = cursorRow = 0;
}

void CConsole::clear() {
    clearText();
    std::remove(kConsoleLog);
}

void CConsole::draw() {
    if (!gConsoleCanvas.drawText || !gConsoleCanvas.drawLine) return;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            char ch = text[r * kConsoleMaxColumns + c];
            if (ch) {
                const char one[2] = {ch, 0};
                gConsoleCanvas.drawText(one, x + kCellWidth * c, y + kCellHeight * r, kConsoleColor);
            }
        }
    // At x 1 with 40 columns right is 281, and the frame's sides lie at 0 and 282.
    int right = x + kCellWidth * columns;
    int bottom = y + kCellHeight * rows + 1;
    gConsoleCanvas.drawLine(x, y - 1, right, y - 1, kConsoleColor);
    gConsoleCanvas.drawLine(x, bottom, right, bottom, kConsoleColor);
    gConsoleCanvas.drawLine(x - 1, y - 1, x - 1, bottom, kConsoleColor);
    gConsoleCanvas.drawLine(right + 1, y - 1, right + 1, bottom, kConsoleColor);
}
