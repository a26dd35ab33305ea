// The game's hook: the banner and the pick list that flips the developer switches.
#include "core/base/game_hook.h"
#include "core/base/console.h"
#include "engine/toolkit/strlist.h"
#include "wincore/input.h"

#include <cstdio>

namespace {
int gLastDebugFlag = 0; // the entry the next opening starts on

constexpr int kLeftCtrl = 29;
constexpr int kNumpadMinus = 74;

class CGameMenuHook final : public CGameHook {
  public:
    void printBanner() override;
    void debugFlagMenu() override;
};

CGameMenuHook gTheGameHook;
// The layers below the flow read the switches from here on.
[[maybe_unused]] const bool gGameHookLent = (gGameHook = &gTheGameHook, true);
} // namespace

void CGameMenuHook::printBanner() {
    gConsole->printf("\n**************************************\n");
    gConsole->printf("*                                    *\n");
    gConsole->printf("*                                    *\n");
    gConsole->printf("*      Morvale developer hooks       *\n");
    gConsole->printf("*                                    *\n");
    gConsole->printf("*  Ctrl + Numpad minus: AI displays  *\n");
    gConsole->printf("*                                    *\n");
    gConsole->printf("**************************************\n");
    gConsole->printf("GameHook enabled.\n\n");
}

void CGameMenuHook::debugFlagMenu() {
    // Opens the list only when numpad minus is pressed while left Ctrl is held; every other call
    // returns at once.
    if (!gKeyState->isDown(kLeftCtrl) || !gKeyState->wasPressed(kNumpadMinus)) return;
    struct SFlag {
        const char* name;
        int* value;
    };
    // The list shows the entries in this order, so the index the player picks also addresses this
    // table.
    const SFlag flags[] = {{"DebugStateDisplay", &DebugStateDisplay},
                           {"DebugBarrierDisplay", &DebugBarrierDisplay},
                           {"DebugWayPointDisplay", &DebugWayPointDisplay},
                           {"DebugFollowSlotDisplay", &DebugFollowSlotDisplay}};
    CPickList list;
    for (const SFlag& flag : flags) {
        char entry[64];
        // Both formats take the same two arguments, the name and then the value, so a switch at 0
        // reads "DebugStateDisplay:OFF (0)". A changed format has to keep that pair.
        std::snprintf(entry, sizeof entry, *flag.value ? "%s:ON (%i)" : "%s:OFF (%i)", flag.name,
                      *flag.value);
        list.add(entry);
    }
    gLastDebugFlag = list.run("-- Select Debug Flag --", gLastDebugFlag, 0);
    // A negative answer flips nothing and puts the start entry back to the first, so the stored
    // index stays usable for the next opening.
    if (gLastDebugFlag < 0) {
        gLastDebugFlag = 0;
        return;
    }
    // The 4 is the size of the table above and has to grow with it. The flip turns any nonzero
    // value into 0, and 0 into 1.
    if (gLastDebugFlag < 4) *flags[gLastDebugFlag].value = !*flags[gLastDebugFlag].value;
}
