// Projected light filters: CVantorFilter (a square 8-bit pattern of intensities 0..63 from a headerless
// file in art), the built-in spot filters chosen by a light's spread, the named cache gFilterCache that set
// lights load through, and gFilterFX, the movie played into the screen filter "movscrn.raw".
// Main thread only.
#pragma once

#include "core/camera/light_buffer.h" // kMovieScreenFilter

#include <cstddef>
#include <cstdint>

constexpr int kSmallSpotFilters = 8; // 64 x 64, for maps at most 256 wide
constexpr int kLargeSpotFilters = 4; // 256 x 256
constexpr int kFilterCacheSize = 64;
constexpr int kFilterNameSize = 40; // a cached name is shorter than this
constexpr int kMovieFrameBytes = 8192;
constexpr int kMovieFrameOffset = 4096; // where a frame lands in the screen filter
constexpr float kMovieFramesPerSecond = 30.0f;

class CVantorFilter {
  public:
    int32_t width = 64, height = 64;
    char name[64] = "unnamed";
    uint8_t* pixels = nullptr; // row-major, width x height

    CVantorFilter() = default;
    ~CVantorFilter() { freeMemory(); }
    CVantorFilter(const CVantorFilter&) = delete;
    CVantorFilter& operator=(const CVantorFilter&) = delete;

    void allocMemory(); // fatal when the texels cannot be had
    void freeMemory();
    // Reads art\<name>; a bad name, size or file is fatal.
    void load(const char* fileName);
    // The checked core of load over the file's bytes: 1, or 0 with the first problem in `message`
    // (the fatal text load would give).
    int loadFromBytes(const char* fileName, const uint8_t* bytes, size_t size, char* message,
                      size_t messageSize);
    // A radial falloff of the gain: fresh texels, or the loaded ones multiplied by it (modulate).
    void makeFalloff(float gain, int modulate);
};

extern CVantorFilter gSmallSpotFilters[kSmallSpotFilters];
extern CVantorFilter gLargeSpotFilters[kLargeSpotFilters];
// Builds the twelve spot filters (start-up).
void makeSpotFilters();

class CFilterCache {
  public:
    int32_t count = 0;
    char names[kFilterCacheSize][kFilterNameSize] = {};
    CVantorFilter* filters[kFilterCacheSize] = {};

    CFilterCache() = default;
    ~CFilterCache() { flush(); }
    CFilterCache(const CFilterCache&) = delete;
    CFilterCache& operator=(const CFilterCache&) = delete;

    // The cached filter of that exact (case-sensitive) name, loaded on first use with a 1.333 falloff
    // when asked. The 65th name is fatal.
    CVantorFilter* getFilter(const char* fileName, int falloff);
    CVantorFilter* lookupFilter(const char* fileName) const; // never loads
    void flush();
};
extern CFilterCache gFilterCache;

class CFilterFX {
  public:
    int32_t frameCount = 0;
    uint8_t* frames = nullptr; // frameCount x 8192 texels 0..31
    float currentFrame = 0.0f;

    CFilterFX() = default;
    ~CFilterFX() { freeFrames(); }
    CFilterFX(const CFilterFX&) = delete;
    CFilterFX& operator=(const CFilterFX&) = delete;

    // Loads <name>\<name>.txt (the frame count) and <name>\<name>.mov; null puts the screen filter's still
    // picture back. A bad name, count or file is fatal.
    void loadMovie(const char* name);
    // The checked core of loadMovie over the two files' bytes (null: missing): 1, or 0 with the fatal text.
    // A .mov shorter than its count plays the frames it holds (`shortened` set).
    int loadMovieFromBytes(const char* name, const char* countText, const uint8_t* mov, size_t movSize,
                           int* shortened, char* message, size_t messageSize);
    // One simulation step of the frame time: 30 frames a second into the cached screen filter.
    void process();
    void advance(float seconds);
    void freeFrames();
};
extern CFilterFX gFilterFX;
