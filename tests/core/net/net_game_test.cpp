/*
 * Runs a server and a client as two game objects in one thread, over real loopback UDP sockets and
 * a clock stepped by hand. Most tests join a pair, then call the two sides in turn, step the clock
 * and compare what each machine holds. When one side blocks in a wait, its pump moves the clock
 * and serves whichever game gPeer names, so gPeer is set around such calls and cleared after them;
 * left null, the other side stays silent. Time-outs and rates are therefore in simulated seconds,
 * while the large round limits only keep a lost datagram from hanging a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "core/net/net_game.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/font/font_test_support.h"
#include "tests/fixtures/toolkit_screen.h"

namespace {

// The program timer the network clocks read in these tests: stepped by hand.
uint32_t gTestTicks = 0;
uint32_t testTimer() {
    return gTestTicks;
}
void stepSeconds(float seconds) {
    // One second is 65536 x 18 = 1179648 ticks, so 0.01 s adds 11796 after truncation. The counter
    // wraps after about 3640 seconds; the tests measure spans as unsigned differences, which
    // survive one wrap.
    gTestTicks += static_cast<uint32_t>(seconds * 65536.0f * 18.0f);
}

// One simulation frame as a machine applied it. Equality is exact, floats included and the
// controls byte by byte, because lockstep allows no rounding difference between machines.
struct SLogLine {
    int frame, seed;
    float frameTime;
    SHeroControls controls[2];
    bool operator==(const SLogLine& o) const {
        return frame == o.frame && seed == o.seed && frameTime == o.frameTime &&
               std::memcmp(controls, o.controls, sizeof controls) == 0;
    }
};

// The context is the vector given as frameAppliedContext, which must outlive the game's use of the
// callback. The controls are copied, so later frames can't change a logged line.
void logFrame(void* context, const SSimFrame& entry) {
    SLogLine line{entry.frame, entry.seed, entry.frameTime, {entry.controls[0], entry.controls[1]}};
    static_cast<std::vector<SLogLine>*>(context)->push_back(line);
}

SockAddr loopbackOf(const Socket& socket) {
    SockAddr address;
    socket.getLocalAddress(address);
    address.addr.setOrDie(127, 0, 0, 1);
    return address;
}

// The other machine, served between the rounds of a wait (one thread plays both).
CNetGame* gPeer = nullptr;
// The clock moves here because nothing else steps it while a wait is running; without the step a
// time-out would never come.
bool testPump() {
    stepSeconds(0.01f);
    if (gPeer) gPeer->receivePackets();
    return true;
}

// The clock, pump and port are set before init(). Port 0 lets the system choose a free one, so
// several games can live in one process.
std::unique_ptr<CNetGame> makeGame(const char* name) {
    auto game = std::make_unique<CNetGame>();
    game->timer = testTimer;
    game->pump = testPump;
    game->localPort = 0;
    game->init();
    std::strcpy(game->localName, name);
    return game;
}

// A server and a joined client on loopback, past the lobby's settings exchange; their status lines and
// boxes go to a headless toolkit screen.
struct SPair {
    // Declared first, so the screen exists before either game and is destroyed after both.
    CToolkitScreen screen;
    std::unique_ptr<CNetGame> server = makeGame("Host");
    std::unique_ptr<CNetGame> client = makeGame("Guest");

    bool join() {
        if (!server->hostGame()) return false;
        // The system chose the server's port, so the client has to be told it before it starts
        // joining.
        client->serverPort = loopbackOf(server->socket).port;
        IpAddr loopback;
        loopback.setOrDie(127, 0, 0, 1);
        if (!client->beginJoin(loopback)) return false;
        // Each round adds 50 ms so that timed resends can fall due, and the limit turns a join
        // that never completes into a plain failure.
        for (int round = 0; round < 100000; ++round) {
            stepSeconds(0.05f);
            client->pollJoin();
            server->receivePackets();
            // Acceptance alone isn't enough: the client must hold the server's current settings
            // and both players, and the server must have received the acknowledgement. Otherwise a
            // test would start with the exchange half done.
            if (client->joinResult == 1 && client->settingsId == server->settingsId &&
                client->playerCount == 2 && server->players[1].ackedSettingsId == server->settingsId)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(NetGame, JoinGivesBothMachinesTheSameList) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    const CNetGame& server = *pair.server;
    const CNetGame& client = *pair.client;
    EXPECT_EQ(server.playerCount, 2);
    EXPECT_EQ(server.myIndex, 0);
    EXPECT_EQ(client.myIndex, 1);
    EXPECT_EQ(client.serverIndex, 0);
    EXPECT_STREQ(client.players[0].name, "Host");
    EXPECT_STREQ(server.players[1].name, "Guest");
    // Each learned how the other sees it.
    EXPECT_EQ(client.players[1].address, loopbackOf(pair.client->socket));
    EXPECT_EQ(server.players[0].address, loopbackOf(pair.server->socket));
}

TEST(NetGame, EachMachineJoinsWithItsGameObjectsHeroKindAndAimSetting) {
    const int savedType = gGame.heroType, savedAim = gGame.aimMode;
    // Both machines share the one gGame, so both players must show the same values. They are set
    // before the join because the join carries them across.
    gGame.heroType = 3;
    gGame.aimMode = 2;
    SPair pair;
    const bool joined = pair.join();
    // Put back before the assertion, which leaves the test at once when it fails.
    gGame.heroType = savedType;
    gGame.aimMode = savedAim;
    ASSERT_TRUE(joined);
    for (const CNetGame* game : {pair.server.get(), pair.client.get()})
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(game->players[i].heroType, 3) << i;
            EXPECT_EQ(game->players[i].gameSettings, 2) << i;
        }
}

TEST(NetGame, LockstepFramesAreIdenticalAndTheClientsInputArrivesARoundTripLater) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    CNetGame& client = *pair.client;
    std::vector<SLogLine> serverLog, clientLog;
    server.frameApplied = client.frameApplied = logFrame;
    server.frameAppliedContext = &serverLog;
    client.frameAppliedContext = &clientLog;
    // Play is entered directly, without the lobby or the sync points.
    server.state = client.state = CNetGame::kPlaying;
    for (int frame = 0; frame < 300; ++frame) {
        // The client walks from frame 10 on, which marks when its input first reaches the
        // simulation. The server's turn changes every seventh frame, so its own controls vary in
        // the logs too.
        client.getMyControls()->forward = frame >= 10 ? 1 : 0;
        server.getMyControls()->turn = frame % 7 == 0 ? 0.25f : 0.0f;
        server.processServerFrame();
        int applied = 0;
        // A result of 0 means the client has no frame to apply yet. The clock then moves 10 ms and
        // the server runs again, which is how its log can become longer than the client's. A
        // disconnect, -1, also ends the loop and fails the assertion.
        for (int round = 0; round < 100000 && applied == 0; ++round) {
            applied = client.tryClientFrame();
            if (applied == 0) stepSeconds(0.01f), server.processServerFrame();
        }
        ASSERT_EQ(applied, 1) << frame;
        stepSeconds(1.0f / 30.0f);
    }
    ASSERT_GE(clientLog.size(), 300u);
    ASSERT_GE(serverLog.size(), clientLog.size());
    // Compares the shared beginning of the logs and checks that the client's frames run 0, 1, 2
    // and so on without gaps or repeats.
    for (size_t i = 0; i < clientLog.size(); ++i) {
        ASSERT_EQ(clientLog[i], serverLog[i]) << i;
        EXPECT_EQ(clientLog[i].frame, static_cast<int>(i));
    }
    // Slot 1 is the client. Its input has to travel to the server first, so the walk can't show as
    // early as frame 10; the upper bound of 40 limits the delay.
    size_t firstWalk = 0;
    while (firstWalk < serverLog.size() && !serverLog[firstWalk].controls[1].forward)
        ++firstWalk;
    EXPECT_GT(firstWalk, 10u);
    EXPECT_LT(firstWalk, 40u);
    EXPECT_LE(server.historyCount(), CNetGame::kHistorySize);

    // Disconnect with notice: told until it answers, the server drops the client and goes on alone.
    gPeer = &server;
    // The client blocks here until it is answered, and the server can answer only because the pump
    // serves it through gPeer.
    EXPECT_EQ(client.disconnect(true), 1);
    gPeer = nullptr;
    EXPECT_EQ(client.mode, CNetGame::kModeNone);
    EXPECT_EQ(client.isNetworkGame(), 0) << "the game that follows is a single-player one";
    EXPECT_EQ(server.playerCount, 1);
    EXPECT_EQ(server.isNetworkGame(), 1) << "the server goes on hosting";
}

// A notice nobody answers is given up after 3 s (client) or 5 s (server) with a message; the local reset
// happens anyway.
TEST(NetGame, UnansweredNoticesAreGivenUp) {
    for (bool fromServer : {false, true}) {
        SPair pair;
        ASSERT_TRUE(pair.join());
        // gPeer stays null here, so the notice reaches a machine that never reads it.
        CNetGame& leaving = fromServer ? *pair.server : *pair.client;
        const uint32_t before = gTestTicks;
        EXPECT_EQ(leaving.disconnect(true), 0);
        const float waited = static_cast<float>(gTestTicks - before) / (65536.0f * 18.0f);
        // The tolerance covers the pump's 10 ms steps, as the wait can end only on one of them.
        EXPECT_NEAR(waited, fromServer ? 5.0f : 3.0f, 0.05f);
        EXPECT_EQ(leaving.mode, CNetGame::kModeNone);
        EXPECT_EQ(leaving.isNetworkGame(), 0);
        const std::vector<SToolkitDialogRecord>& log = toolkitDialogLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().text, fromServer ? "Couldn't connect to all clients to disconnect."
                                              : "Couldn't contact server to disconnect.");
    }
}

TEST(NetGame, ThirdJoinRefusedAndMalformedDatagramsChangeNothing) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    Socket intruder;
    // Non-blocking, so the polling loop below can alternate between serving the server and looking
    // for the answer.
    ASSERT_TRUE(intruder.openUDP() && intruder.setBlocking(false) && intruder.bind(0));
    const SockAddr serverAddress = loopbackOf(server.socket);
    SNetPacket join;
    join.type = PJoinRequest;
    join.address = serverAddress;
    std::strcpy(join.name, "Third");
    uint8_t bytes[kNetBufferSize];
    const int size = encodeNetPacket(join, bytes);
    ASSERT_EQ(intruder.send(bytes, size, &serverAddress), size);
    uint8_t answer[kNetBufferSize];
    SockAddr from;
    int received = 0;
    for (int round = 0; round < 100000 && received == 0; ++round) {
        server.receivePackets();
        received = intruder.receive(answer, sizeof answer, &from);
    }
    ASSERT_EQ(received, 5);
    EXPECT_EQ(answer[0], PJoinRefused);
    EXPECT_EQ(answer[1], 3);
    EXPECT_EQ(server.playerCount, 2);

    // Malformed datagrams from the joined client's own address are dropped and counted.
    const SockAddr clientAddress = server.players[1].address;
    const int before = server.droppedDatagrams;
    const std::vector<std::vector<uint8_t>> bad = {
        {0}, {14, 0, 0, 0, 0}, {17, 0, 0, 0, 0}, {PSimFrameAck, 1, 0, 0}, {PPing, 0, 0, 0, 0, 0},
    };
    ::testing::internal::CaptureStderr();
    // Passed in directly with the joined player's address, so they are dropped for their contents
    // and not for an unknown sender.
    for (const auto& datagram : bad)
        server.processPacket(datagram.data(), static_cast<int>(datagram.size()), clientAddress);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.droppedDatagrams - before, 5);
    // One log line each.
    const std::string line = "[debug] network: dropped a datagram";
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++lines;
        // Each message must begin a line, so two messages run together would fail even though the
        // count is right.
        EXPECT_TRUE(at == 0 || log[at - 1] == '\n') << log;
    }
    EXPECT_EQ(lines, 5u) << log;
    EXPECT_TRUE(!log.empty() && log.back() == '\n') << log;
    EXPECT_EQ(server.playerCount, 2);

    // A join outside the lobby is refused and changes nothing.
    server.state = CNetGame::kPlaying;
    // Sends the same join datagram as before, now from the intruder's loopback address.
    server.processPacket(bytes, size, loopbackOf(intruder));
    EXPECT_EQ(server.playerCount, 2);
}

TEST(NetGame, ClientLeavesAfterThirtySecondsOfSilence) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& client = *pair.client;
    client.state = CNetGame::kPlaying;
    pair.server->state = CNetGame::kPlaying;
    int result = 0;
    int seconds = 0;
    // The server is never served, so the client hears nothing. The counter equals the number of
    // one-second steps taken, so 30 means the 30th step ended the game; 40 only bounds the loop.
    for (; seconds < 40 && result == 0; ++seconds) {
        stepSeconds(1.0f);
        result = client.tryClientFrame();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(seconds, 30);
    EXPECT_EQ(client.mode, CNetGame::kModeNone);
    EXPECT_EQ(client.isNetworkGame(), 0);
    // The message is left in the chat, where the player can still read it after the reset.
    ASSERT_EQ(client.chatLineCount(), 1);
    EXPECT_STREQ(client.chatLine(0).text, "You have been disconnected from the game");
}

TEST(NetGame, RemovingTheFirstPlayerMovesTheSecondDown) {
    auto game = makeGame("Me");
    SockAddr a, b;
    a.addr.setOrDie(10, 0, 0, 1);
    b.addr.setOrDie(10, 0, 0, 2);
    // The server takes slot 0 and this machine slot 1, so removing slot 0 must shift both the
    // player's entry and myIndex. The server's own index has nothing left to point to and becomes
    // -1.
    game->serverIndex = game->addPlayer(a, "Server", 0, 0);
    game->myIndex = game->addPlayer(b, "Me", 1, 0);
    game->removePlayer(0);
    EXPECT_EQ(game->playerCount, 1);
    EXPECT_EQ(game->myIndex, 0);
    EXPECT_EQ(game->serverIndex, -1);
    EXPECT_STREQ(game->players[0].name, "Me");
}

namespace {
// The types of the datagrams waiting on a socket, drained.
std::vector<int> drainTypes(Socket& socket) {
    // Also used just to throw away earlier traffic, so that later counts start from nothing.
    std::vector<int> types;
    uint8_t buffer[kNetBufferSize];
    SockAddr from;
    for (int round = 0; round < 100000; ++round) {
        const int size = socket.receive(buffer, sizeof buffer, &from);
        if (size > 0) types.push_back(buffer[0]);
        // An empty read ends the loop only after more than 1000 rounds, which gives datagrams
        // still on their way time to arrive.
        if (size == 0 && round > 1000) break;
    }
    return types;
}
} // namespace

TEST(NetChat, ResentEveryFourSecondsAtAOneSecondPingAndDroppedAtTwenty) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    // Set by hand because the resend interval depends on the ping.
    server.players[1].ping = 1.0f;
    drainTypes(pair.client->socket);
    server.processChatOut("hello", -1);
    ASSERT_EQ(server.chatOutCount(), 1);
    std::vector<float> sendTimes;
    // Covers 0 to 21 seconds in quarter steps, just past the 20-second limit. The client's socket
    // is drained but never processed, so no acknowledgement goes back.
    for (int quarter = 0; quarter <= 84; ++quarter) {
        server.receivePackets();
        for (int type : drainTypes(pair.client->socket))
            if (type == PChat) sendTimes.push_back(quarter * 0.25f);
        stepSeconds(0.25f);
    }
    // A resend needs more than 4 seconds, so on the quarter grid it comes every 4.25: at 0, 4.25,
    // 8.5, 12.75 and 17. The next would be at 21.25, after the message has been dropped.
    ASSERT_EQ(sendTimes.size(), 5u);
    for (size_t i = 1; i < sendTimes.size(); ++i) {
        EXPECT_GT(sendTimes[i] - sendTimes[i - 1], 4.0f);
        EXPECT_LE(sendTimes[i] - sendTimes[i - 1], 4.25f);
    }
    EXPECT_EQ(server.chatOutCount(), 0);
    // Giving up on delivery leaves the sender's own line in its chat.
    EXPECT_EQ(server.chatLineCount(), 1);
}

TEST(NetChat, TwiceSentChatGivesOneLineAndTwoAcksAndTheHistoryKeepsFourHundred) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& client = *pair.client;
    drainTypes(pair.server->socket);
    SNetPacket chat;
    chat.type = PChat;
    // The sender's address and this number identify a message, so the second copy is recognised as
    // a repeat.
    chat.value = 7;
    std::strcpy(chat.text, "twice");
    uint8_t bytes[kNetBufferSize];
    const int size = encodeNetPacket(chat, bytes);
    const SockAddr serverAddress = client.players[client.serverIndex].address;
    client.processPacket(bytes, size, serverAddress);
    client.processPacket(bytes, size, serverAddress);
    EXPECT_EQ(client.chatLineCount(), 1);
    // The packet carries no name here; the client finds it from the sender's address in its player
    // list.
    EXPECT_STREQ(client.chatLine(0).name, "Host");
    int acks = 0;
    for (int type : drainTypes(pair.server->socket))
        acks += type == PChatAck;
    // A repeat is acknowledged too: it may mean that the first acknowledgement was lost, and the
    // sender would otherwise keep resending.
    EXPECT_EQ(acks, 2);

    // The numbers 101 to 500 are all new, so none is taken for a repeat. Together with the earlier
    // message that makes 401 lines, one too many, and the oldest goes.
    for (int i = 1; i <= 400; ++i)
        client.addChatLine(serverAddress, 100 + i, "Host", ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(client.chatLineCount(), 400);
    EXPECT_STREQ(client.chatLine(0).text, "line 1");
    EXPECT_STREQ(client.chatLine(399).text, "line 400");
}

TEST(NetPing, UnansweredForFiveSecondsBecomesUnknown) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    // An answered ping: the client's pong gives the round trip.
    server.updatePing(1, 2.0f);
    // The only clock step between ping and pong; the rounds below leave the clock alone, so the
    // measured trip is this 0.125 s however many rounds delivery takes.
    stepSeconds(0.125f);
    for (int round = 0; round < 100000 && server.players[1].ping < 0.0f; ++round) {
        pair.client->receivePackets();
        server.receivePackets();
    }
    EXPECT_NEAR(server.players[1].ping, 0.125f, 0.01f);
    // Then the client goes silent.
    for (int second = 0; second < 7; ++second) {
        stepSeconds(1.0f);
        server.updatePing(1, 2.0f);
    }
    EXPECT_EQ(server.players[1].ping, -1.0f);
}

TEST(NetSync, BothMachinesPassEachSyncPointAndAGameNotNetworkedPassesAtOnce) {
    auto alone = makeGame("Alone");
    // No game was hosted or joined, so there is nobody to wait for.
    EXPECT_TRUE(alone->syncPlayers(1));

    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    CNetGame& client = *pair.client;
    // The host starts the mission: its sync 1 moves the client out of the lobby.
    for (int code = 1; code <= 4; ++code) {
        server.beginSync(code);
        // For code 1 the client doesn't start by itself: it is still in the lobby and has to learn
        // of the sync from the server.
        if (code > 1) client.beginSync(code);
        bool serverDone = false, clientDone = false;
        for (int round = 0; round < 100000 && !(serverDone && clientDone); ++round) {
            stepSeconds(0.05f);
            serverDone = server.pollSync(code);
            if (client.state == CNetGame::kLobby) client.receivePackets(); // the lobby's pass
            // The client polls only once it has left the lobby, so for code 1 its first rounds
            // just receive packets.
            clientDone = client.state == CNetGame::kSyncing && client.pollSync(code);
            if (code == 1 && client.state == CNetGame::kSyncing) client.beginSync(1);
        }
        EXPECT_TRUE(serverDone && clientDone) << code;
        EXPECT_EQ(server.players[1].syncCode, code);
    }
}

// Toggling ready on the client reaches the server within the 0.2 s resend, and the client stops
// resending once the server's settings echo its flag.
TEST(NetLobby, ReadyOnTheClientReachesTheServerAndStopsOnceEchoed) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    CNetGame& client = *pair.client;
    client.toggleReady();
    EXPECT_TRUE(client.resendState);
    int rounds = 0;
    // In one round the server takes in the flag and sends its settings, and the client can then
    // read the echo. Both conditions must hold, since the flag may arrive before its echo.
    for (; rounds < 40 && (client.resendState || !server.players[1].ready); ++rounds) {
        stepSeconds(0.05f);
        server.receivePackets();
        server.resendLobbyState();
        client.receivePackets();
        client.resendLobbyState();
    }
    EXPECT_EQ(server.players[1].ready, 1);
    EXPECT_FALSE(client.resendState);
    // Five rounds are 0.25 s: the 0.2 s resend and one round more.
    EXPECT_LE(rounds, 5);
    EXPECT_EQ(client.players[client.myIndex].ready, 1);
    // A lone ready server, or a ready pair whose client has not taken the latest settings, does not start.
    server.toggleReady();
    EXPECT_EQ(server.lobbyPass(), 0);
    EXPECT_EQ(server.state, CNetGame::kLobby);
    EXPECT_LT(server.players[1].ackedSettingsId, server.settingsId);
}

// A mission that fails to load on both machines is not loaded again and again: the failure clears every
// ready flag, and the next try waits until both players are ready again.
TEST(NetLobby, AFailedLoadClearsEveryReadyFlagAndWaitsForTheNextReady) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    CNetGame& client = *pair.client;
    // Static so that the lambdas can count without capturing anything, and set to zero because
    // statics keep their values between runs of the test.
    static int loads[2];
    loads[0] = loads[1] = 0;
    // Counts the call and returns false, as a count above zero is never less than zero: every load
    // fails.
    server.loadMission = [](CNetGame&) { return ++loads[0] < 0; };
    client.loadMission = [](CNetGame&) { return ++loads[1] < 0; };
    server.enterLobby();
    client.enterLobby();
    // Either side can block inside lobbyPass(), so gPeer is switched before each call to name the
    // other one. It is cleared at the end so that later waits serve nobody by accident.
    auto passes = [&](int count) {
        for (int round = 0; round < count; ++round) {
            stepSeconds(0.05f);
            gPeer = &client; // the server's sync wait serves the client
            server.lobbyPass();
            gPeer = &server;
            client.lobbyPass();
        }
        gPeer = nullptr;
    };
    server.toggleReady();
    client.toggleReady();
    // 200 rounds are at least ten simulated seconds, long enough for a repeated load to show up in
    // the counts.
    passes(200);
    EXPECT_EQ(loads[0], 1);
    EXPECT_EQ(loads[1], 1);
    for (const CNetGame* game : {&server, &client}) {
        EXPECT_EQ(game->state, CNetGame::kLobby);
        for (int i = 0; i < game->playerCount; ++i)
            EXPECT_EQ(game->players[i].ready, 0) << (game == &server ? "server " : "client ") << i;
    }
    // Both ready again: one more try on each machine.
    server.toggleReady();
    client.toggleReady();
    passes(200);
    EXPECT_EQ(loads[0], 2);
    EXPECT_EQ(loads[1], 2);
}

// The lobby screen: the settings line, the headings, a line and one row per player, drawn with the
// built-in font at their places.
TEST(NetLobby, TheScreenShowsBothRows) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    std::strcpy(server.missionName, "AWAKENING.msn");
    // 12.5 ms, which the row shows as 12ms.
    server.players[1].ping = 0.0125f;
    auto pixels = [](const CFontFrame& frame) {
        std::vector<uint32_t> all;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                all.push_back(frame.at(x, y));
        return all;
    };
    std::vector<uint32_t> drawn;
    {
        // The drawing calls take no frame, so they go to the one currently alive. The block ends
        // this frame before the expected one is made.
        CFontFrame frame(640, 480, 8, 7);
        server.drawLobby();
        drawn = pixels(frame);
    }
    CFontFrame expected(640, 480, 8);
    gColor = 255;
    struct Text {
        int x, y;
        const char* text;
    };
    // Both machines list the server by the address the client knows it at; "(Local)" stands only for an
    // entry still at the any-address.
    char settings[40], acked[2][8], hostAddress[24] = "(Local)";
    // Follows the address the server holds for itself, so the expected text fits either case.
    if (!(server.players[0].address.addr == gAnyAddr)) server.players[0].address.addr.toString(hostAddress);
    std::snprintf(settings, sizeof settings, "MyGameSettigsId: %d", server.settingsId);
    for (int i = 0; i < 2; ++i)
        std::snprintf(acked[i], sizeof acked[i], "%d", server.players[i].ackedSettingsId);
    // Lines of text stand 11 pixels apart. The last column holds the settings id each player has
    // acknowledged, not the gameSettings field.
    const Text texts[] = {{0, 11, "Mission: AWAKENING.msn"},
                          {400, 11, settings},
                          {0, 33, "Player"},
                          {100, 33, "IP"},
                          {200, 33, "Ping"},
                          {300, 33, "Ready"},
                          {400, 33, "heroType"},
                          {500, 33, "gameSettings"},
                          {0, 55, "Host"},
                          {100, 55, hostAddress},
                          {200, 55, "(Local)"},
                          {300, 55, "Not ready"},
                          {400, 55, "0"},
                          {500, 55, acked[0]},
                          {0, 66, "Guest"},
                          {100, 66, "127.0.0.1"},
                          {200, 66, "12ms"},
                          {300, 66, "Not ready"},
                          {400, 66, "0"},
                          {500, 66, acked[1]}};
    for (const Text& t : texts)
        drawStringAt2D(t.x, t.y, t.text);
    // The rule between the headings at 33 and the first row at 55.
    hLine(0, 49, 639);
    const std::vector<uint32_t> want = pixels(expected);
    int differing = 0;
    // Every pixel is compared, so stray drawing fails the test as well as missing text.
    for (size_t i = 0; i < want.size(); ++i)
        differing += drawn[i] != want[i];
    EXPECT_EQ(differing, 0);
}

// 100,000 datagrams from a stranger: the server answers at most its 20 a second (the clock stepping a
// tenth of a second per thousand), each receive round takes a bounded number, and play goes on.
TEST(NetGame, AFloodFromAStrangerIsAnsweredAtABoundedRate) {
    SPair pair;
    ASSERT_TRUE(pair.join());
    CNetGame& server = *pair.server;
    Socket stranger;
    ASSERT_TRUE(stranger.openUDP() && stranger.setBlocking(false) && stranger.bind(0));
    const SockAddr to = loopbackOf(server.socket);
    SNetPacket ping;
    ping.type = PPing;
    uint8_t datagram[kNetBufferSize];
    const int size = encodeNetPacket(ping, datagram);
    int answers = 0;
    uint8_t buffer[kNetBufferSize];
    auto drain = [&] {
        // Empties the stranger's socket often, so that answers are counted and not lost to a full
        // buffer.
        while (stranger.receive(buffer, sizeof buffer) > 0)
            ++answers;
    };
    const uint32_t start = gTestTicks;
    for (int sent = 0; sent < 100000; ++sent) {
        stranger.send(datagram, size, &to);
        // The server gets a turn after every 100 datagrams, while the flood is still going on.
        if (sent % 100 == 99) {
            server.receivePackets();
            drain();
        }
        if (sent % 1000 == 999) stepSeconds(0.1f);
    }
    // Works through what is still queued. The clock stands still here, so these rounds earn no
    // further answers.
    for (int round = 0; round < 2000; ++round)
        server.receivePackets();
    drain();
    const float seconds = static_cast<float>(gTestTicks - start) / (65536.0f * 18.0f);
    EXPECT_GT(answers, 0);
    // 100 steps of 0.1 s make about 10 seconds, so at 20 a second the bound is about 220. The
    // added second allows for the answers available at the start.
    EXPECT_LE(answers, static_cast<int>((seconds + 1) * CNetGame::kUnknownAnswersPerSecond));
    // The flood must neither add the stranger nor push out the joined client.
    EXPECT_EQ(server.playerCount, 2);
    EXPECT_EQ(server.mode, CNetGame::kModeServer);
}
