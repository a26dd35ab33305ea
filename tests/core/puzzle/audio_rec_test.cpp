// The audio recorder screen worked through the per-step dispatch with injected mouse positions and
// buttons: the power switch, the play lever, the knobs, the pitch selector, the pointer kinds and the reels.
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/model/keyframed_manager.h"
#include "core/puzzle/audio_rec_puzzle.h"
#include "core/puzzle/puzzle.h"
#include "core/set/set.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/interpreter.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/puzzle_art.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

class AudioRecorder : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    void SetUp() override {
        ASSERT_TRUE(writeRecorderArt(tree.root()));
        ASSERT_TRUE(writeRecorderReels(tree.root()));
        flushKeyFramedModels(); // these reels, not the same names an earlier test loaded (the demo tree's)
        savedTime = gGame.frameTime;
        gGame.frameTime = 1.0f / 30;
        gMouseButtons = 0;
        move(0, 0);
        gAudioRecPuzzle.reset();
        CPuzzle::activate(&gAudioRecPuzzle, 1);
        step();
    }
    void TearDown() override {
        closePuzzles();
        gAudioRecPuzzle.reset();
        flushKeyFramedModels();
        gGame.frameTime = savedTime;
        gMouseButtons = 0;
    }
    static void move(int x, int y) { gMouseX = x, gMouseY = y; }
    static void step() { updateActivePuzzle(); }
    // A press at (x, y): the press step and one held step.
    static void press(int x, int y) {
        move(x, y);
        gMouseButtons = 1;
        step();
    }
    static void release() {
        gMouseButtons = 0;
        step();
    }
    // Presses at (x, y), then holds while the mouse moves to each x in turn, one step each; releases.
    static void drag(int x, int y, std::initializer_list<int> xs) {
        press(x, y);
        step();
        for (int to : xs) {
            move(to, y);
            step();
        }
        release();
    }
    static int visibleAt(int index) { return gAudioRecPuzzle.buttons[index].visible; }
    CTempTree tree;
    CTestDisplay display{tree.root()};
    float savedTime = 0;
};

TEST_F(AudioRecorder, OpensWithTheStartStateShown) {
    const CAudioRecPuzzle& r = gAudioRecPuzzle;
    EXPECT_EQ(r.buttonCount, 27);
    EXPECT_EQ(r.getPlayMode(), 1);
    EXPECT_EQ(r.getPitch(), 3);
    const int shown[] = {0, 3, 8, 11, 14, 19, 24}; // power on, stop, pitch 4, lamp off, knobs at 2
    for (int i = 0; i < 27; ++i) {
        const bool expected = std::find(std::begin(shown), std::end(shown), i) != std::end(shown);
        EXPECT_EQ(visibleAt(i) != 0, expected) << "button " << i;
    }
}

TEST_F(AudioRecorder, TheLeverMovesOnlyForDragsOfMoreThanTenPixelsAndStopsAtItsEnds) {
    const struct {
        std::initializer_list<int> xs;
        int playMode;
    } cases[] = {
        {{310}, 1},                // 10 pixels: nothing
        {{311}, 2},                // 11 pixels right: forward
        {{289}, 0},                // 11 pixels left: reverse
        {{311, 322, 333}, 2},      // stops at forward
        {{289, 278, 267, 256}, 0}, // stops at reverse
        {{311, 301}, 2},           // the anchor follows each move: 10 back from it is nothing
        {{311, 300}, 1},           // and 11 back is one setting
    };
    for (const auto& c : cases) {
        gAudioRecPuzzle.playMode = 1;
        step(); // the visibility follows the play mode
        drag(300, 170, c.xs);
        EXPECT_EQ(gAudioRecPuzzle.getPlayMode(), c.playMode) << *c.xs.begin() << " ... " << c.xs.size();
        EXPECT_EQ(visibleAt(2 + c.playMode), 1);
        EXPECT_EQ(visibleAt(c.playMode == 1 ? 11 : 10), 1); // the lamp is lit unless stopped
    }
}

