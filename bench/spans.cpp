// Nanoseconds per pixel of each span kind and mode at 16 and 32 bits, the SIMD kernels beside the
// scalar one: a 256 x 256 quad drawn again and again through its converter.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

namespace {

// Measures the cost of a pixel for each way of filling a span. At program start registerAll turns
// the 15 rows of the table into 90 benchmarks, one for each row, pixel size and kernel. BM_Span
// then sets up a target, the textures and the rasterizer's global state for its combination, and
// times the same quad drawn over and over. Since the span routine, modes and kernel are globals,
// they must be set before the loop.
struct SKind {
    const char* name;
    SpanRoutine routine32, routine16;
    uint32_t mode;
    int32_t depthMode;
    bool depthOnly;
};

// The general rows share one pair of routines and differ in mode or depth mode, so comparing them
// shows what a mode costs. The special routines follow.
const SKind kKinds[] = {
    {"general_C0", span32, span16, 0xC0, DM_VERTEX_RECIPROCAL, false},
    {"general_C4", span32, span16, 0xC4, DM_VERTEX_RECIPROCAL, false},
    {"general_CD", span32, span16, 0xCD, DM_VERTEX_RECIPROCAL, false},
    {"general_2CD", span32, span16, 0x2CD, DM_VERTEX_RECIPROCAL, false},
    {"general_41", span32, span16, 0x41, DM_VERTEX_RECIPROCAL, false},
    {"general_C3", span32, span16, 0xC3, DM_VERTEX_RECIPROCAL, false},
    {"general_267", span32, span16, 0x267, DM_VERTEX_RECIPROCAL, false},
    {"general_367", span32, span16, 0x367, DM_VERTEX_RECIPROCAL, false},
    {"general_CD_perspective", span32, span16, 0xCD, DM_NEAREST_PERSPECTIVE, false},
    {"plain_C1", spanPlain32, spanPlain16, 0xC1, DM_VERTEX_RECIPROCAL, false},
    {"flat", spanFlat, spanFlat16, 0xC0, DM_VERTEX_RECIPROCAL, true},
    {"depth_write", spanDepthWrite, spanDepthWrite, 0x90, DM_VERTEX_RECIPROCAL, true},
    {"perspective", spanPerspective, spanPerspective16, 0xC1, DM_PRESCALED, false},
    {"decal", spanDecal, spanDecal16, 0x41, DM_VERTEX_RECIPROCAL, false},
    {"copy32", spanCopy32, spanCopy16, 0x1, DM_VERTEX_RECIPROCAL, false},
};

// Screen and texture coordinates become 16.16 fixed point: 266 is stored as 17432576. z must not
// be 0, since inverseZ divides by it: z = 1000 gives 2147483.
SRenderVertex corner(double x, double y, int32_t z, int u, int v, int32_t shade) {
    SRenderVertex r{};
    r.screenX = static_cast<int32_t>(x * 65536), r.screenY = static_cast<int32_t>(y * 65536);
    r.z = z, r.inverseZ = 0x7FFFFFFF / z;
    r.u = u << 16, r.v = v << 16;
    r.shade = shade, r.green = 0x8000, r.blue = 0xC000;
    r.fog = 0x4000;
    return r;
}

void BM_Span(benchmark::State& state, const SKind& kind, int bits, SpanKernel kernel) {
    CRasterTarget target(320, 300, bits);
    // 5-6-5 masks for 16 bits, 8-8-8 for 32.
    setPixelFormatMasks(bits == 16 ? 0xF800 : 0xFF0000, bits == 16 ? 0x07E0 : 0xFF00,
                        bits == 16 ? 0x001F : 0xFF);
    initTexture();
    initSpanKernels();
    if (kernel != SpanKernel::Scalar && gSpanKernel == SpanKernel::Scalar) {
        state.SkipWithError("kernel not available");
        return;
    }
    gSpanKernel = kernel;
    loadReferenceSceneTextures();
    // From 10 to 266 is 256 pixels each way, the size ns_per_pixel counts on. Depth, shade and
    // texture position differ between corners, so each has a gradient to step.
    const SRenderVertex quad[4] = {corner(10, 10, 1000, 0, 0, 4000), corner(266, 10, 1200, 255, 0, 2000),
                                   corner(266, 266, 1400, 255, 255, 300),
                                   corner(10, 266, 1100, 0, 255, 3000)};
    gRenderMode = kind.mode;
    gDepthMode = kind.depthMode;
    gSpanRoutine = bits == 32 ? kind.routine32 : kind.routine16;
    gGlobalOpacity = 160;
    // The quad lies wholly inside the 320 x 300 target.
    gClipNeeded = 0;
    for (auto _ : state) {
        // A fresh copy for every pass, so changes the converter may make to its corners cannot
        // build up.
        SRenderVertex q[4] = {quad[0], quad[1], quad[2], quad[3]};
        if (kind.depthOnly)
            scanClippedPolygonDepth(q, 4);
        else
            scanClippedPolygon(q, 4);
        benchmark::ClobberMemory();
    }
    // An inverted rate is time divided by pixels: a pass of 131 us over 65536 pixels reads as 2
    // ns. The quad's edge set-up is included.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 256 * 256,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    close3DTextures();
    gSpanKernel = SpanKernel::Scalar;
    initSpanKernels();
}

int registerAll() {
    const std::pair<SpanKernel, const char*> kernels[] = {
        {SpanKernel::Scalar, "scalar"}, {SpanKernel::SSE2, "sse2"}, {SpanKernel::AVX2, "avx2"}};
    for (const SKind& kind : kKinds)
        for (int bits : {32, 16})
            for (const auto& k : kernels) {
                // Gives names such as BM_Span/flat/16/avx2, so a filter can pick a kind, size or
                // kernel.
                const std::string name =
                    std::string("BM_Span/") + kind.name + "/" + std::to_string(bits) + "/" + k.second;
                benchmark::RegisterBenchmark(name.c_str(), BM_Span, kind, bits, k.first);
            }
    return 0;
}
// The value is unused; initializing it is what runs registerAll before main.
const int gRegistered = registerAll();

} // namespace
