// Stand-in for the data layer's CRC-32 module, weak so that the real definition replaces it when
// core/math/crc32.cpp lands; delete this file (and point the include at core/math/crc32.h) then.
#include "core/seams/crc32_seam.h"

__attribute__((weak)) void crc32AddBuffer(uint32_t& crc, const void* data, int length) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (int i = 0; i < length; ++i) {
        crc ^= (uint32_t)p[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
}
