// Two real programs on the program tree, headless, play one mission over the network: one hosts and one
// joins through the developer menu by input scripts, both get ready in the lobby, and each writes the
// frames it applies (MORVALE_NET_FRAME_LOG). The machines must apply the same frames.
#include "tests/fixtures/child_process.h"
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

// A tree of its own for one machine, its mission with a placeholder for each of the two heroes.
void writeMachine(const fs::path& root, const char* choice) {
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeRunnableTree(root.string(), MORVALE_BINARY_DIR, options, false, true));
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(2);
    // Ctrl+D opens the developer menu; 2 hosts (the mission picker takes the first mission), 3 joins (the
    // server address prompt offers 127.0.0.1): headless, an idle toolkit dialog takes Enter by itself.
    // Enter in the lobby is "ready".
    ASSERT_TRUE(writeInputScript((root / "input.txt").string(), {{20, "keydown 29"},
                                                                 {21, "keydown 32"},
                                                                 {22, "keyup 32"},
                                                                 {23, "keyup 29"},
                                                                 {30, std::string("char ") + choice},
                                                                 {250, "keydown 28"},
                                                                 {251, "keyup 28"}}));
}

pid_t start(const fs::path& root) {
    return spawnChild({(root / "morvale").string()},
                      {"XDG_RUNTIME_DIR=" + (root / "run").string(),
                       "MORVALE_INPUT=" + (root / "input.txt").string(),
                       "MORVALE_NET_FRAME_LOG=" + (root / "frames.txt").string()},
                      root.string());
}

TEST(NetMorvale, TwoProgramsPlayTheMissionInStep) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("net-morvale-" + std::to_string(getpid()));
    fs::remove_all(root);
    writeMachine(root / "host", "2");
    writeMachine(root / "client", "3");
    const std::string hostErrors = (root / "host" / "stderr.txt").string(),
                      clientErrors = (root / "client" / "stderr.txt").string();
    const pid_t host = start(root / "host");
    ASSERT_GT(host, 0);
    // The client joins once the host has picked its mission and opened the lobby (some seconds on a quiet
    // machine; the margin is for a loaded one).
    bool hosting = false;
    for (const auto begin = std::chrono::steady_clock::now();
         !hosting && std::chrono::steady_clock::now() - begin < std::chrono::seconds(200);) {
        hosting = fileText(hostErrors).find("[Select mission to play]") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!hosting) finishChild(host, 0);
    ASSERT_TRUE(hosting) << fileText(hostErrors);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t client = start(root / "client");
    ASSERT_GT(client, 0);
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
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
