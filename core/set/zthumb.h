// Depth thumbnails: one small depth image of each set camera's static view, and the ".zth" cache that
// holds them (per camera 64 x 48 little-endian int32 depth values, rows from the top, no header).
#pragma once

#include "core/math/vector.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kZThumbWidth = 64;
constexpr int kZThumbHeight = 48;
constexpr int kZThumbBytes = kZThumbWidth * kZThumbHeight * 4; // 12288
constexpr int kMaxZThumbs = 1500;                              // six per camera

class CZThumb {
  public:
    int32_t width = 0, height = 0;
    CVector position{0, 0, 0};
    CVector angles{0, 0, 0};
    float fieldOfView = 0.0f; // a projection value: the camera's field of view / 18
    int32_t* depth = nullptr; // width x height, rows from the top; owned

    CZThumb() = default;
    CZThumb(const CZThumb&) = delete;
    CZThumb& operator=(const CZThumb&) = delete;
    ~CZThumb() { release(); }

    // A zeroed 64 x 48 image; fatal "Out of memory" when it cannot be had.
    void allocate();
    void release();
};

// The thumbnails of the loaded set's cameras (the first of each camera's six).
extern CZThumb gZThumbs[kMaxZThumbs];

// The cache's name for a set's geometry file: the geometry's name (at most 31 characters) up to its
// first dot, then ".zth".
std::string zThumbFileName(const char* geometry);
// The checked reader: fills the first `cameraCount` thumbnails' depth from the bytes. Fails (error set,
// nothing changed) unless the size is exactly 12288 x cameraCount.
bool readZThumbBytes(const uint8_t* data, size_t size, int cameraCount, std::string* error);
// The bytes of the first `cameraCount` thumbnails as the file holds them.
std::string zThumbBytes(int cameraCount);
void freeZThumbs();
