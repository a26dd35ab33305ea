// A projected movie of any frame-count text and .mov bytes through the checked core of the movie loader,
// then, when it loads, played for steps of any length into screen filters of every size the loader
// takes: nothing is copied outside the screen's texels or read outside the frames.
//
// Input: a side byte (the screen filter is 64 + side % 193 texels square), a length byte for the count
// text, the count text, a step byte (the frame time in 1/64 s), then the .mov bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/light/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int side = 64 + data[0] % 193;
    size_t at = 1;
    const size_t textLength = data[at++];
    if (textLength > size - at) return 0;
    const std::string text(reinterpret_cast<const char*>(data + at), textLength);
    at += textLength;
    if (at >= size) return 0;
    const float step = data[at++] / 64.0f;
    char message[160];
    int shortened = 0;
    if (!gFilterFX.loadMovieFromBytes("fuzz", text.c_str(), data + at, size - at, &shortened, message,
                                      sizeof message))
        return 0;
    // The screen filter, cached as the set's light would have it.
    auto* screen = new CVantorFilter;
    screen->width = screen->height = side;
    screen->allocMemory();
    std::memset(screen->pixels, 1, static_cast<size_t>(side) * side);
    std::strcpy(gFilterCache.names[0], kMovieScreenFilter);
    gFilterCache.filters[0] = screen;
    gFilterCache.count = 1;
    for (int i = 0; i < 8; ++i)
        gFilterFX.advance(step);
    gFilterCache.flush();
    gFilterFX.freeFrames();
    return 0;
}
