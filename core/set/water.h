// The set's water plane (gWater): one level across the whole set drawn as a field of textured tiles
// around the world grid's centre, its shared wave and texture values, the frame state and the visible
// tile list that a camera's background pass fills and the frame pass draws.
#pragma once

#include "engine/2d/display_list.h"

#include <cstdint>

constexpr int kMaxWaterTiles = 4096;
constexpr int kWaterTextureCount = 16;
constexpr float kDefaultWaterTileSize = 32.0f;
// The field reaches at most this many tiles from the grid's centre each way, and no tile is larger.
constexpr int kMaxWaterTileReach = 64;
constexpr float kMaxWaterTileSize = 65536.0f;

// Values the set file gives every water surface (plane and patches).
struct SWaterShared {
    float waveAmplitude = 0.25f;
    int32_t waterFramePeriod = 8192; // 1/65536 s per texture frame
    float waterScrollU = 0.0f;       // texels per second
    float waterScrollV = 0.0f;
};
extern SWaterShared gWaterShared;

// What the plane's drawing keeps from frame to frame.
struct SWaterFrameState {
    int32_t frame = 0;      // 0..15
    int32_t frameClock = 0; // 1/65536 s
    int32_t u = 0, v = 0;   // 16.16 texels in [0, 256)
    float phase = 0.0f;     // radians
    int32_t tileCount = 0;
    int32_t tiles[kMaxWaterTiles][2] = {};
};
extern SWaterFrameState gWaterFrame;

class CWater {
  public:
    int32_t wavesOn = 0;
    float level = 0.0f; // 0: the set has no water plane
    float tileSize = kDefaultWaterTileSize;
    float visibleArea = 0.0f;

    // Collects the tiles the current camera sees into gWaterFrame (the renderer's view must be set).
    // A tile size <= 0 becomes 32.0 with a console line, then boundTileSize applies. Fatal past 4096
    // tiles.
    void buildVisibleTiles();
    // For a field that must reach `extent` from the grid's centre: a tile size that would need more than
    // kMaxWaterTileReach tiles each way becomes extent / (kMaxWaterTileReach - 1), one above
    // kMaxWaterTileSize becomes that, each with a console line naming the size used.
    void boundTileSize(float extent);
    // Draws the collected tiles: mode 1 lit, mode 0 decal for still water (ignored with waves). frameTime
    // is the frame's step in seconds, frameTicks the same in 1/65536 s.
    void draw(int mode, float frameTime, int32_t frameTicks);
    // The plane's texture frame, scroll and wave phase moved on by one frame (the first steps of draw).
    void advanceFrame(float frameTime, int32_t frameTicks);
    // Appends a tile to the visible list; fatal "Too many visible water tiles!" past 4096.
    void addVisibleTile(int i, int j);
    void process() {}
    // Registers the 16 plane textures with the renderer again.
    void reloadTextures();
};
extern CWater gWater;

// The 16 plane textures "WATER0.RAW".."WATER15.RAW", and the identical list the patches draw with.
STextureHandle* waterPlaneTexture(int frame);
STextureHandle* waterPatchTexture(int frame);
