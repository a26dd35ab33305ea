// The two-player network game: the player list, joining, sync points, the server-made frame history
// applied in lockstep on both machines, and the network clock. One global object, gNetGame; tests may make
// more (each owns its socket, clock and history). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/base/net_game_state.h"
#include "core/character/hero_controls.h"
#include "core/net/net_packets.h"
#include "support/socket/socket.h"

struct SNetPlayer {
    char name[kNetNameSize];
    int32_t heroType;
    int32_t gameSettings;
    SockAddr address; // where its packets come from; for the local entry, the address a peer reported
    int32_t lastHeard;
    float ping; // seconds, -1 unknown
    int32_t lastPingSent;
    int32_t lastPongTime;
    int32_t ackedSettingsId;
    int32_t lastSettingsSent;
    int32_t syncCode;
    int32_t lastStateSent;
    int32_t ready;
    int32_t simFrame;
    SHeroControls controls;
};

struct SSimFrame {
    int32_t frame;
    int32_t seed;
    float frameTime;
    SHeroControls controls[kNetMaxPlayers];
};

// A chat message waiting for the other players' acknowledgements.
struct SChatOut {
    int32_t created;
    int32_t id;
    uint8_t acked[kNetMaxPlayers];
    int32_t lastSent[kNetMaxPlayers];
    char text[kNetChatSize];
};

struct SChatHistory {
    SockAddr sender;
    int32_t id;
    char name[kNetNameSize];
    char text[kNetChatSize];
};

class CNetGame : public CNetGameState {
  public:
    enum : int { kIdle = 0, kLobby = 1, kSyncing = 2, kPlaying = 3 };
    static constexpr int kHistorySize = 512;
    static constexpr int kFramesPerCall = 5;
    static constexpr int kClockPerSecond = 65536;
    // A client hearing nothing from the server this long leaves as if the server had disconnected.
    static constexpr float kSilenceLimitSeconds = 30.0f;
    // Refusals, pongs and join answers sent to unknown senders per second at most.
    static constexpr int kUnknownAnswersPerSecond = 20;
    static constexpr int kReceiveRoundLimit = 256;

    // The program timer in ticks of 1/1179648 s; tests give their own.
    using TimerSource = uint32_t (*)();

    void init();
    void shutdown();
    bool hostGame();
    // Joins: sends requests every 0.2 s until the server answers, the player gives up (Esc) or the server
    // refuses; the refusal is shown in an error box.
    bool joinGame(const IpAddr& server);
    // The join's steps, for callers that drive the loop themselves: beginJoin opens the socket and lists
    // the server; pollJoin answers 1 joined, 0 still waiting, 2..4 the refusal code, -1 the server
    // disconnected us, -2 the socket failed.
    bool beginJoin(const IpAddr& server);
    int pollJoin();
    // 0 when a notice went unanswered (the local reset happens anyway), else 1.
    int disconnect(bool notify);
    // What the waits call between their rounds: a flip of the screen that pumps the window's messages,
    // false when the player pressed Esc; tests that step the clock themselves put their own here.
    bool (*pump)() = nullptr;
    bool pumpScreen();

    // The barrier at sync point `code` (1 the host started, 2 loaded, 3 and 4 before the main loop):
    // false when the player gave up with Esc. beginSync and pollSync are its steps (pollSync: true once
    // every machine has reached the code).
    bool syncPlayers(int code);
    void beginSync(int code);
    bool pollSync(int code);

    void processServerFrame();
    // Waits for the next server frame and applies it (leaving on silence as on the server's disconnect).
    void processClientFrame();
    // One non-waiting step of it: 1 a frame was applied, 0 not yet, -1 no longer in a game.
    int tryClientFrame();
    SHeroControls* getMyControls();

    void receivePackets();
    void processPacket(const uint8_t* data, int size, const SockAddr& from);
    void send(int index, const SNetPacket& packet);
    void sendTo(const SockAddr& to, const SNetPacket& packet);
    void sendDisconnect(const SockAddr& to, int answer);
    int addPlayer(const SockAddr& address, const char* name, int heroType, int gameSettings);
    void removePlayer(int index);
    // The player whose address this is, never the local entry; -1 none.
    int findPlayer(const SockAddr& address) const;
    SSimFrame* allocSimFrame(int frame);
    const SSimFrame* findSimFrame(int frame) const;
    int historyCount() const { return historySize; }
    void applySimFrameHistory(const SSimFrame& entry);
    void sendSimFrameAck();
    // The server's settings changed: a new id that the lobby sends until every client acknowledges it.
    void gameSettingsChanged();
    // Takes the server's settings: false (and nothing changes) for a mission name that is not a plain
    // relative name or a list without this machine in it.
    bool applyNewGameSettings(const SNetPacket& packet);
    // Chat: a message to one player or every one (-1), resent until acknowledged or 20 s old; the
    // history keeps the newest 400 lines.
    static constexpr int kChatOutSize = 50;
    static constexpr int kChatHistorySize = 400;
    void processChatOut(const char* text, int target);
    void resendChat();
    void addChatLine(const SockAddr& sender, int id, const char* name, const char* text);
    int chatOutCount() const { return pendingChatCount; }
    int chatLineCount() const { return chatLines; }
    const SChatHistory& chatLine(int index) const { return chatHistory[index]; }
    // Pings player `index` when its ping is unknown or `interval` seconds old; unanswered for 5 s, unknown.
    void updatePing(int index, float interval);
    // The server sends its settings to player `index`.
    void sendGameSettingsPacket(int index);
    // The lobby's resends: settings to clients that have not acknowledged them, the client's state.
    void resendLobbyState();
    // Client in the lobby: the local name, ready flag, hero kind and setting to the server, resent every
    // 0.2 s until the server's settings echo the name and ready flag.
    void sendMyStateChanged();
    bool resendState = false;

