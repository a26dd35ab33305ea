// The smiley: registration and block, what each variant takes from each damage type, the elephant gun's
// count and cooldown, the grab with its squeezes, "Capture", being pushed and its target points.
#include "core/enemies/smiley.h"

#include "core/actor/damage_info.h"
#include "core/enemies/monster_kit.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/math/random.h"
#include "core/model/model_flush.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/monster_models.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class Smiley : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"smiley", "smiley2", "smiley3"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
        loadFloor();
        setRandomSeed(175);
    }
    CSmiley* addSmiley(const CVector& at, const char* model = "smiley.dfm") {
        auto* smiley = new CSmiley;
        monsters.emplace_back(smiley);
        std::snprintf(smiley->name, sizeof smiley->name, "smiley%zu", monsters.size());
        smiley->modelInstance.setModelName(model);
        smiley->position = at;
        smiley->updateOrientation();
        smiley->setup();
        addToSet(smiley);
        return smiley;
    }
    static void run(CSmiley* smiley, int frames) {
        for (int i = 0; i < frames; ++i)
            smiley->process(kStep);
    }
};

TEST(SmileyClass, TheRegistryCreatesItAndItsBlockReadsBack) {
    std::unique_ptr<CVantorActor> made(createActor("CSmiley"));
    auto* smiley = static_cast<CSmiley*>(made.get());
    ASSERT_NE(smiley, nullptr);
    EXPECT_TRUE(isActorOfTypeHash(smiley, CEnemy::actorType.hash));
    EXPECT_STREQ(smiley->modelName(), "smiley.dfm");
    EXPECT_EQ(smiley->floorProbe, 0.6f);
    EXPECT_EQ(smiley->radius, 0.9f);
    EXPECT_EQ(smiley->activityHeight, 50.0f);
    EXPECT_EQ(smiley->activityRadius, 100.0f);
    EXPECT_EQ(smiley->smileyGuardDistance, 100.0f);
    EXPECT_EQ(smiley->smileyExtra(), 0);

    CSmiley first;
    std::strcpy(first.name, "S");
    first.smileyGuardDistance = 33.5f;
    first.speed = 1.05f;
    first.modelInstance.setModelName("smiley2.dfm");
    const std::string text = saveText(first);
    EXPECT_NE(text.find("33.5"), std::string::npos) << text;
    CSmiley second;
    std::strcpy(second.name, "S");
    loadText(second, text);
    EXPECT_EQ(second.smileyGuardDistance, 33.5f);
    EXPECT_STREQ(second.modelName(), "smiley2.dfm");
    EXPECT_EQ(saveText(second), text);
}

// A hit of 10 by damage type: the plain smiley takes the low types and nothing else (the elephant gun's
// first hit counts only); the other two variants take nothing and do not even flinch.
TEST_F(Smiley, EachVariantTakesOnlyItsDamageTypes) {
    struct Case {
        const char* model;
        int kind;
        float lost;
    };
    const Case cases[] = {{"smiley.dfm", 0, 10},   {"smiley.dfm", 4, 0},   {"smiley.dfm", 11, 10},
                          {"smiley.dfm", 12, 0},   {"smiley.dfm", 100, 0}, {"smiley.dfm", 101, 0},
                          {"smiley.dfm", 107, 0},  {"smiley2.dfm", 0, 0},  {"smiley2.dfm", 11, 0},
                          {"smiley2.dfm", 107, 0}, {"smiley3.dfm", 0, 0},  {"smiley3.dfm", 101, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.kind));
        CSmiley* smiley = addSmiley({0, 0, 0}, c.model);
        smiley->hitPoints = 100.0f;
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.kind = c.kind;
        smiley->takeHit(&hit);
        EXPECT_EQ(smiley->hitPoints, 100.0f - c.lost);
        const bool plain = std::strcmp(c.model, "smiley.dfm") == 0;
        EXPECT_EQ(smiley->modelInstance.desiredState == 3, plain);
        if (!plain) EXPECT_EQ(hit.kind, 100);
    }
}

