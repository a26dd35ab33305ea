// Character drawing through a recording of the model services: culling by the box, a burnt-away body that
// shows only its stakes, the electrocution shell for two seconds, the glow of burning bones.
#include "core/base/crt_rand.h"
#include "core/game/game.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set_lighting.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/demo_character_art.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/scene_render_state.h"
#include "tests/fixtures/set_scene_light.h"

#include <string>
#include <vector>

extern uint32_t gElectrocuteScroll;

namespace {

constexpr int kWidth = 640, kHeight = 480;
int gFacetLists = 0;

class CharacterDraw : public CharacterBody {
  protected:
    CSetSceneLight sceneLight; // bodies lit through the set: ambient and sun
    CSceneRenderState renderState;
    float savedFrameTime = gGame.frameTime;
    void SetUp() override {
        CharacterBody::SetUp();
        ASSERT_TRUE(writeCharacterModels(tree.root()));
        ASSERT_TRUE(writeDemoCharacterArt(tree.root()));
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 256; ++i)
            palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i),
                                            palette[static_cast<size_t>(3 * i + 1)] =
                                                static_cast<uint8_t>(i / 2);
        writeArtTexture8(tree.root(), "CHAR2.RAW", std::vector<uint8_t>(64 * 64, 200), palette);
        CCharacter::stakeModel().setModelName("stake_b.kfm");
        CCharacter::stakeModel().preCache();
        gFacetLists = 0;
    }
    void TearDown() override {
        gModelServiceHook = nullptr;
        CCharacter::stakeModel().setModelName("");
        gGame.frameTime = savedFrameTime;
        gGame.characterDebug = 0;
        CharacterBody::TearDown();
    }
    // A man facing the eye at (x, -1.8, z).
    CCountingCharacter* standIn(float x, float z) { return makeBoxMan({x, -1.8f, z}, 3.14159f); }
    // Counts the body's facet lists and lets the renderer draw them.
    static void countFacets() {
        gModelServiceHook = [](const SModelServiceCall& c) {
            if (c.kind == SModelServiceCall::eFacets) ++gFacetLists;
        };
    }
    static int selections(const std::string& texture) {
        int n = 0;
        for (const SModelCall& call : CModelRecorder::calls())
            n += call.what == "texture " + texture;
        return n;
    }
};

TEST_F(CharacterDraw, CulledBodiesDrawNothing) {
    CRasterTarget target(kWidth, kHeight, 32);
    CModelRecorder recorder; // texture selections; the facet lists are counted below
    countFacets();
    CCountingCharacter* seen = standIn(0.0f, 2.6f);
    CCountingCharacter* behind = standIn(0.0f, -20.0f);
    EXPECT_EQ(seen->render(), 1);
    EXPECT_EQ(seen->renderedThisFrame, 1);
    const int drawn = gFacetLists;
    EXPECT_GT(drawn, 0);
    behind->renderedThisFrame = 1; // last frame's
    EXPECT_EQ(behind->render(), 0);
    EXPECT_EQ(behind->renderedThisFrame, 0);
    EXPECT_EQ(gFacetLists, drawn);
    // Drawn into the background: nothing in the frame passes.
    seen->drawnIntoBackground = 1;
    EXPECT_EQ(seen->render(), 0);
    EXPECT_EQ(gFacetLists, drawn);
}

TEST_F(CharacterDraw, ABurntAwayBodyShowsOnlyItsStakes) {
    CRasterTarget target(kWidth, kHeight, 32);
    countFacets();
    CCountingCharacter* man = standIn(0.0f, 2.6f);
    gSet->ray.hitTriangle = man->modelInstance.getModelPtr()->findPart("torso01", 1);
    gSet->ray.hitPart = 2;
    gSet->ray.rayStart = CVector(0, -0.8f, 0);
    gSet->ray.rayEnd = CVector(0, -0.8f, 5);
    gSet->ray.hitPoint = CVector(0, -0.8f, 2.5f);
    man->addStake();
    man->addFireAtBone(2);
    man->bodyBurntAway = 1;
    CModelRecorder recorder;
    EXPECT_EQ(man->render(), 1);
    EXPECT_EQ(gFacetLists, 0);
    EXPECT_EQ(selections("CHAR2.RAW"), 0);
    EXPECT_NE(CModelRecorder::drawText().find("faces"), std::string::npos); // the stake
}

