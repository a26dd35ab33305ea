// Cars: laps of their course, what lies in their path (run over, honked at, or its own mobsters spared),
// the engine and skid sounds with the options they start with, rolling tires, the block with any number of
// tires, and the car drawn by the software renderer: the tires in use and the headlight cones only while
// the car is in view.
#include "core/items/door.h"
#include "core/items/flame.h"
#include "core/items/lever.h"
#include "core/actor/property_io.h"
#include "core/character/character.h"
#include "core/enemies/mobster.h"
#include "core/items/vehicle.h"
#include "core/light/light_volume.h"
#include "engine/raster/rasterizer.h"
#include "sound/sndmain.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/items/mover_world.h"
#include "tests/core/set/console_text.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/course_writer.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/mover_writer.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/set_scene_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A car that records the sounds it starts with their pushed velocity; a handle plays until stopped.
class CRecordingCar : public CVehicle {
  public:
    std::vector<std::string> sounds;
    std::vector<CVector> velocities;
    std::set<SfxHandle> playing;
    SfxHandle next = 100;
    SfxHandle playSfxFollow(const char* sfx) override {
        sounds.push_back(sfx);
        const SfxOptions& o = currentSfxOptions();
        velocities.push_back(CVector(o.vel[0], o.vel[1], o.vel[2]));
        playing.insert(next);
        return next++;
    }
    int count(const std::string& sfx) const {
        int n = 0;
        for (const std::string& s : sounds)
            n += s == sfx ? 1 : 0;
        return n;
    }

  protected:
    int soundPlaying(SfxHandle handle) override { return playing.count(handle) ? 1 : 0; }
};

using CTestMobster = CCylinderCharacter<CMobster>;

class Cars : public MoverWorld {
  protected:
    void SetUp() override {
        MoverWorld::SetUp();
        // Straight courses of two keys 100 apart, the keys unturned: along +x and along +z.
        tree.write("data/alongx.pth",
                   writeCourseFile({{{0, 0, 0}, {1, 0, 0, 0}}, {{100, 0, 0}, {1, 0, 0, 0}}}, 1));
        tree.write("data/alongz.pth",
                   writeCourseFile({{{0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 100}, {1, 0, 0, 0}}}, 1));
    }
    CRecordingCar* car(const char* course, float totalTime, const char* name = "Car") {
        CRecordingCar* c = add<CRecordingCar>(name, {0, 0, 0});
        std::snprintf(c->courseName, sizeof c->courseName, "%s", course);
        c->totalTime = totalTime;
        c->setup();
        return c;
    }
};

} // namespace

TEST_F(Cars, ALapEveryHundredSecondsAndTheNextAtOnce) {
    CRecordingCar* c = car("lap.pth", 100.0f);
    struct Mark {
        int frame; // at 1/30 s
        CVector at;
    } marks[] = {{750, {0, 3.7f, 40}},
                 {1500, {40, 3.7f, 40}},
                 {2250, {40, 3.7f, 0}},
                 {3000, {0, 3.7f, 0}},
                 {3750, {0, 3.7f, 40}}};
    int frames = 0;
    for (const Mark& m : marks) {
        while (frames < m.frame) {
            frame({c});
            ++frames;
        }
        EXPECT_NEAR(c->position.x, m.at.x, 0.05f) << m.frame;
        EXPECT_NEAR(c->position.y, m.at.y, 1e-5f) << m.frame;
        EXPECT_NEAR(c->position.z, m.at.z, 0.05f) << m.frame;
        EXPECT_EQ(c->orient.x, 0.0f);
    }
    EXPECT_NEAR(c->curTime, 25.0f, 0.01f);
    // A step longer than a lap wraps by whole laps.
    c->curTime = 10.0f;
    c->process(250.0f);
    EXPECT_NEAR(c->curTime, 60.0f, 1e-3f);
    EXPECT_NEAR(c->position.x, 40.0f, 1e-3f);
    forget(c);

    // No lap time: the car holds at its course start, with a console line.
    gConsole->clear();
    CRecordingCar* stuck = car("lap.pth", 0.0f);
    EXPECT_TRUE(consoleShows("holds the car at its course start"));
    for (int i = 0; i < 10; ++i)
        frame({stuck});
    EXPECT_EQ(stuck->position, CVector(0, 3.7f, 0));
    EXPECT_EQ(stuck->velocity, CVector(0, 0, 0));
}

