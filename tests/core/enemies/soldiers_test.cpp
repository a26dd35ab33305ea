// The soldier family on the basic enemy: the Confederate rifleman and its shot, the two phantom soldiers
// and the twig creature.
#include "core/enemies/confederate.h"
#include "core/enemies/phantom_soldiers.h"
#include "core/enemies/soldier_rifle.h"
#include "core/enemies/twig_zombie.h"
#include "core/heroes/rook.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/rook_boxman.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Soldiers : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model :
             {"con_vadrin", "conzombie_vadrin", "unzombie_kestor", "twigzombie", "SM_TWIG"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
    }
    // Runs the state machine's pending change and the class's own state handler once.
    static void think(CBasicEnemy* enemy) {
        enemy->aiStates.update(0.0f);
        enemy->stateTable(kStep, 1);
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
};

// The main hero, keeping every damage record he is given.
class CShotRook : public CRook {
  public:
    std::vector<SDamageInfo> hits;
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return CRook::takeHit(damage);
    }
};

// Each class is created by name with its initial state and transitions, sets up on its model and saves,
// loads and saves the same text.
TEST_F(Soldiers, EachClassStartsSetsUpAndRoundTrips) {
    const struct {
        const char* name;
        const char* initial;
        const char* chaseComplete;
    } cases[] = {{"CConfederate", "Alert", "RangeAttack"},
                 {"CConfederateZombie", "AlertInvisible", "RangeAttack"},
                 {"CUnionZombie", "AlertInvisible", "VanishAttack"},
                 {"CTwigZombie", "Alert", "Attacking"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CVantorActor* actor = createActor(k.name);
        ASSERT_NE(actor, nullptr);
        monsters.emplace_back(actor);
        CBasicEnemy* enemy = asBasicEnemy(actor);
        ASSERT_NE(enemy, nullptr);
        std::strcpy(enemy->name, "S");
        EXPECT_STREQ(enemy->aiStates.getCurrentStateName(), k.initial);
        EXPECT_TRUE(enemy->aiStates.hasTransition("ChaseComplete", k.chaseComplete));
        enemy->setup();
        EXPECT_GE(enemy->modelInstance.getMotionList()->stateCount, 7);
        // The particle systems name the actor they are attached to: it must be found by name.
        gSit.addActor(enemy);
        const std::string saved = saveText(*enemy);
        CVantorActor* copy = createActor(k.name);
        monsters.emplace_back(copy);
        std::strcpy(copy->name, "S");
        loadText(*copy, saved);
        EXPECT_EQ(saveText(*copy), saved);
        gSit.removeActor(enemy);
    }
}

TEST_F(Soldiers, TheTwigRunsNearOnlyWithTheExactName) {
    const struct {
        const char* model;
        int walk;
    } cases[] = {{"twigzombie.dfm", 1}, {"SM_TWIG.DFM", 6}, {"sm_twig.dfm", 1}};
    for (const auto& k : cases) {
        auto* twig = new CTwigZombie;
        monsters.emplace_back(twig);
        twig->modelInstance.setModelName(k.model);
        twig->setup();
        EXPECT_EQ(twig->walkMotion, k.walk) << k.model;
        EXPECT_EQ(twig->runMotion, 6);
        EXPECT_EQ(twig->leavesFootprints, 0);
        EXPECT_GE(twig->fingerBone, 0);
        EXPECT_EQ(twig->handBone, twig->modelInstance.getSkeleton()->bones[twig->fingerBone].parent);
    }
}

// Soldiers never hurt each other; anyone else does.
TEST_F(Soldiers, NoFriendlyFire) {
    CConfederate* a = addMonster<CConfederate>({0, 0, 0});
    CConfederate* b = addMonster<CConfederate>({3, 0, 0});
    CTwigZombie* twig = addMonster<CTwigZombie>({6, 0, 0});
    SDamageInfo damage;
    damage.amount = 20.0f;
    damage.attackerCarrier = b;
    a->takeHit(&damage);
    EXPECT_EQ(a->hitPoints, 100.0f);
    damage.attackerCarrier = twig;
    a->takeHit(&damage);
    EXPECT_EQ(a->hitPoints, 80.0f);
}

// Aiming: past frame 35 it fires once (motion 3); out of shots it goes back to the chase with arrive 7 and
// the melee next; in the fire motion past frame 24 the same.
TEST_F(Soldiers, TheRangeAttackFiresOnceThenGoesToMelee) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 12});
    CConfederate* soldier = addMonster<CConfederate>({0, 0, 0});
    soldier->victim = hero;
    soldier->aiStates.requestState("RangeAttack");
    soldier->aiStates.update(0.0f);
    playState(soldier, 2);
    soldier->modelInstance.curFrameNumber = 30.0f;
    think(soldier);
    EXPECT_EQ(soldier->shotsLeft, 1);
    soldier->modelInstance.curFrameNumber = 36.0f;
    think(soldier);
    EXPECT_EQ(soldier->shotsLeft, 0);
    EXPECT_EQ(desired(soldier), 3);
    think(soldier);
    EXPECT_FLOAT_EQ(soldier->chaseTolerance, 7.0f);
    EXPECT_EQ(soldier->runDistance, 0.0f);
    EXPECT_TRUE(soldier->aiStates.hasTransition("ChaseComplete", "MeleeAttack"));
    soldier->aiStates.update(0.0f);
    EXPECT_STREQ(soldier->aiStates.getCurrentStateName(), "Chasing");
}

