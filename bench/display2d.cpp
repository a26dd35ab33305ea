// Frames per second of the display's inner loops at 640 x 480 x 32: the full-frame clear, the present
// copy and an alpha-bitmap blend over the whole frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/palette.h"
#include "platform/platform.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

namespace {

// Times clearFrameBuffer, flipScreen and the draw of one generated 640 x 480 picture, each
// reported as frames per second. The fixture is a function-local static behind display(): the
// first benchmark to run builds it before its timed loop, and later ones reuse the same display
// and picture.
struct SDisplay {
    CTempTree tree;
    // Must stay declared after tree: members are initialised in declaration order, and this one
    // takes tree.root().
    CTestDisplay display{tree.root()};
    CAlphaBitmap picture;
    SDisplay() {
        std::vector<uint8_t> pixels(640 * 480), opacity(640 * 480);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The cast keeps the low byte, so the values wrap: i = 37 gives 259, stored as 3.
            pixels[i] = static_cast<uint8_t>(i * 7);
            opacity[i] = static_cast<uint8_t>(i * 13);
        }
        writeRawImage(tree.root() + "/art/bench.raw", pixels);
        writeActFile(tree.root() + "/art/bench.act", testPalette());
        writeOpacityMap(tree.root() + "/art/bench.opa", opacity);
        picture.load("bench", 640, 480);
    }
};

SDisplay& display() {
    static SDisplay d;
    return d;
}

void BM_ClearFrame(benchmark::State& state) {
    display();
    for (auto _ : state)
        clearFrameBuffer();
    // One iteration is one frame, and kIsRate divides the count by the measured time: 300
    // iterations in 0.5 s read as 600.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClearFrame);

void BM_PresentCopy(benchmark::State& state) {
    display();
    for (auto _ : state)
        flipScreen();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentCopy);

void BM_AlphaBitmapBlend(benchmark::State& state) {
    SDisplay& d = display();
    for (auto _ : state)
        d.picture.draw(0, 0, 0xC000);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AlphaBitmapBlend);

} // namespace
