// Packed bitmaps: an 8-bit picture with a transparent colour kept as runs of opaque pixels per row,
// built from raw pictures, read and written as PBM files, remapped through .ACT palettes and drawn
// clipped into the frame or unclipped into any buffer. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kPackedNameSize = 20;
constexpr int kPbmHeaderSize = 28;

class CPackedBitmap {
  public:
    CPackedBitmap() = default;
    CPackedBitmap(const char* name, int width, int height, int transparent, int remap);
    ~CPackedBitmap();
    CPackedBitmap(const CPackedBitmap&) = delete;
    CPackedBitmap& operator=(const CPackedBitmap&) = delete;

    void free();
    void freeData();
    void setName(const char* name);
    const char* name() const { return name_; }

    // Packs a raw picture (stride 0: width); every failure is fatal.
    void load(const uint8_t* pixels, int width, int height, int transparent, int stride);
    void loadRaw(const char* name, int width, int height, int transparent, int remap);
    void reloadRaw(int remap);
    void refillRuns(const uint8_t* pixels, int stride);
    void loadPbm(const char* name, int remap);
    // Reads a PBM record from an open file (fatal on a short or corrupt one); with skipData the file
    // moves past the runs and only the size and row offsets are kept.
    void readPbm(std::FILE* file, int skipData);
    // The same without ending the program: null on success, else the refusal's text.
    const char* tryReadPbm(std::FILE* file, int skipData);
    void writePbm(std::FILE* file) const;
    void savePbm(const char* path) const;
    void reload(int remap);

    void remap(const uint8_t table[256]);
    void remapFromAct(const char* name);
    void remapOwn();

    // The palette index at (x, y); -1 when transparent or outside.
    int getPixel(int x, int y) const;
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int memoryUsed() const;
    const uint8_t* data() const { return data_; }
    const int32_t* rowOffsets() const { return rowOffsets_; }
    int transparent() const { return transparent_; }

    void draw(int x, int y) const;
    void drawPart(int x, int y, int left, int top, int right, int bottom) const;
    void drawWindowed(int x, int y, int left, int top, int right, int bottom) const;
    void drawClipped(int x, int y, int clipLeft, int clipTop, int clipRight, int clipBottom) const;
    void copyNoClip(void* destination, int stride, int bitsPerPixel) const;
    void copyNoClipAt(void* destination, int stride, int bitsPerPixel, int x, int y) const;

  private:
    const char* readPbmCore(std::FILE* file, int skipData);

    char name_[kPackedNameSize] = {};
    uint8_t* data_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t* rowOffsets_ = nullptr; // height + 1 entries
    int32_t transparent_ = 0;       // of the last packing, for repacking a raw source
};

// Writes the PBG magic and a frame count; fatal "Error writing PBG header" on a write error.
void writePbgHeader(int count, std::FILE* file);
