// Effect emitters: the emission of every type, the timing (period, periodic, limited), the events, the
// ambient sound's range and language filter, the sound restart rules, the laser, the rock throw and the
// saved block at every version.
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/fire/fire_world.h"
#include "core/items/emitter.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"
#include "tests/core/items/traps_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/trap_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using CRecordingEmitter = CSoundRecording<CEmitter>;

// Tests read what an emitter did from `effects`, the log of recorded calls: `kinds()` gives their
// names in order, `count()` how many there are of one name, and `args` the numbers passed. The log
// keeps growing until `clear()`, so a test that counts must clear it first or compare with an
// earlier count, as `run` does.
class Emitters : public TrapsWorld {
  protected:
    // Returns the emitter before `setup()`, so that a test can fill in its fields first and then
    // call `setup()` itself. The default place {1, 2, 3} is where the expected positions in the
    // type table come from.
    CRecordingEmitter* emitter(int type, const CVector& at = {1, 2, 3}) {
        CRecordingEmitter* e = add<CRecordingEmitter>("E", at);
        e->emitterType = type;
        return e;
    }
    // Frames of dt until `seconds` have gone, counting the frames that emitted a spark.
    int run(CEmitter* e, float seconds, float dt = 0.025f) {
        int emitted = 0;
        // Stopping half a step early keeps rounding in the summed t from adding a frame: 1 s in
        // steps of 0.1 ends at ten frames whether the sum comes out just below or just above 1.
        for (float t = 0; t < seconds - dt / 2; t += dt) {
            const int before = effects.count("spark");
            frame({e}, dt);
            // Counts frames, not sparks, so two sparks in one frame would count once. Only "spark"
            // is looked at: for a type that makes none the result is 0, and such callers use `run`
            // just to let time pass.
            emitted += effects.count("spark") > before;
        }
        return emitted;
    }
};

// The last ignition and the number of calls. Setting a hero alight goes through the `gFireWorld`
// hook and not through `effects`, so it needs a record of its own, reset before each use.
struct SIgnite {
    int calls = 0;
    CVector localPoint{0, 0, 0};
    float strength = 0;
    int forced = 0;
};
SIgnite gIgnite;

// A plain function with nowhere to keep state, hence the global record. The actor and the two ints
// are ignored.
void recordIgnite(CVantorActor*, const CVector& p, int, int, float strength, int forced) {
    ++gIgnite.calls;
    gIgnite.localPoint = p;
    gIgnite.strength = strength;
    gIgnite.forced = forced;
}

} // namespace

