// A test fixture for the gunwoman hero: her files on disk, a floor with a wall in the world grid, the set's
// lists emptied after each test and the frame step, game flags and generator restored.
#pragma once

#include "core/heroes/lucinda.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class LucindaTest : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CTempTree tree;
    float savedFrameTime = 0.0f;
    int savedGodMode = 0, savedAllowDamage = 1, savedHeroNumber = 9;
    std::vector<std::unique_ptr<CVantorActor>> owned;

    void SetUp() override;
    void TearDown() override;
    // The floor at height 0 over -20..40 in x and z, and a wall 20 high facing -z at z = wallZ.
    void loadWorld(float wallZ = 30.0f);
    // A set-up Lucinda (`made`, or a new one) standing at the point facing +z, in the set's list and the
    // hero list.
    CLucinda* makeLucinda(const CVector& at = {0, 0, 0}, std::unique_ptr<CLucinda> made = nullptr);
    // Adds an actor to the set's lists (kept until the end of the test unless owned elsewhere).
    void addToSet(CVantorActor* actor);
    template <class T> T* own(std::unique_ptr<T> actor) {
        T* raw = actor.get();
        owned.push_back(std::move(actor));
        return raw;
    }
    // Runs her frame `frames` times at the step.
    static void run(CLucinda* hero, int frames, float step = 1.0f / 30.0f);
};

// A Lucinda that records the sounds she starts (delayed ones with their delay) and her footsteps.
class CRecordingLucinda : public CLucinda {
  public:
    struct SSound {
        std::string name;
        float delay = 0.0f;
        float strength = 0.0f;
    };
    std::vector<SSound> sounds;
    SfxHandle playSfx(const char* sfx) override;
    SfxHandle playSfxDelayed(const char* sfx, float delay) override;
    SfxHandle playFootstepAt(const CVector& localPoint, float strength) override;
    SfxHandle playGroundSound(const CVector& point, int groundType, float strength) override;
    // The names in order.
    std::vector<std::string> names() const;
};
