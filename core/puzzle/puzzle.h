// Puzzle screens: full-screen 2D interfaces a mission script opens over the running game and the player
// works with the mouse. Every screen is one global object registered at start-up; at most one is active.
// While one is active the frame draws it instead of the set's 3D view, the player's controls are cleared,
// and it gets the mouse button changes and one update per simulation step. Main thread only.
#pragma once

class CPuzzle {
  public:
    static constexpr int kMaxPuzzles = 10;

    virtual ~CPuzzle() = default;
    virtual const char* getName() const = 0;
    virtual void reset() {}
    virtual void notify() {} // spare; never sent
    virtual void afterClose() {}
    virtual void setOpen(int open) { (void)open; }
    virtual void draw() {}
    virtual void beginFrame() {}
    virtual void update(float dt) { (void)dt; }
    // button 0 left, 1 right, 2 middle; down 1 pressed, 0 released
    virtual void mouse(int x, int y, int button, int down) { (void)x, (void)y, (void)button, (void)down; }

    // Opening makes the screen the active one and records the current mouse buttons (so the click that
    // opened it is not reported); closing leaves no screen active, whichever was. Then the screen's
    // setOpen and the game's clearControls.
    static void activate(CPuzzle* screen, int open);
    static CPuzzle* active();

  protected:
    // Appends the screen to the list; an eleventh screen is fatal, naming it.
    explicit CPuzzle(const char* registeredName);
};

// The registered screens, in registration order.
int puzzleCount();
CPuzzle* puzzleAt(int index);
// The first screen whose name equals `name` without regard to ASCII case, or none.
CPuzzle* findPuzzle(const char* name);

// reset on every screen in order (start-up and shut-down).
void resetPuzzles();
// Closes the active screen, then afterClose on every screen in order (the main loop's start and end).
void closePuzzles();
// Closes the active screen, if any, without telling the others (Escape, the hero's death).
void closeActivePuzzle();
// One simulation step: the lowest-numbered mouse button that changed since the last report goes to the
// active screen's mouse; a screen still active after that gets update with the game's frame time.
void updateActivePuzzle();
// The script's activatePuzzle: closes the active screen and opens the named one (0 when none has it).
int openPuzzleByName(const char* name);

// Test hook: drops every screen from the list past `count` (the list keeps pointers only).
void truncatePuzzleList(int count);
