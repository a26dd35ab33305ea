// Golden frames at 32 bits of companions facing the eye: Mirela with her cape, hair and the blades' bright
// second pass, Boxcar holding the tommy gun raised in his aiming pose, Mordant at the start, middle and end
// of a change of form, and the Vizier in his shell at full shade; Quill draws a real weapon in his hand but
// never the Vizier's proxy. A mismatch writes
// <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden picture.
#include "core/game/game.h"
#include "core/heroes/boxcar.h"
#include "core/heroes/mirela.h"
#include "core/heroes/mordant.h"
#include "core/heroes/quill.h"
#include "core/heroes/vizier.h"
#include "core/items/gun.h"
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
#include "tests/fixtures/demo_vizier_heroes.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

class CompanionGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    CTempTree tree;
    CSceneRenderState renderState; // the reference scene's view at full shade
    float savedFrameTime = gGame.frameTime;
    float savedSpin = CVizier::spinAngle;
    void SetUp() override {
        ASSERT_TRUE(fixture::writeCompanionModels(tree.root()));
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        ASSERT_TRUE(writeDemoCharacterArt(tree.root()));
        ASSERT_TRUE(writeDemoVizierHeroFiles(tree.root())); // the three heroes' models and the shell's glow
        gGame.frameTime = 1.0f / 30.0f;
        CVizier::spinAngle = 0.0f; // the shell's spin, which every Vizier's frame turns on
    }
    void TearDown() override {
        flushSkeletons();
        gGame.frameTime = savedFrameTime;
        CVizier::spinAngle = savedSpin;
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

TEST_F(CompanionGolden, MordantAtTheStartMiddleAndEndOfAChange) {
    const struct {
        float timer; // seconds into the change
        const char* golden;
    } cases[] = {
        {0.0f, "companion_mordant_t0"}, {1.0f, "companion_mordant_t05"}, {2.0f, "companion_mordant_t1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        CRasterTarget target(kWidth, kHeight, 32);
        auto mordant = standing<CMordant>(0.0f);
        mordant->morphing = 1;
        mordant->morphTimer = c.timer;
        mordant->otherForm.setMotionByName(mordant->modelInstance.getCurrentMotion()->name, 0.0f);
        mordant->otherForm.applyMotion();
        mordant->otherForm.buildBoneMatrices();
        EXPECT_FLOAT_EQ(mordant->blendFactor(), c.timer / 2.0f);
        EXPECT_EQ(mordant->render(), 1);
        compare(target, c.golden);
    }
}

// The same picture whatever was drawn before him: the vertex table as a process starts it (all black), or
// left over from another body.
TEST_F(CompanionGolden, TheVizierInHisShellAtFullShade) {
    const struct {
        const char* before;
        bool boxcar; // otherwise the table is cleared
    } cases[] = {{"nothing", false}, {"a Boxcar", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        auto vizier = standing<CVizier>(0.0f);
        vizier->summoned = 1;
        vizier->shellVisible = 1;
        ASSERT_EQ(vizier->fadeShade(), kVizierFullShade);
        if (c.boxcar) {
            CRasterTarget scratch(kWidth, kHeight, 32);
            EXPECT_EQ(standing<CBoxcar>(0.0f)->render(), 1);
        } else {
            std::fill(std::begin(gRenderVertices), std::end(gRenderVertices), SRenderVertex{});
        }
        CRasterTarget target(kWidth, kHeight, 32);
        EXPECT_EQ(vizier->renderSecondPass(), 1);
        compare(target, "companion_vizier_shell32");
    }
}

namespace {

// Weapons that count how often they are drawn.
template <class T> struct CDrawCounting : T {
    int draws = 0;
    int render() override {
        ++draws;
        return T::render();
    }
};

} // namespace

TEST_F(CompanionGolden, QuillDrawsAPistolInHisHandButNeverTheProxy) {
    CRasterTarget target(kWidth, kHeight, 32);
    auto quill = standing<CQuill>(0.0f);
    CDrawCounting<CVizierWeapon> proxy;
    CDrawCounting<CGun> pistol;
    pistol.setup();
    quill->weaponDrawn = 1;
    quill->heldWeapon = &proxy;
    EXPECT_EQ(quill->render(), 1);
    EXPECT_EQ(proxy.draws, 0);
    quill->heldWeapon = &pistol;
    EXPECT_EQ(quill->render(), 1);
    EXPECT_EQ(pistol.draws, 1);
    quill->heldWeapon = nullptr;
}
