// The running CRC-32: polynomial 0x04C11DB7, most significant bit first, no reflection and no
// initial or final inversion; the caller owns the value and picks the start (0, or 0xFFFFFFFF).
#pragma once

#include <cstdint>

void crc32AddByte(uint32_t& crc, uint8_t byte);
// Adds `length` bytes in order; a length of 0 or less adds nothing.
void crc32AddBuffer(uint32_t& crc, const void* data, int length);
// Adds the 4 bytes of the value, least significant first.
void crc32AddInt(uint32_t& crc, int32_t value);
// Adds every byte up to, not including, the terminating zero.
void crc32AddString(uint32_t& crc, const char* text);
