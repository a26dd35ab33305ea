// Input code names: the pseudo keys of the mouse and gamepad by their own names, keys by the window
// layer's.
#include "wincore/input_name.h"

#include "support/message/message.h"
#include "wincore/input.h"

#include <cstdio>

// Chooses a text by code and copies it into a static buffer, where it lasts until the tenth
// further call overwrites it.
const char* getInputName(int code) {
    static char buffers[10][256];
    static int next = 0;
    const char* text = nullptr;
    static const char* const kButtons[] = {"Button 1", "Button 2", "Button 3", "Button 4", "Button 5",
                                           "Button 6", "Button 7", "Button 8", "Button 9", "Button 10"};
    switch (code) {
    case 599:
        text = translateMessage("(none)");
        break;
    case 597:
        text = translateMessage("Mouse X-Axis");
        break;
    case 598:
        text = translateMessage("Mouse Y-Axis");
        break;
    case 512:
        text = translateMessage("Mouse B1");
        break;
    case 513:
        text = translateMessage("Mouse B2");
        break;
    case 524:
        text = translateMessage("Mouse B3");
        break;
    case 593:
        text = translateMessage("Gamepad left");
        break;
    case 594:
        text = translateMessage("Gamepad right");
        break;
    case 595:
        text = translateMessage("Gamepad forward");
        break;
    case 596:
        text = translateMessage("Gamepad back");
        break;
    default:
        // Codes 514 to 523 index the button names from zero, so 516 gives "Button 3". Other codes
        // take the key name untranslated. Codes 512 and 513 are caught above, so their longer
        // names in the key table do not appear here.
        text = code >= 514 && code <= 523 ? translateMessage(kButtons[code - 514]) : getKeyName(code);
        break;
    }
    char* out = buffers[next];
    next = (next + 1) % 10;
    // Texts longer than 255 bytes are cut; the result is terminated either way.
    std::snprintf(out, sizeof buffers[0], "%s", text);
    return out;
}
