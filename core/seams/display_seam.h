// Stand-ins for the display layer and the 2D drawing, which do not exist yet. The issue that builds
// them replaces each body with the real call.
#pragma once

// The window procedure's calls (paint, activation changes, emptying the input after a focus change).
void seamVideoPaint();
void seamVideoRestore();
void seamVideoMinimize();
void seamFlushInput();
// The fatal-error path: give the desktop its display mode back.
void seamShutdown2D();
// Present the current frame (which also pumps the messages). Until the display layer exists it only pumps.
void seamFlipScreen();
// Console and debugging drawing: one character of the built-in font (transparent background), a line,
// and one pixel inside the 2D clip window; colours are palette indices.
void seamDrawCharColored(int x, int y, char character, int color);
void seamDrawLine(int x0, int y0, int x1, int y1, int color);
void seamPlotClippedPixel(int x, int y, int color);
