// The switches together in the hall with its doorway (the world grid of the collision tests), with box-men
// standing on its floor, played at 1/30 s through the set's pass and the real event list, their sounds
// recorded: the hall door opened and shut by its zone as the hero walks through, held by a box-man in its
// swing and blocking path lines only while shut; the gate's lever pulled, the gate rising; the yard's
// on-edge zone starting the grave once.
#include "core/character/trigger.h"
#include "core/items/door.h"
#include "core/items/grave.h"
#include "core/items/lever.h"
#include "core/path/world_grid.h"
#include "tests/core/items/mover_world.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/switch_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using CRecordingDoor = CSoundRecording<CDoor>;
using CRecordingLever = CSoundRecording<CLever>;
using CRecordingGrave = CSoundRecording<CGrave>;

void setText(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}
#define SET_TEXT(field, text) setText(field, sizeof field, text)

class SwitchRoom : public ItemsModelWorld {
  protected:
    SSetPass pass;
    void SetUp() override {
        ItemsModelWorld::SetUp();
        ASSERT_EQ(
            loadGridBytes(gWorldGrid, geometryBytes(roomWithDoorway().triangles, roomWithDoorwayGrid())), "");
    }
    void TearDown() override {
        ItemsModelWorld::TearDown();
        gWorldGrid.clear();
    }
    // A level zone raising `on` while the hero is in it and `off` while he is not.
    CTrigger* zone(const char* name, const CVector& at, const CVector& size, const char* on, const char* off,
                   int type = 0) {
        CTrigger* t = add<CTrigger>(name, at);
        t->triggerSize = size;
        t->triggerType = type;
        SET_TEXT(t->onName, on);
        SET_TEXT(t->offName, off);
        t->setup();
        return t;
    }
    CRecordingDoor* door(const char* name, const char* model, int type, const CVector& at) {
        CRecordingDoor* d = add<CRecordingDoor>(name, at);
        SET_TEXT(d->model.modelName, model);
        d->doorType = type;
        d->origPos = at;
        SET_TEXT(d->openSound, "creak.wav");
        SET_TEXT(d->closeSound, "slam.wav");
        d->setup();
        d->reposition();
        d->onSetChanged();
        return d;
    }
    // Frames of the set's pass while `each` moves what the test moves, until `until` holds (at most 300).
    template <typename Each, typename Until> int play(Each each, Until until) {
        int frames = 0;
        while (!until() && frames < 300) {
            each();
            pass.frame();
            ++frames;
        }
        return frames;
    }
};

} // namespace

TEST_F(SwitchRoom, TheHallDoorOpensForTheHeroIsHeldByABoxManAndShutsBehindHim) {
    // The door hinged at the doorway's west post, its zone over the doorway 7 deep either side, as the
    // demo has them; a path line through the doorway beside the hinge.
    CRecordingDoor* d = door("HallDoor", "mordoor1.kfm", 0, {17, 0, 0});
    zone("DoorZone", {20, 0, 0}, {5, 9, 14}, "HallDoorOpen", "HallDoorClose");
    const CVector lineFrom{18, 3.5f, -4}, lineTo{18, 3.5f, 4};
    EXPECT_EQ(gSet->isVoxelLineBlocked(lineFrom, lineTo), 1) << "shut";
    // Which side the free edge swings toward: a box-man stands there, in the swing.
    d->param = 0.1f;
    d->reposition();
    const float side = d->localToWorld({4, 0, 0}).z > 0 ? 1.0f : -1.0f;
    d->param = 0.0f;
    d->reposition();
    CTestMan* man = add<CTestMan>("BoxMan", {19, 0, 2.5f * side});
    // The hero walks in from the hall at 3 a second, clear of the swing, and waits in the zone.
    CBoxHero* hero = addHero("Hero", {21.5f, 0, 10});
    auto walk = [&] { hero->position.z -= 0.1f; };
    play(walk, [&] { return hero->position.z <= 6.5f; });
    EXPECT_EQ(d->doorState, 1) << "opening";
    // The free edge meets the box-man partway (his circle of 0.5 round a point 2 along the door and 2.5
    // out): the door stops there, still opening.
    for (int i = 0; i < 30; ++i)
        pass.frame();
    const float held = d->param;
    for (int i = 0; i < 15; ++i)
        pass.frame();
    EXPECT_EQ(d->doorState, 1);
    EXPECT_EQ(d->param, held) << "held by the box-man";
    EXPECT_GT(held, 0.2f);
    EXPECT_LT(held, 0.6f);
    EXPECT_EQ(gSet->isVoxelLineBlocked(lineFrom, lineTo), 0) << "cleared on opening";
    // He steps aside: the opening goes on from there at one a second.
    man->position = CVector(30, 0, 10 * side);
    const int opening = play([] {}, [&] { return d->doorState == 2; });
    EXPECT_NEAR(opening, (1.0f - held) * 30.0f, 1.5f);
    EXPECT_EQ(d->param, 1.0f);
    // The hero walks through and on, out of the zone: the door shuts behind him in a second.
    play(walk, [&] { return hero->position.z < -7.5f; });
    EXPECT_EQ(d->doorState, 3) << "closing";
    const int closing = play([] {}, [&] { return d->doorState == 0; });
    EXPECT_LE(closing, 31);
    EXPECT_EQ(d->param, 0.0f);
    EXPECT_EQ(gSet->isVoxelLineBlocked(lineFrom, lineTo), 1) << "shut again";
    EXPECT_EQ(d->sounds, (std::vector<std::string>{"creak.wav", "slam.wav"}));
}

