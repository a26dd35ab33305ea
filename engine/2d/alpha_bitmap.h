// CAlphaBitmap: a palette-indexed picture with a per-pixel opacity map, loaded from art\<name>.raw,
// .act and an optional .opa, and blended over the frame. Its palette is converted to the display
// format when it is loaded, so it must be loaded again after a change of display depth.
#pragma once

#include <cstdint>

class CAlphaBitmap {
  public:
    CAlphaBitmap();
    ~CAlphaBitmap();
    CAlphaBitmap(const CAlphaBitmap&) = delete;
    CAlphaBitmap& operator=(const CAlphaBitmap&) = delete;

    // Frees old buffers and allocates width x height pixels and opacity bytes and the palette; fatal
    // "CAlphaBitmap::allocate - Out of memory" when that fails or the size is not positive.
    void allocate(int width, int height);
    void freeMemory();
    // Fatal "CAlphaBitmap::load - Can't open %s" when the picture or its palette is missing.
    void load(const char* name, int width, int height);
    // As load, with the same fatal errors, but only the palette is read now: the picture's files stay
    // open and its pixels and opacity are read from them the first time they are needed (drawn,
    // shrunk, or readPixels). A file removed meanwhile is still read through its open handle.
    void open(const char* name, int width, int height);
    // Reads the pixels and opacity of a picture opened with open; nothing otherwise.
    void readPixels();
    // The picture was opened and its pixels are not read yet.
    bool pixelsPending() const { return openFiles != nullptr; }
    // alpha 0..0xFFFF (0xFFFF opaque). draw clips to the screen; drawRect draws the source rectangle
    // (left, top)-(right, bottom) at (x, y), limited to the bitmap and the screen.
    void draw(int x, int y, uint32_t alpha);
    void drawRect(int x, int y, int left, int top, int right, int bottom, uint32_t alpha);
    void shrink(int factorX, int factorY);
    void installPalette();
    void setOpacity(int value);
    void opacityFromPixels();

    uint8_t* pixels;
    uint8_t* opacity;
    uint32_t* palette;
    int32_t width;
    int32_t height;

  private:
    struct SOpenFiles;
    SOpenFiles* openFiles = nullptr; // the picture's files while its pixels are unread
};
