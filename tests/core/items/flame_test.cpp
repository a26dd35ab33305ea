// Flames: the frame by phase, the flickering light, the two events, the reach that sets characters
// alight, the enemy round robin, the torch-sound owners and their one loop, the sprite and glow as the
// renderer gets them, and the saved block at every version.
#include "core/actor/property_io.h"
#include "core/base/crt_rand.h"
#include "core/items/flame.h"
#include "core/light/mirror.h"
#include "support/stream/stream.h"
#include "tests/core/items/fire_props_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using CHeardFlame = CHeardProp<CFlame>;

// Fixture for the flames in the fire props' world. Tests set a flame's public fields by hand, run
// one step of it and read the outcome from the draw recorder, the sound recorder, the ignition
// list or the particle pools.
class Flames : public FirePropsWorld {
  protected:
    // Adds a torch and sets it up. The kind is stored before setup so that setup already sees it.
    // Fields a test changes afterwards, such as flameSize or phase, take effect at the next
    // process or render call. The default place, one unit down and ten ahead, is in view of the
    // level camera.
    CHeardFlame* flame(const CVector& at = {0, -1, 10}, int kind = 0) {
        CHeardFlame* f = add<CHeardFlame>("Torch", at);
        f->whichFlame = kind;
        f->setup();
        return f;
    }
};

// The text an actor writes of itself, used to compare two actors by all that they save. The length
// comes from written(), so the buffer needs no terminating zero.
std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// The whole part of the phase picks one of eight frames, and the file number is twice that plus
// one: phase 1.5 gives frame 1, F0300. Time adds 16 phases a second, so 7.5 after 0.25 s becomes
// 11.5, less 8 is 3.5, which is frame 3, F0700.
TEST_F(Flames, FrameFollowsThePhaseAtSixteenASecondAndWraps) {
    CHeardFlame* f = flame();
    f->mirrored = 0;
    struct Case {
        float phase, dt;
        const char* texture;
    } cases[] = {
        {0.0f, 0.0f, "F0100.RAW"},  {1.5f, 0.0f, "F0300.RAW"},
        {7.99f, 0.0f, "F1500.RAW"}, {0.9f, 1.0f / 16, "F0300.RAW"}, // one frame on
        {7.5f, 0.25f, "F0700.RAW"},                                 // 11.5 wraps to 3.5
    };
    for (const Case& c : cases) {
        f->phase = c.phase;
        f->process(c.dt);
        // Cleared after process and before the render, so that draws[0] belongs to this case.
        draw.draws.clear();
        EXPECT_EQ(f->renderSecondPass(), 1);
        ASSERT_EQ(draw.draws.size(), 1u) << c.phase;
        EXPECT_EQ(draw.draws[0].texture, c.texture) << c.phase << " " << c.dt;
        EXPECT_LT(f->phase, 8.0f);
    }
    // Every frame of every kind was selected at set-up, the glow apart.
    EXPECT_EQ(draw.textures.size(), 5u * 8u + 5u);
    // The frames are selected kind by kind, eight to a kind, so frame n of kind k stands at 8k +
    // n: index 8 opens kind 1 and index 39 is the last frame of kind 4.
    EXPECT_EQ(draw.textures.front(), "F0100.RAW");
    EXPECT_EQ(draw.textures[8], "CAN0100.RAW");
    EXPECT_EQ(draw.textures[39], "BF1500.RAW");
}

