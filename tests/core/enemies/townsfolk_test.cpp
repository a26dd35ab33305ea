// The hero's friends on the basic enemy: CBasicNPC and the four townsfolk.
#include "core/enemies/townsfolk.h"
#include "core/enemies/twig_zombie.h"

#include "core/actor/actor_type.h"
#include "core/items/box_actor.h"
#include "core/math/xform.h"
#include "core/model/cloth.h"
#include "core/model/model_flush.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/npc_models.h"

#include <Eigen/Dense>

#include <cstring>
#include <string>

namespace {

// Runs the monster world with the townsfolk models and the twig zombie's model added to its file
// tree, so the tests can set up real characters, skeletons and cloth from files.
class Townsfolk : public MonsterWorld {
  protected:
    // The base set-up comes first, since the models are written under its tree. The flush follows
    // the writing, so that skeletons loaded earlier do not stand in for the new files. A failed
    // write leaves here at once, and the test body is then not run.
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeTownsfolkModels(tree.root()));
        ASSERT_TRUE(writeMonsterModel(tree.root(), "twigzombie"));
        flushSkeletons();
    }
    // The motion asked for, not the one playing: it can be checked right after a state function,
    // without running frames.
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
};

// Each class is created by name in "Animation" with its defaults, sets up on its model (cloth included) and
// saves, loads and saves the same text.
TEST_F(Townsfolk, EachClassStartsWithItsDefaultsSetsUpAndRoundTrips) {
    // The plain CBasicNPC stands out by its turn factor of 1.0 and its AnimationState of -1;
    // CHarwick alone keeps motion 0 for both chases.
    const struct {
        const char* name;
        const char* model;
        const char* cloth; // "" for none
        float turn;
        int motions[4]; // stand, walk, near chase, far chase
        int animation;
    } cases[] = {{"CBasicNPC", "ostrow.dfm", "", 1.0f, {0, 0, 1, 1}, -1},
                 {"COstrow", "ostrow.dfm", "ostrowcloth.cth", 1.5f, {0, 0, 1, 1}, 0},
                 {"CSearchParty", "Bill.dfm", "", 1.5f, {0, 0, 1, 1}, 0},
                 {"CHarwick", "Harwick.dfm", "Harwickcloth.cth", 1.5f, {0, 0, 0, 0}, 0},
                 {"CGrandma", "Grandma.dfm", "Grandmadress.cth", 1.5f, {0, 0, 1, 1}, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CVantorActor* actor = createActor(k.name);
        ASSERT_NE(actor, nullptr);
        // Handed to the fixture's list before the next assertion can leave the test.
        monsters.emplace_back(actor);
        auto* npc = static_cast<CBasicNPC*>(asActorOfType(actor, CBasicNPC::actorType.hash));
        ASSERT_NE(npc, nullptr);
        // The name is part of the saved block, so the copy below gets the same one; otherwise the
        // texts would differ.
        std::strcpy(npc->name, "F");
        EXPECT_STREQ(npc->aiStates.getCurrentStateName(), "Animation");
        EXPECT_STREQ(npc->modelName(), k.model);
        EXPECT_EQ(npc->allegiance, 2);
        EXPECT_FLOAT_EQ(npc->radius, 1.0f);
        EXPECT_FLOAT_EQ(npc->chaseTolerance, 0.0f);
        EXPECT_FLOAT_EQ(npc->AlertDistance, 5.0f);
        EXPECT_FLOAT_EQ(npc->turnFactor, k.turn);
        const int motions[4] = {npc->noGoalMotion, npc->idleMotion, npc->walkMotion, npc->runMotion};
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(motions[m], k.motions[m]) << m;
        EXPECT_EQ(npc->AnimationState, k.animation);
        // An assertion that stops the test, because names[0] and cloths[0] are read next. The
        // cloth's name is there before set-up, the cloth itself is checked only after it.
        ASSERT_EQ(npc->clothList.count, k.cloth[0] ? 1 : 0);
        if (k.cloth[0]) EXPECT_STREQ(npc->clothList.names[0], k.cloth);
        npc->setup();
        EXPECT_NE(npc->skeleton, nullptr);
        if (k.cloth[0]) EXPECT_NE(npc->clothList.cloths[0], nullptr);
        // Saved after set-up but loaded into an actor that is not set up: whatever set-up changes
        // in the saved fields must come back from the text alone.
        const std::string saved = saveText(*npc);
        CVantorActor* copy = createActor(k.name);
        monsters.emplace_back(copy);
        std::strcpy(copy->name, "F");
        loadText(*copy, saved);
        EXPECT_EQ(saveText(*copy), saved);
    }
}

TEST_F(Townsfolk, FriendsCountOnlyNonFriendsAsFoesAndOfferNoAimPoints) {
    CPreyHero* hero = addHero({0, 0, 10});
    auto* npc = addMonster<CBasicNPC>({0, 0, 0});
    auto* ostrow = addMonster<COstrow>({2, 0, 0});
    auto* grandma = addMonster<CGrandma>({4, 0, 0});
    auto* twig = addMonster<CTwigZombie>({6, 0, 0});
    // The question has a direction, so the twig zombie is also asked about the friends. The first
    // row asks a friend about itself.
    const struct {
        CCharacter* asker;
        CVantorActor* other;
        int foe;
    } cases[] = {{npc, npc, 0},  {npc, ostrow, 0},  {ostrow, grandma, 0}, {grandma, npc, 0},
                 {npc, hero, 1}, {ostrow, hero, 1}, {npc, twig, 1},       {grandma, twig, 1},
                 {twig, npc, 1}, {twig, ostrow, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.asker->name) + " asks about " + k.other->name);
        EXPECT_EQ(k.asker->isFoe(k.other), k.foe);
    }
    CVector points[16];
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from three different pointer types.
    for (CBasicNPC* friendly :
         {static_cast<CBasicNPC*>(npc), static_cast<CBasicNPC*>(ostrow), static_cast<CBasicNPC*>(grandma)})
        EXPECT_EQ(friendly->getTargetPoints(points), 0) << friendly->name;
}