// The elephant gun counts once a second: the first two counted hits do nothing, the third cuts a limb for
// certain, blood or not.
TEST_F(Smiley, TheElephantGunCutsFromItsThirdCountedHit) {
    addHero({0, 0, 20});
    gGame.bloodFlag = 0;
    CSmiley* smiley = addSmiley({0, 0, 0});
    smiley->hitPoints = 1000.0f;
    const auto shoot = [&] {
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.kind = 107;
        smiley->takeHit(&hit);
    };
    const auto partsOn = [&] {
        int on = 0;
        for (int slot = 0; slot < kSmileyParts; ++slot)
            on += smiley->partOn(slot) ? 1 : 0;
        return on;
    };
    shoot();
    shoot(); // within the cooldown: not counted
    EXPECT_EQ(smiley->bigGunHits, 1);
    run(smiley, 31);
    shoot();
    EXPECT_EQ(smiley->bigGunHits, 2);
    EXPECT_EQ(smiley->hitPoints, 1000.0f);
    EXPECT_EQ(partsOn(), kSmileyParts);
    run(smiley, 31);
    shoot();
    EXPECT_EQ(smiley->bigGunHits, 3);
    EXPECT_LT(partsOn(), kSmileyParts);
    EXPECT_LT(smiley->hitPoints, 1000.0f);
}

// The grab: hold at 101, three squeezes of which the third gives a kind-4 hit of 0 (a fresh record), let go
// at 102; the punches of the right hand hurt meanwhile.
TEST_F(Smiley, TheGrabSqueezesThriceAndLetsGo) {
    CPreyHero* hero = addHero({0, 0, 2});
    CSmiley* smiley = addSmiley({0, 0, 0});
    smiley->scriptVictim = hero;
    smiley->victim = hero;
    playState(smiley, 9);
    bool held = false;
    for (int frame = 0; frame < 90 && monster_kit::currentState(smiley) == 9; ++frame) {
        run(smiley, 1);
        held = held || hero->grabbedBy.get() == smiley;
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(smiley->squeezeCount, 3);
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
    int squeezes = 0;
    for (const SDamageInfo& hit : hero->hits)
        if (hit.kind == 4) {
            ++squeezes;
            EXPECT_EQ(hit.amount, 0.0f);
        }
    EXPECT_EQ(squeezes, 1);
}

// While "Capture" holds the searching smiley takes no victim.
TEST_F(Smiley, CaptureHaltsTheHunt) {
    addHero({0, 0, 6});
    CSmiley* smiley = addSmiley({0, 0, 0});
    playState(smiley, 1);
    gEventList.setGameFlag("Capture", 1);
    run(smiley, 60);
    EXPECT_EQ(smiley->victim.get(), nullptr);
    gEventList.setGameFlag("Capture", 0);
    run(smiley, 60);
    EXPECT_NE(smiley->victim.get(), nullptr);
}

// A pusher goes into its right hand, 4 below the hand; a dead smiley lets it go instead.
TEST_F(Smiley, APusherGoesIntoItsHand) {
    CPreyHero* hero = addHero({0, 0, 2});
    CSmiley* smiley = addSmiley({0, 0, 0});
    EXPECT_EQ(smiley->pushedBy(nullptr, CVector(0, 0, 0)), 0);
    EXPECT_EQ(smiley->pushedBy(hero, CVector(0, 0, 0)), 1);
    const CVector hand = smiley->boneToWorld(CSmiley::bones[CSmiley::bRHand], CVector(0, 0, 0));
    EXPECT_NEAR(hero->position.x, hand.x, 1e-4f);
    EXPECT_NEAR(hero->position.y, hand.y - 4.0f, 1e-4f);
    EXPECT_NEAR(hero->position.z, hand.z, 1e-4f);
    hero->grabbedBy = smiley;
    playState(smiley, 8);
    const CVector before = hero->position;
    EXPECT_EQ(smiley->pushedBy(hero, CVector(0, 0, 0)), 1);
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
    EXPECT_EQ(hero->position.y, before.y);
}

TEST_F(Smiley, TargetPointsAndHeadLoss) {
    addHero({0, 0, 20});
    CVector out[8];
    EXPECT_EQ(addSmiley({0, 0, 0})->getTargetPoints(out), 5);
    EXPECT_EQ(addSmiley({5, 0, 0}, "smiley3.dfm")->getTargetPoints(out), 0);
    CSmiley* headless = addSmiley({-5, 0, 0});
    headless->modelInstance.partStatus[headless->parts[CSmiley::eHead]] = 0;
    run(headless, 1);
    EXPECT_EQ(headless->hitPoints, 0.0f);
    EXPECT_EQ(headless->modelInstance.desiredState, 7);
}

} // namespace
