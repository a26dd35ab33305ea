// The display layer: the one display record FrameBuffer with its row tables, the display mode, the
// present of each frame, drawing in place on the screen surface, focus loss and restore, and the
// accelerated-mode hand-over to the renderer plug-in. Main thread only.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "plugins/renderer_api.h"

namespace platform {
struct Window;
}

constexpr int kMaxScreenRows = 1200;
constexpr int kReciprocalCount = 4098; // 0xFFFFFFFF / k up to the widest mode (4096) plus one

struct SFrameBuffer {
    int32_t width = 320;
    int32_t height = 200;
    int32_t bitsPerPixel = 8;
    uint8_t* pixels = nullptr;            // width x height x (bitsPerPixel / 8) bytes, rows packed
    uint8_t* zStorage = nullptr;          // width x height x 4 + 64 bytes
    uint32_t* zPixels = nullptr;          // zStorage + 16 lowered to a multiple of 16
    uint8_t* rows[kMaxScreenRows] = {};   // first byte of each colour row of the drawing target
    uint32_t* zRows[kMaxScreenRows] = {}; // first depth value of each row of the depth target
    int convert24 = 0;                    // the display runs at 24 bits; frames are drawn at 32 and converted
    int drawnInPlace = 0;   // the frame was drawn into the screen surface; the next present flips
    int accelRequested = 0; // the game asked for the accelerated mode
    // The platform's display device stands for the DirectDraw object: nonzero while it is held.
    int directDraw = 0;
    platform::Surface* frontSurface = nullptr;
    platform::Surface* backSurface = nullptr;
    platform::Palette* ddPalette = nullptr;
    platform::PaletteEntry ddPaletteEntries[256] = {};
};

extern SFrameBuffer FrameBuffer;
extern int gAccelerated; // the renderer plug-in owns the screen

// What the display asks of the renderer plug-in host (engine/plugin) and of the 2D layer (engine/2d);
// they lend it at start-up (static initialisation). An unset entry does nothing and answers 0.
struct SDisplayRenderer {
    // Loads the plug-in for the window; its finished frames come back through `present`.
    int (*load)(platform::Window* window, decltype(SApiHost::present) present) = nullptr;
    int (*kill)() = nullptr;
    int (*setVideoMode)(int width, int height, int bitsPerPixel) = nullptr;
    int (*restoreVideoMode)() = nullptr;
    int (*toggle)(int drawn) = nullptr;
    int (*clear)() = nullptr;
};
extern SDisplayRenderer gDisplayRenderer;
struct SDisplay2D {
    void (*loadPalette)(const char* name) = nullptr;
    void (*loadQuickMap)(const char* name) = nullptr;
    void (*loadDefaultPalette)() = nullptr;
    void (*setpal)() = nullptr;
    void (*drawString)(const char* text, int x, int y) = nullptr;
    // A colour 0x00RRGGBB as a pixel of the display's current depth.
    uint32_t (*displayPixel)(uint32_t rgb) = nullptr;
};
extern SDisplay2D gDisplay2D;
extern uint32_t gReciprocals[kReciprocalCount];

// Clears the frame (the plug-in's, in the accelerated mode) to colour 0.
void clearFrameBuffer();
void init2D();
// Safe at any time, also before init2D and twice (the fatal-error path calls it).
void shutdown2D();
// 1 on success; 0 when the depth is not 8, 16 or 32, the display refuses the mode or no primary
// surface can be made. A refused depth leaves the record and the buffers as they were.
int setScreenResolution(int width, int height, int bitsPerPixel);
void openScreenDevice();
void closeScreenDevice();
// Presents the frame (nothing while the application is inactive) and pumps the window messages.
void flipScreen();
void setAcceleratedVideoMode();
void enterAcceleratedMode();
void leaveAcceleratedMode();
void videoMinimize();
void videoRestore();
void videoPaint();

void releaseSurfaces();
int closeDirectDraw();
int reopenDirectDraw();
void allocFrameBuffers();
void freeFrameBuffers();
void buildRowTables();
int openDisplay();
int highestBit(uint32_t value);
