// The loading indicator's picture and progress bar.
#include "core/set/loading_indicator.h"

#include "core/base/console.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/draw2d.h"
#include "wincore/display/frame_buffer.h"

CLevelIndicator gLevelIndicator;

void drawPicture(const char* name, int width, int height, uint32_t shade) {
    CAlphaBitmap picture;
    picture.load(name, width, height);
    picture.draw(0, 0, shade);
}

// The key-framed moon of the original screen is never drawn, so it is not loaded either: its file is
// not needed to load a mission.
void CLevelIndicator::begin(int expected, int keepScreen) {
    stepCount = 0;
    expectedSteps = expected;
    active = 1;
    if (!keepScreen) fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
    drawPicture("loadscreen", 640, 480, 0xFFFF);
    panelMode = 1;
}

void CLevelIndicator::step(const char*, int clearFirst) {
    if (!active) return;
    const int width = FrameBuffer.width;
    if (clearFirst) fillRect(0, 0, width - 1, FrameBuffer.height - 1, 0);
    // No steps expected: an empty bar.
    const float progress = expectedSteps > 0 ? static_cast<float>(stepCount) / expectedSteps : 0.0f;
    fillRect(0, 0, width, 20, 0);
    fillRect(1, 1, width - 1, 19, 0);
    fillRect(2, 2, static_cast<int>((width - 2) * progress), 18, 4);
    if (stepCount < expectedSteps) ++stepCount;
    flipScreen();
}

void CLevelIndicator::end() {
    active = 0;
    gConsole->printf("gLevelIndicator: Used %d calls\n", stepCount);
}