TEST_F(SwitchRoom, TheLeverRaisesTheGateAndTheYardZoneStartsTheGraveOnce) {
    // Beyond the doorway: the yard's on-edge zone flags the grave's condition; the lever's pull flags the
    // gate's. A box-man stands by the grave.
    zone("YardZone", {20, 0, -12}, {12, 9, 4}, "flagOn(yardEntered)", "", 2);
    CRecordingGrave* grave = add<CRecordingGrave>("YardGrave", {6, 0, -20});
    SET_TEXT(grave->model.modelName, "grave1.kfm");
    SET_TEXT(grave->startCondition, "yardEntered");
    SET_TEXT(grave->startSound, "grave-crack.wav");
    grave->setup();
    add<CTestMan>("GraveMan", {8, 0, -18});
    CRecordingLever* lever = add<CRecordingLever>("GateLever", {26, 0, -14});
    SET_TEXT(lever->onEvent, "flagOn(gateOpen)");
    lever->setup();
    CRecordingDoor* gate = door("YardGate", "mordoor1.kfm", 1, {18, 0, -30});
    SET_TEXT(gate->openEvent, "gateOpen");
    gate->maxParam = 8.0f;
    gate->openSpeed = 2.0f;

    CBoxHero* hero = addHero("Hero", {20, 0, -4});
    for (int i = 0; i < 10; ++i)
        pass.frame();
    EXPECT_EQ(grave->graveState, 0);
    EXPECT_TRUE(grave->sounds.empty());
    // Across the zone and on: the grave starts on the frame after he enters and runs its 31 frames in a
    // second; crossing the zone again starts nothing.
    play([&] { hero->position.z -= 0.1f; }, [&] { return grave->graveState != 0; });
    EXPECT_EQ(grave->graveState, 1);
    const int animating = play([] {}, [&] { return grave->graveState == 2; });
    EXPECT_GE(animating, 29);
    EXPECT_LE(animating, 31);
    hero->position = CVector(20, 0, -4);
    pass.frame();
    hero->position = CVector(20, 0, -12);
    for (int i = 0; i < 5; ++i)
        pass.frame();
    EXPECT_EQ(grave->graveState, 2);
    EXPECT_EQ(grave->sounds, (std::vector<std::string>{"grave-crack.wav"}));

    // The pull: the lever travels to its end in a sixth of a second, its sound once, and the gate rises 8
    // in 2 s.
    EXPECT_EQ(gate->doorState, 0);
    lever->toggle();
    const int pulling = play([] {}, [&] { return lever->param >= 1.0f; });
    EXPECT_LE(pulling, 6);
    EXPECT_EQ(lever->sounds, (std::vector<std::string>{"lever-metal.wav"}));
    const int rising = play([] {}, [&] { return gate->doorState == 2; });
    EXPECT_GE(rising, 58);
    EXPECT_LE(rising, 62);
    EXPECT_EQ(gate->param, 8.0f);
    EXPECT_EQ(gate->sounds, (std::vector<std::string>{"creak.wav"}));
}

TEST_F(SwitchRoom, APlateInTheFloorFeelsAStandingBoxManAndAPropAtHisFeetButNotHisJump) {
    // A plate 4 across and a quarter high in the hall's floor, set off by any actor on it (an on-edge
    // zone counting its edges); the hero stands across the hall.
    addHero("Hero", {30, 0, 30});
    CTrigger* plate = zone("Plate", {10, 0, 10}, {4, 0.25f, 4}, "incCounter(plate)", "", 2);
    plate->whoTriggers = 9;
    SET_TEXT(plate->actorTriggerName, "*");
    plate->pressurePlate = 1;
    CTestMan* man = add<CTestMan>("BoxMan", {16, 0, 10});
    man->onGround = 1;
    auto edges = [] { return gEventList.getCounter("plate"); };
    struct Step {
        const char* what;
        CVector at;
        int onGround, frames, edgesAfter;
    } steps[] = {
        {"standing beside it", {16, 0, 10}, 1, 5, 0},
        {"standing on it", {10, 0, 10}, 1, 5, 1},
        {"leaving the floor in a jump, his feet still within its height", {10, 0.2f, 10}, 0, 10, 1},
        {"landed on it again", {10, 0, 10}, 1, 5, 2},
        {"gone", {16, 0, 10}, 1, 5, 2},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.frames; ++i) {
            man->position = s.at;
            man->onGround = s.onGround;
            pass.frame();
        }
        EXPECT_EQ(edges(), s.edgesAfter) << s.what;
    }
    // A tall prop dropped at his feet: its middle is above the plate, its base on it.
    CBoxProp* crate = add<CBoxProp>("Crate", {10, 0, 10});
    crate->box = CBoundingBox3D{{-0.5f, 0.0f, -0.5f}, {0.5f, 3.0f, 0.5f}};
    for (int i = 0; i < 5; ++i)
        pass.frame();
    EXPECT_EQ(edges(), 3) << "the prop";
}
