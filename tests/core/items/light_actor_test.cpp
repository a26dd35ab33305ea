// Light props: the flashlight and lantern presets over loaded values, the shared lantern filters, the
// flicker, type 3's point light and the spot light placed and turned with the prop, and the saved block
// of each light type.
#include "core/actor/property_io.h"
#include "core/light/filter.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/core/items/box_world.h"
#include "tests/fixtures/box_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;

// Props enter the light lists when they are processed, and those lists live in the global
// gSetLights, so the fixture empties them on both sides of a test. The tests then read the lists
// back by address: a light counts as listed only if it is the prop's own member, not one with
// equal values.
class LightActors : public BoxWorld {
  protected:
    void SetUp() override {
        BoxWorld::SetUp();
        gSetLights.clearFrameLights();
    }
    void TearDown() override {
        // The lists hold pointers to lights that are members of the props, so they are emptied
        // before the base tear-down, not after it.
        gSetLights.clearFrameLights();
        BoxWorld::TearDown();
    }
    // Leaves setup to the caller, so a test can first put in the values a file would have loaded.
    CLightActor* light(const char* name, int type, const CVector& at = {0, 0, 0}) {
        CLightActor* l = add<CLightActor>(name, at);
        l->lightType = type;
        return l;
    }
    static bool listedDynamic(const CVantorLight* l) {
        for (int i = 0; i < gSetLights.dynamicCount; ++i)
            if (gSetLights.dynamic[i] == l) return true;
        return false;
    }
    static bool listedPoint(const SPointLight* l) {
        for (int i = 0; i < gSetLights.pointCount; ++i)
            if (gSetLights.point[i] == l) return true;
        return false;
    }
};

} // namespace

TEST_F(LightActors, ThePresetsOverrideWhatWasLoaded) {
    struct Case {
        int type;
        const char* model;
        CVector lightPos;   // from the model's box
        // In radians; the lantern's 0.2617994 is pi / 12, or 15 degrees.
        float pitch;        // of the light against the prop
        const char* filter; // the light's first filter
    } cases[] = {
        {1, "flashlit.kfm", {0, 0.25f, 1.1f}, 0.0f, nullptr},
        {2, "lantern.kfm", {0, 1, 0.5f}, 0.2617994f, "lantern0.raw"},
    };
    for (const Case& c : cases) {
        CLightActor* l = light("Lamp", c.type);
        l->model.setModelName("chest.kfm");
        // These values, down to the pickup type, all differ from the ones expected after setup, so
        // a field the preset failed to override would show.
        l->bLightPos = CVector(9, 9, 9);
        l->lightOrient = CVector(1, 1, 1);
        l->light.on = 1;
        l->light.fieldOfView = 10.0f;
        l->light.farDistance = 99.0f;
        l->pickupType = 0;
        l->setup();
        EXPECT_STREQ(l->model.modelName, c.model);
        EXPECT_NEAR(l->bLightPos.x, c.lightPos.x, 1e-6f) << c.type;
        EXPECT_NEAR(l->bLightPos.y, c.lightPos.y, 1e-6f) << c.type;
        EXPECT_NEAR(l->bLightPos.z, c.lightPos.z, 1e-6f) << c.type;
        EXPECT_EQ(l->lightOrient, CVector(c.pitch, 0, 0)) << c.type;
        EXPECT_EQ(l->light.on, 0) << "the presets start switched off";
        EXPECT_EQ(l->light.fieldOfView, 56.0f);
        EXPECT_EQ(l->light.farDistance, 32.0f);
        EXPECT_EQ(l->pickupType, 3);
        EXPECT_TRUE(l->light.allocated());
        if (c.filter) EXPECT_STREQ(l->light.filterName, c.filter);
        forget(l);
    }
    // Types 0 and 3 keep their properties.
    CLightActor* spot = light("Spot", 0);
    spot->model.setModelName("chest.kfm");
    spot->bLightPos = CVector(1, 2, 3);
    spot->light.fieldOfView = 10.0f;
    spot->setup();
    EXPECT_STREQ(spot->model.modelName, "chest.kfm");
    EXPECT_EQ(spot->bLightPos, CVector(1, 2, 3));
    EXPECT_EQ(spot->light.fieldOfView, 10.0f);
    // The test never touches the switch, so a plain spot light is on after construction and setup,
    // unlike the two presets.
    EXPECT_EQ(spot->light.on, 1);
}

TEST_F(LightActors, TheEightLanternFiltersAreReadOnceForEveryLantern) {
    CLightActor* first = light("First", 2);
    first->setup();
    // Gone from the disk, they are still there for the second lantern.
    for (int k = 0; k < kLanternFilters; ++k)
        ASSERT_TRUE(std::filesystem::remove(tree.root() + "/art/lantern" + std::to_string(k) + ".raw"));
    CLightActor* second = light("Second", 2);
    second->setup();
    // Equal pointers, not equal pixels: both lanterns share one copy of the filter, so neither may
    // free or change it for itself.
    EXPECT_EQ(first->light.filterPixels, second->light.filterPixels);
    EXPECT_EQ(first->light.filterPixels, lanternFilter(0)->pixels);
    for (int k = 0; k < kLanternFilters; ++k) {
        EXPECT_EQ(lanternFilter(k)->width, 64);
        // The written level at the centre, kept >> 2.
        EXPECT_EQ(lanternFilter(k)->pixels[32 * 64 + 32], (8 + 24 * k) >> 2) << k;
    }
}

