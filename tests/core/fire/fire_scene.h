// The effect tests' scene: the fixture room in the world grid, a 640 x 480 target with an empty depth
// buffer, the camera at the origin looking along +z, the effects' renderer and sound calls recorded, the
// set's services recorded, 1/30 s frames and a fixed seed; everything put back afterwards.
#pragma once

#include "core/actor/actor.h"
#include "core/camera/camera.h"
#include "core/camera/compose.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/game/game.h"
#include "core/game/game_loop.h"
#include "core/math/random.h"
#include "core/model/keyframed_manager.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/fire_fixtures.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

struct SFireWorldLog {
    std::vector<CVector> lights;
    int shakes = 0;
    int lightingFrames = 0;
    int globalParticles = 0;
};
inline SFireWorldLog gFireWorldLog;

class FireScene : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // the effects and their own point lights lit through the set
    SCameraStateGuard guard;
    float savedTime = gGame.frameTime;
    uint32_t savedColor = gColor;
    int savedTicks = gGame.frameTicks;
    std::array<uint32_t, 256> savedIntensity = std::to_array(gIntensityTable);
    CRasterTarget target{640, 480, 32};
    CVantorCamera camera;
    CFireRecorder recorder;

    void SetUp() override {
        // The effects' models as before the first mission start: a mission an earlier test played bound
        // them to models since flushed.
        unloadFireModels();
        ASSERT_EQ(loadFireRoom(), "");
        initSinCosTables(); // fills fixed tables; nothing to restore
        setReferenceSceneView();
        gFixedView.zoom = 0x10000;
        gColor = 0; // a flat-drawn model takes it, as a program starts
        // No set's gamma yet, as a program starts: a model's object fog takes a black fog colour (a set
        // shown by an earlier test leaves its table, and the models would fade towards its grey).
        std::fill(std::begin(gIntensityTable), std::end(gIntensityTable), 0u);
        for (int i = 0; i < 9; ++i)
            camera.view[i] = i % 4 == 0 ? 0x10000 : 0;
        gCurrentCamera = &camera;
        gFireWorldLog = {};
        gFireWorld.addPointLight = [](SPointLight* light) {
            gFireWorldLog.lights.push_back(light->position);
            defaultFireWorldServices().addPointLight(light);
        };
        gFireWorld.shakeScreen = [](float, float, float, float) { ++gFireWorldLog.shakes; };
        gFireWorld.setLightingFrame = [](const CVector& position, const CVector& angles) {
            ++gFireWorldLog.lightingFrames;
            defaultFireWorldServices().setLightingFrame(position, angles);
        };
        gFireWorld.renderGlobalParticles = [] { ++gFireWorldLog.globalParticles; };
        setFrame(1.0f / 30.0f);
        setRandomSeed(777);
        freshPools();
    }
    void TearDown() override {
        freshPools();
        if (tree) {
            unloadFireModels();
            close3DTextures();
            tree.reset();
        }
        gFireWorld = defaultFireWorldServices();
        gGame.frameTime = savedTime;
        gGame.frameTicks = savedTicks;
        gColor = savedColor;
        std::copy(savedIntensity.begin(), savedIntensity.end(), gIntensityTable);
        gWorldGrid.clear();
        gRenderer->setShadowMode(0);
        // The shade and blend the last effect drew with: 2D text drawn next takes the shade.
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
    }
    // Every record as at start-up: a restarted slot keeps fields its start does not set (a rock's spin,
    // a particle's in-solid flag), so tests start from zeroed pools.
    static void freshPools() {
        gFire.reset();
        fresh(gSmokePool), fresh(gBulletHolePool), fresh(gSparkPool), fresh(gFireflyPool);
        fresh(gMuzzleFlashPool), fresh(gMuzzleEffectPool), fresh(gGlassPool), fresh(gFireballPool);
        fresh(gRockPool), fresh(gLeafPool), fresh(gFlamePool), fresh(gShellPool), fresh(gPopcornPool);
        fresh(gRainDropPool);
        fresh(gStakePool), fresh(gTossPool), fresh(gExplosionPool), fresh(gCraterPool), fresh(gBoltPool);
        fresh(gTrailPool), fresh(gBulletTrailPool);
        gLaserBeamCount = 0;
        gShellSounds[0] = gShellSounds[1] = gShellSounds[2] = 0;
    }
    template <class Pool> static void fresh(Pool& pool) {
        for (auto& record : pool.records)
            record = {};
    }
    std::unique_ptr<CTempTree> tree;
    // The effects' textures and models in a scratch program folder, loaded as at a mission start.
    void loadArt() {
        tree = std::make_unique<CTempTree>();
        ASSERT_TRUE(writeFireArt(tree->root()));
        initTexture();
        flushKeyFramedModels(); // this tree's debris, not models of the same names an earlier test loaded
        gFire.loadModels();
    }
    static void setFrame(float seconds) { gGame.slamDT(seconds); }
    // n frames of the manager; each starts with no point lights, as a set frame does.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            gSetLights.clearFrameLights();
            gFire.process();
        }
    }
};
