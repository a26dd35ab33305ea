/*
 * Checks the platform layer's smaller services through their public calls: key code mapping, the
 * event queue, message boxes, the clocks, shared libraries and system facts. Much of what is
 * tested is process-wide state, such as the queue, the message box log, the manual clock and two
 * environment variables, so tests clear it first or put it back at the end. Manual time is turned
 * on, moved by steps or sleeps, and read as differences, because its starting value is not fixed.
 */
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/system.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

// A code above 256 is the set-one scan code of an extended key plus 256: usage 0x50 gives 75 + 256
// = 331. Zero, negative and out-of-range usages give -1.
TEST(KeyMapping, UsagesMapToSetOneCodes) {
    struct Case {
        int usage, code;
    };
    const Case cases[] = {{0x04, 30},  {0x1D, 44},  {0x29, 1},   {0x28, 28},  {0x58, 284}, {0x54, 309},
                          {0xE0, 29},  {0xE4, 285}, {0xE2, 56},  {0xE6, 312}, {0x52, 328}, {0x50, 331},
                          {0x4A, 327}, {0x4C, 339}, {0x53, 325}, {0x48, 69},  {0x3D, 62},  {0x45, 88},
                          {0x5F, 71},  {0x63, 83},  {0x00, -1},  {-5, -1},    {0x1000, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::keyCodeFromUsage(c.usage), c.code) << c.usage;
}

TEST(KeyMapping, EveryMappedKeyFitsAndDistinctKeysStayDistinct) {
    std::set<int> codes;
    int mapped = 0;
    for (int usage = 0; usage < 256; ++usage) {
        int code = platform::keyCodeFromUsage(usage);
        if (code < 0) continue;
        ++mapped;
        EXPECT_LT(code, 512);
        // 256 alone is no key: the low byte must hold a scan code.
        EXPECT_GT(code & 255, 0);
        codes.insert(code);
        // The round trip starts from the code, because two usages share one and the reverse
        // mapping can return just one of them.
        EXPECT_EQ(platform::keyCodeFromUsage(platform::usageFromKeyCode(code)), code);
    }
    EXPECT_GE(mapped, 104);                   // a full PC keyboard
    EXPECT_EQ(mapped - 1, (int)codes.size()); // only backslash and non-US # share a code
    EXPECT_EQ(platform::usageFromKeyCode(600), -1);
}

TEST(EventQueue, FirstInFirstOutWithTimes) {
    platform::flushEvents();
    platform::pushEvent(platform::charEvent('x'));
    platform::Event stamped = platform::closeEvent();
    // A time already set must survive the push.
    stamped.timeMs = 77;
    platform::pushEvent(stamped);
    platform::Event e;
    ASSERT_TRUE(platform::pollEvent(e));
    EXPECT_EQ(e.type, platform::EventType::Char);
    EXPECT_EQ(e.character, 'x');
    ASSERT_TRUE(platform::pollEvent(e));
    EXPECT_EQ(e.type, platform::EventType::Close);
    EXPECT_EQ(e.timeMs, 77u);
    EXPECT_FALSE(platform::pollEvent(e));
}

TEST(MessageBoxes, LoggedAndAnsweredByDefaultOrQueue) {
    using namespace platform;
    clearMessageBoxLog();
    EXPECT_EQ(showMessageBox("Cap", "Text", MessageBoxButtons::YesNo, MessageBoxIcon::None),
              MessageBoxAnswer::Yes);
    // A queued answer replaces the default for one box, provided the box offers that button.
    queueMessageBoxAnswer(MessageBoxAnswer::Cancel);
    EXPECT_EQ(showMessageBox("Cap", "T2", MessageBoxButtons::OkCancel, MessageBoxIcon::Error),
              MessageBoxAnswer::Cancel);
    queueMessageBoxAnswer(MessageBoxAnswer::No); // not offered: the default answers
    EXPECT_EQ(showMessageBox("Cap", "T3", MessageBoxButtons::Ok, MessageBoxIcon::Information),
              MessageBoxAnswer::Ok);
    // Null caption and text are accepted; the text is logged as an empty string.
    EXPECT_EQ(showMessageBox(nullptr, nullptr, MessageBoxButtons::Ok, MessageBoxIcon::None),
              MessageBoxAnswer::Ok);
    auto log = messageBoxLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].caption, "Cap");
    EXPECT_EQ(log[1].text, "T2");
    EXPECT_EQ(log[1].answer, MessageBoxAnswer::Cancel);
    EXPECT_EQ(log[2].answer, MessageBoxAnswer::Ok);
    EXPECT_EQ(log[3].text, "");
}