    // The lobby: until everyone is ready and the mission is loaded (true) or it is left (false). A pass
    // of it: 1 loaded and past sync point 2, -1 left, 0 go on; its screen; the local ready flag.
    bool lobby();
    // Its start: the local player not ready at sync code 1; the server's settings or the client's state
    // go out.
    void enterLobby();
    int lobbyPass();
    // Loads the mission the lobby agreed on and makes the heroes: the mission's own steps
    // (gLobbyMissionSteps) unless a test program puts its stand-in here. False when a step failed; the
    // lobby then clears every ready flag, so the mission starts again only once the players say they are
    // ready again.
    bool (*loadMission)(CNetGame& game) = nullptr;
    void drawLobby();
    void toggleReady();

    void advanceClock();
    float secondsSince(int32_t then) const;
    int32_t clock() const { return netClock; }

    int state = kIdle;
    char localName[kNetNameSize] = {};
    int playerCount = 0;
    SNetPlayer players[kNetMaxPlayers] = {};
    int serverIndex = -1;
    int myIndex = -1;
    char missionName[kNetMissionSize] = {};
    int nextFrameReady = 0;
    int randomSeed = 0;
    Socket socket;
    // A network game runs while the socket is open (from host or join to the disconnect).
    int isNetworkGame() const { return socket.isOpen() ? 1 : 0; }

    int joinResult = 0;
    int highestSyncCode = 0;
    int settingsId = 0;
    // The port to bind (7647; a joining machine finding it taken takes a free one) and the server's port.
    int localPort = kNetPort;
    int serverPort = kNetPort;
    TimerSource timer = nullptr;
    // Called with every frame as it is applied (the frame log of the test program).
    void (*frameApplied)(void* context, const SSimFrame& entry) = nullptr;
    void* frameAppliedContext = nullptr;
    // Datagrams dropped as malformed or from unknown senders (for tests and the log).
    int droppedDatagrams = 0;

  private:
    bool loadLobbyMission();
    void loadFailed();
    void restartSyncPoints();
    void serverLeft(const SockAddr& server);
    void ackAtOnce(); // the first frame request goes out at once
    bool openSocket(bool anyPortIfTaken);
    void resetLocal();
    bool answerUnknown();
    void refuse(const SockAddr& to) { sendDisconnect(to, 0); }
    void handleJoin(const SNetPacket& packet, const SockAddr& from, int index);
    void removeFramesBelow(int frame);
    void sendFrame(int index, const SSimFrame& entry);

    int32_t netClock = 1;
    uint32_t lastTimerReading = 0;
    int32_t lastSimFrameAckSent = 0;
    int32_t lastJoinRequest = 0;
    int32_t lastSyncSent = 0;
    int32_t answerWindowStart = 0;
    int answersInWindow = 0;
    void removeChatOut(int index);
    int chatIdCounter = 0;
    SChatOut pendingChat[kChatOutSize] = {};
    int pendingChatCount = 0;
    SChatHistory chatHistory[kChatHistorySize] = {};
    int chatLines = 0;
    SSimFrame history[kHistorySize] = {};
    int historySize = 0;
};

extern CNetGame gNetGame;

// The mission's steps for the lobby's load (the agreed mission read, one hero a player, the run prepared;
// on a failed step the mission is emptied and the answer is false), which the mission lends at start-up.
// Without a mission the lobby loads nothing and answers false.
extern bool (*gLobbyMissionSteps)(CNetGame& game);

// The local player's name: USERNAME, else COMPUTERNAME, else "MyComputer", cut at 19 characters.
void netLocalName(char* name);

// One line for an applied frame: frame, seed, frame time (hexadecimal float), both players' forward
// flags and a hash of both control records. Two machines in step write the same lines.
void writeSimFrameLine(std::FILE* out, const SSimFrame& entry);

// Headless runs (MORVALE_HEADLESS=1) with MORVALE_NET_FRAME_LOG naming a file write every frame the
// network game applies there, for the tests that compare two machines; otherwise nothing.
void openNetFrameLogFromEnvironment();
