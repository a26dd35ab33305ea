// Cardinal-spline weights and blends: a curve from p1 (t = 0) to p2 (t = 1) shaped by p0 and p3,
// with tangents s (p2 - p0) and s (p3 - p1) where s = (1 - tension) / 2 (tension 0: Catmull-Rom).
#pragma once

#include "core/math/vector.h"

struct SSplineWeights {
    float w[4]; // point weights
    float d[4]; // tangent weights
};

void initSplines(); // start-up hook; nothing to prepare

void cardinalSplineWeights(SSplineWeights& out, float t, float tension);
void splineBlendPoints(CVector& out, const SSplineWeights& weights, const CVector p[4]);
void splineBlendTangents(CVector& out, const SSplineWeights& weights, const CVector p[4]);
// Blends of four scalars: the point blend, or the tangent blend when `tangent` is set.
float splineBlendFloat(const SSplineWeights& weights, const float p[4], bool tangent = false);
// The same, rounded to the nearest integer.
int splineBlendInt(const SSplineWeights& weights, const int p[4], bool tangent = false);
