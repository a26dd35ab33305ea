// Two real programs, headless, play one mission over the network: one hosts and one joins through the
// developer menu by input scripts, both get ready in the lobby, and each writes the frames it applies
// (MORVALE_NET_FRAME_LOG). The machines must apply the same frames, on the program tree and on the demo
// tree as mkdemo writes it. A mission with one hero placeholder fails to load on both, once.
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/program_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The input of one machine: Ctrl+D opens the developer menu; 2 hosts (the mission picker takes the first
// mission), 3 joins (the server address prompt offers 127.0.0.1): headless, an idle toolkit dialog takes
// Enter by itself. Enter in the lobby is "ready". `later` frames more pass first (an opening movie).
void writeMachineInput(const fs::path& root, const char* choice, int later = 0) {
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), {{later + 20, "keydown 29"},
                                                                 {later + 21, "keydown 32"},
                                                                 {later + 22, "keyup 32"},
                                                                 {later + 23, "keyup 29"},
                                                                 {later + 30, std::string("char ") + choice},
                                                                 {later + 250, "keydown 28"},
                                                                 {later + 251, "keyup 28"}}));
}

// A program tree of its own for one machine, its mission with `placeholders` hero placeholders.
void writeMachine(const fs::path& root, const char* choice, int placeholders = 2) {
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, false, true));
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(placeholders);
    writeMachineInput(root, choice);
}

// The demo tree as mkdemo writes it, past the first-run screens, for one machine: its title menu is up
// once the opening movie has played.
constexpr int kDemoOpeningFrames = 70;
void writeDemoMachine(const fs::path& root, const char* choice) {
    std::string error;
    ASSERT_TRUE(writeRunnableDemo(root, &error)) << error;
    writeMachineInput(root, choice, kDemoOpeningFrames);
}

pid_t start(const fs::path& root) {
    return spawnChild({(root / "morvale").string()},
                      {"XDG_RUNTIME_DIR=" + (root / "run").string(),
                       "MORVALE_INPUT=" + (root / "input.txt").string(),
                       "MORVALE_NET_FRAME_LOG=" + (root / "frames.txt").string()},
                      root.string());
}

// Starts the host in root/host and, once it hosts, the client in root/client; false (both stopped) when
// the host does not get to its lobby.
bool startBoth(const fs::path& root, pid_t* host, pid_t* client) {
    *host = *client = -1;
    const std::string hostErrors = (root / "host" / "stderr.txt").string();
    // The client joins once the host has picked its mission and opened the lobby. The host binds the game's
    // own port, which the programs of the run before may still hold for a moment as they end: a host that
    // finds it taken is stopped and started again, for up to 30 s, before the test gives up.
    bool hosting = false, portTaken = false;
    for (const auto first = std::chrono::steady_clock::now();;) {
        std::error_code ignored;
        fs::remove(hostErrors, ignored);
        *host = start(root / "host");
        EXPECT_GT(*host, 0);
        if (*host <= 0) return false;
        hosting = portTaken = false;
        for (const auto begin = std::chrono::steady_clock::now();
             !hosting && !portTaken && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120);) {
            const std::string errors = fileText(hostErrors);
            hosting = errors.find("[Select mission to play]") != std::string::npos;
            portTaken = errors.find("Can't bind UDP socket") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!hosting) finishChild(*host, 0);
        if (!portTaken || std::chrono::steady_clock::now() - first > std::chrono::seconds(30)) break;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    EXPECT_FALSE(portTaken) << "another program holds the game's UDP port";
    EXPECT_TRUE(hosting) << fileText(hostErrors);
    if (!hosting) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    *client = start(root / "client");
    EXPECT_GT(*client, 0);
    return *client > 0;
}

