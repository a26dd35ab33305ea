/*
 * Checks the CRC-32/MPEG-2 helpers for strings, buffers, ints and single bytes against fixed
 * values and each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/math/crc32.h"

namespace {

TEST(Crc32, MatchesPublishedCheckValues) {
    uint32_t crc = 0xFFFFFFFFu;
    crc32AddString(crc, "123456789");
    EXPECT_EQ(crc, 0x0376E6E7u); // CRC-32/MPEG-2 check value
    crc = 0;
    crc32AddBuffer(crc, "abc", 3);
    EXPECT_EQ(crc, 0x2C17398Cu);
    // A negative length leaves the running value as it was.
    crc32AddBuffer(crc, "abc", -1);
    EXPECT_EQ(crc, 0x2C17398Cu);
    // The int goes in low byte first.
    uint32_t a = 0, b = 0;
    crc32AddInt(a, 0x04030201);
    crc32AddBuffer(b, "\x01\x02\x03\x04", 4);
    EXPECT_EQ(a, b);
    uint32_t byteWise = 0xFFFFFFFFu;
    for (char c : std::string("123456789"))
        crc32AddByte(byteWise, static_cast<uint8_t>(c));
    EXPECT_EQ(byteWise, 0x0376E6E7u);
}

} // namespace
