/*
 * Runs a networked game in lockstep over UDP, from lobby to play. The server turns the players'
 * latest controls, a random seed and a frame time into numbered frames; a client applies them
 * strictly in order and acknowledges with the number it needs next and its own controls. Datagrams
 * can be lost, repeated or reordered, so requests are resent on timers and receivers compare ids,
 * codes or frame numbers. receivePackets drives this: it advances the clock, dispatches what
 * arrived and sends overdue lobby and chat packets, so each waiting loop must keep calling it. It
 * can also end the game, so mode and the player indexes need checking again afterwards.
 */
#include "core/net/net_game.h"

#include "core/actor/mission_actors.h"
#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "platform/system.h"
#include "engine/toolkit/edittool.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/timer.h"
#include "wincore/window.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CNetGame gNetGame;
// The layers below the flow read the network game's mode, and whether one runs, from here on.
[[maybe_unused]] static const bool gNetGameStateLent = (gNetGameState = &gNetGame, true);
bool (*gLobbyMissionSteps)(CNetGame& game) = nullptr;

namespace {

constexpr int32_t kMaxAdvance = 0x20000; // 2 s per clock advance at most
constexpr float kJoinRequestInterval = 0.2f;
// Paces both the server's sync resends and a waiting client's repeated frame acknowledgements.
constexpr float kAckInterval = 0.1f;
constexpr float kLobbyResendInterval = 0.2f;

// Cuts the text to fit and always terminates it, so a long name from a packet can't overrun its
// field.
void copyName(char* destination, const char* source, int size) {
    std::snprintf(destination, static_cast<size_t>(size), "%s", source);
}

void logDropped(const SockAddr& from, const char* why) {
    char address[24], line[160];
    from.toString(address);
    std::snprintf(line, sizeof line, "network: dropped a datagram from %s: %s\n", address, why);
    platform::debugOutput(line);
}

// Clock values wrap after about nine hours: differences and offsets are taken modulo 2^32.
int32_t clockMinus(int32_t later, int32_t earlier) {
    // Subtracting as unsigned and reading the result as signed works across the wrap: from
    // 2147483647 to -2147483648 is 1 unit, not a huge negative step.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
int32_t clockPlus(int32_t clock, int32_t units) {
    return static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(units));
}

// One flip of the screen, which pumps the window's messages; false when the player pressed Esc.
// False once the player gives up (Esc) or the window is closed.
bool flipAndPump() {
    flipScreen();
    return !gKeyState->wasPressed(1) && !gQuitRequested;
}

} // namespace

void netLocalName(char* name) {
    std::string text = platform::userName();
    if (text.empty()) text = platform::computerName();
    if (text.empty()) text = "MyComputer";
    copyName(name, text.c_str(), kNetNameSize);
}

// One clock unit is 18 timer ticks. Only whole units are taken from the reading and the remainder
// waits for the next call: 100 ticks give 5 units, advance the reading by 90 and leave 10. Without
// that, frequent calls would lose time. After a long stall the excess over 2 s is dropped, and
// unsigned subtraction copes with a wrapping timer.
void CNetGame::advanceClock() {
    const uint32_t now = timer ? timer() : readTimer();
    const uint32_t elapsed = now - lastTimerReading;
    int64_t units = elapsed / 18u;
    if (units > kMaxAdvance) {
        units = kMaxAdvance;
        lastTimerReading = now;
    } else {
        lastTimerReading += static_cast<uint32_t>(units) * 18u;
    }
    netClock = clockPlus(netClock, static_cast<int32_t>(units));
}

float CNetGame::secondsSince(int32_t then) const {
    const float seconds = static_cast<float>(clockMinus(netClock, then)) / kClockPerSecond;
    // The result is held between 0 and 30 s. A time stamp set 30 s or more into the past therefore
    // simply means "due now", and a timeout above 30 could never be reached.
    return seconds < 0.0f ? 0.0f : seconds > 30.0f ? 30.0f : seconds;
}

void CNetGame::init() {
    std::remove("netlog.txt");
    // The baseline must be taken before the first advanceClock, or the clock would start by
    // counting from an unrelated reading.
    lastTimerReading = timer ? timer() : readTimer();
    netClock = 1;
    startWinsock();
    netLocalName(localName);
    disconnect(false);
}

void CNetGame::shutdown() {
    disconnect(false);
}

// Forgets the game but does not touch the socket; disconnect closes it afterwards, and openSocket
// has already closed it when it fails. The player entries stay in memory, with playerCount 0
// making them invalid.
void CNetGame::resetLocal() {
    state = kIdle;
    myIndex = serverIndex = -1;
    missionName[0] = 0;
    mode = kModeNone;
    highestSyncCode = 0;
    playerCount = 0;
    settingsId = 0;
    nextFrameReady = 0;
    historySize = 0;
    joinResult = 0;
    pendingChatCount = 0;
    chatLines = 0;
}

// The server is gone (its notice, or its silence): the client resets and says so in its chat.
void CNetGame::serverLeft(const SockAddr& server) {
    // Disconnecting comes first because the reset empties the chat history and would wipe the
    // notice. The address may refer to a player entry, which the reset leaves in place.
    disconnect(false);
    addChatLine(server, 0, "", "You have been disconnected from the game");
}

bool CNetGame::pumpScreen() {
    // A pump that has been set replaces the screen flip, so waiting loops can run without one.
    // False asks the caller to give up.
    return pump ? pump() : flipAndPump();
}

