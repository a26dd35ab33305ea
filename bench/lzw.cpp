// LZW throughput: compression and expansion of text-like data with both settings.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/base/crt_rand.h"
#include "support/codec/lzw.h"

namespace {

std::vector<unsigned char> sample(size_t size) {
    crtSrand(1);
    std::vector<unsigned char> data(size);
    for (auto& b : data)
        b = static_cast<unsigned char>(crtRand() % 8 == 0 ? crtRand() & 0xFF : 'a' + crtRand() % 12);
    return data;
}

std::vector<unsigned char> runCodec(CCodec& codec, const std::vector<unsigned char>& input) {
    codec.begin();
    CInStreamMemory in(input.data(), static_cast<int>(input.size()));
    COutStreamMemory out;
    codec.process(&in, &out);
    codec.finish(&out);
    return std::vector<unsigned char>(out.bytes(), out.bytes() + out.written());
}

void compress(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const auto data = sample(1 << 20);
    for (auto _ : state) {
        CLZWCompress codec(bits == 8 ? 32768 : 65536, bits);
        benchmark::DoNotOptimize(runCodec(codec, data));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void expand(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const int entries = bits == 8 ? 32768 : 65536;
    const auto data = sample(1 << 20);
    CLZWCompress packer(entries, bits);
    const auto packed = runCodec(packer, data);
    for (auto _ : state) {
        CLZWDecompress codec(entries, bits);
        benchmark::DoNotOptimize(runCodec(codec, packed));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

} // namespace

BENCHMARK(compress)->Arg(8)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(expand)->Arg(8)->Arg(6)->Unit(benchmark::kMillisecond);