TEST_F(CharacterDraw, TheShellShowsForTwoSecondsAfterAShock) {
    CRasterTarget target(kWidth, kHeight, 32);
    CCountingCharacter* man = standIn(0.0f, 2.6f);
    SDamageInfo shock;
    shock.kind = 106;
    shock.amount = 1.0f;
    man->takeHit(&shock);
    gGame.frameTime = 0.25f;
    int framesWithShell = 0;
    for (int frame = 0; frame < 12; ++frame) {
        CModelRecorder recorder;
        man->render();
        int bolts = 0;
        for (int k = 1; k <= 6; ++k)
            bolts += selections("BOLT" + std::to_string(k) + ".RAW");
        EXPECT_LE(bolts, 1);
        framesWithShell += bolts;
        man->updateCommon(0.25f);
    }
    EXPECT_EQ(framesWithShell, 8);
    // The scroll is the local hero's; another character leaves it alone.
    const uint32_t scroll = gElectrocuteScroll;
    man->electrocuteTimer = 1.0f;
    man->render();
    EXPECT_EQ(gElectrocuteScroll, scroll);
}

TEST_F(CharacterDraw, BurningBonesGlow) {
    CRasterTarget target(kWidth, kHeight, 32);
    CCountingCharacter* man = standIn(0.0f, 2.6f);
    CModelRecorder recorder;
    man->render();
    EXPECT_EQ(selections("CHAR2.RAW"), 0);
    man->addFireAtBone(man->findBodyBone("Bip01 L UpperArm"));
    man->render();
    EXPECT_EQ(selections("CHAR2.RAW"), 1);
    man->etheralFlag = 1; // an ethereal body burns without a glow
    man->render();
    EXPECT_EQ(selections("CHAR2.RAW"), 1);
}

// Golden frames at 32 bits of one box-man facing the eye with each overlay: the glow of a burning arm, the
// electrocution shell, two stakes in the chest and the collision display (contact triangles and the
// cylinder).
void compareFrame(const CRasterTarget& target, const std::string& name) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = target.pixel(x, y) & 0xFFFFFF;
    const std::string problem = compareGoldenFrame(pixels, kWidth, kHeight, name);
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(CharacterDraw, GoldenOverlays) {
    const struct {
        const char* name;
        void (*prepare)(CCountingCharacter* man);
    } cases[] = {
        {"character_glow32",
         [](CCountingCharacter* man) {
             man->addFireAtBone(man->findBodyBone("Bip01 L UpperArm"));
             man->addFireAtBone(man->findBodyBone("Bip01 L ForeArm"));
             for (int i = 0; i < man->fireCount; ++i)
                 man->fires[i].intensity = 3.0f;
         }},
        {"character_shell32",
         [](CCountingCharacter* man) {
             man->electrocuteTimer = 2.0f;
             gElectrocuteScroll = 0x20000000u;
         }},
        {"character_stakes32",
         [](CCountingCharacter* man) {
             const int torso = man->modelInstance.getModelPtr()->findPart("torso01", 1);
             const float heights[2] = {0.2f, 0.45f}; // the body stands from -0.8 to 0.8
             for (float y : heights) {
                 gSet->ray.hitTriangle = torso;
                 gSet->ray.hitPart = 2;
                 // Shot from the left, so the stakes show their length.
                 gSet->ray.rayStart = CVector(-5, y, 2.6f);
                 gSet->ray.rayEnd = CVector(5, y, 2.6f);
                 gSet->ray.hitPoint = CVector(-0.06f, y, 2.6f);
                 man->addStake();
             }
         }},
        {"character_collision32",
         [](CCountingCharacter* man) {
             gGame.characterDebug = 1;
             // A wall behind to the right, a floor row under the feet (at -0.8) and a darker one beside.
             man->sweepDebug[0][0] = CVector(0.35f, -0.8f, 3.0f);
             man->sweepDebug[0][1] = CVector(1.1f, -0.8f, 3.0f);
             man->sweepDebug[0][2] = CVector(0.35f, 0.6f, 3.0f);
             man->floorDebug[0][0] = CVector(-0.8f, -0.8f, 2.0f);
             man->floorDebug[0][1] = CVector(0.3f, -0.8f, 2.0f);
             man->floorDebug[0][2] = CVector(-0.8f, -0.8f, 3.4f);
             man->floorDebug[3][0] = CVector(-1.4f, -0.8f, 2.0f);
             man->floorDebug[3][1] = CVector(-0.9f, -0.8f, 2.0f);
             man->floorDebug[3][2] = CVector(-1.4f, -0.8f, 3.4f);
             // The cylinder from above the feet (at 1.0 over the position) to the top of the head.
             man->radius = 0.4f;
             man->stepHeight = 1.3f;
             man->collisionTop = 2.6f;
         }},
    };
    const uint32_t savedLine = gColorTable32[255];
    gColorTable32[255] = 0xFFFFFF;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRasterTarget target(kWidth, kHeight, 32);
        CCountingCharacter* man = standIn(0.0f, 2.6f);
        c.prepare(man);
        crtSrand(7);
        man->render();
        compareFrame(target, c.name);
        gGame.characterDebug = 0;
    }
    gColorTable32[255] = savedLine;
}

} // namespace