// One row for each type: `kinds` is the exact list of effects, in order, that a single emission
// makes, and `check` looks at their arguments.
TEST_F(Emitters, EachTypeMakesItsEmission) {
    CBoxHero* hero = addHero("Hero", {1, 2, 4.5f}); // 1.5 from the emitter: near enough to burn
    // The hook table is global and is put back on the last line. A failed ASSERT returns at once
    // and would skip that, so this test uses only EXPECT checks.
    SFireWorldServices savedWorld = gFireWorld;
    gFireWorld.igniteCharacterAtPoint = recordIgnite;
    gIgnite = SIgnite{};
    using Check = std::function<void(const std::vector<STrapEffectCall>&)>;
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-4; };
    struct Case {
        int type;
        const char* kinds;
        Check check;
    } cases[] = {
        {0, "spark light",
         [&](const auto& c) {
             EXPECT_EQ(c[0].args, (std::vector<double>{1, 2, 3, 0x4000, 0x10000, 0, 0xFFFF}));
             // The light: at the emitter, radius 10, byte = intensity / 1024, kind 0.
             EXPECT_EQ(std::vector<double>(c[1].args.begin(), c[1].args.begin() + 4),
                       (std::vector<double>{1, 2, 3, 10}));
             EXPECT_LE(c[1].args[4], 0x7FFF);
             // With the intensity capped at 0x7FFF the result is at most 31 (32767 / 1024 = 31.99,
             // rounded down).
             EXPECT_EQ(c[1].args[5], std::floor(c[1].args[4] / 1024));
             EXPECT_EQ(c[1].args[6], 0);
         }},
        {1, "smoke smoke smoke smoke",
         [&](const auto& c) {
             for (const auto& s : c) { // within half the width (2) and depth (6), rising at the height
                 // The emitter is the centre of the area on x and z: 1 +- 2 / 2 gives 0 .. 2, and
                 // 3 +- 6 / 2 gives 0 .. 6.
                 EXPECT_GE(s.args[0], 0.0);
                 EXPECT_LE(s.args[0], 2.0);
                 EXPECT_EQ(s.args[1], 2.0);
                 EXPECT_GE(s.args[2], 0.0);
                 EXPECT_LE(s.args[2], 6.0);
                 EXPECT_EQ(std::vector<double>(s.args.begin() + 3, s.args.end()),
                           (std::vector<double>{1, 0, 4, 0, 0xFFFF}));
             }
             // The puffs must draw separate places; one draw shared by all four would still pass
             // the range checks above.
             EXPECT_NE(c[0].args[0], c[1].args[0]);
         }},
        {2, "", nullptr},
        {3, "", nullptr},
        {4, "rock",
         [&](const auto& c) {
             const double vx = c[0].args[3], vy = c[0].args[4], vz = c[0].args[5];
             EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 20.0, 1e-4);
             EXPECT_GE(vy, 20.0 * std::sin(M_PI / 4) - 1e-4); // at least 45 degrees up
             EXPECT_EQ(c[0].model, "stalrock.kfm");
         }},
        {5, "gunFlames",
         [&](const auto& c) {
             // x is spread about the emitter, 1 +- 1, but y runs upward from it: 2 to 2 + 4 for
             // the height of 4.
             EXPECT_GE(c[0].args[0], 0.0);
             EXPECT_LE(c[0].args[0], 2.0);
             EXPECT_GE(c[0].args[1], 2.0);
             EXPECT_LE(c[0].args[1], 6.0);
             EXPECT_EQ(std::vector<double>(c[0].args.begin() + 3, c[0].args.end()),
                       (std::vector<double>{0, 0.5, 0, 2, 1}));
             EXPECT_EQ(gIgnite.calls, 1);
             // The hero stands at z 4.5 and the emitter at z 3, so seen from him it is at 3 - 4.5
             // = -1.5.
             EXPECT_TRUE(near(gIgnite.localPoint.z, -1.5)); // the emitter in the hero's space
             EXPECT_EQ(gIgnite.strength, 1.0f);
             EXPECT_EQ(gIgnite.forced, 1);
         }},
        {6, "popcorn popcorn popcorn popcorn",
         [&](const auto& c) {
             EXPECT_EQ(c[3].args, (std::vector<double>{1, 2, 3}));
         }},
        {7, "bolt light",
         [&](const auto& c) {
             EXPECT_EQ(c[0].args, (std::vector<double>{1, 2, 3, 4, 0, 1}));
             // The light half the height up, as wide as the emitter is high.
             EXPECT_EQ(std::vector<double>(c[1].args.begin(), c[1].args.begin() + 4),
                       (std::vector<double>{1, 4, 3, 4}));
         }},
        {8, "spark",
         [&](const auto& c) {
             // The same spark as type 0 except for the sixth argument, 1 instead of 0, and with no
             // light beside it.
             EXPECT_EQ(c[0].args, (std::vector<double>{1, 2, 3, 0x4000, 0x10000, 1, 0xFFFF}));
         }},
        {9, "boltFrom",
         [&](const auto& c) {
             // To the middle of the hero's box (0.9 above his feet), width 0.5, end factor 4, no shake.
             EXPECT_EQ(c[0].args, (std::vector<double>{1, 2, 3, 1, 2.9f, 4.5, 0, 0.5, 4}));
         }},
        {10, "", nullptr},
        {11, "leaf",
         [&](const auto& c) {
             // 1 +- 1.5 on x and 3 +- 1.5 on z. This checks the square around the circle, so a
             // leaf in a corner of the square would pass too.
             EXPECT_GE(c[0].args[0], -0.5);
             EXPECT_LE(c[0].args[0], 2.5); // radius 1.5
             EXPECT_EQ(c[0].args[1], 2.0);
             EXPECT_GE(c[0].args[2], 1.5);
             EXPECT_LE(c[0].args[2], 4.5);
             EXPECT_EQ(c[0].args[3], 100.0); // the wind resistance as drag
             EXPECT_EQ(c[0].model, "stalrock.kfm");
         }},
        {12, "firefly light",
         [&](const auto& c) {
             // The loop below gives each of these fields a different value, so two arguments
             // passed in the wrong order would show.
             EXPECT_EQ(c[0].args,
                       (std::vector<double>{1, 2, 3, 0, 32, 0, 0x1234, 0x5678, 3, 0x9ABC, 2.5, 0.75}));
             EXPECT_EQ(c[1].args[3], 10.0);
         }},
        {13, "blood",
         [&](const auto& c) {
             // The orientation as a vector times 10 x bloodVel (2).
             EXPECT_TRUE(near(c[0].args[3], 0) && near(c[0].args[4], 10) && near(c[0].args[5], 0));
             EXPECT_EQ(c[0].args[6], 3);
         }},
    };
    for (const Case& c : cases) {
        effects.clear();
        gIgnite = SIgnite{};
        CRecordingEmitter* e = emitter(c.type);
        e->emitterSize = CVector(2, 4, 6);
        // The 0.5 also fixes the blood row's expected speed: 0.5 x 10 x 2 = 10 on y.
        // `updateOrientation()` has to follow, since setting `orient` alone does not bring the
        // orientation up to date.
        e->orient = CVector(0, 0.5f, 0);
        e->updateOrientation();
        e->emitRadius = 1.5f;
        e->fizzle = 0x1234, e->bright = 0x5678, e->EFireflyType = 3, e->deltaMult = 0x9ABC;
        e->maxSpeed = 2.5f, e->FFSize = 0.75f, e->bloodVel = 2.0f;
        e->setup();
        // Without this nothing would come out: an emitter that is out of view and has no on event
        // stays idle. The frame of 0.1 s that follows is one default period long, so one emission
        // is due.
        e->inView = 1;
        frame({e}, 0.1f);
        EXPECT_EQ(effects.kinds(), c.kinds) << "type " << c.type;
        // The checks index straight into the calls, up to c[3], so they run only when the list of
        // kinds matched and those entries exist.
        if (c.check && effects.kinds() == c.kinds) c.check(effects.calls);
        forget(e);
    }
    // A lightning target that is freed is dropped: no bolt, nothing read.
    CRecordingEmitter* bolt = emitter(9);
    CBoxProp* post = add<CBoxProp>("Post", {5, 0, 5});
    bolt->destActor = post;
    bolt->setup();
    forget(post);
    EXPECT_EQ(bolt->destActor.get(), nullptr);
    effects.clear();
    bolt->emit();
    // The hero is still in the world, yet he gets no bolt. An emitter set up without a target
    // strikes him, as in the type 9 row, but one that loses its target afterwards does not turn to
    // him.
    EXPECT_EQ(effects.count("boltFrom"), 0);
    forget(bolt);
    // A flame jet farther than 2.5 from the hero leaves him alone.
    hero->position = CVector(1, 2, 6);
    gIgnite = SIgnite{};
    CRecordingEmitter* e = emitter(5);
    e->setup();
    // Calling `emit()` directly goes round the timer and the view test, so `inView` need not be
    // set. The hero is now 3 away on z.
    e->emit();
    EXPECT_EQ(gIgnite.calls, 0);
    gFireWorld = savedWorld;
}

