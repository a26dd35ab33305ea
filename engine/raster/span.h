// Span routines: each fills one row of one polygon between its two active edges, testing and writing
// the 32-bit depth buffer, through the row tables of FrameBuffer. The general routines implement every
// RenderMode bit; the special ones do one fixed job each (flat fill, depth only, light depth maps,
// perspective texture, decal, texel copy, pixel counting). Main thread only.
#pragma once

#include <cstdint>

// One polygon edge during scan conversion; all values 16.16 unless said otherwise.
struct SScanEdge {
    int32_t topRow;    // first row covered; -1 once used up
    int32_t bottomRow; // rows topRow .. bottomRow - 1 are covered
    int32_t x, xStep;
    int32_t shade, shadeStep; // shade level, or red with per-vertex colour
    int32_t u, uStep;
    int32_t v, vStep;
    int32_t depth, depthStep;
    int32_t fog, fogStep; // fog, or the per-vertex opacity in translucent modes
    int32_t green, greenStep;
    int32_t blue, blueStep;
    int32_t alpha, alphaStep; // the mini-3D layer's own opacity
};

// Called once per row with the two active edges in either order.
using SpanRoutine = void (*)(int row, SScanEdge* a, SScanEdge* b);

extern SpanRoutine gSpanRoutine;
extern int32_t gFlatShade;     // 256 black .. 256 + 16 x 255 full
extern int32_t gGlobalOpacity; // 0..255
extern uint32_t gRGBWhite;     // 0x00FFFFFF
// Entry i: blend weight i for the blue, green and red lanes, 0 for the top byte.
extern uint16_t gLaneLevels[256][4];
extern uint32_t gPixelCount;
extern uint32_t gPixelThreshold;
extern int32_t gSpanStop;

// The general routines, at 32 and 16 bits a pixel. Colour routines write nothing on an 8-bit target;
// the 32-bit ones hand a 16-bit target to their 16-bit twins.
void span32(int row, SScanEdge* a, SScanEdge* b);
void span16(int row, SScanEdge* a, SScanEdge* b);
void spanRGB32(int row, SScanEdge* a, SScanEdge* b);
void spanRGB16(int row, SScanEdge* a, SScanEdge* b);
void spanPlain32(int row, SScanEdge* a, SScanEdge* b);
void spanPlain16(int row, SScanEdge* a, SScanEdge* b);

// The special routines.
void spanFlat(int row, SScanEdge* a, SScanEdge* b);
void spanFlat16(int row, SScanEdge* a, SScanEdge* b);
void spanDepthWrite(int row, SScanEdge* a, SScanEdge* b);
void spanDepthMax(int row, SScanEdge* a, SScanEdge* b);
void spanPerspective(int row, SScanEdge* a, SScanEdge* b);
void spanPerspective16(int row, SScanEdge* a, SScanEdge* b);
void spanDecal(int row, SScanEdge* a, SScanEdge* b);
void spanDecal16(int row, SScanEdge* a, SScanEdge* b);
void spanCopy32(int row, SScanEdge* a, SScanEdge* b);
void spanCopy16(int row, SScanEdge* a, SScanEdge* b);
void spanShadowDepth(int row, SScanEdge* a, SScanEdge* b);
void spanShadowStamp(int row, SScanEdge* a, SScanEdge* b);
void spanShadowKeyed(int row, SScanEdge* a, SScanEdge* b);
void spanCountVisible(int row, SScanEdge* a, SScanEdge* b);
void spanCountVisibleShadow(int row, SScanEdge* a, SScanEdge* b);
void spanCountPixels(int row, SScanEdge* a, SScanEdge* b);

// The rasteriser brackets the rows of each polygon with these: between them the general routines may
// hold rows back and draw them together (rows of one polygon never overlap), at the latest on closing.
// Called outside them, every routine draws its row at once.
void openSpanRows();
void closeSpanRows();

// Which lane arithmetic the general routines run on; all give the same pixels. Picked once from the
// processor's features by initSpanKernels (called by init3D); tests may set it.
enum class SpanKernel { Scalar, SSE2, AVX2 };
extern SpanKernel gSpanKernel;
void initSpanKernels();
// Fills gLaneLevels (also done by initSpanKernels).
void initLaneLevels();
