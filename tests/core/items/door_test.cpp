// Doors: timed movements both ways, characters holding the swing (against a sampled overlap reference),
// one-shot doors, resumed movements, the move-type table with its locked sound, the path-finding volume,
// the handle and stand points and the saved block at every version.
#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/items/door.h"
#include "core/model/keyframed_manager.h"
#include "core/path/world_grid.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/grid_helpers.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/switch_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using CRecordingDoor = CSoundRecording<CDoor>;

class Doors : public ItemsModelWorld {
  protected:
    void TearDown() override {
        ItemsModelWorld::TearDown();
        gWorldGrid.clear();
    }
    CRecordingDoor* door(int type = 0, const char* model = "mordoor1.kfm") {
        CRecordingDoor* d = add<CRecordingDoor>("HallDoor", {0, 0, 0});
        std::snprintf(d->model.modelName, sizeof d->model.modelName, "%s", model);
        d->doorType = type;
        std::strcpy(d->openSound, "creak.wav");
        std::strcpy(d->closeSound, "slam.wav");
        d->setup();
        d->reposition();
        return d;
    }
    // Frames of dt until the state changes (at most 50), after a first frame that sees the event.
    static int framesToFinish(CDoor* d, const char* event, float dt, std::vector<float>* params) {
        gEventList.runScript(event);
        frame({d}, dt);
        const int moving = d->doorState;
        int frames = 0;
        while (d->doorState == moving && frames < 50) {
            frame({d}, dt);
            ++frames;
            params->push_back(d->param);
        }
        return frames;
    }
};

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

} // namespace

TEST_F(Doors, TimedBothWaysWithEitherSignOfTheOpening) {
    struct Case {
        float maxParam, openSpeed, closeSpeed;
        std::vector<float> opening, closing;
    } cases[] = {
        {1.0f, 1.0f, 0.5f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f}},
        {-1.0f, 1.0f, 1.0f, {-0.25f, -0.5f, -0.75f, -1.0f, -1.0f}, {-0.75f, -0.5f, -0.25f, 0.0f, 0.0f}},
        // No length or no time: the movement ends on its first frame instead of never.
        {0.0f, 1.0f, 1.0f, {0.0f}, {0.0f}},
        {1.0f, 0.0f, -2.0f, {1.0f}, {0.0f}},
    };
    for (const Case& c : cases) {
        CRecordingDoor* d = door();
        d->maxParam = c.maxParam;
        d->openSpeed = c.openSpeed;
        d->closeSpeed = c.closeSpeed;
        std::vector<float> opening, closing;
        framesToFinish(d, "HallDoorOpen", 0.25f, &opening);
        EXPECT_EQ(d->doorState, 2);
        EXPECT_EQ(opening, c.opening) << c.maxParam;
        framesToFinish(d, "HallDoorClose", 0.25f, &closing);
        EXPECT_EQ(d->doorState, 0);
        EXPECT_EQ(closing, c.closing) << c.maxParam;
        EXPECT_EQ(d->sounds, (std::vector<std::string>{"creak.wav", "slam.wav"}));
        forget(d);
    }
}

TEST_F(Doors, TheDefaultEventNamesAreExactAndRestingListsRunEveryFrame) {
    CRecordingDoor* d = add<CRecordingDoor>("Gate", {0, 0, 0});
    std::strcpy(d->closeEvent, "DefaultDoorClose"); // not the default: kept
    std::strcpy(d->eventToTriggerWhenClosed, "incCounter(shut)");
    std::strcpy(d->eventToTriggerWhenOpen, "incCounter(open)");
    d->setup();
    EXPECT_STREQ(d->openEvent, "GateOpen");
    EXPECT_STREQ(d->closeEvent, "DefaultDoorClose");
    for (int i = 0; i < 3; ++i)
        frame({d});
    EXPECT_EQ(gEventList.getCounter("shut"), 3);
    d->setDoorState(2);
    EXPECT_EQ(d->param, 1.0f);
    for (int i = 0; i < 2; ++i)
        frame({d});
    EXPECT_EQ(gEventList.getCounter("open"), 2);
    EXPECT_EQ(gEventList.getCounter("shut"), 3);
}

