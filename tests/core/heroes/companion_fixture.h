// A test fixture for the companion heroes: their models on disk, a 64 x 64 floor in the world grid with
// path maps, a local hero (a stand-in hero) as the leader, the set's lists emptied after each test and the
// frame step, game flags and console restored.
#pragma once

#include "core/heroes/companion.h"
#include "tests/fixtures/companion_models.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr float kCompanionStep = 1.0f / 30.0f;

class CompanionTest : public ::testing::Test {
  protected:
    CTempTree tree;
    float savedFrameTime = 0.0f;
    int savedNudity = 1;
    std::vector<std::unique_ptr<CVantorActor>> owned;

    void SetUp() override;
    void TearDown() override;
    // The floor at height 0 over -32..32 in x and z.
    void loadWorld();
    // A set-up hero of the class at the point facing +z, in the set's lists (not the hero list).
    CHero* makeHero(const char* className, const CVector& at, const char* name = nullptr);
    // The same for a hero made by the caller (a recording subclass); the fixture owns it.
    CHero* placeHero(CHero* hero, const CVector& at, const char* name = nullptr);
    template <class T> T* make(const CVector& at, const char* name = nullptr) {
        return static_cast<T*>(makeHero(T::actorType.name, at, name));
    }
    // The stand-in leader at the point: the local hero, first of the hero list.
    CHero* makeLeader(const CVector& at);
    // Empties the set's lists and the hero list and frees the actors made so far.
    void clearActors();
    // Adds an actor to the set's lists (owned until the end of the test).
    void addToSet(CVantorActor* actor, bool own = true);
    // Runs the heroes' frames (every hero given, in order) `frames` times at the fixed step; the leader's
    // path map gets his position as its goal each frame.
    void run(const std::vector<CHero*>& list, int frames);
    void run(CHero* hero, int frames) { run(std::vector<CHero*>{hero}, frames); }
};

std::string companionConsoleText();
// A hero class that records the sound strings it plays instead of playing them.
template <class T> class CRecording : public T {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.push_back(sfx);
        return 0;
    }
};

// The fly swarms in the mission's actor list.
int companionFlySwarms();
