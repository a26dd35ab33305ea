#include "wincore/display/frame_buffer.h"

#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "engine/fixed/clip_window.h"
#include "engine/fixed/fixed_view.h"
#include "engine/ini/settings.h"
#include "wincore/input.h"
#include "wincore/window.h"

SFrameBuffer FrameBuffer;
uint32_t gReciprocals[kReciprocalCount];
int gAccelerated = 0;
SDisplayRenderer gDisplayRenderer;
SDisplay2D gDisplay2D;

namespace {

size_t frameBytes(int width, int height, int bitsPerPixel) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bitsPerPixel / 8);
}

size_t depthBytes(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 64;
}

uint32_t* alignDepth(uint8_t* storage) {
    auto address = reinterpret_cast<uintptr_t>(storage + 16) & ~static_cast<uintptr_t>(15);
    return reinterpret_cast<uint32_t*>(address);
}

// Allocates both buffers for a size; the fatal texts are those of the display layer.
void allocateBuffers(int width, int height, int bitsPerPixel, uint8_t*& pixels, uint8_t*& zStorage) {
    pixels = static_cast<uint8_t*>(std::calloc(frameBytes(width, height, bitsPerPixel) + 1, 1));
    if (!pixels) FATAL("WDDVMEM: Fatal - out of frame buffer memory");
    zStorage = static_cast<uint8_t*>(std::calloc(depthBytes(width, height), 1));
    if (!zStorage) FATAL("WDDVMEM: Fatal - out of Z buffer memory");
}

// Creates the flip chain, trying the three surface descriptions in order.
platform::Surface* createFlipChain() {
    if (auto* s = platform::createPrimarySurface(2, platform::SurfaceMemory::Video)) return s;
    if (auto* s = platform::createPrimarySurface(1, platform::SurfaceMemory::Video)) return s;
    return platform::createPrimarySurface(1, platform::SurfaceMemory::System);
}

void copyRow(uint8_t* destination, const uint8_t* source, size_t bytes) {
    std::memcpy(destination, source, bytes);
}

int presentPluginFrame(SApiHost* host, const void* pixels, int width, int height, int pitch,
                       int bitsPerPixel);

} // namespace

void clearFrameBuffer() {
    if (gAccelerated) {
        if (gDisplayRenderer.clear) gDisplayRenderer.clear();
        return;
    }
    // The frame rows are cleared in 32-byte blocks; every mode width of the system fills them exactly.
    // Rows of other widths are cleared to their own end, never past it.
    size_t bytes = static_cast<size_t>(FrameBuffer.width) * static_cast<size_t>(FrameBuffer.bitsPerPixel / 8);
    for (int y = 0; y < FrameBuffer.height && y < kMaxScreenRows; ++y)
        if (FrameBuffer.rows[y]) std::memset(FrameBuffer.rows[y], 0, bytes);
}

void allocFrameBuffers() {
    allocateBuffers(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel, FrameBuffer.pixels,
                    FrameBuffer.zStorage);
    FrameBuffer.zPixels = alignDepth(FrameBuffer.zStorage);
}

// The row tables go with the buffers: no row may point at freed memory.
void freeFrameBuffers() {
    std::free(FrameBuffer.pixels);
    std::free(FrameBuffer.zStorage);
    FrameBuffer.pixels = nullptr;
    FrameBuffer.zStorage = nullptr;
    FrameBuffer.zPixels = nullptr;
    for (int y = 0; y < kMaxScreenRows; ++y) {
        FrameBuffer.rows[y] = nullptr;
        FrameBuffer.zRows[y] = nullptr;
    }
}

namespace {
// Zeroed buffers for the record's size, as freeFrameBuffers and allocFrameBuffers make them; buffers
// of the same byte sizes are cleared and kept, since fresh memory costs a page fault per page the first
// time it is written.
void renewFrameBuffers(size_t oldFrameBytes, size_t oldDepthBytes) {
    const size_t newFrameBytes = frameBytes(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel);
    const size_t newDepthBytes = depthBytes(FrameBuffer.width, FrameBuffer.height);
    if (!FrameBuffer.pixels || !FrameBuffer.zStorage || oldFrameBytes != newFrameBytes ||
        oldDepthBytes != newDepthBytes) {
        freeFrameBuffers();
        allocFrameBuffers();
        return;
    }
    std::memset(FrameBuffer.pixels, 0, newFrameBytes + 1);
    std::memset(FrameBuffer.zStorage, 0, newDepthBytes);
    for (int y = 0; y < kMaxScreenRows; ++y) {
        FrameBuffer.rows[y] = nullptr;
        FrameBuffer.zRows[y] = nullptr;
    }
}
} // namespace

