// Random polygons drawn by the engine and by the reference rasteriser give identical colour, depth and
// light-map buffers: every span kind, named and random modes, every DepthMode, both cull and blend
// modes, 16 and 32 bits, every texture side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/span_kernels.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/engine/raster/reference_raster.h"

namespace {

// Both buffers and the coordinates of the random polygons are derived from this size.
constexpr int kWidth = 72, kHeight = 40;
// runKind picks from this table with the fixed range 0 to 10, so a mode added here is drawn only
// once that range is widened too.
constexpr uint32_t kNamedModes[] = {0xC0, 0xC4, 0x2CD, 0x41, 0xC3, 0x267, 0x2E7, 0x367, 0x327, 0x80, 0xC1};

// Pairs one reference span with the engine routines that must match it. depthConverter selects the
// scan converter, lightMap leaves out the 32-bit run, and trueColour decides which sort of texture
// is made.
struct SKind {
    RefSpan ref;
    SpanRoutine routine32, routine16;
    bool depthConverter, lightMap, trueColour;
    SpanKernel kernel = SpanKernel::AVX2;
    bool maskRegisters = true; // the AVX2 rows' last blocks through AVX-512 mask registers where present
};

// A row's position is part of the test parameter, which also seeds the generator, so inserting a
// row changes the random sequence of those after it. The General span appears once per kernel and,
// in the last row, once more with AVX2 but no mask registers.
const SKind kKinds[] = {
    {RefSpan::General, span32, span16, false, false, false, SpanKernel::AVX2},
    {RefSpan::General, span32, span16, false, false, false, SpanKernel::SSE2},
    {RefSpan::General, span32, span16, false, false, false, SpanKernel::Scalar},
    {RefSpan::Plain, spanPlain32, spanPlain16, false, false, false},
    {RefSpan::Flat, spanFlat, spanFlat16, true, false, false},
    {RefSpan::DepthWrite, spanDepthWrite, spanDepthWrite, true, false, false},
    {RefSpan::DepthMax, spanDepthMax, spanDepthMax, true, false, false},
    {RefSpan::Decal, spanDecal, spanDecal16, false, false, false},
    {RefSpan::Copy, spanCopy32, spanCopy16, false, false, true},
    {RefSpan::Perspective, spanPerspective, spanPerspective16, false, false, false},
    {RefSpan::ShadowDepth, spanShadowDepth, spanShadowDepth, true, true, false},
    {RefSpan::ShadowStamp, spanShadowStamp, spanShadowStamp, true, true, false},
    {RefSpan::ShadowKeyed, spanShadowKeyed, spanShadowKeyed, false, true, false},
    {RefSpan::General, span32, span16, false, false, false, SpanKernel::AVX2, false},
};

class Exactness : public ::testing::TestWithParam<int> {
  protected:
    // The seed depends only on the parameter, so a failing polygon comes up again when that single
    // case is rerun.
    std::mt19937 rng{12345u + static_cast<unsigned>(GetParam())};
    int savedBlend = gBlendMode;
    uint32_t savedColor = gColor, savedFog = gFogColor;

    void SetUp() override { initTexture(); }
    // The render state is global and runKind leaves it at the values of the last polygon, so it is
    // put back here for whatever test comes next.
    void TearDown() override {
        close3DTextures();
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        gInvertedDepth = 0;
        gDepthBias = 0;
        gBlendMode = savedBlend;
        gColor = savedColor;
        gFogColor = savedFog;
        gGlobalOpacity = 255;
        gFlatShade = 256;
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    }
    // Both ends are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    uint32_t bits32() { return rng(); }

