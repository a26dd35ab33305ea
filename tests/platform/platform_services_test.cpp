#include "platform/clock.h"
#include "platform/events.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/system.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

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
        EXPECT_GT(code & 255, 0);
        codes.insert(code);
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
    queueMessageBoxAnswer(MessageBoxAnswer::Cancel);
    EXPECT_EQ(showMessageBox("Cap", "T2", MessageBoxButtons::OkCancel, MessageBoxIcon::Error),
              MessageBoxAnswer::Cancel);
    queueMessageBoxAnswer(MessageBoxAnswer::No); // not offered: the default answers
    EXPECT_EQ(showMessageBox("Cap", "T3", MessageBoxButtons::Ok, MessageBoxIcon::Information),
              MessageBoxAnswer::Ok);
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
    platform::stepClock(2'500'000'000LL);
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
    std::istringstream fields(stat.substr(stat.rfind(')') + 2)); // after the command name
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field; // fields 3 .. 22: the last is the start time in clock ticks
    const uint64_t startTicks = std::stoull(field);
    const uint32_t startMs =
        static_cast<uint32_t>(startTicks * 1000 / static_cast<uint64_t>(sysconf(_SC_CLK_TCK)));
    const uint32_t age = platform::machineMillisecondClock() - startMs;
    EXPECT_LT(age, 600000u) << "the process started " << age << " ms ago by the seed clock";

    platform::setManualClock(true);
    const uint32_t fixed = platform::machineMillisecondClock();
    EXPECT_EQ(fixed, platform::millisecondClock());
    platform::stepClock(7'000'000LL);
    EXPECT_EQ(platform::machineMillisecondClock() - fixed, 7u);
    platform::setManualClock(false);
}

TEST(Libraries, LoadBindAndFail) {
    platform::Library* lib = platform::openLibrary("libm.so.6");
    ASSERT_NE(lib, nullptr) << platform::libraryError();
    auto cosine = reinterpret_cast<double (*)(double)>(platform::findLibraryFunction(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(platform::findLibraryFunction(lib, "APIDLLnothing"), nullptr);
    EXPECT_STRNE(platform::libraryError(), "");
    platform::closeLibrary(lib);
    EXPECT_EQ(platform::openLibrary("/nonexistent/zand3d.so"), nullptr);
    EXPECT_STRNE(platform::libraryError(), "");
    EXPECT_EQ(platform::openLibrary(nullptr), nullptr);
}

TEST(SystemInfo, MemoryAndProgramDirectory) {
    EXPECT_GT(platform::memoryStatus().totalPhysical, 0u);
    std::string dir = platform::programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    platform::CpuidResult r;
    EXPECT_TRUE(platform::cpuid(0, r));
}
