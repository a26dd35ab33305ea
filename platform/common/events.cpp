/*
 * Keeps the program's input events in one queue and translates between USB key usages and PC scan
 * codes. Events enter through queueEvent, which stamps the time, and leave one by one through
 * pollEvent, which first lets the backend read its input. pushSystemKey goes round the queue and
 * hands the key to the backend. The builder functions fill in the fields of one kind of event and
 * queue nothing.
 */
#include "platform/events.h"

#include "platform/clock.h"
#include "platform/common/backend.h"

#include <array>
#include <deque>
#include <mutex>

namespace platform {
namespace {
// Not recursive: nothing that may queue an event, such as a backend call, can run while it is
// held.
std::mutex gQueueMutex;
std::deque<Event> gQueue;

constexpr int E = kExtendedKey;

// USB HID keyboard usage -> PC set-1 scan code (+256 for the E0-prefixed keys).
struct UsageKey {
    int usage;
    int keyCode;
};
// Row order matters where two usages share a code: the first row wins the way back. A new row
// needs a usage below 256 and a code below 512, as Tables indexes its arrays with them unchecked.
constexpr UsageKey kUsageKeys[] = {
    {0x04, 0x1E},     {0x05, 0x30}, {0x06, 0x2E}, {0x07, 0x20}, {0x08, 0x12}, {0x09, 0x21}, {0x0A, 0x22},
    {0x0B, 0x23},     {0x0C, 0x17}, {0x0D, 0x24}, {0x0E, 0x25}, {0x0F, 0x26}, {0x10, 0x32}, {0x11, 0x31},
    {0x12, 0x18},     {0x13, 0x19}, {0x14, 0x10}, {0x15, 0x13}, {0x16, 0x1F}, {0x17, 0x14}, {0x18, 0x16},
    {0x19, 0x2F},     {0x1A, 0x11}, {0x1B, 0x2D}, {0x1C, 0x15}, {0x1D, 0x2C}, // a..z
    {0x1E, 0x02},     {0x1F, 0x03}, {0x20, 0x04}, {0x21, 0x05}, {0x22, 0x06}, {0x23, 0x07}, {0x24, 0x08},
    {0x25, 0x09},     {0x26, 0x0A}, {0x27, 0x0B}, // 1..9, 0
    {0x28, 0x1C},                                 // Enter
    {0x29, 0x01},                                 // Esc
    {0x2A, 0x0E},                                 // Backspace
    {0x2B, 0x0F},                                 // Tab
    {0x2C, 0x39},                                 // Space
    {0x2D, 0x0C},                                 // -
    {0x2E, 0x0D},                                 // =
    {0x2F, 0x1A},                                 // [
    {0x30, 0x1B},                                 // ]
    {0x31, 0x2B},                                 // backslash
    {0x32, 0x2B},                                 // non-US #
    {0x33, 0x27},                                 // ;
    {0x34, 0x28},                                 // '
    {0x35, 0x29},                                 // `
    {0x36, 0x33},                                 // ,
    {0x37, 0x34},                                 // .
    {0x38, 0x35},                                 // /
    {0x39, 0x3A},                                 // Caps Lock
    {0x3A, 0x3B},     {0x3B, 0x3C}, {0x3C, 0x3D}, {0x3D, 0x3E}, {0x3E, 0x3F}, {0x3F, 0x40}, {0x40, 0x41},
    {0x41, 0x42},     {0x42, 0x43}, {0x43, 0x44}, // F1..F10
    {0x44, 0x57},     {0x45, 0x58},               // F11, F12
    {0x46, E + 0x37},                             // Print Screen
    {0x47, 0x46},                                 // Scroll Lock
    {0x48, 0x45},                                 // Pause (reported without the extended bit)
    {0x49, E + 0x52},                             // Insert
    {0x4A, E + 0x47},                             // Home
    {0x4B, E + 0x49},                             // Page Up
    {0x4C, E + 0x53},                             // Delete
    {0x4D, E + 0x4F},                             // End
    {0x4E, E + 0x51},                             // Page Down
    {0x4F, E + 0x4D},                             // Right
    {0x50, E + 0x4B},                             // Left
    {0x51, E + 0x50},                             // Down
    {0x52, E + 0x48},                             // Up
    {0x53, E + 0x45},                             // Num Lock (extended, unlike Pause)
    {0x54, E + 0x35},                             // keypad /
    {0x55, 0x37},                                 // keypad *
    {0x56, 0x4A},                                 // keypad -
    {0x57, 0x4E},                                 // keypad +
    {0x58, E + 0x1C},                             // keypad Enter
    {0x59, 0x4F},     {0x5A, 0x50}, {0x5B, 0x51}, {0x5C, 0x4B}, {0x5D, 0x4C}, {0x5E, 0x4D}, {0x5F, 0x47},
    {0x60, 0x48},     {0x61, 0x49}, {0x62, 0x52}, // keypad 1..9, 0
    {0x63, 0x53},                                 // keypad .
    {0x64, 0x56},                                 // non-US backslash
    {0x65, E + 0x5D},                             // Application (menu)
    {0x67, 0x59},                                 // keypad =
    {0x68, 0x64},     {0x69, 0x65}, {0x6A, 0x66}, {0x6B, 0x67}, {0x6C, 0x68}, {0x6D, 0x69}, {0x6E, 0x6A},
    {0x6F, 0x6B},     {0x70, 0x6C}, {0x71, 0x6D}, {0x72, 0x6E}, {0x73, 0x76}, // F13..F24
    {0x85, 0x7E},                                                             // keypad ,
    {0x87, 0x73},     {0x88, 0x70}, {0x89, 0x7D}, {0x8A, 0x79}, {0x8B, 0x7B}, // international 1..5
    {0xE0, 0x1D},                                                             // Left Ctrl
    {0xE1, 0x2A},                                                             // Left Shift
    {0xE2, 0x38},                                                             // Left Alt
    {0xE3, E + 0x5B},                                                         // Left GUI
    {0xE4, E + 0x1D},                                                         // Right Ctrl
    {0xE5, 0x36},                                                             // Right Shift
    {0xE6, E + 0x38},                                                         // Right Alt
    {0xE7, E + 0x5C},                                                         // Right GUI
};

constexpr int kUsageCount = 256;
// Two direct lookup tables made from kUsageKeys, with -1 for no match. The code table has room for
// 512 because extended keys lie 256 higher: Right is 256 + 0x4D = 333.
struct Tables {
    std::array<int16_t, kUsageCount> toKey{};
    std::array<int16_t, 512> toUsage{};
    Tables() {
        toKey.fill(-1);
        toUsage.fill(-1);
        for (const UsageKey& k : kUsageKeys) {
            toKey[k.usage] = static_cast<int16_t>(k.keyCode);
            // 0x31 and 0x32 both give 0x2B; 0x31 comes first and keeps it, so usage 0x32 goes to
            // 0x2B and comes back as 0x31.
            if (toUsage[k.keyCode] < 0) toUsage[k.keyCode] = static_cast<int16_t>(k.usage);
        }
    }
};
const Tables& tables() {
    // Built on the first call; C++ makes that happen once even with several threads.
    static const Tables t;
    return t;
}
} // namespace

// Any int may be passed; one out of range gives -1, as an unmapped usage does.
int keyCodeFromUsage(int usage) {
    if (usage < 0 || usage >= kUsageCount) return -1;
    return tables().toKey[usage];
}

int usageFromKeyCode(int keyCode) {
    if (keyCode < 0 || keyCode >= 512) return -1;
    return tables().toUsage[keyCode];
}

// Returns false and leaves `event` as it was when the queue is empty. The two calls come before
// the lock because queueEvent takes the same mutex and would deadlock if they queued something.
bool pollEvent(Event& event) {
    detail::backend().readInput();
    detail::serviceSingleInstance();
    std::lock_guard lock(gQueueMutex);
    if (gQueue.empty()) return false;
    event = gQueue.front();
    gQueue.pop_front();
    return true;
}

void pushEvent(const Event& event) {
    detail::queueEvent(event);
}

// Returns false for a usage without a scan code, before the backend is told. Unlike pushEvent, it
// leaves to the backend what is queued, if anything.
bool pushSystemKey(int usage, bool down) {
    int code = keyCodeFromUsage(usage);
    if (code < 0) return false;
    detail::backend().systemKey(usage, code, down);
    return true;
}

// Reads the backend first, so that events this adds are dropped along with the older ones.
void flushEvents() {
    detail::backend().readInput();
    std::lock_guard lock(gQueueMutex);
    gQueue.clear();
}

// `keyCode` is a scan code as keyCodeFromUsage gives it, not a character; charEvent carries those.
// The time is not set here, so queueEvent fills it in if it is zero.
Event keyEvent(EventType type, int keyCode, bool altDown, bool repeat) {
    Event e;
    e.type = type;
    e.keyCode = keyCode;
    e.altDown = altDown;
    e.repeat = repeat;
    return e;
}

Event charEvent(int character) {
    Event e;
    e.type = EventType::Char;
    e.character = character;
    return e;
}

Event mouseMoveEvent(int x, int y) {
    Event e;
    e.type = EventType::MouseMove;
    e.x = x;
    e.y = y;
    return e;
}

Event mouseButtonEvent(EventType type, MouseButton button, int x, int y) {
    Event e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}

Event activateEvent(bool active) {
    Event e;
    e.type = EventType::Activate;
    e.active = active;
    return e;
}

Event closeEvent() {
    Event e;
    e.type = EventType::Close;
    return e;
}

namespace detail {
// Unlike flushEvents, it does not make the backend read, so input still waiting there is not
// dropped.
void resetEvents() {
    std::lock_guard lock(gQueueMutex);
    gQueue.clear();
}

void queueEvent(const Event& event) {
    Event e = event;
    // Zero means no time was given: an event that brings its own, say 5000, keeps it. The clock is
    // read before the lock, so two threads may queue events slightly out of time order.
    if (e.timeMs == 0) e.timeMs = millisecondClock();
    std::lock_guard lock(gQueueMutex);
    gQueue.push_back(e);
}
} // namespace detail

} // namespace platform
