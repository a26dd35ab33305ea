// Golden frames of the demo tree's key-framed pieces drawn through the renderer at 32 bits: the crate,
// the two-sided lantern and the stake side by side, and the box-man walking in his cape after a second
// of cloth steps. A mismatch writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1
// rewrites the golden picture.
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"
#include "core/model/keyframed_model.h"
#include "core/model/skeleton.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

int litPixels(const CRasterTarget& target) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            count += (target.pixel(x, y) & 0xFFFFFF) != 0;
    return count;
}

class PropsGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    void SetUp() override {
        ASSERT_TRUE(writeDemoBoxMan(tree.root()));
        ASSERT_TRUE(writeDemoProps(tree.root()));
        flushKeyFramedModels();
        flushSkeletons();
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        setAmbient(0xA000);
    }
    void TearDown() override {
        flushKeyFramedModels();
        flushSkeletons();
        close3DTextures();
        gFixedView = savedView;
        ClipWindow = savedWindow;
        gFogColor = savedFog;
        gColor = savedColor;
        gClipNeeded = 0;
        gRenderMode = 0;
        gDepthMode = 0;
        gCullMode = 0;
        resetVertexLighting();
    }
    CTempTree tree;
};

TEST_F(PropsGolden, CrateLanternAndStake) {
    CRasterTarget target(kWidth, kHeight, 32);
    const struct {
        const char* name;
        float x, y, z, heading;
    } props[] = {
        {"crate.kfm", -2.4f, -1.2f, 7.0f, 0.5f},
        {"lantern.kfm", 0.0f, -1.5f, 4.5f, 2.8f}, // its back: the two-sided panel shows
        {"stake_b.kfm", 0.8f, -0.6f, 3.0f, 1.2f},
    };
    for (const auto& p : props) {
        CKeyFramedModelInstance instance;
        instance.setModelName(p.name);
        instance.preCache();
        const float offset[3] = {p.x, p.y, p.z};
        gRenderer->pushTransform(0.0f, p.heading, 0.0f, offset);
        const int before = litPixels(target);
        instance.draw(0, -1);
        gRenderer->popTransform();
        EXPECT_GT(litPixels(target), before + 200) << p.name;
    }
    expectGoldenTarget(target, "props32");
}

TEST_F(PropsGolden, CapeOnTheWalkingBoxMan) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto man = std::make_unique<CDeformableModelInstance>();
    man->setModelName("boxman.dfm");
    man->preCache();
    CCloth cape;
    cape.load("cape.cth");
    cape.attach(CVector(0, 0, 0), CVector(0, 0, 0), man.get());
    man->setDesiredState(1, 1); // walk
    // One second of 1/30 s steps while he walks ahead; then seen from behind and to the side.
    constexpr float kStep = 1.0f / 30;
    float z = 0;
    for (int step = 0; step < 30; ++step) {
        float dt = kStep;
        man->advance(&dt);
        man->updatePose();
        man->buildBoneMatrices();
        cape.update(CVector(0, 0, z), CVector(0, 0, 0), kStep, 0, man.get());
        z += 0.05f;
    }
    const float offset[3] = {0.0f, -1.0f, 2.2f};
    gRenderer->pushTransform(0.0f, 0.6f, 0.0f, offset);
    man->render(-1, 0xC5, 1, 0);
    std::vector<uint32_t> manOnly(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            manOnly[static_cast<size_t>(y) * kWidth + x] = target.pixel(x, y);
    cape.render(man.get());
    gRenderer->popTransform();
    int covered = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            covered += target.pixel(x, y) != manOnly[static_cast<size_t>(y) * kWidth + x];
    EXPECT_GT(covered, 2000); // the cape hangs over his back
    expectGoldenTarget(target, "cape32");
}

} // namespace
