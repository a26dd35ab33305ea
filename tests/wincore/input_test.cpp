/*
 * Feeds made-up window events through the message pump and checks the input state it leaves
 * behind. One event can touch several stores: the key table, the one-shot press flags, the mouse
 * bits and position, the ring of typed characters, and the activation and quit flags. Releases
 * take effect one pump late, so many tests pump again before they look. The state is global, and
 * the three suite names are aliases of one fixture, WincoreTest.
 */
#include "tests/wincore/wincore_fixture.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using platform::EventType;
using platform::keyEvent;

namespace {
constexpr int kKeyA = 30;
// Extended keys are the plain code plus 256, so right Ctrl is 285 and differs from left Ctrl, 29,
// only in that bit.
constexpr int kRightCtrl = 256 + 29;
constexpr int kUp = 256 + 72;
constexpr int kF4 = 62;
} // namespace

using KeyTables = WincoreTest;

TEST_F(KeyTables, TapBetweenPumpsIsSeenForOneFrame) {
    // Both events arrive in one pump. The release is held back until the next pump, or a quick tap
    // would be over before the game looked.
    pumpWith({keyEvent(EventType::KeyDown, kKeyA), keyEvent(EventType::KeyUp, kKeyA)});
    EXPECT_EQ(gKeyState->isDown(kKeyA), 1);
    pumpMessages();
    EXPECT_EQ(gKeyState->isDown(kKeyA), 0);
}

TEST_F(KeyTables, HeldKeyStaysDownAcrossPumps) {
    pumpWith({keyEvent(EventType::KeyDown, kKeyA)});
    pumpMessages();
    pumpMessages();
    EXPECT_EQ(gKeyState->isDown(kKeyA), 1);
    pumpWith({keyEvent(EventType::KeyUp, kKeyA)});
    // Still down: the release was received in this pump and is carried out by the next one.
    EXPECT_EQ(gKeyState->isDown(kKeyA), 1);
    pumpMessages();
    EXPECT_EQ(gKeyState->isDown(kKeyA), 0);
}

TEST_F(KeyTables, WasPressedReportsOnceUntilAutoRepeat) {
    pumpWith({keyEvent(EventType::KeyDown, kKeyA)});
    EXPECT_EQ(gKeyState->wasPressed(kKeyA), 1);
    EXPECT_EQ(gKeyState->wasPressed(kKeyA), 0);
    pumpMessages();
    EXPECT_EQ(gKeyState->wasPressed(kKeyA), 0);
    // The last argument marks the event as an auto-repeat. It makes wasPressed report again,
    // although the key was never released.
    pumpWith({keyEvent(EventType::KeyDown, kKeyA, false, true)});
    EXPECT_EQ(gKeyState->wasPressed(kKeyA), 1);
}

// With extended keys off the mask is 127, so 285 & 127 folds to 29 and 328 & 127 to 72. With the
// mask 511 both codes stay whole.
TEST_F(KeyTables, MaskFoldsOrKeepsExtendedKeys) {
    struct Case {
        int extended;
        int event;
        int expected;
    };
    const Case cases[] = {
        {0, kRightCtrl, 29}, {0, kUp, 72}, {1, kRightCtrl, 285}, {1, kUp, 328}, {1, 29, 29}};
    for (const Case& c : cases) {
        // Starts each case afresh. Key 29, pressed by the first case, would otherwise still be
        // down when the third expects only 285.
        SetUp();
        gKeyState->setExtendedKeys(c.extended);
        EXPECT_EQ(gKeyCodeMask, c.extended ? 511 : 127);
        pumpWith({keyEvent(EventType::KeyDown, c.event)});
        EXPECT_EQ(gKeyState->isDown(c.expected), 1) << c.event << " with mask " << gKeyCodeMask;
        // The code the key must not appear under: the folded one if the event was kept whole, the
        // raw one if it was folded. For plain 29 the two are equal and there is nothing to check.
        int other = c.expected == c.event ? (c.event & 127) : c.event;
        if (other != c.expected) {
            EXPECT_EQ(gKeyState->isDown(other), 0) << other;
        }
    }
}

TEST_F(KeyTables, OutOfRangeCodesAreIgnored) {
    // The range has to be tested before masking: 512 & 127 is 0, and key 0 would appear pressed.
    // 512 is also the left mouse button's code, which a key event must not set.
    pumpWith({keyEvent(EventType::KeyDown, -1), keyEvent(EventType::KeyDown, 512),
              keyEvent(EventType::KeyDown, 100000)});
    for (int code = 0; code < kKeyCodeCount; ++code)
        ASSERT_EQ(gKeyDown[code], 0) << code;
    // Direct calls allow more than events do: 599 is the last valid code, because the mouse
    // buttons lie above the 512 keyboard codes.
    for (int code : {-1, 600, 1 << 30}) {
        gKeyState->pressKey(code);
        gKeyState->releaseKey(code);
        EXPECT_EQ(gKeyState->isDown(code), 0);
        EXPECT_EQ(gKeyState->wasPressed(code), 0);
    }
    gKeyState->pressKey(599);
    EXPECT_EQ(gKeyState->isDown(599), 1);
}