TEST_F(Emitters, DefaultsEmitEveryTenthOfASecondWhileInView) {
    CRecordingEmitter* e = emitter(0);
    e->setup();
    EXPECT_EQ(run(e, 1.0f), 0); // not seen at the last background pass
    e->inView = 1;
    // 400 frames of 0.025 s with a spark on every fourth make 100. The tolerance of 1 allows for
    // rounding in the timer at either end.
    EXPECT_NEAR(run(e, 10.0f), 100, 1);
    // Never more than one a frame, even when a frame is long; a period not above 0 emits every frame.
    effects.clear();
    // This one frame spans ten periods.
    frame({e}, 1.0f);
    EXPECT_EQ(effects.count("spark"), 1);
    e->emitPeriod = 0.0f;
    EXPECT_EQ(run(e, 1.0f, 0.1f), 10);
    e->emitPeriod = -1.0f;
    EXPECT_EQ(run(e, 1.0f, 0.1f), 10);
}

TEST_F(Emitters, PeriodicAndLimitedTiming) {
    // Periodic: 2 s on, 3 s off, again.
    CRecordingEmitter* p = emitter(0);
    p->periodicFlag = 1, p->maxEmitTime = 2, p->maxWaitTime = 3;
    p->setup();
    p->inView = 1;
    // The windows run one after another on the same emitter, so each starts in the phase where the
    // last one ended. The order matters, and it begins with the "on" phase: 2 s at ten a second is
    // 20.
    const int windows[][2] = {{2, 20}, {3, 0}, {2, 20}, {3, 0}};
    for (const auto& w : windows)
        EXPECT_NEAR(run(p, static_cast<float>(w[0])), w[1], 1) << w[0];
    forget(p);
    // Limited: 5 s, then off until the on event holds again.
    CRecordingEmitter* l = emitter(0);
    // The same field as above, but with `periodicFlag` left alone it is a limit that ends the
    // emission for good, not one half of a cycle.
    l->maxEmitTime = 5;
    std::snprintf(l->eventOn, sizeof l->eventOn, "%s", "GO");
    l->setup();
    l->inView = 1;
    EXPECT_NEAR(run(l, 5.0f), 50, 1);
    EXPECT_EQ(l->emitterState, 0);
    EXPECT_EQ(run(l, 3.0f), 0);
    // The event holds for a single frame. Were it left raised, the emitter could be switched on
    // again after its limit, and the 50 expected below would no longer show that the limit started
    // afresh.
    gEventList.setPersistentEvent("GO", 1);
    run(l, 0.025f);
    gEventList.setPersistentEvent("GO", 0);
    EXPECT_EQ(l->emitterState, 1);
    // A second longer than the limit, so the count also shows that emission stopped by itself.
    EXPECT_NEAR(run(l, 6.0f), 50, 1);
    EXPECT_EQ(l->emitterState, 0);
}

