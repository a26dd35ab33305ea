// A test fixture with the demo box-man on disk and characters that wear him, posed standing, plus the
// records of the effect, gore and sound stand-ins cleared before and after each test.
#pragma once

#include "core/actor/damage_info.h"
#include "core/character/character.h"
#include "core/event/event_list.h"
#include "core/fire/fire_world.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A character that counts its takeHit calls and keeps the records it was given. Its body shape for the
// actor base's point and segment tests is a cylinder of radius 0.5 from the feet to 1.8 (the box-man's
// height).
class CCountingCharacter : public CCharacter {
  public:
    int hits = 0;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    std::vector<SDamageInfo> records;
    int takeHit(SDamageInfo* damage) override {
        ++hits;
        records.push_back(*damage);
        return CCharacter::takeHit(damage);
    }
};

// An actor that can be held: it remembers who picked it up and the vectors it was dropped with.
class CHoldable : public CVantorActor {
  public:
    CVantorActor* carrier = nullptr;
    int pickups = 0;
    std::vector<std::string> drops; // "none" or "x y z"
    void pickedUp(CVantorActor* by) override {
        carrier = by;
        ++pickups;
    }
    void dropped(const CVector* v) override;
    CVantorActor* getCarrier() override { return carrier; }
};

class CharacterBody : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    void SetUp() override;
    void TearDown() override;
    // A box-man standing at the position with the heading, bones built, box refreshed; kept until the end.
    CCountingCharacter* makeBoxMan(const CVector& at = {0, 0, 0}, float heading = 0.0f);
    // Poses the character at frame 0 of the named motion and builds its bones.
    static void pose(CCharacter* character, const char* motion, float frame = 0.0f);

    CTempTree tree;
    std::vector<std::unique_ptr<CCharacter>> characters;
    SRaytraceState savedRay{};
};
