// Golden frames of the main hero drawn by the software renderer at 640 x 480 x 32: the throw path laid as a
// curved laser while he holds the throw aim, and the laser sight of the revolver he aims. A mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/fire/beam_kinds.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/game/game.h"
#include "core/items/gun.h"
#include "core/items/dynamite.h"
#include "core/set/set_lighting.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"

namespace {

// The eye at the origin looking along +z; the beams drawn for real.
class RookGolden : public RookTest {
  protected:
    CSetSceneLight sceneLight; // the body lit through the set: ambient and sun
    SCameraStateGuard camera;
    CRasterTarget target{640, 480, 32};
    void SetUp() override {
        RookTest::SetUp();
        ASSERT_TRUE(writeFireArt(tree.root()) && writeDemoLights(tree.root())); // beams, the cone's texture
        initSinCosTables();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        initTexture();
        setAmbient(0xA000);
        gFireRender = defaultFireRenderHooks();
        gLaserBeamCount = 0;
        target.fillColour(0x203040);
        target.fillDepth(0);
    }
    void TearDown() override {
        gLaserBeamCount = 0;
        close3DTextures();
        resetVertexLighting();
        RookTest::TearDown();
    }
    // The hero 8 ahead of the eye and 1.8 below it, turned by `heading`, his bones built.
    CRook* standing(float heading) {
        CRook* rook = makeRook({-2.0f, -1.8f, 8.0f});
        rook->orient = CVector(0, heading, 0);
        rook->updateOrientation();
        rook->modelInstance.buildBoneMatrices();
        return rook;
    }
};

TEST_F(RookGolden, TheThrowPathSeenFromTheSide) {
    CRook* rook = standing(1.5707964f); // facing +x, across the view
    CDynamite dynamite;
    dynamite.setup();
    dynamite.weaponKind = 3;
    rook->weapon = &dynamite;
    rook->placeWornWeapon(0); // where his last frame left it: the path leaves from the stick in his hand
    rook->layerActionIndex = 12; // empty hands to the throw aim, held
    rook->layerBlend = 1.0f;
    rook->tossSpeed = 8.0f;
    rook->render();
    ASSERT_GT(gLaserBeamCount, 0);
    gFire.render();
    expectGoldenTarget(target, "rook_throw_path32");
    rook->weapon = nullptr;
}

TEST_F(RookGolden, TheAimedRevolversSight) {
    CRook* rook = standing(0.6f); // turned a little, the sight running off into the room
    CGun revolver;
    revolver.setup();
    revolver.weaponKind = 0;
    rook->weapon = &revolver;
    rook->layerActionIndex = 1; // from the holster to the pistol aim, reached
    rook->layerBlend = 1.0f;
    rook->leftArmAim.v[5] = 1.0f; // the arm held out along the aim
    rook->poseArmAim(0);
    rook->modelInstance.buildBoneMatrices();
    rook->render();
    ASSERT_GT(gLaserBeamCount, 0);
    gFire.render();
    expectGoldenTarget(target, "rook_revolver_sight32");
    rook->weapon = nullptr;
}

// The raised flashlight's cone drawn by the second pass from the beam origin along the beam; lowered, the
// second pass draws nothing of it.
TEST_F(RookGolden, TheRaisedFlashlightsConeInTheSecondPass) {
    CRook* rook = standing(0.6f);
    const int before = gPolygonCount;
    EXPECT_EQ(rook->renderSecondPass(), 1);
    EXPECT_EQ(gPolygonCount, before) << "nothing while the light is down";
    rook->flashlightOn = 1;
    rook->flashlightRaise = 0.5f;
    rook->updateFlashlight(0.25f); // 2 a second: all the way up
    rook->modelInstance.buildBoneMatrices();
    rook->render();
    const int body = gPolygonCount;
    EXPECT_EQ(rook->renderSecondPass(), 1);
    EXPECT_EQ(gPolygonCount - body, 56) << "seven rings of eight quads";
    expectGoldenTarget(target, "rook_light_cone32");
    gSetLights.dynamicCount = 0;
    gFlashlightLight.on = 0;
}

} // namespace