TEST_F(Emitters, EventsSwitchAndAnOnEventEmitsOutOfView) {
    struct Case {
        const char* on;
        int raised; // the persistent event GO holds
        int emits;
    } cases[] = {
        {"GO", 1, 1}, {"GO", 0, 0}, {"none", 1, 0}, {"", 1, 0}, {"NONE", 1, 0},
    };
    for (const Case& c : cases) {
        effects.clear();
        CRecordingEmitter* e = emitter(0);
        // Starts switched off and is never marked as in view, so a spark can only be the work of
        // the on event. In the last three rows GO is raised but is not the name the emitter waits
        // for.
        e->emitterState = 0;
        std::snprintf(e->eventOn, sizeof e->eventOn, "%s", c.on);
        e->setup();
        gEventList.setPersistentEvent("GO", c.raised);
        // The timer counts up towards the period of 0.1 s; from 0, a frame of 0.01 s would be too
        // short to emit even when the event works.
        e->emitTimer = 0.1f; // due this frame
        frame({e}, 0.01f);
        EXPECT_EQ(effects.count("spark"), c.emits) << c.on << c.raised;
        EXPECT_EQ(e->emitterState, c.emits) << c.on;
        gEventList.setPersistentEvent("GO", 0);
        forget(e);
    }
    // The off event switches off and clears active.
    CRecordingEmitter* e = emitter(0);
    std::snprintf(e->eventOff, sizeof e->eventOff, "%s", "STOP");
    e->setup();
    e->inView = 1;
    gEventList.setPersistentEvent("STOP", 1);
    EXPECT_EQ(run(e, 1.0f), 0);
    EXPECT_EQ(e->emitterState, 0);
    EXPECT_EQ(e->active, 0);
    gEventList.setPersistentEvent("STOP", 0);
}

