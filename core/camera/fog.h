// Drifting ground fog: the 16 x 16 x 16 density grid that tiles space, the march along a view ray, the
// view's precomputed fog frames with their animation blend, and the span routines that paint fog and
// light beams into the current frame. One module instance of each; main thread only.
#pragma once

#include <cstdint>

struct SScanEdge;
class CInStream;
class COutStream;

constexpr int kFogGridCells = 4096;
constexpr int kFogFrames = 16;
constexpr int kFogFrameBytes = 320 * 240;

struct SFogGrid {
    uint8_t density[kFogGridCells]; // cell (x, y, z) at z x 256 + y x 16 + x
    int32_t offset[3];              // fixed units
    int32_t drift[3];               // 16.16
    int32_t ceiling;                // fixed units; 0 no limit
    int32_t densityScale;           // 16.16; 0 no fog
};

// Nine words: fog colour, drift per second, the two scalars the view camera takes, and the temperature
// (characters show their breath below 32.0). The set file's fog block.
struct SFogBlock {
    int32_t fogR = 0, fogG = 0, fogB = 0;
    float fogVel[3] = {};
    float fogScalars[2] = {};
    float temperature = 50.0f;
};

// A view's fog parameters: colour indices, fogVel (world units per fog frame), ceiling and density
// (fogScalars[0], [1]) and the temperature.
using SFogSettings = SFogBlock;

struct SFogState {
    uint8_t frames[kFogFrames][kFogFrameBytes];
    uint8_t current[kFogFrameBytes];
    int32_t frameCount = kFogFrames;
    int32_t refresh = 0;
    int32_t index = 0;
    int32_t fraction = 0; // 16.16
    int32_t colour[3] = {64, 64, 64};
    int32_t paintDensity = 0; // 0..255 x 256, what paintFogSpan writes
};

extern SFogGrid gFogGrid;
extern SFogState gFog;

void makeFogGrid(SFogGrid* grid);
// 0..0x4000 along the ray from a to b (fixed units) over depth; stops when it saturates.
int32_t fogAlongRay(const SFogGrid* grid, const int32_t a[3], const int32_t b[3], int32_t depth);
void setFogGridTime(SFogGrid* grid, int32_t index, int32_t fraction);
// The view's fog becomes current: colour (also to the plug-in), drift, ceiling and density.
void setFog(const SFogSettings& settings);
void writeFogParams(const SFogSettings& settings, COutStream* out);
// The blend of frames index and index + 1 by fraction into the current frame, over a w x h grid.
void blendFogFrames(int32_t index, int32_t fraction, int gridWidth, int gridHeight);
// Prepares the current frame as clearLightBuffer does: blend, or copy frame 0 when marked.
void prepareFogFrame(int gridWidth, int gridHeight);
// Advances the animation by dt (16.16 seconds), four frames a second, and moves the grid with it.
void advanceFogTime(int32_t dt);
int fogFrameCount(const SFogSettings& settings);

// Span routines for CVantorRenderer::spanFuncPoly (the current camera's grid).
void paintFogSpan(int row, SScanEdge* left, SScanEdge* right);
void paintBeamSpan(int row, SScanEdge* left, SScanEdge* right);
