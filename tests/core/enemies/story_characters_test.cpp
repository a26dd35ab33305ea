// Ezra, the high priest and the two musicians on the monster harness.
#include "core/enemies/story_characters.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/event/event_list.h"
#include "core/items/glass.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/friendly_writer.h"

#include <Eigen/Dense>

#include <cstring>
#include <string>

namespace {

class StoryCharacters : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeFriendlyModels(tree.root()));
        flushSkeletons();
        gSit.deleteCount = 0;
    }
    void TearDown() override {
        gSit.deleteCount = 0;
        MonsterWorld::TearDown();
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
    static int queued(CVantorActor* actor) {
        int count = 0;
        for (int i = 0; i < gSit.deleteCount; ++i)
            count += gSit.deleteQueue[i] == actor;
        return count;
    }
};

// Each class by name: its model, set-up, and its block read from the writer, saved, read and saved again.
TEST_F(StoryCharacters, EachClassLoadsItsBlockAndRoundTrips) {
    const struct {
        const char* name;
        const char* model;
    } cases[] = {{"CEzra", "ezra.dfm"},
                 {"CHighPriestOfGardath", "priest.dfm"},
                 {"CBassPlayer", "bassplayer.dfm"},
                 {"CDrummer", "drummer.dfm"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CVantorActor* actor = createActor(k.name);
        ASSERT_NE(actor, nullptr);
        monsters.emplace_back(actor);
        auto* npc = static_cast<CNPC*>(asActorOfType(actor, CNPC::actorType.hash));
        ASSERT_NE(npc, nullptr);
        EXPECT_STREQ(npc->modelName(), k.model);
        std::strcpy(npc->name, "S");
        loadText(*npc, storyBlock(k.name, "S", k.model, "priestDies"));
        npc->setup();
        const std::string saved = saveText(*npc);
        CVantorActor* copy = createActor(k.name);
        monsters.emplace_back(copy);
        std::strcpy(copy->name, "S");
        loadText(*copy, saved);
        EXPECT_EQ(saveText(*copy), saved);
    }
    auto* priest = static_cast<CHighPriestOfGardath*>(monsters[2].get());
    EXPECT_STREQ(priest->killCondition, "priestDies");
}

// The kill condition starts the death motion once and shatters the glass each time it starts; the signal
// 666 of the death motion queues Ezra once, even when a one-second step passes it while he is queued.
TEST_F(StoryCharacters, EzraDiesOnceBreaksHisGlassAndLeavesAtSignal666) {
    addHero({0, 0, 5});
    auto* glass = new CGlass;
    std::strcpy(glass->name, "GlassEzra");
    gSit.addActor(glass);
    auto* ezra = addMonster<CEzra>({0, 0, 0});
    EXPECT_EQ(ezra->lookAtHeadBone, 0);
    ezra->process(kStep);
    EXPECT_NE(desired(ezra), 1);
    gEventList.runScript("flagOn(killEzra)");
    ezra->process(kStep);
    EXPECT_EQ(desired(ezra), 1);
    EXPECT_EQ(glass->shattered, 1);
    glass->shattered = 0;
    ezra->process(kStep);
    EXPECT_EQ(glass->shattered, 0) << "the death motion already plays";
    EXPECT_EQ(queued(ezra), 0);
    ezra->process(1.0f);
    EXPECT_EQ(queued(ezra), 1) << "gone at 666, before the motion's end";
    ezra->process(1.0f);
    EXPECT_EQ(queued(ezra), 1);
}

// Every weapon leaves the priest whole (the record turned harmless unless he is invulnerable).
TEST_F(StoryCharacters, ThePriestSurvivesEveryHit) {
    addHero({0, 0, 5});
    auto* priest = addMonster<CHighPriestOfGardath>({0, 0, 0});
    for (int invulnerable : {0, 1}) {
        SCOPED_TRACE(invulnerable);
        priest->invulnerableFlag = invulnerable;
        SDamageInfo hit;
        hit.amount = 500.0f;
        hit.kind = 3;
        priest->takeHit(&hit);
        EXPECT_FLOAT_EQ(priest->hitPoints, 100.0f);
        EXPECT_FLOAT_EQ(hit.amount, invulnerable ? 500.0f : 0.0f);
        EXPECT_EQ(hit.kind, invulnerable ? 3 : 100);
    }
}

// His kill event bursts him apart: nothing happens while it does not hold; in the frame it holds every part
// of his body flies off and he is gone.
TEST_F(StoryCharacters, ThePriestBurstsApartWhenHisKillEventHolds) {
    addHero({0, 0, 5});
    auto* priest = addMonster<CHighPriestOfGardath>({0, 0, 0});
    std::strcpy(priest->killCondition, "priestDies");
    const int parts = priest->modelInstance.getModelPtr()->partCount;
    ASSERT_GE(parts, 2);
    for (int i = 0; i < 5; ++i)
        priest->process(kStep);
    EXPECT_NE(priest->wasCreated, 2);
    for (int p = 0; p < parts; ++p)
        EXPECT_TRUE(priest->isPartOn(p)) << p;
    gEventList.runScript("flagOn(priestDies)");
    priest->process(kStep);
    gEventList.runScript("flagOff(priestDies)");
    EXPECT_EQ(priest->wasCreated, 2);
    for (int p = 0; p < parts; ++p)
        EXPECT_FALSE(priest->isPartOn(p)) << p;
}

// A musician shot to 0 drops into motion state 3 and stays at 0 hit points; invulnerable, nothing changes.
TEST_F(StoryCharacters, MusiciansDropAtZeroAndStayThere) {
    addHero({0, 0, 5});
    auto* bass = addMonster<CBassPlayer>({0, 0, 0});
    auto* drums = addMonster<CDrummer>({3, 0, 0});
    for (CMusician* m : {static_cast<CMusician*>(bass), static_cast<CMusician*>(drums)}) {
        SCOPED_TRACE(m->modelName());
        m->invulnerableFlag = 1;
        SDamageInfo hit;
        hit.amount = 60.0f;
        m->takeHit(&hit);
        EXPECT_FLOAT_EQ(m->hitPoints, 100.0f);
        m->invulnerableFlag = 0;
        m->takeHit(&hit);
        EXPECT_FLOAT_EQ(m->hitPoints, 40.0f);
        EXPECT_NE(desired(m), 3);
        m->takeHit(&hit);
        EXPECT_FLOAT_EQ(m->hitPoints, 0.0f);
        EXPECT_EQ(desired(m), 3);
        m->takeHit(&hit);
        EXPECT_FLOAT_EQ(m->hitPoints, 0.0f);
    }
    EXPECT_EQ(bass->hands[0].bone, bass->leftHand);
    EXPECT_EQ(drums->hands[0].bone, drums->leftHand);
    EXPECT_EQ(drums->hands[1].bone, drums->rightHand);
}

Eigen::Matrix4d toEigen(const CXForm& xf) {
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = xf.r(r, c);
    return m;
}

// The instruments: the bone's matrix times the fixed placement of each hand.
TEST_F(StoryCharacters, MusiciansHoldTheirInstrumentsAtTheirPlaces) {
    auto* bass = addMonster<CBassPlayer>({0, 0, 0});
    auto* drums = addMonster<CDrummer>({3, 0, 0});
    playState(bass, 1);
    playState(drums, 1);
    const struct {
        CMusician* who;
        int hand;
        CVector at, angles;
    } cases[] = {{bass, 0, {2.104f, -1.866f, -4.108f}, {1.371f, -0.486f, 0.101f}},
                 {drums, 0, {0.635f, -0.111f, -0.174f}, {0, 0, 0}},
                 {drums, 1, {-0.635f, -0.111f, -0.174f}, {0, 0, 0}}};
    for (const auto& k : cases) {
        CXForm offset;
        xformFromAngles(offset, k.at, k.angles);
        const Eigen::Matrix4d expected =
            toEigen(k.who->modelInstance.boneMatrices[k.who->hands[k.hand].bone]) * toEigen(offset);
        const Eigen::Matrix4d got = toEigen(k.who->getCarryObjToBodyXForm(k.hand));
        EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-5) << k.who->modelName() << " hand " << k.hand;
    }
}

} // namespace
