// The lane arithmetic of the general span routines over a chunk of gathered pixels, in a scalar form
// and in SSE2 and AVX2 forms that give the same pixels; gSpanKernel picks one.
#pragma once

#include <cstdint>

constexpr int kSpanChunk = 64;

// What is done to each gathered pixel: s is the colour shaded by its lanes; w and 255 - w are its
// weight lanes (0 on the top byte); d is the destination.
enum class SpanChunkOp {
    Shade, // out = s
    Fog,   // out = (fog w + s (255 - w)) >> 8
    Mix,   // out = (s w + d (255 - w)) >> 8
    Add,   // out = (s w + 256 d) >> 8, the top byte d's
};

struct SSpanChunk {
    // Four spare entries after the chunk let the vector forms run past the count.
    alignas(32) uint32_t colour[kSpanChunk + 4];
    alignas(32) uint64_t shade[kSpanChunk + 4];  // blue, green, red, 0 as 16-bit lanes
    alignas(32) uint64_t weight[kSpanChunk + 4]; // w, w, w, 0
    alignas(32) uint32_t dest[kSpanChunk + 4];
    alignas(32) uint32_t out[kSpanChunk + 4];
    alignas(32) uint16_t position[kSpanChunk + 4]; // column within the row
    // When linear, shade[] is unused: the lanes of column x are shadeStart + x shadeStep (16-bit).
    bool linear;
    uint64_t shadeStart, shadeStep;
};

using SpanChunkKernel = void (*)(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour);

void spanChunkScalar(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour);
void spanChunkSSE2(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour);
void spanChunkAVX2(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour);
// Rows of general spans on a 32-bit target, their lanes linear (see SSpanChunk::linear), drawn where
// the depth test passes. Opaque: colour = the texel's palette colour (or flat), shaded, fogged when fog
// is on. Translucent: the texel's colour, shaded, weighted by the opacity A (the fog value with vertex
// opacity, else 256 x global opacity) and its opacity byte, mixed with or added to the destination;
// texels of colour 0 (without opacity bytes) or opacity 0 are skipped. The AVX2 form gives the pixels
// of the chunked routine. (Named apart from the 2D layer's SSpanRow, an unrelated record.)
struct SVectorRowState {    // what the rows of one polygon share
    const uint8_t* pixels;  // null: flat (opaque rows only)
    const uint8_t* opacity; // translucent rows: the opacity bytes, or null
    const uint32_t* palette;
    uint32_t flat;
    uint32_t shiftU, shiftV, maskU, maskV;
    uint32_t fogColour;
    bool fogOn, zTest, zWrite;
    bool translucent, vertexAlpha, blend, additive;
    int32_t globalAlpha; // 256 x global opacity
};
struct SVectorRow {
    // u, v, depth and fog at the row's first pixel, and their steps; each array is written in one store
    // (the routine reads them whole, and a wide read of narrower writes waits for them to retire).
    alignas(16) int32_t start[4];
    alignas(16) int32_t step[4];
    uint32_t* p;
    uint32_t* z;
    int n;
    uint64_t shadeStart, shadeStep; // blue, green, red, 0 as 16-bit lanes
};
// `count` rows in that state (rows that do not overlap: their order does not matter).
void spanRowsAVX2(const SVectorRowState& state, const SVectorRow* rows, int count);
// The AVX2 row finishes its last, partial block through AVX-512 mask registers (initSpanKernels sets it
// where the processor has them; same pixels either way).
extern bool gSpanMaskRegisters;
bool cpuHasMaskRegisters();

// The kernel of gSpanKernel.
SpanChunkKernel spanChunkKernel();
bool cpuHasAVX2();
