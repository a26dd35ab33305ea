// The carried lights and the light cone: the lantern lit only with the flashlight on in a hero's hand, the
// lights that never fire, and the cone's box, its conditions and its drawing.
#include "core/camera/light_buffer.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/hand_lights.h"
#include "core/items/light_cone.h"
#include "core/set/set.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/items/fire_weapon_world.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_lights.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr float kStep = 1.0f / 32.0f;

class HandLights : public FireWeaponWorld {
  protected:
    // A lit lantern draws its cone: into a target of its own through a window that fits it, not through
    // whatever window an earlier test left over rows that are gone, with the sine tables a program fills
    // at its start and the cone's texture in the tree (an earlier test may have filled the tables, and
    // then the cone reaches the target).
    SCameraStateGuard view;
    CRasterTarget target{640, 480, 32};
    void SetUp() override {
        FireWeaponWorld::SetUp();
        ASSERT_TRUE(writeDemoLights(tree.root()));
        initSinCosTables();
        initTexture();
        setClipWindow(0, 0, 639, 479);
        saved = {gFlashlightLight.on, gFlashlightLight.fieldOfView, gFlashlightLight.farDistance,
                 gFlashlightLight.position, gGame.heroActionFlag};
    }
    void TearDown() override {
        gFlashlightLight.on = saved.on, gFlashlightLight.fieldOfView = saved.fov;
        gFlashlightLight.farDistance = saved.reach, gFlashlightLight.position = saved.position;
        gGame.heroActionFlag = saved.flag;
        gEventList.clear();
        close3DTextures();
        FireWeaponWorld::TearDown();
    }
    struct {
        int on;
        float fov, reach;
        CVector position;
        int flag;
    } saved{};
};

TEST_F(HandLights, TheLanternIsLitOnlyInAHerosHandWithTheFlashlightOn) {
    const struct {
        int carrier; // 0 none, 1 hero, 2 non-player character
        int flag;
        bool lit;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {2, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "carrier " << c.carrier << " flag " << c.flag);
        CLantern* lantern = weapon<CLantern>(0);
        EXPECT_EQ(lantern->drawSecondPass, 1) << "set up to be drawn in the second pass";
        EXPECT_EQ(lantern->light, &gFlashlightLight);
        if (c.carrier == 1) lantern->pickedUp(boxMan<CShotHero>({0.0f, 0.0f, -3.0f}));
        if (c.carrier == 2) lantern->pickedUp(boxMan<CShotNPC>({0.0f, 0.0f, -3.0f}));
        gGame.heroActionFlag = c.flag;
        gFlashlightLight.on = 0;
        lantern->process(kStep);
        EXPECT_EQ(lantern->brightness, c.lit ? 1.0f : 0.0f);
        EXPECT_EQ(lantern->drawSecondPass, c.lit ? 1 : 0);
        EXPECT_EQ(gFlashlightLight.on, c.lit ? 1 : 0);
        EXPECT_EQ(lantern->renderSecondPass() != 0, c.lit);
        if (c.lit) {
            // The first lit frame steps the flicker: reach and field of view 28 + 8 x flicker, flicker
            // 0.7..1.
            EXPECT_GE(lantern->lightReach, 28.0f + 8.0f * 0.7f - 1e-4f);
            EXPECT_LE(lantern->lightReach, 36.0f + 1e-4f);
            EXPECT_EQ(lantern->lightFov, lantern->lightReach);
            EXPECT_EQ(gFlashlightLight.farDistance, lantern->lightReach);
            EXPECT_GT(lantern->flickerTimer, 0.0f);
            EXPECT_LE(lantern->flickerTimer, 0.2f);
            // The light hangs below and ahead of the lantern, tipped down by pi/8.
            EXPECT_NEAR(lantern->lightOrientation.x, 3.14159265f / 8.0f + 0.0f, 1e-5f);
            EXPECT_LT(gFlashlightLight.position.y, lantern->position.y);
            EXPECT_GT(gFlashlightLight.position.z, lantern->position.z);
        }
        lantern->position.x += 20.0f;
    }
}

