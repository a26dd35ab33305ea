// The set's scene: the camera change's eleven steps in order, its lights of the view and PVS capture, the
// refresh that keeps the previous camera, the spot-light limit and leak check of the scene build, and the
// per-frame light switching by event conditions and by the moon.
#include "core/event/event_list.h"
#include "core/model/keyframed_model.h"
#include "core/model/set_keyframed_model.h"
#include "core/path/world_grid.h"
#include "core/set/set_lighting.h"
#include "tests/core/set/set_frame_fixture.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/kfm_writer.h"

#include <cstring>

namespace {

using Steps = std::vector<std::string>;

class SetScene : public SetFrameTest {
  protected:
    // A spot light (4 x 4 map) or an omni light, visible from the listed cameras.
    C3DSLight& addLight(int type, const char* lightName, std::initializer_list<int> visibleFrom = {}) {
        C3DSLight& light = set->lights[set->lightCount++];
        light.reset();
        light.type = type;
        std::snprintf(light.name, sizeof light.name, "%s", lightName);
        light.shadowMapWidth = light.shadowMapHeight = 4;
        light.fieldOfView = 30.0f;
        for (int camera : visibleFrom) {
            light.visibleFrom[camera] = 1;
            const int32_t box[4] = {1, 318, 1, 238};
            std::memcpy(light.screenBox[camera], box, sizeof box);
        }
        return light;
    }
    void TearDown() override {
        set->releaseScene();
        gEventList.clear();
        SetFrameTest::TearDown();
    }
};

TEST_F(SetScene, ACameraChangeRunsItsElevenStepsInOrder) {
    addCamera("hall");
    addLight(0, "lamp", {0});
    addLight(1, "glow", {0});
    set->initScene();
    gSetSteps.clear();
    set->setCameraView(0);
    const Steps expected = {"camera: index check",
                            "camera: restore light depth maps",
                            "camera: new current camera",
                            "camera: apply",
                            "camera: static background",
                            "camera: lights of the view",
                            "camera: decal background",
                            "camera: depth maps",
                            "camera: reverb",
                            "camera: rain",
                            "camera: finish"};
    EXPECT_EQ(steps("camera: "), expected);
    // Inside their steps: the pool emptied, the static light's master copy, all decals.
    EXPECT_LT(indexOf("camera: restore light depth maps"), indexOf("empty master pool"));
    EXPECT_LT(indexOf("empty master pool"), indexOf("camera: new current camera"));
    EXPECT_LT(indexOf("camera: lights of the view"), indexOf("light master copy"));
    EXPECT_LT(indexOf("light master copy"), indexOf("camera: decal background"));
    EXPECT_LT(indexOf("camera: decal background"), indexOf("blood decals: all"));
    EXPECT_LT(indexOf("camera: decal background"), indexOf("effect decals: all"));
    EXPECT_LT(indexOf("effect decals: all"), indexOf("camera: depth maps"));
    EXPECT_EQ(set->currentCamera, 0);
    EXPECT_EQ(gSetLights.staticCount, 1);
    EXPECT_EQ(gSetLights.statics[0].light, set->masterSpotList[0]);
    EXPECT_EQ(gSetLights.omniCount, 1);
    EXPECT_EQ(gSetLights.lightsChanged, 1);
    EXPECT_EQ(set->vertexLightMode, 0);
    EXPECT_EQ(set->staticPassActive, 0);
    EXPECT_FLOAT_EQ(set->recentCameraTimer, 0.5f);
    EXPECT_TRUE(tree.exists("backdrop/hall.fog")) << "the view's fog cache";
}

// With setModelOn the camera change's background pass draws the set model at the origin through the set's
// lighting; without it the model stays undrawn.
TEST_F(SetScene, TheSetModelIsDrawnIntoTheBackground) {
    const float min[3] = {-1, 0, 4}, max[3] = {1, 1, 6};
    tree.write("models/setmodel.kfm", fixture::writeKfm(fixture::boxKfm(min, max, "wall.raw")));
    gSetKeyFramedModel.load("setmodel.kfm");
    addCamera("hall");
    set->initScene();
    static int faces, lit;
    gModelServiceHook = [](const SModelServiceCall& c) {
        faces += c.kind == SModelServiceCall::eFaces;
        lit += c.kind == SModelServiceCall::eLight;
    };
    for (int on : {0, 1}) {
        faces = lit = 0;
        set->setModelOn = on;
        set->setCameraView(0);
        EXPECT_EQ(faces > 0, on == 1) << on;
        EXPECT_EQ(lit > 0, on == 1) << on;
    }
    gModelServiceHook = nullptr;
    set->setModelOn = 0;
    gSetKeyFramedModel.free();
}

TEST_F(SetScene, AnIndexOutsideTheCamerasIsFatal) {
    addCamera("hall");
    for (int index : {-1, 1})
        EXPECT_EQ(fatalTextOf([&] { set->setCameraView(index); }),
                  "CVantorSet::setCameraView - invalid index: " + std::to_string(index));
}

// A floor of 4 x 1 x 3 cubes of 8 units at y = 1 in the world grid, seen by both cameras.
TEST_F(SetScene, ACameraWithoutAPvsGetsOneAtItsFirstViewAndKeepsIt) {
    CGeometrySoup soup;
    soup.addFloor({0, 1, 0}, {32, 1, 0}, {32, 1, 24});
    soup.addFloor({0, 1, 0}, {32, 1, 24}, {0, 1, 24});
    SGeometryGrid g;
    g.count[0] = 4, g.count[1] = 1, g.count[2] = 3;
    ASSERT_EQ(loadGridBytes(gWorldGrid, geometryBytes(soup.triangles, g)), "");
    addCamera("hall");
    addCamera("yard");
    for (int i = 0; i < 2; ++i) {
        set->cameras[i].position = CVector(16, 6, -12);
        set->cameras[i].viewMatrix[0] = set->cameras[i].viewMatrix[4] = set->cameras[i].viewMatrix[8] = 1.0f;
    }
    set->initScene();
    set->setCameraView(0);
    ASSERT_GE(set->cameras[0].pvsCount, 1) << "captured at the first view";
    // A list the next view must hand to the grid as it stands: the one cube (0, 0, 0).
    set->cameras[0].pvsList[0] = 0;
    set->cameras[0].pvsCount = 1;
    set->setCameraView(1);
    EXPECT_GE(set->cameras[1].pvsCount, 1);
    set->setCameraView(0);
    EXPECT_EQ(set->cameras[0].pvsCount, 1) << "kept, not captured again";
    EXPECT_EQ(gDrawnCubeCount, 1) << "the view drew its list";
    gWorldGrid.clear();
    gDrawnCubeCount = 0;
    pvsValid = 0;
}

TEST_F(SetScene, ARefreshKeepsThePreviousCameraForTheDirector) {
    addCamera("hall");
    addCamera("yard");
    set->initScene();
    set->setCameraView(0);
    set->setCameraView(1);
    EXPECT_EQ(set->previousCamera, 0);
    set->requestCameraRefresh();
    gSetSteps.clear();
    set->render();
    EXPECT_GE(indexOf("camera: apply"), 0) << "the render re-applied the camera";
    EXPECT_EQ(set->refreshRequested, 0);
    EXPECT_EQ(set->currentCamera, 1);
    EXPECT_EQ(set->previousCamera, 0);
    EXPECT_FLOAT_EQ(set->recentCameraTimer, 0.0f);
}

TEST_F(SetScene, NinetySixSpotLightsBuildAndTheNinetySeventhIsFatal) {
    for (int i = 0; i < 96; ++i)
        addLight(0, "spot");
    addLight(1, "omni"); // omni lights do not count
    EXPECT_EQ(fatalTextOf([&] { set->initScene(); }), "");
    EXPECT_NE(set->masterSpotList[95], nullptr);
    EXPECT_EQ(fatalTextOf([&] { set->initScene(); }),
              "CVantorSet::initScene - Memory leakage detected in masterSpotList");
    set->releaseScene();
    addLight(0, "spot");
    EXPECT_EQ(fatalTextOf([&] { set->initScene(); }), "CVantorSet::initScene - Too many spotlights!");
}

TEST_F(SetScene, LightsFollowTheirConditionsAndMoonLightsTheMoon) {
    addLight(0, "lamp");
    addLight(0, "Moonbeam");
    addLight(0, "torch");
    std::string longName(255, 'x');
    addLight(0, longName.c_str());
    set->initScene();
    CVantorLight* lamp = set->masterSpotList[0];
    CVantorLight* moon = set->masterSpotList[1];
    CVantorLight* torch = set->masterSpotList[2];
    struct Case {
        const char* what;
        std::vector<const char*> events;
        int moonOn;
        int lamp, moon, torch;
    } cases[] = {
        {"nothing holds", {}, 0, 1, 0, 1},
        {"off holds", {"lampoff"}, 0, 0, 0, 1},
        {"on again", {"lampon"}, 1, 1, 1, 1},
        {"on and off both: off", {"torchon", "torchoff"}, 1, 1, 1, 0},
        {"the moon ignores its conditions", {"moonbeamon"}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        gEventList.clear();
        for (const char* e : c.events)
            gEventList.setPersistentEvent(e, 1);
        set->moonOn = c.moonOn;
        torch->on = 1;
        set->processLights();
        EXPECT_EQ(lamp->on, c.lamp) << c.what;
        EXPECT_EQ(moon->on, c.moon) << c.what;
        EXPECT_EQ(torch->on, c.torch) << c.what;
    }
    EXPECT_EQ(set->masterSpotList[3]->on, 1) << "a 255-character name builds its conditions whole";
}

} // namespace

namespace {

// A saved game's light states: the count of master spot lights, then each one's on flag in master order.
TEST_F(SetScene, SpotLightStatesGoBackOnlyToASetWithAsManySpotLights) {
    addLight(0, "hall lamp");
    addLight(1, "omni"); // omni lights have no master light
    addLight(0, "yard lamp");
    set->initScene();
    int states[1 + kMaxSpotLights] = {};
    set->getSpotLightStates(states);
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(states[1], 1);
    EXPECT_EQ(states[2], 1);
    const int saved[] = {2, 0, 1};
    set->setSpotLightStates(saved);
    EXPECT_EQ(set->masterSpotList[0]->on, 0);
    EXPECT_EQ(set->masterSpotList[1]->on, 1);
    const int otherSet[] = {3, 1, 0, 0}; // saved in a set of three spot lights
    set->setSpotLightStates(otherSet);
    EXPECT_EQ(set->masterSpotList[0]->on, 0);
    EXPECT_EQ(set->masterSpotList[1]->on, 1);
    set->getSpotLightStates(states);
    EXPECT_EQ(states[1], 0);
}

} // namespace