    // A memory texture through the cache, mirrored into the reference's description.
    void makeTexture(SRefTexture& ref, bool trueColour, std::vector<uint8_t>& keep) {
        const int sides[] = {32, 64, 128, 256, 512};
        const int side = sides[pick(0, 4)];
        const size_t texels = static_cast<size_t>(side) * side;
        STextureHandle h;
        std::snprintf(h.name, sizeof h.name, "t%d", pick(0, 9999));
        ref.side = side;
        ref.trueColour = trueColour;
        if (trueColour) {
            auto* p = static_cast<uint32_t*>(std::malloc(texels * 4));
            for (size_t i = 0; i < texels; ++i)
                p[i] = bits32();
            // The reference reads from this copy and not from the buffer handed to the cache.
            keep.assign(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + texels * 4);
            setTexture32(&h, side, p);
            ref.pixels = keep.data();
            ref.opacity = nullptr;
            return;
        }
        auto* pixels = static_cast<uint8_t*>(std::malloc(texels));
        auto* palette = static_cast<uint8_t*>(std::malloc(768));
        uint8_t* opacity = pick(0, 2) == 0 ? static_cast<uint8_t*>(std::malloc(texels)) : nullptr;
        // One texel in sixteen is forced to index 0, which plain random bytes would give only once
        // in 256. The palette below makes that index black.
        for (size_t i = 0; i < texels; ++i)
            pixels[i] = static_cast<uint8_t>(pick(0, 15) == 0 ? 0 : bits32());
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(i < 3 ? 0 : bits32());
        // A quarter of the texels become 0, a quarter of the remainder (3/16 of all) become 255,
        // and the other 9/16 are random, so both extremes are common.
        if (opacity)
            for (size_t i = 0; i < texels; ++i)
                opacity[i] = static_cast<uint8_t>(pick(0, 3) == 0 ? 0 : pick(0, 3) == 0 ? 255 : bits32());
        keep.assign(pixels, pixels + texels);
        if (opacity) keep.insert(keep.end(), opacity, opacity + texels);
        setTexture(&h, side, pixels, palette, opacity);
        // The pointers are taken only now because appending the opacity bytes can move keep's
        // storage.
        ref.pixels = keep.data();
        ref.opacity = opacity ? keep.data() + texels : nullptr;
        // The 16-bit entry holds 5, 6 and 5 bits: r 200, g 100, b 50 give 25, 25 and 6, which pack
        // to 0xCB26.
        for (int i = 0; i < 256; ++i) {
            const uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
            ref.palette32[i] = r << 16 | g << 8 | b;
            ref.palette16[i] = static_cast<uint16_t>((r / 8) << 11 | (g / 4) << 5 | (b / 8));
        }
    }

    SRenderVertex randomVertex() {
        SRenderVertex v{};
        // Screen positions are 16.16 fixed point and stay within the target, since the converters
        // called below take polygons that are already clipped.
        v.screenX = pick(0, (kWidth - 1) * 65536);
        v.screenY = pick(0, (kHeight - 1) * 65536);
        // z is at least 1, so the division below is defined. A quarter of the vertices lie very
        // near, where inverseZ is large: z 1 gives 0x7FFFFFFF, z 1000 gives 2147483.
        v.z = pick(0, 3) == 0 ? pick(1, 300) : pick(256, 200000);
        v.inverseZ = 0x7FFFFFFF / v.z;
        // The random shift varies the magnitude, so some polygons step through the texture in tiny
        // amounts and others wrap around it many times.
        v.u = static_cast<int32_t>(bits32()) >> pick(0, 12);
        v.v = static_cast<int32_t>(bits32()) >> pick(0, 12);
        // One in ten shades falls below 256, and one in ten fog values may lie outside 0 to
        // 0xFF00, so the ends of both ranges are exercised.
        v.shade = pick(0, 9) == 0 ? pick(0, 255) : pick(256, 4351 + 200);
        v.green = pick(0, 0xFFFF);
        v.blue = pick(0, 0xFFFF);
        v.fog = pick(0, 9) == 0 ? pick(-0x100, 0x11000) : pick(0, 0xFF00);
        return v;
    }

