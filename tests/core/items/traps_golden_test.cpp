// Golden frames of the traps and effect sources drawn by the software renderer at 640 x 480 x 32 from fixed
// seeds in the effects' fixture room: a swarm of flies, a pendulum at a quarter of its swing, an extended
// spike gate, and an emitter's sparks, lightning (a bolt three pool steps on) and laser beam. A mismatch
// writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/base/crt_rand.h"
#include "core/camera/fog.h"
#include "core/items/emitter.h"
#include "core/items/flies.h"
#include "core/items/pendulum.h"
#include "core/items/spike.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/interpreter.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/demo_character_art.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/fixtures/trap_models.h"

#include <functional>
#include <string>

namespace {

class TrapsGolden : public FireScene {
  protected:
    void SetUp() override {
        FireScene::SetUp();
        loadArt();
        ASSERT_TRUE(fixture::writeTrapModels(tree->root()));
        gFireRender = defaultFireRenderHooks();
        // The camera stands 2 up and 2 back, looking along +z over the room's floor.
        gRenderer->setCameraPosition(CVector(0, 2, -2));
        camera.eye[0] = 0, camera.eye[1] = 512, camera.eye[2] = -512;
        setRandomSeed(4242);
        crtSrand(7);
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
        gFire.spriteSetup(1);
        target.fillColour(0x8090A0);
        target.fillDepth(0);
        // The models are lit the same whatever ran before.
        resetVertexLighting();
        setAmbient(0xA000);
        // No fog left over from earlier scenes.
        savedFogScale = gFogGrid.densityScale;
        gFogGrid.densityScale = 0;
        gObjectFog = 0;
        gClipNeeded = 0, gRenderMode = 0, gDepthMode = 0, gCullMode = 0;
    }
    int32_t savedFogScale = 0;
    void TearDown() override {
        gFogGrid.densityScale = savedFogScale;
        resetVertexLighting();
        FireScene::TearDown();
    }

  public:
    template <class T> static T* placed(const CVector& at, float heading = 0.0f) {
        T* a = new T;
        a->position = at;
        a->orient = CVector(0, heading, 0);
        a->updateOrientation();
        return a;
    }
};

TEST_F(TrapsGolden, ASwarmOfFlies) {
    CFlies* f = placed<CFlies>(CVector(0, 0, 6));
    f->boxSize = CVector(4, 3, 4);
    f->count = 200;
    f->setup();
    for (int i = 0; i < 10; ++i)
        f->process(1.0f / 30.0f);
    EXPECT_EQ(f->render(), 1);
    expectGoldenTarget(target, "traps_flies32");
    destroyActor(f);
}

TEST_F(TrapsGolden, EmittersSparksLightningAndLaser) {
    struct Case {
        const char* name;
        int type;
        int emissions, frames;
    } cases[] = {{"traps_sparks32", 0, 12, 4}, {"traps_lightning32", 7, 1, 6}, {"traps_laser32", 3, 0, 0}};
    for (const Case& c : cases) {
        freshPools();
        setRandomSeed(4242);
        crtSrand(7);
        target.fillColour(0x8090A0);
        target.fillDepth(0);
        // The laser crosses the view from the left along its local z (heading a quarter turn: +x).
        CEmitter* e = c.type == 3 ? placed<CEmitter>(CVector(-5, 2, 9), 1.5707964f)
                                  : placed<CEmitter>(CVector(0, 0.5f, 8), 0.7f);
        // The demo's jagged bolts rather than the fire fixtures' round glows, so the frame shows a bolt.
        if (c.type == 7) ASSERT_TRUE(writeDemoCharacterArt(tree->root()));
        e->emitterType = c.type;
        e->emitterSize = CVector(2, 5, 2);
        e->setup();
        for (int i = 0; i < c.emissions; ++i)
            e->emit();
        for (int f = 0; f < c.frames; ++f)
            gFire.process();
        if (c.type == 3) {
            gSet->ignoreAllActors();
            EXPECT_EQ(e->render(), 1);
            gSet->resetRaytraceState();
        }
        gFire.render();
        expectGoldenTarget(target, c.name);
        destroyActor(e);
    }
}

// The models alone, as the props' goldens draw them: the reference view from the origin along +z.
class TrapModelsGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    SFixedView savedView = gFixedView;
    SClipWindow savedWindow = ClipWindow;
    uint32_t savedFog = gFogColor, savedColor = gColor;
    CTempTree tree;
    void SetUp() override {
        ASSERT_TRUE(fixture::writeTrapModels(tree.root()));
        flushKeyFramedModels();
        initSinCosTables();
        initTexture();
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        setAmbient(0xA000);
    }
    void TearDown() override {
        flushKeyFramedModels();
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
};

TEST_F(TrapModelsGolden, APendulumAtAQuarterOfItsSwing) {
    CRasterTarget target(640, 480, 32);
    target.fillColour(0x8090A0);
    CPendulum* p = TrapsGolden::placed<CPendulum>(CVector(0, 5, 12));
    p->setup();
    p->param = 0.25f;
    p->swingStep(0.0f); // the full 30 degrees
    EXPECT_EQ(p->render(), 1);
    expectGoldenTarget(target, "traps_pendulum32");
    destroyActor(p);
}

TEST_F(TrapModelsGolden, AnExtendedSpikeGate) {
    CRasterTarget target(640, 480, 32);
    target.fillColour(0x8090A0);
    CSpike* s = TrapsGolden::placed<CSpike>(CVector(-1, -2, 6), 0.6f);
    s->extendDistance = 2.0f;
    s->spikeState = 2;
    s->param = 1.0f;
    s->setup();
    EXPECT_EQ(s->render(), 1);
    expectGoldenTarget(target, "traps_spike32");
    destroyActor(s);
}

} // namespace