TEST_F(Doors, ACharacterInTheSwingHoldsItAndATrapdoorIsNeverHeld) {
    // Which side the free edge swings toward: a man stands there, 2.5 from the door's middle.
    CRecordingDoor* d = door();
    d->param = 0.1f;
    d->reposition();
    const float side = d->localToWorld({4, 0, 0}).z > 0 ? 1.0f : -1.0f;
    d->param = 0.0f;
    d->reposition();
    CBoxHero* man = addHero("BoxMan", {2, 0, 2.5f * side});
    std::vector<float> params;
    gEventList.runScript("HallDoorOpen");
    for (int i = 0; i < 4; ++i) {
        frame({d}, 0.25f);
        params.push_back(d->param);
    }
    EXPECT_EQ(d->doorState, 1); // opening, though held
    EXPECT_EQ(params, (std::vector<float>{0, 0, 0, 0}));
    man->position = CVector(2, 0, -2.5f * side); // behind the swing
    frame({d}, 0.25f);
    EXPECT_EQ(d->param, 0.25f);
    man->position = CVector(2, 20, 2.5f * side); // above the door
    frame({d}, 0.25f);
    EXPECT_EQ(d->param, 0.5f);
    forget(d);

    // A slim door wholly inside a wide man's circle is held as well.
    CRecordingDoor* slim = door(0, "slimdoor.kfm");
    man->position = CVector(2, 0, 0);
    man->radius = 3.0f;
    gEventList.runScript("HallDoorOpen");
    for (int i = 0; i < 3; ++i)
        frame({slim}, 0.25f);
    EXPECT_EQ(slim->param, 0.0f);
    EXPECT_EQ(slim->doorState, 1);
    forget(slim);

    CRecordingDoor* trap = door(3);
    man->position = CVector(2, 0, 0);
    gEventList.runScript("HallDoorOpen");
    for (int i = 0; i < 3; ++i)
        frame({trap}, 0.25f);
    EXPECT_EQ(trap->param, 0.5f);
}

TEST(DoorHold, CircleRectangleOverlapAgainstASampler) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f), size(0.02f, 4.0f), radius(0.1f, 3.0f);
    int overlaps = 0, separate = 0;
    for (int n = 0; n < 2000; ++n) {
        const float minX = coordinate(random), minZ = coordinate(random);
        const float maxX = minX + size(random), maxZ = minZ + size(random);
        const float x = coordinate(random), z = coordinate(random), r = radius(random);
        // 10,000 points over the rectangle, edges and corners included.
        bool sampled = false;
        float nearest = 1e30f;
        for (int i = 0; i < 100 && !sampled; ++i)
            for (int j = 0; j < 100; ++j) {
                const float px = minX + (maxX - minX) * static_cast<float>(i) / 99.0f;
                const float pz = minZ + (maxZ - minZ) * static_cast<float>(j) / 99.0f;
                const float d = std::sqrt((px - x) * (px - x) + (pz - z) * (pz - z));
                nearest = std::min(nearest, d);
                if (d <= r) {
                    sampled = true;
                    break;
                }
            }
        const int answer = circleTouchesRectangle(x, z, r, minX, maxX, minZ, maxZ);
        if (sampled) {
            EXPECT_EQ(answer, 1) << n;
        } else {
            // The sampler misses only what lies within one sample step of the circle.
            const float step = std::max(maxX - minX, maxZ - minZ) / 99.0f;
            if (answer) EXPECT_LT(nearest - r, step) << n;
        }
        (answer ? overlaps : separate) += 1;
    }
    EXPECT_GT(overlaps, 200);
    EXPECT_GT(separate, 200);
    // A rectangle wholly inside the circle, and one touching it at a corner.
    EXPECT_EQ(circleTouchesRectangle(2, 0, 3, 0, 4, -0.05f, 0.05f), 1);
    EXPECT_EQ(circleTouchesRectangle(0, 0, 5, 3, 6, 4, 8), 1);
    EXPECT_EQ(circleTouchesRectangle(0, 0, 4.99f, 3, 6, 4, 8), 0);
}

