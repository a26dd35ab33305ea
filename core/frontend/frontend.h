// The front end: the title menu and its developer menu, the option menu and its graphic, sound and control
// menus, the slider window, the monitor and gamepad calibrations and the key customisation. Every menu is
// a modal loop on the main thread that presents its own frames; each also ends when the window is closed.
#pragma once

// Set by processMenuList: 1 when its last choice came from Left, 0 from Right or Enter.
extern int gMenuDirection;

// Scan codes the menus read.
enum : int {
    kMenuKeyEsc = 1,
    kMenuKeyEnter = 28,
    kMenuKeyCtrl = 29,
    kMenuKeyLeftShift = 42,
    kMenuKeyUp = 72,
    kMenuKeyLeft = 75,
    kMenuKeyRight = 77,
    kMenuKeyDown = 80,
    kMenuKeyM = 50,
    kMenuKeyD = 32,
    kMenuKeyL = 38,
    kMenuKeyF = 33,
};

// Runs until the player quits: 99; 1 at once on a screen under 480 rows.
int titleMenu();
// The developer text menu the title menu opens: play a mission, host or join a game, show the heap
// report; Esc returns.
void debugEditorMenu();
// One pass of a menu list in the Theme font (640 x 480 positions): draws it and reads the cursor keys.
// Answers the chosen index or -1; `selected` follows Up and Down.
int processMenuList(const char* const* items, int count, int& selected, int y, const char* title);
// The shared start of every menu pass: frame timer, fog override, the backdrop advanced and drawn.
void menuPassPrologue();
// fromGame 1 from the pause menu (music and backdrop are started and released here), 0 from the title.
void optionMenu(int fromGame);
void calibrateMonitor();

void graphicOptionsMenu();
void soundOptionsMenu();
void controlOptionsMenu();
// The slider over a 16.16 value in minimum..maximum; Enter or the left button stores it, Escape not.
void adjustSensitivity(int& value, const char* title);
void adjustValue(int& value, int minimum, int maximum, const char* title);
// True when calibrated; false when cancelled (then the control type becomes Keyboard).
bool calibrateGamepad();

// Key customisation.
constexpr int kMaxCustomKeys = 38;
void customizeKeys();
void addCustomKey(int* binding, const char* label);
// True when the code cannot be used with the current control type.
bool isInputInvalidForControl(int code);
// The one code that is down; -2 when several are, -1 when none.
int readSingleKey();

// The stepping rules of the graphic options, for the menu and its tests.
// The next resolution height (Right or Enter, direction 0) or the previous one (Left, 1).
void stepResolution(int& width, int& height, int direction, unsigned videoMemory);
// True when the card's PCI identifiers force 640 x 480 at 16 bits.
bool cardForcesLowMode(unsigned vendor, unsigned device);
