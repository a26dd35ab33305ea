#include "core/base/crt_rand.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/math/vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kHalfPi = 1.5707963267948966f;

TEST(WrapAngle, WorkedValues) {
    struct Case {
        float in, out;
    } cases[] = {
        {7.0f, (float)(7.0 - 6.283185307)},
        {-4.0f, (float)(-4.0 + 6.283185307)},
        {kPi, kPi},
        {-kPi, -kPi},
        {0.5f, 0.5f},
        {(float)(0.25 + 3 * 6.283185307), 0.25f}, // several turns in one call
        {(float)(-0.25 - 5 * 6.283185307), -0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wrapAngle(c.in), c.out, 2e-6f) << c.in;
    EXPECT_EQ(wrapAngle(kPi), kPi); // unchanged, bit for bit
    EXPECT_FLOAT_EQ(wrapAngle(7.0f), 0.716814693f);
}

TEST(DirectionToAngles, WorkedValues) {
    struct Case {
        CVector dir, angles;
    } cases[] = {
        {{0, 5, 0}, {-kHalfPi, 0, 0}}, {{0, -5, 0}, {kHalfPi, 0, 0}},
        {{0, 0, 0}, {kHalfPi, 0, 0}},  {{-0.0f, 1, -0.0f}, {-kHalfPi, 0, 0}},
        {{1, 0, 0}, {0, kHalfPi, 0}},  {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, -1}, {0, kPi, 0}},     {{0, -1, 1}, {kPi / 4, 0, 0}},
    };
    for (const Case& c : cases) {
        CVector a = directionToAngles(c.dir);
        EXPECT_NEAR(a.x, c.angles.x, 1e-6f);
        EXPECT_NEAR(a.y, c.angles.y, 1e-6f);
        EXPECT_EQ(a.z, 0.0f);
    }
}

TEST(Vector, LengthAndFixedConversion) {
    EXPECT_FLOAT_EQ(CVector(3, 4, 12).length(), 13.0f);
    EXPECT_FLOAT_EQ(CVector(1e20f, 1e20f, 0).length(), 1.41421356e20f); // no float overflow on the way
    int32_t fixed[3];
    CVector(1.5f, -0.001f, -2.0f / 256.0f * 0.75f).toFixed(fixed);
    EXPECT_EQ(fixed[0], 384);
    EXPECT_EQ(fixed[1], 0);
    EXPECT_EQ(fixed[2], -2);
    CVector v(1, 2, 3);
    v.clear();
    EXPECT_EQ(v, gZeroVector);
}

// Reference values from an independent bytewise CRC-32/MPEG-2 (MSB first, poly 0x04C11DB7).
TEST(Crc32Vector, AddsTheTwelveBytesLeastSignificantFirst) {
    uint32_t crc = 0;
    crc32AddVector(crc, CVector(1.0f, -2.5f, 0.125f));
    EXPECT_EQ(crc, 0x867A4158u);
    crc = 0xFFFFFFFFu;
    crc32AddVector(crc, CVector(1.0f, -2.5f, 0.125f));
    EXPECT_EQ(crc, 0x8FE61579u);
}

class RandomTest : public ::testing::Test {
  protected:
    void TearDown() override { gGame.inSimulate = 0; }
};

TEST_F(RandomTest, TwentyFourBitGenerator) {
    setRandomSeed(0);
    for (uint32_t expected : {1u, 3141822u, 16309319u, 4599916u})
        EXPECT_EQ(nextRandom24(), expected);
    setRandomSeed(12345);
    EXPECT_EQ(nextRandom24(), 13634070u);
    setRandomSeed(0xFFFFFFFFu); // the multiplication wraps at 32 bits, the state keeps 24
    EXPECT_LE(nextRandom24(), 0xFFFFFFu);
}

TEST_F(RandomTest, SimulationDrawsRepeatFromTheSeedAndOthersUseTheLibraryGenerator) {
    gGame.inSimulate = 1;
    setRandomSeed(777);
    float first[16];
    for (float& f : first)
        f = randomFloat(-3.0f, 5.0f);
    setRandomSeed(777);
    for (float f : first)
        EXPECT_EQ(randomFloat(-3.0f, 5.0f), f);

    setRandomSeed(0);
    EXPECT_EQ(randomUnit(), 1.0f * 5.960465188081798e-08f);

    gGame.inSimulate = 0;
    setRandomSeed(99);
    crtSrand(1);
    EXPECT_EQ(randomUnit(), 41.0f * 3.0518509447574615e-05f);
    EXPECT_EQ(gRandomSeed, 99u); // off-step draws leave the simulation's generator alone
}

TEST_F(RandomTest, RandomIntGivesEveryValueItsShare) {
    gGame.inSimulate = 1;
    setRandomSeed(4242);
    struct Range {
        int lo, hi;
    } ranges[] = {{3, 3}, {0, 1}, {-3, 2}, {-10, -7}, {5, 9}};
    for (const Range& r : ranges) {
        const int n = r.hi - r.lo + 1;
        int counts[16] = {};
        const int draws = 6000 * n;
        for (int i = 0; i < draws; ++i) {
            int v = randomInt(r.lo, r.hi);
            ASSERT_GE(v, r.lo);
            ASSERT_LE(v, r.hi);
            ++counts[v - r.lo];
        }
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(counts[k], draws / n, draws / n / 10) << r.lo << ".." << r.hi;
    }
    // The extremes of the unit value land on the ends of the range.
    setRandomSeed(0);
    EXPECT_EQ(randomInt(-3, 2), -3); // r is 1/16777215
    // The whole int range does not overflow: the smallest and largest draws reach its two ends (seeds
    // whose first library draw is 0 and 32767).
    gGame.inSimulate = 0;
    crtSrand(10255105);
    EXPECT_EQ(randomInt(INT_MIN, INT_MAX), INT_MIN);
    crtSrand(153375192);
    EXPECT_EQ(randomInt(INT_MIN, INT_MAX), INT_MAX);
}

// Seeds whose first library draw is 0, 16383, 16384 and 32767 (state * 214013 + 2531011, bits 16-30):
// r = draw / 32767, and r * 1.99999 passes 1 between 16383 (0.99996) and 16384 (1.00002).
TEST_F(RandomTest, RandomIntOffStepSplitsZeroOneAtAboutHalf) {
    gGame.inSimulate = 0;
    const struct {
        unsigned seed;
        int expected;
    } cases[] = {{10255105, 0}, {34352622, 0}, {129277675, 1}, {153375192, 1}};
    for (const auto& c : cases) {
        crtSrand(c.seed);
        EXPECT_EQ(randomInt(0, 1), c.expected) << c.seed;
    }
}

TEST_F(RandomTest, RandomChanceBounds) {
    gGame.inSimulate = 1;
    setRandomSeed(1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(randomChance(0.0f));
        EXPECT_FALSE(randomChance(-1.0f));
        EXPECT_TRUE(randomChance(1.01f));
    }
}

} // namespace
