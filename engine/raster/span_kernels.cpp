/*
 * Shades, fogs and blends span pixels with 16-bit lane arithmetic, at two levels. The chunk
 * kernels (scalar, SSE2 for two pixels at a time, AVX2 for four) take pixels the caller has
 * already fetched and tested, multiply each colour by its shade, apply the weighted sum chosen by
 * op and leave packed results in the chunk for the caller to store. The AVX2 row routine takes
 * whole rows instead and also does the depth test, texel fetch and stores, eight columns at a
 * time. gSpanKernel selects the chunk kernel, and gSpanMaskRegisters how a row's last columns are
 * stored.
 */
#include "engine/raster/span_kernels.h"

#include <immintrin.h>

#include "engine/raster/lanes.h"
#include "engine/raster/span.h"

namespace {

SLanes lanesOf(uint64_t v) {
    return {{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v >> 32),
             static_cast<uint16_t>(v >> 48)}};
}

// Uses the stored column, not k, because rejected pixels leave gaps in a chunk. The product is cut
// to 16 bits, so a negative step wraps as it should: start 1000, step 0xFFFC (-4) and column 5
// give 980.
uint64_t linearLanes(const SSpanChunk& chunk, int k) {
    const SLanes start = lanesOf(chunk.shadeStart), step = lanesOf(chunk.shadeStep);
    SLanes out;
    for (int i = 0; i < 4; ++i)
        out.l[i] = static_cast<uint16_t>(start.l[i] + chunk.position[k] * step.l[i]);
    return out.l[0] | static_cast<uint64_t>(out.l[1]) << 16 | static_cast<uint64_t>(out.l[2]) << 32 |
           static_cast<uint64_t>(out.l[3]) << 48;
}

} // namespace

void spanChunkScalar(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour) {
    const SLanes fog = unpackLanes(fogColour);
    for (int k = 0; k < count; ++k) {
        const uint64_t lanes = chunk.linear ? linearLanes(chunk, k) : chunk.shade[k];
        const SLanes s = shadeLanes(unpackLanes(chunk.colour[k]), lanesOf(lanes));
        const auto w = static_cast<uint32_t>(chunk.weight[k] & 0xFFFF);
        SLanes out = s;
        switch (op) {
        case SpanChunkOp::Shade:
            break;
        case SpanChunkOp::Fog:
            out = mixLanes(fog, w, s);
            break;
        case SpanChunkOp::Mix:
            out = mixLanes(s, w, unpackLanes(chunk.dest[k]));
            break;
        case SpanChunkOp::Add:
            out = addLanes(s, w, unpackLanes(chunk.dest[k]));
            break;
        }
        chunk.out[k] = packLanes(out);
    }
}

// An odd count makes the last pass read and write one entry past it, which the caller's zero
// padding covers. The aligned loads need chunk.shade and chunk.weight on 16-byte boundaries, and k
// stays even to keep them there.
void spanChunkSSE2(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i max = _mm_set1_epi16(255);
    const __m128i fog = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(fogColour)), zero);
    // The top lane is 0 here and in the weights, so Mix and Fog clear the top byte of the result,
    // while Add keeps the destination's.
    const __m128i full = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
    const __m128i start = _mm_set1_epi64x(static_cast<long long>(chunk.shadeStart));
    const __m128i step = _mm_set1_epi64x(static_cast<long long>(chunk.shadeStep));
    for (int k = 0; k < count; k += 2) {
        const __m128i c =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chunk.colour[k])), zero);
        __m128i lanes;
        if (chunk.linear) {
            const __m128i x = _mm_set_epi16(0, 0, 0, 0, 0, 0, static_cast<short>(chunk.position[k + 1]),
                                            static_cast<short>(chunk.position[k]));
            const __m128i xs = _mm_unpacklo_epi16(x, x); // p0 p0 p1 p1
            lanes = _mm_add_epi16(start, _mm_mullo_epi16(_mm_unpacklo_epi32(xs, xs), step));
        } else {
            lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.shade[k]));
        }
        // (c x 16) x (lane / 8) >> 16 is about c x lane / 32768: 200 under lane 0x4000 gives 3200
        // x 2048 >> 16 = 100. The shifts also keep both factors below 0x8000, which the signed
        // multiply needs, and the minimum caps the results of lanes above 0x7FFF, which can reach
        // 509.
        __m128i out = _mm_min_epi16(_mm_mulhi_epi16(_mm_slli_epi16(c, 4), _mm_srli_epi16(lanes, 3)), max);
        if (op != SpanChunkOp::Shade) {
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.weight[k]));
            const __m128i iw = _mm_sub_epi16(full, w);
            const __m128i d =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chunk.dest[k])), zero);
            __m128i sum;
            // w and 255 - w add up to 255, so Mix and Fog cannot pass 65025 and fit a 16-bit lane.
            // Add can go over: 200 at weight 255 over 100 is 51000 + 25600, which saturates at
            // 65535 and ends as 255.
            if (op == SpanChunkOp::Fog)
                sum = _mm_adds_epu16(_mm_mullo_epi16(fog, w), _mm_mullo_epi16(out, iw));
            else if (op == SpanChunkOp::Mix)
                sum = _mm_adds_epu16(_mm_mullo_epi16(out, w), _mm_mullo_epi16(d, iw));
            else
                sum = _mm_adds_epu16(_mm_mullo_epi16(out, w), _mm_slli_epi16(d, 8));
            // The sum is divided by 256, not 255, so a colour of 255 at weight 255 over black
            // comes out as 65025 >> 8 = 254.
            out = _mm_srli_epi16(sum, 8);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&chunk.out[k]), _mm_packus_epi16(out, out));
    }
}

