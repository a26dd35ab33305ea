// Golden frames of the simple particle systems drawn by the software renderer into a 640 x 480 frame:
// each of the particle box's four effects after fixed 1/30 s steps from a fixed seed at full density, and
// the global system's opacity and size ramps, at 32 bits; the four effects together at 16 bits. A
// mismatch writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden
// pictures.
#include "core/base/crt_rand.h"
#include "core/items/particle_box.h"
#include "core/particle/simple_particle_system.h"
#include "engine/ini/settings.h"
#include "tests/core/gore/gore_golden_scene.h"
#include "tests/fixtures/golden_target.h"

#include <memory>
#include <string>

namespace {

constexpr float kQuarterTurn = 1.5707963f;

class ParticleGolden : public GoreGoldenScene {
  protected:
    int savedDensity = particleDensity;
    void SetUp() override {
        GoreGoldenScene::SetUp();
        particleDensity = 65535;
        emptyGlobalSystem();
    }
    void TearDown() override {
        emptyGlobalSystem();
        particleDensity = savedDensity;
        GoreGoldenScene::TearDown();
    }
    static void emptyGlobalSystem() {
        for (int i = 0; i < gParticleSystem.capacity; ++i)
            gParticleSystem.particles[i] = SSimpleParticle();
        gParticleSystem.nextSlot = 0;
    }
    // A box at the point turned a quarter (its local z along world x) with the one effect started,
    // played for n frames.
    static std::unique_ptr<CParticleBox> playedBox(const CVector& at, int effect, int n) {
        auto box = std::make_unique<CParticleBox>();
        box->position = at;
        box->orient = CVector(0, kQuarterTurn, 0);
        box->updateOrientation();
        box->startParticleSystem(effect, 1);
        for (int f = 0; f < n; ++f)
            box->process(1.0f / 30.0f);
        return box;
    }
};

struct SEffectScene {
    const char* name;
    CVector box;
    CVector eye;
    float pitch;
    int frames;
};

// The ring is 10 units round the box, so it is seen from above; the mist hangs up to 10 below its box.
const SEffectScene kEffects[4] = {
    {"ring", {0, 0, 12}, {0, 9, -4}, 0.55f, 30},
    {"line", {0, 0, 8}, {0, 2, -2}, 0.0f, 45},
    {"sheet", {0, 3, 8}, {0, 1.5f, -2}, 0.0f, 45},
    {"mist", {0, 8, 14}, {0, 3, -2}, 0.0f, 30},
};

TEST_F(ParticleGolden, EachBoxEffect) {
    for (int effect = 0; effect < 4; ++effect) {
        const SEffectScene& scene = kEffects[effect];
        setRandomSeed(4242);
        crtSrand(7);
        look(scene.eye, scene.pitch);
        clear(target, 0x203040);
        const auto box = playedBox(scene.box, effect, scene.frames);
        EXPECT_EQ(box->renderSecondPass(), 1);
        expectGoldenTarget(target, std::string("particle_box_") + scene.name + "32");
    }
}

// Rows of the global system: one particle born each frame for a second, left to right, so each row shows
// its ramp from the newest (right) to the oldest (left): growing, shrinking, fading in and fading out, in
// the four textures.
TEST_F(ParticleGolden, GlobalSystemRamps) {
    look({0, 0, 3}, 0.0f);
    clear(target, 0x203040);
    struct Row {
        float startAlpha, endAlpha, startSize, endSize, red, green, blue;
        int texture;
    } rows[4] = {{1.0f, 1.0f, 0.02f, 0.25f, 1.0f, 0.8f, 0.4f, 0},
                 {1.0f, 1.0f, 0.25f, 0.02f, 0.4f, 1.0f, 0.5f, 1},
                 {0.0f, 1.0f, 0.15f, 0.15f, 0.5f, 0.7f, 1.0f, 2},
                 {1.0f, 0.0f, 0.15f, 0.15f, 1.0f, 1.0f, 1.0f, 3}};
    for (int f = 0; f < 30; ++f) {
        for (int r = 0; r < 4; ++r) {
            const Row& row = rows[r];
            const CVector at(-4.35f + 0.3f * f, 1.8f - 1.2f * r, 8.0f);
            gParticleSystem.emit(1.1f, row.startAlpha, row.endAlpha, row.startSize, row.endSize, row.red,
                                 row.green, row.blue, &at, nullptr, nullptr, row.texture);
        }
        gParticleSystem.process(1.0f / 30.0f);
    }
    gParticleSystem.render();
    expectGoldenTarget(target, "particle_ramps32");
}

class ParticleGolden16 : public ParticleGolden {
  protected:
    CRasterTarget target16{640, 480, 16}; // made after the 32-bit target, so it is the frame drawn into
};

// The four effects at once from one box at 16 bits.
TEST_F(ParticleGolden16, AllEffectsOfOneBox) {
    setRandomSeed(4242);
    crtSrand(7);
    look({0, 9, -4}, 0.55f);
    clear(target16, 0x2188); // the 32-bit frames' backdrop colour packed 5-6-5
    auto box = std::make_unique<CParticleBox>();
    box->position = CVector(0, 6, 12);
    box->orient = CVector(0, kQuarterTurn, 0);
    box->updateOrientation();
    for (int effect = 0; effect < 4; ++effect)
        box->startParticleSystem(effect, 1);
    for (int f = 0; f < 30; ++f)
        box->process(1.0f / 30.0f);
    EXPECT_EQ(box->renderSecondPass(), 1);
    expectGoldenTarget(target16, "particle_box_all16");
}

} // namespace
