/*
 * Advances a caller-held CRC by one table lookup per byte, with the table computed at compile
 * time. The byte, buffer, integer and string forms all go through the same step, so data may be
 * split over several calls in order without changing the result.
 */
#include "core/math/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        // Entry i is the effect of shifting byte i out of the top: entry 1 reaches the top bit
        // after seven shifts, and the eighth leaves 0x04C11DB7.
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

inline uint32_t step(uint32_t crc, uint8_t byte) {
    return (crc << 8) ^ kTable[(crc >> 24) ^ byte];
}

} // namespace

void crc32AddByte(uint32_t& crc, uint8_t byte) {
    crc = step(crc, byte);
}

void crc32AddBuffer(uint32_t& crc, const void* data, int length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t value = crc;
    for (int i = 0; i < length; ++i)
        value = step(value, bytes[i]);
    crc = value;
}

void crc32AddInt(uint32_t& crc, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        crc = step(crc, static_cast<uint8_t>(bits >> (8 * i)));
}

void crc32AddString(uint32_t& crc, const char* text) {
    // A null string leaves the value unchanged, just as an empty one does.
    if (!text) return;
    for (; *text; ++text)
        crc = step(crc, static_cast<uint8_t>(*text));
}
