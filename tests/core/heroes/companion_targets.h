// Characters for the heroes' blows and aim: a ball of radius 0.5 that records what hits it, and a box to
// aim at.
#pragma once

#include "core/actor/damage_info.h"
#include "core/character/enemy.h"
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

// A target: a 2 x 4 x 2 box that answers rays and one target point at its centre, dead on demand.
class CAimDummy : public CEnemy {
  public:
    int deathState = 0;
    void process(float) override {}
    CBoundingBox3D getLocalBox() override { return {{-1, 0, -1}, {1, 4, 1}}; }
    CollisionType getCollisionInfo(SCollisionInfo*) override { return eCollisionBox; }
    int getDeathState() override { return deathState; }
};
