// The packet decoder over arbitrary datagrams: what it accepts re-encodes to a datagram it accepts again
// unchanged, and nothing is read past the datagram (the input is copied to a buffer of exactly its size).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/net/net_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    const std::vector<uint8_t> datagram(data, data + size);
    SNetPacket packet;
    const char* why = nullptr;
    if (!decodeNetPacket(datagram.data(), static_cast<int>(datagram.size()), packet, &why)) {
        if (!why) std::abort();
        return 0;
    }
    uint8_t first[kNetBufferSize], second[kNetBufferSize];
    const int length = encodeNetPacket(packet, first);
    if (length != static_cast<int>(size)) std::abort();
    SNetPacket again;
    if (!decodeNetPacket(first, length, again, &why)) std::abort();
    if (encodeNetPacket(again, second) != length ||
        std::memcmp(first, second, static_cast<size_t>(length)) != 0)
        std::abort();
    return 0;
}
