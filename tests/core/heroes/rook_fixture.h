// A test fixture for the main hero: his files on disk, a floor with a 12-unit ledge and a wall in the world
// grid, the set's actor lists and the effects emptied after each test and the frame step restored.
#pragma once

#include "core/heroes/rook.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/toolkit_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A hero whose sounds at himself are recorded instead of played.
class CRecordingRook : public CRook {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.emplace_back(sfx);
        return 0;
    }
};

class RookTest : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CTempTree tree;
    float savedFrameTime = 0.0f;
    std::vector<std::unique_ptr<CVantorActor>> owned;

    void SetUp() override;
    void TearDown() override;
    // The floor at height 0 for x below 10 (and a 12-unit drop beyond), a wall 20 high at z = 30.
    void loadWorld();
    // A set-up hero standing at the point facing +z, in the set's actor list (`rook` when given, a new
    // CRook otherwise).
    CRook* makeRook(const CVector& at = {0, 0, 0}, std::unique_ptr<CRook> rook = nullptr);
    // Adds an actor to the set's lists (kept until the end of the test).
    void addToSet(CVantorActor* actor);
    // Runs the hero's frame `frames` times at the step.
    static void run(CRook* rook, int frames, float step);
    // Sets the actor up at the point and adds it to the set's lists, kept until the end of the test.
    template <class T> T* placeInSet(std::unique_ptr<T> actor, const CVector& at) {
        T* placed = actor.get();
        placed->position = at;
        placed->updateOrientation();
        placed->setup();
        addToSet(placed);
        owned.push_back(std::move(actor));
        return placed;
    }
    // Runs the frames of the hero's first action search (1/30 s each), which must find a pick-up, and
    // presses fire for one frame.
    static void pressFireOnTheFoundPickUp(CRook* rook);
};

// Toolkit boxes on a headless screen, each answered with Enter at its first frame.
class RookScreenTest : public RookTest {
  protected:
    std::unique_ptr<CToolkitScreen> screen;
    void SetUp() override;
    void TearDown() override;
};

// The console's text as one string.
std::string rookConsoleText();
