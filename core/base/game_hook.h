// The game hook: four developer switches that make the AI visible while the game runs, which the
// characters and way points read. The game flow lends the hook that prints the banner the game loop shows
// when it starts and runs the pick list (Left Ctrl + Numpad minus) that flips the switches; before that,
// and in a program without the game, a hook of its own keeps the switches and does nothing on those.
#pragma once

class CGameHook {
  public:
    virtual ~CGameHook() = default;

    int DebugStateDisplay = 0;      // basic enemies print their AI state above the head
    int DebugBarrierDisplay = 0;    // no reader
    int DebugWayPointDisplay = 0;   // way points draw their debug display
    int DebugFollowSlotDisplay = 0; // characters draw their follow slots

    // The banner box and "GameHook enabled." on the console.
    virtual void printBanner() {}
    // Once per pass from the hot keys: with Left Ctrl held and Numpad minus pressed, runs the modal pick
    // list of the four switches and flips the chosen one; a cancel changes nothing.
    virtual void debugFlagMenu() {}
};

extern CGameHook* gGameHook;