// Townsfolk in "Death" still report 0 and keep their leader; the plain CBasicNPC lets its leader go. Both
// stand (motion 0) at once.
TEST_F(Townsfolk, DeathStandsTheCharacterAndTownsfolkNeverReportDying) {
    CPreyHero* hero = addHero({0, 0, 10});
    for (const char* name : {"CBasicNPC", "COstrow", "CSearchParty", "CHarwick", "CGrandma"}) {
        SCOPED_TRACE(name);
        CVantorActor* actor = createActor(name);
        monsters.emplace_back(actor);
        auto* npc = static_cast<CBasicNPC*>(actor);
        std::strcpy(npc->name, "F");
        npc->setup();
        addToSet(npc);
        // Starts from motion 1, so that the 0 expected below can only come from entering or
        // running "Death".
        playState(npc, 1);
        npc->followee = hero;
        npc->aiStates.requestState("Death");
        // The request takes effect in the update; a step of 0 makes the change without letting
        // time pass. The state's function is then called directly for one step.
        npc->aiStates.update(0.0f);
        ASSERT_TRUE(npc->aiStates.isInState("Death"));
        npc->deathState(kStep);
        EXPECT_EQ(desired(npc), 0);
        const bool family = std::strcmp(name, "CBasicNPC") != 0;
        EXPECT_EQ(npc->followee, family ? hero : nullptr);
        if (family) EXPECT_EQ(npc->getDeathState(), 0);
    }
}

