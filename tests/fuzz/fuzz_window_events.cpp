// Arbitrary input events (any key code, character, position, button) through the window procedure and
// the pump, and the console fed with the same bytes: nothing may crash or write out of bounds. Time runs
// on the manual clock, so the input flush of an activation steps it instead of waiting 1/18 s.
#include "core/base/console.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        setenv("MORVALE_HEADLESS", "1", 1);
        platform::setManualClock(true);
        // Activation changes ask for thread priorities; the fuzzer keeps its own.
        platform::setThreadPrioritySetter([](platform::Thread*, platform::ThreadPriority) { return true; });
        gMainWindow = platform::openWindow("Dunmarrow");
        return true;
    }();
    (void)started;
    gPauseWhenInactive = 0; // an injected deactivation must not make the pump wait
    gQuitRequested = 0;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint8_t* p = data + i;
        platform::Event e;
        e.type = static_cast<platform::EventType>(p[0] % 9 + 1); // every type but Close and Destroyed
        if (e.type == platform::EventType::Close) e.type = platform::EventType::Paint;
        int32_t value;
        std::memcpy(&value, p + 1, 4);
        e.keyCode = value;
        e.character = value;
        e.x = value;
        e.y = static_cast<int16_t>(p[5] | p[6] << 8);
        e.button = static_cast<platform::MouseButton>(p[7] % 3);
        e.altDown = p[7] & 8;
        e.repeat = p[7] & 16;
        e.active = p[7] & 32;
        platform::pushEvent(e);
        if (p[7] & 64) gKeyState->setExtendedKeys(p[7] & 128);
        gKeyState->isDown(value);
        gKeyState->wasPressed(value);
    }
    pumpMessages();
    while (typedKeyAvailable())
        waitForTypedKey();
    CConsole console(static_cast<int>(size % 97), static_cast<int>(size % 61), 1, 1);
    for (size_t i = 0; i < size; ++i)
        console.putChar(data[i]);
    return 0;
}
