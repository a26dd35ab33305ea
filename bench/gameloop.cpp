// The game loop's own costs: the 2D pass with a message, five health bars, a full fade and a closing
// screen transition (goal: the transition under 1 ms at 640 x 480 and 4 ms at 1280 x 960), and one pass
// of the loop over the seams without its present (goal: under 0.1 ms).
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "engine/2d/draw2d.h"
#include "wincore/display/frame_buffer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 32-bit frame of the given size in memory, put in place of the display's for the benchmark.
class MemoryFrame {
  public:
    MemoryFrame(int width, int height) : saved_(FrameBuffer), pixels_(static_cast<size_t>(width) * height) {
        FrameBuffer.width = width;
        FrameBuffer.height = height;
        FrameBuffer.bitsPerPixel = 32;
        FrameBuffer.pixels = reinterpret_cast<uint8_t*>(pixels_.data());
        for (int y = 0; y < height && y < kMaxScreenRows; ++y)
            FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(pixels_.data() + static_cast<size_t>(y) * width);
        setClipWindow(0, 0, width - 1, height - 1);
    }
    ~MemoryFrame() {
        FrameBuffer = saved_;
        setClipWindow(0, 0, FrameBuffer.width - 1, FrameBuffer.height - 1);
    }

  private:
    SFrameBuffer saved_;
    std::vector<uint32_t> pixels_;
};

void BM_Transition(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    MemoryFrame frame(width, height);
    gScreenTransition = {3, width / 4.0f, width / 2, height / 2};
    for (auto _ : state)
        gGame.drawScreenTransition();
    gScreenTransition.state = 0;
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_Transition)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

void BM_Overlays2D(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    MemoryFrame frame(width, height);
    gGame.showMessage("You hear something moving in the cellar below.", 1000.0f);
    const char* names[] = {"Ghoul", "Wraith", "Hound", "Bat", "Crow"};
    for (int i = 0; i < 5; ++i)
        gGame.showHealthBar(names[i], 0.2f * (i + 1), 1000.0f);
    gGame.fadeAmount = 1.0f;
    gScreenTransition = {3, width / 4.0f, width / 2, height / 2};
    for (auto _ : state)
        draw2DPass();
    gGame.clearMessages();
    gGame.fadeAmount = 0.0f;
    gScreenTransition.state = 0;
}
BENCHMARK(BM_Overlays2D)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

// A pass without the present: hot keys, messages, tweak keys, controls and the frame (fpsTest skips
// the 2D pass, timed above).
void BM_LoopPassOverSeams(benchmark::State& state) {
    MemoryFrame frame(640, 480);
    gGame.fpsTest = 1;
    gGame.frameTime = 1.0f / 60.0f;
    for (auto _ : state) {
        gGame.hotKeys();
        gGame.updateMessages();
        gGame.processTweakKeys();
        gGame.playerControls();
        gGame.doFrame();
    }
    gGame.fpsTest = 0;
}
BENCHMARK(BM_LoopPassOverSeams)->Unit(benchmark::kMicrosecond);

} // namespace