TEST_F(AudioRecorder, KnobsPitchAndPointerKinds) {
    drag(90, 430, {101, 112}); // knob 0 from 2 to 4
    EXPECT_EQ(gAudioRecPuzzle.getKnob0(), 4);
    EXPECT_EQ(gAudioRecPuzzle.pointerKind, 2); // over a knob at its highest: can only move left
    drag(310, 430, {299, 288, 277});           // knob 2 from 2 to 0, then against its stop
    EXPECT_EQ(gAudioRecPuzzle.getKnob2(), 0);
    EXPECT_EQ(gAudioRecPuzzle.pointerKind, 3);
    EXPECT_EQ(gAudioRecPuzzle.getKnob1(), 2);
    // The pitch follows the selector button under the held mouse, visible or not.
    press(490, 310); // pitch 4's button is the one shown
    step();
    move(372, 310);
    step();
    EXPECT_EQ(gAudioRecPuzzle.getPitch(), 0);
    EXPECT_EQ(gAudioRecPuzzle.pointerKind, 3);
    move(525, 310);
    step();
    EXPECT_EQ(gAudioRecPuzzle.getPitch(), 4);
    EXPECT_EQ(gAudioRecPuzzle.pointerKind, 2);
    release();
    EXPECT_EQ(visibleAt(9), 1);
    move(10, 10); // over nothing: the plain pointer
    step();
    EXPECT_EQ(gAudioRecPuzzle.pointerKind, 0);
}

TEST_F(AudioRecorder, APressOnNothingChangesNothing) {
    press(200, 200);
    step();
    move(260, 200);
    step();
    release();
    EXPECT_EQ(gAudioRecPuzzle.getPlayMode(), 1);
    EXPECT_EQ(gAudioRecPuzzle.getKnob0(), 2);
    EXPECT_EQ(gPuzzleDragAnchor, -1);
    EXPECT_EQ(CPuzzle::active(), &gAudioRecPuzzle);
}

TEST_F(AudioRecorder, PowerClosesOnTheNextStepAndReopensOnWithTheLeverStoppedAndKnobsKept) {
    drag(90, 430, {79});   // knob 0 to 1
    drag(300, 170, {311}); // forward
    gEventList.clear();
    press(530, 430); // the power switch
    EXPECT_EQ(CPuzzle::active(), &gAudioRecPuzzle);
    EXPECT_EQ(gEventList.isRaised("ExitFromPuzzle"), 0);
    EXPECT_EQ(visibleAt(1), 1); // shown off at once
    step();                     // the next step closes the screen
    EXPECT_EQ(CPuzzle::active(), nullptr);
    EXPECT_EQ(gEventList.isRaised("ExitFromPuzzle"), 1);
    gEventList.clear();
    EXPECT_EQ(gAudioRecPuzzle.buttonCount, 0);
    for (const CAlphaBitmap& pointer : gPuzzlePointers)
        EXPECT_EQ(pointer.pixels, nullptr);
    gMouseButtons = 0;
    CPuzzle::activate(&gAudioRecPuzzle, 1);
    step();
    EXPECT_EQ(gAudioRecPuzzle.power, 1);
    EXPECT_EQ(gAudioRecPuzzle.getPlayMode(), 1);
    EXPECT_EQ(gAudioRecPuzzle.getKnob0(), 1);
    EXPECT_EQ(visibleAt(0), 1);
    EXPECT_EQ(visibleAt(13), 1);
}

TEST_F(AudioRecorder, ReelsTurnAtPitchFourByOneAndAHalfRadiansASecond) {
    gGame.frameTime = 0.1f;
    gAudioRecPuzzle.pitch = 4;
    const struct {
        int playMode;
        float perSecond;
    } cases[] = {{2, -1.5f}, {0, 1.5f}, {1, 0.0f}};
    for (const auto& c : cases) {
        gAudioRecPuzzle.playMode = c.playMode;
        gAudioRecPuzzle.reelAngle = 0;
        for (int i = 0; i < 10; ++i)
            gAudioRecPuzzle.draw();
        EXPECT_NEAR(gAudioRecPuzzle.reelAngle, c.perSecond, 1e-4) << c.playMode;
    }
    gAudioRecPuzzle.playMode = 2;
    gAudioRecPuzzle.reelAngle = -3.1f; // wraps into [-pi, pi]
    gAudioRecPuzzle.draw();
    EXPECT_NEAR(gAudioRecPuzzle.reelAngle, -3.25f + 2 * 3.14159265f, 1e-4);
}

TEST_F(AudioRecorder, AButtonIndexOutsideTheTableIsRefused) {
    const int count = gAudioRecPuzzle.buttonCount;
    EXPECT_EQ(gAudioRecPuzzle.addButton(30, "poweron", 61, 58, 1, 0, 0, 1), 0);
    EXPECT_EQ(gAudioRecPuzzle.addButton(-1, "poweron", 61, 58, 1, 0, 0, 1), 0);
    EXPECT_EQ(gAudioRecPuzzle.buttonCount, count);
}

} // namespace