// Same arithmetic as spanChunkSSE2 on four pixels a pass, so it may run up to three entries past
// count. Its 32-byte aligned loads ask more of chunk.shade and chunk.weight, and it must be called
// only on a processor with AVX2.
__attribute__((target("avx2"))) void spanChunkAVX2(SSpanChunk& chunk, int count, SpanChunkOp op,
                                                   uint32_t fogColour) {
    const __m256i max = _mm256_set1_epi16(255);
    const __m256i fog = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(fogColour)));
    const __m256i full = _mm256_set1_epi64x(0x000000FF00FF00FFll);
    const __m256i start = _mm256_set1_epi64x(static_cast<long long>(chunk.shadeStart));
    const __m256i step = _mm256_set1_epi64x(static_cast<long long>(chunk.shadeStep));
    for (int k = 0; k < count; k += 4) {
        const __m256i c =
            _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.colour[k])));
        __m256i lanes;
        if (chunk.linear) {
            // Each column widened to the four 16-bit lanes of its pixel.
            const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chunk.position[k]));
            const __m256i wide = _mm256_cvtepu16_epi64(x);
            const __m256i spread =
                _mm256_or_si256(_mm256_or_si256(wide, _mm256_slli_epi64(wide, 16)),
                                _mm256_or_si256(_mm256_slli_epi64(wide, 32), _mm256_slli_epi64(wide, 48)));
            lanes = _mm256_add_epi16(start, _mm256_mullo_epi16(spread, step));
        } else {
            lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(&chunk.shade[k]));
        }
        __m256i out =
            _mm256_min_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(c, 4), _mm256_srli_epi16(lanes, 3)), max);
        if (op != SpanChunkOp::Shade) {
            const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(&chunk.weight[k]));
            const __m256i iw = _mm256_sub_epi16(full, w);
            const __m256i d =
                _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.dest[k])));
            __m256i sum;
            if (op == SpanChunkOp::Fog)
                sum = _mm256_adds_epu16(_mm256_mullo_epi16(fog, w), _mm256_mullo_epi16(out, iw));
            else if (op == SpanChunkOp::Mix)
                sum = _mm256_adds_epu16(_mm256_mullo_epi16(out, w), _mm256_mullo_epi16(d, iw));
            else
                sum = _mm256_adds_epu16(_mm256_mullo_epi16(out, w), _mm256_slli_epi16(d, 8));
            out = _mm256_srli_epi16(sum, 8);
        }
        // The pack works inside each 128-bit half and so leaves the pixels in quarters 0 and 2 of
        // the register; the permute brings these two together in the low half for the 16-byte
        // store.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08);
        _mm_store_si128(reinterpret_cast<__m128i*>(&chunk.out[k]), _mm256_castsi256_si128(packed));
    }
}

// False until initSpanKernels sets it. It may be true only where AVX-512F and VL exist, because
// the row routine goes straight to storeLastAVX512 on the strength of this flag.
bool gSpanMaskRegisters = false;

