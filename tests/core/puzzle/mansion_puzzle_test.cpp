// The mansion light ring and the standing mirror: which slots count as taken, panels shifting and sliding,
// the fatals of inconsistent moves, gems charged by coloured light pushing their panels, the reflectors,
// the hero-distance gate, the custom ray, the mirror's keys and manual aim, and the blocks at every version.
#include "core/actor/property_io.h"
#include "core/game/player_controls.h"
#include "core/puzzle/mansion_puzzle.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/puzzle_props.h"
#include "wincore/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kStep = 1.0f / 30.0f;

class Mansion : public ItemsWorld {
  protected:
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeMansionModels(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        flushKeyFramedModels();
    }
    CMansionPuzzleCircle* ring(bool withHero = true) {
        CMansionPuzzleCircle* r = add<CMansionPuzzleCircle>("Ring", {0, 0, 0});
        r->setup();
        if (withHero) addHero("Hero", {0, 0, 20});
        return r;
    }
    // Light of a colour falling on a gem, as a beam of the light kind reports it.
    static void light(CMansionPuzzleCircle* r, int slot, int red, int green, int blue, int kind = 2) {
        SLaserBeamParams beam;
        beam.rayParam = kind;
        beam.red = red, beam.green = green, beam.blue = blue;
        beam.localHit = r->gems[slot].position + CVector(0.3f, 0.0f, 0.0f);
        r->getParticleResponse(&beam);
    }
    static int panelsAt(CMansionPuzzleCircle* r) {
        int bits = 0;
        for (int i = 0; i < kMansionSlots; ++i)
            bits |= r->panels[i].exists << i;
        return bits;
    }
};

// Bits of the default ring: every slot but 3 and 6.
constexpr int kDefaultPanels = 0xFFF & ~(1 << 3) & ~(1 << 6);

} // namespace

TEST_F(Mansion, SetUpSizesTheRingFromThePanelModel) {
    CMansionPuzzleCircle* r = ring();
    EXPECT_FLOAT_EQ(r->panelHeight, 6.0f);
    // (0.25 + 12.1391) / cos 15 degrees
    EXPECT_NEAR(r->outerRadius, 12.8262f, 1e-3f);
    EXPECT_EQ(r->emitterPos, CVector(0.0f, 8.0f, -1.1f));
    EXPECT_EQ(r->gemPos, CVector(0.0f, 3.0f, -0.1f));
    // Slot 3 sits 90 degrees round: (ring radius, 0, 0) turned by the heading.
    EXPECT_NEAR(r->panels[3].localPosition.x, 12.1391f, 1e-3f);
    EXPECT_NEAR(r->panels[3].localPosition.z, 0.0f, 1e-3f);
    // Gem 0 on the ring, lifted and pushed by the gem ring's place.
    EXPECT_NEAR(r->gems[0].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r->gems[0].position.y, 3.0f, 1e-4f);
    EXPECT_NEAR(r->gems[0].position.z, 12.0391f, 1e-3f);
    // Reflectors: w = 0.75 x 3 + 0.25 x 8 = 4.25, half the ring radius at 30 degrees.
    EXPECT_NEAR(r->reflectors[0].raised.x, 3.0348f, 1e-3f);
    EXPECT_NEAR(r->reflectors[0].raised.y, 4.25f, 1e-4f);
    EXPECT_NEAR(r->reflectors[0].raised.z, 5.2564f, 1e-3f);
    EXPECT_NEAR(r->reflectors[1].lowered.x, -3.0348f, 1e-3f);
    EXPECT_NEAR(r->reflectors[1].lowered.y, 0.25f, 1e-4f);
    EXPECT_EQ(panelsAt(r), kDefaultPanels);
}