TEST_F(HandLights, FlashlightsAndLanternsNeverFireOrSpend) {
    CFlashlight* flashlight = weapon<CFlashlight>(0);
    CLantern* lantern = weapon<CLantern>(0);
    for (CWeapon* w : {static_cast<CWeapon*>(flashlight), static_cast<CWeapon*>(lantern)}) {
        w->ammoCount = 3;
        EXPECT_EQ(w->fire(), 0);
        EXPECT_EQ(w->ammoCount, 3);
        EXPECT_EQ(w->getShotDamage(), 0.0f);
    }
    EXPECT_EQ(flashlight->canAttachLight, 1);
    EXPECT_EQ(lantern->canBePickedUpBy(nullptr), 3);
    // flashlit.kfm: (-0.1, 0, -0.1) to (0.1, 0.2, 0.6).
    const CVector muzzle = flashlight->getMuzzlePoint();
    EXPECT_NEAR(muzzle.x, 0.05f, 0.01f);
    EXPECT_NEAR(muzzle.y, 0.0f, 0.01f);
    EXPECT_NEAR(muzzle.z, 0.6f, 0.01f);
}

TEST(LightCone, ItsBoxFollowsItsFieldOfViewAndLength) {
    const struct {
        float fov, falloff, half;
    } cases[] = {{56.0f, 6.0f, 1.9286f}, {18.0f, 4.0f, 4.0f}, {0.0f, 6.0f, 0.0f}, {-5.0f, 3.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fov);
        CLightCone cone;
        cone.fov = c.fov, cone.falloff = c.falloff;
        const CBoundingBox3D box = cone.getLocalBox();
        EXPECT_NEAR(box.min.x, -c.half, 1e-4f);
        EXPECT_NEAR(box.min.y, -c.half, 1e-4f);
        EXPECT_EQ(box.min.z, 0.0f);
        EXPECT_NEAR(box.max.x, c.half, 1e-4f);
        EXPECT_NEAR(box.max.y, c.half, 1e-4f);
        EXPECT_EQ(box.max.z, c.falloff);
        if (c.fov <= 0.0f) EXPECT_EQ(cone.renderSecondPass(), 0) << "nothing drawn";
    }
    CLightCone fresh;
    EXPECT_EQ(fresh.drawSecondPass, 1);
    EXPECT_EQ(fresh.state, 1);
    EXPECT_STREQ(fresh.onEvent, "none");
}

TEST(LightCone, TheConditionsSwitchItAndNoneKeepsItsState) {
    const struct {
        const char *on, *off;
        bool raiseOn, raiseOff;
        int start;
        int states[3]; // after each of three frames
    } cases[] = {
        {"none", "none", false, false, 0, {0, 0, 0}},
        {"none", "none", false, false, 1, {1, 1, 1}},
        {"", "", false, false, 1, {1, 1, 1}},
        {"coneOn", "coneOff", true, false, 0, {1, 1, 1}},
        {"coneOn", "coneOff", false, true, 1, {0, 0, 0}},
        {"coneOn", "coneOff", true, true, 1, {0, 1, 0}}, // both hold: it flips every frame
        {"coneOn", "coneOff", false, false, 1, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << "/" << c.off << " " << c.raiseOn << c.raiseOff << c.start);
        gEventList.clear();
        CLightCone cone;
        std::strcpy(cone.onEvent, c.on);
        std::strcpy(cone.offEvent, c.off);
        cone.state = c.start;
        for (int frame = 0; frame < 3; ++frame) {
            if (c.raiseOn) gEventList.runScript("coneOn");
            if (c.raiseOff) gEventList.runScript("coneOff");
            gEventList.process();
            cone.process(kStep);
            EXPECT_EQ(cone.state, c.states[frame]) << frame;
        }
    }
    gEventList.clear();
}

TEST(LightCone, TheScriptsFlagsHoldUntilSwitchedOff) {
    gEventList.clear();
    CLightCone cone;
    std::strcpy(cone.onEvent, "coneOn");
    std::strcpy(cone.offEvent, "coneOff");
    cone.state = 0;
    const struct {
        const char* statement;
        int state;
    } steps[] = {{"", 0}, {"flagOn(coneOn)", 1}, {"", 1}, {"flagOff(coneOn)", 1}, {"flagOn(coneOff)", 0},
                 {"", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.statement);
        if (*step.statement) gEventList.runScript(step.statement);
        gEventList.process();
        cone.process(kStep);
        EXPECT_EQ(cone.state, step.state);
    }
    gEventList.clear();
}

} // namespace
