// Golden frames of the effects drawn by the software renderer into a 640 x 480 frame: each kind alone
// at 32 bits after fixed 1/30 s steps from fixed seeds in the fixture room, and all of them at once at
// 16 bits. A mismatch writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites
// the golden pictures.
#include "core/base/crt_rand.h"
#include "engine/2d/palette.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/golden_target.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

class FireGolden : public FireScene {
  protected:
    void SetUp() override {
        FireScene::SetUp();
        loadArt();
        gFireRender = defaultFireRenderHooks(); // draw for real; sounds stay recorded
        // The camera stands 2 up and 2 back, looking along +z over the room's floor.
        gRenderer->setCameraPosition(CVector(0, 2, -2));
        camera.eye[0] = 0, camera.eye[1] = 512, camera.eye[2] = -512;
        setRandomSeed(4242);
        crtSrand(7);
    }
    // A clean frame, and the renderer state an earlier draw may have left (the flat shade, the additive
    // blend and the sprite scratch that the first firefly draw reuses).
    static void clear(CRasterTarget& t) {
        gRenderer->setShade(0xFFFF);
        gRenderer->setAdditive(0);
        gFire.spriteSetup(1);
        t.fillColour(0x203040);
        t.fillDepth(0);
    }
};

struct SKindScene {
    const char* name;
    std::function<void()> spawn;
    int frames;
};

CKeyFramedModel* debris(int k) {
    return gDebrisModels[k].getModelPtr();
}

const std::vector<SKindScene>& kindScenes() {
    static const std::vector<SKindScene> scenes = {
        {"smoke",
         [] {
             for (int i = 0; i < 12; ++i)
                 spawnSmoke(CVector(-3.0f + i * 0.55f, 0.5f + (i % 3) * 0.6f, 8.0f), 0.3f + (i % 4) * 0.1f,
                            nullptr, 0x6000 + i * 0x1400);
         },
         18},
        {"holes",
         [] {
             for (int i = 0; i < 8; ++i)
                 spawnBulletImpact(CVector(-2.1f + i * 0.6f, 1.0f + (i % 2) * 0.7f, 12.0f), CVector(0, 0, -1),
                                   7, nullptr);
         },
         0},
        {"sparks",
         [] {
             for (int i = 0; i < 24; ++i)
                 spawnSpark(CVector(-1.0f + (i % 3), 0.2f, 7.0f), nullptr, 0x20000, 0x10000, i % 4, 0xFFFF);
         },
         6},
        {"fireflies",
         [] {
             for (int i = 0; i < 8; ++i)
                 spawnFirefly(CVector(-2.0f + i * 0.6f, 1.5f, 7.0f), nullptr, 0x2000, 0x10000, i % 4, 0x10000,
                              0.3f, 0.2f);
         },
         10},
        {"fireballs",
         [] {
             const CVector v0(0.5f, 2, 4), v1(-1, 3, 2), v2(1, 1, 3);
             spawnFireball(CVector(-1, 1.5f, 6), &v0, 0, 0);
             spawnFireball(CVector(1, 1.5f, 6), &v1, 1, 0);
             spawnFireball(CVector(0, 1, 6), &v2, 2, 0);
         },
         8},
        {"rocks",
         [] {
             for (int i = 0; i < 10; ++i)
                 spawnRock(CVector(-2.0f + i * 0.45f, 0.5f, 8.0f), nullptr, debris(i % 5));
         },
         9},
        {"leaves",
         [] {
             for (int i = 0; i < 8; ++i) {
                 const CVector v(0.5f * (i % 3) - 0.5f, 4.0f, 0.5f);
                 spawnLeaf(CVector(-2.0f + i * 0.55f, 0.5f, 7.0f), &v, nullptr, 0.8f);
             }
         },
         7},
        {"glass",
         [] {
             static SLongTextureHandle pane;
             std::strcpy(pane.name, "fxstone.raw");
             for (int i = 0; i < 6; ++i) {
                 const CVector o(-1.5f + i * 0.6f, 1.5f, 7.0f);
                 const CVector c[3] = {o, o + CVector(0.5f, 0, 0), o + CVector(0.2f, 0.4f, 0)};
                 const int32_t u[3] = {0, 0x200000, 0x100000}, v[3] = {0, 0, 0x300000};
                 spawnGlassParticle(c, u, v, &pane, 0xFFFF - i * 0x1800);
             }
         },
         5},
        {"shells",
         [] {
             CKeyFramedModel* shell = loadKeyFramedModel("shell.kfm");
             for (int i = 0; i < 6; ++i)
                 spawnShell(CVector(-1.0f + i * 0.4f, 1.2f, 5.0f), CVector(0, i * 0.5f, 0),
                            CVector(1, 3, 0.5f), shell);
         },
         8},
        {"popcorn",
         [] {
             for (int i = 0; i < 16; ++i)
                 spawnPopcorn(CVector(-1.5f + (i % 4), 0.3f, 7.0f), nullptr);
         },
         6},
        {"rain",
         [] {
             for (int i = 0; i < 24; ++i)
                 spawnRainDrop(CVector(-3.0f + i * 0.25f, 0.05f, 6.0f + (i % 5)), nullptr);
         },
         3},
        {"muzzle_flash",
         [] {
             CMatrix turn;
             turn.fromEulerAngles(CVector(0, 0.3f, 0));
             spawnMuzzleFlash(CVector(-1, 1.5f, 5), turn);
             spawnMuzzleEffect(CVector(1, 1.5f, 5), turn);
         },
         0},
        {"flames", [] { spawnGunFlames(CVector(-2, 1.5f, 5), CVector(0, 0.4f, 0), 30, 0); }, 20},
    };
    return scenes;
}

// Each kind alone at 32 bits; the flames are spawned over their frames like a flame thrower's stream.
TEST_F(FireGolden, EachKindAlone) {
    for (const SKindScene& scene : kindScenes()) {
        gFire.reset();
        setRandomSeed(4242);
        crtSrand(7);
        clear(target);
        scene.spawn();
        for (int f = 0; f < scene.frames; ++f) {
            gFire.process();
            if (std::string(scene.name) == "flames" && f < 10) scene.spawn();
        }
        if (std::string(scene.name) == "holes")
            gFire.renderDecals(1, 0);
        else
            gFire.render();
        expectGoldenTarget(target, std::string("fire_") + scene.name + "32");
    }
}

class FireGolden16 : public FireGolden {
  protected:
    CRasterTarget target16{640, 480, 16}; // made after the 32-bit target, so it is the frame drawn into
};

// Everything at once at 16 bits: the holes baked first, as the backdrop pass would, then the rest.
TEST_F(FireGolden16, AllKindsAtOnce) {
    clear(target16);
    for (const SKindScene& scene : kindScenes())
        scene.spawn();
    for (int f = 0; f < 6; ++f)
        gFire.process();
    gFire.renderDecals(1, 1);
    gFire.render();
    expectGoldenTarget(target16, "fire_all16");
}

} // namespace
