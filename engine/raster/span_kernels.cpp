#include "engine/raster/span_kernels.h"

#include <immintrin.h>

#include "engine/raster/lanes.h"
#include "engine/raster/span.h"

namespace {

SLanes lanesOf(uint64_t v) {
    return {{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v >> 32),
             static_cast<uint16_t>(v >> 48)}};
}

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

void spanChunkSSE2(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i max = _mm_set1_epi16(255);
    const __m128i fog = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(fogColour)), zero);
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
        __m128i out = _mm_min_epi16(_mm_mulhi_epi16(_mm_slli_epi16(c, 4), _mm_srli_epi16(lanes, 3)), max);
        if (op != SpanChunkOp::Shade) {
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.weight[k]));
            const __m128i iw = _mm_sub_epi16(full, w);
            const __m128i d =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chunk.dest[k])), zero);
            __m128i sum;
            if (op == SpanChunkOp::Fog)
                sum = _mm_adds_epu16(_mm_mullo_epi16(fog, w), _mm_mullo_epi16(out, iw));
            else if (op == SpanChunkOp::Mix)
                sum = _mm_adds_epu16(_mm_mullo_epi16(out, w), _mm_mullo_epi16(d, iw));
            else
                sum = _mm_adds_epu16(_mm_mullo_epi16(out, w), _mm_slli_epi16(d, 8));
            out = _mm_srli_epi16(sum, 8);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&chunk.out[k]), _mm_packus_epi16(out, out));
    }
}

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
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08);
        _mm_store_si128(reinterpret_cast<__m128i*>(&chunk.out[k]), _mm256_castsi256_si128(packed));
    }
}

bool cpuHasAVX2() {
    return __builtin_cpu_supports("avx2");
}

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
