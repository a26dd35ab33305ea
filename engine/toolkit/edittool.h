// CEditorTools: the small modal toolkit through which the game talks to player and developer outside
// the 3D view: a stack of up to five windows over a copy of the screen, message boxes, questions,
// button boxes, a progress window, a status line, text and value entry, file pickers, the toolkit's
// pointer, debug drawing, a heap report and the clipboard. Every dialog runs its own loop on the main
// thread and presents frames itself; nothing else of the game runs meanwhile. Main thread only.
#pragma once

#include <cstdint>

#include "engine/2d/draw2d.h"

class CStrList;
class CBitFont;

// Roles of the toolkit's colour table; each entry is a palette index.
enum EEdColour : int {
    kEdWindowBackground,
    kEdWindowFrame,
    kEdWindowShadow,
    kEdTitleText,
    kEdTitleBar,
    kEdMessageText,
    kEdWarningText,
    kEdErrorText,
    kEdInputHighlight,
    kEdInputText,
    kEdInputCaret,
    kEdStatusText,
    kEdPrintText,
    kEdFileLabel,
    kEdFileLabelAccepted,
    kEdProgressBackground,
    kEdProgressFill,
    kEdProgressFrame,
    kEdProgressEdge,
    kEdAxisLabel,
    kEdPickText,
    kEdPickDisabled,
    kEdPickBar,
    kEdPickBarAccepted,
    kEdPickSeparator,
    kEdScrollTrough,
    kEdScrollFrame,
    kEdRaisedFace,
    kEdButtonText,
    kEdScrollArrow,
    kEdRaisedLight,
    kEdRaisedDark,
    kEdColourCount
};
extern int gEdColours[kEdColourCount];

constexpr int kEdMaxWindows = 5;
constexpr int kEdFormatSize = 1024;
constexpr int kEdTitleSize = 400;

struct ToolkitWindow {
    int left = 0, top = 0, right = 0, bottom = 0; // outer rectangle; right and bottom exclusive
    SClipWindow savedClip;
    float savedViewport[4] = {};
    char title[kEdTitleSize] = {};
    uint8_t* savedScreen = nullptr; // the whole frame buffer when the window opened, or none
    int savedX = 0, savedY = 0, savedWidth = 0, savedRows = 0;
    uint32_t percentStart = 0;
    int percentShown = -1;
    uint32_t percentLastDraw = 0;
};

class CEditorTools {
  public:
    CEditorTools();
    ~CEditorTools(); // closes windows still open and frees the clipboard copy

    // Window stack. The inner rectangle's right and bottom are exclusive. Flags bit 0: do not save the
    // screen beneath (closing then leaves what the caller drew).
    static void pushWindow(int left, int top, int right, int bottom, const char* title, int flags);
    static void pushCenteredWindow(int innerWidth, int innerHeight, const char* title, int flags);
    static void closeWindow();
    static void popWindow();
    static void paintWindowBackground();
    static void paintWindow();
    static void paintWindow(int buttonRows);
    static int windowCount();
    static const ToolkitWindow* topWindow(); // null when none is open

    // Dialogs.
    static void messageBox(const char* title, const char* text, int colour);
    static void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void showWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void showError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void showStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void printInWindow(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void pushTextWindow(const char* title);
    // One button per label ('^' marks a hot key and is removed from the caller's labels); the index
    // chosen, or -1 (Escape, window closed, no labels).
    static int buttonBox(const char* title, CStrList* labels, int vertical);
    static int askYesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int askYesNoKeys(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // 1 Yes, 2 Yes to all, 0 No, -1 Cancel.
    static int askYesAllNoOrCancel(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void openPercentageWindow(const char* title);
    static void updatePercentageWindow(float done, float total);

    // Text and value entry; each answers 1 when accepted and 0 when cancelled (value unchanged).
    static int getString(const char* title, char* buffer, int maxLength, int flags);
    static int getHiddenString(const char* title, char* buffer, int maxLength, int flags);
    static int inputDialog(const char* title, char* buffer, int maxLength, int flags, int hidden);
    static int getInt(const char* title, int* value, int checkRange, int minimum, int maximum, int flags);
    static int getFloat(const char* title, float* value, int checkRange, float minimum, float maximum,
                        int flags);
    static int getDouble(const char* title, double* value, int checkRange, double minimum, double maximum,
                         int flags);
    static int getVector(const char* title, float vector[3], int flags);
    // The name typed is refused when it holds a space, "\", "/" or ":" or is only dots; result needs
    // room for kEdFileNameSize bytes.
    static int getFileName(const char* title, const char* directory, const char* defaultExtension,
                           char* result, int flags);

    // Files. result receives NAME.EXT (kEdFileNameSize bytes for pickFile); browseFiles writes a path
    // of up to kEdPathSize bytes.
    static int pickFile(const char* title, const char* directory, const char* pattern, char* result,
                        int flags);
    static int browseFiles(const char* parentTitle, const char* caption, const char* pattern, char* result,
                           int flags);

    // Pointer: 0 cross, 1 I-beam, 2 X.
    static void setMousePointerType(int type, int height, int width);
    static int getMousePointerColor();
    static void drawMousePointer(int clipToWindow);
    static int mousePointerType();
    static int mousePointerWidth();
    static int mousePointerHeight();

    // Debug drawing and services.
    static void drawAxes(float length, int colour);
    static void drawAxesAt(float length, int colour, const float position[3], const float angles[3]);
    static void drawDottedRect(int left, int top, int right, int bottom, int n);
    static void getHeapReport(char* buffer, int size);
    static const char* getClipboardText();
    static void setClipboardText(const char* text);

    static void setAcceleration(int on);
    static int isAccelerated();

    // Metrics of gEdFont, refreshed on every call (fatal when gEdFont is unset).
    static int charWidth();
    static int lineHeight();
    static CBitFont* font();
};

extern CEditorTools gEditorTools;

constexpr int kEdFileNameSize = 32; // 19 characters, ".", an extension and the end
constexpr int kEdPathSize = 1024;

// Drawing helpers that follow the toolkit's accelerated flag; colours are palette indices.
void edFillRect(int x0, int y0, int x1, int y1, int colour);
void edHLine(int x0, int y, int x1, int colour);
void edVLine(int x, int y0, int y1, int colour);
void edPixel(int x, int y, int colour); // dropped outside the clip window
// Text without a shadow at full shade and opacity; returns the width of the last line.
int edDrawText(const char* text, int x, int y, int colour);
// Each line of the text centred between x0 and x1 (right exclusive).
void edDrawCentered(const char* text, int x0, int x1, int y, int colour);
