/*
 * Checks the system services one at a time: an owner-bound nesting mutex, threads and their
 * priorities, sleeps, registry strings kept in a file, processor identification, byte fills and
 * copies, and the heap verdict. There is no shared fixture, so the tests that change process-wide
 * state handle it themselves: the sleep test switches the manual clock off again, and the registry
 * test takes its file back out before deleting it. Several tests run a table of cases and print
 * the input on a failure.
 */
#include "wincore/cpu.h"
#include "wincore/fast_memory.h"
#include "wincore/heap_dump.h"
#include "wincore/os_services.h"

#include "platform/clock.h"
#include "platform/registry.h"
#include "support/stream/stream.h"
#include "tests/fixtures/priority_recorder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

// A null handle is answered with 0 by all three calls, the same answer as a timeout or a refused
// release, so callers need only one check.
TEST(OsMutex, NoHandleAnswersZero) {
    EXPECT_EQ(waitMutex(nullptr), 0);
    EXPECT_EQ(waitMutexTimeout(nullptr, 1.0), 0);
    EXPECT_EQ(releaseMutex(nullptr), 0);
}

// The owner's waits are counted: two waits need two releases, and the third release is refused.
// Another thread times out while the count is above zero and gets the mutex once it is back at
// zero.
TEST(OsMutex, NestsAndTimesOutAgainstAnotherOwner) {
    MutexHandle m = createMutex();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(waitMutex(m), 1);
    EXPECT_EQ(waitMutexTimeout(m, 0.01), 1); // the owner takes it again
    // Starting at -1 tells a stored 0 from a thread that never stored a result.
    std::atomic<int> other{-1};
    std::atomic<int> otherRelease{-1};
    std::thread t([&] {
        other = waitMutexTimeout(m, 0.05);
        otherRelease = releaseMutex(m); // not the owner: refused
    });
    t.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(otherRelease, 0);
    EXPECT_EQ(releaseMutex(m), 1);
    EXPECT_EQ(releaseMutex(m), 1);
    EXPECT_EQ(releaseMutex(m), 0); // no longer held
    std::thread u([&] {
        other = waitMutexTimeout(m, 0.5);
        releaseMutex(m);
    });
    u.join();
    EXPECT_EQ(other, 1);
    platform::destroyMutex(m);
}

TEST(OsThreads, StartAndPriorityLevels) {
    std::atomic<int> ran{0};
    // The lambda captures nothing, so it can be passed as a plain function; the flag travels
    // through the void pointer and must outlive the thread, which the join ensures.
    ThreadHandle t = createThread([](void* a) { static_cast<std::atomic<int>*>(a)->store(1); }, &ran);
    ASSERT_NE(t, nullptr);
    platform::joinThread(t);
    EXPECT_EQ(ran, 1);
    // Levels 0..3 run from below normal to highest; any other level means normal.
    ScopedPriorityRecorder priorities;
    ThreadHandle self = platform::currentThread();
    using P = platform::ThreadPriority;
    const struct {
        int level;
        P asked;
    } cases[] = {{0, P::BelowNormal}, {1, P::Normal}, {2, P::AboveNormal},
                 {3, P::Highest},     {7, P::Normal}, {-1, P::Normal}};
    for (const auto& c : cases) {
        // Cleared for each case, so that the comparison below also proves that exactly one
        // priority was asked for.
        priorities.clear();
        setThreadPriorityLevel(self, c.level);
        EXPECT_EQ(priorities.askedFor(self), std::vector{c.asked}) << c.level;
    }
}

TEST(OsSleep, RoundsUpAndYields) {
    // The first part sleeps in real time and checks only the lower bound, because the system may
    // wake a thread late. 1.5 ms has to become at least 2.
    auto start = std::chrono::steady_clock::now();
    sleepSeconds(0.0015);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2)); // never early
    // On the manual clock a sleep is a step of its rounded-up time; none at all for zero or less.
    platform::setManualClock(true);
    const struct {
        double seconds;
        uint32_t milliseconds;
    } cases[] = {{0.0015, 2}, {0.001, 1}, {0.0000001, 1}, {2.5, 2500}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const uint32_t before = platform::millisecondClock();
        sleepSeconds(c.seconds);
        EXPECT_EQ(platform::millisecondClock() - before, c.milliseconds) << c.seconds;
    }
    platform::setManualClock(false);
}