TEST_F(Emitters, AmbientSoundRangeLanguageAndRestartRules) {
    // Silence has two separate causes here: the listener is out of range, or the foul language
    // flag is off for "mobcurse.wav". "crickets.wav" plays whatever that flag says.
    struct Case {
        const char* wav;
        int nearListener, foul;
        int plays;
    } cases[] = {
        {"crickets.wav", 1, 1, 1}, {"crickets.wav", 0, 1, 0}, {"mobcurse.wav", 1, 0, 0},
        {"mobcurse.wav", 1, 1, 1}, {"crickets.wav", 1, 0, 1},
    };
    for (const Case& c : cases) {
        effects.clear();
        effects.nearListener = c.nearListener;
        gGame.foulLanguageFlag = c.foul;
        CRecordingEmitter* e = emitter(10); // not in view: the listener decides
        e->soundRadius = 30.0f;
        e->sfxType = 0;
        std::snprintf(e->wavName, sizeof e->wavName, "%s", c.wav);
        e->setup();
        frame({e}, 0.1f);
        EXPECT_EQ(static_cast<int>(e->sounds.size()), c.plays) << c.wav << c.nearListener << c.foul;
        // A frame in which the sound may not play asks for it to be killed instead, so each row
        // gives either one play or one kill.
        EXPECT_EQ(effects.count("kill"), 1 - c.plays) << c.wav;
        EXPECT_EQ(effects.lastNearRadius, 30.0f);
        forget(e);
    }
    // sfxType 1: once each time the emitter comes on; others: again whenever the last one ended.
    for (int type : {1, 0}) {
        // Type 2 makes no effect of its own, which leaves only the sound to watch.
        CRecordingEmitter* e = emitter(2);
        e->sfxType = type;
        e->emitterState = 0;
        std::snprintf(e->eventOn, sizeof e->eventOn, "%s", "GO");
        std::snprintf(e->eventOff, sizeof e->eventOff, "%s", "STOP");
        std::snprintf(e->wavName, sizeof e->wavName, "%s", "hum.wav");
        e->setup();
        e->inView = 1;
        gEventList.setPersistentEvent("GO", 1);
        effects.sfxPlaying = 0; // the sound ends at once: only the rule holds it back
        run(e, 1.0f, 0.1f);
        gEventList.setPersistentEvent("GO", 0);
        // Ten frames of 0.1 s with the sound reported as ended each time: sfxType 0 starts it
        // again on all ten, sfxType 1 only on the first.
        EXPECT_EQ(e->sounds.size(), type == 1 ? 1u : 10u) << type;
        effects.sfxPlaying = 1; // still playing: never restarted
        e->sounds.clear();
        run(e, 1.0f, 0.1f);
        EXPECT_EQ(e->sounds.size(), 0u);
        // Off, then on again: sfxType 1 plays once more.
        effects.sfxPlaying = 0;
        // Clears earlier calls so that the kill counted below comes from switching off.
        effects.clear();
        gEventList.setPersistentEvent("STOP", 1);
        run(e, 0.1f, 0.1f);
        gEventList.setPersistentEvent("STOP", 0);
        EXPECT_GE(effects.count("kill"), 1);
        gEventList.setPersistentEvent("GO", 1);
        run(e, 0.1f, 0.1f);
        gEventList.setPersistentEvent("GO", 0);
        // One for both types: nothing plays in the STOP frame, and the single GO frame after it
        // allows one start even for sfxType 0.
        EXPECT_EQ(e->sounds.size(), 1u) << type;
        forget(e);
    }
}