    // Draws the same polygons into both targets and compares them after each one. Nothing is
    // cleared in between, so later polygons blend with and depth-test against earlier results, and
    // the first difference belongs to the polygon just drawn.
    void runKind(const SKind& kind, int bits, int polygons) {
        CRasterTarget target(kWidth, kHeight, bits);
        SRefTarget ref;
        ref.width = kWidth, ref.height = kHeight, ref.bits = bits;
        ref.colour.resize(static_cast<size_t>(kWidth) * kHeight * (bits / 8));
        ref.depth.resize(static_cast<size_t>(kWidth) * kHeight);
        // Both colour buffers start from the same noise, so blending has a varied background and a
        // stray write is likely to show.
        for (size_t i = 0; i < ref.colour.size(); ++i)
            ref.colour[i] = static_cast<uint8_t>(bits32());
        std::memcpy(const_cast<uint8_t*>(target.colourBytes().data()), ref.colour.data(), ref.colour.size());
        // The random shift spreads the starting depths over all magnitudes, so depth tests both
        // pass and fail.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                target.depth(x, y) = ref.depth[static_cast<size_t>(y) * kWidth + x] = bits32() >> pick(0, 31);
        std::vector<uint8_t> keep;
        SRefState state;
        for (int n = 0; n < polygons; ++n) {
            // A texture serves eight polygons, which makes 125 textures in a run of 1000. keep
            // must outlive them because state.texture points into it.
            if (n % 8 == 0) makeTexture(state.texture, kind.trueColour, keep);
            state.mode = pick(0, 1) ? kNamedModes[pick(0, 10)] : static_cast<uint32_t>(pick(0, 0x3FF));
            // A light-map kind that does not use the depth converter is drawn with depth mode 0
            // only.
            state.depthMode = kind.lightMap && !kind.depthConverter ? 0 : pick(0, 7);
            state.cullMode = pick(0, 2);
            state.invertedDepth = pick(0, 1);
            state.depthBias = pick(0, 1) ? 0x8000 : 0;
            state.blendMode = pick(0, 1);
            state.globalOpacity = pick(0, 255);
            state.flatShade = pick(0, 5000);
            state.colour = bits32();
            state.fogColour = bits32() & 0xFFFFFF;
            // The engine reads these globals while the reference reads state. Each setting has to
            // be written to both, or the two sides draw different things.
            gRenderMode = state.mode;
            gDepthMode = state.depthMode;
            gCullMode = state.cullMode;
            gInvertedDepth = state.invertedDepth;
            gDepthBias = state.depthBias;
            gBlendMode = state.blendMode;
            gGlobalOpacity = state.globalOpacity;
            gFlatShade = state.flatShade;
            gColor = state.colour;
            gFogColor = state.fogColour;
            gSpanRoutine = bits == 32 ? kind.routine32 : kind.routine16;
            std::vector<SRenderVertex> polygon;
            const int count = pick(0, 3) == 0 ? 4 : 3;
            if (count == 4) { // a convex quad: a rectangle's corners, slightly moved
                // The largest corner is 52 + 19 plus a fraction, below 72, and 28 + 11 plus a
                // fraction, below 40, so the quad stays inside the target. Sides of at least 2
                // keep it convex although each corner moves by almost a pixel.
                const int x0 = pick(0, kWidth - 20), y0 = pick(0, kHeight - 12);
                const int w = pick(2, 19), h = pick(2, 11);
                const int corners[4][2] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
                for (const auto& c : corners) {
                    SRenderVertex v = randomVertex();
                    v.screenX = c[0] * 65536 + pick(0, 0xFFFF);
                    v.screenY = c[1] * 65536 + pick(0, 0xFFFF);
                    polygon.push_back(v);
                }
            } else {
                for (int i = 0; i < 3; ++i)
                    polygon.push_back(randomVertex());
            }
            referenceDraw(ref, state, kind.ref, polygon);
            std::vector<SRenderVertex> copy = polygon;
            // The depth converter takes precedence, so a depth kind goes through it even when the
            // random mode has the vertex RGB bit set.
            if (kind.depthConverter)
                scanClippedPolygonDepth(copy.data(), count);
            else if (state.mode & RM_VERTEX_RGB)
                scanClippedPolygonRGB(copy.data(), count);
            else
                scanClippedPolygon(copy.data(), count);
            // The reference sets the length compared, since the target's buffer also holds guard
            // bytes after the frame.
            const bool sameColour =
                std::equal(ref.colour.begin(), ref.colour.end(), target.colourBytes().begin());
            const bool sameDepth =
                std::equal(ref.depth.begin(), ref.depth.end(), target.depthValues().begin());
            if (!sameColour || !sameDepth) {
                // If only the depths differ, this ends at the buffer size, and the other way round
                // for firstDepth. At 32 bits, byte 300 is pixel 75, which is column 3 of row 1.
                size_t first = 0;
                while (first < ref.colour.size() && target.colourBytes()[first] == ref.colour[first])
                    ++first;
                size_t firstDepth = 0;
                while (firstDepth < ref.depth.size() &&
                       target.depthValues()[firstDepth] == ref.depth[firstDepth])
                    ++firstDepth;
                FAIL() << "polygon " << n << " bits " << bits << " kind " << static_cast<int>(kind.ref)
                       << " mode 0x" << std::hex << state.mode << std::dec << " depth mode "
                       << state.depthMode << " side " << state.texture.side << " first colour byte " << first
                       << " of " << ref.colour.size() << ", first depth " << firstDepth;
            }
        }
    }
};

// Parameters 0 to 13 run the kinds at 32 bits and 14 to 27 run them again at 16: 17 is the Plain
// kind at 16 bits.
TEST_P(Exactness, EngineMatchesTheReference) {
    const SKind& kind = kKinds[GetParam() % std::size(kKinds)];
    const int bits = GetParam() < static_cast<int>(std::size(kKinds)) ? 32 : 16;
    if (bits == 32 && kind.lightMap) return; // light maps are 16-bit
    // Without AVX2 the row falls back to SSE2, so it still draws, with a seed of its own.
    gSpanKernel = kind.kernel == SpanKernel::AVX2 && !cpuHasAVX2() ? SpanKernel::SSE2 : kind.kernel;
    gSpanMaskRegisters = kind.maskRegisters && cpuHasMaskRegisters();
    runKind(kind, bits, 1000);
    // Puts back the kernel chosen for the processor. This is reached after a mismatch too, because
    // FAIL returns only from runKind.
    initSpanKernels();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, Exactness, ::testing::Range(0, static_cast<int>(2 * std::size(kKinds))));

} // namespace
