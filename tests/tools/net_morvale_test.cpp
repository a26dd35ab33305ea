// Two real programs on the program tree, headless, play one mission over the network: one hosts and one
// joins through the developer menu by input scripts, both get ready in the lobby, and each writes the
// frames it applies (MORVALE_NET_FRAME_LOG). The machines must apply the same frames.
#include "tests/fixtures/mission_writer.h"
#include "tests/fixtures/picture_writer.h"
#include "tests/fixtures/program_tree.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program tree of its own for one machine, with the console logged and the mission kept playing.
void writeMachine(const fs::path& root) {
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    std::error_code ec;
    fs::create_hard_link(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale", ec);
    if (ec) fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "bin" / "morvale", root / "morvale");
    SProgramTreeOptions options;
    options.movie = false;
    options.firstTimeFlag = 0;
    ASSERT_TRUE(writeProgramTree(root.string(), options));
    std::string settings = readFile(root / "system" / "morvale.ini");
    const size_t debug = settings.find("[Debug]\n");
    ASSERT_NE(debug, std::string::npos);
    settings.insert(debug + 8, "logConsoleFlag=1\n");
    std::ofstream(root / "system" / "morvale.ini", std::ios::binary) << settings;
    std::ofstream(root / "world" / "AWAKENING.scr", std::ios::binary)
        << "fadeIn\n:play\nwait(1.0)\ngoto play\n";
    std::ofstream(root / "world" / "AWAKENING.msn", std::ios::binary) << demoMissionText(2); // two heroes
}

pid_t start(const fs::path& root) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("MORVALE_HEADLESS", "1", 1);
        setenv("MORVALE_INPUT", (root / "input.txt").c_str(), 1);
        setenv("MORVALE_NET_FRAME_LOG", (root / "frames.txt").c_str(), 1);
        if (chdir(root.c_str()) != 0) _exit(126);
        execl((root / "morvale").c_str(), "morvale", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit code, or -1 when the process was still running after `seconds` and had to be killed.
int finish(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    do {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(NetMorvale, TwoProgramsPlayTheMissionInStep) {
    const fs::path root = fs::path(MORVALE_BINARY_DIR) / ("net-morvale-" + std::to_string(getpid()));
    fs::remove_all(root);
    writeMachine(root / "host");
    writeMachine(root / "client");
    // Ctrl+D opens the developer menu; 2 hosts (the mission picker takes the first mission), 3 joins (the
    // server address prompt offers 127.0.0.1): headless, an idle toolkit dialog takes Enter by itself.
    // Enter in the lobby is "ready".
    const std::vector<SInputLine> menu = {
        {20, "keydown 29"}, {21, "keydown 32"}, {22, "keyup 32"}, {23, "keyup 29"}};
    auto script = [&](const char* choice) {
        std::vector<SInputLine> all = menu;
        all.insert(all.end(), {{30, std::string("char ") + choice}, {250, "keydown 28"}, {251, "keyup 28"}});
        return all;
    };
    ASSERT_TRUE(writeInputScript((root / "host" / "input.txt").string(), script("2")));
    ASSERT_TRUE(writeInputScript((root / "client" / "input.txt").string(), script("3")));
    const pid_t host = start(root / "host");
    ASSERT_GT(host, 0);
    // The client joins once the host has picked its mission and opened the lobby.
    bool hosting = false;
    for (const auto begin = std::chrono::steady_clock::now();
         !hosting && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120);) {
        hosting =
            readFile(root / "host" / "stderr.txt").find("[Select mission to play]") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!hosting) kill(host, SIGKILL);
    ASSERT_TRUE(hosting) << readFile(root / "host" / "stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t client = start(root / "client");
    ASSERT_GT(client, 0);
    // Both play until each has applied 300 frames (the lobby and play present at no fixed pace, so no
    // frame of the input script marks the end); then both are stopped.
    std::vector<std::string> hostFrames, clientFrames;
    for (const auto begin = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(180);) {
        hostFrames = lines(root / "host" / "frames.txt");
        clientFrames = lines(root / "client" / "frames.txt");
        if (hostFrames.size() >= 300 && clientFrames.size() >= 300) break;
        int status = 0;
        if (waitpid(host, &status, WNOHANG) == host || waitpid(client, &status, WNOHANG) == client) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(finish(client, 0), -1); // still playing
    EXPECT_EQ(finish(host, 0), -1);
    std::printf("frames applied: host %zu, client %zu\n", hostFrames.size(), clientFrames.size());
    ASSERT_GE(hostFrames.size(), 300u) << readFile(root / "host" / "stderr.txt");
    ASSERT_GE(clientFrames.size(), 300u) << readFile(root / "client" / "stderr.txt");
    const size_t common = std::min(hostFrames.size(), clientFrames.size());
    for (size_t i = 0; i < common; ++i)
        ASSERT_EQ(hostFrames[i], clientFrames[i]) << "frame " << i;
    std::error_code ignored;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

} // namespace
