// Characters for the companion heroes' blows: a ball of radius 0.5 that records what hits it.
#pragma once

#include "core/actor/damage_info.h"
#include "tests/core/character/enemy_test_classes.h"

#include <vector>

class CTestTarget : public CTestMonster {
  public:
    std::vector<SDamageInfo> hits;
    int isPointInside(const CVector& local, float margin) override {
        return local.length() <= 0.5f + margin ? 1 : 0;
    }
    int intersectSegment(const CVector& a, const CVector& b, CVector* outHit) override {
        // The segment's nearest point to the centre within 0.5.
        const CVector d = b - a;
        const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
        float t = len2 > 0.0f ? -(a.x * d.x + a.y * d.y + a.z * d.z) / len2 : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const CVector p = a + d * t;
        if (p.length() > 0.5f) return 0;
        if (outHit) *outHit = p;
        return 1;
    }
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
};