namespace {

// The pixels and depths (when z is not null) of the lanes of `pass` stored through a mask register:
// one store each, where the AVX2 masked store costs several times more on some processors.
__attribute__((target("avx2,avx512f,avx512vl"), noinline)) void
storeLastAVX512(uint32_t* p, uint32_t* z, __m256i out, __m256i depth, __m256i pass) {
    // One bit per lane, set where pass is not zero. Columns whose bit is clear are left untouched
    // in memory, including those past the end of the row.
    const __mmask8 lanes = _mm256_cmpneq_epi32_mask(pass, _mm256_setzero_si256());
    _mm256_mask_storeu_epi32(p, lanes, out);
    if (z) _mm256_mask_storeu_epi32(z, lanes, depth);
}

} // namespace

namespace {

// The row routine's body; Translucent stands for state.translucent, so that opaque rows carry none of the
// blending work or its registers.
template <bool Translucent>
__attribute__((target("avx2"))) void rowsAVX2(const SVectorRowState& state, const SVectorRow* rows,
                                              int count) {
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i shiftU = _mm_cvtsi32_si128(static_cast<int>(state.shiftU));
    const __m128i shiftV = _mm_cvtsi32_si128(static_cast<int>(state.shiftV));
    const __m256i maskU = _mm256_set1_epi32(static_cast<int>(state.maskU));
    const __m256i maskV = _mm256_set1_epi32(static_cast<int>(state.maskV));
    const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
    // Top byte cleared, as for texels further down, so the shaded colour has 0 in its top lane and
    // the fog step, whose weights cover all four lanes, keeps it 0.
    const __m256i flat = _mm256_set1_epi32(static_cast<int>(state.flat & 0x00FFFFFFu));
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255);
    const __m256i fogColour =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(state.fogColour & 0x00FFFFFFu)), zero);
    const __m256i allOnes = _mm256_set1_epi32(-1);
    const __m256i globalAlpha = _mm256_set1_epi32(state.globalAlpha), top = _mm256_set1_epi32(255);
    const __m256i colourLanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
    for (const SVectorRow* end = rows + count; rows != end; ++rows) {
        const SVectorRow& row = *rows;
        // The values of columns 0 .. 7 (start + x step, wrapping) and their step over eight columns.
        __m256i value[4], step8[4];
        const int32_t* starts = row.start;
        const int32_t* steps = row.step;
        for (int k = 0; k < 4; ++k) {
            value[k] = _mm256_add_epi32(_mm256_set1_epi32(starts[k]),
                                        _mm256_mullo_epi32(iota, _mm256_set1_epi32(steps[k])));
            step8[k] = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(steps[k]) * 8u));
        }
        __m256i u = value[0], v = value[1], depth = value[2], fog = value[3];
        const __m256i du = step8[0], dv = step8[1], dd = step8[2], dfog = step8[3];
        // The shade lanes of columns 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high): the order in which the 8-bit
        // unpacks spread eight pixels over two registers of 16-bit lanes.
        const __m256i shadeStart = _mm256_set1_epi64x(static_cast<long long>(row.shadeStart));
        const __m256i shadeStep = _mm256_set1_epi64x(static_cast<long long>(row.shadeStep));
        // The lanes run on without the drop to 0 that SShadeRun applies, so a row may come here
        // only if laneIsLinear holds for its lanes. Columns past the row's end may wrap; they are
        // masked out.
        __m256i shadeLo = _mm256_add_epi16(
            shadeStart,
            _mm256_mullo_epi16(_mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5), shadeStep));
        __m256i shadeHi = _mm256_add_epi16(
            shadeStart,
            _mm256_mullo_epi16(_mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7), shadeStep));
        const __m256i shadeAdvance = _mm256_slli_epi16(shadeStep, 3); // eight columns on
        __m256i weight = zero;
        for (int i = 0; i < row.n; i += 8) {
            const int left = row.n - i;
            // In the last partial block only the columns inside the row are let through: with 3
            // left, lanes 0, 1 and 2 compare true.
            __m256i pass = left >= 8 ? allOnes : _mm256_cmpgt_epi32(_mm256_set1_epi32(left), iota);
            __m256i z = zero;
            if (state.zTest) {
                // The masked load does not touch memory beyond the row's end, where a plain one
                // would read up to seven depths too many.
                z = left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.z + i))
                              : _mm256_maskload_epi32(reinterpret_cast<const int*>(row.z + i), pass);
                pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(z, depth), pass);
            }
            // A block with no visible column skips the texel work, but the running values below
            // still have to move on by eight columns.
            if (_mm256_movemask_epi8(pass)) {
                __m256i c;
                if (state.pixels) {
                    // The masks bound every index, which matters because all eight texels are
                    // fetched, even for columns that failed the depth test or lie past the row's
                    // end. Texture and palette must be readable for each of them.
                    const __m256i t = _mm256_add_epi32(_mm256_and_si256(_mm256_srl_epi32(u, shiftU), maskU),
                                                       _mm256_and_si256(_mm256_srl_epi32(v, shiftV), maskV));
                    // Scalar loads: on some processors two gathers cost more than sixteen loads.
                    alignas(32) uint32_t texel[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(texel), t);
                    const uint32_t* palette = state.palette;
                    const uint8_t* pixels = state.pixels;
                    const __m128i c0 = _mm_setr_epi32(static_cast<int>(palette[pixels[texel[0]]]),
                                                      static_cast<int>(palette[pixels[texel[1]]]),
                                                      static_cast<int>(palette[pixels[texel[2]]]),
                                                      static_cast<int>(palette[pixels[texel[3]]]));
                    const __m128i c1 = _mm_setr_epi32(static_cast<int>(palette[pixels[texel[4]]]),
                                                      static_cast<int>(palette[pixels[texel[5]]]),
                                                      static_cast<int>(palette[pixels[texel[6]]]),
                                                      static_cast<int>(palette[pixels[texel[7]]]));
                    c = _mm256_inserti128_si256(_mm256_castsi128_si256(c0), c1, 1);
                    if constexpr (Translucent) {
                        const __m256i a = state.vertexAlpha ? fog : globalAlpha;
                        if (state.opacity) {
                            const uint8_t* o = state.opacity;
                            const __m256i bytes =
                                _mm256_setr_epi32(o[texel[0]], o[texel[1]], o[texel[2]], o[texel[3]],
                                                  o[texel[4]], o[texel[5]], o[texel[6]], o[texel[7]]);
                            pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(bytes, zero), pass);
                            weight =
                                _mm256_min_epu32(_mm256_srli_epi32(_mm256_mullo_epi32(bytes, a), 16), top);
                        } else {
                            // Compared before the top byte is masked off at the end of this
                            // branch, so a texel is transparent only if its whole palette word is
                            // 0. An entry of 0xFF000000 is drawn as black.
                            pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(c, zero), pass);
                            weight = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(a, 8), zero), top);
                        }
                    }
                    c = _mm256_and_si256(c, colourMask);
                } else {
                    c = flat;
                }
                const __m256i cLo = _mm256_slli_epi16(_mm256_unpacklo_epi8(c, zero), 4);
                const __m256i cHi = _mm256_slli_epi16(_mm256_unpackhi_epi8(c, zero), 4);
                __m256i outLo = _mm256_min_epi16(_mm256_mulhi_epi16(cLo, _mm256_srli_epi16(shadeLo, 3)), max);
                __m256i outHi = _mm256_min_epi16(_mm256_mulhi_epi16(cHi, _mm256_srli_epi16(shadeHi, 3)), max);
                if (!Translucent && state.fogOn) { // translucent rows are never fogged
                    const __m256i w32 = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fog, 8), zero),
                                                         _mm256_set1_epi32(255));
                    // Copies the weight into both halves of its 32 bits; the unpacks then double
                    // that, giving four equal lanes per pixel in the same order as outLo and
                    // outHi.
                    const __m256i w = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
                    const __m256i wLo = _mm256_unpacklo_epi32(w, w), wHi = _mm256_unpackhi_epi32(w, w);
                    const __m256i iwLo = _mm256_sub_epi16(max, wLo), iwHi = _mm256_sub_epi16(max, wHi);
                    outLo = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(fogColour, wLo),
                                                                _mm256_mullo_epi16(outLo, iwLo)),
                                              8);
                    outHi = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(fogColour, wHi),
                                                                _mm256_mullo_epi16(outHi, iwHi)),
                                              8);
                }
                if constexpr (Translucent) {
                    // Weights w, w, w, 0 per pixel: the destination's top byte is kept (additive) or
                    // cleared (mixed).
                    const __m256i w = _mm256_or_si256(weight, _mm256_slli_epi32(weight, 16));
                    const __m256i wLo = _mm256_and_si256(_mm256_unpacklo_epi32(w, w), colourLanes);
                    const __m256i wHi = _mm256_and_si256(_mm256_unpackhi_epi32(w, w), colourLanes);
                    __m256i d = zero;
                    // Without RM_BLEND and without an opacity map d stays 0, so the colour is only
                    // scaled by its weight and the old pixels are not needed for the sum.
                    if (state.blend || state.opacity)
                        d = left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.p + i))
                                      : _mm256_maskload_epi32(reinterpret_cast<const int*>(row.p + i), pass);
                    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
                    if (state.additive) {
                        outLo = _mm256_adds_epu16(_mm256_mullo_epi16(outLo, wLo), _mm256_slli_epi16(dLo, 8));
                        outHi = _mm256_adds_epu16(_mm256_mullo_epi16(outHi, wHi), _mm256_slli_epi16(dHi, 8));
                    } else {
                        const __m256i full = _mm256_and_si256(max, colourLanes);
                        outLo = _mm256_adds_epu16(_mm256_mullo_epi16(outLo, wLo),
                                                  _mm256_mullo_epi16(dLo, _mm256_sub_epi16(full, wLo)));
                        outHi = _mm256_adds_epu16(_mm256_mullo_epi16(outHi, wHi),
                                                  _mm256_mullo_epi16(dHi, _mm256_sub_epi16(full, wHi)));
                    }
                    outLo = _mm256_srli_epi16(outLo, 8), outHi = _mm256_srli_epi16(outHi, 8);
                }
                // The pack undoes the order of the two unpacks within each 128-bit half, so the
                // pixels are back in columns 0 .. 7 and need no permute.
                const __m256i out = _mm256_packus_epi16(outLo, outHi);
                if (left >= 8) {
                    // Whole blocks: the old pixels and depths merged in and stored plainly (masked stores
                    // cost several times more on some processors).
                    auto* pp = reinterpret_cast<__m256i*>(row.p + i);
                    _mm256_storeu_si256(pp, _mm256_blendv_epi8(_mm256_loadu_si256(pp), out, pass));
                    if (state.zWrite) {
                        auto* zz = reinterpret_cast<__m256i*>(row.z + i);
                        // With the depth test on, z already holds this block's old depths and
                        // saves a second load; without it z is 0 and the depths must be read here,
                        // or transparent columns would have their depth overwritten with 0.
                        _mm256_storeu_si256(
                            zz, _mm256_blendv_epi8(state.zTest ? z : _mm256_loadu_si256(zz), depth, pass));
                    }
                } else if (gSpanMaskRegisters) {
                    // Columns past the row's end may belong to other pixels or lie outside the
                    // buffer, so the last block is stored under the mask rather than merged and
                    // written back whole.
                    storeLastAVX512(row.p + i, state.zWrite ? row.z + i : nullptr, out, depth, pass);
                } else {
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(row.p + i), pass, out);
                    if (state.zWrite) _mm256_maskstore_epi32(reinterpret_cast<int*>(row.z + i), pass, depth);
                }
            }
            u = _mm256_add_epi32(u, du), v = _mm256_add_epi32(v, dv);
            depth = _mm256_add_epi32(depth, dd), fog = _mm256_add_epi32(fog, dfog);
            shadeLo = _mm256_add_epi16(shadeLo, shadeAdvance),
            shadeHi = _mm256_add_epi16(shadeHi, shadeAdvance);
        }
    }
}

} // namespace

__attribute__((target("avx2"))) void spanRowsAVX2(const SVectorRowState& state, const SVectorRow* rows,
                                                  int count) {
    if (state.translucent)
        rowsAVX2<true>(state, rows, count);
    else
        rowsAVX2<false>(state, rows, count);
}

bool cpuHasAVX2() {
    return __builtin_cpu_supports("avx2");
}

bool cpuHasMaskRegisters() {
    // The 256-bit masked instructions in storeLastAVX512 belong to the VL extension, so F alone is
    // not enough.
    return cpuHasAVX2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

// generalRow asks once per row, so a change of gSpanKernel takes effect at the next row. Scalar,
// and any value without a case, ends in the default.
SpanChunkKernel spanChunkKernel() {
    switch (gSpanKernel) {
    case SpanKernel::AVX2:
        return spanChunkAVX2;
    case SpanKernel::SSE2:
        return spanChunkSSE2;
    default:
        return spanChunkScalar;
    }
}
