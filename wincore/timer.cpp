#include "wincore/timer.h"

#include "core/base/fatal.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "wincore/window.h"

namespace {
bool gUseCounter = false;
int64_t gCounterFrequency = 0;
int64_t gCounterStart = 0;
bool gResolutionHeld = false;
uint32_t gTicks = 0;
} // namespace

void initTimer() {
    gCounterFrequency = platform::counterFrequency();
    if (gCounterFrequency > 0) {
        gUseCounter = true;
        gCounterStart = platform::readCounter();
        return;
    }
    gUseCounter = false;
    gResolutionHeld = platform::requestClockResolution();
    if (!gResolutionHeld) {
        platform::MessageBoxAnswer answer = platform::showMessageBox("Dunmarrow", "Unable to set timer",
                                                                     platform::MessageBoxButtons::OkCancel,
                                                                     platform::MessageBoxIcon::Exclamation);
        if (answer == platform::MessageBoxAnswer::Cancel) gQuitRequested = 1;
    }
}

void closeTimer() {
    if (gResolutionHeld) platform::releaseClockResolution();
    gResolutionHeld = false;
}

uint32_t readTimer() {
    if (gUseCounter) {
        // Converted from the whole elapsed count each time, so no fraction of a tick is ever lost.
        int64_t elapsed = platform::readCounter() - gCounterStart;
        if (elapsed < 0) elapsed = 0;
        __int128 ticks = static_cast<__int128>(elapsed) * kTicksPerSecond / gCounterFrequency;
        gTicks = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
    } else {
        gTicks = platform::millisecondClock() * 1180u; // 1180 per millisecond, as the original clock
    }
    return gTicks;
}

// A fatal error takes this down before its box.
[[maybe_unused]] static const bool gFatalShutdownLent = (gFatalShutdown.timer = closeTimer, true);
