// Pendulum blades: the period from the model's height, passing points of the cycle, the creaks and
// swooshes, dying down to a solid stop, the blade against characters, one-shot swings and the saved block
// at every version.
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/items/pendulum.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "support/stream/stream.h"
#include "tests/core/items/traps_world.h"
#include "tests/core/set/console_text.h"
#include "tests/fixtures/trap_writer.h"
#include "tests/sound/sound_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using CRecordingPendulum = CSoundRecording<CPendulum>;

// A character the blade may cut: its box, cylinder, collision answer and death state set by the test.
template <class Base> class CVictim : public Base {
  public:
    CBoundingBox3D box{{-0.5f, 0.0f, -0.5f}, {0.5f, 1.8f, 0.5f}};
    float bottom = 0.0f, top = 1.8f, cylinderRadius = 0.5f;
    CollisionType answer = eCollisionCylinder;
    int dying = 0;
    std::vector<int> kills;

    CBoundingBox3D getLocalBox() override { return box; }
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderBottom = bottom;
        info->cylinderTop = top;
        info->cylinderRadius = cylinderRadius;
        return answer;
    }
    int getDeathState() override { return dying; }
    void kill(int kind, const CVector*, float force) override {
        kills.push_back(kind);
        EXPECT_EQ(force, -1.0f);
    }
};

class Pendulums : public TrapsWorld {
  protected:
    CRecordingPendulum* pendulum(const CVector& at = {0, 10, 0}) {
        CRecordingPendulum* p = add<CRecordingPendulum>("P", at);
        p->setup();
        return p;
    }
};

} // namespace

TEST_F(Pendulums, AnEightUnitModelSwingsInPiSecondsAboutItsTip) {
    CRecordingPendulum* p = pendulum();
    EXPECT_NEAR(p->period, 3.14159f, 1e-4f);
    EXPECT_EQ(p->tipOffset, CVector(0, -8, 0));
    // A quarter cycle in: the full 30 degrees, the tip swung out sideways.
    frame({p}, p->period / 4);
    EXPECT_NEAR(p->orient.z, 0.5235988f, 1e-4f);
    EXPECT_NEAR(std::fabs(p->tipPosition.x), 8 * std::sin(0.5235988f), 1e-3f);
    EXPECT_NEAR(p->tipPosition.y, 10 - 8 * std::cos(0.5235988f), 1e-3f);
    // Half a cycle: back through the middle.
    frame({p}, p->period / 4);
    EXPECT_NEAR(p->orient.z, 0.0f, 1e-4f);
}

TEST_F(Pendulums, AModelWithoutHeightHangsStill) {
    CRecordingPendulum* p = add<CRecordingPendulum>("P", {0, 0, 0});
    // A flat model: a box of no height.
    tree.write("models/flat.kfm",
               fixture::writeKfm(fixture::framedBoxesKfm({{{{-1, 0, -1}, {1, 0, 1}}}}, "traps.raw")));
    std::snprintf(p->model.modelName, sizeof p->model.modelName, "%s", "flat.kfm");
    gConsole->clear();
    p->setup();
    EXPECT_EQ(p->period, 0.0f);
    EXPECT_TRUE(consoleShows("hangs still"));
    frame({p}, 0.1f);
    EXPECT_EQ(p->param, 0.0f);
    EXPECT_EQ(p->orient.z, 0.0f);
}