// Both machines in root play until each has applied 300 frames; their frame logs must agree.
void playInStep(const fs::path& root) {
    const std::string hostErrors = (root / "host" / "stderr.txt").string(),
                      clientErrors = (root / "client" / "stderr.txt").string();
    pid_t host = -1, client = -1;
    if (!startBoth(root, &host, &client)) {
        if (host > 0) finishChild(host, 0);
        return;
    }
    // Both play until each has applied 300 frames (the lobby and play present at no fixed pace, so no
    // frame of the input script marks the end); then both are stopped.
    std::vector<std::string> hostFrames, clientFrames;
    int hostCode = -1, clientCode = -1;
    for (const auto begin = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(180);) {
        hostFrames = fileLines((root / "host" / "frames.txt").string());
        clientFrames = fileLines((root / "client" / "frames.txt").string());
        if (hostFrames.size() >= 300 && clientFrames.size() >= 300) break;
        int status = 0;
        if (waitpid(host, &status, WNOHANG) == host) hostCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (waitpid(client, &status, WNOHANG) == client)
            clientCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        if (hostCode != -1 || clientCode != -1) break; // a machine left early
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(hostCode == -1 ? finishChild(host, 0) : hostCode, -1) << "the host left early";
    EXPECT_EQ(clientCode == -1 ? finishChild(client, 0) : clientCode, -1) << "the client left early";
    std::printf("frames applied: host %zu, client %zu\n", hostFrames.size(), clientFrames.size());
    ASSERT_GE(hostFrames.size(), 300u) << fileText(hostErrors);
    ASSERT_GE(clientFrames.size(), 300u) << fileText(clientErrors);
    const size_t common = std::min(hostFrames.size(), clientFrames.size());
    for (size_t i = 0; i < common; ++i)
        ASSERT_EQ(hostFrames[i], clientFrames[i]) << "frame " << i;
}

fs::path freshRoot(const std::string& prefix) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / (prefix + "-" + std::to_string(getpid()));
    fs::remove_all(root);
    return root;
}

void removeUnlessFailed(const fs::path& root) {
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

TEST(NetMorvale, TwoProgramsPlayTheMissionInStep) {
    const fs::path root = freshRoot("net-morvale");
    writeMachine(root / "host", "2");
    writeMachine(root / "client", "3");
    playInStep(root);
    removeUnlessFailed(root);
}

// The demo itself, as mkdemo lays it, can be played by two.
TEST(NetMorvale, TwoProgramsPlayTheDemoTreeInStep) {
    const fs::path root = freshRoot("net-demo");
    writeDemoMachine(root / "host", "2");
    if (::testing::Test::HasFatalFailure()) return;
    // The client's tree is a copy of the host's (one write of the demo is enough).
    fs::copy(root / "host", root / "client", fs::copy_options::recursive);
    fs::permissions(root / "client" / "run", fs::perms::owner_all);
    writeMachineInput(root / "client", "3", kDemoOpeningFrames);
    playInStep(root);
    removeUnlessFailed(root);
}

// A mission with one hero placeholder cannot start for two: each machine shows the error once, and the
// host, whose players are no longer ready, does not load it again by itself.
TEST(NetMorvale, AMissionWithOnePlaceholderFailsOnceAndIsNotLoadedAgain) {
    const fs::path root = freshRoot("net-one-placeholder");
    writeMachine(root / "host", "2", 1);
    writeMachine(root / "client", "3", 1);
    pid_t host = -1, client = -1;
    if (!startBoth(root, &host, &client)) {
        if (host > 0) finishChild(host, 0);
        return;
    }
    const std::string error = "Can't find hero placeholder for hero 1";
    const fs::path hostLog = root / "host" / "stderr.txt", clientLog = root / "client" / "stderr.txt";
    bool failed = false;
    for (const auto begin = std::chrono::steady_clock::now();
         !failed && std::chrono::steady_clock::now() - begin < std::chrono::seconds(180);) {
        failed = occurrences(fileText(hostLog.string()), error) > 0 &&
                 occurrences(fileText(clientLog.string()), error) > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A while in the lobby after the failure, in which a host that tried again would load many times.
    if (failed) std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(finishChild(client, 0), -1) << "the client left early";
    EXPECT_EQ(finishChild(host, 0), -1) << "the host left early";
    ASSERT_TRUE(failed) << fileText(hostLog.string());
    const std::string hostText = fileText(hostLog.string()), clientText = fileText(clientLog.string());
    EXPECT_EQ(occurrences(hostText, error), 1) << hostText;
    EXPECT_EQ(occurrences(clientText, error), 1) << clientText;
    EXPECT_EQ(occurrences(hostText, "toolkit: [Status] Loading "), 1) << hostText;
    removeUnlessFailed(root);
}

} // namespace
