// The built-in proportional font (224 glyphs, codes 32 to 255, 11 rows) and the 2D text routines:
// glyph drawing, strings in four alignments and three entry forms, measuring, word wrapping and a
// one-line text input. Drawing goes through the row tables and is clipped glyph by glyph.
#pragma once

#include <cstdint>

constexpr int kGlyphRecordSize = 145;
constexpr int kGlyphRows = 11;
constexpr int kGlyphCount = 224;

// The glyph of code c starts at byte (c - 32) x 145: its width w, then 11 rows of w bytes.
const uint8_t* fontGlyphTable();
void buildGlyphTable(uint8_t* table);

extern int gTextWrap;  // 1: text breaks at the clip window's right edge
extern int gTextColor; // ink of the transparent routines; 248 initially

// Glyph routines: the advance (w + 1) when drawn, 0 when the glyph does not fit the clip window.
int drawChar2D(int c, int x, int y);
int drawCharColored2D(int c, int x, int y, int color);
int drawCharMono2D(int c, int x, int y);
int drawCharBright2D(int c, int x, int y);

void drawString2D(const char* s, int x, int y);
void drawStringAt2D(int x, int y, const char* s);
void printString2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawStringRight2D(const char* s, int x, int y);
void drawStringRightAt2D(int x, int y, const char* s);
void printStringRight2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawStringCenter2D(const char* s, int x, int y);
void drawStringCenterAt2D(int x, int y, const char* s);
void printStringCenter2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawStringBetween2D(const char* s, int x0, int x1, int y);
void drawStringBetweenAt2D(int x0, int x1, int y, const char* s);
void printStringBetween2D(int x0, int x1, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));

void drawInkString2D(const char* s, int x, int y);
void drawInkStringAt2D(int x, int y, const char* s);
void printInkString2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawInkStringRight2D(const char* s, int x, int y);
void drawInkStringRightAt2D(int x, int y, const char* s);
void printInkStringRight2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawInkStringCenter2D(const char* s, int x, int y);
void drawInkStringCenterAt2D(int x, int y, const char* s);
void printInkStringCenter2D(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawInkStringBetween2D(const char* s, int x0, int x1, int y);
void drawStringCentered2D(int x0, int x1, int y, const char* s);
void printInkStringBetween2D(int x0, int x1, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));

int textWidth2D(const char* s);
int printWidth2D(const char* format, ...) __attribute__((format(printf, 1, 2)));
void drawStringColored2D(const char* s, int x, int y, int color);
void drawStringMono2D(const char* s, int x, int y);
void drawStringBright2D(const char* s, int x, int y);

int getTextWrap2D();
void setTextWrap2D(int wrap);
void textWrapOn2D();
void textWrapOff2D();
int getTextColor2D();
void setTextColor2D(int color);
void resetTextColor2D();

// Copies source into destination (room for strlen(source) + 1 bytes) with spaces turned into '\n' so
// that no line is wider than maxWidth; a word wider than that stays alone on its own line.
void wordWrap2D(const char* source, int maxWidth, char* destination);
// Edits one line (buffer of maxLength + 1 bytes) at (x, y) after the prompt; returns 13 (Enter) or 27
// (Escape, also when the program quits while waiting).
int inputLine2D(char* buffer, int maxLength, int x, int y, const char* prompt);