// The intensity is limited to 0..1 and scaled by 65535 with the fraction cut off, so 0.5 gives
// 32767 and 0.25 gives 16383; a NaN ends as 0. In these cases the byte is that value divided by
// 1024: 32767 gives 31, 65535 gives 63.
TEST_F(Flames, LightStandsHalfUpFlickersWithinItsRandomnessAndStaysInRange) {
    CHeardFlame* f = flame({2, 0, 10});
    f->flameSize = CVector(1, 3, 1);
    f->globeScalar = 0.5f;
    struct Case {
        float intensity, randomness;
        int32_t value;
        int byte;
    } cases[] = {
        {0.5f, 0.0f, 32767, 31}, {1.0f, 0.0f, 65535, 63}, {3.0f, 0.0f, 65535, 63},
        {-0.5f, 0.0f, 0, 0},     {NAN, 0.0f, 0, 0},       {0.25f, 0.0f, 16383, 15},
    };
    for (const Case& c : cases) {
        f->intensity = c.intensity;
        f->randomness = c.randomness;
        // No time passes, and process still recomputes the light from the fields, which is what
        // lets the table change them between calls.
        f->process(0.0f);
        EXPECT_EQ(f->light.intensity, c.value) << c.intensity;
        EXPECT_EQ(f->light.intensityByte, c.byte) << c.intensity;
    }
    // The foot is at y 0 and the flame is 3 high, so the light stands at 1.5. Its radius is 3 x
    // 0.5 x 2 = 3.
    EXPECT_EQ(f->light.position, CVector(2, 1.5f, 10));
    EXPECT_FLOAT_EQ(f->light.radius, 3.0f); // height x scalar x 2
    EXPECT_EQ(f->light.kind, 2);
    // From a fixed seed: every value within +-randomness of the base, not all the same.
    crtSrand(5);
    f->intensity = 0.5f;
    f->randomness = 0.05f;
    int32_t low = 65535, high = 0;
    for (int i = 0; i < 50; ++i) {
        f->process(0.0f);
        low = std::min(low, f->light.intensity), high = std::max(high, f->light.intensity);
    }
    // With a base of 0.5 and a randomness of 0.05 the value runs from about 29490 to 36044. The
    // extra 1 on each side allows for rounding, and the spread of more than 1000 proves that the
    // light does flicker.
    EXPECT_GE(low, static_cast<int32_t>(0.45f * 65535) - 1);
    EXPECT_LE(high, static_cast<int32_t>(0.55f * 65535) + 1);
    EXPECT_GT(high - low, 1000);
}

