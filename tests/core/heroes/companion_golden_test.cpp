// Golden frames at 32 bits of two companions facing the eye: Mirela with her cape, hair and the blades'
// bright second pass, and Boxcar holding the tommy gun raised in his aiming pose. A mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden picture.
#include "core/game/game.h"
#include "core/heroes/boxcar.h"
#include "core/heroes/mirela.h"
#include "core/items/tommy_gun.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/companion_models.h"
#include "tests/fixtures/demo_character_art.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class CompanionGolden : public ::testing::Test {
  protected:
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    CTempTree tree;
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    float savedFrameTime = gGame.frameTime;
    void SetUp() override {
        ASSERT_TRUE(fixture::writeCompanionModels(tree.root()));
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        ASSERT_TRUE(writeDemoCharacterArt(tree.root()));
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        setAmbient(0xA000);
        gGame.frameTime = 1.0f / 30.0f;
    }
    void TearDown() override {
        flushSkeletons();
        flushKeyFramedModels();
        close3DTextures();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gFogColor = savedFog;
        gColor = savedColor;
        gGame.frameTime = savedFrameTime;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        resetVertexLighting();
    }
    // A hero of the class turned three quarters toward the eye at (x, -1.8, 2.6), posed at its stand motion.
    template <class T> std::unique_ptr<T> standing(float x) {
        auto hero = std::make_unique<T>();
        hero->position = CVector(x, -1.8f, 2.6f);
        hero->orient = CVector(0, 2.2f, 0); // three quarters toward the eye
        hero->updateOrientation();
        hero->setup();
        hero->modelInstance.applyMotion();
        hero->modelInstance.buildBoneMatrices();
        hero->refreshModelBox();
        return hero;
    }
    static void compare(const CRasterTarget& target, const std::string& name) {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<size_t>(y) * kWidth + x] = target.pixel(x, y) & 0xFFFFFF;
        const std::string problem = compareGoldenFrame(pixels, kWidth, kHeight, name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
};

} // namespace

TEST_F(CompanionGolden, MirelaWithCapeHairAndBrightBlades) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto mirela = standing<CMirela>(0.0f);
    // Let the cloths hang for a second.
    for (int i = 0; i < 30; ++i) {
        mirela->cape.update(mirela->position, mirela->orient, 1.0f / 30.0f, -1.8f, &mirela->modelInstance);
        mirela->hair.update(mirela->position, mirela->orient, 1.0f / 30.0f, -1.8f, &mirela->modelInstance);
    }
    EXPECT_EQ(mirela->render(), 1);
    compare(target, "companion_mirela32");
}

TEST_F(CompanionGolden, BoxcarAimingTheTommyGun) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto boxcar = standing<CBoxcar>(0.0f);
    CTommyGun gun;
    gun.position = boxcar->position;
    gun.updateOrientation();
    gun.setup();
    boxcar->pickupObjectNow(1, &gun, 0.0f, nullptr);
    boxcar->holdingGun = 1;
    boxcar->weaponDrawn = 1;
    boxcar->controls.pitch = -0.25f; // raising it
    for (int i = 0; i < 20; ++i) {
        boxcar->modelInstance.applyMotion();
        boxcar->poseGunAim(1.0f / 30.0f);
        boxcar->modelInstance.buildBoneMatrices();
        boxcar->updateCarriedActors(0.0f);
    }
    EXPECT_EQ(boxcar->render(), 1);
    gun.render();
    compare(target, "companion_boxcar_aim32");
    boxcar->releaseHand(1, nullptr);
}