TEST_F(Emitters, RocksAtSpeedZeroDrop) {
    CRecordingEmitter* e = emitter(4);
    e->rockSpeed = 0.0f;
    e->setup();
    for (int i = 0; i < 5; ++i)
        e->emit();
    for (const auto& r : effects.of("rock"))
        EXPECT_EQ(std::vector<double>(r.args.begin() + 3, r.args.end()), (std::vector<double>{0, 0, 0}));
    // The loop above would pass with no rocks at all, so the number is checked as well. Five
    // throws are made because the direction is random and must not matter at speed 0.
    EXPECT_EQ(effects.count("rock"), 5);
}

TEST_F(Emitters, LaserTracesAHundredUnitsAlongLocalZ) {
    struct Case {
        int state, shadow, traces;
    } cases[] = {{1, 0, 1}, {0, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        effects.clear();
        CRecordingEmitter* e = emitter(3, {0, 1, 0});
        e->orient = CVector(0, static_cast<float>(M_PI / 2), 0); // heading a quarter turn: +z goes to +x
        e->updateOrientation();
        e->laserR = 10, e->laserG = 20, e->laserB = 30, e->laserType = 2;
        e->emitterState = c.state;
        e->setup();
        gRenderer->shadowMode = c.shadow;
        // Changes the ray state that the whole set shares before drawing, so the `ignoreCount`
        // check below tests that `render()` puts it back.
        gSet->ignoreAllActors();
        EXPECT_EQ(e->render(), c.traces);
        // Put back before the ASSERT, which returns on failure and would otherwise leave shadow
        // mode on for later tests.
        gRenderer->shadowMode = 0;
        ASSERT_EQ(effects.count("laser"), c.traces);
        if (c.traces) {
            const STrapEffectCall& l = effects.calls[0];
            EXPECT_NEAR(l.args[3], 100.0, 1e-3);
            // The emitter is at y 1, so a 0 here shows that these three numbers are the beam's
            // offset from its start and not its end point.
            EXPECT_NEAR(l.args[4], 0.0, 1e-3);
            EXPECT_NEAR(l.args[5], 0.0, 1e-3);
            EXPECT_EQ(l.laser.width, 1.0f);
            EXPECT_EQ(l.laser.rayParam, 2);
            EXPECT_EQ(l.laser.red, 10);
            EXPECT_EQ(l.laser.green, 20);
            EXPECT_EQ(l.laser.blue, 30);
            EXPECT_EQ(gSet->ray.ignoreCount, 0); // reset again afterwards
        }
        // Rows that trace nothing need not have reset the ray state, so it is done here before the
        // next row.
        gSet->resetRaytraceState();
        forget(e);
    }
}

TEST_F(Emitters, ThrowRockAtHeroFollowsTheBallisticArc) {
    CBoxHero* hero = addHero("Hero", {30, 0, 40});
    CRecordingEmitter* e = emitter(2, {0, 10, 0});
    // Against the closed form, with the same scatter drawn again from the same seed.
    for (int i = 0; i < 20; ++i) {
        effects.clear();
        crtSrand(static_cast<uint32_t>(100 + i));
        CEmitter::throwRockAtHero(e);
        // Seeding again makes the two draws below repeat those of the throw. They must stay in the
        // same order, x first and then z.
        crtSrand(static_cast<uint32_t>(100 + i));
        const double sx = randomFloat(-8.0f, 8.0f), sz = randomFloat(-8.0f, 8.0f);
        // The hero's feet are 10 below the thrower and the aim point is 5 above them, so dy is -5.
        const double dx = 30 + sx, dz = 40 + sz, dy = -10 + 5.0;
        const double D = std::hypot(dx, dz), a = 75 * M_PI / 180;
        // The speed at which a shot at 75 degrees under gravity 32 passes through (D, dy). Without
        // scatter D is 50: 80000 / (2 x 0.067 x (186.6 + 5)) is about 3117, so v is about 55.8, of
        // which about 53.9 goes up and 14.4 along the ground.
        const double v = std::sqrt(32 * D * D / (2 * std::cos(a) * std::cos(a) * (D * std::tan(a) - dy)));
        ASSERT_EQ(effects.count("fireball"), 1);
        const auto& f = effects.calls[0].args;
        EXPECT_EQ(std::vector<double>(f.begin(), f.begin() + 3), (std::vector<double>{0, 10, 0}));
        EXPECT_NEAR(f[3], v * std::cos(a) * dx / D, 1e-3 * v);
        EXPECT_NEAR(f[4], v * std::sin(a), 1e-3 * v);
        EXPECT_NEAR(f[5], v * std::cos(a) * dz / D, 1e-3 * v);
        EXPECT_EQ(f[6], 0); // kind 0, no sound
        EXPECT_EQ(f[7], 0);
        // Flown under gravity 32 in small steps, the rock comes down within 0.5 of the aim point.
        double x = 0, y = 10, z = 0, vx = f[3], vy = f[4], vz = f[5];
        const double aimY = 10 + dy;
        // Ends when the rock is falling and has reached the aim height, so passing that height on
        // the way up does not count. The cap allows 10 s of flight; the throw without scatter
        // takes about 3.5 s.
        for (int s = 0; s < 100000 && !(vy < 0 && y <= aimY); ++s) {
            const double h = 1e-4;
            // y uses the speed from before this step, and 16 h h is half of 32 h h, so each step
            // is exact for constant gravity. Lowering vy first would add an error to every step.
            x += vx * h, z += vz * h, y += vy * h - 16 * h * h, vy -= 32 * h;
        }
        EXPECT_NEAR(x, dx, 0.5);
        EXPECT_NEAR(z, dz, 0.5);
    }
    // The scatter keeps D within 50 +- 8 sqrt 2: a hero higher than D tan 75 - 5 for the farthest D is never
    // thrown at, one lower than it for the nearest D always is.
    struct Case {
        float height; // above the thrower
        // 8 sqrt 2 is 11.31, so D lies in 38.69 .. 61.31, rounded outward here to 38.6 and 61.4.
        // The limits come to about 224.2 and 139.0 above the thrower. Past D tan 75 the divisor in
        // the speed formula is not positive and no speed reaches the aim point.
        int throws;
    } cases[] = {{61.4f * 3.7320508f - 5.0f + 0.1f, 0}, {38.6f * 3.7320508f - 5.0f - 0.1f, 20}};
    for (const Case& c : cases) {
        hero->position = CVector(30, 10 + c.height, 40);
        effects.clear();
        // No seed is set: the heights are chosen so that the counts hold for any scatter.
        for (int i = 0; i < 20; ++i)
            CEmitter::throwRockAtHero(e);
        EXPECT_EQ(effects.count("fireball"), c.throws) << c.height;
    }
}

TEST_F(Emitters, ThrowRockWithoutHeroesIsFatal) {
    CRecordingEmitter* e = emitter(2);
    // While this object lives, a fatal error arrives as an exception the test can catch. No hero
    // has been added, so there is nobody to aim at.
    ScopedFatalThrow fatal;
    EXPECT_THROW(CEmitter::throwRockAtHero(e), FatalErrorException);
}

TEST(EmitterBlock, EveryVersionWithTheLaserRowsOfType3) {
    for (int type : {0, 3}) {
        for (int version = 1; version <= 14; ++version) {
            SEmitterText w;
            // The values written below differ from the defaults a `CEmitter` starts with, so each
            // check can tell a field that was read from one left alone.
            w.version = version;
            w.emitterType = type;
            w.size = "2,3,4";
            w.eventOn = "GO";
            w.emitterState = 0;
            w.laserR = 1, w.laserG = 2, w.laserB = 3, w.laserType = 4;
            w.maxEmitTime = 5, w.emitPeriod = 0.5f, w.model = "leaf1.kfm", w.rockSpeed = 7;
            w.periodicFlag = 1, w.maxWaitTime = 6, w.wavName = "hum.wav", w.sfxType = 2;
            w.windResist = 8, w.soundRadius = 9, w.maxSpeed = 10, w.fireflyType = 11, w.fizzle = 12;
            w.bright = 13, w.deltaMult = 14, w.ffSize = 15, w.emitRadius = 16, w.bloodVel = 17;
            // A second block follows, so the stream does not end where the block under test ends.
            const std::string block = writeEmitterBlock(w) + writeEmitterBlock(SEmitterText{});
            CEmitter read;
            setLoadedVersionsToCurrent();
            // Must come after `setLoadedVersionsToCurrent()`, which would overwrite it. The
            // version is shared by all emitters, so it is set back to current straight after the
            // load.
            CEmitter::loadedVersion = version;
            CInStreamMemory in(block.data(), static_cast<int>(block.size()));
            read.load(&in);
            setLoadedVersionsToCurrent();
            const int v = version;
            EXPECT_EQ(read.emitterSize, CVector(2, 3, 4));
            EXPECT_STREQ(read.eventOn, "GO");
            // The pattern for the checks below: from the version that brought a field in, the
            // written value is expected, and before it the default. At version 3, for example, the
            // period is read as 0.5 but the model is still "stalrock.kfm".
            EXPECT_EQ(read.emitterState, v >= 2 ? 0 : 1) << v;
            EXPECT_EQ(read.laserR, type == 3 ? 1 : 255) << v;
            // Two conditions: the colour is read for type 3 at every version, `laserType` only
            // from version 3 on. Type 0 keeps 255 and 1 throughout.
            EXPECT_EQ(read.laserType, type == 3 && v >= 3 ? 4 : 1) << v;
            EXPECT_EQ(read.emitPeriod, v >= 3 ? 0.5f : 0.1f) << v;
            EXPECT_STREQ(read.model.modelName, v >= 4 ? "leaf1.kfm" : "stalrock.kfm");
            EXPECT_EQ(read.maxWaitTime, v >= 5 ? 6.0f : 0.0f);
            EXPECT_STREQ(read.wavName, v >= 7 ? "hum.wav" : "");
            EXPECT_EQ(read.windResist, v >= 8 ? 8.0f : 100.0f);
            EXPECT_EQ(read.soundRadius, v >= 9 ? 9.0f : 50.0f);
            EXPECT_EQ(read.maxSpeed, v >= 10 ? 10.0f : 1.0f);
            EXPECT_EQ(read.deltaMult, v >= 11 ? 14 : 0xFFFF);
            EXPECT_EQ(read.FFSize, v >= 12 ? 15.0f : 0.4f);
            EXPECT_EQ(read.emitRadius, v >= 13 ? 16.0f : 0.0f);
            EXPECT_EQ(read.bloodVel, v >= 14 ? 17.0f : 1.0f) << v;
        }
    }
    // Saved at the current version and read back.
    CEmitter saved;
    std::snprintf(saved.name, sizeof saved.name, "%s", "E");
    // Type 3 is needed for `laserG` to come back, because the laser values are read for that type
    // only.
    saved.emitterType = 3;
    saved.laserG = 99;
    saved.bloodVel = 3.5f;
    saved.fizzle = 77;
    COutStreamMemory out;
    saved.save(&out);
    // Built with an explicit length, so it does not rely on a terminating zero in the stream's
    // bytes.
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    CEmitter copy;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    copy.load(&in);
    EXPECT_EQ(copy.laserG, 99);
    EXPECT_EQ(copy.bloodVel, 3.5f);
    EXPECT_EQ(copy.fizzle, 77);
}