TEST(PendulumPhase, PassingPointsOfTheCycle) {
    struct Case {
        float o, n, p;
        int passed;
    } cases[] = {
        {0.1f, 0.3f, 0.25f, 1},  {0.1f, 0.2f, 0.25f, 0}, {0.25f, 0.3f, 0.25f, 1}, // from the point itself
        {0.2f, 0.25f, 0.25f, 0},                                                  // reached, not passed
        {0.9f, 0.1f, 0.0f, 1},   {0.9f, 0.95f, 0.0f, 0}, {0.95f, 0.05f, 1.0f, 1}, // wraps
        {0.3f, 0.3f, 0.5f, 0},                                                    // no step
        {0.6f, 0.4f, 0.5f, 0}, // the point lies just behind the old phase: not passed on the way round
        {0.7f, 0.2f, 0.0f, 1},   {0.7f, 0.2f, 0.1f, 1},  {0.7f, 0.2f, 0.3f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPendulum::phasePassed(c.o, c.n, c.p), c.passed) << c.o << " " << c.n << " " << c.p;
}

TEST_F(Pendulums, CreaksAtThePendulumAndSwooshesFollowTheTip) {
    CRecordingPendulum* p = pendulum();
    std::snprintf(p->creak1Sound, sizeof p->creak1Sound, "%s", "creak1.wav");
    std::snprintf(p->creak2Sound, sizeof p->creak2Sound, "%s", "creak2.wav");
    std::snprintf(p->swooshSound, sizeof p->swooshSound, "%s", "swoosh.wav");
    p->param = 0.01f; // just past the creak at 0
    // One cycle in steps of a tenth: creak 2 at half, swooshes at a quarter and three quarters, creak 1 at
    // the end.
    std::vector<std::string> order;
    for (int i = 0; i < 10; ++i) {
        const size_t sounds = p->sounds.size(), follows = effects.calls.size();
        frame({p}, p->period / 10);
        for (size_t k = sounds; k < p->sounds.size(); ++k)
            order.push_back(p->sounds[k]);
        for (size_t k = follows; k < effects.calls.size(); ++k)
            order.push_back(effects.calls[k].model);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"swoosh.wav", "creak2.wav", "swoosh.wav", "creak1.wav"}));
    for (size_t i = 0; i < effects.followed.size(); ++i) {
        EXPECT_EQ(effects.followed[i], &p->tipPosition);
        EXPECT_EQ(effects.sources[i], static_cast<void*>(p));
    }
    // One long step passes several points and plays each; a step of 0 plays nothing.
    p->sounds.clear();
    effects.clear();
    p->param = 0.01f;
    frame({p}, p->period * 0.6f);
    EXPECT_EQ(p->sounds, std::vector<std::string>{"creak2.wav"});
    EXPECT_EQ(effects.count("follow"), 1);
    frame({p}, 0.0f);
    EXPECT_EQ(p->sounds.size(), 1u);
    // The swoosh points move with the bias.
    p->swooshPhaseBias = 0.1f;
    p->param = 0.30f;
    effects.clear();
    frame({p}, p->period * 0.1f); // 0.30 .. 0.40 passes 0.35
    EXPECT_EQ(effects.count("follow"), 1);
}

TEST_F(Pendulums, DecayStopsItNearTwoPointThreeSecondsThenSolidAndHarmless) {
    CRecordingPendulum* p = pendulum();
    std::snprintf(p->stopEvent, sizeof p->stopEvent, "%s", "HALT");
    p->killHero = 1;
    auto* hero = add<CVictim<CStandInHero>>("Hero", {0, 2, 0});
    hero->position = CVector(30, 2, 0); // away while it swings down
    gEventList.setPersistentEvent("HALT", 1);
    SCollisionInfo info;
    EXPECT_EQ(p->getCollisionInfo(&info), eCollisionNone);
    float t = 0;
    while (!p->stopped && t < 10) {
        frame({p}, 0.01f);
        t += 0.01f;
    }
    EXPECT_NEAR(t, std::log(10.0f), 0.02f);
    EXPECT_EQ(p->decay, 1.0f);
    // Solid: a box with the model's triangles for the exact test.
    EXPECT_EQ(p->getCollisionInfo(&info), eCollisionBox);
    EXPECT_EQ(info.keyFramedModelInstancePtr, &p->model);
    // Harmless: a hero right in the blade is left alone; the phase creeps on, the swing a tenth of 30
    // degrees.
    hero->position = CVector(0, 2, 0);
    for (int i = 0; i < 100; ++i)
        frame({p}, 0.01f);
    EXPECT_TRUE(hero->kills.empty());
    EXPECT_LE(std::fabs(p->orient.z), 0.0524f);
    gEventList.setPersistentEvent("HALT", 0);
}

