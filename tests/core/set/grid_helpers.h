// Loading geometry bytes into a grid for the world grid and set tests.
#pragma once

#include "core/path/world_grid.h"

#include <cstdio>
#include <string>
#include <vector>

// Reads the bytes with the checked reader; the problem's text, or "" when it loaded.
inline std::string loadGridBytes(CVantorRaytrace& grid, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy = bytes;
    if (copy.empty()) copy.push_back(0);
    std::FILE* file = fmemopen(copy.data(), bytes.size() ? bytes.size() : 1, "rb");
    std::string error;
    const bool ok = grid.loadBinaryChecked(file, static_cast<int64_t>(bytes.size()), &error);
    std::fclose(file);
    return ok ? std::string() : error;
}
