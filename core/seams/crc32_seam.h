// Seam: the running CRC-32 (core/math/crc32.h) is written with the data layer. Until it lands this
// declares the one call the vector CRC makes, with the signature that module is expected to have.
#pragma once

#include <cstdint>

// Adds `length` bytes in order to the running CRC (MSB-first polynomial 0x04C11DB7, no inversion);
// a length of 0 or less adds nothing.
void crc32AddBuffer(uint32_t& crc, const void* data, int length);