TEST(OsRegistry, RoundTripAndCutToTheBuffer) {
    // The process number keeps test runs going on at the same time out of each other's directory.
    std::string dir = testing::TempDir() + "registry_test_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    platform::setRegistryFile(dir + "/registry.txt");
    // A file left by an earlier run could already hold the value, and the first read has to miss.
    std::filesystem::remove(dir + "/registry.txt");
    // Starts with text in it, so the empty string after the miss shows that the read itself
    // cleared the buffer.
    char buffer[8] = "garbage";
    EXPECT_EQ(readRegistryString("SOFTWARE\\Test", "Value", buffer, sizeof buffer), kRegistryNotFound);
    EXPECT_STREQ(buffer, "");
    writeRegistryString("SOFTWARE\\Test", "Value", "0");
    // Holds a newline, a backslash and an equals sign. Values must come back with them unchanged,
    // whereas names containing a newline or an equals sign are refused further down.
    writeRegistryString("SOFTWARE\\Test", "Long", "line one\nback\\slash = x");
    writeRegistryString("software\\test", "value", "1"); // keys and names without regard to case
    EXPECT_EQ(readRegistryString("SOFTWARE\\TEST", "VALUE", buffer, sizeof buffer), kRegistryOk);
    EXPECT_STREQ(buffer, "1");
    char big[64];
    EXPECT_EQ(readRegistryString("SOFTWARE\\Test", "Long", big, sizeof big), kRegistryOk);
    EXPECT_STREQ(big, "line one\nback\\slash = x");
    // Eight bytes hold seven characters and the terminator, so the value is cut to "line on" and
    // the answer says there was more.
    EXPECT_EQ(readRegistryString("SOFTWARE\\Test", "Long", buffer, sizeof buffer), kRegistryMoreData);
    EXPECT_STREQ(buffer, "line on");
    // With size 0 there is no room even for the terminator, so this is a bad argument and not a
    // cut value.
    EXPECT_EQ(readRegistryString("SOFTWARE\\Test", "Long", buffer, 0), kRegistryBadArgument);
    // Names that would break the file are refused, and nothing is written for them.
    EXPECT_FALSE(platform::writeRegistryValue("bad]key", "v", "x"));
    EXPECT_FALSE(platform::writeRegistryValue("key", "na=me", "x"));
    EXPECT_FALSE(platform::writeRegistryValue("key\n[x]", "v", "x"));
    // A file that cannot be written is skipped.
    platform::setRegistryFile(dir + "/missing/registry.txt");
    writeRegistryString("SOFTWARE\\Test", "Value", "2");
    platform::setRegistryFile("");
    std::filesystem::remove_all(dir);
}

TEST(OsNames, UserAndComputerNameHalves) {
    char buffer[512];
    // Filled with x so that no zero byte is there by chance: a length below 256 then proves that a
    // terminator was written in that half.
    std::memset(buffer, 'x', sizeof buffer);
    getUserAndComputerName(buffer);
    EXPECT_LT(std::strlen(buffer), 256u);
    EXPECT_LT(std::strlen(buffer + 256), 256u);
    EXPECT_GT(std::strlen(buffer + 256), 0u); // every machine here has a host name
}

// Stepping, model and family are the three lowest hex digits of eax: 0x543 gives 3, 4 and 5. In
// 0x008006F2 they are 2, 15 and 6, and the higher bits must not leak into them. Without an answer,
// or with a highest leaf below 1, everything decoded stays 0.
TEST(CpuCheck, DecodesTheIdentification) {
    struct Case {
        bool answered;
        uint32_t highest, eax, edx;
        int family, model, stepping, mmx;
    };
    const Case cases[] = {
        {true, 1, 0x0000'0543, 1u << 23, 5, 4, 3, 1}, // family 5 with MMX
        {true, 1, 0x0000'0543, 0, 5, 4, 3, 0},        // bit 23 clear: no MMX
        {true, 13, 0x0080'06F2, 0xFFFF'FFFF, 6, 15, 2, 1},
        {true, 0, 0x0000'0543, 1u << 23, 0, 0, 0, 0}, // leaf 1 not offered
        {false, 1, 0x0000'0543, 1u << 23, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCpuInfo info = decodeCpuid(c.answered, c.highest, c.eax, c.edx);
        EXPECT_EQ(info.family, c.family);
        EXPECT_EQ(info.model, c.model);
        EXPECT_EQ(info.stepping, c.stepping);
        EXPECT_EQ(info.hasMMX, c.mmx);
        EXPECT_EQ(info.cpuidAnswered, c.answered ? 1 : 0);
    }
    EXPECT_EQ(getCpuInfo(nullptr), 0);
    initCpuFeatures();
    EXPECT_EQ(gHasMMX, 1); // every x86-64 processor has MMX
    // Switches the flag off whatever the processor reported, so it has to come after the
    // detection.
    disableMMX();
    EXPECT_EQ(gHasMMX, 0);
}

TEST(FastMemory, FillCopyAndStringCopyTouchOnlyTheirBytes) {
    // The alignment is fixed so that the odd offsets below are sure to be unaligned.
    alignas(8) unsigned char block[32];
    std::memset(block, 0xEE, sizeof block);
    fastFill(block + 3, 0x1A5, 13); // only the low byte counts
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(block[i], i >= 3 && i < 16 ? 0xA5 : 0xEE) << i;
    // A length of 0 must write nothing, not even the first byte.
    fastFill(block, 0, 0);
    EXPECT_EQ(block[0], 0xEE);
    unsigned char copy[32];
    std::memset(copy, 0, sizeof copy);
    // Seventeen bytes land on 5 to 21, so bytes 4 and 22 are the neighbours that must stay 0.
    // Source and destination also differ in alignment.
    fastCopy(copy + 5, block + 1, 17);
    EXPECT_EQ(std::memcmp(copy + 5, block + 1, 17), 0);
    EXPECT_EQ(copy[4], 0);
    EXPECT_EQ(copy[22], 0);
    char text[24];
    std::memset(text, '#', sizeof text);
    // Eleven characters fill 1 to 11 and the terminator goes to 12, so 13 is the first byte that
    // must be left alone.
    fastStringCopy(text + 1, "eleven char");
    EXPECT_STREQ(text + 1, "eleven char");
    EXPECT_EQ(text[13], '#');
}

TEST(HeapDump, WritesTheVerdict) {
    COutStreamMemory out;
    dumpHeap(&out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.bytes()), out.written()), "OK - end of heap\n");
    // A null stream must be accepted; the check is simply that the call returns.
    dumpHeap(nullptr);
}