TEST_F(Cars, WhatLiesInItsPath) {
    struct Case {
        CVector at;
        int kind; // 0 a box-man, 1 a mobster of this car, 2 a mobster of another car
        bool hit, horn;
        const char* what;
    } cases[] = {
        {{5, 0, 0}, 0, true, false, "just in front: run over"},
        {{-5.5f, 0, 0}, 0, true, false, "his circle reaches the tail"},
        {{-6.6f, 0, 0}, 0, false, false, "behind the car"},
        {{30, 0, 0}, 0, false, true, "within 30 ahead: the horn"},
        {{36.6f, 0, 0}, 0, false, false, "beyond the horn's reach"},
        {{5, 0, 3.4f}, 0, true, false, "beside the bonnet, his circle overlapping"},
        {{5, 0, 3.6f}, 0, false, false, "beside the car"},
        {{5, 10, 0}, 0, false, false, "above the car"},
        {{5, 0, 0}, 1, false, false, "its own mobster is spared"},
        {{5, 0, 0}, 2, true, false, "another car's mobster is not"},
    };
    CVehicle otherCar; // a car it is not
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // 10 units a second along +x, facing its way; the step is small, so it stays near the origin.
        CRecordingCar* c = car("alongx.pth", 20.0f);
        CCylinderCharacter<CCharacter>* victim = nullptr;
        if (k.kind == 0) {
            victim = add<CTestMan>("Man", k.at);
        } else {
            CTestMobster* m = add<CTestMobster>("Mobster", k.at);
            m->vehicle = k.kind == 1 ? static_cast<CVantorActor*>(c) : &otherCar;
            frame({c}, 1e-4f);
            EXPECT_EQ(m->hits.size(), k.hit ? 1u : 0u);
            if (!m->hits.empty()) EXPECT_EQ(m->hits[0].amount, 999.0f);
            forget(m);
            forget(c);
            continue;
        }
        frame({c}, 1e-4f);
        frame({c}, 1e-4f); // 999.0 every frame of overlap; the horn once while it plays
        EXPECT_EQ(victim->hits.size(), k.hit ? 2u : 0u);
        for (const SDamageInfo& d : victim->hits) {
            EXPECT_EQ(d.amount, 999.0f);
            EXPECT_EQ(d.kind, 4);
        }
        EXPECT_EQ(c->count("model-t-horn?.wav"), k.horn ? 1 : 0);
        forget(victim);
        forget(c);
    }
}

TEST_F(Cars, OneHornAtATimeTheEngineAndTheSkid) {
    CRecordingCar* c = car("alongx.pth", 20.0f);
    CTestMan* man = add<CTestMan>("Man", {30, 0, 0});
    for (int i = 0; i < 5; ++i)
        frame({c}, 1e-4f);
    EXPECT_EQ(c->count("model-t-horn?.wav"), 1);
    c->playing.erase(c->hornHandle); // the horn ended
    frame({c}, 1e-4f);
    EXPECT_EQ(c->count("model-t-horn?.wav"), 2);
    EXPECT_EQ(c->count("ext-modelt-fast_??.wav"), 1);
    // Half way out (the course snaps to a key within a thousandth of it, so the steps above stood still).
    c->curTime = 5.0f;
    c->playing.erase(c->engineHandle);
    frame({c}, 0.01f);
    EXPECT_EQ(c->count("ext-modelt-fast_??.wav"), 2);
    // Driving straight ahead does not skid; the sounds carry twice the car's velocity.
    EXPECT_EQ(c->count("skid_??.wav"), 0);
    EXPECT_NEAR(c->velocity.x, 10.0f, 1e-2f);
    EXPECT_NEAR(c->localVelocity.z, 10.0f, 1e-2f);
    EXPECT_NEAR(c->velocities.back().x, 20.0f, 2e-2f);
    forget(man);
    forget(c);

    // Unturned keys along +z: the car, turned across its course, slides sideways.
    CRecordingCar* sliding = car("alongz.pth", 20.0f);
    for (int i = 0; i < 5; ++i)
        frame({sliding});
    EXPECT_GT(std::fabs(sliding->localVelocity.x), 0.2f);
    EXPECT_EQ(sliding->count("skid_??.wav"), 1);
    sliding->playing.erase(sliding->skidHandle);
    frame({sliding});
    EXPECT_EQ(sliding->count("skid_??.wav"), 2);
}

