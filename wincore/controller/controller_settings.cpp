// The four controller slots in a settings section. The joystick number is read and written under
// "Controller_%d_pc_port", so a saved slot reads back the same.
#include "engine/ini/ini.h"
#include "wincore/controller/controllers.h"

#include <cstdio>

namespace {
// The buffer passed in must hold 64 bytes, the limit given to snprintf. Formats with only a slot
// number ignore the extra axis argument.
void key(char* buffer, const char* format, int slot, int axis = 0) {
    std::snprintf(buffer, 64, format, slot, axis);
}
} // namespace

void loadControllerSettings(CIniFile& section) {
    char name[64];
    for (int slot = 0; slot < kControllerSlots; ++slot) {
        int type = gControllers[slot].type, stick = gControllers[slot].pcStick;
        key(name, "Controller_%d_type", slot);
        section.getInt(name, type);
        key(name, "Controller_%d_pc_port", slot);
        section.getInt(name, stick);
        // Configuring resets the slot, calibration included, so it has to come before the axis
        // values are read; type and stick were copied out first for the same reason.
        configureController(slot, type, stick);
        for (int axis = 0; axis < 4; ++axis) {
            SAxisCalibration& c = gControllers[slot].calibration[axis];
            key(name, "Controller_%d_axis_%d_min", slot, axis);
            section.getInt(name, c.min);
            key(name, "Controller_%d_axis_%d_max", slot, axis);
            section.getInt(name, c.max);
            // The key is spelt center though the field is centre; load and save must keep the same
            // spelling or saved centres are lost.
            key(name, "Controller_%d_axis_%d_center", slot, axis);
            section.getInt(name, c.centre);
        }
    }
}

// How much is written depends on the type: an empty slot stores 1 value, a keyboard slot 2, and a
// joystick slot 14, being type, port and 3 values for each of 4 axes.
void saveControllerSettings(CIniFile& section) {
    char name[64];
    for (int slot = 0; slot < kControllerSlots; ++slot) {
        const SController& c = gControllers[slot];
        key(name, "Controller_%d_type", slot);
        section.setInt(name, c.type);
        if (c.type == kControllerTypeNone) continue;
        key(name, "Controller_%d_pc_port", slot);
        section.setInt(name, c.pcStick);
        if (c.type == kControllerTypeKeyboard) continue;
        for (int axis = 0; axis < 4; ++axis) {
            key(name, "Controller_%d_axis_%d_min", slot, axis);
            section.setInt(name, c.calibration[axis].min);
            key(name, "Controller_%d_axis_%d_max", slot, axis);
            section.setInt(name, c.calibration[axis].max);
            key(name, "Controller_%d_axis_%d_center", slot, axis);
            section.setInt(name, c.calibration[axis].centre);
        }
    }
}
