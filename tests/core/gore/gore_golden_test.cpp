// Golden frames of the blood drawn by the software renderer into a 640 x 480 frame over the fixture room
// (floor at height 0, a step 1 high from x 2 to 6 and z 2 to 6, a wall at z 12): each kind of blood alone
// at 32 bits after fixed 1/30 s steps from fixed seeds, and all of it at once at 16 bits. A mismatch
// writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/base/crt_rand.h"
#include "core/gore/gore.h"
#include "tests/core/gore/gore_golden_scene.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/gore_probe.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDirt32 = 0x807060, kDirt16 = 0x838C; // the dirt floor's colour at 32 and 16 bits

class GoreGolden : public GoreGoldenScene {
  protected:
    int savedBlood = gGame.bloodFlag;
    void SetUp() override {
        GoreGoldenScene::SetUp();
        gFire.loadModels();
        gGore.loadTextures();
        gGame.bloodFlag = 1;
        freshGore();
    }
    void TearDown() override {
        freshGore();
        gGame.bloodFlag = savedBlood;
        GoreGoldenScene::TearDown();
    }
};

// n frames of the gore manager.
void goreFrames(int n) {
    for (int i = 0; i < n; ++i)
        gGore.process();
}

struct SGoreScene {
    const char* name;
    CVector eye;
    float pitch;
    std::function<void()> play; // spawns and steps the scene
    bool decals;                // drawn by the backdrop pass rather than as flying drops
};

const std::vector<SGoreScene>& goreScenes() {
    static const std::vector<SGoreScene> scenes = {
        {"drops",
         {0, 1.5f, 2.5f},
         0.0f,
         [] {
             // Two sprays flying apart and towards the camera, their cones opening as they go.
             const CVector left(-2, 3, -1), right(2, 3, -1);
             gGore.sprayBlood({-0.7f, 1, 6}, &left, 24, kBloodRed);
             gGore.sprayBlood({0.7f, 1, 6}, &right, 24, kBloodPale);
             goreFrames(8);
         },
         false},
        {"wall_splats",
         {0, 2, 9},
         0.0f,
         [] {
             // Oldest on the left: past its last frame, half way, just made.
             gGore.addWallSplat({-1.5f, 2, 11.95f}, {0, 0, -1}, kBloodRed);
             goreFrames(60);
             gGore.addWallSplat({0, 2, 11.95f}, {0, 0, -1}, kBloodRed);
             goreFrames(22);
             gGore.addWallSplat({1.5f, 2, 11.95f}, {0, 0, -1}, kBloodRed);
         },
         true},
        {"floor_splats",
         {0, 4, -2},
         0.5f,
         [] {
             for (int i = 0; i < 8; ++i)
                 gGore.addFloorSplat({-3.0f + (i % 4) * 1.5f, 0.02f, 4.0f + (i / 4) * 2.0f}, i % 2);
             goreFrames(10);
         },
         true},
        {"pools",
         {0, 4, -2},
         0.5f,
         [] {
             // A pool growing: the left one oldest, the right one youngest.
             gGore.addBloodPool({-3, 0, 5}, kBloodRed);
             goreFrames(45);
             gGore.addBloodPool({0, 0, 5}, kBloodRed);
             goreFrames(30);
             gGore.addBloodPool({3, 0, 5}, kBloodPale);
             goreFrames(15);
         },
         true},
        {"prints",
         {0, 4, -2},
         0.5f,
         [] {
             // Plain prints walking up the floor, bloody ones walking over the step.
             for (int i = 0; i < 5; ++i)
                 gGore.addFootstep({-3.0f + (i % 2) * 0.8f, 0, 2.0f + i * 1.2f}, {0, 0, 0}, 3, 0x6000,
                                   kBloodRed);
             for (int i = 0; i < 5; ++i)
                 gGore.addFootstep({1.0f + i * 1.2f, i == 0 ? 0.0f : 1.0f, 3.5f + (i % 2) * 0.8f},
                                   {0, 1.5708f, 0}, 11, 0xFFFF, i < 3 ? kBloodRed : kBloodPale);
         },
         true},
    };
    return scenes;
}

TEST_F(GoreGolden, EachKindAlone) {
    for (const SGoreScene& scene : goreScenes()) {
        freshGore();
        setRandomSeed(4242);
        crtSrand(7);
        look(scene.eye, scene.pitch);
        clear(target, kDirt32);
        scene.play();
        if (scene.decals)
            gGore.renderDecals(1, 0);
        else
            gGore.renderParticles();
        expectGoldenTarget(target, std::string("gore_") + scene.name + "32");
    }
}

class GoreGolden16 : public GoreGolden {
  protected:
    CRasterTarget target16{640, 480, 16}; // made after the 32-bit target, so it is the frame drawn into
};

// Everything at once at 16 bits: the decals as the backdrop pass draws them, then the drops.
TEST_F(GoreGolden16, AllAtOnce) {
    setRandomSeed(4242);
    crtSrand(7);
    look({0, 4, -2}, 0.5f);
    clear(target16, kDirt16);
    for (const SGoreScene& scene : goreScenes())
        scene.play();
    gGore.renderDecals(1, 0);
    gGore.renderParticles();
    expectGoldenTarget(target16, "gore_all16");
}

} // namespace