// The coat is pushed by -1000 x dt x the step's movement in every state, Animation and Death included.
TEST_F(Townsfolk, OstrowsCoatTrailsAgainstTheMoveInEveryState) {
    auto* ostrow = addMonster<COstrow>({0, 0, 0});
    ASSERT_NE(ostrow->clothList.cloths[0], nullptr);
    // One bat of cloth serves the three passes, so the push must be set afresh by each call: one
    // that piled up would read -6.67 along x in the second pass.
    for (const char* state : {"Animation", "Alert", "Death"}) {
        SCOPED_TRACE(state);
        ostrow->aiStates.requestState(state);
        ostrow->aiStates.update(0.0f);
        // With dt 1/30 the factor is -33.33: 0.1 along x gives -3.33, and -0.2 along z gives 6.67.
        ostrow->lastMove = CVector(0.1f, 0.0f, -0.2f);
        ostrow->thinkExtra(kStep);
        const CVector push = ostrow->clothList.cloths[0]->impulse;
        EXPECT_NEAR(push.x, -3.3333333f, 1e-4f);
        EXPECT_NEAR(push.y, 0.0f, 1e-6f);
        EXPECT_NEAR(push.z, 6.6666667f, 1e-4f);
    }
}

// Widens the three rows of four to a full matrix whose last row stays 0 0 0 1, so the expected
// product is worked by Eigen in double precision, apart from the game's own transform code.
Eigen::Matrix4d toEigen(const CXForm& xf) {
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = xf.r(r, c);
    return m;
}

// A broom in either hand, its name in any case, sits at (0.07, -0.15, 0) turned (0, 1.56, 1.56) on that
// hand's bone: the bone's matrix times the broom's. Anything else takes the usual carry transform.
TEST_F(Townsfolk, GrandmaHoldsABroomInAnyCaseInEitherHand) {
    auto* grandma = addMonster<CGrandma>({0, 0, 0});
    const int right = grandma->skeleton->findBone("Bip01 R Hand", 1);
    const int left = grandma->skeleton->findBone("Bip01 L Hand", 1);
    EXPECT_EQ(grandma->hands[0].bone, right);
    // Only hand 0 was checked to have its bone from set-up; the test gives hand 1 the left one
    // itself.
    grandma->hands[1].bone = left;
    playState(grandma, 1);
    CXForm broom;
    xformFromAngles(broom, CVector(0.07f, -0.15f, 0.0f), CVector(0.0f, 1.56f, 1.56f));
    // The last two rows keep the ordinary path covered: "BROOM2.KFM" shows that beginning with the
    // word is not enough.
    const struct {
        const char* model;
        int hand;
        bool isBroom;
    } cases[] = {{"BROOM.KFM", 0, true}, {"broom.kfm", 1, true},   {"bRoOm.KfM", 0, true},
                 {"Broom.kfm", 1, true}, {"BROOM2.KFM", 0, false}, {"DOLL.KFM", 1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        CBoxActor box;
        box.model.setModelName(k.model);
        SCarryHand& hand = grandma->hands[k.hand];
        hand.actor = &box;
        // Set for brooms too, and far from the broom's own placement (0.5 against 0.07 along x),
        // so a broom that wrongly used it would miss the 1e-5 tolerance.
        xformFromAngles(hand.attach, CVector(0.5f, 0.25f, -0.1f), CVector(0.3f, 0.0f, 0.0f));
        const CXForm& bone = grandma->modelInstance.boneMatrices[hand.bone];
        // Applied first on the right: the bone's matrix after the held actor's own placement.
        const Eigen::Matrix4d expected = toEigen(bone) * toEigen(k.isBroom ? broom : hand.attach);
        const Eigen::Matrix4d got = toEigen(grandma->getCarryObjToBodyXForm(k.hand));
        EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-5) << got << "\nexpected\n" << expected;
        // Emptied while the box still exists, since the box is local to this pass and the hand
        // outlives it.
        hand.actor = ActorRef();
    }
}

// Built by hand instead of through addMonster, so that the model can be swapped before set-up and
// set-up runs inside the catch. The fatal text must name the bone that was not found.
TEST_F(Townsfolk, GrandmaWithoutARightHandIsFatal) {
    CGrandma grandma;
    std::strcpy(grandma.name, "Gran");
    grandma.modelInstance.setModelName("Grandma_nohand.dfm");
    const std::string text = fatalTextOf([&] { grandma.setup(); });
    EXPECT_NE(text.find("Bip01 R Hand"), std::string::npos) << text;
}

} // namespace
