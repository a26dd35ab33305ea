#include "core/base/catching_fatal.h"
#include "core/base/fatal.h"
#include "tests/fixtures/fatal_catch.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

TEST(FatalBaseName, CutsAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* base;
    };
    const Case cases[] = {{"c:\\src\\wincore\\pod.cpp", "pod.cpp"},
                          {"/work/core/base/x.cpp", "x.cpp"},
                          {"plain.cpp", "plain.cpp"},
                          {"a\\b/c\\d.cpp", "d.cpp"},
                          {"ends\\", ""},
                          {nullptr, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(fatalBaseName(c.path), c.base) << (c.path ? c.path : "null");
}

TEST(FatalError, ShowsTheBoxTextAndExitsWithOne) {
    EXPECT_EXIT(
        {
            gFatalFile = "c:\\game\\engine\\pod.cpp";
            gFatalLine = 1234;
            fatalError("CPod::dismountPod - invalid index %d", 7);
        },
        ::testing::ExitedWithCode(1),
        "\\[message box\\] Dunmarrow \\[OK\\] -> OK\nCPod::dismountPod - invalid index 7\n\nFile: "
        "pod.cpp\nLine: 1234");
}

TEST(FatalError, MacroRecordsThisFileAndLine) {
    const std::string expected =
        "Test::macro - boom\n\nFile: fatal_test.cpp\nLine: " + std::to_string(__LINE__ + 1);
    EXPECT_EXIT(FATAL("Test::macro - %s", "boom"), ::testing::ExitedWithCode(1), expected);
}

TEST(FatalError, PathWithoutSeparatorIsShownUnchanged) {
    EXPECT_EXIT(
        {
            gFatalFile = "plain.cpp";
            gFatalLine = 5;
            fatalError("x");
        },
        ::testing::ExitedWithCode(1), "File: plain.cpp\nLine: 5");
}

TEST(FatalError, OverlongMessageIsCut) {
    EXPECT_EXIT(
        {
            std::string huge(20000, 'm');
            gFatalFile = "long.cpp";
            gFatalLine = 9;
            fatalError("%s%s", huge.c_str(), huge.c_str());
        },
        ::testing::ExitedWithCode(1), "[^m]m{4351}\n\nFile: long.cpp\nLine: 9");
    ScopedFatalThrow scope; // the text itself: the buffer's size less its terminator
    try {
        const std::string huge(20000, 'm');
        fatalError("%s", huge.c_str());
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(std::string(e.what()), std::string(4351, 'm'));
    }
}

TEST(FatalError, NestedFatalAbortsWithoutABox) {
    // Aborted (no exit code 1) and no box on standard error.
    EXPECT_EXIT(
        {
            gFatalErrorInProgress = 1;
            FATAL("second");
        },
        ::testing::KilledBySignal(SIGABRT), "^[^\\[]*$");
}

TEST(FatalHook, ThrowsTheFormattedTextAndCatchesTheNextOneToo) {
    ScopedFatalThrow scope;
    for (int i = 0; i < 2; ++i) {
        try {
            FATAL("CTest::run - bad value %d", 7 + i);
            FAIL() << "the fatal error returned";
        } catch (const FatalErrorException& e) {
            EXPECT_EQ(std::string(e.what()), "CTest::run - bad value " + std::to_string(7 + i));
        }
    }
}

namespace {
void reportFileAndEnd(int) {
    const char* file = gFatalFile ? gFatalFile : "";
    (void)!write(2, file, std::strlen(file));
    _exit(3);
}
} // namespace

// A second fatal error, while the first is being shown, must not change the file and line the first
// one shows: the gate comes before anything is recorded.
TEST(FatalError, ASecondErrorLeavesTheFirstOnesPlace) {
    EXPECT_EXIT(
        {
            gFatalFile = "first.cpp";
            gFatalErrorInProgress = 1;
            std::signal(SIGABRT, reportFileAndEnd);
            FATAL("second");
        },
        ::testing::ExitedWithCode(3), "^first\\.cpp$");
}

// Another thread's fatal error is shown by the main thread at its next message pump.
TEST(FatalError, AnotherThreadsErrorEndsTheProcessOnTheMainThread) {
    EXPECT_EXIT(
        {
            std::thread worker([] { FATAL("worker failed %d", 7); });
            worker.detach();
            for (;;)
                runPostedFatalError();
        },
        ::testing::ExitedWithCode(1),
        "\\[message box\\] Dunmarrow \\[OK\\] -> OK\nworker failed 7\n\nFile: fatal_test\\.cpp");
}

// With no pump to take it, the text still reaches standard error and the process ends, without the box
// (which belongs to the main thread).
TEST(FatalError, AnotherThreadsErrorWithoutAPumpStillEnds) {
    EXPECT_EXIT(
        {
            std::thread worker([] { FATAL("nobody pumps"); });
            worker.join();
        },
        ::testing::ExitedWithCode(1), "^nobody pumps\n\nFile: fatal_test\\.cpp");
}

namespace {
// Nested steps that end in fatal errors and one that does not; what each answered goes to standard
// error, then a fatal error outside them.
void runStepsThenFail() {
    std::string inner;
    std::string outer;
    std::string none;
    bool innerRan = true;
    const bool outerRan = runCatchingFatal(
        [&] {
            innerRan = runCatchingFatal([] { FATAL("row %d too long", 4); }, inner);
            FATAL("outer %s", "cut");
        },
        outer);
    const bool cleanRan = runCatchingFatal([] {}, none);
    std::fprintf(stderr, "[%d %s] [%d %s] [%d]\n", innerRan, inner.c_str(), outerRan, outer.c_str(),
                 cleanRan);
    FATAL("after");
}
} // namespace

// A fatal error inside a step ends that step with its text, the innermost of nested steps first; once
// the steps are left, the next fatal error ends the process again.
TEST(FatalCatch, EndsTheStepNotTheProcessAndOnlyWhileItRuns) {
    EXPECT_EXIT(runStepsThenFail(), ::testing::ExitedWithCode(1),
                "\\[0 row 4 too long\\] \\[0 outer cut\\] \\[1\\]\n(.|\n)*Dunmarrow \\[OK\\] -> OK\nafter\n");
}

// Another thread's fatal error while a step runs takes its normal path: the process ends.
TEST(FatalCatch, AnotherThreadsErrorDuringAStepStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            std::string message;
            runCatchingFatal(
                [] {
                    std::thread worker([] { FATAL("worker failed"); });
                    worker.join();
                },
                message);
        },
        ::testing::ExitedWithCode(1), "^worker failed\n\nFile: fatal_test\\.cpp");
}