// With both conditions in one frame lighting is handled before putting out: a torch of kind 0
// throws its ten sparks, then its smoke, and ends out. Kind 1 smokes but throws no sparks, and
// kind 3 does neither; lit, kind 3 changes its state yet draws no sprite.
TEST_F(Flames, EventsLightAndPutOutWithSparksAndSmokeByKind) {
    struct Case {
        int kind;
        bool lit, doused; // which conditions hold in the frame
        int startState;
        int sparks, smoke, endState, sprites;
    } cases[] = {
        {0, true, false, 0, 10, 0, 1, 1}, {0, false, true, 1, 0, 1, 0, 0}, {0, true, true, 0, 10, 1, 0, 0},
        {1, true, true, 0, 0, 1, 0, 0},   {1, true, false, 0, 0, 0, 1, 1}, {2, true, false, 0, 10, 0, 1, 1},
        {3, true, true, 0, 0, 0, 0, 0},   {3, true, false, 0, 0, 0, 1, 0}, {4, false, true, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Conditions raised for the previous case must not hold in this one.
        gEventList.clear();
        CHeardFlame* f = flame({0, -1, 10}, c.kind);
        std::strcpy(f->onEvent, "lite");
        std::strcpy(f->offEvent, "douse");
        f->flameState = c.startState;
        if (c.lit) gEventList.runScript("lite");
        if (c.doused) gEventList.runScript("douse");
        // The list is processed before the flame, so that the flame finds the conditions holding
        // in this same frame.
        gEventList.process();
        // The pools' positions before the step; the difference afterwards counts what this one
        // process call threw.
        const int sparks = gSparkPool.next, smoke = gSmokePool.next;
        f->process(1.0f / 30.0f);
        EXPECT_EQ(gSparkPool.next - sparks, c.sparks) << c.kind << c.lit << c.doused;
        EXPECT_EQ(gSmokePool.next - smoke, c.smoke) << c.kind << c.lit << c.doused;
        EXPECT_EQ(f->flameState, c.endState) << c.kind << c.lit << c.doused;
        draw.draws.clear();
        f->renderSecondPass();
        int sprites = 0;
        // Only alphaPoly draws are sprites. A candle's glow comes as a texturedPoly and would
        // otherwise be counted as a second one.
        for (const SPropDraw& d : draw.draws)
            sprites += d.call == "alphaPoly";
        EXPECT_EQ(sprites, c.sprites) << c.kind << c.lit << c.doused;
        drop(f);
    }
    // No events: burns for ever, or stays out.
    CHeardFlame* f = flame();
    f->flameState = 0;
    for (int i = 0; i < 5; ++i)
        f->process(0.1f);
    EXPECT_EQ(f->flameState, 0);
}

// The reach along x and z is half the size cut to a whole number, plus the hero's radius. Size 1
// gives 0 + 2, so 1.9 burns and 2.1 does not; size 4 gives 2 + 2. The axes are tested separately:
// (3.9, 3.9) burns although it is about 5.5 away. For this flame of height 2 the hero's height
// must lie above -0.5 and below 6.
TEST_F(Flames, ReachTakesTheWholeUnitsOfTheSizeBeforeTheRadius) {
    // The box hero: radius 2, its cylinder top 6 above its feet.
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CHeardFlame* f = flame({0, 0, 0});
    f->burnHero = 1;
    struct Case {
        CVector size, heroAt;
        bool burns;
    } cases[] = {
        {{1, 2, 1}, {1.9f, 0, 0}, true},    {{1, 2, 1}, {2.1f, 0, 0}, false},
        {{1, 2, 1}, {0, 0, -1.9f}, true},   {{1.9f, 2, 1.9f}, {2.1f, 0, 0}, false}, // 0.95 truncates to 0
        {{4, 2, 4}, {3.9f, 0, 3.9f}, true}, {{4, 2, 4}, {4.1f, 0, 0}, false},
        {{1, 2, 1}, {0, -0.5f, 0}, false},  {{1, 2, 1}, {0, -0.4f, 0}, true},
        {{1, 2, 1}, {0, 5.9f, 0}, true},    {{1, 2, 1}, {0, 6.0f, 0}, false},
    };
    for (const Case& c : cases) {
        gIgnitions.clear();
        f->flameSize = c.size;
        hero->position = c.heroAt;
        f->process(0.0f);
        ASSERT_EQ(gIgnitions.size(), c.burns ? 1u : 0u) << c.heroAt.x << " " << c.heroAt.y << " " << c.size.x;
        if (c.burns) {
            EXPECT_EQ(gIgnitions[0].character, hero);
            // The point is the flame's own place, which stays put while the hero moves from case
            // to case. The force is 1 for the hero; the enemies' test expects 0.
            EXPECT_EQ(gIgnitions[0].point, CVector(0, 0, 0));
            EXPECT_EQ(gIgnitions[0].force, 1);
        }
    }
    // No local hero (the title, tests): nothing.
    heroes[0] = nullptr;
    gIgnitions.clear();
    // The hero stands right on the flame, so the empty slot alone keeps it from burning.
    hero->position = CVector(0, 0, 0);
    f->process(0.0f);
    EXPECT_TRUE(gIgnitions.empty());
}

// Each process call tests the enemy at enemyIndex and moves the index on, hit or miss. Four frames
// therefore test a, b, c and a again; b is out of reach, which leaves a, c, a and an index of 1.
TEST_F(Flames, EnemiesAreTestedOneAFrameRoundTheShrinkingList) {
    CBoxHero* a = add<CBoxHero>("A", {0, 0, 0});
    CBoxHero* b = add<CBoxHero>("B", {50, 0, 0}); // out of reach
    CBoxHero* c = add<CBoxHero>("C", {0, 0, 1});
    for (CVantorActor* e :
         {static_cast<CVantorActor*>(a), static_cast<CVantorActor*>(b), static_cast<CVantorActor*>(c)})
        gSet->enemies.actors[gSet->enemies.count++] = e;
    CHeardFlame* f = flame({0, 0, 0});
    f->burnEnemy = 1;
    std::vector<CVantorActor*> burnt;
    for (int i = 0; i < 4; ++i) {
        gIgnitions.clear();
        f->process(0.0f);
        for (const SIgnition& s : gIgnitions) {
            burnt.push_back(s.character);
            EXPECT_EQ(s.force, 0);
        }
    }
    EXPECT_EQ(burnt, (std::vector<CVantorActor*>{a, c, a}));
    EXPECT_EQ(f->enemyIndex, 1);
    // The list shrinks under the index: back to the first.
    f->enemyIndex = 2;
    // Index 2 is now past the end of a list of one, so the step must start over at 0 before it
    // reads an actor; it then burns a and leaves the index at 1.
    gSet->enemies.count = 1;
    gIgnitions.clear();
    f->process(0.0f);
    ASSERT_EQ(gIgnitions.size(), 1u);
    EXPECT_EQ(gIgnitions[0].character, a);
    EXPECT_EQ(f->enemyIndex, 1);
    // An empty list must be noticed before anything is read from it, since the old pointers still
    // lie in the array.
    gSet->enemies.count = 0;
    gIgnitions.clear();
    f->process(0.0f);
    EXPECT_TRUE(gIgnitions.empty());
    // A negative index also starts over at 0 and is 1 after the step.
    f->enemyIndex = -3;
    gSet->enemies.count = 2;
    f->process(0.0f);
    EXPECT_EQ(f->enemyIndex, 1);
}

// Ownership is settled in the background pass, flame by flame, so the order of the calls matters:
// a claims first, b is 3 from a and gets nothing, c is 6 from a and claims its own. The loop
// itself is started and killed in process, or ended with the flame.
TEST_F(Flames, FirstTorchInListOrderWithinFiveUnitsOwnsTheOneLoop) {
    CHeardFlame* a = flame({0, -1, 10});
    CHeardFlame* b = flame({3, -1, 10});    // 3 from a
    CHeardFlame* c = flame({0, -1, 16});    // 6 from a, 6.7 from b
    CHeardFlame* d = flame({1, -1, 11}, 1); // a candle never owns
    for (CFlame* f : {a, b, c, d})
        f->renderToBackground(1);
    EXPECT_EQ(a->torchSoundOwner, 1);
    EXPECT_EQ(b->torchSoundOwner, 0);
    EXPECT_EQ(c->torchSoundOwner, 1);
    EXPECT_EQ(d->torchSoundOwner, 0);
    EXPECT_EQ(a->recomputeVisibility, 0);

    // The owner starts one loop at a random point of the sample and keeps it while it plays.
    for (int i = 0; i < 3; ++i)
        a->process(1.0f / 30.0f);
    ASSERT_EQ(recorder.sounds.size(), 1u);
    EXPECT_EQ(recorder.sounds[0].string.rfind("torch.wav * ", 0), 0u) << recorder.sounds[0].string;
    // The prefix "torch.wav * " is 12 characters long, so the pitch factor begins at position 12.
    const float pitch = std::stof(recorder.sounds[0].string.substr(12));
    EXPECT_GE(pitch, 0.95f);
    EXPECT_LE(pitch, 1.05f);
    const SfxHandle loop = a->sfxHandle;
    EXPECT_NE(loop, 0);
    b->process(1.0f / 30.0f); // not an owner, holds nothing
    EXPECT_EQ(recorder.sounds.size(), 1u);

    // Out: the loop plays on until the next background pass takes the ownership away.
    a->flameState = 0;
    a->process(1.0f / 30.0f);
    EXPECT_EQ(recorder.sounds.size(), 1u);
    a->renderToBackground(0);
    EXPECT_EQ(a->torchSoundOwner, 0);
    // Relit, but no background pass has run since, so the torch is still no owner. The next
    // process kills the loop because of that, not because of the flame's state.
    a->flameState = 1;
    a->process(1.0f / 30.0f);
    ASSERT_EQ(recorder.sounds.size(), 2u);
    EXPECT_EQ(recorder.sounds[1].what, "kill");
    EXPECT_EQ(recorder.sounds[1].handle, loop);
    EXPECT_EQ(a->sfxHandle, 0);

    // A deleted owner stops its loop.
    c->process(1.0f / 30.0f);
    // The recorder keeps starts and kills in one list: a's start, a's kill, and now c's start as
    // the third entry. The handle is copied before the drop because c is gone afterwards.
    ASSERT_EQ(recorder.sounds.size(), 3u);
    const SfxHandle second = c->sfxHandle;
    drop(c);
    ASSERT_EQ(recorder.sounds.size(), 4u);
    EXPECT_EQ(recorder.sounds[3].what, "kill");
    EXPECT_EQ(recorder.sounds[3].handle, second);
}

// A half turn is 0x8000, so 0x2000 is 45 degrees. Up to and including that pitch, up or down, one
// quad is drawn; beyond it three, each at half the alpha: 0xFFFF becomes 0x7FFF and 0x3FFF becomes
// 0x1FFF. Mirroring swaps the left and right texture columns.
TEST_F(Flames, SpriteQuadsByPitchMirrorAlphaAndAdditiveBlend) {
    struct Case {
        int kind, pitch, mirrored;
        size_t quads;
        int32_t alpha; // no fog here
    } cases[] = {
        {0, 0, 0, 1, 0xFFFF},       {0, 0x2000, 0, 1, 0xFFFF}, {0, 0x2001, 0, 3, 0x7FFF},
        {0, -0x2400, 1, 3, 0x7FFF}, {1, 0, 0, 1, 0x7FFF},      {4, 0, 1, 1, 0x3FFF},
        {4, -0x2200, 0, 3, 0x1FFF}, {2, 0, 0, 1, 0xFFFF},
    };
    for (const Case& c : cases) {
        CHeardFlame* f = flame({0, -1, 10}, c.kind);
        // Set after setup so that the case decides which way round the sprite is.
        f->mirrored = c.mirrored;
        f->phase = 0.0f;
        cameraAngles(c.pitch, 0);
        draw.draws.clear();
        draw.additiveCalls.clear();
        EXPECT_EQ(f->renderSecondPass(), 1);
        size_t quads = 0;
        for (const SPropDraw& d : draw.draws) {
            if (d.call != "alphaPoly") continue;
            ++quads;
            EXPECT_EQ(d.additive, 1);
            ASSERT_EQ(d.vertices.size(), 4u);
            const int32_t left = (c.mirrored ? 248 : 8) << 16, right = (c.mirrored ? 8 : 248) << 16;
            EXPECT_EQ(d.vertices[0].u, left);
            EXPECT_EQ(d.vertices[1].u, left);
            EXPECT_EQ(d.vertices[2].u, right);
            EXPECT_EQ(d.vertices[0].v, 248 << 16);
            EXPECT_EQ(d.vertices[1].v, 8 << 16);
            for (const SPropVertex& v : d.vertices)
                EXPECT_EQ(v.alpha, c.alpha) << c.kind << " " << c.pitch;
        }
        EXPECT_EQ(quads, c.quads) << c.kind << " " << c.pitch;
        ASSERT_GE(draw.additiveCalls.size(), 2u);
        // The additive blend must be off again at the end, or whatever is drawn next would be
        // blended the same way.
        EXPECT_EQ(draw.additiveCalls.back(), 0);
        drop(f);
    }
    // Back to a level view; the last case left the camera pitched, and the measurements below need
    // the single upright quad.
    cameraAngles(0, 0);
    // Facing the camera: with the camera along +z the quad's corners lie at one depth, its base on the
    // flame's foot; its width follows the flame's (camera space is scaled for the window's aspect).
    std::vector<int32_t> widths;
    for (float width : {1.0f, 2.0f}) {
        CHeardFlame* f = flame({0, -1, 10});
        f->flameSize = CVector(width, 3, width);
        draw.draws.clear();
        f->renderSecondPass();
        ASSERT_EQ(draw.draws.size(), 1u);
        const auto& v = draw.draws[0].vertices;
        EXPECT_EQ(v[0].z, v[2].z);
        // Camera space has 8 fraction bits, so ten units away is 2560. Corners 0 and 3 are the
        // base and 1 and 2 the top, which makes the distance from 0 to 3 the width.
        EXPECT_NEAR(v[0].z, 10 * 256, 2);
        EXPECT_EQ(v[0].y, v[3].y);
        EXPECT_EQ(v[1].y, v[2].y);
        widths.push_back(std::abs(v[0].x - v[3].x));
        drop(f);
    }
    EXPECT_NEAR(widths[1], 2 * widths[0], 2);
}

TEST_F(Flames, CandleGlowFacesTheCameraAndIsPulledOneUnitNearer) {
    CHeardFlame* f = flame({0, -1, 10}, 1);
    f->flameSize = CVector(1, 1, 1);
    draw.draws.clear();
    draw.additiveCalls.clear();
    crtSrand(3);
    f->renderSecondPass();
    ASSERT_EQ(draw.draws.size(), 2u);
    const SPropDraw& glow = draw.draws[1];
    EXPECT_EQ(glow.call, "texturedPoly");
    EXPECT_EQ(glow.mode, 0x163);
    EXPECT_EQ(glow.texture, "GLOW1.RAW");
    EXPECT_EQ(glow.additive, 1);
    // The sprite and the glow each switch the additive blend on and off for themselves.
    EXPECT_EQ(draw.additiveCalls, (std::vector<int>{1, 0, 1, 0}));
    ASSERT_EQ(glow.vertices.size(), 4u);
    // Centre half a height up (y -0.5), 10 away; the half side 0.98..1.02 x 2; one unit nearer each
    // corner stands at depth 9 with x and y scaled by 9/10.
    for (const SPropVertex& v : glow.vertices) {
        EXPECT_NEAR(v.z, 9 * 256, 2);
        EXPECT_EQ(v.alpha, 0x4000);
        // The centre at y -0.5 is scaled by 9/10 as well, hence the 0.45. A corner then lies
        // between 1.764 and 1.836 from the centre on both axes, which shows a square.
        const float x = std::fabs(v.x / 256.0f), y = std::fabs(v.y / 256.0f + 0.45f);
        EXPECT_GE(x, 0.98f * 2 * 0.9f - 0.02f);
        EXPECT_LE(x, 1.02f * 2 * 0.9f + 0.02f);
        EXPECT_NEAR(x, y, 0.02f);
    }
    EXPECT_EQ(glow.vertices[0].u, 8 << 16);
    EXPECT_EQ(glow.vertices[1].u, 248 << 16);
    EXPECT_EQ(glow.vertices[2].v, 8 << 16);
}

// A flame that is out and a shadow pass each make the second pass return 0 without drawing.
// Without a background pass the second pass works out the visibility itself; after one it relies
// on the stored answer.
TEST_F(Flames, OutShadowAndBackgroundDecideWhatIsDrawn) {
    CHeardFlame* f = flame({0, -1, 10});
    f->flameState = 0;
    EXPECT_EQ(f->renderSecondPass(), 0);
    f->flameState = 1;
    gRenderer->setShadowMode(1);
    EXPECT_EQ(f->renderSecondPass(), 0);
    // Put back before the visibility checks, which would otherwise get their 0 from the shadow
    // mode.
    gRenderer->setShadowMode(0);
    EXPECT_TRUE(draw.draws.empty());
    // Behind the camera: not visible, nothing drawn; after a background pass its answer is kept.
    f->position = CVector(0, -1, -10);
    EXPECT_EQ(f->renderSecondPass(), 0);
    f->renderToBackground(1);
    f->position = CVector(0, -1, 10);
    // In front of the camera again, but the background pass stored "not visible" and that still
    // holds.
    EXPECT_EQ(f->renderSecondPass(), 0);
    f->resetVisibility();
    EXPECT_EQ(f->visible, 0);
    EXPECT_TRUE(draw.draws.empty());
    EXPECT_EQ(f->getCollisionInfo(nullptr), eCollisionNone);
    const CBoundingBox3D box = f->getLocalBox();
    // The default flame is 1 x 2 x 1 with its foot at the origin; the box adds 0.1 below and
    // above.
    EXPECT_EQ(box.min, CVector(-0.5f, -0.1f, -0.5f));
    EXPECT_EQ(box.max, CVector(0.5f, 2.1f, 0.5f));
}

// While mirrorView is set, a background pass may switch a flame's visibility and sound ownership
// on but not off. Otherwise a mirror looking the other way would put out torches the main view
// shows.
TEST_F(Flames, AMirrorThatDoesNotShowATorchLeavesItLitAndLooping) {
    CHeardFlame* seen = flame({0, -1, 10});
    CHeardFlame* behind = flame({0, -1, -20});
    for (CFlame* f : {seen, behind})
        f->renderToBackground(1);
    ASSERT_EQ(seen->visible, 1);
    ASSERT_EQ(seen->torchSoundOwner, 1);
    ASSERT_EQ(behind->visible, 0);
    // The same pass through a mirror looking back: it shows the torch behind, not the one in front.
    SMirror mirror;
    gSet->mirrorView = &mirror;
    cameraAngles(0, 0x8000); // half a turn
    for (CFlame* f : {seen, behind})
        f->renderToBackground(1);
    // Cleared before the normal pass below, and because it points at a local object.
    gSet->mirrorView = nullptr;
    cameraAngles(0, 0);
    EXPECT_EQ(seen->visible, 1);
    EXPECT_EQ(seen->torchSoundOwner, 1);
    EXPECT_EQ(behind->visible, 1);
    EXPECT_EQ(behind->torchSoundOwner, 1); // 30 away from the other owner
    EXPECT_EQ(seen->renderSecondPass(), 1);
    // The next pass of the view itself decides anew.
    for (CFlame* f : {seen, behind})
        f->renderToBackground(1);
    EXPECT_EQ(behind->visible, 0);
    EXPECT_EQ(behind->torchSoundOwner, 0);
}

// Fields came in step by step: kind and globe scalar with version 2, the on event with 3, the off
// event with 4, the state with 5, the intensity with 6 and burnHero with 7. Below its version a
// field must keep its default, for example state 1 and intensity 0.5, even though the writer was
// given other values.
TEST_F(Flames, BlockAtEveryVersionAndTheSharedDescription) {
    CFlame f;
    std::strcpy(f.name, "Torch");
    std::strcpy(f.onEvent, "lite");
    std::strcpy(f.offEvent, "douse");
    f.whichFlame = 2;
    f.burnEnemy = 1;
    const std::string text = saveText(f);
    EXPECT_NE(text.find("\"lite\"    // onEvent\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"douse\"    // onEvent\n"), std::string::npos) << text;
    CFlame copy;
    {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        copy.load(&in);
    }
    EXPECT_EQ(saveText(copy), text);
    EXPECT_STREQ(copy.offEvent, "douse");

    for (int version = 1; version <= 7; ++version) {
        SFlameText w;
        w.version = version;
        w.size = CVector(3, 4, 5);
        w.whichFlame = 4;
        w.globeScalar = 0.0f;
        w.onEvent = "on1";
        w.offEvent = "off1";
        w.flameState = 0;
        w.intensity = 0.9f;
        w.burnHero = 1;
        // A second block follows, so a load that read too far would take values from it rather
        // than meet the end of the data.
        const std::string block = writeFlameBlock(w) + writeFlameBlock(SFlameText{});
        CFlame read;
        setLoadedVersionsToCurrent();
        // The version is static and shared by all flames, so it is set just for this load and put
        // back afterwards; the reload below reads text saved in the current form.
        CFlame::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.flameSize, CVector(3, 4, 5));
        EXPECT_EQ(read.whichFlame, version >= 2 ? 4 : 0) << version;
        EXPECT_EQ(read.globeScalar, version >= 2 ? 0.0f : 1.0f);
        EXPECT_STREQ(read.onEvent, version >= 3 ? "on1" : "");
        EXPECT_STREQ(read.offEvent, version >= 4 ? "off1" : "");
        EXPECT_EQ(read.flameState, version >= 5 ? 0 : 1);
        EXPECT_EQ(read.intensity, version >= 6 ? 0.9f : 0.5f);
        EXPECT_EQ(read.randomness, 0.05f);
        EXPECT_EQ(read.burnHero, version >= 7 ? 1 : 0);
        EXPECT_EQ(read.mirrored, 0);
        // Load, save, reload gives the same text.
        const std::string saved = saveText(read);
        CFlame again;
        CInStreamMemory in2(saved.data(), static_cast<int>(saved.size()));
        again.load(&in2);
        EXPECT_EQ(saveText(again), saved) << version;
    }
}

} // namespace
