// Starting and stopping the platform layer inside a test program.
#include "platform/platform.h"

#include <csignal>
#include <gtest/gtest.h>

// Only the game's entry hands SIGTERM and SIGINT to the window; a test program keeps the default, so
// ctest's timeout and a developer's Ctrl+C still end it.
TEST(PlatformStart, TestProgramsKeepTheDefaultSignals) {
    ASSERT_TRUE(platform::initPlatform());
    for (int signalNumber : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << signalNumber;
    }
}

TEST(PlatformStart, TheBackendStaysTheSameThroughAShutDown) {
    ASSERT_TRUE(platform::initPlatform());
    const platform::BackendKind kind = platform::activeBackend();
    EXPECT_NE(kind, platform::BackendKind::None);
    platform::shutdownPlatform();
    EXPECT_EQ(platform::activeBackend(), platform::BackendKind::None);
    ASSERT_TRUE(platform::initPlatform());
    EXPECT_EQ(platform::activeBackend(), kind);
}
