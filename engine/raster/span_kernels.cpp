#include "engine/raster/span_kernels.h"

#include <immintrin.h>

#include "engine/raster/lanes.h"
#include "engine/raster/span.h"

namespace {

SLanes lanesOf(uint64_t v) {
    return {{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v >> 32),
             static_cast<uint16_t>(v >> 48)}};
}

} // namespace

void spanChunkScalar(SSpanChunk& chunk, int count, SpanChunkOp op, uint32_t fogColour) {
    const SLanes fog = unpackLanes(fogColour);
    for (int k = 0; k < count; ++k) {
        const SLanes s = shadeLanes(unpackLanes(chunk.colour[k]), lanesOf(chunk.shade[k]));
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
    for (int k = 0; k < count; k += 2) {
        const __m128i c =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chunk.colour[k])), zero);
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.shade[k]));
        __m128i out = _mm_min_epi16(_mm_mulhi_epi16(_mm_slli_epi16(c, 4), _mm_srli_epi16(lanes, 3)), max);
        if (op != SpanChunkOp::Shade) {
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.weight[k]));
            const __m128i iw = _mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.inverse[k]));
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
    for (int k = 0; k < count; k += 4) {
        const __m256i c =
            _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(&chunk.colour[k])));
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(&chunk.shade[k]));
        __m256i out =
            _mm256_min_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(c, 4), _mm256_srli_epi16(lanes, 3)), max);
        if (op != SpanChunkOp::Shade) {
            const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(&chunk.weight[k]));
            const __m256i iw = _mm256_load_si256(reinterpret_cast<const __m256i*>(&chunk.inverse[k]));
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