TEST_F(Mansion, PanelOccupiedTable) {
    CMansionPuzzleCircle* r = ring();
    struct Case {
        int slot, movingBefore, expected;
    } cases[] = {
        {0, 0, 1}, {3, 0, 0}, {6, 0, 0}, {7, 0, 1}, // held or empty
        {3, 1, 1}, {6, 1, 1},                       // the panel before is moving: taken
    };
    for (const Case& c : cases) {
        SMansionPanel& before = r->panels[(c.slot + 11) % 12];
        before.slideSpeed = c.movingBefore ? -1.0f : 0.0f;
        EXPECT_EQ(r->panelOccupied(c.slot), c.expected) << c.slot << " " << c.movingBefore;
        before.slideSpeed = 0.0f;
    }
    // Slot 0's previous slot is 11.
    r->panels[0].exists = 0;
    r->panels[11].slideSpeed = 1.0f;
    EXPECT_EQ(r->panelOccupied(0), 1);
    r->panels[11].slideSpeed = 0.0f;
    EXPECT_EQ(r->panelOccupied(0), 0);
}

TEST_F(Mansion, ShiftsSlideOverTwoSeconds) {
    CMansionPuzzleCircle* r = ring();
    // Left into the free slot 3: there at once, shown sliding back from 1 to 0.
    r->shiftPanelLeft(4);
    EXPECT_EQ(panelsAt(r), (kDefaultPanels & ~(1 << 4)) | (1 << 3));
    EXPECT_EQ(r->panels[3].slidePosition, 1.0f);
    EXPECT_EQ(r->panels[3].slideSpeed, -1.0f);
    for (int i = 0; i < 30; ++i)
        r->processPanel(3, kStep);
    EXPECT_NEAR(r->panels[3].slidePosition, 0.5f, 1e-4f);
    for (int i = 0; i < 31; ++i)
        r->processPanel(3, kStep);
    EXPECT_EQ(r->panels[3].slidePosition, 0.0f);
    EXPECT_EQ(r->panels[3].slideSpeed, 0.0f);
    // Right from 5 into the free 6: stays in 5 while sliding, moves over after 2 s, at rest.
    r->shiftPanelRight(5);
    EXPECT_EQ(r->panelOccupied(6), 1);
    for (int i = 0; i < 59; ++i)
        r->processPanel(5, kStep);
    EXPECT_TRUE(r->panels[5].exists);
    r->processPanel(5, 2 * kStep);
    EXPECT_FALSE(r->panels[5].exists);
    ASSERT_TRUE(r->panels[6].exists);
    EXPECT_EQ(r->panels[6].slidePosition, 0.0f);
    EXPECT_EQ(r->panels[6].slideSpeed, 0.0f);
    EXPECT_EQ(r->panels[6].b, 255); // the key went with it
}

using MansionDeath = Mansion;

TEST_F(MansionDeath, InconsistentMovesAreFatal) {
    CMansionPuzzleCircle* r = ring();
    EXPECT_EXIT(r->shiftPanelLeft(3), testing::ExitedWithCode(1), "shiftPanelLeft - fubared\\."); // no panel
    EXPECT_EXIT(r->shiftPanelLeft(1), testing::ExitedWithCode(1), "shiftPanelLeft - fubared\\."); // 0 taken
    EXPECT_EXIT(r->shiftPanelRight(0), testing::ExitedWithCode(1), "shiftPanelRight - fubared\\."); // 1 taken
    EXPECT_EXIT(
        {
            r->shiftPanelRight(2);
            r->shiftPanelRight(2); // already moving
        },
        testing::ExitedWithCode(1), "shiftPanelRight - fubared\\.");
    EXPECT_EXIT(r->panelOccupied(12), testing::ExitedWithCode(1), "panelOccupied - invalid index: 12");
    EXPECT_EXIT(r->panelOccupied(-1), testing::ExitedWithCode(1), "panelOccupied - invalid index: -1");
    EXPECT_EXIT(
        {
            r->panels[0].slideSpeed = 1.0f;
            for (int i = 0; i < 61; ++i)
                r->processPanel(0, kStep);
        },
        testing::ExitedWithCode(1), "processPanel - Panel collision!");
}

