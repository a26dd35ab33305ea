/*
 * Checks the fast square root estimates, the shared current transform and the cardinal spline
 * against values worked out by hand. The transform is global state: a load call sets it, and the
 * apply and rotate calls that follow read it. The spline works in two steps, first turning a
 * position and a tension into four weights, then blending four points, floats or ints with them.
 */
#include "core/math/approx.h"
#include "core/math/spline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ApproxSqrt, ConstantsAndWorkedValues) {
    EXPECT_EQ(gApproxOne, 0x3F800000);
    // Half the bit pattern of 1.0f; the inverse bias on the next line is one and a half times it.
    // Halving a float's bits roughly halves its exponent, and these constants bring the result
    // back into range.
    EXPECT_EQ(gApproxSqrtBias, 0x1FC00000);
    EXPECT_EQ(gApproxInvSqrtBias, 0x5F400000);
    struct Case {
        float x, sqrt, invSqrt;
    } cases[] = {{1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 0.5f}, {16.0f, 4.0f, 0.25f}, {0.25f, 0.5f, 2.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(approxSqrt(c.x), c.sqrt);
        EXPECT_EQ(approxInvSqrt(c.x), c.invSqrt);
    }
    // Between powers of four the estimate is off: 2.0f is 0x40000000, half of that plus the bias
    // is 0x3FC00000, or 1.5 instead of 1.414.
    EXPECT_EQ(approxSqrt(2.0f), 1.5f);
    // First-order estimates: bounded relative error over a full binade pair.
    double worstSqrt = 0, worstInv = 0;
    // The error repeats with every factor of four, so 1 to 4 covers it.
    for (float x = 1.0f; x < 4.0f; x += 1.0f / 4096) {
        worstSqrt = std::max(worstSqrt, std::fabs(approxSqrt(x) / std::sqrt(x) - 1.0));
        worstInv = std::max(worstInv, std::fabs(approxInvSqrt(x) * std::sqrt(x) - 1.0));
    }
    EXPECT_LT(worstSqrt, 0.0615);
    EXPECT_LT(worstInv, 0.089);
}

TEST(CurrentTransform, LoadApplyRotate) {
    CMatrix m;
    m.fromEulerAngles(CVector(0, 1.5707963f, 0)); // +Z turns to +X
    CVector out;
    loadCurrentTransform(m, CVector(10, 0, 0));
    applyCurrentTransform(out, CVector(0, 0, 1));
    EXPECT_NEAR(out.x, 11.0f, 1e-6f);
    // Rotation leaves out the translation of 10, giving 1 where apply gave 11.
    rotateByCurrentTransform(out, CVector(0, 0, 1));
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    // The transpose of a rotation is its inverse, so +X goes back to +Z.
    loadCurrentTransformTransposed(m);
    applyCurrentTransform(out, CVector(1, 0, 0));
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    loadCurrentTransform(m);
    applyCurrentTransform(out, CVector(0, 2, 0));
    EXPECT_NEAR(out.y, 2.0f, 1e-6f);
}

TEST(CardinalSpline, EndsLineAndTension) {
    const CVector p[4] = {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}};
    SSplineWeights w;
    CVector out;
    // The curve runs from p[1] to p[2]; at t = 0 all the weight is on p[1], whatever the tension.
    cardinalSplineWeights(w, 0.0f, 0.3f);
    EXPECT_EQ(w.w[0], 0.0f);
    EXPECT_EQ(w.w[1], 1.0f);
    EXPECT_EQ(w.w[2], 0.0f);
    EXPECT_EQ(w.w[3], 0.0f);
    cardinalSplineWeights(w, 1.0f, 0.3f);
    splineBlendPoints(out, w, p);
    EXPECT_NEAR(out.x, p[2].x, 1e-6f);
    EXPECT_NEAR(out.y, p[2].y, 1e-6f);

    for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
        cardinalSplineWeights(w, t, 0.0f); // Catmull-Rom through equally spaced points on a line
        splineBlendPoints(out, w, p);
        EXPECT_NEAR(out.x, 1.0f + t, 1e-6f);
        EXPECT_NEAR(out.y, 2.0f + 2.0f * t, 1e-6f);
    }
    cardinalSplineWeights(w, 0.5f, 0.0f);
    splineBlendTangents(out, w, p);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 2.0f, 1e-6f);

    cardinalSplineWeights(w, 0.0f, 1.0f); // full tension: zero tangents at the ends
    splineBlendTangents(out, w, p);
    EXPECT_EQ(out, gZeroVector);

    const float f[4] = {0, 10, 20, 30};
    const int n[4] = {0, 10, 20, 31};
    cardinalSplineWeights(w, 0.5f, 0.0f);
    EXPECT_NEAR(splineBlendFloat(w, f), 15.0f, 1e-5f);
    // The last argument selects the tangent: the values climb by 10 per unit of t.
    EXPECT_NEAR(splineBlendFloat(w, f, true), 10.0f, 1e-5f);
    // At t = 0.5 the weights are -1/16, 9/16, 9/16 and -1/16, so (90 + 180 - 31) / 16 = 14.9375;
    // truncation would give 14.
    EXPECT_EQ(splineBlendInt(w, n), 15); // 14.9375 rounds to 15
    initSplines();
}

} // namespace
