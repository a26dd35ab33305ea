// Golden frames of Lucinda drawn through the renderer at 32 bits: her coat with the revolver drawn and
// aimed, and the lantern raised in her left hand. A mismatch writes <name>-actual.png into the build
// folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden picture.
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/items/gun.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/core/heroes/lucinda_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"

#include <fstream>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class LucindaGolden : public LucindaTest {
  protected:
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    CVector savedWind;
    void SetUp() override {
        LucindaTest::SetUp();
        // The coat hangs in still air, as in a program that has shown no view: the set's wind is the drift
        // of the fog of the last view shown (a stormy set an earlier test played leaves its own).
        savedWind = gSet->wind;
        gSet->wind = CVector(0, 0, 0);
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        setAmbient(0xA000);
    }
    void TearDown() override {
        close3DTextures();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        resetVertexLighting();
        gSet->wind = savedWind;
        LucindaTest::TearDown();
    }
    // Her pose of the frame (motion, upper body, bones), the carried objects and the coat settled.
    static void pose(CLucinda* hero) {
        for (int i = 0; i < 20; ++i) {
            hero->modelInstance.applyMotion();
            hero->poseUpperBody();
            hero->modelInstance.buildBoneMatrices();
            hero->updateCarriedActors(1.0f / 30.0f);
            hero->placeWeapon();
            hero->coat.update(hero->position, hero->orient, 1.0f / 30.0f, hero->floorHeight,
                              &hero->modelInstance);
        }
    }
};

TEST_F(LucindaGolden, CoatWithTheGunDrawnAndAimedAndTheLanternRaised) {
    CRasterTarget target(kWidth, kHeight, 32);
    loadWorld();
    CLucinda* gunner = makeLucinda({-1.3f, -1.8f, 3.6f});
    gunner->orient = CVector(0, 2.2f, 0);
    gunner->updateOrientation();
    CGun gun;
    gun.model.setModelName("gabgun.kfm");
    gun.setup();
    gunner->inventories[0].currentWeapon[gunner->inventories[0].owner] = &gun;
    gunner->drawFlags = 2;
    gunner->drawBlend = 1.0f;
    gunner->headBlend = 1.0f;
    gunner->aimBlend = 1.0f;
    gunner->aimPitch = -0.2f;
    gunner->aimHeading = 0.3f;
    pose(gunner);

    CLucinda* bearer = makeLucinda({1.6f, -1.8f, 4.5f});
    bearer->orient = CVector(0, 4.4f, 0);
    bearer->updateOrientation();
    // A lantern of her hand's size: 0.4 wide, 0.75 high.
    const float lanternMin[3] = {-0.1875f, 0.0f, -0.1875f}, lanternMax[3] = {0.1875f, 0.75f, 0.1875f};
    std::ofstream(tree.root() + "/models/lantern.kfm", std::ios::binary)
        << fixture::writeKfm(fixture::boxKfm(lanternMin, lanternMax, "items.raw"));
    CLightActor lantern;
    lantern.lightType = 2;
    lantern.setup();
    lantern.light.on = 1;
    bearer->pickupObjectNow(0, &lantern, 0.0f, nullptr);
    bearer->lightArmBlend = 0.9f;
    bearer->lightPitch = 0.3f;
    pose(bearer);

    gunner->render();
    gun.render();
    bearer->render();
    lantern.render();
    expectGoldenTarget(target, "lucinda32");
    gunner->inventories[0].currentWeapon[gunner->inventories[0].owner] = nullptr;
    bearer->hands[0].actor = nullptr;
}

} // namespace