TEST_F(Mansion, ARedKeyLitRedMovesItsPanelWithinTwoSeconds) {
    CMansionPuzzleCircle* r = ring();
    // Slot 4 (red key; slot 3 free): full red light, which the red gem passes as (255, 0, 0).
    int frames = 0;
    while (r->panels[4].exists && frames < 90) {
        light(r, 4, 255, 0, 255);
        r->process(kStep);
        ++frames;
    }
    EXPECT_FALSE(r->panels[4].exists) << r->gems[4].charge[0];
    EXPECT_TRUE(r->panels[3].exists);
    EXPECT_LE(frames, 61);
    EXPECT_GE(frames, 59);
    // Slot 2 (red; slot 1 taken, 3 taken now): both neighbours taken, it stays.
    for (int i = 0; i < 90; ++i) {
        light(r, 2, 255, 0, 0);
        r->process(kStep);
    }
    EXPECT_TRUE(r->panels[2].exists);
    EXPECT_EQ(r->panels[2].slideSpeed, 0.0f);
    EXPECT_FLOAT_EQ(r->gems[2].charge[0], 255.0f);
}

TEST_F(Mansion, TooMuchOrTooLittleLightHoldsThePanel) {
    struct Case {
        int beams, red;
    } cases[] = {{2, 255}, {1, 128}, {1, 254}};
    for (const Case& c : cases) {
        CMansionPuzzleCircle* r = ring(false);
        if (heroCount == 0) addHero("Hero", {0, 0, 20});
        for (int i = 0; i < 120; ++i) {
            for (int k = 0; k < c.beams; ++k)
                light(r, 4, c.red, 0, 0);
            r->process(kStep);
        }
        EXPECT_TRUE(r->panels[4].exists) << c.beams << " x " << c.red;
        EXPECT_FLOAT_EQ(r->gems[4].charge[0], static_cast<float>(c.beams * c.red))
            << c.beams << " x " << c.red;
        forget(r);
    }
}

TEST_F(Mansion, OnlyLightNearAGemCounts) {
    CMansionPuzzleCircle* r = ring();
    light(r, 4, 255, 0, 0, 0); // not the light kind
    SLaserBeamParams far;
    far.rayParam = 2;
    far.localHit = r->gems[4].position + CVector(0.0f, 0.6f, 0.0f);
    r->getParticleResponse(&far);
    EXPECT_EQ(r->gems[4].chargeInput[0], 0.0f);
    // The shown colour filters: red light on a blue gem feeds nothing.
    light(r, 5, 255, 0, 0);
    EXPECT_EQ(r->gems[5].chargeInput[0], 0.0f);
    light(r, 5, 0, 0, 200);
    EXPECT_FLOAT_EQ(r->gems[5].chargeInput[2], 200.0f);
}

TEST_F(Mansion, ReflectorsRiseWithTheirSlotsOpen) {
    CMansionPuzzleCircle* r = ring();
    r->panels[1].exists = 0;
    for (int i = 0; i < 30; ++i)
        r->process(kStep);
    EXPECT_NEAR(r->reflectors[0].progress, 0.5f, 1e-4f);
    EXPECT_EQ(r->reflectors[1].progress, 0.0f);
    for (int i = 0; i < 40; ++i)
        r->process(kStep);
    EXPECT_EQ(r->reflectors[0].progress, 1.0f);
    EXPECT_EQ(r->reflectors[0].current, r->reflectors[0].raised);
    // A beam hitting near the raised reflector stops there; nothing feeds a gem.
    SLaserBeamParams beam;
    beam.rayParam = 2;
    beam.localHit = r->reflectors[0].current;
    beam.reflection = 0.5f;
    r->getParticleResponse(&beam);
    EXPECT_EQ(beam.reflection, 0.0f);
    EXPECT_EQ(beam.passThrough, 0.0f);
    // Closing lowers it again; reflector 1 mirrors reflector 0's heading.
    r->panels[1].exists = 1;
    for (int i = 0; i < 61; ++i)
        r->process(kStep);
    EXPECT_EQ(r->reflectors[0].progress, 0.0f);
    EXPECT_EQ(r->reflectors[1].angles.y, -r->reflectors[0].angles.y);
}

