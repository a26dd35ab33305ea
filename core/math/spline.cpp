/*
 * Evaluates one curve segment in two steps: cardinalSplineWeights turns t and the tension into
 * four point weights and four tangent weights, and the splineBlend functions apply either set to
 * four control values. The weights do not depend on the control values, so one filled
 * SSplineWeights serves many blends at the same t.
 */
#include "core/math/spline.h"

#include <cmath>

void initSplines() {}

// The point weights sum to 1; d holds their derivatives by t, which sum to 0. At t = 0 w is (0, 1,
// 0, 0) and at t = 1 it is (0, 0, 1, 0), so the curve meets p1 and p2.
void cardinalSplineWeights(SSplineWeights& out, float t, float tension) {
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t, t3 = t2 * t;
    out.w[0] = -s * t3 + 2.0f * s * t2 - s * t;
    out.w[1] = (2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f;
    out.w[2] = (s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t;
    out.w[3] = s * t3 - s * t2;
    out.d[0] = -3.0f * s * t2 + 4.0f * s * t - s;
    out.d[1] = 3.0f * (2.0f - s) * t2 + 2.0f * (s - 3.0f) * t;
    out.d[2] = 3.0f * (s - 2.0f) * t2 + 2.0f * (3.0f - 2.0f * s) * t + s;
    out.d[3] = 3.0f * s * t2 - 2.0f * s * t;
}

namespace {

// Summed in the order p0..p3, each product and sum a float.
float blend(const float* k, float a, float b, float c, float d) {
    float sum = k[0] * a;
    sum += k[1] * b;
    sum += k[2] * c;
    sum += k[3] * d;
    return sum;
}

void blendVector(CVector& out, const float* k, const CVector p[4]) {
    out.x = blend(k, p[0].x, p[1].x, p[2].x, p[3].x);
    out.y = blend(k, p[0].y, p[1].y, p[2].y, p[3].y);
    out.z = blend(k, p[0].z, p[1].z, p[2].z, p[3].z);
}

} // namespace

void splineBlendPoints(CVector& out, const SSplineWeights& weights, const CVector p[4]) {
    blendVector(out, weights.w, p);
}

void splineBlendTangents(CVector& out, const SSplineWeights& weights, const CVector p[4]) {
    blendVector(out, weights.d, p);
}

float splineBlendFloat(const SSplineWeights& weights, const float p[4], bool tangent) {
    return blend(tangent ? weights.d : weights.w, p[0], p[1], p[2], p[3]);
}

int splineBlendInt(const SSplineWeights& weights, const int p[4], bool tangent) {
    const float* k = tangent ? weights.d : weights.w;
    // Ties go to the even integer in the default rounding mode: 2.5 gives 2.
    return (int)std::lrint(blend(k, (float)p[0], (float)p[1], (float)p[2], (float)p[3]));
}
