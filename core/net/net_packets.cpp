/*
 * Turns packet records into fixed-size datagrams and back. One size table drives both directions:
 * the encoder looks up the size, clears that many bytes and writes each field at a fixed offset,
 * and the decoder refuses a datagram whose length differs from its type's before it reads a field.
 * The small reader and writer check no bounds themselves, so they rely on that table. The two
 * switches mirror each other: a moved offset or a new field must change in both and in the table.
 * No state is kept between calls.
 */
#include "core/net/net_packets.h"

#include <cmath>
#include <cstring>

// The longest step the frame timer gives (0.25 s); a server never sends a longer one.
constexpr float kMaxNetFrameTime = 0.25f;

namespace {

// Indexed by packet type, type byte included; 0 marks types 0 and 14 as unused. Each size is the
// end of the type's last field: chat is 1 + 4 + 256 = 261, the game settings are 93 + 2 * 40 =
// 173.
constexpr int kSizes[17] = {0, 37, 109, 5, 5, 5, 261, 5, 5, 5, 37, 173, 5, 5, 0, 117, 57};
// Nine ints, three floats and the drop int, 4 bytes each: 13 * 4 = 52.
constexpr int kControlsSize = 52;
// A name of 20 bytes, an address of 8 and three ints: 20 + 8 + 12 = 40.
constexpr int kGSPlayerSize = 40;

class CWriter {
  public:
    explicit CWriter(uint8_t* out) : out(out) {}
    void int32(int at, int32_t value) {
        // Shifting an unsigned copy gives the same bytes for negative values and on a host of
        // either byte order: 258 goes out as 2, 1, 0, 0.
        const uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    void real(int at, float value) {
        // The float travels as its raw 32 bits, so it arrives bit for bit; memcpy avoids the
        // undefined behaviour of a pointer cast.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        int32(at, static_cast<int32_t>(bits));
    }
    void text(int at, const char* value, int size) {
        // The whole field is cleared first, so no old buffer bytes go out behind a short text. At
        // most size - 1 characters follow, which leaves the last byte as the NUL.
        std::memset(out + at, 0, static_cast<size_t>(size));
        const size_t length = strnlen(value, static_cast<size_t>(size - 1));
        std::memcpy(out + at, value, length);
    }
    void address(int at, const SockAddr& value) {
        std::memcpy(out + at, value.addr.bytes, 4);
        // The port goes low byte first like the ints, and two zero bytes fill the address up to 8.
        out[at + 4] = static_cast<uint8_t>(value.port);
        out[at + 5] = static_cast<uint8_t>(value.port >> 8);
        out[at + 6] = out[at + 7] = 0;
    }
    void controls(int at, const SHeroControls& value) {
        int32_t ints[9];
        // Depends on the layout of SHeroControls: its first 36 bytes must stay these nine ints, in
        // wire order. A field inserted among them would shift the wire format without a compile
        // error.
        std::memcpy(ints, &value, sizeof ints); // the nine ints lead the record
        for (int i = 0; i < 9; ++i)
            int32(at + 4 * i, ints[i]);
        real(at + 36, value.strafe);
        real(at + 40, value.turn);
        real(at + 44, value.pitch);
        int32(at + 48, value.drop);
    }

  private:
    uint8_t* out;
};

class CReader {
  public:
    explicit CReader(const uint8_t* in) : in(in) {}
    int32_t int32(int at) const {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t{in[at + i]} << (8 * i);
        return static_cast<int32_t>(bits);
    }
    float real(int at) const {
        const uint32_t bits = static_cast<uint32_t>(int32(at));
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // Up to the NUL, cut at the field's last byte.
    void text(int at, char* value, int size) const {
        // The search stops at size - 1, so a field without a NUL neither reads into the next one
        // nor leaves value unterminated; value needs size bytes.
        const size_t length = strnlen(reinterpret_cast<const char*>(in + at), static_cast<size_t>(size - 1));
        std::memcpy(value, in + at, length);
        value[length] = 0;
    }
    SockAddr address(int at) const {
        SockAddr value;
        std::memcpy(value.addr.bytes, in + at, 4);
        value.port = static_cast<uint16_t>(in[at + 4] | (in[at + 5] << 8));
        return value;
    }
    SHeroControls controls(int at) const {
        SHeroControls value;
        int32_t ints[9];
        for (int i = 0; i < 9; ++i)
            ints[i] = int32(at + 4 * i);
        std::memcpy(static_cast<void*>(&value), ints, sizeof ints); // the nine int fields lead the record
        // The floats are limited here, so code that takes decoded controls gets strafe within
        // -1..1 and turn and pitch within -0.25..0.25. The ints pass through unchecked.
        value.strafe = clamp(real(at + 36), 1.0f);
        value.turn = clamp(real(at + 40), 0.25f);
        value.pitch = clamp(real(at + 44), 0.25f);
        value.drop = int32(at + 48);
        return value;
    }

  private:
    static float clamp(float value, float limit) {
        // Both comparisons below are false for a NaN, so without this test it would come out
        // unchanged.
        if (std::isnan(value)) return 0.0f;
        return value < -limit ? -limit : value > limit ? limit : value;
    }
    const uint8_t* in;
};

bool validHero(int32_t kind) {
    return kind >= 0 && kind < kNetHeroKinds;
}

} // namespace

int netPacketSize(int type) {
    return type >= 0 && type <= 16 ? kSizes[type] : 0;
}

int encodeNetPacket(const SNetPacket& packet, uint8_t* out) {
    // An unused type returns before out is touched; otherwise out must have room for the whole
    // size of the type.
    const int size = netPacketSize(packet.type);
    if (size == 0) return 0;
    std::memset(out, 0, static_cast<size_t>(size));
    CWriter write(out);
    out[0] = packet.type;
    switch (packet.type) {
    case PJoinRequest:
    case PClientState:
        if (packet.type == PJoinRequest)
            write.address(1, packet.address);
        else
            write.int32(1, packet.value);
        // The name starts at 9 behind the 8-byte address of a join request, but at 5 behind the
        // 4-byte number of a client state. In a join request it therefore covers bytes 9 to 28,
        // which is why ready may be written at 25 for a client state alone.
        write.text(5 + 4 * (packet.type == PJoinRequest), packet.name, kNetNameSize);
        if (packet.type == PClientState) write.int32(25, packet.ready);
        write.int32(29, packet.heroType);
        write.int32(33, packet.gameSettings);
        break;
    case PJoinAccepted:
        write.text(1, packet.name, kNetNameSize);
        write.text(21, packet.mission, kNetMissionSize);
        write.address(101, packet.address);
        break;
    case PChat:
        write.int32(1, packet.value);
        write.text(5, packet.text, kNetChatSize);
        break;
    case PGameSettingsChanged:
        write.int32(1, packet.value);
        write.int32(5, packet.seed);
        write.text(9, packet.mission, kNetMissionSize);
        write.int32(89, packet.playerCount);
        // Both player slots are written whatever playerCount says, because the datagram has one
        // fixed size; the decoder reads just the counted ones.
        for (int i = 0; i < kNetMaxPlayers; ++i) {
            const int at = 93 + kGSPlayerSize * i;
            write.text(at, packet.players[i].name, kNetNameSize);
            write.address(at + 20, packet.players[i].address);
            write.int32(at + 28, packet.players[i].heroType);
            write.int32(at + 32, packet.players[i].gameSettings);
            write.int32(at + 36, packet.players[i].ready);
        }
        break;
    case PSimFrame:
        write.int32(1, packet.value);
        write.int32(5, packet.seed);
        write.real(9, packet.frameTime);
        write.controls(13, packet.controls[0]);
        write.controls(13 + kControlsSize, packet.controls[1]);
        break;
    case PSimFrameAck:
        write.int32(1, packet.value);
        write.controls(5, packet.controls[0]);
        break;
    default: // the packets of one number
        write.int32(1, packet.value);
        break;
    }
    return size;
}

bool decodeNetPacket(const uint8_t* data, int size, SNetPacket& packet, const char** reason) {
    const char* ignored = nullptr;
    // Lets the checks below assign a reason even when the caller passed no pointer for it. On
    // success the caller's pointer is left as it was.
    const char*& why = reason ? *reason : ignored;
    if (size < 1 || !data) {
        why = "empty datagram";
        return false;
    }
    const int expected = netPacketSize(data[0]);
    if (expected == 0) {
        why = "unused packet type";
        return false;
    }
    // Exact equality, not a minimum: after this, every fixed offset read below lies inside data.
    if (size != expected) {
        why = "datagram size does not match its type";
        return false;
    }
    // Resets the fields the type doesn't carry, so nothing stays from an earlier datagram. A later
    // refusal can leave the packet partly filled, so its contents count only when the result is
    // true.
    packet = SNetPacket{};
    packet.type = data[0];
    const CReader read(data);
    switch (packet.type) {
    case PJoinRequest:
    case PClientState:
        if (packet.type == PJoinRequest)
            packet.address = read.address(1);
        else
            packet.value = read.int32(1);
        read.text(5 + 4 * (packet.type == PJoinRequest), packet.name, kNetNameSize);
        if (packet.type == PClientState) packet.ready = read.int32(25);
        packet.heroType = read.int32(29);
        packet.gameSettings = read.int32(33);
        if (!validHero(packet.heroType)) {
            why = "hero kind outside the table";
            return false;
        }
        break;
    case PJoinAccepted:
        read.text(1, packet.name, kNetNameSize);
        read.text(21, packet.mission, kNetMissionSize);
        packet.address = read.address(101);
        break;
    case PChat:
        packet.value = read.int32(1);
        read.text(5, packet.text, kNetChatSize);
        break;
    case PGameSettingsChanged:
        packet.value = read.int32(1);
        packet.seed = read.int32(5);
        read.text(9, packet.mission, kNetMissionSize);
        packet.playerCount = read.int32(89);
        // Must come before the loop, which uses the received count to index players.
        if (packet.playerCount < 0 || packet.playerCount > kNetMaxPlayers) {
            why = "player count out of range";
            return false;
        }
        for (int i = 0; i < packet.playerCount; ++i) {
            const int at = 93 + kGSPlayerSize * i;
            SNetGSPlayer& player = packet.players[i];
            read.text(at, player.name, kNetNameSize);
            player.address = read.address(at + 20);
            player.heroType = read.int32(at + 28);
            player.gameSettings = read.int32(at + 32);
            player.ready = read.int32(at + 36);
            if (!validHero(player.heroType)) {
                why = "hero kind outside the table";
                return false;
            }
            // Compares with the entries already read, so the second of two equal addresses is the
            // one that fails.
            for (int j = 0; j < i; ++j)
                if (packet.players[j].address == player.address) {
                    why = "address listed twice";
                    return false;
                }
        }
        break;
    case PSimFrame:
        packet.value = read.int32(1);
        packet.seed = read.int32(5);
        packet.frameTime = read.real(9);
        // The finite test is needed beside the sign test, since a NaN is not below 0. With the
        // next check the accepted range is 0 to 0.25 inclusive.
        if (!std::isfinite(packet.frameTime) || packet.frameTime < 0.0f) {
            why = "frame time not a finite number of seconds";
            return false;
        }
        if (packet.frameTime > kMaxNetFrameTime) {
            why = "frame time longer than a frame step";
            return false;
        }
        packet.controls[0] = read.controls(13);
        packet.controls[1] = read.controls(13 + kControlsSize);
        break;
    case PSimFrameAck:
        packet.value = read.int32(1);
        packet.controls[0] = read.controls(5);
        break;
    default:
        packet.value = read.int32(1);
        break;
    }
    return true;
}

// Walks the name part by part, with both slashes as separators. "maps/../x" is refused, while
// "a..b" and "..." pass because only a part of exactly two dots counts.
bool isSafeMissionName(const char* name) {
    if (!name || !name[0]) return false;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (std::strchr(name, ':')) return false; // a drive
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and be
    // refused as a control character.
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    // No part of the path may be "..".
    for (const char* part = name; *part;) {
        const size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part += length;
        if (*part) ++part;
    }
    return true;
}