TEST_F(Pendulums, TheBladeCutsOnlyLivingCylindersItPassesThrough) {
    CRecordingPendulum* p = pendulum();
    struct Case {
        const char* what;
        int dying;
        CollisionType answer;
        CVector at;
        float top, radius;
        int killed;
    } cases[] = {
        {"within the radius", 0, eCollisionCylinder, {0, 2, 0}, 1.8f, 0.5f, 1},
        {"dying", 1, eCollisionCylinder, {0, 2, 0}, 1.8f, 0.5f, 0},
        {"box collision", 0, eCollisionBox, {0, 2, 0}, 1.8f, 0.5f, 0},
        {"centre outside the box", 0, eCollisionCylinder, {0, 2, 0.5f}, 1.8f, 0.5f, 0},
        {"vertices above top + 1", 0, eCollisionCylinder, {0, 2, 0}, 0.5f, 0.5f, 0},
        {"blade within a wide radius", 0, eCollisionCylinder, {0, 2, 0}, 0.5f, 2.0f, 1},
        {"beside the blade", 0, eCollisionCylinder, {1.2f, 2, 0}, 1.8f, 0.2f, 0},
    };
    for (const Case& c : cases) {
        effects.clear();
        auto* v = add<CVictim<CStandInHero>>("V", c.at);
        v->dying = c.dying;
        v->answer = c.answer;
        v->top = c.top;
        v->cylinderRadius = c.radius;
        p->bladeTest(v);
        EXPECT_EQ(v->kills.size(), static_cast<size_t>(c.killed)) << c.what;
        EXPECT_EQ(effects.count("blood"), c.killed) << c.what;
        if (c.killed) {
            EXPECT_EQ(v->kills[0], 7); // chopped
            const std::vector<double> b = effects.of("blood")[0].args;
            EXPECT_EQ(b, (std::vector<double>{c.at.x, 2.9f, c.at.z, 200, 0})) << c.what;
        }
        forget(v);
    }
}

TEST_F(Pendulums, KillsHeroesAndEnemiesByTheirFlags) {
    struct Case {
        int killHero, killEnemy;
        size_t heroKills, enemyKills;
    } cases[] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        CRecordingPendulum* p = pendulum();
        p->killHero = c.killHero;
        p->killEnemy = c.killEnemy;
        auto* hero = add<CVictim<CStandInHero>>("Hero", {0, 2, 0});
        auto* enemy = add<CVictim<CEnemy>>("Monster", {0, 2, 0});
        frame({p}, 0.001f);
        EXPECT_EQ(hero->kills.size(), c.heroKills);
        EXPECT_EQ(enemy->kills.size(), c.enemyKills);
        forget(hero);
        forget(enemy);
        forget(p);
    }
}

TEST_F(Pendulums, WaitsForItsStartEventAndOneShotSkipsHalfACycle) {
    CRecordingPendulum* p = pendulum();
    p->moving = 0;
    std::snprintf(p->startEvent, sizeof p->startEvent, "%s", "SWING");
    frame({p}, 0.5f);
    EXPECT_EQ(p->param, 0.0f);
    gEventList.setPersistentEvent("SWING", 1);
    frame({p}, p->period * 0.6f);
    gEventList.setPersistentEvent("SWING", 0);
    EXPECT_EQ(p->moving, 1);
    EXPECT_NEAR(p->param, 0.6f, 1e-5f);
    frame({p}, p->period * 0.6f); // past a whole cycle: 1.2 goes on to 1.7
    EXPECT_NEAR(p->param, 0.2f, 1e-5f);
    p->oneShot = 1;
    p->param = 0.6f;
    frame({p}, p->period * 0.6f);
    EXPECT_NEAR(p->param, 0.7f, 1e-5f);
}