TEST_F(Doors, OneShotResumedOpeningAndShaking) {
    CRecordingDoor* d = door();
    d->oneShot = 1;
    std::vector<float> params;
    framesToFinish(d, "HallDoorOpen", 0.25f, &params);
    EXPECT_EQ(d->doorState, 2);
    EXPECT_EQ(d->oneShot, 2);
    gEventList.runScript("HallDoorClose");
    for (int i = 0; i < 3; ++i)
        frame({d}, 0.25f);
    EXPECT_EQ(d->doorState, 2); // ignores its close condition from now on
    EXPECT_EQ(d->sounds.size(), 1u);
    d->renderToBackground(0);
    EXPECT_EQ(d->oneShot, 2);
    d->renderToBackground(1);
    EXPECT_EQ(d->oneShot, 3);
    EXPECT_EQ(d->render(), 0);
    forget(d);

    // "opening" set by a script keeps param and the frames carry on from there.
    CRecordingDoor* r = door();
    r->param = 0.5f;
    r->setDoorState(1);
    EXPECT_EQ(r->param, 0.5f);
    frame({r}, 0.25f);
    EXPECT_EQ(r->param, 0.75f);
    EXPECT_TRUE(r->sounds.empty());
    r->setDoorState(0);
    EXPECT_EQ(r->param, 0.0f);

    // A shake moves the door once by at most its strength; the shake event does it every frame.
    r->shake(0.3f);
    frame({r});
    EXPECT_LE(std::fabs(r->position.x), 0.3f);
    EXPECT_LE(std::fabs(r->position.z), 0.3f);
    EXPECT_NE(r->position, CVector(0, 0, 0));
    EXPECT_EQ(r->shakeAmount, 0.0f);
    frame({r});
    EXPECT_EQ(r->position, CVector(0, 0, 0));
    r->shakeMeStrength = 0.1f;
    gEventList.runScript("shakeDoor");
    frame({r});
    EXPECT_NE(r->position, CVector(0, 0, 0));
    EXPECT_LE(std::fabs(r->position.x), 0.1f);
}

