// The raw full-screen pictures the event statements queue: art\<name> of exactly width x height
// palette indices and its 768-byte palette art\<base name>.act.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SQueuedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t palette[768] = {};
};

// The checked core over bytes already read: 1 when the sizes hold; else 0 with the message the game
// shows ("%s is %d bytes, but expected %dx%d=%d byte file" or, without a palette, "Can't open %s").
int parseQueuedPicture(const char* name, const char* paletteName, int width, int height,
                       const uint8_t* pixels, size_t pixelBytes, const uint8_t* palette, size_t paletteBytes,
                       SQueuedPicture& out, char* error, int errorSize);
// Reads both files through the file layer; a name that would leave the art folder is not found.
int loadQueuedPicture(const char* name, int width, int height, SQueuedPicture& out, char* error,
                      int errorSize);
// Nearest-pixel scaling to the screen: screen (x, y) takes picture (x * width / screenWidth,
// y * height / screenHeight). `screen` is screenWidth x screenHeight palette indices.
void scaleQueuedPicture(const SQueuedPicture& picture, int screenWidth, int screenHeight, uint8_t* screen);
// Set when the queued picture has no time limit (queued with 0 seconds).
extern int gPictureUntimed;
