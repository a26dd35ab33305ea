/*
 * Pins the generator to a known sequence for seed 1, started afresh by seeding again, and its
 * values to 0 through kCrtRandMax.
 */
#include "core/base/crt_rand.h"

#include <gtest/gtest.h>

TEST(CrtRand, MatchesTheOriginalSequence) {
    crtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(crtRand(), value);
    crtSrand(1);
    EXPECT_EQ(crtRand(), 41);
}

TEST(CrtRand, StaysInRange) {
    crtSrand(12345);
    for (int i = 0; i < 100000; ++i) {
        int v = crtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kCrtRandMax);
    }
}