TEST_F(Doors, MoveTypeTable) {
    CRecordingDoor* d = door();
    CBoxHero* man = addHero("man", {0, 0, 0});
    struct Case {
        int type, swingOrSide, state;
        float z;
        int allowed, ignore, expected;
    } cases[] = {
        {0, 0, 0, 2, 3, 0, 2}, {0, 0, 0, -2, 3, 0, 3}, {0, 1, 0, 2, 3, 0, 3},  {0, 0, 2, 2, 3, 0, 3},
        {0, 1, 1, 2, 3, 0, 2}, {0, 0, 0, 0, 3, 0, 2},  {1, 0, 0, 2, 3, 0, 6},  {1, 0, 3, 2, 3, 0, 7},
        {2, 1, 0, 2, 3, 0, 4}, {2, 0, 0, 2, 3, 0, 5},  {2, 1, 2, -2, 3, 0, 4}, {3, 0, 2, 2, 3, 0, 1},
        {0, 0, 0, 2, 1, 0, 2}, {0, 0, 0, -2, 1, 0, 0}, {0, 0, 0, 2, 2, 0, 0},  {0, 0, 0, -2, 2, 0, 3},
        {0, 0, 0, 0, 1, 0, 0}, // standing in the door's plane counts as the -z side
        {0, 0, 0, 2, 0, 0, 0}, {0, 0, 0, -2, 0, 1, 3}, {3, 0, 0, 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        d->doorType = c.type;
        d->doorSwing = c.swingOrSide;
        d->doorSide = c.swingOrSide ? 1 : 0;
        if (c.type == 2) d->doorSide = c.swingOrSide;
        d->doorState = c.state;
        d->allowedSides = c.allowed;
        man->position = CVector(1, 0, c.z);
        gGame.message[0] = 0;
        EXPECT_EQ(d->getMoveType(man, c.ignore), c.expected)
            << c.type << " " << c.swingOrSide << " " << c.state << " " << c.z << " " << c.allowed;
        const bool refusedAloud = c.expected == 0 && c.allowed != 0;
        EXPECT_EQ(std::string(gGame.message).find("You cannot enter here.") != std::string::npos,
                  refusedAloud);
    }
    d->doorType = 4;
    EXPECT_EQ(fatalTextOf([&] { d->getMoveType(man, 1); }), "CDoor::getMoveType - invalid door!");
    EXPECT_EQ(fatalTextOf([&] {
                  d->getOpenStandPos({0, 0, 2}, man->position);
              }),
              "CDoor::getOpenStandPos - invalid doorType");
    EXPECT_EQ(fatalTextOf([&] { d->reposition(); }), "CDoor::reposition - Unknown type");
}

TEST_F(Doors, HandleStandPointsAndTheDoorwayForPathMaps) {
    CRecordingDoor* d = door();
    // The free edge is at x 4: the open point 0.3 inside it at 3.5 up.
    EXPECT_EQ(d->openPoint, CVector(3.7f, 3.5f, 0));
    EXPECT_EQ(d->getHandlePosition(), CVector(0, 0, -0.125f)); // vertex 0: the slab's first corner
    d->handleVertexIndex = 8;
    EXPECT_EQ(d->getHandlePosition(), CVector(3.5f, 3.5f, 0.125f));
    d->param = 1.0f; // the last frame (the door is not repositioned: the model frame alone moves)
    EXPECT_EQ(d->getHandlePosition(), CVector(3.5f, 3.25f, 0.125f));
    d->param = 9.0f; // a rising door's opening past 1 keeps to the last frame
    EXPECT_EQ(d->getHandlePosition(), CVector(3.5f, 3.25f, 0.125f));
    d->handleVertexIndex = 16;
    gConsole->clear();
    EXPECT_EQ(d->getHandlePosition(), d->position);
    EXPECT_TRUE(consoleShows("vertex 16 outside"));
    d->param = 0.0f;
    // Stand points on either side, the offset's sign not mattering; a trapdoor's is its open point.
    const CVector offset{0, 0, -2};
    EXPECT_EQ(d->getOpenStandPos(offset, {1, 5, 3}), CVector(3.7f, 0, 2));
    EXPECT_EQ(d->getOpenStandPos(offset, {1, 5, -3}), CVector(3.7f, 0, -2));
    d->doorType = 3;
    d->reposition();
    EXPECT_EQ(d->getOpenStandPos(offset, {1, 5, -3}),
              CVector(2, 0, 0.0625f)); // the box centre, at floor level
    forget(d);

    // The doorway blocks voxel lines only while the door is shut.
    CGeometrySoup floor;
    floor.addFloor({-30, 0, -30}, {30, 0, -30}, {30, 0, 30});
    floor.addFloor({-30, 0, -30}, {30, 0, 30}, {-30, 0, 30});
    ASSERT_EQ(loadGridBytes(gWorldGrid,
                            geometryBytes(floor.triangles, {{-32, -16, -32}, {8, 8, 8}, {8, 4, 8}, {}})),
              "");
    CRecordingDoor* w = door();
    w->origPos = CVector(0, 0, 0.5f); // the slab over the middle of a row of voxels
    w->reposition();
    const CVector a{2, 3.5f, -4}, b{2, 3.5f, 4};
    EXPECT_EQ(gSet->isVoxelLineBlocked(a, b), 0);
    w->onSetChanged();
    EXPECT_EQ(gSet->isVoxelLineBlocked(a, b), 1);
    gEventList.runScript("HallDoorOpen");
    frame({w}, 0.25f);
    EXPECT_EQ(gSet->isVoxelLineBlocked(a, b), 0);
    w->setDoorState(2); // marks nothing
    w->onSetChanged();
    EXPECT_EQ(gSet->isVoxelLineBlocked(a, b), 0);
    w->closeSpeed = 0.0f;
    gEventList.runScript("HallDoorClose");
    frame({w}, 0.25f);
    frame({w}, 0.25f);
    EXPECT_EQ(w->doorState, 0);
    EXPECT_EQ(gSet->isVoxelLineBlocked(a, b), 1);
}

TEST_F(Doors, CollisionAndBlockAtEveryVersion) {
    CRecordingDoor* d = door();
    SCollisionInfo info;
    EXPECT_EQ(d->getCollisionInfo(&info), eCollisionBox);
    EXPECT_EQ(info.keyFramedModelInstancePtr, &d->model); // the model carries collision triangles
    EXPECT_EQ(d->blocksCamera(), 1);
    EXPECT_EQ(d->acceptsBulletHoles(), 1);

    CDoor saved;
    std::strcpy(saved.name, "Gate");
    saved.openRules.ruleCount = 1;
    std::strcpy(saved.openRules.conditions[0], "hasKey");
    std::strcpy(saved.openRules.actions[0], "GateOpen");
    saved.maxParam = -1.0f;
    const std::string text = saveText(saved);
    CDoor copy;
    {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        copy.load(&in);
    }
    EXPECT_EQ(saveText(copy), text);

    for (int version = 1; version <= 13; ++version)
        for (const char* script : {"", "GateOpen"}) {
            SDoorText w;
            w.version = version;
            w.scriptOpenEvent = script;
            w.allowedSides = 1;
            w.maxParam = 2.0f;
            const std::string block = writeDoorBlock(w) + writeDoorBlock(SDoorText{});
            CDoor read;
            setLoadedVersionsToCurrent();
            CDoor::loadedVersion = version;
            CInStreamMemory in(block.data(), static_cast<int>(block.size()));
            read.load(&in);
            setLoadedVersionsToCurrent();
            EXPECT_EQ(read.maxParam, 2.0f) << version;
            EXPECT_EQ(read.allowedSides, version >= 9 ? 1 : 3) << version;
            const bool rule = (version == 5 || version == 6) && script[0];
            EXPECT_EQ(read.openRules.ruleCount, rule ? 1 : 0) << version << " " << script;
            if (rule) {
                EXPECT_STREQ(read.openRules.conditions[0], "true");
                EXPECT_STREQ(read.openRules.actions[0], "GateOpen");
            }
        }
}

namespace {

// The real sound layer with a one-second locked sound, for the shared locked-sound handle.
class LockedDoors : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        writeSound("door-locked.wav", wavFile(pcm16Bytes(noise16(22050, 1))));
        ASSERT_TRUE(fixture::writeSwitchModels(tree.root()));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
    }
    void TearDown() override {
        flushKeyFramedModels();
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
};

} // namespace

TEST_F(LockedDoors, TwoRefusalsInQuickSuccessionPlayOneSound) {
    // Doors that count the sounds they start through the real sound layer.
    struct CCountingDoor : CDoor {
        std::vector<SfxHandle> started;
        SfxHandle playSfx(const char* sfx) override {
            started.push_back(CDoor::playSfx(sfx));
            return started.back();
        }
    } a, b;
    std::strcpy(a.name, "A");
    std::strcpy(b.name, "B");
    a.allowedSides = b.allowedSides = 1;
    CDoor walker; // anything standing on the -z side
    walker.position = CVector(0, 0, -3);
    EXPECT_EQ(a.getMoveType(&walker, 0), 0);
    EXPECT_EQ(b.getMoveType(&walker, 0), 0);
    ASSERT_EQ(a.started.size(), 1u);
    EXPECT_NE(a.started[0], 0u);
    EXPECT_TRUE(b.started.empty());
    // Once it has stopped, the next refusal plays again.
    gSound.killSfx(a.started[0]);
    EXPECT_EQ(b.getMoveType(&walker, 0), 0);
    EXPECT_EQ(b.started.size(), 1u);
}
