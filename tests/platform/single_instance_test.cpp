#include "platform/events.h"
#include "platform/window.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr char kNameVariable[] = "MORVALE_TEST_INSTANCE_NAME";

// Runs this test binary again as a second process that only tries the claim; returns its exit code.
int runSecondCopy(const std::string& name) {
    pid_t child = fork();
    if (child == 0) {
        setenv(kNameVariable, name.c_str(), 1);
        execl("/proc/self/exe", "second-copy", "--gtest_filter=SingleInstanceSecondCopy.DISABLED_Claim",
              "--gtest_also_run_disabled_tests", nullptr);
        _exit(99);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
} // namespace

// The body of the second process: exit code 1 when refused, as the program's entry does.
// Disabled so that only the first process's test starts it.
TEST(SingleInstanceSecondCopy, DISABLED_Claim) {
    const char* name = std::getenv(kNameVariable);
    if (!name) std::_Exit(98);
    std::_Exit(platform::claimSingleInstance(name) ? 0 : 1);
}

TEST(SingleInstance, SecondCopyIsRefusedAndCallsTheFirst) {
    std::string name = "test-" + std::to_string(getpid());
    ASSERT_TRUE(platform::claimSingleInstance(name.c_str()));
    EXPECT_TRUE(platform::claimSingleInstance(name.c_str())); // the holder asking again is still first
    int before = platform::comeForwardRequests();
    EXPECT_EQ(runSecondCopy(name), 1);
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    EXPECT_EQ(platform::comeForwardRequests(), before + 1);
    platform::releaseInstance();
    EXPECT_EQ(runSecondCopy(name), 0); // once released the name is free again
}