TEST(PendulumBlock, EveryVersion) {
    for (int version = 1; version <= 8; ++version) {
        SPendulumText w;
        w.version = version;
        w.model = "blade2.kfm", w.startEvent = "GO", w.moving = 0, w.param = 0.25f, w.maxAngle = 1.0f;
        w.swoosh = "sw.wav", w.creak1 = "c1.wav", w.creak2 = "c2.wav", w.swooshPhaseBias = 0.1f;
        w.killHero = 1, w.killEnemy = 1, w.decay = 0.5f, w.decayTimer = 2.0f, w.groundType = 3;
        w.stopEvent = "HALT", w.oneShot = 1;
        const std::string block = writePendulumBlock(w) + writePendulumBlock(SPendulumText{});
        CPendulum read;
        setLoadedVersionsToCurrent();
        CPendulum::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        const int v = version;
        EXPECT_STREQ(read.model.modelName, "blade2.kfm");
        EXPECT_EQ(read.param, 0.25f);
        EXPECT_EQ(read.maxAngle, 1.0f);
        EXPECT_STREQ(read.swooshSound, v >= 2 ? "sw.wav" : "") << v;
        EXPECT_STREQ(read.creak2Sound, v >= 3 ? "c2.wav" : "") << v;
        EXPECT_EQ(read.killEnemy, v >= 4 ? 1 : 0) << v;
        EXPECT_EQ(read.decayTimer, v >= 5 ? 2.0f : 0.0f) << v;
        EXPECT_EQ(read.groundType, v >= 6 ? 3 : 0) << v;
        EXPECT_STREQ(read.stopEvent, v >= 7 ? "HALT" : "none") << v;
        EXPECT_EQ(read.oneShot, v >= 8 ? 1 : 0) << v;
    }
}

namespace {

// The real sound layer: a swoosh follows the blade's tip while the pendulum lives; freed, it keeps
// playing where the tip last was instead of reading the freed tip.
class PendulumSound : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        writeSound("swoosh.wav", wavFile(pcm16Bytes(noise16(44100, 1)))); // two seconds
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
    }
    void TearDown() override {
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
};

TEST_F(PendulumSound, AFreedPendulumLeavesItsSwooshWhereTheTipWas) {
    auto* p = new CPendulum;
    p->position = CVector(3, 10, -2);
    p->period = 2.0f;
    p->tipOffset = CVector(0, -8, 0);
    std::snprintf(p->swooshSound, sizeof p->swooshSound, "%s", "swoosh.wav");
    p->param = 0.2f;
    p->process(0.2f); // through the swoosh at a quarter cycle
    SfxHandle swoosh = 0;
    lockSound();
    for (SfxHandle h = getFirstSfxHandle(); h; h = getNextSfxHandle(h)) {
        SfxOptions options;
        if (getSfxOptions(h, &options) && options.userData[0] == p) swoosh = h;
    }
    unlockSound();
    ASSERT_NE(swoosh, 0) << "no swoosh playing";
    SfxOptions options;
    ASSERT_TRUE(getSfxOptions(swoosh, &options));
    EXPECT_EQ(options.posPtr, &p->tipPosition.x) << "it follows the tip";
    const CVector tip = p->tipPosition;
    delete p;
    ASSERT_TRUE(getSfxOptions(swoosh, &options)) << "still playing";
    EXPECT_EQ(options.posPtr, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(options.pos[0]), tip.x);
    EXPECT_FLOAT_EQ(static_cast<float>(options.pos[1]), tip.y);
    EXPECT_FLOAT_EQ(static_cast<float>(options.pos[2]), tip.z);
}

} // namespace