// A victim within 15 when the chase runs toward the shot makes 15 the arrive distance.
TEST_F(Soldiers, AVictimWithinFifteenEndsTheChase) {
    for (float distance : {14.0f, 16.0f}) {
        SCOPED_TRACE(distance);
        CPreyHero* hero = addHero({0, 0, distance});
        CConfederate* soldier = addMonster<CConfederate>({0, 0, 0});
        soldier->victim = hero;
        soldier->aiStates.requestState("Chasing");
        soldier->aiStates.update(0.0f);
        soldier->thinkExtra(kStep);
        EXPECT_EQ(soldier->chaseTolerance, distance < 15.0f ? 15.0f : 25.0f);
    }
}

// The shot from the aim at the main hero, ahead, far, aside or on lower ground: it strikes his body once
// with 10 points of bullet damage (101), blood factor 1, the shot's direction at length 10 (toward him), a
// hit point on his body in his own space, carried by the soldier.
TEST_F(Soldiers, TheShotFromTheAimStrikesTheMainHero) {
    ASSERT_TRUE(writeRookFiles(tree.root()));
    flushSkeletons();
    loadFloor();
    const struct {
        const char* what;
        CVector at;
    } cases[] = {
        {"6 ahead", {0, 0, 6}},
        {"14 ahead", {0, 0, 14}},
        {"10 ahead and 6 aside", {6, 0, 10}},
        {"8 ahead, a step lower", {0, -0.5f, 8}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emptySetLists();
        auto* hero = new CShotRook;
        monsters.emplace_back(hero);
        std::strcpy(hero->name, "Rook");
        hero->position = k.at;
        hero->updateOrientation();
        hero->setup();
        gSet->characters.actors[gSet->characters.count++] = hero;
        gSet->setActors.actors[gSet->setActors.count++] = hero;
        heroes[0] = hero;
        heroCount = 1;
        localHeroIndex = 0;
        CConfederate* soldier = addMonster<CConfederate>({0, 0, 0});
        gSet->buildCollisionActorList();
        soldier->victim = hero;
        soldier->aiStates.requestState("RangeAttack");
        soldier->aiStates.update(0.0f);
        for (int i = 0; i < 150 && soldier->shotsLeft > 0; ++i)
            soldier->process(kStep);
        ASSERT_EQ(soldier->shotsLeft, 0);
        ASSERT_EQ(hero->hits.size(), 1u);
        const SDamageInfo& hit = hero->hits[0];
        EXPECT_EQ(hit.amount, 10.0f);
        EXPECT_EQ(hit.kind, 101);
        EXPECT_EQ(hit.bloodFactor, 1.0f);
        EXPECT_EQ(hit.attackerCarrier.get(), soldier);
        EXPECT_NEAR(hit.direction.length(), 10.0f, 1e-3f);
        const CVector toward = hero->position - soldier->position;
        EXPECT_GT(hit.direction.x * toward.x + hit.direction.z * toward.z, 0.9f * 10.0f * toward.length());
        const CBoundingBox3D body = hero->getLocalBox();
        EXPECT_TRUE(body.min.x - 0.01f <= hit.hitPoint.x && hit.hitPoint.x <= body.max.x + 0.01f &&
                    body.min.y - 0.01f <= hit.hitPoint.y && hit.hitPoint.y <= body.max.y + 0.01f &&
                    body.min.z - 0.01f <= hit.hitPoint.z && hit.hitPoint.z <= body.max.z + 0.01f)
            << hit.hitPoint.x << "," << hit.hitPoint.y << "," << hit.hitPoint.z;
        heroes[0] = nullptr;
        heroCount = 0;
    }
}

// A shot at a dead character deals nothing (the victim is a twig creature, a character with a body).
TEST_F(Soldiers, TheShotSparesTheDead) {
    loadFloor();
    CTwigZombie* victim = addMonster<CTwigZombie>({0, 0, 6});
    CConfederate* soldier = addMonster<CConfederate>({0, 0, 0});
    playState(soldier, 0);
    victim->aiStates.requestState("Death");
    victim->aiStates.update(0.0f);
    playState(victim, 3);
    victim->modelInstance.generatePoints(0);
    gSet->buildCollisionActorList();
    fireSoldierRifle(soldier, soldier->breechBone, soldier->muzzleBone, victim);
    EXPECT_EQ(victim->hitPoints, 100.0f);
    EXPECT_EQ(victim->victim.get(), nullptr);
}

// A ghost below half faded in offers no aim point; a dying ghost becomes spectral and fades out in 2.2 s.
TEST_F(Soldiers, GhostsFade) {
    CUnionZombie* ghost = addMonster<CUnionZombie>({0, 0, 0});
    CVector points[kMaxTargetPoints];
    for (float fade : {0.0f, 0.49f, 0.5f, 1.0f}) {
        ghost->FadeVal = fade;
        EXPECT_EQ(ghost->getTargetPoints(points) > 0, fade >= 0.5f) << fade;
    }
    ghost->FadeVal = 0.8f;
    ghost->deathState(kStep);
    EXPECT_EQ(ghost->spectralFlag, 1);
    EXPECT_EQ(ghost->FadeState, 1);
    EXPECT_EQ(ghost->FadeStart, 0.8f);
    EXPECT_EQ(ghost->FadeEnd, 0.0f);
    EXPECT_FLOAT_EQ(ghost->FadeTime, 2.2f);
    EXPECT_EQ(desired(ghost), 5);
}

// The Confederate ghost turns first only while its victim's bearing is above 0.1; otherwise it lunges.
TEST_F(Soldiers, TheLungeTurnsOnlyForOneSide) {
    const struct {
        CVector at;
        bool lunges;
    } cases[] = {{{0, 0, 10}, true}, {{5, 0, 5}, false}, {{-5, 0, 5}, true}};
    for (const auto& k : cases) {
        CPreyHero* hero = addHero(k.at);
        CConfederateZombie* ghost = addMonster<CConfederateZombie>({0, 0, 0});
        playState(ghost, 0);
        ghost->victim = hero;
        ghost->specialAttack();
        EXPECT_EQ(desired(ghost) == 2, k.lunges) << k.at.x;
    }
}

// The Union ghost's vanish: motion 4 fading out over 1.2 s; at frame 40 fading in over 0.75 s; in motion
// 3 it turns to the melee with arrive distance 2.
TEST_F(Soldiers, TheVanishSteps) {
    CPreyHero* hero = addHero({0, 0, 10});
    CUnionZombie* ghost = addMonster<CUnionZombie>({0, 0, 0});
    ghost->victim = hero;
    ghost->FadeVal = 1.0f;
    ghost->specialAttack();
    EXPECT_EQ(ghost->vanishStep, 1);
    EXPECT_EQ(desired(ghost), 4);
    EXPECT_EQ(ghost->FadeEnd, 0.0f);
    EXPECT_FLOAT_EQ(ghost->FadeTime, 1.2f);
    playState(ghost, 4);
    ghost->modelInstance.curFrameNumber = 39.0f;
    ghost->specialAttack();
    EXPECT_EQ(ghost->vanishStep, 1);
    ghost->modelInstance.curFrameNumber = 40.0f;
    ghost->specialAttack();
    EXPECT_EQ(ghost->vanishStep, 2);
    EXPECT_EQ(ghost->FadeEnd, 1.0f);
    EXPECT_FLOAT_EQ(ghost->FadeTime, 0.75f);
    playState(ghost, 3);
    ghost->specialAttack();
    EXPECT_EQ(ghost->vanishStep, 0);
    EXPECT_EQ(ghost->chaseTolerance, 2.0f);
    ghost->aiStates.update(0.0f);
    EXPECT_STREQ(ghost->aiStates.getCurrentStateName(), "MeleeAttack");
}

// Melee distances: beyond R back to the special attack; beyond 4 a plain chase to 2.
TEST_F(Soldiers, GhostMeleeDistances) {
    const struct {
        float distance;
        float tolerance;
        const char* chaseComplete;
        bool chases;
    } cases[] = {{3.0f, 25.0f, "RangeAttack", false},
                 {5.0f, 2.0f, "RangeAttack", true},
                 {7.0f, 6.0f, "RangeAttack", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        CPreyHero* hero = addHero({0, 0, k.distance});
        CConfederateZombie* ghost = addMonster<CConfederateZombie>({0, 0, 0});
        ghost->victim = hero;
        ghost->meleeAttack();
        EXPECT_EQ(desired(ghost), 3);
        EXPECT_EQ(ghost->chaseTolerance, k.tolerance);
        EXPECT_TRUE(ghost->aiStates.hasTransition("ChaseComplete", k.chaseComplete));
        EXPECT_EQ(ghost->aiStates.pendingState == ghost->aiStates.findState("Chasing"), k.chases);
    }
}

// Twig: hits never bleed; the sweep sets speed 1.0; the loop sound plays only while chasing or running.
TEST_F(Soldiers, TheTwigCreature) {
    CPreyHero* hero = addHero({0, 0, 1.5f});
    CTwigZombie* twig = addMonster<CTwigZombie>({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 1.0f;
    damage.bloodFactor = 3.0f;
    twig->takeHit(&damage);
    EXPECT_EQ(damage.bloodFactor, 0.0f);
    EXPECT_EQ(twig->hitPoints, 99.0f);

    twig->victim = hero;
    twig->speed = 0.95f;
    playState(twig, 2);
    twig->attacking();
    EXPECT_EQ(twig->speed, 0.95f);
    // Marker positions 0.15..0.2 are frames 0.3..0.4 (from frame 0 to the first marker at frame 2).
    twig->modelInstance.curFrameNumber = 0.35f;
    twig->attacking();
    EXPECT_EQ(twig->speed, 1.0f);

    for (int state : {0, 1, 6, 2}) {
        playState(twig, state);
        twig->idleSoundTimer = 0.01f;
        twig->idleSoundHandle = 0;
        twig->thinkExtra(kStep);
        EXPECT_EQ(twig->idleSoundTimer == twig->idleSoundPeriod, state == 1 || state == 6) << state;
    }
}

// A bone the class needs missing from its model is the model layer's fatal error.
TEST_F(Soldiers, AMissingBoneIsFatal) {
    const struct {
        const char* className;
        const char* model;
        const char* bone;
    } cases[] = {{"CConfederate", "twigzombie.dfm", "Bip01 gun1"},
                 {"CTwigZombie", "con_vadrin.dfm", "Bip01 L Finger0"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.className);
        CVantorActor* actor = createActor(k.className);
        monsters.emplace_back(actor);
        auto* enemy = asBasicEnemy(actor);
        enemy->modelInstance.setModelName(k.model);
        const std::string text = fatalTextOf([&] { enemy->setup(); });
        EXPECT_NE(text.find(k.bone), std::string::npos) << text;
    }
}

} // namespace

namespace {

class UnionGhostChase : public Soldiers {};

// In a chase toward its melee, a Union ghost whose victim is 8.0 or more away goes back to the vanish
// attack, with 8.0 as the arrive distance; nearer it keeps the melee.
TEST_F(UnionGhostChase, AFarVictimSendsItBackToTheVanishAttack) {
    const struct {
        float distance;
        const char* chaseComplete;
    } cases[] = {{7.9f, "MeleeAttack"}, {8.0f, "VanishAttack"}, {12.0f, "VanishAttack"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distance);
        emptySetLists();
        CPreyHero* hero = addHero({0, 0, k.distance});
        CUnionZombie* ghost = addMonster<CUnionZombie>({0, 0, 0});
        ghost->victim = hero;
        ghost->aiStates.requestState("Chasing");
        ghost->aiStates.update(0.0f);
        ASSERT_TRUE(ghost->aiStates.isInState("Chasing"));
        ghost->aiStates.setTransitionTarget("ChaseComplete", "MeleeAttack");
        ghost->chaseTolerance = 2.0f;
        ghost->thinkExtra(kStep);
        ASSERT_EQ(ghost->victim.get(), hero);
        EXPECT_TRUE(ghost->aiStates.hasTransition("ChaseComplete", k.chaseComplete));
        EXPECT_EQ(ghost->chaseTolerance, k.chaseComplete[0] == 'V' ? 8.0f : 2.0f);
    }
}

} // namespace