TEST_F(Mansion, NothingChangesWithoutAHeroWithinThirty) {
    CMansionPuzzleCircle* r = ring(false);
    addHero("Far", {0, 0, 30.5f});
    r->shiftPanelRight(2);
    r->panels[1].exists = 0;
    for (int i = 0; i < 60; ++i) {
        light(r, 4, 255, 0, 0);
        r->process(kStep);
    }
    EXPECT_EQ(r->panels[2].slidePosition, 0.0f);
    EXPECT_EQ(r->reflectors[0].progress, 0.0f);
    EXPECT_EQ(r->gems[4].charge[0], 0.0f);
    EXPECT_EQ(r->beamStrength[3], 0.0f);
}

TEST_F(Mansion, CustomRayMeetsTheNearestOfPanelsGemsAndReflectors) {
    CMansionPuzzleCircle* r = ring();
    CVector n;
    // Straight down onto gem 0's quad (y 3): from y 5 to y 1, half way.
    // Gem 3's slot is empty: nothing stands over its quad.
    const CVector g = r->gems[3].position;
    EXPECT_NEAR(r->customRayIntersect(g + CVector(0, 2, 0), CVector(0, -4, 0), &n), 0.5f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    // From the centre outward along +z at height 1: panel 0 stands at z 12.1391 - 0.25.
    const float t = r->customRayIntersect(CVector(0, 1, 0), CVector(0, 0, 20), &n);
    EXPECT_NEAR(t, (12.1391f - 0.25f) / 20.0f, 1e-4f);
    EXPECT_NEAR(n.z, -1.0f, 1e-4f);
    // Through the empty slot 3 (along +x): nothing below the gems' height.
    EXPECT_EQ(r->customRayIntersect(CVector(0, 1, 0), CVector(20, 0, 0), &n), 1.01f);
    // A lowered reflector is not there; a raised one is.
    const CVector up = r->reflectors[0].raised;
    EXPECT_EQ(r->customRayIntersect(up + CVector(-5, 1, 0), CVector(10, 0, 0), &n), 1.01f);
    r->reflectors[0].progress = 1.0f;
    r->placeReflector(0);
    EXPECT_NEAR(r->customRayIntersect(up + CVector(-5, 1, 0), CVector(10, 0, 0), &n), 0.5f, 0.02f);
}

TEST_F(Mansion, TheMirrorTurnsOnItsKeysAndByHand) {
    CMirrorHack* m = add<CMirrorHack>("Mirror", {0, 0, 0});
    m->setup();
    EXPECT_EQ(m->getLocalBox().max.y, 3.0f);
    struct Case {
        int key, slow;
        float turn; // of the heading over 1 s
    } cases[] = {{52, 0, 0.2094395f}, {51, 0, -0.2094395f}, {52, 1, 0.0418879f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        m->orient = CVector(0, 0, 0);
        if (c.key) gKeyState->pressKey(c.key);
        if (c.slow) gKeyState->pressKey(56);
        for (int i = 0; i < 30; ++i)
            m->process(kStep);
        if (c.key) gKeyState->releaseKey(c.key);
        if (c.slow) gKeyState->releaseKey(56);
        EXPECT_NEAR(m->orient.y, c.turn, 1e-4f) << c.key << " " << c.slow;
    }
    // Manual aim: one operator at a time, presses consumed before any turn.
    SManualAimInfo info;
    m->getManualAimInfo(&info);
    EXPECT_EQ(info.aimable, 1);
    EXPECT_EQ(info.seatZ, -1.0f);
    float limit;
    std::memcpy(&limit, &info.values[0], sizeof limit);
    EXPECT_FLOAT_EQ(limit, 6.2831853f);
    CBoxHero* a = addHero("A", {0, 0, 5});
    CBoxHero* b = addHero("B", {0, 0, 6});
    EXPECT_EQ(m->startManualAim(a), 1);
    EXPECT_EQ(m->startManualAim(b), 0);
    m->getManualAimInfo(&info);
    EXPECT_EQ(info.aimOperator, a);
    SPlayerControls controls;
    controls.fire = 1, controls.draw = 1;
    const CVector aim(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(m->updateManualAim(aim, &controls), 0);
    EXPECT_EQ(controls.fire, 0);
    EXPECT_EQ(controls.draw, 1);
    EXPECT_EQ(m->updateManualAim(aim, &controls), 0);
    EXPECT_EQ(controls.draw, 0);
    EXPECT_NE(m->orient.y, 1.0f);
    EXPECT_EQ(m->updateManualAim(aim, &controls), 1);
    EXPECT_FLOAT_EQ(m->orient.y, 1.0f);
    m->stopManualAim(b);
    EXPECT_EQ(m->aimOperator, a);
    // The operator freed: the mirror lets go.
    forget(a);
    EXPECT_EQ(m->aimOperator, nullptr);
    // Light in front of the plane stops; behind it, the base answer.
    SLaserBeamParams beam;
    beam.localHit = CVector(0, 1, 0.0f);
    beam.reflection = 1.0f;
    m->getParticleResponse(&beam);
    EXPECT_EQ(beam.reflection, 0.0f);
}

TEST(MansionBlock, EveryVersion) {
    for (int version = 1; version <= 3; ++version) {
        fixture::SMansionText w;
        w.version = version;
        w.gemPos[1] = 4.0f, w.emitterPos[2] = -2.0f, w.gemOrient[0] = 0.5f;
        for (int i = 0; i < 12; ++i)
            w.slots[i] = {i % 2, i * 10, 255 - i, 7};
        const std::string block = fixture::writeMansionBlock(w);
        CMansionPuzzleCircle read;
        setLoadedVersionsToCurrent();
        CMansionPuzzleCircle::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.gemPos, version >= 2 ? CVector(0, 4, 0) : CVector(0, 0, 0)) << version;
        EXPECT_EQ(read.emitterPos, version >= 2 ? CVector(0, 0, -2) : CVector(0, 0, 0)) << version;
        EXPECT_EQ(read.gemOrient.x, version >= 2 ? 0.5f : 0.0f) << version;
        // Version 3 carries the slots; before it the defaults stand.
        EXPECT_EQ(read.panels[3].exists, version >= 3 ? 1 : 0) << version;
        EXPECT_EQ(read.panels[4].r, version >= 3 ? 40 : 255) << version;
        EXPECT_EQ(read.panels[5].g, version >= 3 ? 250 : 0) << version;
        EXPECT_EQ(read.gems[4].shown[0], version >= 3 ? 40.0f : 255.0f) << version;
    }
    // Saved and read back at the current version.
    CMansionPuzzleCircle a;
    std::snprintf(a.name, sizeof a.name, "%s", "Ring");
    a.panels[3].exists = 1, a.panels[3].g = 99, a.gemPos = CVector(1, 2, 3);
    COutStreamMemory out;
    a.save(&out);
    CMansionPuzzleCircle b;
    CInStreamMemory in(out.bytes(), out.written());
    b.load(&in);
    EXPECT_EQ(b.panels[3].exists, 1);
    EXPECT_EQ(b.panels[3].g, 99);
    EXPECT_EQ(b.gemPos, CVector(1, 2, 3));
    const std::string mirror = fixture::writeMirrorHackBlock("M", 1, 2, 3, 0.5f);
    CMirrorHack m;
    CInStreamMemory min(mirror.data(), static_cast<int>(mirror.size()));
    m.load(&min);
    EXPECT_EQ(m.position, CVector(1, 2, 3));
}
