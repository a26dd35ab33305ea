// The ghost girl: her two particle effects, what she carries and her melee.
#include "core/enemies/ghost_girl.h"

#include "core/actor/actor_type.h"
#include "core/items/box_actor.h"
#include "core/math/xform.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "engine/ini/settings.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class GhostGirl : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "Robin"));
        flushSkeletons();
        savedDensity = particleDensity;
    }
    void TearDown() override {
        particleDensity = savedDensity;
        MonsterWorld::TearDown();
    }
    // Particles the system has emitted since it was attached (its ring of slots fills in order).
    static int emitted(const CSimpleParticleSystem& system) { return system.nextSlot; }
    int savedDensity = 65535;
};

TEST_F(GhostGirl, StartsInAnimationSetsUpAndRoundTrips) {
    CVantorActor* actor = createActor("CRobin");
    ASSERT_NE(actor, nullptr);
    monsters.emplace_back(actor);
    auto* robin = static_cast<CRobin*>(actor);
    std::strcpy(robin->name, "Robin");
    EXPECT_STREQ(robin->aiStates.getCurrentStateName(), "Animation");
    EXPECT_TRUE(robin->aiStates.hasTransition("ChaseComplete", "MeleeAttack"));
    EXPECT_EQ(robin->drawSecondPass, 1);
    EXPECT_FALSE(robin->particleSystems[0].isActive());
    robin->setup();
    EXPECT_EQ(robin->hands[0].bone, robin->skeleton->findBone("Bip01 R Hand", 1));
    EXPECT_EQ(robin->headBone, robin->skeleton->findBone("Bip01 Head", 1));
    // The particle systems name the actor they are attached to: it must be found by name.
    gSit.addActor(robin);
    const std::string saved = saveText(*robin);
    CVantorActor* copy = createActor("CRobin");
    monsters.emplace_back(copy);
    std::strcpy(copy->name, "Robin");
    loadText(*copy, saved);
    EXPECT_EQ(saveText(*copy), saved);
    gSit.removeActor(robin);
}

// Idle, nothing is made and the timer runs below 0; the first emission follows at once after a start, then
// one batch each 0.05 s. At density 0 the cloud makes nothing while the ring still makes its 20.
TEST_F(GhostGirl, EffectsEmitEveryTwentiethOfASecondOnceStarted) {
    const struct {
        int system;
        int density;
        int perBatch;
    } cases[] = {{0, 65535, 20}, {1, 65535, 20}, {0, 0, 0}, {1, 0, 20}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "system " << k.system << " density " << k.density);
        particleDensity = k.density;
        auto* robin = addMonster<CRobin>({0, 0, 0});
        for (int i = 0; i < 6; ++i)
            robin->thinkExtra(kStep);
        EXPECT_LE(robin->particleTimer, 0.0f);
        EXPECT_EQ(emitted(robin->particleSystems[k.system]), 0);
        robin->particleSystems[k.system].start(1);
        robin->thinkExtra(0.01f);
        EXPECT_EQ(emitted(robin->particleSystems[k.system]), k.perBatch);
        EXPECT_FLOAT_EQ(robin->particleTimer, 0.05f);
        robin->thinkExtra(0.04f); // 0.01 left: nothing new
        EXPECT_EQ(emitted(robin->particleSystems[k.system]), k.perBatch);
        robin->thinkExtra(0.02f);
        EXPECT_EQ(emitted(robin->particleSystems[k.system]), 2 * k.perBatch);
        EXPECT_EQ(emitted(robin->particleSystems[1 - k.system]), 0);
    }
}

TEST_F(GhostGirl, TheRingLiesTenUnitsOutAndRises) {
    auto* robin = addMonster<CRobin>({0, 0, 0});
    robin->particleSystems[1].start(1);
    robin->thinkExtra(0.2f);
    int rising = 0;
    for (int i = 0; i < 20; ++i) {
        const SSimpleParticle& p = robin->particleSystems[1].particles[i];
        const CVector off = p.position - robin->position;
        EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 10.0f, 1e-3f);
        EXPECT_EQ(p.acceleration.y, 1.5f);
        rising += p.velocity.y == 0.5f ? 1 : 0;
    }
    EXPECT_GT(rising, 0);
    EXPECT_LT(rising, 20);
}

// A doll takes the usual carry transform; a bowl (any case) and any other box its own fixed placement.
TEST_F(GhostGirl, WhatSheCarriesSitsByItsModel) {
    auto* robin = addMonster<CRobin>({0, 0, 0});
    playState(robin, 1);
    CXForm bowl, other;
    xformFromAngles(bowl, CVector(0.2f, -0.08f, 0.0f), CVector(0.0f, -2.1f, -1.75f));
    xformFromAngles(other, CVector(0.2f, 0.0f, 0.1f), CVector(3.0f, 0.0f, 1.8f));
    SCarryHand& hand = robin->hands[0];
    xformFromAngles(hand.attach, CVector(0.5f, 0.25f, -0.1f), CVector(0.3f, 0.0f, 0.0f));
    const CXForm& bone = robin->modelInstance.boneMatrices[hand.bone];
    const struct {
        const char* model;
        const CXForm* own; // null: the usual transform
    } cases[] = {{"WOOD_BOWL.KFM", &bowl},
                 {"wood_bowl.kfm", &bowl},
                 {"DOLL.KFM", nullptr},
                 {"Doll.Kfm", nullptr},
                 {"BROOM.KFM", &other}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        CBoxActor box;
        box.model.setModelName(k.model);
        hand.actor = &box;
        const CXForm expected = multiplyXForm(k.own ? *k.own : hand.attach, bone);
        const CXForm got = robin->getCarryObjToBodyXForm(0);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << i;
        hand.actor = ActorRef();
    }
}

} // namespace
