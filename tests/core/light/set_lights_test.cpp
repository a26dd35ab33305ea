// The set's lights as engine lights: a spot light record's settings handed to its engine light, the
// isLightOn condition reading the engine light found by the record's name, the static light's shadow
// pass drawing its actors with the light as the masked light, a pane's mirror view in the actor pass and
// the mirror's pane in the static draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/camera/light_buffer.h"
#include "core/event/event_context.h"
#include "core/game/game.h"
#include "core/items/glass.h"
#include "core/items/prop_draw.h"
#include "core/light/mirror.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "core/set/set_records.h"
#include "core/set/view_camera.h"
#include "engine/render/renderer.h"
#include "tests/core/set/set_frame_fixture.h"

namespace {

TEST(SetEngineLights, TheRecordGivesItsEngineLightItsSettings) {
    const struct {
        float depthScale, spread;
        int animated;
        int32_t verticalScale;
        float keptSpread;
    } cases[] = {
        {1.0f, 0.5f, 0, 65536, 0.5f},
        {0.75f, 1.5f, 1, 49152, 1.0f},  // a spread past 1 is clamped
        {1.2f, -0.25f, 0, 78643, 0.0f}, // 1.2 x 65536 = 78643.2, truncated
    };
    for (const auto& c : cases) {
        C3DSLight record;
        std::strcpy(record.name, "lamp7");
        record.position = CVector(1, 2, 3);
        record.angles = CVector(0.5f, 0, 0);
        record.fieldOfView = 40.0f;
        record.depthScale = c.depthScale;
        record.spread = c.spread;
        record.filterAnimated = c.animated;
        CVantorLight light(64, 64);
        light.init();
        record.updateEngineLight(&light);
        EXPECT_EQ(light.verticalScale, c.verticalScale) << c.depthScale;
        EXPECT_FLOAT_EQ(light.spread, c.keptSpread) << c.spread;
        EXPECT_EQ(light.privateFilter != nullptr, c.animated != 0);
        EXPECT_STREQ(light.name, "lamp7");
        EXPECT_EQ(light.position, CVector(1, 2, 3));
        EXPECT_FLOAT_EQ(light.fieldOfView, 40.0f);
        const CVector axis = light.orientation.transform(CVector(0, 0, 1));
        EXPECT_NEAR(axis.y, -std::sin(0.5f), 1e-5) << "pitched down by the record's angles";
    }
}

class SetLightPasses : public SetFrameTest {};

TEST_F(SetLightPasses, IsLightOnReadsTheSpotLightsEngineLightByName) {
    // An omni light first: only spot lights count toward the engine light list.
    set->lights[0].type = 1;
    std::strcpy(set->lights[0].name, "glow");
    set->lights[1].type = 0;
    std::strcpy(set->lights[1].name, "Lamp");
    set->lights[2].type = 0;
    std::strcpy(set->lights[2].name, "dark");
    set->lightCount = 3;
    CVantorLight lamp(4, 4);
    set->masterSpotList[0] = &lamp;
    CEventContext* context = gameEventContext();
    const struct {
        const char* name;
        int on, expected;
    } cases[] = {{"lamp", 1, 1}, {"LAMP", 1, 1}, {"lamp", 0, 0},
                 {"glow", 1, 0}, {"dark", 1, 0}, {"nothing", 1, 0}};
    for (const auto& c : cases) {
        lamp.on = c.on;
        EXPECT_EQ(context->isLightOn(c.name), c.expected) << c.name << " on " << c.on;
    }
    set->masterSpotList[0] = nullptr;
}

TEST_F(SetLightPasses, TheSpotLightsShadowPassMasksItsActorsByTheLight) {
    class MaskProbe : public FrameActor {
      public:
        using FrameActor::FrameActor;
        CVantorLight* masked = nullptr;
        int render() override {
            masked = gMaskedLight;
            return FrameActor::render();
        }
    };
    addCamera("hall");
    set->currentCamera = 0;
    MaskProbe actor("probe", {0, 0, 5});
    add(&actor);
    CVantorLight spot(16, 16);
    spot.init();
    spot.allocMasterZBuffer();
    gSetLights.statics[0].light = &spot;
    gSetLights.staticCount = 1;
    gGame.shadowFlag = 1;
    set->renderStaticLights();
    EXPECT_EQ(actor.masked, &spot) << "drawn with the spot as the masked light";
    EXPECT_EQ(gMaskedLight, nullptr) << "and no masked light after the pass";
    EXPECT_EQ(actor.renderFlags & (eRenderShadow | eRenderStaticLights), eRenderShadow | eRenderStaticLights);
    EXPECT_GE(indexOf("light begin scene"), 0);
    EXPECT_GT(indexOf("light end scene"), indexOf("light begin scene"));
    resetRestoreMemory();
}

TEST_F(SetLightPasses, AnActorIsDrawnAgainInTheViewOfAPanesMirror) {
    class ViewProbe : public FrameActor {
      public:
        using FrameActor::FrameActor;
        std::vector<SMirror*> views;
        std::vector<CVector> eyes;
        int render() override {
            views.push_back(gSet->mirrorView);
            eyes.push_back(gRenderer->getCameraPosition());
            return 1;
        }
    };
    // A mirror pane in the set (not drawn in the actor passes here), its mirror in the plane z = 5.
    std::unique_ptr<CGlass> pane(static_cast<CGlass*>(createActor("CGlass")));
    pane->position = CVector(0, 0, 5);
    pane->mirrorFlag = 1;
    pane->mirror.setCorners({-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5});
    set->setActors.actors[set->setActors.count++] = pane.get();
    ViewProbe probe("probe", {0, 0, 2});
    add(&probe);
    gSetViewCamera.position = CVector(0, 0, -10);
    gSetViewCamera.beginScene(1); // the camera's view, for the pane's frustum test
    gSetViewCamera.endScene(1);
    set->buildMirrorList();
    ASSERT_EQ(set->mirrorCount, 1);
    gRenderer->setCameraPosition(CVector(0, 0, -10));
    set->buildDrawList(-1);
    set->renderActorPass(0);
    ASSERT_EQ(probe.views.size(), 2u) << "once in the main view, once in the mirror's";
    EXPECT_EQ(probe.views[0], nullptr);
    EXPECT_EQ(probe.views[1], &pane->mirror);
    EXPECT_NEAR(probe.eyes[1].z, 20.0f, 1e-3) << "the eye reflected through the glass at z = 5";
    EXPECT_EQ(set->mirrorView, nullptr);
    EXPECT_NEAR(gRenderer->getCameraPosition().z, -10.0f, 1e-3) << "the main view back";
    set->mirrorCount = 0;
    set->setActors.count = set->renderedActors.count = 0;
}

TEST_F(SetLightPasses, TheStaticDrawDrawsThePaneOfEachVisibleMirror) {
    static int cutouts;
    cutouts = 0;
    const SPropDrawHooks savedDraw = gPropDraw;
    gPropDraw.selectTexture = [](STextureHandle*) {};
    gPropDraw.cutoutFace = [](const SFaceRecord*) { return ++cutouts; };
    // A 2 x 2 mirror across the view at z = 5.
    std::unique_ptr<CGlass> pane(static_cast<CGlass*>(createActor("CGlass")));
    pane->position = CVector(0, -1, 5);
    pane->glassSize = CVector(2, 2, 0.1f);
    pane->mirrorFlag = 1;
    pane->setup();
    set->setActors.actors[set->setActors.count++] = pane.get();
    gSetViewCamera.position = CVector(0, 0, -10);
    gSetViewCamera.beginScene(1); // the camera's view, for the pane's frustum test
    gSetViewCamera.endScene(1);
    gRenderer->setCameraPosition(CVector(0, 0, -10));
    gRenderer->setCameraOrientation(CVector(0, 0, 0));
    // The pane's depth mask is drawn in the target's window, not in whatever window an earlier test left.
    gRenderer->setViewport(0, 0, 319, 239);
    set->drawStatic(100.0f, 0);
    gRenderer->restoreViewport();
    gPropDraw = savedDraw;
    ASSERT_EQ(set->mirrorCount, 1);
    EXPECT_EQ(set->mirrorPanes[0], pane.get());
    EXPECT_EQ(cutouts, 4) << "the pane's four cells, colour-keyed";
    set->mirrorCount = 0;
    set->setActors.count = 0;
}

} // namespace
