// Shared set-up of the font tests: a scratch data tree with the file hooks, and a small frame
// buffer of the test's own memory that all 2D drawing is redirected into.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/font_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

// A mapped frame of width x height at 8, 16 or 32 bits, cleared to `clear`, with an 8-8-8 or 5-6-5
// pixel format and a palette whose entry i is (i, 255 - i, i / 2).
class CFontFrame {
  public:
    CFontFrame(int width, int height, int bitsPerPixel, uint32_t clear = 0)
        : width_(width), height_(height), bytes_(bitsPerPixel / 8),
          memory_(static_cast<size_t>(width) * height * (bitsPerPixel / 8)) {
        for (int i = 0; i < 256; ++i) {
            gPalette[i * 3] = static_cast<uint8_t>(i);
            gPalette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
            gPalette[i * 3 + 2] = static_cast<uint8_t>(i / 2);
        }
        if (bitsPerPixel == 16)
            setPixelFormatMasks(0xF800, 0x07E0, 0x001F);
        else
            setPixelFormatMasks(0xFF0000, 0x00FF00, 0x0000FF);
        mapFrameBuffer(memory_.data(), width, height, bitsPerPixel, 0);
        buildPixelTables();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set(x, y, clear);
    }
    ~CFontFrame() { unmapFrameBuffer(); }
    CFontFrame(const CFontFrame&) = delete;
    CFontFrame& operator=(const CFontFrame&) = delete;

    uint32_t at(int x, int y) const {
        const uint8_t* p = memory_.data() + (static_cast<size_t>(y) * width_ + x) * bytes_;
        return bytes_ == 1   ? *p
               : bytes_ == 2 ? *reinterpret_cast<const uint16_t*>(p)
                             : *reinterpret_cast<const uint32_t*>(p);
    }
    void set(int x, int y, uint32_t v) {
        uint8_t* p = memory_.data() + (static_cast<size_t>(y) * width_ + x) * bytes_;
        if (bytes_ == 1)
            *p = static_cast<uint8_t>(v);
        else if (bytes_ == 2)
            *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
        else
            *reinterpret_cast<uint32_t*>(p) = v;
    }
    // Pixels that differ from v.
    int countNot(uint32_t v) const {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                n += at(x, y) != v;
        return n;
    }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_, bytes_;
    std::vector<uint8_t> memory_;
};

class FontTest : public ::testing::Test {
  protected:
    // First, so each test draws text from the drawing state a program starts with (the text shade, the
    // colour tables), whatever an earlier test left.
    CDrawingAtStart drawingAtStart;
    void SetUp() override { installFileHooks(); }
    // Writes a picture with its palette and opacity map into art.
    void writeArt(const std::string& name, const SFontPicture& picture) {
        ASSERT_TRUE(writeFontFiles(tree.root() + "/art", name, picture));
    }
    CTempTree tree;
};