void buildRowTables() {
    if (!FrameBuffer.pixels || !FrameBuffer.zPixels) return;
    size_t rowBytes = frameBytes(FrameBuffer.width, 1, FrameBuffer.bitsPerPixel);
    int height = FrameBuffer.height < kMaxScreenRows ? FrameBuffer.height : kMaxScreenRows;
    for (int y = 0; y < height; ++y) {
        FrameBuffer.rows[y] = FrameBuffer.pixels + static_cast<size_t>(y) * rowBytes;
        FrameBuffer.zRows[y] = FrameBuffer.zPixels + static_cast<size_t>(y) * FrameBuffer.width;
    }
}

void releaseSurfaces() {
    if (FrameBuffer.ddPalette) {
        platform::releasePalette(FrameBuffer.ddPalette);
        FrameBuffer.ddPalette = nullptr;
    }
    // The back buffer belongs to the primary surface and goes with it.
    FrameBuffer.backSurface = nullptr;
    if (FrameBuffer.frontSurface) {
        platform::releaseSurface(FrameBuffer.frontSurface);
        FrameBuffer.frontSurface = nullptr;
    }
}

int closeDirectDraw() {
    releaseSurfaces();
    if (FrameBuffer.directDraw) {
        platform::restoreDisplayMode();
        platform::closeDisplayDevice();
        FrameBuffer.directDraw = 0;
    }
    return 1;
}

int reopenDirectDraw() {
    closeDirectDraw();
    if (!platform::openDisplayDevice()) return 0;
    FrameBuffer.directDraw = 1;
    // Exclusive full screen for the main window: the platform window always shows the whole frame.
    return 1;
}

int openDisplay() {
    allocFrameBuffers();
    reopenDirectDraw();
    if (gDisplayRenderer.load) gDisplayRenderer.load(gMainWindow, presentPluginFrame);
    return 1;
}

int highestBit(uint32_t value) {
    if (!value) return 32;
    int bit = 31;
    while (!(value & (1u << bit)))
        --bit;
    return bit;
}

void init2D() {
    FrameBuffer.bitsPerPixel = 32;
    openDisplay();
    setScreenResolution(640, 480, 32);
    const SDisplay2D& draw = gDisplay2D;
    if (draw.loadPalette) draw.loadPalette("vga.act");
    if (draw.loadQuickMap) draw.loadQuickMap("vga.map");
    // Without a mode there is no surface to take the palette; the start-up reports the refused mode.
    if (FrameBuffer.backSurface && draw.setpal) draw.setpal();
    gReciprocals[0] = 0xFFFFFFFFu;
    for (uint32_t i = 1; i < kReciprocalCount; ++i)
        gReciprocals[i] = 0xFFFFFFFFu / i;
    if (draw.loadDefaultPalette) draw.loadDefaultPalette();
}

void shutdown2D() {
    freeFrameBuffers();
    if (gDisplayRenderer.kill) gDisplayRenderer.kill();
    releaseSurfaces();
    if (FrameBuffer.directDraw) {
        platform::restoreDisplayMode();
        platform::closeDisplayDevice();
        FrameBuffer.directDraw = 0;
    }
}

int setScreenResolution(int width, int height, int bitsPerPixel) {
    releaseSurfaces();
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) return 0;
    // The row tables hold 1200 rows; larger or empty modes are refused like a refused display mode.
    if (width <= 0 || height <= 0 || height > kMaxScreenRows || width > 4096) return 0;

    // The display is asked first, so that a refused mode leaves the record, the buffers and the row
    // tables as they were (the rows must never point at freed memory).
    int convert24 = 0;
    if (!platform::setDisplayMode(width, height, bitsPerPixel)) {
        if (bitsPerPixel != 32 || !platform::setDisplayMode(width, height, 24)) return 0;
        convert24 = 1;
    }
    platform::Surface* front = createFlipChain();
    if (!front) return 0;

    const size_t oldFrameBytes = frameBytes(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel);
    const size_t oldDepthBytes = depthBytes(FrameBuffer.width, FrameBuffer.height);
    FrameBuffer.width = width;
    FrameBuffer.height = height;
    FrameBuffer.bitsPerPixel = bitsPerPixel;
    FrameBuffer.convert24 = convert24;
    renewFrameBuffers(oldFrameBytes, oldDepthBytes);

    FrameBuffer.frontSurface = front;
    FrameBuffer.backSurface = platform::backBuffer(front);
    if (!FrameBuffer.backSurface) FATAL("setScreenResolution - Create back buffer failed!");

    buildRowTables();
    setClipWindow(0, 0, width - 1, height - 1);
    if (gDisplay2D.setpal) gDisplay2D.setpal();
    for (int i = 0; i < 3; ++i) {
        clearFrameBuffer();
        flipScreen();
    }
    return 1;
}

