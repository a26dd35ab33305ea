/*
 * Checks the network packet encoder and decoder against fixed wire bytes, and the filter for
 * mission names. wireCases() pairs packets with their expected hex, and two tests draw on it: one
 * encodes and decodes each case unchanged, the other overwrites chosen bytes and checks that the
 * decoder refuses or repairs the result. That second test picks cases by position and patches at
 * fixed byte offsets, so the order of the cases and the wire layout have to stay in step with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/net/net_packets.h"

namespace {

// Turns each pair of hex digits into one byte, so "01c0" gives 0x01, 0xc0. An unpaired last digit
// is dropped without an error.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Returns just the bytes the encoder reports as written, so comparing two results checks the
// packet's length as well as its content.
std::vector<uint8_t> encoded(const SNetPacket& packet) {
    uint8_t buffer[kNetBufferSize];
    const int size = encodeNetPacket(packet, buffer);
    return std::vector<uint8_t>(buffer, buffer + size);
}

SockAddr address(int a, int b, int c, int d, int port) {
    SockAddr result;
    IpAddr ip;
    ip.setOrDie(a, b, c, d);
    result.set(ip, port);
    return result;
}

// Expects at least nine ints: the copy always reads 36 bytes and lays them over the start of the
// struct, so a shorter list would be read past its end.
SHeroControls controls(std::vector<int> ints, float strafe, float turn, float pitch, int drop) {
    SHeroControls c;
    std::memcpy(static_cast<void*>(&c), ints.data(), 36);
    c.strafe = strafe;
    c.turn = turn;
    c.pitch = pitch;
    c.drop = drop;
    return c;
}

// Expected bytes written with Python's struct module ("<B", "<i", "<f", "<H" fields, names padded with NUL).
struct WireCase {
    const char* label;
    SNetPacket packet;
    const char* hex;
};

// The position of each case matters: the patch table uses 0 for join, 3 for state, 4 for settings
// and 5 for frame, and the text and clamping checks use 0 and 6. Add new cases at the end.
std::vector<WireCase> wireCases() {
    std::vector<WireCase> cases;
    SNetPacket p;
    p.type = PJoinRequest;
    // An address takes eight bytes: the four octets in order, the port low byte first, then two
    // zero bytes. Port 7647 is 0x1ddf, hence df1d in the hex.
    p.address = address(192, 168, 1, 5, 7647);
    std::strcpy(p.name, "Ann");
    p.heroType = 3;
    p.gameSettings = 17;
    cases.push_back(
        {"join", p, "01c0a80105df1d0000416e6e00000000000000000000000000000000000300000011000000"});
    // The same variable serves all cases, so it is reset before each one; otherwise fields of the
    // previous packet would carry over.
    p = SNetPacket{};
    p.type = PJoinAccepted;
    std::strcpy(p.name, "Host");
    std::strcpy(p.mission, "demo.msn");
    p.address = address(10, 0, 0, 2, 40000);
    cases.push_back(
        {"accepted", p,
         "02486f73740000000000000000000000000000000064656d6f2e6d736e00000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000a000002409c0000"});
    p = SNetPacket{};
    p.type = PJoinRefused;
    p.value = 3;
    cases.push_back({"refused", p, "0303000000"});
    p = SNetPacket{};
    p.type = PClientState;
    // 123456 is 0x0001e240, which goes out low byte first as 40e20100.
    p.value = 123456;
    std::strcpy(p.name, "Bob");
    p.ready = 1;
    p.heroType = 5;
    p.gameSettings = -1;
    cases.push_back(
        {"state", p, "0a40e20100426f6200000000000000000000000000000000000100000005000000ffffffff"});
    p = SNetPacket{};
    p.type = PGameSettingsChanged;
    p.value = 7;
    p.seed = 0x12345678;
    std::strcpy(p.mission, "world1.msn");
    p.playerCount = 2;
    std::strcpy(p.players[0].name, "Host");
    p.players[0].heroType = 0;
    p.players[0].gameSettings = 1;
    p.players[0].ready = 1;
    std::strcpy(p.players[1].name, "Bob");
    // Only the second player gets an address. The first keeps its default, which is sent as zeros,
    // and the "an address twice" patch relies on that.
    p.players[1].address = address(127, 0, 0, 1, 7648);
    p.players[1].heroType = 9;
    p.players[1].gameSettings = 2;
    cases.push_back(
        {"settings", p,
         "0b0700000078563412776f726c64312e6d736e0000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000002000000486f73"
         "74000000000000000000000000000000000000000000000000000000000100000001000000426f620000000000000000"
         "0000000000000000007f000001e01d0000090000000200000000000000"});
    p = SNetPacket{};
    p.type = PSimFrame;
    p.value = 300;
    p.seed = -5;
    p.frameTime = 1.0f / 30.0f;
    p.controls[0] = controls({1, 0, 1, 0, 0, 1, 0, 0, 0}, -1.0f, 0.25f, -0.125f, 1);
    p.controls[1] = controls({0, 1, 0, 1, 1, 0, 1, 0, 0}, 0.5f, -0.25f, 0.0f, 0);
    cases.push_back(
        {"frame", p,
         "0f2c010000fbffffff8988083d0100000000000000010000000000000000000000010000000000000000000000000000"
         "00000080bf0000803e000000be0100000000000000010000000000000001000000010000000000000001000000000000"
         "00000000000000003f000080be0000000000000000"});
    p = SNetPacket{};
    p.type = PSimFrameAck;
    p.value = 301;
    p.controls[0] = controls({0, 1, 0, 1, 1, 0, 1, 0, 0}, 0.5f, -0.25f, 0.0f, 0);
    cases.push_back(
        {"frameack", p,
         "102d0100000000000001000000000000000100000001000000000000000100000000000000000000000000003f000080"
         "be0000000000000000"});
    return cases;
}

} // namespace

// The decoded packet is checked by encoding it again and comparing bytes, not field by field.
// Decoding is an ASSERT because the second comparison means nothing if it failed.
TEST(NetPackets, WireBytesBothWays) {
    for (const WireCase& c : wireCases()) {
        const std::vector<uint8_t> expected = fromHex(c.hex);
        EXPECT_EQ(encoded(c.packet), expected) << c.label;
        SNetPacket decoded;
        const char* why = nullptr;
        ASSERT_TRUE(decodeNetPacket(expected.data(), static_cast<int>(expected.size()), decoded, &why))
            << c.label;
        EXPECT_EQ(encoded(decoded), expected) << c.label;
    }
    SNetPacket chat;
    chat.type = PChat;
    chat.value = -2;
    std::strcpy(chat.text, "hello there");
    std::vector<uint8_t> chatBytes = fromHex("06feffffff68656c6c6f207468657265");
    // The 16 bytes above cover the type, the value and eleven letters. Zeros fill the rest of the
    // text field: 1 + 4 + 256 = 261.
    chatBytes.resize(261, 0);
    EXPECT_EQ(encoded(chat), chatBytes);
}

TEST(NetPackets, DatagramsDroppedOrMended) {
    const std::vector<WireCase> cases = wireCases();
    // Every type a byte short and a byte long, and the sizes no packet has.
    for (int type = 0; type < 20; ++type) {
        const int size = netPacketSize(type);
        for (int length : {size - 1, size + 1, 1029, 65507}) {
            // The type is written to the first byte below, so a length under one has to be
            // skipped.
            if (length < 1) continue;
            std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
            bytes[0] = static_cast<uint8_t>(type);
            SNetPacket packet;
            EXPECT_FALSE(decodeNetPacket(bytes.data(), length, packet, nullptr)) << type << " " << length;
        }
    }
    for (int type : {0, 14, 17, 255}) {
        uint8_t bytes[5] = {static_cast<uint8_t>(type)};
        SNetPacket packet;
        EXPECT_FALSE(decodeNetPacket(bytes, 5, packet, nullptr)) << type;
    }

    struct Patch {
        const char* label;
        int caseIndex;
        // Byte position in the whole datagram, counting the type byte as 0.
        int offset;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Patches keep the datagram's length, so a refusal comes from the content. In the settings
    // packet the player count is at 1 + 4 + 4 + 80 = 89 and the players start at 93, 40 bytes
    // each, with the address 20 and the hero kind 28 bytes in. Zeroing the second player's address
    // makes it equal to the first's.
    const Patch patches[] = {
        {"hero kind 10", 0, 29, {10, 0, 0, 0}, false},
        {"hero kind -1", 3, 29, {0xff, 0xff, 0xff, 0xff}, false},
        {"player count 3", 4, 89, {3, 0, 0, 0}, false},
        {"player count -1", 4, 89, {0xff, 0xff, 0xff, 0xff}, false},
        {"second player hero 10", 4, 93 + 40 + 28, {10, 0, 0, 0}, false},
        {"an address twice", 4, 93 + 40 + 20, {0, 0, 0, 0, 0, 0}, false},
        {"NaN frame time", 5, 9, {0x00, 0x00, 0xc0, 0x7f}, false},
        {"negative frame time", 5, 9, {0x00, 0x00, 0x80, 0xbf}, false},
        {"infinite frame time", 5, 9, {0x00, 0x00, 0x80, 0x7f}, false},
        {"zero frame time", 5, 9, {0, 0, 0, 0}, true},
        {"frame time of a whole step, 0.25 s", 5, 9, {0x00, 0x00, 0x80, 0x3e}, true},
        {"frame time of 0.5 s", 5, 9, {0x00, 0x00, 0x00, 0x3f}, false},
        {"frame time of 1.7e38 s", 5, 9, {0xff, 0xff, 0x7b, 0x7f}, false},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> bytes = fromHex(cases[static_cast<size_t>(patch.caseIndex)].hex);
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
        SNetPacket packet;
        const char* why = nullptr;
        EXPECT_EQ(decodeNetPacket(bytes.data(), static_cast<int>(bytes.size()), packet, &why), patch.accepted)
            << patch.label;
        // A refusal must also supply a reason when the caller passes a place for it.
        if (!patch.accepted) EXPECT_NE(why, nullptr) << patch.label;
    }

    // Texts without a NUL are cut at their field; control floats are clamped, NaN becomes 0.
    std::vector<uint8_t> join = fromHex(cases[0].hex);
    // Bytes 9 to 28 are the whole 20-byte name field; decoding keeps 19 characters to leave room
    // for the NUL.
    std::fill(join.begin() + 9, join.begin() + 29, 'x');
    SNetPacket packet;
    ASSERT_TRUE(decodeNetPacket(join.data(), 37, packet, nullptr));
    EXPECT_EQ(std::string(packet.name), std::string(19, 'x'));
    std::vector<uint8_t> ack = fromHex(cases[6].hex);
    // Low byte first, these are the floats 10.0, NaN and -1.0.
    const uint8_t big[4] = {0, 0, 0x20, 0x41}, nan[4] = {0, 0, 0xc0, 0x7f}, low[4] = {0, 0, 0x80, 0xbf};
    // The controls start at byte 5 and their nine ints take 36 bytes, so strafe, turn and pitch
    // lie at 41, 45 and 49. Strafe 10.0 comes back as 1.0 and pitch -1.0 as -0.25.
    std::copy(big, big + 4, ack.begin() + 5 + 36);
    std::copy(nan, nan + 4, ack.begin() + 5 + 40);
    std::copy(low, low + 4, ack.begin() + 5 + 44);
    ASSERT_TRUE(decodeNetPacket(ack.data(), 57, packet, nullptr));
    EXPECT_EQ(packet.controls[0].strafe, 1.0f);
    EXPECT_EQ(packet.controls[0].turn, 0.0f);
    EXPECT_EQ(packet.controls[0].pitch, -0.25f);
}

TEST(NetPackets, MissionNames) {
    // Subfolders are allowed, but a leading slash of either kind, a drive colon, a tab, an empty
    // name and ".." as a whole path part are refused. "..x.msn" passes because its dots only begin
    // a longer name.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"demo.msn", true},    {"missions\\one.msn", true}, {"..\\..\\x", false}, {"a/../b", false},
        {"\\root.msn", false}, {"/etc/x", false},           {"c:x.msn", false},   {"a\tb", false},
        {"", false},           {"..x.msn", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeMissionName(c.name), c.safe) << c.name;
}
