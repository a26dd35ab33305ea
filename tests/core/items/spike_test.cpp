// Spike traps: state and extension over time per type, random pauses, one extension per event, a stop
// while extended, hits on characters only while moving, moves that take no time, and the saved block.
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/items/spike.h"
#include "support/stream/stream.h"
#include "tests/core/items/traps_world.h"
#include "tests/fixtures/trap_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A monster that keeps the damage records it is handed; a cylinder of radius 0.5, 1.8 high.
class CWoundable : public CEnemy {
  public:
    std::vector<SDamageInfo> hits;
    int deathState = 0;
    CollisionType answer = eCollisionCylinder;
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderBottom = 0.0f;
        info->cylinderTop = 1.8f;
        info->cylinderRadius = 0.5f;
        return answer;
    }
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
    int getDeathState() override { return deathState; }
};

class Spikes : public TrapsWorld {
  protected:
    CSpike* spike(int type, float distance = 2.0f) {
        CSpike* s = add<CSpike>("S", {0, 0, 0});
        s->spikeType = type;
        s->extendDistance = distance;
        std::snprintf(s->startEvent, sizeof s->startEvent, "%s", "GO");
        std::snprintf(s->stopEvent, sizeof s->stopEvent, "%s", "HALT");
        std::snprintf(s->extendEvent, sizeof s->extendEvent, "%s", "OUT");
        s->setup();
        return s;
    }
    // "<state>:<param>" after each frame.
    static std::vector<std::string> trace(CSpike* s, int frames, float dt = 0.25f) {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            frame({s}, dt);
            char text[32];
            std::snprintf(text, sizeof text, "%d:%g", s->spikeState, s->param);
            out.push_back(text);
        }
        return out;
    }
};

} // namespace

TEST_F(Spikes, AFixedPauseCycleUntilStopped) {
    CSpike* s = spike(0);
    EXPECT_EQ(trace(s, 2), (std::vector<std::string>{"0:0", "0:0"})); // waits for its event
    gEventList.setPersistentEvent("GO", 1);
    // Out in a second (the fifth quarter passes 1), a second's pause, back in a second, a pause, again.
    EXPECT_EQ(trace(s, 20), (std::vector<std::string>{"1:0", "1:0.25", "1:0.5", "1:0.75", "1:1", // extending
                                                      "2:1", "2:1",    "2:1",   "2:1",           // pause
                                                      "3:1", "3:0.75", "3:0.5", "3:0.25", "3:0", // retracting
                                                      "0:0", "0:0",    "0:0",   "0:0",           // pause
                                                      "1:0", "1:0.25"}));
    EXPECT_NEAR(s->position.z, 0.5f, 1e-6f);
    gEventList.setPersistentEvent("GO", 0);
    // Stopped while moving out: it goes on out, then straight back in (no pause) and stays.
    gEventList.setPersistentEvent("HALT", 1);
    EXPECT_EQ(trace(s, 12), (std::vector<std::string>{"1:0.5", "1:0.75", "1:1", "2:1", "3:1", "3:1", "3:1",
                                                      "3:0.75", "3:0.5", "3:0.25", "3:0", "0:0"}));
    EXPECT_EQ(trace(s, 8).back(), "0:0");
    EXPECT_EQ(s->position, CVector(0, 0, 0));
    gEventList.setPersistentEvent("HALT", 0);
}

TEST_F(Spikes, StoppedWhileExtendedItRetractsAndStaysIn) {
    CSpike* s = spike(0);
    s->spikeState = 2;
    s->param = 1.0f;
    s->setup(); // the block's extension: the base is 2 behind
    EXPECT_EQ(s->basePosition, CVector(0, 0, -2));
    // Inactive and out: retracting at once, in the same step.
    EXPECT_EQ(trace(s, 5), (std::vector<std::string>{"3:0.75", "3:0.5", "3:0.25", "3:0", "0:0"}));
    EXPECT_EQ(trace(s, 8).back(), "0:0");
    EXPECT_EQ(s->position, CVector(0, 0, -2));
}

TEST_F(Spikes, RandomPausesStayWithinAQuarterOfThePeriod) {
    CSpike* s = spike(1, 1.0f);
    s->period = 2.0f;
    s->extendTime = 0.0f, s->retractTime = 0.0f; // each move a single step
    s->areWeActive = 1;
    float low = 10, high = 0;
    int pauses = 0;
    for (int i = 0; i < 8000 && pauses < 1000; ++i) {
        const int before = s->spikeState;
        frame({s}, 0.05f);
        if ((before == 1 && s->spikeState == 2) || (before == 3 && s->spikeState == 0)) {
            ++pauses;
            low = std::min(low, s->waitTimer);
            high = std::max(high, s->waitTimer);
            s->waitTimer = 0; // on at once to the next move
        }
        EXPECT_TRUE(std::isfinite(s->param));
    }
    EXPECT_EQ(pauses, 1000);
    EXPECT_GE(low, 1.5f);
    EXPECT_LE(high, 2.5f);
    EXPECT_LT(low, 1.55f); // the whole range is used
    EXPECT_GT(high, 2.45f);
}

