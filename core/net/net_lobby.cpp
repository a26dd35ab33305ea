// The lobby: the plain text screen between missions where the players meet, say they are ready, chat
// and see each other's round trips; the server starts the mission once everyone is ready.
#include "core/base/crt_rand.h"
#include "core/math/random.h"
#include "core/net/net_game.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/toolkit/edittool.h"
#include "platform/system.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstdio>

namespace {
constexpr int kRow = 11;
constexpr int kKeyEsc = 1, kKeyEnter = 28, kKeyS = 31;
// The lobby waits on the other machines: between its passes it gives the processor up for this long, as a
// flip that waits for the display would. A lobby that spins holds a core that a joining program on the
// same core needs (lowered to idle while it plays its opening movie, it got a few percent and took
// minutes to arrive).
constexpr int kPassPauseMilliseconds = 10;

} // namespace

void CNetGame::drawLobby() {
    fillRect(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1, 0);
    gColor = 255;
    printString2D(0, kRow, "Mission: %s", missionName);
    printString2D(400, kRow, "MyGameSettigsId: %d", settingsId);
    const char* headings[] = {"Player", "IP", "Ping", "Ready", "heroType", "gameSettings"};
    for (int i = 0; i < 6; ++i)
        drawStringAt2D(100 * i, 33, headings[i]);
    hLine(0, 49, FrameBuffer.width - 1);
    int y = 55;
    for (int i = 0; i < playerCount; ++i, y += kRow) {
        const SNetPlayer& p = players[i];
        drawStringAt2D(0, y, p.name);
        char text[64];
        if (p.address.addr == gAnyAddr)
            std::snprintf(text, sizeof text, "(Local)");
        else
            p.address.addr.toString(text);
        drawStringAt2D(100, y, text);
        if (i == myIndex)
            std::snprintf(text, sizeof text, "(Local)");
        else if (p.ping < 0)
            std::snprintf(text, sizeof text, "?");
        else
            std::snprintf(text, sizeof text, "%dms", int(p.ping * 1000.0f));
        drawStringAt2D(200, y, text);
        drawStringAt2D(300, y, p.ready ? "Ready" : "Not ready");
        printString2D(400, y, "%d", p.heroType);
        if (mode == kModeServer) printString2D(500, y, "%d", p.ackedSettingsId);
    }
    // The chat: from the line that lets the newest ones fit below the rows.
    y += 44;
    int first = chatLines - (FrameBuffer.height - y - 44) / kRow + 1;
    if (first < 0) first = 0;
    for (int i = first; i < chatLines && y < FrameBuffer.height; ++i, y += kRow) {
        drawStringAt2D(0, y, chatHistory[i].name);
        drawStringAt2D(100, y, chatHistory[i].text);
    }
}

// The loading steps both machines take once the server starts: false when one fails.
bool CNetGame::loadLobbyMission() {
    flushInput();
    if (!syncPlayers(1)) return false;
    CEditorTools::showStatus("Loading %s", missionName);
    crtSrand(static_cast<uint32_t>(randomSeed));
    setRandomSeed(static_cast<uint32_t>(randomSeed));
    bool (*const steps)(CNetGame&) = loadMission ? loadMission : gLobbyMissionSteps;
    if (!steps || !steps(*this)) return false;
    return syncPlayers(2);
}

// A load that failed (its box was shown) is not started again by itself: no player is ready until he says
// so again, and the others hear of it.
void CNetGame::loadFailed() {
    if (mode == kModeNone) return; // left meanwhile: the lobby ends
    state = kLobby;
    restartSyncPoints();
    for (int i = 0; i < playerCount; ++i)
        players[i].ready = 0;
    if (mode == kModeServer)
        gameSettingsChanged();
    else
        sendMyStateChanged();
}

int CNetGame::lobbyPass() {
    if (mode == kModeNone) return -1;
    receivePackets();
    if (mode == kModeNone) return -1;
    for (int i = 0; i < playerCount; ++i)
        players[i].simFrame = 0;
    nextFrameReady = 0;
    if (mode == kModeServer) {
        players[myIndex].ackedSettingsId = settingsId;
        bool allReady = playerCount >= 2;
        for (int i = 0; i < playerCount; ++i) {
            SNetPlayer& p = players[i];
            if (p.ackedSettingsId >= settingsId) {
                allReady = allReady && p.ready;
            } else {
                if (secondsSince(p.lastSettingsSent) >= 0.2f) sendGameSettingsPacket(i);
                allReady = false;
            }
        }
        if (allReady) {
            state = kSyncing;
            if (loadLobbyMission()) return 1;
            loadFailed();
        }
    } else if (state == kSyncing) {
        if (loadLobbyMission()) {
            advanceClock();
            ackAtOnce();
            return 1;
        }
        loadFailed();
    } else {
        resendLobbyState();
    }
    return 0;
}

void CNetGame::toggleReady() {
    players[myIndex].ready = !players[myIndex].ready;
    if (mode == kModeServer)
        gameSettingsChanged();
    else
        sendMyStateChanged();
}

// The sync points start over in the lobby: this machine stands at 1, the server counts the others at none
// (what they reached in the last start tells nothing of the next), and a client forgets the server's.
// Otherwise the next start would pass its sync points at once on the server while the client stays behind.
void CNetGame::restartSyncPoints() {
    for (int i = 0; i < playerCount; ++i)
        players[i].syncCode = i == myIndex ? 1 : 0;
    highestSyncCode = 0;
}

void CNetGame::enterLobby() {
    restartSyncPoints();
    players[myIndex].ready = 0;
    state = kLobby;
    if (mode == kModeServer) {
        randomSeed = crtRand();
        gameSettingsChanged();
    } else {
        sendMyStateChanged();
    }
}

bool CNetGame::lobby() {
    if (mode == kModeNone) return false;
    const int pauseWhenInactive = gPauseWhenInactive;
    gPauseWhenInactive = 0;
    enterLobby();
    while (mode != kModeNone) {
        drawLobby();
        flipScreen();
        const int pass = lobbyPass();
        if (pass == 1) return true;
        if (pass < 0) break;
        if (gKeyState->wasPressed(kKeyEsc) || gQuitRequested) break; // a closed window leaves too
        if (gKeyState->wasPressed(kKeyEnter)) toggleReady();
        if (gKeyState->wasPressed(kKeyS)) {
            char text[kNetChatSize] = {};
            if (CEditorTools::getString("Send chat", text, kNetChatSize - 1, 0)) processChatOut(text, -1);
        }
        for (int i = 0; i < playerCount; ++i)
            updatePing(i, 2.0f);
        platform::sleepMilliseconds(kPassPauseMilliseconds);
    }
    if (mode == kModeNone) CEditorTools::showMessage("You have been disconnected from the game.");
    flushInput();
    disconnect(true);
    flushInput();
    gPauseWhenInactive = pauseWhenInactive;
    return false;
}