TEST_F(LightActors, TheLanternFlickersWithinAFifteenthOfASecondAndPicksAnyFilter) {
    CLightActor* l = light("Lamp", 2);
    l->setup();
    bool seen[kLanternFilters] = {};
    int changes = 0;
    for (int i = 0; i < 2000; ++i) {
        // The timer before the step tells which branch must follow. With 0.025 left, a 0.01 step
        // leaves 0.015 and nothing is drawn; with 0.004 left it runs out and a new wait between 0
        // and 0.15 is expected.
        const float before = l->flickerTimer;
        l->process(0.01f);
        if (before - 0.01f <= 0.0f) {
            ++changes;
            EXPECT_GE(l->flickerTimer, 0.0f);
            EXPECT_LE(l->flickerTimer, 0.15f);
        } else {
            EXPECT_FLOAT_EQ(l->flickerTimer, before - 0.01f);
        }
        // Filters are recognised by their pixel pointer, which works because the lanterns use the
        // shared copies.
        for (int k = 0; k < kLanternFilters; ++k)
            seen[k] |= l->light.filterPixels == lanternFilter(k)->pixels;
    }
    // At most 0.15 s, 0.075 s on average between changes: about 13 a second over 20 s.
    EXPECT_GT(changes, 200);
    for (int k = 0; k < kLanternFilters; ++k)
        EXPECT_TRUE(seen[k]) << k;
}

// The light's switch is off here, yet the prop still lists its point light; the spot light member
// stays out of the dynamic list.
TEST_F(LightActors, TypeThreeLightsTheSceneWhateverItsStatus) {
    CLightActor* l = light("Glow", 3, {4, 5, 6});
    l->model.setModelName("chest.kfm");
    l->setup();
    l->light.on = 0;
    l->process(0.1f);
    ASSERT_TRUE(listedPoint(&l->pointLight));
    EXPECT_FALSE(listedDynamic(&l->light));
    EXPECT_EQ(l->pointLight.position, CVector(4, 5, 6));
    EXPECT_EQ(l->pointLight.radius, 2.0f);
    EXPECT_LT(l->pointLight.intensity, 0x8000);
    // An intensity below 0x8000 divided by 1024 gives at most 31.
    EXPECT_EQ(l->pointLight.intensityByte, l->pointLight.intensity / 1024);
}

TEST_F(LightActors, ASpotLightStandsAtItsPointAndTurnsWithTheProp) {
    CLightActor* l = light("Spot", 0, {10, 0, 0});
    l->model.setModelName("chest.kfm");
    l->orient = CVector(0, kPi / 2, 0); // a quarter turn: its +z looks along world +x
    l->bLightPos = CVector(0, 1, 2);
    l->lightOrient = CVector(0.3f, 0, 0);
    l->setup();
    l->process(0.1f);
    ASSERT_TRUE(listedDynamic(&l->light));
    // The quarter turn takes the local point (0, 1, 2) to (2, 1, 0), and the prop's place at x =
    // 10 makes that (12, 1, 0).
    EXPECT_NEAR(l->light.position.x, 12.0f, 1e-5f);
    EXPECT_NEAR(l->light.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(l->light.position.z, 0.0f, 1e-5f);
    // The prop's heading then the light's own pitch: the Euler angles (0.3, pi / 2, 0).
    CMatrix expected;
    expected.fromEulerAngles({0.3f, kPi / 2, 0});
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(l->light.orientation.m[i], expected.m[i], 1e-5f) << i;
    // Switched off it is not listed.
    gSetLights.clearFrameLights();
    // The first process left the light listed, so without the clearing above the last check would
    // find that old entry.
    l->light.on = 0;
    l->process(0.1f);
    EXPECT_FALSE(listedDynamic(&l->light));
}

TEST(LightActorBlock, EachLightTypeRoundTrips) {
    for (int type = 0; type <= 3; ++type) {
        fixture::SLightActorText text;
        text.lightType = type;
        text.status = 0;
        text.fov = 40.0f;
        text.lightPos[2] = 2.5f;
        CLightActor read;
        loadBlock(read, fixture::writeLightActorBlock(text));
        EXPECT_EQ(read.lightType, type);
        EXPECT_EQ(read.light.on, 0);
        // Only type 0 takes its field of view, reach and light point from the block; the other
        // types keep 28, 255 and 0. The presets' 56 and 32 don't appear because setup is not
        // called.
        EXPECT_EQ(read.light.fieldOfView, type == 0 ? 40.0f : 28.0f) << type;
        EXPECT_EQ(read.light.farDistance, type == 0 ? 20.0f : 255.0f) << type;
        EXPECT_EQ(read.bLightPos.z, type == 0 ? 2.5f : 0.0f) << type;
        std::strcpy(read.name, "Light");
        const std::string saved = savedBlock(read);
        CLightActor again;
        loadBlock(again, saved);
        // The second save is compared with the first, not with the fixture's text, so a value that
        // is saved but not read back the same would show up here.
        EXPECT_EQ(savedBlock(again), saved) << type;
    }
}