TEST(ManualClock, StepsAndStaysMonotonic) {
    platform::setManualClock(true);
    int64_t c0 = platform::readCounter();
    uint32_t m0 = platform::millisecondClock();
    // Steps are in nanoseconds: 2.5 billion are 2500 ms.
    platform::stepClock(2'500'000'000LL);
    // Multiplying first keeps the fraction; at a billion ticks a second the product is 2.5e18,
    // which still fits int64_t.
    EXPECT_EQ(platform::readCounter() - c0, 2'500'000'000LL * platform::counterFrequency() / 1'000'000'000LL);
    EXPECT_EQ(platform::millisecondClock() - m0, 2500u);
    int64_t stepped = platform::readCounter();
    platform::setManualClock(false);
    EXPECT_GE(platform::readCounter(), stepped); // leaving manual time never goes back
}

// A sleep on the thread that took the clock over moves it; a sleep on another thread (the sound thread's
// pass, say) waits in real time and leaves the clock alone, so a fixed-step run stays repeatable.
TEST(ManualClock, OnlyTheOwningThreadsSleepsMoveIt) {
    platform::setManualClock(true);
    const uint32_t m0 = platform::millisecondClock();
    std::thread other([] { platform::sleepMilliseconds(3); });
    // Joined before the read, so the other thread's sleep is over by then.
    other.join();
    EXPECT_EQ(platform::millisecondClock(), m0);
    platform::sleepMilliseconds(7);
    EXPECT_EQ(platform::millisecondClock() - m0, 7u);
    platform::setManualClock(false);
}

// The seed clock counts from the machine's start, not from the process's: the process began (by the
// kernel's count since the machine started, /proc/self/stat field 22) shortly before the reading.
TEST(ManualClock, MachineClockCountsFromTheMachineStart) {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself hold spaces or a closing one, so the
    // last ) is sought. Field 3 begins two characters further on.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2)); // after the command name
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field; // fields 3 .. 22: the last is the start time in clock ticks
    const uint64_t startTicks = std::stoull(field);
    // At 100 ticks a second, 12345 ticks become 123450 ms, cut to 32 bits like the clock it is
    // compared with.
    const uint32_t startMs =
        static_cast<uint32_t>(startTicks * 1000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK)));
    // Unsigned subtraction stays right across a wrap. A clock counting from the process start
    // might read 50 against a startMs of 123450, and the age would wrap to 4294843896.
    const uint32_t age = platform::machineMillisecondClock() - startMs;
    EXPECT_LT(age, 600000u) << "the process started " << age << " ms ago by the seed clock";

    platform::setManualClock(true);
    const uint32_t fixed = platform::machineMillisecondClock();
    // In manual mode both clocks give the same value.
    EXPECT_EQ(fixed, platform::millisecondClock());
    platform::stepClock(7'000'000LL);
    EXPECT_EQ(platform::machineMillisecondClock() - fixed, 7u);
    platform::setManualClock(false);
}