void openScreenDevice() {
    if (FrameBuffer.convert24 || gAccelerated) return;
    platform::SurfaceLock lock;
    if (platform::lockSurface(FrameBuffer.backSurface, lock) != platform::DisplayResult::Ok || !lock.pixels)
        FATAL("openScreenDevice - Unable to lock screen!");
    int height = FrameBuffer.height < lock.height ? FrameBuffer.height : lock.height;
    for (int y = 0; y < height; ++y)
        FrameBuffer.rows[y] = lock.pixels + static_cast<size_t>(y) * lock.pitch;
}

void closeScreenDevice() {
    if (FrameBuffer.convert24) return;
    if (gAccelerated) {
        FrameBuffer.drawnInPlace = 1;
        return;
    }
    buildRowTables();
    if (platform::unlockSurface(FrameBuffer.backSurface) != platform::DisplayResult::Ok)
        FATAL("closeScreenDevice - Unable to unlock");
    FrameBuffer.drawnInPlace = 1;
}

namespace {

// Copies a frame of rows `pitch` bytes apart into the front surface, never more than it holds.
void presentPixels(const uint8_t* pixels, int width, int height, size_t pitch, int bitsPerPixel) {
    platform::SurfaceLock lock;
    if (platform::lockSurface(FrameBuffer.frontSurface, lock) != platform::DisplayResult::Ok || !lock.pixels)
        return;
    size_t rowBytes = frameBytes(width, 1, bitsPerPixel);
    size_t surfaceRow = frameBytes(lock.width, 1, lock.format.bitsPerPixel);
    if (rowBytes > surfaceRow) rowBytes = surfaceRow;
    if (rowBytes > pitch) rowBytes = pitch;
    int rows = height < lock.height ? height : lock.height;
    for (int y = 0; y < rows; ++y)
        copyRow(lock.pixels + static_cast<size_t>(y) * lock.pitch, pixels + static_cast<size_t>(y) * pitch,
                rowBytes);
    if (platform::unlockSurface(FrameBuffer.frontSurface) != platform::DisplayResult::Ok)
        FATAL("Unable to unlock front buffer");
}

void presentSoftware() {
    presentPixels(FrameBuffer.pixels, FrameBuffer.width, FrameBuffer.height,
                  frameBytes(FrameBuffer.width, 1, FrameBuffer.bitsPerPixel), FrameBuffer.bitsPerPixel);
}

// The renderer plug-in's present: its finished frame goes the software present's way.
int presentPluginFrame(SApiHost*, const void* pixels, int width, int height, int pitch, int bitsPerPixel) {
    if (!pixels || width <= 0 || height <= 0 || pitch <= 0 || bitsPerPixel != FrameBuffer.bitsPerPixel)
        return 0;
    // The accelerated mode closed the software display; the window shows the plug-in's frames through a
    // surface of the plug-in's mode, made on the first present.
    if (!FrameBuffer.frontSurface) {
        if (!platform::displayDeviceOpen() && !reopenDirectDraw()) return 0;
        if (!platform::setDisplayMode(width, height, bitsPerPixel)) return 0;
        FrameBuffer.frontSurface = createFlipChain();
        if (!FrameBuffer.frontSurface) return 0;
    }
    presentPixels(static_cast<const uint8_t*>(pixels), width, height, static_cast<size_t>(pitch),
                  bitsPerPixel);
    return 1;
}

void convertTo24() {
    FrameBuffer.convert24 = 0;
    openScreenDevice();
    for (int y = 0; y < FrameBuffer.height; ++y) {
        const uint8_t* source = FrameBuffer.pixels + static_cast<size_t>(y) * FrameBuffer.width * 4;
        uint8_t* destination = FrameBuffer.rows[y];
        for (int x = 0; x < FrameBuffer.width; ++x) {
            destination[3 * x] = source[4 * x];
            destination[3 * x + 1] = source[4 * x + 1];
            destination[3 * x + 2] = source[4 * x + 2];
        }
    }
    closeScreenDevice();
    FrameBuffer.convert24 = 1;
}

} // namespace

