// The console: a small text screen of developer and script messages drawn over the game, optionally
// copied to "console.txt" in the current directory (the program's own once the entry has moved there).
#pragma once

constexpr int kConsoleMaxColumns = 80;
constexpr int kConsoleMaxRows = 50;
constexpr int kConsolePrintBufferSize = 4096;

// Main thread only.
class CConsole {
  public:
    // Columns and rows are kept within 1..80 and 1..50, x and y at least 1. Starts empty; unlike
    // clear() it touches no file (the global console is built before the program is in its directory).
    CConsole(int columns, int rows, int x, int y);
    // Prints formatted text at the cursor (cut to 4096 characters) and appends it to the log when on.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void putChar(int character);
    // Empties the console and deletes "console.txt".
    void clear();
    void scroll();
    // Draws the characters and a frame in palette colour 248 over the current frame.
    void draw();

    int logToFile = 0;
    char text[kConsoleMaxRows * kConsoleMaxColumns];
    int cursorColumn = 0, cursorRow = 0;
    int columns, rows;
    int x, y;

  private:
    void clearText();
};

extern CConsole* gConsole;

// What the console draws with, in palette colours; the 2D layer lends it at start-up (static
// initialisation). Unset, draw() draws nothing.
struct SConsoleCanvas {
    void (*drawText)(const char* text, int x, int y, int color) = nullptr;
    // Leaves the drawing colour at `color`.
    void (*drawLine)(int x0, int y0, int x1, int y1, int color) = nullptr;
};
extern SConsoleCanvas gConsoleCanvas;
