// Golden frames of the beams and blasts drawn by the software renderer at 640 x 480 x 32 after fixed
// 1/30 s steps from fixed seeds in the fixture room. A mismatch writes <name>-actual.png into the build
// folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/base/crt_rand.h"
#include "core/model/keyframed_model.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/golden_target.h"

#include <functional>
#include <string>

namespace {

class BeamGolden : public FireScene {
  protected:
    void SetUp() override {
        FireScene::SetUp();
        loadArt();
        gFireRender = defaultFireRenderHooks(); // draw for real; sounds stay recorded
        // The camera stands 2 up and 2 back, looking along +z over the room's floor.
        gRenderer->setCameraPosition(CVector(0, 2, -2));
        camera.eye[0] = 0, camera.eye[1] = 512, camera.eye[2] = -512;
    }
};

struct SBeamScene {
    const char* name;
    std::function<void()> spawn; // before the frames
    int frames;
    std::function<void()> late; // after the frames (beams live for one frame)
    int decals;                 // draw through the backdrop pass (all set) as well
};

const std::vector<SBeamScene>& beamScenes() {
    static const std::vector<SBeamScene> scenes = {
        {"beams", [] {}, 0,
         [] {
             // A straight beam toward the camera's eye (glare), one across with a reticle, and a cone.
             const CVector wall(0, 0, -1);
             addLaserBeamEx(CVector(0.3f, 1.9f, 10), CVector(0.1f, 1.95f, 1), 1.0f, 0.0f, nullptr, 255, 40,
                            40, 0.02f);
             addLaserBeamEx(CVector(-3, 0.8f, 6), CVector(2, 1.6f, 11.9f), 1.0f, 1.0f, &wall, 40, 255, 40,
                            0.05f);
             addLaserBeam(CVector(2, 3, 4), CVector(3, 0, 10), 0.8f, 200, 200, 255, 0.25f);
         },
         0},
        {"curved_beam", [] {}, 0,
         [] {
             addCurvedLaserBeam(CVector(-3, 1, 4), CVector(4, 6, 6), 1.0f, 1.0f, nullptr, 3.0f, 255, 80, 0);
         },
         0},
        {"stakes",
         [] {
             // Seen from the side: stuck in the wooden wall at a slant, and one thrown off the floor.
             spawnStake(CVector(-1, 1.5f, 12), CVector(0.3f, 1.1f, 0), CVector(0, 0, -1), 7);
             spawnStake(CVector(1, 2.5f, 12), CVector(-0.2f, -1.2f, 0), CVector(0, 0, -1), 7);
             spawnStake(CVector(0, 0, 7), CVector(0.8f, 1.4f, 0), CVector(0, 1, 0), 2);
         },
         4, [] {}, 0},
        {"dynamite", [] { spawnToss(CVector(0, 1.5f, 5), CVector(0, 0, 0), CVector(0.5f, 2, 1), 2.0f, 0); },
         6, [] {}, 0},
        {"explosion0", [] { createExplosion(CVector(0, 0.5f, 9), 8.0f, 100.0f, 3.0f); }, 0, [] {}, 0},
        {"explosion13", [] { createExplosion(CVector(0, 0.5f, 9), 8.0f, 100.0f, 3.0f); }, 15, [] {}, 0},
        {"explosion26", [] { createExplosion(CVector(0, 0.5f, 9), 8.0f, 100.0f, 3.0f); }, 29, [] {}, 0},
        {"crater", [] { spawnCrater(CVector(0, 1, 7), 2.5f); }, 4, [] {}, 1},
        {"bolts",
         [] {
             spawnLightningBolt(CVector(-2, 0, 9), 6.0f, 0, 0.0f);
             spawnLightningBoltFrom(CVector(1, 4, 8), CVector(2.5f, 0.2f, 9), 0, 0.1f, 4.0f);
         },
         1, [] {}, 0},
        {"trails",
         [] {
             spawnTrailLine(CVector(-3, 1, 6), CVector(3, 2.5f, 10), 0.5f, 0.8f, 0.5f, &gSparkTextures[0]);
         },
         4, [] {}, 0},
        {"bullet_trail",
         [] { spawnBulletTrail(CVector(-2, 1, 4), CVector(2, 1.8f, 11), gStakeModel.getModelPtr(), 0.8f); },
         1, [] {}, 0},
    };
    return scenes;
}

TEST_F(BeamGolden, EachKindAlone) {
    for (const SBeamScene& scene : beamScenes()) {
        SCOPED_TRACE(scene.name);
        freshPools();
        setRandomSeed(4242);
        crtSrand(7);
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
        target.fillColour(0x203040);
        target.fillDepth(0);
        scene.spawn();
        for (int f = 0; f < scene.frames; ++f)
            gFire.process();
        scene.late();
        if (scene.decals) gFire.renderDecals(1, 1);
        gFire.render();
        expectGoldenTarget(target, std::string("beam_") + scene.name + "32");
    }
}

} // namespace
