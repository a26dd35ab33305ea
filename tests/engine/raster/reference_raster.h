// A slow reference rasteriser written from the rules alone: per pixel, scalar, one channel at a time,
// sharing no code with the engine. It draws one clipped-array polygon (the scanClippedPolygon road:
// fan culling, DepthMode conversion, edge set-up, two-edge walk) with one span kind into its own
// buffers, so tests can compare the engine's pixels, depths and light maps with it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fixed/render_vertex.h"

enum class RefSpan {
    General,
    Plain,
    Flat,
    DepthWrite,
    DepthMax,
    Decal,
    Copy,
    ShadowDepth,
    ShadowStamp,
    ShadowKeyed,
    Perspective,
};

struct SRefTexture {
    int side = 32;
    const uint8_t* pixels = nullptr; // bytes (palette indices) or 32-bit texels
    const uint8_t* opacity = nullptr;
    bool trueColour = false;
    uint32_t palette32[256] = {};
    uint16_t palette16[256] = {};
};

struct SRefState {
    uint32_t mode = 0;
    int depthMode = 0;
    int cullMode = 0;
    int invertedDepth = 0;
    int depthBias = 0;
    int blendMode = 0;
    int globalOpacity = 255;
    int flatShade = 256;
    uint32_t colour = 0;
    uint32_t fogColour = 0;
    int32_t rowLimit = 1200;
    SRefTexture texture;
};

struct SRefTarget {
    int width = 0, height = 0, bits = 32;
    std::vector<uint8_t> colour; // rows packed; 16-bit light maps are stored here too
    std::vector<uint32_t> depth;
};

// Draws the polygon (its vertices are copied, so the caller's stay as they are).
void referenceDraw(SRefTarget& target, const SRefState& state, RefSpan span,
                   std::vector<SRenderVertex> polygon);
