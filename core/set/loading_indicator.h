// The loading indicator: while a mission or a saved game loads, a picture with a progress bar along
// the top of the screen, one step at a time.
#pragma once

#include <cstdint>

class CLevelIndicator {
  public:
    // Draws "loadscreen" (640 x 480) over the screen, cleared first unless keepScreen is set.
    void begin(int expectedSteps, int keepScreen);
    // Advances the bar and presents the frame; nothing outside begin .. end. The caption is not shown.
    void step(const char* caption, int clearFirst);
    void end();

    int stepCount = 0;
    int expectedSteps = 0;
    int active = 0;
    int panelMode = 0;
};

extern CLevelIndicator gLevelIndicator;

// Draws art\<name> (width x height) at the top left with the given brightness (0xFFFF full).
void drawPicture(const char* name, int width, int height, uint32_t shade);