namespace {

uint32_t pixelAt(int x, int y) {
    const uint8_t* p = FrameBuffer.pixels + (static_cast<size_t>(y) * FrameBuffer.width + x) * 4;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

// The frame at 640 x 480 x 32: the background everywhere outside the reel squares, the buttons and the
// pointer; each shown button in its own colour at its place; the pointer drawn at its hot spot.
TEST_F(AudioRecorder, DrawsTheBackgroundTheShownButtonsAndThePointer) {
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
    move(600, 200); // over nothing: pointer kind 0, hot spot (3, 2)
    step();
    gAudioRecPuzzle.draw();
    const uint32_t back = pixelAt(620, 300); // below the reel squares
    EXPECT_EQ(pixelAt(300, 280), back);
    EXPECT_EQ(pixelAt(20, 470), back);
    const struct {
        int x, y;
    } shown[] = {{530, 430}, {310, 170}, {495, 315}, {315, 105}, {90, 435}, {190, 435}, {290, 435}};
    for (const auto& s : shown)
        EXPECT_NE(pixelAt(s.x, s.y), back) << s.x << "," << s.y;
    EXPECT_NE(pixelAt(530, 430), pixelAt(310, 170)); // power on and the stopped lever: different pictures
    EXPECT_EQ(pixelAt(90, 435), pixelAt(290, 435));  // the three knobs at the same setting: one picture
    // The pointer's 13 x 18 picture starts 3 left of and 2 above the mouse: framed, filled inside.
    EXPECT_NE(pixelAt(600 - 3 + 5, 200 - 2 + 8), back);
    EXPECT_EQ(pixelAt(600 - 3 + 14, 200 - 2 + 8), back);
}

// The recorder's art is drawn at its own pixels on every screen: the top-left 640 x 480 of a 1024 x 768
// frame is the 640 x 480 frame.
TEST_F(AudioRecorder, AWiderScreenShowsTheArtAtItsOwnPixels) {
    move(600, 200);
    step();
    std::vector<uint32_t> small;
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
    gAudioRecPuzzle.draw();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            small.push_back(pixelAt(x, y));
    ASSERT_EQ(setScreenResolution(1024, 768, 32), 1);
    gAudioRecPuzzle.draw();
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += pixelAt(x, y) != small[static_cast<size_t>(y) * 640 + x];
    EXPECT_EQ(differ, 0);
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
}

} // namespace

namespace {

// The recorder as a frame shows it at 640 x 480 and 1024 x 768 (32 bits): the art at its own pixels, the
// reels turned, the play lever forward, the pitch at 5 and the lever's pointer over it.
TEST_F(AudioRecorder, MatchesItsGoldenFramesAtBothScreenSizes) {
    initSinCosTables(); // fills fixed tables; nothing to restore
    initTexture();
    drag(318, 170, {330}); // the lever forward
    drag(494, 318, {533}); // the pitch selector from 4 to 5
    move(318, 170);
    step();
    const struct {
        int width, height;
        const char* name;
    } cases[] = {{640, 480, "audio_rec640"}, {1024, 768, "audio_rec1024"}};
    // The reels are lit and fogged through the set: an empty set with no light and no fog, whatever an
    // earlier test left loaded.
    const auto emptySet = std::make_unique<CVantorSet>();
    CVantorSet* const savedSet = gSet;
    gSet = emptySet.get();
    auto unlit = std::make_unique<CSetSceneLight>(0, CVector(0, 0, 1), 0.0f);
    const int32_t savedObjectFog = gObjectFog;
    gObjectFog = 0;
    // The spans blend towards the fog colour an earlier mission's camera left (a grey one turns the reels
    // grey): black, as the frames were made.
    const uint32_t savedFogColor = gFogColor;
    gFogColor = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setScreenResolution(c.width, c.height, 32), 1);
        for (int y = 0; y < c.height; ++y)
            std::memset(FrameBuffer.rows[y], 0, static_cast<size_t>(c.width) * 4);
        gAudioRecPuzzle.reelAngle = 0;
        for (int i = 0; i < 8; ++i)
            gAudioRecPuzzle.draw();
        const std::string problem = compareGoldenFrame(frameBufferPixels(), c.width, c.height, c.name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    gObjectFog = savedObjectFog;
    gFogColor = savedFogColor;
    unlit.reset();
    gSet = savedSet;
    flushKeyFramedModels();
    close3DTextures();
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
}

} // namespace
