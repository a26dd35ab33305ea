// The movers' test world: the items world with the movers' models and courses in a scratch tree, a
// box-man character with a fixed cylinder that records its deaths and hits, and movers that record the
// sounds they start.
#pragma once

#include "core/actor/damage_info.h"
#include "core/character/character.h"
#include "core/set/set.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/mover_models.h"

#include <string>
#include <vector>

// A character standing on its feet with a cylinder from 0.5 to 6 above them, radius `r`, that records the
// deaths and hits it is dealt.
template <class Base> class CCylinderCharacter : public Base {
  public:
    float r = 0.5f;
    std::vector<int> kills;
    std::vector<SDamageInfo> hits;
    CollisionType getCollisionInfo(SCollisionInfo* info) override {
        info->cylinderBottom = 0.5f;
        info->cylinderTop = 6.0f;
        info->cylinderRadius = r;
        return eCollisionCylinder;
    }
    void kill(int kind, const CVector*, float) override { kills.push_back(kind); }
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
    int getDeathState() override { return 0; }
};

// The box-man: such a character of its own class "CBoxMan", which belongs to no registry.
class CTestMan : public CCylinderCharacter<CCharacter> {
  public:
    SActorType* getActorType() const override {
        static SActorType record = [] {
            SActorType r{};
            std::snprintf(r.name, sizeof r.name, "%s", "CBoxMan");
            r.parent = &CCharacter::actorType;
            r.hash = hashActorTypeName("CBoxMan");
            return r;
        }();
        return &record;
    }
};

// A mover class that records the sounds it starts (flat or following) instead of playing them; each
// start answers a fresh handle.
template <class Mover> class CSoundRecordingMover : public Mover {
  public:
    std::vector<std::string> sounds;
    SfxHandle next = 100;
    SfxHandle playSfx(const char* sfx) override {
        sounds.push_back(sfx);
        return next++;
    }
    SfxHandle playSfxFollow(const char* sfx) override {
        sounds.push_back(std::string("~") + sfx);
        return next++;
    }
};

class MoverWorld : public ItemsWorld {
  protected:
    CTempTree tree;
    void SetUp() override {
        ItemsWorld::SetUp();
        ASSERT_TRUE(fixture::writeMoverModels(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        flushKeyFramedModels();
    }
};
