// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

std::vector<uint8_t> encodePng(int width, int height, const uint32_t* pixels);
bool writePng(const std::string& path, int width, int height, const uint32_t* pixels);

} // namespace platform