TEST_F(KeyTables, AltF4DoesNotCloseTheWindow) {
    // The third argument marks Alt as held. The key must still reach the table like any other.
    pumpWith({keyEvent(EventType::KeyDown, kF4, true)});
    pumpMessages();
    EXPECT_EQ(gQuitRequested, 0);
    EXPECT_NE(platform::currentWindow(), nullptr);
    EXPECT_EQ(gKeyState->isDown(kF4), 1);
    // A real close request does end the program.
    pumpWith({platform::closeEvent()});
    EXPECT_EQ(gQuitRequested, 1);
    EXPECT_EQ(platform::currentWindow(), nullptr);
}

TEST_F(KeyTables, MouseButtonsSetBitsAndKeys) {
    using platform::MouseButton;
    pumpWith({platform::mouseButtonEvent(EventType::MouseButtonDown, MouseButton::Left, 10, 20),
              platform::mouseButtonEvent(EventType::MouseButtonDown, MouseButton::Middle, 11, 21)});
    // Left is bit 0 and middle is bit 2, so 1 + 4 = 5. The bits change at once on release, while
    // the matching key codes wait for the next pump.
    EXPECT_EQ(gMouseButtons, 5);
    EXPECT_EQ(gKeyState->isDown(kKeyLeftMouse), 1);
    EXPECT_EQ(gKeyState->isDown(kKeyMiddleMouse), 1);
    EXPECT_EQ(gMouseX, 11);
    EXPECT_EQ(gMouseY, 21);
    pumpWith({platform::mouseButtonEvent(EventType::MouseButtonUp, MouseButton::Left, 12, 22),
              platform::mouseMoveEvent(-1, 70000)});
    EXPECT_EQ(gMouseButtons, 4);
    EXPECT_EQ(gKeyState->isDown(kKeyLeftMouse), 1); // released at the next pump
    EXPECT_EQ(gMouseX, 0xFFFF);                     // positions are unsigned 16-bit
    // 70000 wraps to 4464.
    EXPECT_EQ(gMouseY, 70000 & 0xFFFF);
    pumpMessages();
    EXPECT_EQ(gKeyState->isDown(kKeyLeftMouse), 0);
    clearMouseButtons();
    EXPECT_EQ(gMouseButtons, 0);
}

using TypedRing = WincoreTest;

// 25 characters, a to y, go in and the oldest six, a to f, are pushed out, which leaves 19 from g
// to y.
TEST_F(TypedRing, KeepsTheLast19) {
    for (int i = 0; i < 25; ++i)
        platform::pushEvent(platform::charEvent('a' + i));
    pumpMessages();
    std::string got;
    while (typedKeyAvailable())
        got += static_cast<char>(gKeyState->getTypedKey());
    EXPECT_EQ(got, "ghijklmnopqrstuvwxy");
}

TEST_F(TypedRing, UpperCaseAndZeroCharacters) {
    // Only the low byte of a character counts, so 0x100 becomes 0 and is dropped.
    pumpWith({platform::charEvent('q'), platform::charEvent(0x100), platform::charEvent('Z'),
              platform::charEvent('1')});
    EXPECT_EQ(gKeyState->getTypedKeyUpper(), 'Q');
    EXPECT_EQ(gKeyState->getTypedKeyUpper(), 'Z'); // 0x100 has zero low bits and is not typed
    EXPECT_EQ(gKeyState->getTypedKeyUpper(), '1');
    EXPECT_EQ(typedKeyAvailable(), 0);
    pushTypedKey('x');
    gKeyState->clearTypedKeys();
    EXPECT_EQ(typedKeyAvailable(), 0);
}

TEST_F(TypedRing, WaitReturnsZeroWhenQuitting) {
    platform::pushEvent(platform::closeEvent());
    // Zero can mean "no key" because a zero character never enters the ring. Without this way out,
    // the wait would go on after the window has closed.
    EXPECT_EQ(waitForTypedKey(), 0);
    EXPECT_EQ(gQuitRequested, 1);
}

using Activation = WincoreTest;