TEST_F(Cars, TiresRollByTheirRadiusAndOnlyThoseInUse) {
    CRecordingCar* c = car("alongx.pth", 20.0f);
    c->tireCount = 2;
    c->tires[1].radius = 0.5f;
    c->curTime = 5.0f;
    frame({c}, 0.01f); // 10 units a second
    // 12.5 and 5.0 of roll, kept within half a turn either way: 12.5 - 4 pi and 5.0 - 2 pi.
    EXPECT_NEAR(c->tires[0].spin.x, -0.0663706f, 1e-3f);
    EXPECT_NEAR(c->tires[1].spin.x, -1.2831853f, 1e-3f);
    EXPECT_EQ(c->tires[2].spin.x, 0.0f);
    EXPECT_EQ(c->tires[3].spin.x, 0.0f);
}

TEST_F(Cars, TheBlockWithAnyNumberOfTires) {
    for (int tires : {2, 4}) {
        SVehicleText w;
        w.tireCount = tires;
        w.course = "lap.pth";
        CVehicle read;
        loadText(read, writeVehicleBlock(w));
        EXPECT_EQ(read.tireCount, tires);
        EXPECT_EQ(saveText(read), writeVehicleBlock(w)) << tires;
    }
    struct Case {
        int count, rows, kept;
        bool line;
    } cases[] = {{6, 6, 4, true}, {-1, 0, 0, true}, {0, 0, 0, false}};
    for (const Case& k : cases) {
        SVehicleText w;
        w.tireCount = k.count;
        w.tireRows = k.rows;
        w.curTime = 12.5f;
        gConsole->clear();
        CVehicle read;
        loadText(read, writeVehicleBlock(w));
        EXPECT_EQ(read.tireCount, k.kept) << k.count;
        EXPECT_EQ(read.curTime, 12.5f) << k.count; // the rows after the tires read right
        EXPECT_EQ(consoleShows("tires limited"), k.line) << k.count;
    }
    for (int version = 1; version <= 3; ++version) {
        SVehicleText w;
        w.version = version;
        w.totalTime = 50.0f;
        CVehicle read;
        CVehicle::loadedVersion = version;
        loadText(read, writeVehicleBlock(w));
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.totalTime, version >= 2 ? 50.0f : 100.0f) << version;
        EXPECT_STREQ(read.tires[3].model.modelName, "32rtire.kfm");
    }
}

namespace {

constexpr int kFrameWidth = 640, kFrameHeight = 480;

// The car drawn into 640 x 480 frames at 32 bits by the software renderer, the camera at the origin
// looking down +z, the models lit through the set.
class CarDrawing : public MoverWorld {
  protected:
    CSetSceneLight sceneLight;
    CSceneRenderState renderState;
    void SetUp() override {
        MoverWorld::SetUp();
        ASSERT_TRUE(writeDemoLights(tree.root())); // the cones' "LITEFUZZ.RAW"
    }
    // A car at rest at `at`, turned to `heading`, with that many tires.
    static void place(CVehicle& car, const CVector& at, float heading, int tires) {
        std::strcpy(car.courseName, "lap.pth");
        car.tireCount = tires;
        car.setup();
        car.position = at;
        car.orient = CVector(0, heading, 0);
        car.updateOrientation();
    }
    // The pixels lit in the frame, as a mask.
    static std::vector<bool> lit(const CRasterTarget& target) {
        std::vector<bool> mask(static_cast<size_t>(kFrameWidth) * kFrameHeight);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                mask[static_cast<size_t>(y) * kFrameWidth + x] = (target.pixel(x, y) & 0xFFFFFF) != 0;
        return mask;
    }
};

int channelDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
    return sum;
}