// With notice the peers are told until they answer, behind a progress window: the client tells the
// server for up to 3 s, the server every client for up to 5 s; then the local reset happens anyway.
int CNetGame::disconnect(bool notify) {
    // Stays 1 when nobody needed telling or everybody answered, and becomes 0 on timeout.
    int answered = 1;
    // Kept from the start because receivePackets may reset the mode before the closing messages
    // are chosen.
    const bool client = mode == kModeClient && serverIndex >= 0;
    if (notify && (client || (mode == kModeServer && playerCount > 1))) {
        const float limit = client ? 3.0f : 5.0f;
        CEditorTools::openPercentageWindow(client ? "Disconnecting from server..." : "Disconnecting...");
        advanceClock();
        const int32_t start = netClock;
        // One second in the past, so the first pass sends immediately instead of waiting out the
        // 0.1 s interval.
        int32_t lastSent = clockPlus(netClock, -kClockPerSecond);
        // The answers change the state tested here: on a client the server's reply resets the
        // whole game through serverLeft, and on the server each client's reply removes that
        // player.
        auto waiting = [this] {
            return mode == kModeClient ? serverIndex >= 0 : mode == kModeServer && playerCount > 1;
        };
        while (waiting()) {
            advanceClock();
            const float elapsed = secondsSince(start);
            if (elapsed > limit) {
                answered = 0;
                break;
            }
            CEditorTools::updatePercentageWindow(elapsed * 1000.0f, limit * 1000.0f);
            if (secondsSince(lastSent) >= 0.1f) {
                for (int i = 0; i < playerCount; ++i)
                    if (i != myIndex && (mode == kModeServer || i == serverIndex))
                        sendDisconnect(players[i].address, 1);
                lastSent = netClock;
            }
            receivePackets();
            // Tested again because the last answer may just have arrived, and then no further
            // screen flip is needed.
            if (waiting()) pumpScreen();
        }
        CEditorTools::closeWindow();
        if (!answered)
            CEditorTools::showMessage(client ? "Couldn't contact server to disconnect."
                                             : "Couldn't connect to all clients to disconnect.");
    }
    resetLocal();
    // A network game runs while the socket is open (isNetworkGame): once it ends, the next game is a
    // single-player one until a host or a join opens it again.
    socket.close();
    return answered;
}

// Expects this machine's own player entry to exist already, since the port that was really bound
// is written into it. A host insists on localPort because joiners send to a fixed port; a joiner
// may fall back to port 0, which lets the system pick a free one. On failure the socket is closed
// again.
bool CNetGame::openSocket(bool anyPortIfTaken) {
    CEditorTools::showStatus("Initializing network...");
    const char* failure = nullptr;
    if (!socket.openUDP())
        failure = "Can't create datagram socket";
    else if (!socket.setBlocking(false))
        failure = "Can't turn off blocking mode for socket";
    else if (!socket.bind(localPort) &&
             !(anyPortIfTaken && socket.openUDP() && socket.setBlocking(false) && socket.bind(0)))
        failure = "Can't bind UDP socket";
    SockAddr bound;
    if (!failure && !socket.getLocalAddress(bound)) failure = "Can't querry back for socket address";
    if (failure) {
        CEditorTools::showError("%s", failure);
        socket.close();
        return false;
    }
    if (myIndex >= 0) players[myIndex].address.port = bound.port;
    // Whatever waited from an earlier game is not this game's.
    uint8_t buffer[kNetBufferSize];
    SockAddr from;
    for (int round = 0; round < kReceiveRoundLimit && socket.receive(buffer, sizeof buffer, &from) > 0;
         ++round) {
    }
    lastTimerReading = timer ? timer() : readTimer();
    // Restarts the clock, so time stamps taken before this call are not comparable with later
    // ones.
    netClock = 1;
    CEditorTools::showStatus("Initializing network...OK");
    return true;
}

bool CNetGame::hostGame() {
    CEditorTools::showStatus("Initializing network to host game");
    disconnect(false);
    SockAddr local;
    local.set(gAnyAddr, localPort);
    // disconnect has emptied the list, so the host becomes player 0 and is both itself and the
    // server. The mode is set only once the socket is open.
    myIndex = serverIndex = addPlayer(local, localName, gGameState->heroType, gGameState->aimMode);
    if (!openSocket(false)) {
        resetLocal();
        return false;
    }
    state = kLobby;
    mode = kModeServer;
    return true;
}

bool CNetGame::beginJoin(const IpAddr& server) {
    disconnect(false);
    SockAddr local;
    local.set(gAnyAddr, localPort);
    myIndex = addPlayer(local, localName, gGameState->heroType, gGameState->aimMode);
    if (!openSocket(true)) {
        resetLocal();
        return false;
    }
    SockAddr serverAddress;
    serverAddress.set(server, serverPort);
    // Added after openSocket so that its time stamps are on the restarted clock. The client is
    // entry 0 and the server entry 1 until applyNewGameSettings adopts the server's order.
    serverIndex = addPlayer(serverAddress, "TheServer", 0, 0);
    mode = kModeClient;
    state = kLobby;
    joinResult = 0;
    lastJoinRequest = clockPlus(netClock, -30 * kClockPerSecond);
    return true;
}

