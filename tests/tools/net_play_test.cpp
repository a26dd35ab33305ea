// Two machines of a network game as two processes of the peer program on loopback: they meet in the
// lobby, play 300 frames in lockstep with identical frame logs, the client's walk reaches the host's
// frames a round trip after it began, and the host's notice ends the client; once more through a relay
// that drops, repeats and reorders datagrams.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

pid_t spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("MORVALE_HEADLESS", "1", 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit code, or -1 when the process had to be killed after `seconds`.
int finish(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::vector<std::string> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

class NetPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(MORVALE_BINARY_DIR) / ("netplay-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!HasFailure()) fs::remove_all(root, ignored);
    }
    // Runs host and client (through the relay when asked) and checks what both logged.
    void play(bool relay) {
        const std::string peer = (fs::path(MORVALE_BINARY_DIR) / "bin" / "net_peer").string();
        const std::string hostPort = (root / "host.port").string(),
                          relayPort = (root / "relay.port").string();
        const pid_t host = spawn({peer, "host", hostPort, (root / "host.log").string(), "300", "10"});
        pid_t relayPid = -1;
        std::vector<std::string> join = {peer, "join", hostPort, (root / "client.log").string(), "300", "10"};
        if (relay) {
            relayPid = spawn({"/usr/bin/env", "python3",
                              (fs::path(MORVALE_SOURCE_DIR) / "tests/tools/data/udp_relay.py").string(),
                              hostPort, relayPort, "60"});
            join.push_back(relayPort);
        }
        const pid_t client = spawn(join);
        ASSERT_GT(host, 0);
        ASSERT_GT(client, 0);
        const int clientCode = finish(client, 150);
        const int hostCode = finish(host, 40);
        if (relayPid > 0) {
            kill(relayPid, SIGTERM);
            finish(relayPid, 5);
        }
        EXPECT_EQ(hostCode, 0);
        EXPECT_EQ(clientCode, 0); // ended by the host's notice
        const std::vector<std::string> hostLog = lines(root / "host.log"),
                                       clientLog = lines(root / "client.log");
        ASSERT_EQ(hostLog.size(), 300u);
        EXPECT_EQ(hostLog, clientLog);
        // Frame, seed, frame time, the host's and the client's forward flags, the hash of both records.
        int hostWalks = -1, clientWalks = -1;
        for (const std::string& line : hostLog) {
            std::istringstream in(line);
            int frame = 0, seed = 0, forward0 = 0, forward1 = 0;
            std::string time;
            in >> frame >> seed >> time >> forward0 >> forward1;
            EXPECT_EQ(time, "0x1p-4") << line; // 4096 ticks: 1/16 s
            if (forward0 && hostWalks < 0) hostWalks = frame;
            if (forward1 && clientWalks < 0) clientWalks = frame;
        }
        EXPECT_EQ(hostWalks, 10);   // the host's own controls go into its next frame
        // The client's arrive a round trip later (how many frames that is depends on the machine's load).
        EXPECT_GT(clientWalks, 10);
        EXPECT_LT(clientWalks, 300);
    }
    fs::path root;
};

TEST_F(NetPlay, TwoProcessesPlayInLockstepOnLoopback) {
    play(false);
}

TEST_F(NetPlay, ALossyRelayChangesNothingOfTheFrames) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
    play(true);
}

} // namespace
