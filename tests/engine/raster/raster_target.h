// A small drawing target for the span and rasteriser tests: colour rows at 8, 16 or 32 bits and a depth
// buffer, put in place of FrameBuffer's row tables and restored afterwards, with the span tables filled and
// the display's pixel format (565 at 16 bits, 0x00RRGGBB at 32) set for its depth and restored afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/2d/palette.h"
#include "engine/raster/span.h"
#include "wincore/display/frame_buffer.h"

// Points FrameBuffer's row tables at two vectors owned by the object, so span code writes into
// memory that a test can read back through pixel, depth or the raw vectors. The constructor saves
// the display globals before it changes them and the destructor puts them back, so targets whose
// lifetimes overlap must end in reverse order of creation. Callers keep x and y within the given
// size, because the accessors do no bounds check.
class CRasterTarget {
  public:
    CRasterTarget(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {
        std::memcpy(savedRows_, FrameBuffer.rows, sizeof savedRows_);
        std::memcpy(savedZRows_, FrameBuffer.zRows, sizeof savedZRows_);
        savedBits_ = FrameBuffer.bitsPerPixel;
        savedWidth_ = FrameBuffer.width;
        savedHeight_ = FrameBuffer.height;
        savedFormat_ = gPixelFormat16;
        // This must run before setPixelFormatMasks below, which overwrites the channel values
        // being saved.
        saveChannels();
        // The extra 64 bytes, and the 16 extra depth entries, leave room for a span that writes a
        // little past the last pixel. Both buffers start at zero.
        colour_.assign(static_cast<size_t>(width) * height * (bits / 8) + 64, 0);
        depth_.assign(static_cast<size_t>(width) * height + 16, 0);
        // Rows from height upwards get null pointers rather than keeping the previous target's
        // addresses.
        for (int y = 0; y < kMaxScreenRows; ++y) {
            FrameBuffer.rows[y] =
                y < height ? colour_.data() + static_cast<size_t>(y) * width * (bits / 8) : nullptr;
            FrameBuffer.zRows[y] = y < height ? depth_.data() + static_cast<size_t>(y) * width : nullptr;
        }
        FrameBuffer.bitsPerPixel = bits;
        FrameBuffer.width = width;
        FrameBuffer.height = height;
        gPixelFormat16 = {{0xF800, 0x07E0, 0x001F}, {0xF80000, 0xFC00, 0xF8}, {8, 5, 3}};
        // At 8 bits neither call runs, so the channel values stay as they were.
        if (bits == 16) setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
        if (bits == 32) setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
        // Entry 0 would divide by zero, so it gets the same value as entry 1. The entries depend
        // on the index alone, so they suit a target of any size.
        gReciprocals[0] = 0xFFFFFFFFu;
        for (uint32_t i = 1; i < kReciprocalCount; ++i)
            gReciprocals[i] = 0xFFFFFFFFu / i;
        initLaneLevels();
    }
    ~CRasterTarget() {
        std::memcpy(FrameBuffer.rows, savedRows_, sizeof savedRows_);
        std::memcpy(FrameBuffer.zRows, savedZRows_, sizeof savedZRows_);
        FrameBuffer.bitsPerPixel = savedBits_;
        FrameBuffer.width = savedWidth_;
        FrameBuffer.height = savedHeight_;
        gPixelFormat16 = savedFormat_;
        restoreChannels();
    }
    // A copy would restore the globals a second time, and the row tables would still point into
    // the first object's vectors.
    CRasterTarget(const CRasterTarget&) = delete;
    CRasterTarget& operator=(const CRasterTarget&) = delete;

    uint32_t pixel(int x, int y) const {
        const uint8_t* p = colour_.data() + (static_cast<size_t>(y) * width_ + x) * (bits_ / 8);
        if (bits_ == 32) return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        if (bits_ == 16) return static_cast<uint32_t>(p[0] | p[1] << 8);
        return p[0];
    }
    void setPixel(int x, int y, uint32_t value) {
        uint8_t* p = colour_.data() + (static_cast<size_t>(y) * width_ + x) * (bits_ / 8);
        // Copies the low bytes of value, which on a little-endian machine is the same byte order
        // that pixel reads.
        std::memcpy(p, &value, static_cast<size_t>(bits_ / 8));
    }
    // The frame as 0xRRGGBB pixels, row by row (16-bit pixels unpacked through the current format).
    std::vector<uint32_t> rgbPixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = pixel(x, y);
                out[static_cast<size_t>(y) * width_ + x] = bits_ == 16 ? unpackPixel16(p) : p & 0xFFFFFF;
            }
        return out;
    }
    uint32_t& depth(int x, int y) { return depth_[static_cast<size_t>(y) * width_ + x]; }
    void fillColour(uint32_t value) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                setPixel(x, y, value);
    }
    // Fills the spare entries after the last row too, while fillColour leaves the spare bytes at
    // the end of the colour buffer untouched.
    void fillDepth(uint32_t value) { std::fill(depth_.begin(), depth_.end(), value); }
    const std::vector<uint8_t>& colourBytes() const { return colour_; }
    const std::vector<uint32_t>& depthValues() const { return depth_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    // The channel shifts, divisors and scale bits that setPixelFormatMasks sets.
    static std::array<uint32_t*, 9> channels() {
        // Saving and restoring both go by position in this list, so its length must match
        // savedChannels_.
        return {&gRedShift,       &gRedDivisor, &gRedScaleBits, &gGreenShift,   &gGreenDivisor,
                &gGreenScaleBits, &gBlueShift,  &gBlueDivisor,  &gBlueScaleBits};
    }
    void saveChannels() {
        for (size_t i = 0; i < savedChannels_.size(); ++i)
            savedChannels_[i] = *channels()[i];
    }
    void restoreChannels() const {
        for (size_t i = 0; i < savedChannels_.size(); ++i)
            *channels()[i] = savedChannels_[i];
    }

    int width_, height_, bits_;
    std::vector<uint8_t> colour_;
    std::vector<uint32_t> depth_;
    uint8_t* savedRows_[kMaxScreenRows];
    uint32_t* savedZRows_[kMaxScreenRows];
    int savedBits_, savedWidth_, savedHeight_;
    SPixelFormat16 savedFormat_;
    std::array<uint32_t, 9> savedChannels_;
};
