// Decoding speed of CMP3Decoder against libmpg123 on a 60-second stereo 128 kbit/s file made by
// lame at start; prints the time ratio (ours / libmpg123) at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/mp3/mp3_decoder.h"

#ifdef MORVALE_HAVE_LIBMPG123
#include <mpg123.h>
#endif

namespace {

// Each benchmark decodes the same MP3 bytes from start to end on each iteration, so a time covers
// a whole file. The file is synthesised and encoded once, on the first call here, and then kept in
// memory, so disk reads stay out of the timings. The two named benchmarks report times of their
// own; only the alternating one fills gOurs and gReference, so a build without libmpg123 prints no
// ratio.
const std::vector<uint8_t>& testFile() {
    static std::vector<uint8_t> bytes = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "morvale_bench_mp3").string();
        std::filesystem::create_directories(dir);
        std::string wav = dir + "/music.wav", mp3 = dir + "/music.mp3";
        // The && runs lame only when sox succeeded, and the single quotes keep a temporary path
        // with spaces in one piece.
        std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                          "' synth 60 pluck C3 pluck E4 sine 220-3520 vol 0.5 tremolo 3 40 2>/dev/null && "
                          "lame --quiet -t -b 128 '" +
                          wav + "' '" + mp3 + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "bench_mp3: needs sox and lame to make its test file\n");
            std::exit(1);
        }
        std::ifstream in(mp3, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Best time of one whole decode, in seconds, of each decoder, taken in alternation so that a
// change of the machine's load touches both alike.
double gOurs = 0, gReference = 0;

// Zero stands for no time yet, so the first measurement is taken as it is: 0 then 0.30 gives 0.30,
// and a later 0.28 replaces it.
void keepBest(double& best, std::chrono::steady_clock::time_point start) {
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = best > 0 ? std::min(best, t) : t;
}

// Runs when static objects are destroyed, after the benchmarks. Testing both times avoids dividing
// by zero when the alternating benchmark was not run.
struct SRatioReport {
    ~SRatioReport() {
        if (gOurs > 0 && gReference > 0)
            std::printf("\nMPEG audio decode time ratio (CMP3Decoder / libmpg123): %.2f (goal <= 1.00)\n",
                        gOurs / gReference);
    }
} gRatioReport;

long decodeOurs(const std::vector<uint8_t>& bytes) {
    // Room for 65,536 samples, which is 32,768 stereo frames, the amount each read asks for.
    std::vector<int16_t> pcm(1 << 16);
    long frames = 0;
    CMP3Decoder d;
    d.openStream(std::make_unique<CInStreamMemory>(bytes.data(), int(bytes.size())), int(bytes.size()));
    for (;;) {
        int got = d.read(pcm.data(), 1 << 15);
        frames += got;
        // A short read marks the end. Sixty seconds at 44,100 Hz is about 2,646,000 frames: 80
        // full reads, then a partial one.
        if (got < (1 << 15)) break;
    }
    return frames;
}

// The decoder is a template argument, so each gets its own instance. The file is fetched before
// the loop, which keeps its making out of the timing.
template <long (*decode)(const std::vector<uint8_t>&)> void BM_Decode(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = testFile();
    long frames = 0;
    for (auto _ : state)
        frames += decode(bytes);
    benchmark::DoNotOptimize(frames);
    state.counters["frames/iter"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_Decode<decodeOurs>)
    ->Name("CMP3Decoder")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

#ifdef MORVALE_HAVE_LIBMPG123
long decodeReference(const std::vector<uint8_t>& bytes) {
    mpg123_init();
    // 131,072 bytes hold 32,768 stereo 16-bit frames, the same chunk as in decodeOurs.
    std::vector<unsigned char> pcm(1 << 17);
    long total = 0;
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears every output format first, so that the one allowed next is the only one the decoder
    // can choose.
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    mpg123_feed(mh, bytes.data(), bytes.size());
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(mh, pcm.data(), pcm.size(), &done);
        total += long(done);
        // A new-format status comes before the audio and must not end the loop. Any other status
        // does, such as the request for more data once the fed bytes run out.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(mh);
    // Bytes to frames: two channels of two bytes each.
    return total / 4;
}

BENCHMARK(BM_Decode<decodeReference>)
    ->Name("libmpg123")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One of each per iteration; the ratio printed at exit comes from here.
void BM_Alternating(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = testFile();
    long frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frames += decodeOurs(bytes);
        keepBest(gOurs, start);
        start = std::chrono::steady_clock::now();
        frames += decodeReference(bytes);
        keepBest(gReference, start);
    }
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_Alternating)->Unit(benchmark::kMillisecond)->Iterations(12);
#endif

} // namespace