// One non-blocking step of a join: -2 when this is not a client, -1 when the server is gone, 0
// while waiting, 1 when accepted, otherwise the refusal code. The request is repeated every 0.2 s
// because it or its answer may be lost.
int CNetGame::pollJoin() {
    if (mode != kModeClient) return -2;
    advanceClock();
    if (serverIndex < 0) return -1;
    if (secondsSince(lastJoinRequest) > kJoinRequestInterval) {
        SNetPacket request;
        request.type = PJoinRequest;
        // Tells the server which address it was reached at; it can record that as its own.
        request.address = players[serverIndex].address;
        copyName(request.name, localName, kNetNameSize);
        request.heroType = players[myIndex].heroType;
        request.gameSettings = players[myIndex].gameSettings;
        send(serverIndex, request);
        lastJoinRequest = netClock;
    }
    receivePackets();
    // The packets just handled may have ended the game, which also resets joinResult.
    if (mode != kModeClient || serverIndex < 0) return -1;
    return joinResult;
}

bool CNetGame::joinGame(const IpAddr& server) {
    if (!beginJoin(server)) return false;
    CEditorTools::showStatus("Contacting server.  Press ESC to give up...");
    for (;;) {
        const int result = pollJoin();
        if (result == 1) return true;
        const char* refusal = result == 2   ? "Connection refused - computer is not a server"
                              : result == 3 ? "Connection refused - game is full"
                              : result == 4 ? "Connection refused - already in the game"
                                            : nullptr;
        if (refusal) {
            CEditorTools::showError("%s", refusal);
            disconnect(false);
            return false;
        }
        if (result < 0 || !pumpScreen()) {
            disconnect(false);
            return false;
        }
    }
}

// Returns the new player's index. A full list is fatal, so code acting on a packet must check for
// room first.
int CNetGame::addPlayer(const SockAddr& address, const char* name, int heroType, int gameSettings) {
    if (playerCount >= kNetMaxPlayers) FATAL("CNetGame::addPlayer - too many players!");
    SNetPlayer& player = players[playerCount];
    player = SNetPlayer{};
    copyName(player.name, name, kNetNameSize);
    player.address = address;
    player.heroType = heroType;
    player.gameSettings = gameSettings;
    player.lastHeard = netClock;
    // A negative ping means not measured yet.
    player.ping = -1.0f;
    player.lastPingSent = player.lastPongTime = player.lastSettingsSent =
        clockPlus(netClock, -30 * kClockPerSecond);
    // One behind the current id, so resendLobbyState treats the newcomer as lacking the settings
    // and sends them.
    player.ackedSettingsId = settingsId - 1;
    return playerCount++;
}

// Closes the gap by moving later players down, so indexes held by a caller may now mean somebody
// else. myIndex and serverIndex are corrected here: removing player 1 turns an index of 2 into 1.
void CNetGame::removePlayer(int index) {
    if (index < 0 || index >= playerCount) FATAL("CNetGame::removePlayer - invalid player index");
    if (index == myIndex) FATAL("CNetGame::removePlayer - tried to remove myself!");
    if (index == serverIndex) serverIndex = -1;
    for (int i = index; i + 1 < playerCount; ++i)
        players[i] = players[i + 1];
    --playerCount;
    players[playerCount] = SNetPlayer{};
    if (serverIndex > index) --serverIndex;
    if (myIndex > index) --myIndex;
}

// Skips the local entry, so a packet is never attributed to this machine itself.
int CNetGame::findPlayer(const SockAddr& address) const {
    for (int i = 0; i < playerCount; ++i)
        if (i != myIndex && players[i].address == address) return i;
    return -1;
}

void CNetGame::send(int index, const SNetPacket& packet) {
    if (index < 0 || index >= playerCount) FATAL("CNetGame::send - invalid player index");
    sendTo(players[index].address, packet);
}

// Sends nothing if the packet can't be encoded. The result of the send is ignored, because
// important packets are repeated by their own timers.
void CNetGame::sendTo(const SockAddr& to, const SNetPacket& packet) {
    uint8_t buffer[kNetBufferSize];
    const int size = encodeNetPacket(packet, buffer);
    if (size > 0) socket.send(buffer, size, &to);
}

void CNetGame::sendDisconnect(const SockAddr& to, int answer) {
    SNetPacket packet;
    packet.type = PDisconnect;
    // 1 asks the receiver to answer and 0 is that answer; since 0 draws no reply, two machines
    // can't keep answering each other.
    packet.value = answer;
    sendTo(to, packet);
}

// Each call uses up one answer from the current one-second window, so ask only when a reply would
// really be sent.
bool CNetGame::answerUnknown() {
    if (clockMinus(netClock, answerWindowStart) >= kClockPerSecond) {
        answerWindowStart = netClock;
        answersInWindow = 0;
    }
    return answersInWindow++ < kUnknownAnswersPerSecond;
}

void CNetGame::receivePackets() {
    advanceClock();
    if (!socket.isOpen()) return;
    uint8_t buffer[kNetBufferSize];
    // The limit on rounds keeps a flood of datagrams from holding up the frame; the rest waits for
    // the next call.
    for (int round = 0; round < kReceiveRoundLimit; ++round) {
        SockAddr from;
        const int size = socket.receive(buffer, sizeof buffer, &from);
        if (size <= 0) break;
        processPacket(buffer, size, from);
    }
    resendLobbyState();
    resendChat();
}