void flipScreen() {
    if (gAppActive != 0) {
        if (gAccelerated) {
            if (gDisplayRenderer.toggle) gDisplayRenderer.toggle(0);
        } else if (!FrameBuffer.drawnInPlace && !FrameBuffer.convert24) {
            presentSoftware();
        } else {
            if (!FrameBuffer.drawnInPlace) convertTo24();
            if (FrameBuffer.frontSurface &&
                platform::flipSurface(FrameBuffer.frontSurface) == platform::DisplayResult::SurfaceLost)
                videoRestore();
        }
    }
    FrameBuffer.drawnInPlace = 0;
    pumpMessages();
}

void setAcceleratedVideoMode() {
    FrameBuffer.accelRequested = 1;
    if (!useDirect3D) return;
    if (FrameBuffer.bitsPerPixel < 16) {
        setScreenResolution(FrameBuffer.width, FrameBuffer.height, 16);
        clearFrameBuffer();
        if (auto draw = gDisplay2D.drawString) {
            draw("You have hit a kludge in the program.", 0, 0);
            draw("You are setting acceleration mode without setting", 0, 22);
            draw("the appropriate bit depth first.", 0, 33);
            draw("I am forcing the screen to switch to 16bpp mode.", 0, 44);
            draw("Press any key to continue.", 0, 66);
        }
        flipScreen();
        waitForTypedKey();
    }
    clearFrameBuffer();
    closeDirectDraw();
    if (gDisplayRenderer.setVideoMode &&
        gDisplayRenderer.setVideoMode(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel))
        return;
    useDirect3D = 0;
    gAccelerated = 0;
    releaseSurfaces();
    reopenDirectDraw();
    setScreenResolution(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel);
}

void enterAcceleratedMode() {
    setAcceleratedVideoMode();
}

void leaveAcceleratedMode() {
    FrameBuffer.accelRequested = 0;
    if (!useDirect3D) return;
    if (gDisplayRenderer.restoreVideoMode) gDisplayRenderer.restoreVideoMode();
    closeDirectDraw();
    reopenDirectDraw();
    setScreenResolution(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel);
}

void videoMinimize() {
    // The platform window has no minimised state; giving the plug-in's mode back is what matters.
    if (useDirect3D && FrameBuffer.accelRequested && gDisplayRenderer.restoreVideoMode)
        gDisplayRenderer.restoreVideoMode();
}

void videoRestore() {
    if (useDirect3D && FrameBuffer.accelRequested) {
        if (!gDisplayRenderer.setVideoMode ||
            !gDisplayRenderer.setVideoMode(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel)) {
            useDirect3D = 0;
            closeDirectDraw();
            if (platform::openDisplayDevice()) FrameBuffer.directDraw = 1;
            setScreenResolution(FrameBuffer.width, FrameBuffer.height, FrameBuffer.bitsPerPixel);
        }
        if (gMainWindow) platform::raiseWindow(gMainWindow);
        return;
    }
    if (!FrameBuffer.frontSurface) return;
    platform::restoreSurface(FrameBuffer.frontSurface);
    if (FrameBuffer.backSurface) platform::restoreSurface(FrameBuffer.backSurface);
    if (FrameBuffer.ddPalette && platform::attachPalette(FrameBuffer.frontSurface, FrameBuffer.ddPalette) !=
                                     platform::DisplayResult::Ok)
        FATAL("videoRestore - Unable to set front buffer palette");
}

void videoPaint() {}

// What the fatal path, the fixed-point view, the window and the input waits need of the display.
[[maybe_unused]] static const bool gDisplayLent = [] {
    gFatalShutdown.display = shutdown2D;
    gViewFrameSize = [](int32_t* width, int32_t* height) {
        *width = FrameBuffer.width;
        *height = FrameBuffer.height;
    };
    gWindowDisplay.present = flipScreen;
    gWindowDisplay.restore = videoRestore;
    gWindowDisplay.minimize = videoMinimize;
    gWindowDisplay.paint = videoPaint;
    return true;
}();
