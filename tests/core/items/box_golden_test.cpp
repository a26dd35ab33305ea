// Golden frames of the box props drawn by the software renderer into a 640 x 480 frame at 32 bits: the
// animated question box at its third frame beside its first, a bear trap open (its frame 0) beside one
// that holds a werewolf (shut, its frame 3), and a spirit mine's burst seen from beside the mine. A mismatch
// writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
#include "core/base/crt_rand.h"
#include "core/character/hero.h"
#include "core/enemies/werewolf.h"
#include "core/items/box_actor.h"
#include "core/items/pickups.h"
#include "core/items/spirit_mine.h"
#include "core/items/trap.h"
#include "core/mission/mission.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "engine/ini/settings.h"
#include "tests/core/gore/gore_golden_scene.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/golden_target.h"
#include "tests/fixtures/stand_in_hero.h"

#include <cstring>
#include <memory>

namespace {

class BoxGolden : public GoreGoldenScene {
  protected:
    int savedDensity = particleDensity;
    CHero* savedHeroes[kMaxHero] = {};
    int savedHeroCount = heroCount;
    void SetUp() override {
        GoreGoldenScene::SetUp();
        ASSERT_TRUE(fixture::writeBoxPropModels(tree->root()));
        particleDensity = 65535;
        for (int i = 0; i < kMaxHero; ++i)
            savedHeroes[i] = heroes[i], heroes[i] = nullptr;
        heroCount = 0;
    }
    void TearDown() override {
        for (int i = 0; i < kMaxHero; ++i)
            heroes[i] = savedHeroes[i];
        heroCount = savedHeroCount;
        particleDensity = savedDensity;
        GoreGoldenScene::TearDown();
    }
};

TEST_F(BoxGolden, TheAnimatedBoxAtTwoOfItsFrames) {
    look({0, 2, -1}, 0.2f);
    clear(target, 0x203040);
    // Frame 0 (one unit high) on the left, frame 2 (three high) on the right, turned to show two faces.
    const float frames[2] = {0.0f, 2.0f};
    for (int i = 0; i < 2; ++i) {
        CBoxActor box;
        box.position = CVector(i == 0 ? -1.5f : 1.5f, 0, 8);
        box.orient = CVector(0, 0.6f, 0);
        box.updateOrientation();
        box.fps = 0.0f;
        box.setup();
        box.frame = frames[i];
        EXPECT_EQ(box.render(), 1) << i;
    }
    expectGoldenTarget(target, "box_animated32");
}

TEST_F(BoxGolden, AnOpenBearTrapBesideOneThatHoldsAWerewolf) {
    look({0, 2, -1}, 0.2f);
    clear(target, 0x203040);
    CWerewolf wolf;
    std::strcpy(wolf.name, "Wolf");
    for (int i = 0; i < 2; ++i) {
        CTrap trap;
        std::strcpy(trap.name, i == 0 ? "OpenTrap" : "ShutTrap");
        trap.position = CVector(i == 0 ? -1.5f : 1.5f, 0, 7);
        trap.orient = CVector(0, 0.6f, 0);
        trap.updateOrientation();
        trap.setup();
        if (i == 1) trap.wolfInTrap = &wolf;
        EXPECT_EQ(trap.render(), 1) << i;
        trap.wolfInTrap = nullptr;
    }
    expectGoldenTarget(target, "bear_trap_frames32");
}

TEST_F(BoxGolden, ASpiritBurst) {
    setRandomSeed(4242);
    crtSrand(7);
    look({0, 2, -2}, 0.15f);
    clear(target, 0x203040);
    CStandInHero hero;
    hero.position = CVector(0, 0, 10);
    heroes[0] = &hero;
    heroCount = 1;
    auto mine = std::make_unique<CSpiritMine>();
    mine->position = CVector(0, 0, 10);
    mine->process(1.0f / 30.0f); // the burst
    for (int f = 0; f < 10; ++f)
        mine->process(1.0f / 30.0f);
    // No model bound: only the spirits show.
    EXPECT_EQ(mine->renderSecondPass(), 0);
    expectGoldenTarget(target, "spirit_burst32");
}

// The key's glow as a frame shows it: a box half a unit to its right brightens on the face turned toward
// the key at the glow's peak (0.5 s) and darkens nowhere; a box three units off, beyond the glow's unit of
// reach, does not change.
TEST_F(BoxGolden, TheKeysGlowBrightensTheFaceOfABoxBesideItAndNothingFarther) {
    look({0, 2, -1}, 0.2f);
    CBoxActor near, far;
    near.position = CVector(1.0f, 0, 6);
    far.position = CVector(4.0f, 0, 6);
    for (CBoxActor* box : {&near, &far}) {
        box->updateOrientation();
        box->fps = 0.0f;
        box->setup();
    }
    auto draw = [&](std::vector<uint32_t>& pixels) {
        clear(target, 0x101010);
        for (CBoxActor* box : {&near, &far}) {
            const CBoundingBox3D bounds = box->getLocalBox();
            gSet->setLightingFrame(&box->position, &box->orient, &bounds.min, &bounds.max, &box->matrix);
            EXPECT_EQ(box->render(), 1);
        }
        pixels.clear();
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels.push_back(target.pixel(x, y) & 0xFFFFFF);
    };
    const SSetLights savedLights = gSetLights;
    gSetLights.pointCount = 0;
    std::vector<uint32_t> dark, lit;
    draw(dark);
    CKeyActor key;
    key.position = CVector(0.0f, 0.5f, 6.0f);
    key.process(0.5f);
    ASSERT_EQ(gSetLights.pointCount, 1);
    draw(lit);
    gSetLights = savedLights;
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);

    auto sum = [](uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
    int brighter = 0, darker = 0, farChanged = 0;
    for (size_t i = 0; i < dark.size(); ++i) {
        if (dark[i] == lit[i]) continue;
        if (static_cast<int>(i % 640) >= 400) {
            ++farChanged; // the far box stands right of x 400
            continue;
        }
        brighter += sum(lit[i]) > sum(dark[i]);
        darker += sum(lit[i]) < sum(dark[i]);
    }
    EXPECT_GT(brighter, 200);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(farChanged, 0);
}

} // namespace