void CNetGame::handleJoin(const SNetPacket& packet, const SockAddr& from, int index) {
    SNetPacket reply;
    if (state != kLobby || (index < 0 && playerCount >= kNetMaxPlayers)) {
        if (index < 0 && !answerUnknown()) return;
        reply.type = PJoinRefused;
        // 2 says this machine is not hosting. 3 covers a full lobby and also a server whose game
        // has left the lobby.
        reply.value = state != kLobby && mode != kModeServer ? 2 : 3;
        sendTo(from, reply);
        return;
    }
    // A joiner repeats its request until an answer arrives, so a known sender is normal here. It
    // gets no second entry, and the settings id rises only if its details changed, but the
    // acceptance is sent again in case the first was lost.
    if (index >= 0) {
        SNetPlayer& player = players[index];
        if (std::strcmp(player.name, packet.name) != 0 || player.heroType != packet.heroType ||
            player.gameSettings != packet.gameSettings) {
            copyName(player.name, packet.name, kNetNameSize);
            player.heroType = packet.heroType;
            player.gameSettings = packet.gameSettings;
            gameSettingsChanged();
        }
    } else {
        addPlayer(from, packet.name, packet.heroType, packet.gameSettings);
        gameSettingsChanged();
    }
    reply.type = PJoinAccepted;
    copyName(reply.name, localName, kNetNameSize);
    copyName(reply.mission, missionName, kNetMissionSize);
    // Returns the joiner's address as seen from here. The client needs it to recognise its own
    // entry in the settings packets.
    reply.address = from;
    sendTo(from, reply);
    // How the joiner reached this machine, unless that is another player's address.
    if (myIndex >= 0 && findPlayer(packet.address) < 0) players[myIndex].address = packet.address;
}

void CNetGame::processPacket(const uint8_t* data, int size, const SockAddr& from) {
    SNetPacket packet;
    const char* why = nullptr;
    // Nothing in the packet is used before decoding succeeds; a datagram that fails is counted,
    // logged and dropped without a reply.
    if (!decodeNetPacket(data, size, packet, &why)) {
        ++droppedDatagrams;
        logDropped(from, why);
        return;
    }
    const int index = findPlayer(from);
    const bool known = index >= 0;
    // Any valid packet counts as a sign of life; tryClientFrame measures the server's silence from
    // this.
    if (known) players[index].lastHeard = netClock;
    const bool fromServer = mode == kModeClient && known && index == serverIndex;
    const bool server = mode == kModeServer;
    // Refusals go to senders a packet does not fit; to unknown ones at a bounded rate.
    auto refuseSender = [&] {
        if (known || answerUnknown()) refuse(from);
    };
    SNetPacket reply;
    switch (packet.type) {
    case PJoinRequest:
        handleJoin(packet, from, index);
        break;
    case PJoinAccepted:
        if (fromServer && state == kLobby) {
            joinResult = 1;
            copyName(players[serverIndex].name, packet.name, kNetNameSize);
            if (findPlayer(packet.address) < 0) players[myIndex].address = packet.address;
            // Below the ids the server sends, so the next settings packet counts as new and is
            // applied.
            settingsId = -1;
        } else if (mode != kModeClient) {
            refuseSender();
        }
        break;
    case PJoinRefused:
        if (fromServer && state == kLobby) joinResult = packet.value;
        break;
    case PPing:
        if (mode == kModeNone) {
            refuseSender();
        } else if (known || answerUnknown()) {
            reply.type = PPong;
            reply.value = packet.value;
            sendTo(from, reply);
        }
        break;
    case PPong:
        if (mode != kModeNone && known) {
            SNetPlayer& player = players[index];
            // The pong returns the clock value from our own ping, so its age is the round trip:
            // 6554 units at 65536 per second is about 0.1 s. A pong whose ping was sent before the
            // last accepted pong arrived is ignored.
            if (player.ping < 0.0f || clockMinus(packet.value, player.lastPongTime) > 0) {
                player.ping = secondsSince(packet.value);
                player.lastPongTime = netClock;
            }
        } else {
            refuseSender();
        }
        break;
    case PChat:
        if (known) {
            // Senders repeat chat, so a line whose sender and id are still in the history is not
            // shown twice. It is acknowledged either way, since the earlier acknowledgement may
            // have been lost.
            bool seen = false;
            for (int i = 0; i < chatLines && !seen; ++i)
                seen = chatHistory[i].sender == from && chatHistory[i].id == packet.value;
            if (!seen) addChatLine(from, packet.value, players[index].name, packet.text);
            reply.type = PChatAck;
            reply.value = packet.value;
            sendTo(from, reply);
        }
        break;
    case PChatAck:
        break;
    case PSync:
        if (fromServer) {
            // Code 1 takes the client out of the lobby, after which lobby packets no longer change
            // anything.
            if (state == kLobby && packet.value == 1) state = kSyncing;
            reply.type = PSyncAck;
            // Answers with the code this machine has itself reached, not the one asked for, so the
            // server waits until the client really gets there.
            reply.value = players[myIndex].syncCode;
            sendTo(from, reply);
            if (packet.value > highestSyncCode) highestSyncCode = packet.value;
        } else {
            refuseSender();
        }
        break;
    case PSyncAck:
        if (server && known) {
            // Codes only rise, so a late acknowledgement can't undo a newer one.
            if (state == kSyncing && packet.value >= players[index].syncCode)
                players[index].syncCode = packet.value;
        } else {
            refuseSender();
        }
        break;
    case PClientState:
        if (server && known) {
            if (state == kLobby) {
                players[index].ready = packet.ready;
                copyName(players[index].name, packet.name, kNetNameSize);
                // Raises the settings id, so a settings packet carrying the client's name and
                // ready flag goes back. Seeing its own values there is what stops the client from
                // repeating its state.
                gameSettingsChanged();
            }
        } else {
            refuseSender();
        }
        break;
    case PGameSettingsChanged:
        if (fromServer && state == kLobby) {
            // Only a newer id is applied, but a repeated packet is still acknowledged so the
            // server can stop sending. Settings that can't be applied leave without an
            // acknowledgement, and the server will send them again.
            if (packet.value > settingsId) {
                if (!applyNewGameSettings(packet)) break;
                settingsId = packet.value;
            }
            reply.type = PGameSettingsAck;
            reply.value = settingsId;
            sendTo(from, reply);
        } else if (!(mode == kModeClient && known)) {
            refuseSender();
        }
        break;
    case PGameSettingsAck:
        if (server && known) {
            // Accepts only ids from the last acknowledged to the current one, so an
            // acknowledgement can't go back or run ahead of what was sent.
            if (state == kLobby && packet.value >= players[index].ackedSettingsId &&
                packet.value <= settingsId)
                players[index].ackedSettingsId = packet.value;
        } else {
            refuseSender();
        }
        break;
    case PDisconnect:
        if (packet.value != 0 && (known || answerUnknown())) sendDisconnect(from, 0);
        if (server) {
            if (known) removePlayer(index);
            gameSettingsChanged();
        } else if (fromServer) {
            serverLeft(from);
        }
        break;
    case PSimFrame:
        if (fromServer) {
            // Only frames inside the window the client can still use.
            const int next = players[myIndex].simFrame;
            // Frames already applied are dropped, and so are those too far ahead for the history.
            // A repeated frame finds its existing entry and just overwrites it.
            if (packet.value < next || packet.value >= next + kHistorySize) break;
            SSimFrame* entry = allocSimFrame(packet.value);
            if (!entry) break;
            entry->seed = packet.seed;
            entry->frameTime = packet.frameTime;
            for (int i = 0; i < kNetMaxPlayers; ++i)
                entry->controls[i] = packet.controls[i];
        } else {
            refuseSender();
        }
        break;
    case PSimFrameAck:
        if (server && known) {
            // An acknowledgement beyond the server's own frames is ignored.
            if (state == kPlaying && packet.value > players[index].simFrame && myIndex >= 0 &&
                packet.value <= players[myIndex].simFrame) {
                // Progress and controls are taken together and only when the frame number rises,
                // so a late datagram can't bring back older controls.
                players[index].simFrame = packet.value;
                players[index].controls = packet.controls[0];
            }
        } else {
            refuseSender();
        }
        break;
    default:
        break;
    }
}

