// One machine of a two-machine network game, for the two-process tests: it hosts or joins on loopback,
// meets the other machine in the lobby (ready once both are there), then plays frames of a stand-in
// simulation in lockstep and logs each frame it applies: frame, seed, frame time, both players' forward
// flags and a hash of both control records. Its own control record walks (forward) from a given frame.
//
//   net_peer host <port file> <log file> <frames> <walk from>
//   net_peer join <port file> <log file> <frames> <walk from> [server port file]
//
// With NET_PEER_FULL naming a file, the host writes it once two players are in its lobby.
//
// The host writes the port it took into the port file; the joiner reads it there (or from the server
// port file, when a relay stands between). Exit 0 when the game ran its frames and ended with the host's
// notice (or, for the client, when the server fell silent); 2 when the lobby or the join failed; 3 when
// the client was left without the notice. The client writes its chat lines into "<log file>.chat".
#include "core/base/crt_rand.h"
#include "core/game/game_loop.h"
#include "core/net/net_game.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point gStart = Clock::now();

// The network clock runs on real time (the toolkit screen stands the program's clock still).
uint32_t realTimer() {
    const double seconds = std::chrono::duration<double>(Clock::now() - gStart).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 65536.0 * 18.0));
}

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int gLoggedFrames = 0; // frames past the game's end are not logged

void logFrame(void* context, const SSimFrame& entry) {
    if (entry.frame < gLoggedFrames) writeSimFrameLine(static_cast<FILE*>(context), entry);
}

int readPort(const std::string& file) {
    for (const Clock::time_point start = Clock::now(); since(start) < 20;) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The chat lines into "<log file>.chat": what a peer was told, and what the other side said.
void writeChat(const CNetGame& game, const char* logFile) {
    if (FILE* chat = std::fopen((std::string(logFile) + ".chat").c_str(), "w")) {
        for (int i = 0; i < game.chatLineCount(); ++i)
            std::fprintf(chat, "%s\n", game.chatLine(i).text);
        std::fclose(chat);
    }
}

bool stubMission(CNetGame&) {
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(
            stderr,
            "usage: net_peer host|join <port file> <log file> <frames> <walk from> [server port file]\n");
        return 64;
    }
    const bool host = std::strcmp(argv[1], "host") == 0;
    // The toolkit screen works in a scratch folder of its own: the files are named from here.
    const std::string portFile = std::filesystem::absolute(argv[2]).string();
    const std::string serverPortFile = argc > 6 ? std::filesystem::absolute(argv[6]).string() : portFile;
    const int frames = std::atoi(argv[4]);
    const int walkFrom = std::atoi(argv[5]);
    gLoggedFrames = frames;
    FILE* log = std::fopen(argv[3], "w");
    if (!log) return 64;

    // Its files go beside the log, in the caller's folder: a peer the test kills leaves nothing elsewhere.
    const std::filesystem::path screenRoot =
        std::filesystem::absolute(argv[3]).parent_path() / (host ? "host-screen" : "join-screen");
    std::error_code made;
    std::filesystem::create_directories(screenRoot, made);
    std::filesystem::current_path(screenRoot, made);
    if (made) return 64;
    CToolkitScreen screen(8, screenRoot.string());
    setToolkitPresentHook(nullptr);
    CNetGame& game = gNetGame;
    game.timer = realTimer;
    game.localPort = 0;
    game.loadMission = stubMission;
    game.frameApplied = logFrame;
    game.frameAppliedContext = log;
    game.init();
    std::snprintf(game.localName, sizeof game.localName, "%s", host ? "Host" : "Guest");

    if (host) {
        if (!game.hostGame()) return 2;
        SockAddr bound;
        game.socket.getLocalAddress(bound);
        std::ofstream(portFile) << bound.port << "\n";
    } else {
        game.serverPort = readPort(serverPortFile);
        IpAddr loopback;
        loopback.setOrDie(127, 0, 0, 1);
        if (game.serverPort == 0 || !game.joinGame(loopback)) return 2;
    }

    // The lobby: ready once both are there (and, when NET_PEER_HOLD names a file, once that file exists);
    // the mission starts when both are. NET_PEER_LOBBY_SECONDS bounds the wait (30 s).
    const char* hold = std::getenv("NET_PEER_HOLD");
    const char* full = std::getenv("NET_PEER_FULL");
    bool announced = false;
    const char* lobbyLimit = std::getenv("NET_PEER_LOBBY_SECONDS");
    const double lobbySeconds = lobbyLimit ? std::atof(lobbyLimit) : 30.0;
    game.enterLobby();
    int passes = 0;
    bool started = false;
    for (const Clock::time_point start = Clock::now();
         since(start) < lobbySeconds && game.mode != CNetGame::kModeNone;) {
        game.drawLobby();
        const int pass = game.lobbyPass();
        if (pass == 1) {
            started = true;
            break;
        }
        if (pass < 0) break;
        if (host && game.playerCount == 2 && full && !announced) {
            std::ofstream(full) << "2\n";
            announced = true;
        }
        const bool held = hold && !std::filesystem::exists(hold);
        if (game.playerCount == 2 && !held && !game.players[game.myIndex].ready && ++passes > 20)
            game.toggleReady();
        for (int i = 0; i < game.playerCount; ++i)
            game.updatePing(i, 2.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!started || !game.syncPlayers(3) || !game.syncPlayers(4)) {
        writeChat(game, argv[3]);
        return 2;
    }
    game.state = CNetGame::kPlaying;

    // The frames: the host paces them at 60 a second; the client applies each as it comes.
    gFrameTicks = 4096;
    for (int frame = 0; frame < frames && game.mode != CNetGame::kModeNone; ++frame) {
        game.getMyControls()->forward = frame >= walkFrom ? 1 : 0;
        if (host) {
            game.processServerFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        } else {
            game.processClientFrame();
        }
    }
    std::fflush(log);
    if (host) {
        // Until the client has taken every frame, then the notice.
        for (const Clock::time_point start = Clock::now();
             since(start) < 30 && game.playerCount == 2 &&
             game.players[1 - game.myIndex].simFrame < frames;) {
            game.receivePackets();
            game.processServerFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int answered = game.disconnect(true);
        std::fclose(log);
        writeChat(game, argv[3]);
        if (!answered) std::fprintf(stderr, "net_peer: the client did not answer the notice\n");
        return 0;
    }
    // Until the host's notice; the acknowledgement of the last frame goes again now and then, as a lost
    // one would keep the host waiting for it.
    for (const Clock::time_point start = Clock::now();
         since(start) < 30 && game.mode != CNetGame::kModeNone;) {
        game.receivePackets();
        if (game.mode != CNetGame::kModeNone) game.sendSimFrameAck();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fclose(log);
    writeChat(game, argv[3]);
    if (game.mode != CNetGame::kModeNone)
        std::fprintf(stderr, "net_peer: no notice from the host; %d frames taken\n",
                     game.players[game.myIndex].simFrame);
    return game.mode == CNetGame::kModeNone ? 0 : 3;
}
