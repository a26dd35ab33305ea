// LZW throughput on 20 MiB of mixed text and binary with both settings, and at exit the time
// ratio against the standard compressor on the same input (bench/lzw_peer.sh times `compress` and
// `uncompress`; the input is written to a temporary folder for it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/codec/lzw.h"
#include "tests/fixtures/sample_data.h"

namespace {

// Times both codec directions from memory to memory over one shared sample, and keeps the fastest
// iteration of the 8 setting in two globals. Those globals are read when the static gPeerReport is
// destroyed, after main has returned: it runs the peer script on the sample's file copy, prints
// the ratios and removes the folder. The path is rebuilt on each call from the process id, so the
// writer, the report and the cleanup agree on it while parallel runs stay apart.
std::string samplePath() {
    const std::string folder = "morvale_bench_lzw." + std::to_string(getpid());
    return (std::filesystem::temp_directory_path() / folder / "sample.bin").string();
}

// Also written to a file for the peer.
const std::vector<uint8_t>& sample() {
    // The lambda runs on the first call only. Both benchmarks call sample() before their loops, so
    // neither generating the data nor writing the file is timed.
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes = mixedSample(size_t(20) << 20, 2026);
        std::filesystem::create_directories(std::filesystem::path(samplePath()).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete long before the peer opens it.
        std::ofstream(samplePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }();
    return data;
}

// Best time in seconds of one whole run (32768, 8), of each direction.
double gCompress = 0, gExpand = 0;

void keepBest(double& best, std::chrono::steady_clock::time_point start) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Zero stands for no run yet; a plain minimum would stay at 0 for good. Times of 0.9, 0.7 and
    // 0.8 leave 0.9, 0.7 and 0.7.
    best = best > 0 ? std::min(best, t) : t;
}

// Runs the codec from memory into a buffer of the given size; the bytes written.
int runCodec(CCodec& codec, const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    // Restarts the codec, as the benchmarks reuse one object for every iteration.
    codec.begin();
    int available = static_cast<int>(input.size());
    int room = static_cast<int>(output.size());
    if (!codec.processMemoryToMemory(input.data(), available, output.data(), room, 1)) return -1;
    // After the call room holds what is left of the output: 100 bytes with 30 left means 70
    // written.
    return static_cast<int>(output.size()) - room;
}

void compress(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const auto& data = sample();
    // Twice the input, because LZW can enlarge data that does not compress.
    std::vector<uint8_t> packed(data.size() * 2);
    CLZWCompress codec(bits == 8 ? 32768 : 65536, bits);
    int size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size = runCodec(codec, data, packed);
        if (bits == 8) keepBest(gCompress, start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.counters["ratio"] = double(size) / double(data.size());
}

void expand(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const int entries = bits == 8 ? 32768 : 65536;
    const auto& data = sample();
    std::vector<uint8_t> packed(data.size() * 2), back(data.size() + 1);
    CLZWCompress packer(entries, bits);
    // Cut to the packed length, since runCodec takes the whole vector as its input.
    packed.resize(static_cast<size_t>(runCodec(packer, data, packed)));
    CLZWDecompress codec(entries, bits);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runCodec(codec, packed, back));
        if (bits == 8) keepBest(gExpand, start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

BENCHMARK(compress)->Arg(8)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(expand)->Arg(8)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2);

struct SPeerReport {
    ~SPeerReport() {
        // A filtered run that skipped either direction has no pair to compare, but the folder is
        // still removed.
        if (gCompress > 0 && gExpand > 0) report();
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(std::filesystem::path(samplePath()).parent_path(), ignored);
    }
    void report() {
        const std::string input = samplePath();
        const std::string command =
            std::string("'") + MORVALE_SOURCE_DIR + "/bench/lzw_peer.sh' '" + input + "'";
        double peerCompress = 0, peerExpand = 0;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char word[32];
            double seconds;
            // Reads pairs of word and seconds until one does not match; a word other than
            // "compress" counts as the expanding time.
            while (std::fscanf(pipe, "%31s %lf", word, &seconds) == 2)
                (std::string(word) == "compress" ? peerCompress : peerExpand) = seconds;
            pclose(pipe);
        }
        std::printf("\n20 MiB of mixed text and binary, (32768, 8), best of each:\n");
        // A peer time still at 0, as when the script could not run, prints a ratio of 0.00 rather
        // than dividing by zero.
        std::printf("  LZW compress %.3f s, compress -b 15 %.3f s: ratio %.2f (goal <= 1.50)\n", gCompress,
                    peerCompress, peerCompress > 0 ? gCompress / peerCompress : 0.0);
        std::printf("  LZW expand   %.3f s, uncompress     %.3f s: ratio %.2f (goal <= 1.50)\n", gExpand,
                    peerExpand, peerExpand > 0 ? gExpand / peerExpand : 0.0);
    }
} gPeerReport;

} // namespace