// Does nothing except on the server. The new id makes the other players' acknowledgements
// outdated, and backdating the send time makes the packet go out at the next resendLobbyState. The
// server's own entry counts as up to date.
void CNetGame::gameSettingsChanged() {
    if (mode != kModeServer) return;
    ++settingsId;
    for (int i = 0; i < playerCount; ++i) {
        if (i == myIndex)
            players[i].ackedSettingsId = settingsId;
        else
            players[i].lastSettingsSent = clockPlus(netClock, -30 * kClockPerSecond);
    }
}

void CNetGame::sendGameSettingsPacket(int index) {
    if (mode != kModeServer || state != kLobby)
        FATAL("CNetGame::sendGameSettingsPacket - should only call this in server lobby mode");
    // Carries the complete lobby state rather than the change, so losing an earlier packet does no
    // harm once a later one arrives.
    SNetPacket packet;
    packet.type = PGameSettingsChanged;
    packet.value = settingsId;
    packet.seed = randomSeed;
    copyName(packet.mission, missionName, kNetMissionSize);
    packet.playerCount = playerCount;
    for (int j = 0; j < playerCount; ++j) {
        copyName(packet.players[j].name, players[j].name, kNetNameSize);
        packet.players[j].address = players[j].address;
        packet.players[j].heroType = players[j].heroType;
        packet.players[j].gameSettings = players[j].gameSettings;
        packet.players[j].ready = players[j].ready;
    }
    send(index, packet);
    players[index].lastSettingsSent = netClock;
}

void CNetGame::processChatOut(const char* text, int target) {
    if (pendingChatCount == kChatOutSize) removeChatOut(0); // the oldest pending message gives way
    SChatOut& message = pendingChat[pendingChatCount++];
    message = SChatOut{};
    message.created = netClock;
    message.id = ++chatIdCounter;
    for (int i = 0; i < kNetMaxPlayers; ++i) {
        const bool addressed = target < 0 || target == i;
        // Slots that need no copy (this machine, empty slots and players not addressed) are marked
        // as done from the start. A negative target addresses everybody.
        message.acked[i] = addressed && i < playerCount && i != myIndex ? 0 : 1;
        message.lastSent[i] = clockPlus(netClock, -60 * kClockPerSecond);
    }
    copyName(message.text, text, kNetChatSize);
    const SockAddr local = myIndex >= 0 ? players[myIndex].address : SockAddr{};
    addChatLine(local, message.id, localName, message.text);
}

void CNetGame::removeChatOut(int index) {
    if (index < 0 || index >= pendingChatCount) FATAL("removeChatOut - invalid index");
    for (int i = index; i + 1 < pendingChatCount; ++i)
        pendingChat[i] = pendingChat[i + 1];
    --pendingChatCount;
}

