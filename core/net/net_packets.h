// The network game's datagrams: a 1-byte type and a fixed payload of little-endian fields. The decoder
// checks everything a peer sends before the game sees it; the encoder writes the exact wire bytes.
#pragma once

#include <cstdint>

#include "core/character/hero_controls.h"
#include "support/socket/socket.h"

constexpr int kNetPort = 7647;
// Receive buffer size; no packet is larger.
constexpr int kNetBufferSize = 1028;
constexpr int kNetNameSize = 20;
constexpr int kNetMissionSize = 80;
constexpr int kNetChatSize = 256;
constexpr int kNetMaxPlayers = 2;
// Hero kinds a player may pick: the entries of the heroes' class table.
constexpr int kNetHeroKinds = 10;

enum ENetPacketType : uint8_t {
    PJoinRequest = 1,
    PJoinAccepted = 2,
    PJoinRefused = 3,
    PPing = 4,
    PPong = 5,
    PChat = 6,
    PChatAck = 7,
    PSync = 8,
    PSyncAck = 9,
    PClientState = 10,
    PGameSettingsChanged = 11,
    PGameSettingsAck = 12,
    PDisconnect = 13,
    PSimFrame = 15,
    PSimFrameAck = 16,
};

// The datagram size of a type; 0 for a type that is not used.
int netPacketSize(int type);

struct SNetGSPlayer {
    char name[kNetNameSize];
    SockAddr address;
    int32_t heroType;
    int32_t gameSettings;
    int32_t ready;
};

// Every packet's fields in one record; a type uses only its own.
struct SNetPacket {
    uint8_t type = 0;
    // The packet's one number: refusal code, clock or stamp, chat or settings id, sync code, answer flag,
    // or the frame number of PSimFrame and PSimFrameAck.
    int32_t value = 0;
    SockAddr address;                   // PJoinRequest: the server; PJoinAccepted: the joining client
    char name[kNetNameSize] = {};       // PJoinRequest, PJoinAccepted, PClientState
    int32_t heroType = 0;               // PJoinRequest, PClientState
    int32_t gameSettings = 0;           // PJoinRequest, PClientState
    int32_t ready = 0;                  // PClientState
    char mission[kNetMissionSize] = {}; // PJoinAccepted, PGameSettingsChanged
    char text[kNetChatSize] = {};       // PChat
    int32_t seed = 0;                   // PGameSettingsChanged, PSimFrame
    float frameTime = 0.0f;             // PSimFrame
    int32_t playerCount = 0;            // PGameSettingsChanged
    SNetGSPlayer players[kNetMaxPlayers] = {};
    SHeroControls controls[kNetMaxPlayers] = {}; // PSimFrame: both; PSimFrameAck: the first
};

// Writes the datagram (at most kNetBufferSize bytes); answers its size, 0 for an unused type.
int encodeNetPacket(const SNetPacket& packet, uint8_t* out);

// Reads one datagram. False with the reason when it must be dropped: an unused type, a size not its
// type's, a player count above 2, an address listed twice, a hero kind outside the table, a frame time
// that is not a finite number of zero or more seconds. Texts without a NUL are cut at their field; the
// control floats are clamped to their ranges (not-a-number becomes 0).
bool decodeNetPacket(const uint8_t* data, int size, SNetPacket& packet, const char** reason);

// A mission name a server may send: a plain relative name (no "..", root, drive, or control characters).
bool isSafeMissionName(const char* name);
