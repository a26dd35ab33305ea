/*
 * Holds one small depth image per camera in a global array and converts the leading images to and
 * from a flat run of 32-bit values. Reading checks the camera count and the total size before it
 * touches the array, then allocates only the images that have no buffer yet. Writing mirrors it,
 * so its result can be read back with the same count.
 */
#include "core/set/zthumb.h"

#include "core/base/fatal.h"

#include <cstring>
#include <new>

CZThumb gZThumbs[kMaxZThumbs];

void CZThumb::allocate() {
    release();
    depth = new (std::nothrow) int32_t[kZThumbWidth * kZThumbHeight]();
    if (!depth) FATAL("Out of memory");
    width = kZThumbWidth;
    height = kZThumbHeight;
}

void CZThumb::release() {
    delete[] depth;
    // Null marks the image as unallocated: readZThumbBytes tests it, and a second release, such as
    // the destructor's after freeZThumbs, deletes nothing.
    depth = nullptr;
    width = height = 0;
}

bool readZThumbBytes(const uint8_t* data, size_t size, int cameraCount, std::string* error) {
    if (cameraCount < 0 || cameraCount > kMaxZThumbs) {
        *error = "bad camera count " + std::to_string(cameraCount);
        return false;
    }
    const size_t expected = static_cast<size_t>(cameraCount) * kZThumbBytes;
    if (size != expected) {
        *error = std::to_string(size) + " bytes where " + std::to_string(cameraCount) + " cameras need " +
                 std::to_string(expected);
        return false;
    }
    for (int c = 0; c < cameraCount; ++c) {
        CZThumb& thumb = gZThumbs[c];
        if (!thumb.depth) thumb.allocate();
        const uint8_t* p = data + static_cast<size_t>(c) * kZThumbBytes;
        for (int i = 0; i < kZThumbWidth * kZThumbHeight; ++i, p += 4)
            thumb.depth[i] =
                static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    return true;
}

std::string zThumbFileName(const char* geometry) {
    const std::string name(geometry, strnlen(geometry, 31));
    // With no dot, find gives npos and substr keeps the whole name.
    return name.substr(0, name.find('.')) + ".zth";
}

std::string zThumbBytes(int cameraCount) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(cameraCount) * kZThumbBytes);
    for (int c = 0; c < cameraCount; ++c) {
        const CZThumb& thumb = gZThumbs[c];
        for (int i = 0; i < kZThumbWidth * kZThumbHeight; ++i) {
            // An image without a buffer is written as zeros, so each camera still takes 12288
            // bytes.
            const uint32_t v = thumb.depth ? static_cast<uint32_t>(thumb.depth[i]) : 0u;
            for (int b = 0; b < 4; ++b)
                bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    }
    return bytes;
}

void freeZThumbs() {
    for (CZThumb& thumb : gZThumbs)
        thumb.release();
}
