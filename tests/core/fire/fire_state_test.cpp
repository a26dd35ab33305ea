// The effect pools' saved-game block: byte-for-byte round trips, only craters after a load, and every
// malformed block refused with the pools left reset.
#include "support/stream/stream.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/beam_fixtures.h"

#include <string>

namespace {

class FireState : public FireScene {
  protected:
    static std::string saved() {
        COutStreamMemory out;
        EXPECT_EQ(gFire.save(&out), 1);
        return std::string(reinterpret_cast<const char*>(out.bytes()), out.written());
    }
    static int load(const std::string& text, std::string* error = nullptr) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        return gFire.load(&in, error);
    }
};

TEST_F(FireState, SaveLoadSaveGivesTheSameBytes) {
    const std::string good = goodFireState();
    ASSERT_EQ(load(good), 1);
    EXPECT_EQ(saved(), good);
    EXPECT_EQ(gCraterPool.records[3].active, 1);
    EXPECT_EQ(gCraterPool.records[3].pending, 1);
    EXPECT_EQ(gCraterPool.records[7].pending, 0);
    EXPECT_EQ(gCraterPool.records[7].smokeTimer, 0.125f);
    EXPECT_EQ(gCraterPool.records[3].corners[3], CVector(10.5f, 9.5f, 8.5f));

    // A live game: only the craters come back, with their pending flags.
    freshPools();
    spawnCrater({0, 1, 0}, 2.0f);
    spawnCrater({4, 1, 0}, 2.0f);
    gCraterPool.records[1].pending = 1;
    spawnSmoke({0, 1, 0}, 1.0f, nullptr, 0xFFFF);
    spawnSpark({0, 1, 0}, nullptr, 0x10000, 0x10000, 0, 0x10000);
    spawnStake({0, 1, 11}, {0, 0, 0}, {0, 0, -1}, eGroundDirt);
    createExplosion({-4, 1, 0}, 2.0f, 1.0f, 1.0f);
    spawnLightningBolt({0, 0, 0}, 16, 0, 0);
    const std::string text = saved();
    EXPECT_EQ(text.rfind("Fire state\n1\n", 0), 0u);
    ASSERT_EQ(load(text), 1);
    EXPECT_EQ(saved(), text);
    int active = 0;
    for (const auto& c : gCraterPool.records)
        active += c.active;
    EXPECT_EQ(active, 3);
    EXPECT_EQ(gCraterPool.records[0].pending, 0);
    EXPECT_EQ(gCraterPool.records[1].pending, 1);
    EXPECT_EQ(gSmokePool.records[0].active, 0);
    EXPECT_EQ(gSparkPool.records[0].life, 0.0f);
    EXPECT_EQ(gStakePool.count, 0);
    EXPECT_EQ(gExplosionPool.records[0].timeLeft, 0.0f);
    EXPECT_EQ(gBoltPool.records[0].timeLeft, 0.0f);
    // The next per-frame backdrop pass draws the pending one.
    recorder.clear();
    gFire.renderDecals(0, 1);
    EXPECT_EQ(recorder.polys.size(), 2u);
    // The version is read and not acted on; a last line without its newline still reads.
    EXPECT_EQ(load(fireStateText(std::vector<SFireStateCrater>(20), "7")), 1);
    std::string unterminated = good;
    unterminated.pop_back();
    EXPECT_EQ(load(unterminated), 1);
}

TEST_F(FireState, EachMalformedBlockIsRefusedWithThePoolsReset) {
    for (const auto& [name, text] : malformedFireStates()) {
        SCOPED_TRACE(name);
        spawnCrater({0, 1, 0}, 2.0f);
        spawnSmoke({0, 1, 0}, 1.0f, nullptr, 0xFFFF);
        std::string error;
        EXPECT_EQ(load(text, &error), 0);
        EXPECT_EQ(error.rfind("Fire state: ", 0), 0u) << error;
        for (const auto& c : gCraterPool.records)
            EXPECT_EQ(c.active, 0);
        EXPECT_EQ(gSmokePool.records[0].active, 0);
    }
}

} // namespace