void CNetGame::resendChat() {
    for (int m = 0; m < pendingChatCount;) {
        SChatOut& message = pendingChat[m];
        // After 20 s an undelivered message is given up. Removal moves the next message into slot
        // m, so m must not advance.
        if (secondsSince(message.created) >= 20.0f) {
            removeChatOut(m);
            continue;
        }
        bool all = true;
        for (int i = 0; i < playerCount; ++i) {
            if (message.acked[i]) continue;
            all = false;
            // Waits four round trips before repeating, held between 2 and 5 s: a ping of 0.8 s
            // gives 3.2 s, 0.1 s gives 2 s and 1.5 s gives 5 s. An unknown ping uses 2 s.
            float interval = players[i].ping < 0.0f ? 2.0f : 4.0f * players[i].ping;
            interval = interval < 2.0f ? 2.0f : interval > 5.0f ? 5.0f : interval;
            if (secondsSince(message.lastSent[i]) <= interval) continue;
            SNetPacket packet;
            packet.type = PChat;
            packet.value = message.id;
            copyName(packet.text, message.text, kNetChatSize);
            send(i, packet);
            message.lastSent[i] = netClock;
        }
        if (all)
            removeChatOut(m);
        else
            ++m;
    }
}

void CNetGame::addChatLine(const SockAddr& sender, int id, const char* name, const char* text) {
    // A full history drops its oldest line. This also limits how long processPacket can recognise
    // a repeated message.
    if (chatLines == kChatHistorySize) {
        for (int i = 0; i + 1 < chatLines; ++i)
            chatHistory[i] = chatHistory[i + 1];
        --chatLines;
    }
    SChatHistory& line = chatHistory[chatLines++];
    line.sender = sender;
    line.id = id;
    copyName(line.name, name, kNetNameSize);
    copyName(line.text, text, kNetChatSize);
    gGameState->showMessage(line.text, 5.0f);
}

void CNetGame::updatePing(int index, float interval) {
    if (index < 0 || index >= playerCount) FATAL("CNetGame::updatePing - invalid player index");
    advanceClock();
    SNetPlayer& player = players[index];
    if (index == myIndex) {
        player.ping = 0.0f;
        player.lastPingSent = player.lastPongTime = netClock;
        return;
    }
    // Pings go out at least 0.4 s apart. With an interval of 2, a player who answers is pinged
    // about every 2 s and a silent one every 0.4 s; after 5 s without a pong the ping becomes
    // unknown again.
    if (secondsSince(player.lastPingSent) < 0.4f) return;
    if (player.ping >= 0.0f && secondsSince(player.lastPongTime) < interval) return;
    if (secondsSince(player.lastPongTime) > 5.0f) player.ping = -1.0f;
    SNetPacket packet;
    packet.type = PPing;
    packet.value = netClock;
    send(index, packet);
    player.lastPingSent = netClock;
}

bool CNetGame::applyNewGameSettings(const SNetPacket& packet) {
    // The checks come before any change, so refused settings leave the player list as it was. An
    // empty mission name is accepted.
    if (packet.mission[0] && !isSafeMissionName(packet.mission)) return false;
    if (myIndex < 0 || serverIndex < 0) return false;
    // This machine is the entry with its own address as the server knows it; the server is the other.
    int mine = -1;
    for (int i = 0; i < packet.playerCount; ++i)
        if (packet.players[i].address == players[myIndex].address) mine = i;
    if (mine < 0 || packet.playerCount != 2) return false;
    // Copied first because the two entries may trade places: the client starts as 0, while the
    // host lists itself first. The copies also keep local data such as ping and time stamps with
    // the right player.
    SNetPlayer me = players[myIndex], host = players[serverIndex];
    const int other = 1 - mine;
    players[mine] = me;
    players[other] = host;
    // The server's copy of this machine's name and ready flag: when it differs, the state goes again.
    const SNetGSPlayer& echo = packet.players[mine];
    char echoName[kNetNameSize];
    copyName(echoName, echo.name, kNetNameSize);
    const bool differs = std::strcmp(echoName, localName) != 0 || echo.ready != me.ready;
    for (int i = 0; i < 2; ++i) {
        const SNetGSPlayer& entry = packet.players[i];
        players[i].heroType = entry.heroType;
        players[i].gameSettings = entry.gameSettings;
        // This machine's name and ready flag stay as set locally; the server learns them from
        // here, so its copy may be out of date.
        if (i == mine) continue;
        copyName(players[i].name, entry.name, kNetNameSize);
        players[i].ready = entry.ready;
    }
    myIndex = mine;
    serverIndex = other;
    playerCount = 2;
    copyName(missionName, packet.mission, kNetMissionSize);
    randomSeed = packet.seed;
    // Cleared once the server's copy matches, which ends the repeats in resendLobbyState.
    resendState = differs;
    if (differs && state == kLobby) sendMyStateChanged();
    return true;
}

// Backdates the last acknowledgement, so tryClientFrame sends one on its next call even if no
// frame is waiting.
void CNetGame::ackAtOnce() {
    lastSimFrameAckSent = clockPlus(netClock, -30 * kClockPerSecond);
}

void CNetGame::sendMyStateChanged() {
    if (mode != kModeClient || state != kLobby)
        FATAL("CNetGame::sendMyStateChanged - should only call this in client lobby mode");
    if (myIndex < 0 || serverIndex < 0) return;
    advanceClock();
    SNetPlayer& me = players[myIndex];
    SNetPacket packet;
    packet.type = PClientState;
    packet.value = netClock;
    copyName(packet.name, localName, kNetNameSize);
    packet.ready = me.ready;
    packet.heroType = me.heroType;
    packet.gameSettings = me.gameSettings;
    send(serverIndex, packet);
    // Stays set until a settings packet shows that the server has the same values.
    resendState = true;
    me.lastStateSent = netClock;
}