TEST_F(Activation, FirstActivationDoesNotRaiseFocusRegained) {
    // -1 stands for a state not yet known. Going from it to active is the start of the program and
    // not a return, so no focus-regained flag is raised.
    gAppActive = -1;
    pumpWith({platform::activateEvent(true)});
    EXPECT_EQ(gAppActive, 1);
    EXPECT_EQ(gFocusRegained, 0);
    // Otherwise the pump would block on the deactivation below, with nobody to send the next
    // activation.
    gPauseWhenInactive = 0;
    pumpWith({platform::activateEvent(false)});
    EXPECT_EQ(gAppActive, 0);
    pumpWith({platform::activateEvent(true)});
    EXPECT_EQ(gFocusRegained, 1);
    // Active the game runs above normal, inactive at the lowest level; a repeated state asks nothing.
    pumpWith({platform::activateEvent(true)});
    using P = platform::ThreadPriority;
    // Four activation events but three requests, since the last event repeats the state already in
    // force.
    EXPECT_EQ(priorities_.askedFor(platform::currentThread()),
              (std::vector{P::AboveNormal, P::Idle, P::AboveNormal}));
}

TEST_F(Activation, InactivePumpWaitsUntilActivated) {
    pumpWith({platform::activateEvent(true)});
    platform::pushEvent(platform::activateEvent(false));
    std::atomic<bool> sent{false};
    std::thread activator([&] {
        // Gives the main thread time to reach its wait inside the pump.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Set before the event is pushed, so whoever is woken by the event already sees it as
        // true.
        sent = true;
        platform::pushEvent(platform::activateEvent(true));
    });
    pumpMessages();
    // Checked before the join: after it the flag would be true even if the pump had returned
    // without waiting.
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(gAppActive, 1);
    EXPECT_EQ(gFocusRegained, 1);
    activator.join();
}

TEST_F(Activation, InactivePumpReturnsWhenNotPausingOrQuitting) {
    gPauseWhenInactive = 0;
    pumpWith({platform::activateEvent(false)});
    EXPECT_EQ(gAppActive, 0);
    gPauseWhenInactive = 1;
    // Set directly, without a close event, to show that the flag alone keeps the pump from waiting
    // although pausing is on.
    gQuitRequested = 1;
    platform::pushEvent(platform::charEvent('q'));
    pumpMessages(); // dispatches what is queued and returns at once
    EXPECT_EQ(gAppActive, 0);
    EXPECT_EQ(gKeyState->getTypedKey(), 'q');
}

namespace {
std::atomic<int> gHookSwallows{0};
int swallowingHook(platform::Window*, const platform::Event& m) {
    // A nonzero result stops the event from going any further. The switch starts at 0, so the hook
    // lets everything pass until a test turns it on.
    return gHookSwallows && m.type == platform::EventType::KeyDown;
}
int otherHook(platform::Window*, const platform::Event&) {
    return 0;
}
} // namespace

using MessageHooks = WincoreTest;

TEST_F(MessageHooks, HookSeesMessagesFirstAndAFourthIsFatal) {
    // The hooks are added in a child process, so they never reach the parent's list. The child's
    // exit code tells the outcomes apart: 3 if the key got past the hook, 4 if no addition was
    // refused, 1 for the expected fatal stop.
    EXPECT_EXIT(
        {
            EXPECT_EQ(addWindowsMessageHook(swallowingHook), 0);
            gHookSwallows = 1;
            pumpWith({keyEvent(EventType::KeyDown, kKeyA)});
            if (gKeyState->isDown(kKeyA)) std::_Exit(3);
            addWindowsMessageHook(otherHook);
            addWindowsMessageHook(otherHook);
            addWindowsMessageHook(otherHook);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(1), "addWindowsMessageHook - too many!");
}

// Pairs such as 29 and 285, or 53 and 309, check that the extended key gets a name of its own. The
// other cases probe gaps in the table and codes outside it; 599 is a valid key code and still has
// no name.
TEST(KeyNames, Table) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {{1, "Esc"},
                          {2, "1"},
                          {11, "0"},
                          {14, "BackSpace"},
                          {27, "]"},
                          {29, "LeftCtrl"},
                          {41, "`"},
                          {43, "(invalid key)"},
                          {53, "/"},
                          {58, "CapsLock"},
                          {59, "F1"},
                          {68, "F10"},
                          {83, "NumPad."},
                          {84, "(invalid key)"},
                          {86, "(invalid key)"},
                          {87, "F11"},
                          {88, "F12"},
                          {284, "NumPadEnter"},
                          {285, "RightCtrl"},
                          {309, "NumPad/"},
                          {312, "RightAlt"},
                          {325, "NumLock"},
                          {328, "Up"},
                          {339, "Del"},
                          {512, "Left Mouse Button"},
                          {513, "Right Mouse Button"},
                          {524, "(invalid key)"},
                          {-1, "(invalid key)"},
                          {599, "(invalid key)"},
                          {100000, "(invalid key)"}};
    for (const Case& c : cases)
        EXPECT_STREQ(getKeyName(c.code), c.name) << c.code;
}