TEST_F(Spikes, OncePerEventOutAndStraightBackIn) {
    CSpike* s = spike(2);
    s->extendTime = 0.5f, s->retractTime = 0.5f;
    EXPECT_EQ(trace(s, 2), (std::vector<std::string>{"0:0", "0:0"}));
    gEventList.setPersistentEvent("OUT", 1);
    frame({s}, 0.25f);
    gEventList.setPersistentEvent("OUT", 0);
    // Out: the flag drops, so the next step already moves back in.
    EXPECT_EQ(trace(s, 8),
              (std::vector<std::string>{"1:0.5", "1:1", "2:1", "3:0.5", "3:0", "0:0", "0:0", "0:0"}));
    EXPECT_EQ(s->areWeActive, 0);
    gEventList.setPersistentEvent("OUT", 1);
    frame({s}, 0.25f);
    gEventList.setPersistentEvent("OUT", 0);
    EXPECT_EQ(s->spikeState, 1);
}

TEST_F(Spikes, ACharacterInThePathIsHitOncePerMovingStepNeverAtRest) {
    CSpike* s = spike(0);
    auto* victim = add<CWoundable>("Victim", {0, 0, 2.8f});
    auto* aside =
        add<CWoundable>("Aside", {3, 0, 2.8f}); // beyond the widened box: the clamped segment misses
    gEventList.setPersistentEvent("GO", 1);
    std::vector<size_t> perFrame;
    for (int i = 0; i < 19; ++i) {
        const size_t before = victim->hits.size();
        frame({s}, 0.25f);
        perFrame.push_back(victim->hits.size() - before);
    }
    gEventList.setPersistentEvent("GO", 0);
    // Out: 0.25 reaches the cylinder (from 2.3), every step after it while moving; none in the pauses; in:
    // until the tip is back behind 2.3.
    EXPECT_EQ(perFrame, (std::vector<size_t>{0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(aside->hits.empty());
    const SDamageInfo& d = victim->hits[0];
    EXPECT_EQ(d.amount, 0.1f);
    EXPECT_EQ(d.kind, 103);
    EXPECT_EQ(d.attacker.get(), s);
    EXPECT_EQ(d.attackerCarrier.get(), s);
    EXPECT_NEAR(d.hitPoint.z, -0.5f, 1e-4f); // the cylinder's near side, in the victim's space
    // A character without collision is never hit.
    victim->answer = eCollisionNone;
    victim->hits.clear();
    gEventList.setPersistentEvent("GO", 1);
    trace(s, 10);
    gEventList.setPersistentEvent("GO", 0);
    EXPECT_TRUE(victim->hits.empty());
}

TEST_F(Spikes, MovesWithoutTimeAndBadNumbersStayFinite) {
    CSpike* s = spike(0);
    s->extendTime = 0.0f;
    s->retractTime = -1.0f;
    s->period = 0.0f;
    gEventList.setPersistentEvent("GO", 1);
    EXPECT_EQ(trace(s, 5, 0.0f), (std::vector<std::string>{"1:0", "2:1", "3:1", "0:0", "1:0"}));
    gEventList.setPersistentEvent("GO", 0);
    CSpike* n = spike(0);
    n->extendDistance = NAN;
    n->param = NAN;
    n->extendTime = NAN;
    n->setup();
    n->areWeActive = 1;
    trace(n, 4);
    EXPECT_TRUE(std::isfinite(n->position.z));
}

TEST(SpikeBlock, RoundTrip) {
    SSpikeText w;
    w.model = "spear.kfm", w.spikeType = 1, w.spikeState = 2, w.areWeActive = 1, w.extendDistance = 3;
    w.startEvent = "A", w.stopEvent = "B", w.extendEvent = "C", w.retractEvent = "D";
    w.extendTime = 0.5f, w.retractTime = 2, w.period = 4, w.damageStrength = 5, w.param = 1;
    const std::string block = writeSpikeBlock(w);
    CSpike read;
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    read.load(&in);
    EXPECT_STREQ(read.model.modelName, "spear.kfm");
    EXPECT_EQ(read.spikeState, 2);
    EXPECT_EQ(read.extendDistance, 3.0f);
    EXPECT_STREQ(read.retractEvent, "D");
    EXPECT_EQ(read.retractTime, 2.0f);
    EXPECT_EQ(read.damageStrength, 5.0f);
    EXPECT_EQ(read.param, 1.0f);
    COutStreamMemory out;
    read.save(&out);
    const std::string text(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    CSpike copy;
    CInStreamMemory again(text.data(), static_cast<int>(text.size()));
    copy.load(&again);
    EXPECT_EQ(copy.period, 4.0f);
    EXPECT_STREQ(copy.startEvent, "A");
}