void CNetGame::resendLobbyState() {
    if (state != kLobby) return;
    if (mode == kModeClient && resendState && myIndex >= 0 &&
        secondsSince(players[myIndex].lastStateSent) >= kLobbyResendInterval)
        sendMyStateChanged();
    if (mode == kModeServer) {
        for (int i = 0; i < playerCount; ++i) {
            SNetPlayer& player = players[i];
            if (i == myIndex || player.ackedSettingsId >= settingsId) continue;
            if (secondsSince(player.lastSettingsSent) < kLobbyResendInterval) continue;
            sendGameSettingsPacket(i);
        }
    }
}

// Returns the existing entry for a frame or appends a new one, and null when the history is full.
// Entries lie in order of arrival, not of frame number. The pointer holds only until
// removeFramesBelow moves entries.
SSimFrame* CNetGame::allocSimFrame(int frame) {
    for (int i = 0; i < historySize; ++i)
        if (history[i].frame == frame) return &history[i];
    if (historySize == kHistorySize) return nullptr;
    SSimFrame& entry = history[historySize++];
    entry = SSimFrame{};
    entry.frame = frame;
    return &entry;
}

const SSimFrame* CNetGame::findSimFrame(int frame) const {
    for (int i = 0; i < historySize; ++i)
        if (history[i].frame == frame) return &history[i];
    return nullptr;
}

void CNetGame::removeFramesBelow(int frame) {
    int kept = 0;
    // Compacts in place: kept never passes i, so no entry is overwritten before it has been looked
    // at.
    for (int i = 0; i < historySize; ++i)
        if (history[i].frame >= frame) history[kept++] = history[i];
    historySize = kept;
}

void CNetGame::applySimFrameHistory(const SSimFrame& entry) {
    if (myIndex < 0) FATAL("CNetGame::applySimFrameHistory - I'm not in the player list!");
    randomSeed = entry.seed;
    gGameState->slamDT(entry.frameTime);
    // The mission made one hero per player, in player order.
    for (int i = 0; i < playerCount && i < kMaxHero; ++i)
        if (heroes[i]) heroes[i]->controls = entry.controls[i];
    // simFrame is the next frame needed, not the last one applied: after frame 7 it is 8.
    players[myIndex].simFrame = entry.frame + 1;
    if (frameApplied) frameApplied(frameAppliedContext, entry);
}

void CNetGame::sendFrame(int index, const SSimFrame& entry) {
    SNetPacket packet;
    packet.type = PSimFrame;
    packet.value = entry.frame;
    packet.seed = entry.seed;
    packet.frameTime = entry.frameTime;
    for (int i = 0; i < kNetMaxPlayers; ++i)
        packet.controls[i] = entry.controls[i];
    send(index, packet);
}

void CNetGame::beginSync(int code) {
    // highestSyncCode starts at 0, so a client would pass a sync on code 0 without waiting for the
    // server.
    if (code <= 0) FATAL("CNetGame::syncPlayers - don't use 0!");
    if (mode == kModeNone) return;
    state = kSyncing;
    players[myIndex].syncCode = code;
    lastSyncSent = clockPlus(netClock, -30 * kClockPerSecond);
}

// A client is through once the server has sent this code or a higher one, and does not wait at all
// from code 4 on. The server is through when all players have reached the code; until then it
// repeats the request every 0.1 s to those missing and pings the rest.
bool CNetGame::pollSync(int code) {
    if (mode == kModeNone) return true;
    receivePackets();
    if (mode == kModeClient) return code >= 4 || highestSyncCode >= code;
    if (mode != kModeServer) return true;
    bool waiting = false;
    for (int i = 0; i < playerCount; ++i)
        waiting = waiting || players[i].syncCode < code;
    if (!waiting) return true;
    if (secondsSince(lastSyncSent) > kAckInterval) {
        for (int i = 0; i < playerCount; ++i) {
            if (i == myIndex) continue;
            if (players[i].syncCode < code) {
                SNetPacket packet;
                packet.type = PSync;
                packet.value = code;
                send(i, packet);
            } else {
                updatePing(i, 2.0f);
            }
        }
        lastSyncSent = netClock;
    }
    return false;
}

// Blocks until the sync is complete. False means the wait was given up; the state is then still
// kSyncing, so the caller has to end the game.
bool CNetGame::syncPlayers(int code) {
    beginSync(code);
    if (mode == kModeNone) return true;
    CEditorTools::showStatus("%s", mode == kModeServer ? "Syncing" : "Waiting on sync code from server...");
    while (!pollSync(code))
        if (!pumpScreen()) return false;
    return true;
}

