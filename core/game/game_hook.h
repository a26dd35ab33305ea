// The game hook: four developer switches that make the AI visible while the game runs, the banner the
// game loop prints when it starts, and the pick list (Left Ctrl + Numpad minus) that flips them.
#pragma once

class CGameHook {
  public:
    int DebugStateDisplay = 0;      // basic enemies print their AI state above the head
    int DebugBarrierDisplay = 0;    // no reader
    int DebugWayPointDisplay = 0;   // way points draw their debug display
    int DebugFollowSlotDisplay = 0; // characters draw their follow slots

    // The banner box and "GameHook enabled." on the console.
    void printBanner();
    // Once per pass from the hot keys: with Left Ctrl held and Numpad minus pressed, runs the modal pick
    // list of the four switches and flips the chosen one; a cancel changes nothing.
    void debugFlagMenu();
};

extern CGameHook* gGameHook;
