// Display modes, surfaces and palettes: a primary surface with back buffers, lock/unlock with a pitch,
// flip, an 8-bit palette and lost surfaces. The visible surface is shown in the window, scaled by the
// largest whole factor that fits, after every flip and every unlock of the primary surface; in headless
// mode it is only kept, and tests read it back.
// Threads: every function here belongs to the main thread (the one that runs the message pump); another
// thread that must stop the program posts a fatal error to it (core/base/fatal.h) and never tears the
// display down itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class DisplayResult { Ok, Failed, SurfaceLost };

// Bit masks of a 16-, 24- or 32-bit pixel; all zero for 8 bits (palette indices).
// 16 bits: RGB 565. 24 bits: 3 bytes B, G, R in memory. 32 bits: 0x00RRGGBB.
struct PixelFormat {
    int bitsPerPixel = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

struct Surface; // opaque
struct Palette; // opaque

struct SurfaceLock {
    uint8_t* pixels = nullptr; // first byte of row 0
    int pitch = 0;             // bytes from one row to the next (at least width x bytes per pixel)
    int width = 0, height = 0;
    PixelFormat format;
};

enum class SurfaceMemory { Video, System };

// The display device. open/close may be repeated; close restores the desktop mode and releases every
// surface and palette still alive.
bool openDisplayDevice();
void closeDisplayDevice();
bool displayDeviceOpen();

// Sets the mode the game draws at: depth 8, 16, 24 or 32 and at most 4096 x 4096. False when refused.
bool setDisplayMode(int width, int height, int bitsPerPixel);
void restoreDisplayMode();
PixelFormat displayPixelFormat(); // of the current mode; bitsPerPixel 0 when none is set

// A primary flipping surface of the current mode with 1 or 2 back buffers; null when refused (no mode,
// bad count, or a test made it fail). The primary surface owns its back buffers.
Surface* createPrimarySurface(int backBufferCount, SurfaceMemory memory);
// The first back buffer of a primary surface; null for none.
Surface* backBuffer(Surface* primary);
// Frees a primary surface (with its back buffers); a back buffer alone is freed with its primary.
void releaseSurface(Surface* surface);

// Locks a surface for direct access. Failed for no surface or an already locked one; SurfaceLost while lost.
DisplayResult lockSurface(Surface* surface, SurfaceLock& lock);
DisplayResult unlockSurface(Surface* surface);
// Exchanges the primary surface with the next back buffer in the chain and shows it.
DisplayResult flipSurface(Surface* primary);
// Gives a lost surface its memory back (contents undefined); Ok when it was not lost.
DisplayResult restoreSurface(Surface* surface);

Palette* createPalette(const PaletteEntry entries[256]);
void setPaletteEntries(Palette* palette, int first, int count, const PaletteEntry* entries);
DisplayResult attachPalette(Surface* primary, Palette* palette);
void releasePalette(Palette* palette);

// The last frame shown, as 0x00RRGGBB pixels of the mode's size (rows packed). Any backend.
struct PresentedFrame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
bool readPresentedFrame(PresentedFrame& frame);
int presentCount(); // frames shown since the device opened

// Test hooks: make the display refuse a depth, the next surface creations fail, a primary surface's back
// buffer unobtainable, or every surface lost.
void refuseDisplayDepth(int bitsPerPixel, bool refuse);
void failNextSurfaceCreations(int count);
void failBackBufferLookups(bool fail);
void loseAllSurfaces();
void clearDisplayTestHooks();

} // namespace platform
