// Two machines of a network game as two processes of the peer program on loopback: they meet in the
// lobby, play 300 frames in lockstep with identical frame logs, the client's walk reaches the host's
// frames a round trip after it began, and the host's notice ends the client; once more through a relay
// that drops, repeats and reorders datagrams.
#include "tests/fixtures/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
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

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return spawnChild(args, env);
}

int finish(pid_t pid, double seconds) {
    return finishChild(pid, seconds);
}

std::vector<std::string> lines(const fs::path& file) {
    return fileLines(file.string());
}

std::string slurp(const fs::path& file) {
    return fileText(file.string());
}

bool havePython() {
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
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
        EXPECT_EQ(hostWalks, 10); // the host's own controls go into its next frame
        // The client's arrive a round trip later (how many frames that is depends on the machine's load).
        EXPECT_GT(clientWalks, 10);
        EXPECT_LT(clientWalks, 300);
    }
    std::string peer() const { return (fs::path(MORVALE_BINARY_DIR) / "bin" / "net_peer").string(); }
    std::vector<std::string> rawPeer(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {
            "/usr/bin/env", "python3",
            (fs::path(MORVALE_SOURCE_DIR) / "tests/tools/data/raw_peer.py").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    fs::path root;
};

TEST_F(NetPlay, TwoProcessesPlayInLockstepOnLoopback) {
    play(false);
}

TEST_F(NetPlay, ALossyRelayChangesNothingOfTheFrames) {
    if (!havePython()) GTEST_SKIP() << "python3 missing";
    play(true);
}

// The host dies in play without a word: the client waits out the silence limit, then leaves and its
// chat says why.
TEST_F(NetPlay, AHostKilledInPlayLeavesTheClientAfterTheSilenceLimit) {
    const std::string peer = (fs::path(MORVALE_BINARY_DIR) / "bin" / "net_peer").string();
    const std::string hostPort = (root / "host.port").string();
    const pid_t host = spawn({peer, "host", hostPort, (root / "host.log").string(), "100000", "10"});
    const pid_t client = spawn({peer, "join", hostPort, (root / "client.log").string(), "100000", "10"});
    ASSERT_GT(host, 0);
    ASSERT_GT(client, 0);
    // Play has begun once the client has applied some frames.
    bool playing = false;
    for (const auto start = std::chrono::steady_clock::now();
         !playing && std::chrono::steady_clock::now() - start < std::chrono::seconds(60);) {
        playing = lines(root / "client.log").size() >= 30;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(host, SIGKILL);
    int status = 0;
    waitpid(host, &status, 0);
    ASSERT_TRUE(playing) << "the two peers never started playing";
    const auto killed = std::chrono::steady_clock::now();
    const int clientCode = finish(client, 120);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_EQ(clientCode, 0);
    EXPECT_GE(waited, 29.0); // the client holds on for the whole limit of 30 s
    const std::vector<std::string> chat = lines(root / "client.log.chat");
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(chat.back(), "You have been disconnected from the game");
}

// A third machine speaking raw datagrams: refused in the full lobby, ignored once play has begun, its
// malformed datagrams dropped and its flood answered at the bounded rate, while the two players play on
// in step.
TEST_F(NetPlay, ARawPeerCannotJoinOrDisturbPlay) {
    if (!havePython()) GTEST_SKIP() << "python3 missing";
    const std::string hostPort = (root / "host.port").string(), full = (root / "full").string(),
                      hold = (root / "hold").string(), hostLog = (root / "host.log").string(),
                      result = (root / "raw.json").string();
    const pid_t host = spawn({peer(), "host", hostPort, hostLog, "900", "10"},
                             {"NET_PEER_FULL=" + full, "NET_PEER_HOLD=" + hold});
    const pid_t client = spawn({peer(), "join", hostPort, (root / "client.log").string(), "900", "10"});
    const pid_t raw = spawn(rawPeer({"intruder", hostPort, full, hold, hostLog, result}));
    ASSERT_GT(host, 0);
    ASSERT_GT(client, 0);
    ASSERT_GT(raw, 0);
    EXPECT_EQ(finish(raw, 120), 0);
    EXPECT_EQ(finish(client, 150), 0);
    EXPECT_EQ(finish(host, 40), 0);
    const std::vector<std::string> hostLines = lines(hostLog), clientLines = lines(root / "client.log");
    EXPECT_EQ(hostLines.size(), 900u);
    EXPECT_EQ(hostLines, clientLines);

    const std::string json = slurp(result);
    std::printf("raw peer: %s\n", json.c_str());
    EXPECT_EQ(json.find("error"), std::string::npos) << json;
    EXPECT_NE(json.find("\"third_join_refusals\": [3]"), std::string::npos) << json;
    // Answers to the stranger: at most 20 a second while the flood and its drain lasted.
    const size_t at = json.find("\"flood_answers\": ");
    const size_t secondsAt = json.find("\"flood_seconds\": ");
    ASSERT_NE(at, std::string::npos) << json;
    ASSERT_NE(secondsAt, std::string::npos) << json;
    const int answers = std::atoi(json.c_str() + at + 17);
    const double seconds = std::atof(json.c_str() + secondsAt + 17);
    EXPECT_LE(answers, 20 * (static_cast<int>(seconds) + 2)) << json;
}

// A raw peer in the lobby sends one chat message twice: the host keeps one line and acknowledges both.
TEST_F(NetPlay, AChatSentTwiceGivesOneLineAndTwoAcks) {
    if (!havePython()) GTEST_SKIP() << "python3 missing";
    const std::string hostPort = (root / "host.port").string(), result = (root / "raw.json").string();
    const pid_t host = spawn({peer(), "host", hostPort, (root / "host.log").string(), "10", "0"},
                             {"NET_PEER_LOBBY_SECONDS=4"});
    const pid_t raw = spawn(rawPeer({"chatter", hostPort, result}));
    ASSERT_GT(host, 0);
    ASSERT_GT(raw, 0);
    EXPECT_EQ(finish(raw, 60), 0);
    EXPECT_EQ(finish(host, 60), 2); // the raw peer never gets ready: the lobby runs out
    const std::string json = slurp(result);
    EXPECT_NE(json.find("\"joined\": true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"chat_acks\": [77, 77]"), std::string::npos) << json;
    const std::vector<std::string> chat = lines(root / "host.log.chat");
    EXPECT_EQ(std::count(chat.begin(), chat.end(), "raw hello"), 1) << slurp(root / "host.log.chat");
}

} // namespace