void CNetGame::processServerFrame() {
    advanceClock();
    if (mode == kModeNone) {
        // Without a network game, only a new seed is drawn and fed back into the generator.
        randomSeed = crtRand();
        crtSrand(static_cast<uint32_t>(randomSeed));
        return;
    }
    if (mode != kModeServer || state != kPlaying) return;
    if (myIndex < 0) FATAL("CNetGame::processServerFrame - I'm not in player list!");
    if (myIndex != serverIndex)
        FATAL("CNetGame::processServerFrame - I'm not the server in the player list!");
    receivePackets();
    // A client as far behind as the history reaches cannot catch up: it is told and removed.
    for (int i = playerCount - 1; i >= 0; --i)
        if (i != myIndex && players[myIndex].simFrame - players[i].simFrame >= kHistorySize) {
            sendDisconnect(players[i].address, 0);
            removePlayer(i);
        }
    // The slowest player's next frame is the oldest one that may have to be sent again. As
    // everyone left is less than kHistorySize behind, dropping the older frames leaves room for
    // the new one.
    int lowest = players[myIndex].simFrame;
    for (int i = 0; i < playerCount; ++i)
        if (players[i].simFrame < lowest) lowest = players[i].simFrame;
    removeFramesBelow(lowest);
    SSimFrame* entry = allocSimFrame(players[myIndex].simFrame);
    if (!entry) return;
    entry->seed = crtRand();
    // Frame ticks are 1/65536 s, so 32768 ticks are 0.5 s.
    entry->frameTime = static_cast<float>(gFrameTicks) / 65536.0f;
    for (int i = 0; i < playerCount; ++i)
        entry->controls[i] = players[i].controls;
    applySimFrameHistory(*entry);
    for (int i = 0; i < playerCount; ++i) {
        if (i == myIndex) continue;
        // Sends again whatever the client has not acknowledged, oldest first and at most
        // kFramesPerCall per call. With the server at 12 and the client at 10, frames 10 and 11 go
        // out, which also replaces lost ones.
        const int behind = players[myIndex].simFrame - players[i].simFrame;
        const int count = behind < kFramesPerCall ? behind : kFramesPerCall;
        for (int k = 0; k < count; ++k)
            if (const SSimFrame* frame = findSimFrame(players[i].simFrame + k)) sendFrame(i, *frame);
    }
}

// Returns 1 when a frame was applied, 0 when the next one has not arrived and -1 when there is no
// game to play.
int CNetGame::tryClientFrame() {
    if (mode != kModeClient || state != kPlaying || serverIndex < 0) return -1;
    if (myIndex < 0) FATAL("CNetGame::processClientFrame - I'm not in player list!");
    updatePing(serverIndex, 10.0f);
    receivePackets();
    if (mode != kModeClient || serverIndex < 0) return -1;
    const SSimFrame* entry = findSimFrame(players[myIndex].simFrame);
    if (!entry) {
        // The limit has to stay within 30 s, where secondsSince stops counting.
        if (secondsSince(players[serverIndex].lastHeard) >= kSilenceLimitSeconds) {
            serverLeft(players[serverIndex].address);
            return -1;
        }
        // Repeated while waiting, because a lost acknowledgement would leave the server unaware of
        // which frame is needed.
        if (secondsSince(lastSimFrameAckSent) > kAckInterval) sendSimFrameAck();
        return 0;
    }
    applySimFrameHistory(*entry);
    // Must follow the applied frame, as it reports the simFrame just advanced and the controls for
    // coming frames.
    sendSimFrameAck();
    removeFramesBelow(players[myIndex].simFrame);
    // Tells whether the following frame is already here, so that a client that has fallen behind
    // can be seen to have more to apply.
    nextFrameReady = findSimFrame(players[myIndex].simFrame) ? 1 : 0;
    return 1;
}

void CNetGame::processClientFrame() {
    while (tryClientFrame() == 0)
        pumpScreen();
}

void CNetGame::sendSimFrameAck() {
    if (mode != kModeClient) FATAL("CNetGame::sendSimFrameAck - should only be called in client mode");
    if (state != kPlaying) FATAL("CNetGame::sendSimFrameAck - should only be called in the game loop");
    if (serverIndex < 0) FATAL("CNetGame::sendSimFrameAck - server not in player list");
    if (myIndex < 0) FATAL("CNetGame::sendSimFrameAck - I'm not in player list");
    SNetPacket packet;
    packet.type = PSimFrameAck;
    packet.value = players[myIndex].simFrame;
    packet.controls[0] = players[myIndex].controls;
    send(serverIndex, packet);
    lastSimFrameAckSent = netClock;
}

// In a network game the input goes into the player entry, not straight to the hero, so it takes
// effect only through a numbered frame, as on the other machines. Don't keep the pointer: the list
// can be reordered.
SHeroControls* CNetGame::getMyControls() {
    if (mode == kModeNone) {
        static SHeroControls noHero; // steered while there is no local hero
        CHero* hero = localHero();
        return hero ? &hero->controls : &noHero;
    }
    if (myIndex < 0) FATAL("CNetGame::getMyControls - I'm not in the player list!");
    return &players[myIndex].controls;
}

void writeSimFrameLine(std::FILE* out, const SSimFrame& entry) {
    uint32_t hash = 2166136261u; // FNV-1a over both control records
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.controls);
    for (size_t i = 0; i < sizeof entry.controls; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    // %a prints the frame time exactly, so logs from two machines can be compared line by line for
    // the first difference.
    std::fprintf(out, "%d %d %a %d %d %08" PRIx32 "\n", entry.frame, entry.seed, double(entry.frameTime),
                 entry.controls[0].forward, entry.controls[1].forward, hash);
    std::fflush(out); // a killed machine leaves every frame it applied
}

namespace {

void logFrameToFile(void* file, const SSimFrame& entry) {
    writeSimFrameLine(static_cast<std::FILE*>(file), entry);
}

} // namespace

void openNetFrameLogFromEnvironment() {
    const char* headless = std::getenv("MORVALE_HEADLESS");
    const char* path = std::getenv("MORVALE_NET_FRAME_LOG");
    // Does nothing unless both variables are set as required, and leaves a hook that is already
    // installed in place.
    if (!headless || std::strcmp(headless, "1") != 0 || !path || !*path || gNetGame.frameApplied) return;
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        std::fprintf(stderr, "network: can't write the frame log %s\n", path);
        return;
    }
    gNetGame.frameApplied = logFrameToFile;
    gNetGame.frameAppliedContext = file; // open until the process ends
}
