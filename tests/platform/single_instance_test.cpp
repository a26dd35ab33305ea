#include "platform/events.h"
#include "platform/window.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr char kNameVariable[] = "MORVALE_TEST_INSTANCE_NAME";

// The second process is this test binary started again with the name set: before any test runs, it only
// tries the claim and ends with exit code 1 when refused, as the program's entry does.
const bool gSecondCopy = [] {
    if (const char* name = std::getenv(kNameVariable))
        std::_Exit(platform::claimSingleInstance(name) ? 0 : 1);
    return false;
}();

// Runs the second process; returns its exit code.
int runSecondCopy(const std::string& name) {
    pid_t child = fork();
    if (child == 0) {
        setenv(kNameVariable, name.c_str(), 1);
        execl("/proc/self/exe", "second-copy", nullptr);
        _exit(99);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
} // namespace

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
