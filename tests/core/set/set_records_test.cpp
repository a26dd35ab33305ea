/*
 * Checks the set's camera and light records against the engine objects they feed. A camera record
 * is tested for which spheres its view box takes in and for what apply copies into a view. A light
 * record makes its light through create, after which process moves blinking, filter steps and
 * scrolling on by gGame.frameTime and updates that light. The tests share globals such as the
 * frame time and the filter cache, which the fixture restores or empties after each test. The last
 * test covers input that ends the program.
 */
#include "core/base/console.h"
#include "core/game/game.h"
#include "core/light/filter.h"
#include "core/set/set.h"
#include "core/set/set_records.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/filter_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class SetRecords : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { installFileHooks(); }
    void SetUp() override {
        savedFrameTime = gGame.frameTime;
        gConsole->clear();
        // The filters are 64 wide, and the filterUShift values expected further down depend on
        // that.
        for (const char* name : {"a", "b", "c", "w", "f"})
            writeFilter(tree, name, flatFilter(64, 200));
    }
    void TearDown() override {
        gGame.frameTime = savedFrameTime;
        gSet->lightsOn = 1;
        // The cached filters came from this test's tree. The next test writes its own files under
        // the same names, so none may stay cached.
        gFilterCache.flush();
    }
    CTempTree tree;
    float savedFrameTime = 0;
};

