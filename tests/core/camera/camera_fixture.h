// Helpers of the camera tests: a guard that puts the camera module's and the renderer's global state
// back, and a stand-in plug-in whose entry points the test fills with recorders.
#pragma once

#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/camera/fog.h"
#include "core/game/game_loop.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"

#include "engine/fixed/fixed_view.h"
#include "engine/plugin/renderer_plugin.h"
#include <cstring>

struct SCameraStateGuard {
    SScreenShake shake = gScreenShake;
    CVantorCamera* current = gCurrentCamera;
    CVantorCamera* collector = gRectCollector;
    int backgroundDepth = gBackgroundDepth;
    int frameTicks = gFrameTicks;
    int level = gCameraGridLevel;
    SClipWindow clip = ClipWindow;
    SFixedView view = gFixedView;
    uint32_t fogColor = gFogColor;
    int32_t fogFrameCount = gFog.frameCount;
    int32_t fogColour[3] = {gFog.colour[0], gFog.colour[1], gFog.colour[2]};
    uint32_t shifts[3] = {gRedShift, gGreenShift, gBlueShift};

    // A still screen, as a program starts: an explosion of an earlier test may have left the screen shaking,
    // and the shake moves the composed rows.
    SCameraStateGuard() {
        gFrameTicks = 0;
        gScreenShake = SScreenShake();
    }
    ~SCameraStateGuard() {
        gScreenShake = shake;
        gCurrentCamera = current;
        gRectCollector = collector;
        gBackgroundDepth = backgroundDepth;
        gFrameTicks = frameTicks;
        gCameraGridLevel = level;
        ClipWindow = clip;
        gFixedView = view;
        gFogColor = fogColor;
        gFog.frameCount = fogFrameCount;
        std::memcpy(gFog.colour, fogColour, sizeof fogColour);
        gRedShift = shifts[0], gGreenShift = shifts[1], gBlueShift = shifts[2];
    }
};

// While one lives the plug-in counts as loaded and accelerated, with no entry points bound.
struct SPluginRecorder {
    SApiDllTable table = gApiTable;
    int accelerated = gAccelerated;
    void* module = gApiModule;
    int loaded = gApiLoaded;

    SPluginRecorder() {
        gApiTable = SApiDllTable{};
        static int dummy;
        gApiModule = &dummy;
        gAccelerated = 1;
        gApiLoaded = 1;
    }
    ~SPluginRecorder() {
        gApiTable = table;
        gAccelerated = accelerated;
        gApiModule = module;
        gApiLoaded = loaded;
    }
};