// Work that keeps pace with the program's time (the sound pass) runs on every step of the manual clock,
// a present's or a sleep's, until it is cleared.
TEST(ManualClock, TheStepHookRunsOnEveryStepUntilCleared) {
    static int calls;
    // The counter is static so the lambda needs no capture, and is zeroed here for a repeated run
    // in one process.
    calls = 0;
    const platform::ClockStepHook before = platform::setClockStepHook([] { ++calls; });
    platform::setManualClock(true);
    platform::stepClock(1'000'000LL);
    platform::sleepMilliseconds(5);
    platform::sleepRealMilliseconds(1); // a real wait never moves the clock
    // One call comes from stepClock, one from sleepMilliseconds.
    EXPECT_EQ(calls, 2);
    // The call returns the hook it replaces, here the counting one.
    EXPECT_NE(platform::setClockStepHook(before), nullptr);
    platform::stepClock(1'000'000LL);
    EXPECT_EQ(calls, 2);
    platform::setManualClock(false);
}

// MORVALE_SEED pins the seed clock of a headless run; any other text, or a run with a window, keeps the
// machine's count.
TEST(ManualClock, AHeadlessRunMayPinTheSeedClock) {
    struct Case {
        const char* headless;
        const char* seed;
        bool pinned;
        uint32_t value;
    };
    // The seed must be a whole decimal number up to 4294967295; one more is refused, not wrapped
    // to 0. A null entry leaves the variable unset.
    const Case cases[] = {
        {"1", "4242", true, 4242},     {"1", "0", true, 0},     {"1", "4294967295", true, 4294967295u},
        {"1", "4294967296", false, 0}, {"1", "12x", false, 0},  {"1", "-1", false, 0},
        {"1", "", false, 0},           {"0", "4242", false, 0}, {nullptr, "4242", false, 0}};
    // Copies the text, because the pointer from getenv may not outlive a later setenv.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> headless = saved("MORVALE_HEADLESS"), seed = saved("MORVALE_SEED");
    const auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    const auto bootMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
    };
    for (const Case& c : cases) {
        put("MORVALE_HEADLESS", c.headless);
        put("MORVALE_SEED", c.seed);
        const uint32_t low = bootMs();
        const uint32_t read = platform::machineMillisecondClock();
        const uint32_t high = bootMs();
        // An unpinned value must lie between the two boot readings, compared as unsigned distances
        // from low: with low 1000 and high 1002, 1001 passes, while 999 becomes 4294967295 and
        // fails.
        if (c.pinned)
            EXPECT_EQ(read, c.value) << c.seed;
        else
            EXPECT_TRUE(read - low <= high - low) << c.seed << " gave " << read;
    }
    put("MORVALE_HEADLESS", headless ? headless->c_str() : nullptr);
    put("MORVALE_SEED", seed ? seed->c_str() : nullptr);
}

TEST(Libraries, LoadBindAndFail) {
    platform::Library* lib = platform::openLibrary("libm.so.6");
    ASSERT_NE(lib, nullptr) << platform::libraryError();
    // The lookup knows no signature, so the cast must match cos exactly.
    auto cosine = reinterpret_cast<double (*)(double)>(platform::findLibraryFunction(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(platform::findLibraryFunction(lib, "APIDLLnothing"), nullptr);
    EXPECT_STRNE(platform::libraryError(), "");
    platform::closeLibrary(lib);
    EXPECT_EQ(platform::openLibrary("/nonexistent/zand3d.so"), nullptr);
    EXPECT_STRNE(platform::libraryError(), "");
    // dlopen would answer null with the running program itself; openLibrary must refuse it.
    EXPECT_EQ(platform::openLibrary(nullptr), nullptr);
}

TEST(SystemInfo, MemoryAndProgramDirectory) {
    EXPECT_GT(platform::memoryStatus().totalPhysical, 0u);
    std::string dir = platform::programDirectory();
    ASSERT_FALSE(dir.empty());
    // The closing slash lets a file name be appended directly.
    EXPECT_EQ(dir.back(), '/');
    platform::CpuidResult r;
    EXPECT_TRUE(platform::cpuid(0, r));
}
