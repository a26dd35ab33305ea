// The puzzles on one core. Goals (release build): the recorder screen's draw at 640 x 480 x 32 at most
// 2 ms, and its 2D part (background, shown buttons, pointer) within 1.5 times plain row copies of the same
// bitmaps; the mansion ring's process with all 12 beams shining in the floor room at most 0.5 ms.
#include "bench/bench_floor_set.h"
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/mission/mission.h"
#include "core/puzzle/audio_rec_puzzle.h"
#include "core/puzzle/mansion_puzzle.h"
#include "core/puzzle/puzzle.h"
#include "engine/2d/buffer_ops.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/puzzle_art.h"
#include "tests/fixtures/puzzle_props.h"
#include "tests/fixtures/stand_in_hero.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct SRecorder {
    CTempTree tree;
    CTestDisplay display{tree.root()};
    SRecorder() {
        writeRecorderArt(tree.root());
        writeRecorderReels(tree.root());
        setScreenResolution(640, 480, 32);
        gGame.frameTime = 1.0f / 30.0f;
        gMouseButtons = 0;
        gMouseX = 600, gMouseY = 200;
        gAudioRecPuzzle.reset();
        CPuzzle::activate(&gAudioRecPuzzle, 1);
        updateActivePuzzle();
        gAudioRecPuzzle.playMode = 2; // the reels turn
    }
};

SRecorder& recorder() {
    static SRecorder r;
    return r;
}

void BM_RecorderDraw(benchmark::State& state) {
    recorder();
    for (auto _ : state)
        gAudioRecPuzzle.draw();
    benchmark::DoNotOptimize(FrameBuffer.pixels[0]);
}
BENCHMARK(BM_RecorderDraw)->Unit(benchmark::kMicrosecond);

// The 2D part of the draw: the cleared frame, the background, the shown buttons and the pointer.
void BM_Recorder2D(benchmark::State& state) {
    recorder();
    CAudioRecPuzzle& r = gAudioRecPuzzle;
    for (auto _ : state) {
        clearFrameBuffer();
        r.background.draw(0, 0, 0xFFFF);
        for (int i = 0; i < r.buttonCount; ++i)
            if (r.buttons[i].visible) r.buttons[i].bitmap.draw(r.buttons[i].x, r.buttons[i].y, 0xFFFF);
        gPuzzlePointers[0].draw(gMouseX - r.hotSpotX[0], gMouseY - r.hotSpotY[0], 0xFFFF);
    }
    benchmark::DoNotOptimize(FrameBuffer.pixels[0]);
}
BENCHMARK(BM_Recorder2D)->Unit(benchmark::kMicrosecond);

// The reference: the same clear and plain 32-bit row copies of bitmaps of the same sizes and places.
void BM_RecorderRowCopies(benchmark::State& state) {
    recorder();
    CAudioRecPuzzle& r = gAudioRecPuzzle;
    struct SCopy {
        int x, y, width, height;
        std::vector<uint32_t> pixels;
    };
    std::vector<SCopy> copies;
    const auto add = [&](const CAlphaBitmap& b, int x, int y) {
        copies.push_back({x, y, b.width, b.height,
                          std::vector<uint32_t>(static_cast<size_t>(b.width) * b.height, 0x00808080u)});
    };
    add(r.background, 0, 0);
    for (int i = 0; i < r.buttonCount; ++i)
        if (r.buttons[i].visible) add(r.buttons[i].bitmap, r.buttons[i].x, r.buttons[i].y);
    add(gPuzzlePointers[0], gMouseX - r.hotSpotX[0], gMouseY - r.hotSpotY[0]);
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    for (auto _ : state) {
        clearFrameBuffer();
        for (const SCopy& c : copies) {
            const int width = std::min(c.width, w - c.x);
            for (int y = 0; y < c.height && c.y + y < h; ++y)
                std::memcpy(FrameBuffer.rows[c.y + y] + static_cast<size_t>(c.x) * 4,
                            c.pixels.data() + static_cast<size_t>(y) * c.width,
                            static_cast<size_t>(width) * 4);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecorderRowCopies)->Unit(benchmark::kMicrosecond);

void BM_MansionProcessTwelveBeams(benchmark::State& state) {
    static CTempTree tree;
    static std::unique_ptr<CVantorSet> set = std::make_unique<CVantorSet>();
    makeBenchFloorSet(tree, set.get());
    fixture::writeMansionModels(tree.root());
    CMansionPuzzleCircle ring;
    ring.position = CVector(32, 1, 32);
    ring.setup();
    for (SMansionPanel& p : ring.panels)
        p.exists = 0; // every slot open: twelve beams
    CStandInHero hero;
    hero.position = CVector(32, 1, 50);
    heroes[0] = &hero;
    heroCount = 1;
    gSet->setActors.count = 0;
    gSet->setActors.actors[gSet->setActors.count++] = &ring;
    for (int i = 0; i < 60; ++i)
        ring.process(1.0f / 30.0f); // the beams at full strength
    for (auto _ : state)
        ring.process(1.0f / 30.0f);
    benchmark::DoNotOptimize(ring.beamStrength[0]);
    gSet->setActors.count = 0;
    heroes[0] = nullptr;
    heroCount = 0;
}
BENCHMARK(BM_MansionProcessTwelveBeams)->Unit(benchmark::kMicrosecond);

} // namespace