// The pixels that differ between two frames by more than a shade (the body's lighting may move by one
// step): how many, and their mean column.
struct SDifference {
    int count = 0;
    double meanColumn = 0;
};

SDifference difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    SDifference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (channelDistance(a[i], b[i]) > 24) {
            ++d.count;
            d.meanColumn += static_cast<double>(i % kFrameWidth);
        }
    if (d.count) d.meanColumn /= d.count;
    return d;
}

} // namespace

TEST_F(CarDrawing, OnlyTheTiresInUseAreDrawn) {
    // Side on, 30 ahead, headed along +x: its front pair of tires (the first two) at one end of the
    // body, the rear pair at the other, both below it.
    std::vector<uint32_t> frames[3];
    const int counts[3] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        CRasterTarget target(kFrameWidth, kFrameHeight, 32);
        target.fillDepth(0);
        CVehicle car;
        place(car, {0, 0, 30}, 1.5707963f, counts[i]);
        EXPECT_EQ(car.render(), 1);
        frames[i] = target.rgbPixels();
        if (counts[i] == 2) expectGoldenTarget(target, "car-two-tires32");
    }
    // Two tires add the front pair (at 5 ahead of the middle, right of the picture's middle column 320 at
    // about 12 pixels a unit), two more the rear pair (4.5 behind it).
    const SDifference front = difference(frames[0], frames[1]), rear = difference(frames[1], frames[2]);
    EXPECT_GT(front.count, 200);
    EXPECT_GT(rear.count, 200);
    EXPECT_NEAR(front.meanColumn, 320 + 5 * 12, 15);
    EXPECT_NEAR(rear.meanColumn, 320 - 4.5 * 12, 15);
}

TEST_F(CarDrawing, TheHeadlightConesOnlyWhileTheCarIsInView) {
    struct Case {
        const char* what;
        CVector at;
        float heading;
        bool inView;
    } cases[] = {
        // Headed across the view (+x), its cones reaching to the side of it.
        {"in view", {-10, 0, 40}, 1.5707963f, true},
        // Just behind the camera, headed past it (+z): its cones would shine into the view.
        {"behind the camera", {-10, 0, -8}, 0.0f, false},
    };
    for (const Case& c : cases) {
        // Its two cones alone, drawn as the car draws them.
        std::vector<bool> cones;
        {
            CRasterTarget target(kFrameWidth, kFrameHeight, 32);
            target.fillDepth(0);
            CVehicle car;
            place(car, c.at, c.heading, 4);
            drawLightCone(car.localToWorld({1.14f, 0.164f, 6.0f}), car.orient, 10.0f, 56.0f);
            drawLightCone(car.localToWorld({-1.14f, 0.164f, 6.0f}), car.orient, 10.0f, 56.0f);
            cones = lit(target);
        }
        int coneCount = 0;
        for (bool b : cones)
            coneCount += b;
        EXPECT_GT(coneCount, 1000) << c.what << ": the cones reach into the view";

        CRasterTarget target(kFrameWidth, kFrameHeight, 32);
        target.fillDepth(0);
        CVehicle car;
        place(car, c.at, c.heading, 4);
        const int32_t polygons = gPolygonCount;
        EXPECT_EQ(car.render(), c.inView ? 1 : 0) << c.what;
        const std::vector<bool> drawn = lit(target);
        int coveredByCar = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            coveredByCar += cones[i] && drawn[i];
        if (c.inView) {
            // The cones start at its lamps and reach away from the body: nearly all of their light shows.
            EXPECT_GT(coveredByCar, coneCount * 9 / 10) << c.what;
        } else {
            EXPECT_EQ(gPolygonCount, polygons) << c.what << ": nothing drawn";
            EXPECT_EQ(coveredByCar, 0) << c.what;
        }
    }
}
