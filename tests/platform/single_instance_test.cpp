#include "platform/events.h"
#include "platform/window.h"
#include "tests/fixtures/temp_tree.h"

#include <cstdlib>
#include <filesystem>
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

// Runs the second process, with its own runtime folder when one is given; returns its exit code.
int runSecondCopy(const std::string& name, const std::string& runtimeDirectory = "") {
    pid_t child = fork();
    if (child == 0) {
        setenv(kNameVariable, name.c_str(), 1);
        if (!runtimeDirectory.empty()) setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 1);
        execl("/proc/self/exe", "second-copy", nullptr);
        _exit(99);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The lock and socket files a claim of `name` leaves (in /tmp, or the runtime folder), removed when the
// test ends: the lock file outlives its holder by design, and each run's name is new.
struct SClaimFiles {
    std::string name;
    ~SClaimFiles() {
        const std::string prefix = "morvale-" + std::to_string(getuid()) + "-" + name;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        for (const std::string& folder : {std::string("/tmp"), std::string(runtime ? runtime : "/tmp")}) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                const std::string file = entry.path().filename().string();
                if (file.rfind(prefix, 0) == 0 && (file[prefix.size()] == '.' || file[prefix.size()] == '-'))
                    std::filesystem::remove(entry.path(), ec);
            }
        }
    }
};
} // namespace

TEST(SingleInstance, SecondCopyIsRefusedAndCallsTheFirst) {
    std::string name = "test-" + std::to_string(getpid());
    const SClaimFiles files{name};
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

// Runtime folders too deep for a socket's path: the claim moves to /tmp, yet copies started with different
// folders do not refuse each other, while a second copy with the same folder is still refused.
TEST(SingleInstance, DeepRuntimeFoldersStayApart) {
    const CTempTree tree(false);
    const std::string deep(70, 'd');
    const std::string first = tree.root() + "/first-" + deep, second = tree.root() + "/second-" + deep;
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", first.c_str(), 1);
    const std::string name = "deep-" + std::to_string(getpid());
    const SClaimFiles files{name};
    const bool claimed = platform::claimSingleInstance(name.c_str());
    if (saved)
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(claimed);
    EXPECT_EQ(runSecondCopy(name, first), 1);
    EXPECT_EQ(runSecondCopy(name, second), 0);
    platform::Event e;
    while (platform::pollEvent(e)) {
    }
    platform::releaseInstance();
}
