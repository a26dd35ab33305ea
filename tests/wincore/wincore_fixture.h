// Puts the window, key and mouse state back to how a fresh program starts, with the headless window open.
// Thread priorities the code asks for are recorded, never set.
#pragma once

#include "platform/events.h"
#include "platform/window.h"
#include "tests/fixtures/priority_recorder.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstring>
#include <gtest/gtest.h>

class WincoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::flushEvents();
        gMainWindow = platform::openWindow("Dunmarrow");
        ASSERT_NE(gMainWindow, nullptr);
        platform::flushEvents();
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        std::memset(gKeyReleased, 0, sizeof gKeyReleased);
        clearTypedKeys();
        gKeyCodeMask = 127;
        gMouseX = gMouseY = gMouseButtons = 0;
        gAppActive = 1;
        gFocusRegained = 0;
        gPauseWhenInactive = 1;
        gQuitRequested = 0;
    }

    // Queues the events and runs one pump.
    static void pumpWith(std::initializer_list<platform::Event> events) {
        for (const platform::Event& e : events)
            platform::pushEvent(e);
        pumpMessages();
    }

    ScopedPriorityRecorder priorities_;
};