TEST_F(SetRecords, ViewBoxInCameraSpace) {
    C3DSCamera camera;
    camera.position = CVector(10, 0, 0);
    // A camera turned a quarter about y: its view axis (local +z) is world +x.
    const float rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    std::copy(rows, rows + 9, camera.viewMatrix);
    // Points are taken relative to the camera at x 10, so x 310 is depth 300. In the last row the
    // side offset is 301: a radius of 0 stays outside and a radius of 2 reaches in. A height of
    // 305 with radius 4 still ends at 301, one unit short of the box.
    struct SCase {
        CVector point;
        float radius;
        int inside;
    } cases[] = {
        {{10, 0, 0}, 0, 1},     // the camera position: z 0 is the box's near face
        {{9, 0, 0}, 0, 0},      // behind the camera
        {{9, 0, 0}, 1, 1},      // its sphere reaches the near face
        {{310, 0, 0}, 0, 1},    // the far face
        {{310.5f, 0, 0}, 0, 0}, // past it
        {{110, 0, 300}, 0, 1},  // world z is local -x: the side face at -300
        {{110, 0, 301}, 0, 0},  {{110, 0, 301}, 2, 1}, {{110, 305, 0}, 4, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(camera.isInViewBox(c.point, c.radius), c.inside)
            << c.point.x << "," << c.point.y << "," << c.point.z << " r " << c.radius;
}

TEST_F(SetRecords, ApplyCopiesTheRecordAndWarnsOfOddAmbients) {
    C3DSCamera camera;
    std::strcpy(camera.name, "hall");
    camera.position = CVector(1, 2, 3);
    camera.viewMatrix[0] = camera.viewMatrix[4] = camera.viewMatrix[8] = 1;
    camera.viewMatrix[9] = 7;
    camera.fieldOfView = 33;
    const float savedAmbient = gSet->defaultAmbient;
    // Both warnings are judged against this default, so it is pinned here: an ambient equal to it
    // gives neither warning, 0.05 gives the low one and 0.5 the high one.
    gSet->defaultAmbient = 0.1f;
    // The stored values match the ambient times 65535 with the fraction dropped: 0.5 gives 32767.5
    // and is stored as 32767.
    struct SCase {
        float ambient;
        int32_t stored;
        bool low, high;
    } cases[] = {{0.1f, 6553, false, false}, {0.05f, 3276, true, false}, {0.5f, 32767, false, true}};
    for (const SCase& c : cases) {
        gConsole->clear();
        camera.ambient = c.ambient;
        CVantorCamera view;
        camera.apply(&view);
        EXPECT_EQ(view.position, camera.position);
        EXPECT_EQ(view.orientationExtra, 7);
        EXPECT_EQ(view.fieldOfView, 33);
        EXPECT_STREQ(view.name, "hall");
        EXPECT_EQ(view.ambient, c.stored);
        EXPECT_EQ(consoleShows("Ambient set low by script"), c.low) << c.ambient;
        EXPECT_EQ(consoleShows("Ambient set ridiculously high"), c.high) << c.ambient;
    }
    gSet->defaultAmbient = savedAmbient;
}

TEST_F(SetRecords, BlinkIsOnForTheFirstQuarterOfEachSecond) {
    C3DSLight record;
    record.blinkOnTime = 0.25f;
    record.blinkPeriod = 1.0f;
    std::unique_ptr<CVantorLight> light(record.create());
    // An eighth of a second is exact in binary, so the clock lands precisely on its limits. At
    // 0.25 the light is still on. At 1.0 it is off and the clock has not wrapped yet; the next
    // step, 1.125, comes back as 0.125 and lights it again.
    gGame.frameTime = 0.125f;
    // Clock after each step: 0.125 0.25 0.375 ... 1.0, then 0.125 again.
    const int expected[] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0};
    for (int step = 0; step < 11; ++step) {
        record.process(light.get(), 1);
        EXPECT_EQ(light->on, expected[step]) << "step " << step;
    }
    // On-time 1.0 never blinks; with lightsOn 0 every light is off.
    record.blinkOnTime = 1.0f;
    record.process(light.get(), 1);
    EXPECT_EQ(light->on, 1);
    gSet->lightsOn = 0;
    record.process(light.get(), 1);
    EXPECT_EQ(light->on, 0);
    // From clock 0 this step reaches 0.125, inside the on-time, so only lightsOn can be keeping
    // the light off.
    record.blinkOnTime = 0.25f;
    record.blinkClock = 0;
    record.process(light.get(), 1);
    EXPECT_EQ(light->on, 0);
}

TEST_F(SetRecords, FiltersStepByTheirTimesAndHoldAtZero) {
    C3DSLight record;
    record.type = 0;
    record.filterKind = 2;
    record.addFilter("a", 0.5f, 1);
    record.addFilter("b", 0.0f, 2);
    record.addFilter("c", 0.25f, 3);
    record.scrollSpeedU = 2 * 65536;
    record.scrollSpeedV = -65536;
    std::unique_ptr<CVantorLight> light(record.create());
    EXPECT_EQ(light->round, 2);
    gGame.frameTime = 0.25f;
    record.process(light.get(), 1);
    EXPECT_STREQ(light->filterName, "a");
    EXPECT_EQ(light->filterUShift, 17);     // 16 + log2(256 / 64) - 1 for a 256-wide map
    EXPECT_EQ(record.scrollOffsetU, 32768); // 0.25 s at 2.0 per second
    EXPECT_EQ(record.scrollOffsetV, -16384);
    record.process(light.get(), 1); // the clock reaches 0.5: not past it
    EXPECT_STREQ(light->filterName, "a");
    // The clock is now at 0.75, past the 0.5 of filter a, so the step to b happens on this call.
    record.process(light.get(), 1);
    EXPECT_STREQ(light->filterName, "b");
    for (int i = 0; i < 10; ++i)
        record.process(light.get(), 1);
    EXPECT_STREQ(light->filterName, "b"); // time 0 holds it
    record.advanceFilter(light.get());
    EXPECT_STREQ(light->filterName, "c");
    record.advanceFilter(light.get());
    EXPECT_STREQ(light->filterName, "a"); // wraps
    // Filter c was added with 3 as its last argument, so the shift is 16 + 2 - 3 = 15, against 17
    // for filter a with 1.
    record.setFilterFrame(2, light.get());
    EXPECT_EQ(light->filterUShift, 15);
    // Out of view the engine light is not handed the filter.
    record.setFilterFrame(0, light.get());
    // A second argument of 0 means out of view. The record still keeps time: three steps of 0.25
    // take it past the 0.5 of filter a to index 1, while the light goes on naming a.
    record.process(light.get(), 0);
    record.process(light.get(), 0);
    record.process(light.get(), 0);
    EXPECT_STREQ(light->filterName, "a");
    EXPECT_EQ(record.currentFilter, 1);
}

TEST_F(SetRecords, ScrollOffsetsWrapAsThirtyTwoBits) {
    C3DSLight record;
    record.addFilter("w", 0.0f, 0);
    record.scrollSpeedU = INT32_MAX;
    record.scrollOffsetU = INT32_MAX - 10;
    std::unique_ptr<CVantorLight> light(record.create());
    gGame.frameTime = 1.0f; // 65536 x speed >> 16 = speed
    record.process(light.get(), 1);
    // The sum is 4294967284, which is 2^32 - 12, so the offset wraps to -12. It is added as
    // unsigned because signed overflow is undefined in C++.
    EXPECT_EQ(record.scrollOffsetU, static_cast<int32_t>(uint32_t(INT32_MAX - 10) + uint32_t(INT32_MAX)));
}

TEST_F(SetRecords, CreateCopiesTheRecordAndLooksUpItsFilters) {
    C3DSLight record;
    std::strcpy(record.name, "spot");
    record.position = CVector(1, 2, 3);
    record.angles = CVector(0, 1.0f, 0);
    record.fieldOfView = 50;
    std::unique_ptr<CVantorLight> plain(record.create());
    EXPECT_EQ(plain->round, 1); // no filters
    EXPECT_STREQ(plain->name, "spot");
    EXPECT_EQ(plain->mapWidth, 256);
    CMatrix expected;
    expected.fromEulerAngles(record.angles);
    EXPECT_FLOAT_EQ(plain->orientation.m[2], expected.m[2]);
    EXPECT_EQ(plain->fieldOfView, 50);
}

using SetRecordsDeathTest = SetRecords;

// EXPECT_EXIT runs its statement in a child process, so the exits leave this one running and the
// record keeps only the changes made between the checks. The order of those changes therefore
// matters.
TEST_F(SetRecordsDeathTest, FatalTexts) {
    C3DSLight record;
    EXPECT_EXIT(record.process(nullptr, 1), ::testing::ExitedWithCode(1),
                "C3DSLight::process - NULL CVantorLight pointer!");
    EXPECT_EXIT(record.advanceFilter(nullptr), ::testing::ExitedWithCode(1),
                "C3DSLight::advanceFilter - NULL CVantorLight pointer!");
    // The record has no filters yet, so frame 0 is invalid too. The text shows that the null
    // pointer is caught before the frame number.
    EXPECT_EXIT(record.setFilterFrame(0, nullptr), ::testing::ExitedWithCode(1),
                "C3DSLight::advanceFilter - NULL CVantorLight pointer!");
    CVantorLight light(4, 4);
    EXPECT_EXIT(record.setFilterFrame(0, &light), ::testing::ExitedWithCode(1),
                "C3DSLight::setFilterFrame - invalid filter frame number");
    // This fills the record to its limit of 32 in the test's own process, which makes the next
    // addFilter the 33rd.
    for (int i = 0; i < kMaxLightFilters; ++i)
        record.addFilter("f", 0, 0);
    EXPECT_EXIT(record.addFilter("g", 0, 0), ::testing::ExitedWithCode(1),
                "C3DSLight::addFilter - too many filters \\(max is 32\\)");
    // Widths are refused at both ends, too large and zero. The 256 in the texts is the height,
    // which this test leaves at its default.
    record.shadowMapWidth = 1201;
    EXPECT_EXIT(record.create(), ::testing::ExitedWithCode(1), "C3DSLight::create - shadow map 1201 x 256");
    record.shadowMapWidth = 0;
    EXPECT_EXIT(record.create(), ::testing::ExitedWithCode(1), "C3DSLight::create - shadow map 0 x 256");
    C3DSCamera camera;
    std::strcpy(camera.name, "pan");
    camera.panning = 1;
    CVantorCamera view;
    EXPECT_EXIT(camera.apply(&view), ::testing::ExitedWithCode(1),
                "C3DSCamera::apply - shouldn't ever do this on panning camera 'pan'!");
}

} // namespace
