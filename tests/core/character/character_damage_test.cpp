// Damage and death: the reactions of takeHit by kind and effect, blood counts and directions of the hit
// tests, invulnerability, hurt and kill on the dying and dead, and the death state from motion state names.
#include "core/actor/damage_info.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "tests/core/character/character_body_fixture.h"
#include "tests/fixtures/gore_probe.h"

#include <cmath>
#include <cstring>

namespace {
// Explosions started in the effect pools and still burning.
int liveExplosions() {
    int n = 0;
    for (const CExplosion& e : gExplosionPool.records)
        n += e.timeLeft > 0.0f;
    return n;
}
} // namespace

namespace {

// Shards the shattering dropped into the effect pools' glass pool.
int glassShardsDropped() {
    return gGlassPool.next;
}

class CharacterDamage : public CharacterBody {
  protected:
    // The health bars a hit shows are the game's own (an earlier test's hit leaves its bar up, as a mission
    // before would); each test starts, and leaves, with none, as a game started afresh.
    void SetUp() override {
        CharacterBody::SetUp();
        gGame.clearMessages();
    }
    void TearDown() override {
        gGame.clearMessages();
        gEventList.resetGameFlags();
        CharacterBody::TearDown();
    }
};

// A motion list with one state per name and one motion in each, for reading death states by name.
struct SStateList : CMotionList {
    explicit SStateList(const std::vector<const char*>& names) {
        stateCount = static_cast<int32_t>(names.size());
        motionCount = stateCount;
        for (int i = 0; i < stateCount; ++i) {
            std::snprintf(stateNames[i], sizeof stateNames[i], "%s", names[static_cast<size_t>(i)]);
            std::snprintf(motions[i].name, sizeof motions[i].name, "m%d", i);
            motions[i].state = i;
        }
    }
};

TEST_F(CharacterDamage, DeathStateComesFromTheMotionStateName) {
    const std::vector<const char*> names = {"STAND",  "die", "DIE_BACK",    "Dead",
                                            "DEADLY", "DI",  "dead_possum", "DEAD_POSSUMS"};
    const int expected[] = {0, 1, 1, 2, 0, 0, -2, 0};
    SStateList list(names);
    CCharacter man;
    man.modelInstance.setModelName("boxman.dfm");
    man.modelInstance.motionList = &list;
    for (size_t i = 0; i < names.size(); ++i) {
        man.modelInstance.curMotionNumber = static_cast<int32_t>(i);
        EXPECT_EQ(man.getDeathState(), expected[i]) << names[i];
    }
    // Out of play counts as dead whatever the motion.
    man.modelInstance.curMotionNumber = 0;
    man.wasCreated = 2;
    EXPECT_EQ(man.getDeathState(), 2);
    man.modelInstance.motionList = nullptr;
}

TEST_F(CharacterDamage, HurtAndKillLeaveTheDyingAlone) {
    CCountingCharacter* man = makeBoxMan();
    pose(man, "die");
    EXPECT_EQ(man->hurt(101, 50.0f), 1);
    man->kill(100, nullptr, 5.0f);
    EXPECT_EQ(man->hits, 0);

    pose(man, "stand");
    EXPECT_EQ(man->hurt(101, 7.5f), 1);
    ASSERT_EQ(man->hits, 1);
    EXPECT_EQ(man->records[0].kind, 101);
    EXPECT_FLOAT_EQ(man->records[0].amount, 7.5f);
    EXPECT_FLOAT_EQ(man->records[0].force, 20.0f);
}

TEST_F(CharacterDamage, KillSendsAFullBlowAndLetsGo) {
    CCountingCharacter* man = makeBoxMan();
    man->hands[1].bone = man->findBodyBone("Bip01 R Hand");
    CHoldable lantern;
    man->pickupObjectNow(1, &lantern, 0.0f, nullptr);
    const struct {
        float force, expected;
        bool direction;
    } cases[] = {{-1.0f, 20.0f, false}, {0.0f, 0.0f, true}, {35.0f, 35.0f, true}};
    for (const auto& c : cases) {
        man->records.clear();
        const CVector push(0, 0, 3);
        man->kill(100, c.direction ? &push : nullptr, c.force);
        ASSERT_EQ(man->records.size(), 1u);
        EXPECT_FLOAT_EQ(man->records[0].amount, 9999.0f);
        EXPECT_FLOAT_EQ(man->records[0].force, c.expected);
        EXPECT_EQ(man->records[0].direction, c.direction ? push : CVector(0, 0, 0));
    }
    EXPECT_EQ(lantern.drops, std::vector<std::string>{"none"});
    EXPECT_EQ(man->hands[1].actor.get(), nullptr);
}

// Kinds that react in the base: explosion, falling apart, shatter, electrocution and stakes; the others
// only bleed.
TEST_F(CharacterDamage, ReactionsByKind) {
    const struct {
        int kind;
        int explosions, outOfPlay, glass;
        float electrocute;
    } cases[] = {
        {3, 1, 1, 0, 0.0f}, {4, 0, 1, 0, 0.0f},   {7, 0, 1, 0, 0.0f},
        {5, 0, 1, 1, 0.0f}, {6, 0, 0, 0, 2.0f},   {106, 0, 0, 0, 2.0f},
        {100, 0, 0, 0, 0},  {101, 0, 0, 0, 0.0f}, {103, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        gFire.reset();
        CCountingCharacter* man = makeBoxMan();
        SDamageInfo blow;
        blow.kind = c.kind;
        blow.amount = 1.0f; // even a blow of 1 shatters
        man->takeHit(&blow);
        EXPECT_EQ(liveExplosions(), c.explosions) << c.kind;
        EXPECT_EQ(man->wasCreated == 2, c.outOfPlay == 1) << c.kind;
        EXPECT_EQ(glassShardsDropped() > 0, c.glass == 1) << c.kind;
        EXPECT_FLOAT_EQ(man->electrocuteTimer, c.electrocute) << c.kind;
        gSit.clearActors();
    }
    gFire.reset();
}

TEST_F(CharacterDamage, ExplosionSitsAtTheBodyCentre) {
    gFire.reset();
    CCountingCharacter* man = makeBoxMan({10, 0, -4}, 1.0f);
    SDamageInfo blow;
    blow.kind = 3;
    blow.amount = 50.0f;
    man->takeHit(&blow);
    ASSERT_EQ(liveExplosions(), 1);
    const CExplosion& boom = gExplosionPool.records[0];
    const CVector centre = man->localToWorld((man->modelBox.min + man->modelBox.max) * 0.5f);
    EXPECT_NEAR(boom.position.x, centre.x, 1e-4);
    EXPECT_NEAR(boom.position.y, centre.y, 1e-4);
    EXPECT_NEAR(boom.position.z, centre.z, 1e-4);
    EXPECT_FLOAT_EQ(boom.size, 2.0f);
    EXPECT_FLOAT_EQ(boom.damage, 1500.0f);
    const CCrater& crater = gCraterPool.records[0]; // radius 4: eight across
    EXPECT_FLOAT_EQ(crater.corners[2].x - crater.corners[0].x, 8.0f);
    gFire.reset();
}

// A blow of 9 with blood factor 0.4 through the segment test: 4 drops along the segment from the contact,
// then takeHit's own 4 from the hit point, which is the midpoint of the segment's ends.
TEST_F(CharacterDamage, SegmentHitSpraysTwiceAndMarksTheMidpoint) {
    CCountingCharacter* man = makeBoxMan({0, 0, 0}, 1.5707964f); // facing +x
    man->bloodKind = 3;
    SDamageInfo blow;
    blow.amount = 9.0f;
    blow.bloodFactor = 0.4f;
    blow.direction = CVector(0, 0, 1);
    CVector contact;
    ASSERT_EQ(man->hitTestSegment({-5, 1, 0}, {5, 1, 0}, &blow, &contact), 1);
    // Two sprays of 4 drops of the man's kind; the first from the contact at speed 10 around +x.
    const auto drops = liveBloodDrops();
    ASSERT_EQ(drops.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drops[i]->kind, 3);
        EXPECT_NEAR(drops[i]->velocity.length(), 10.0f, 1e-3);
        EXPECT_GE(drops[i]->velocity.x, 4.99f); // inside the 45-degree cone
        EXPECT_NEAR(drops[i]->position.x, contact.x, 1e-5);
    }
    EXPECT_LT(contact.x, 0.0f); // the near side of the body
    // The ends in actor space are (0, 1, -5) and (0, 1, 5) for a man facing +x: the midpoint (0, 1, 0).
    ASSERT_EQ(man->hits, 1);
    EXPECT_NEAR(man->records[0].hitPoint.y, 1.0f, 1e-5);
    EXPECT_NEAR(man->records[0].hitPoint.z, 0.0f, 1e-5);
    EXPECT_NEAR(drops[4]->position.y, 1.0f, 1e-5); // the second spray starts at the hit point

    // A miss answers 0, takes no hit and zeroes the amount.
    SDamageInfo miss;
    miss.amount = 9.0f;
    EXPECT_EQ(man->hitTestSegment({-5, 30, 0}, {5, 30, 0}, &miss, nullptr), 0);
    EXPECT_FLOAT_EQ(miss.amount, 0.0f);
    EXPECT_EQ(man->hits, 1);
}

TEST_F(CharacterDamage, PointTestHitsInsideTheBox) {
    CCountingCharacter* man = makeBoxMan({3, 0, 0});
    SDamageInfo blow;
    blow.amount = 5.0f;
    EXPECT_EQ(man->hitTestPoint({3, 1, 0}, 0.1f, &blow), 1);
    EXPECT_EQ(man->hits, 1);
    EXPECT_FLOAT_EQ(blow.amount, 5.0f);
    EXPECT_EQ(man->hitTestPoint({30, 1, 0}, 0.1f, &blow), 0);
    EXPECT_FLOAT_EQ(blow.amount, 0.0f);
    EXPECT_EQ(man->hits, 1);
}

TEST_F(CharacterDamage, InvulnerableIgnoresBlowsAndSaysSo) {
    CCountingCharacter* man = makeBoxMan();
    man->invulnerableFlag = 1;
    SDamageInfo blow;
    blow.amount = 9.0f;
    blow.bloodFactor = 0.4f;
    EXPECT_EQ(man->hitTestSegment({-5, 1, 0}, {5, 1, 0}, &blow, nullptr), 0);
    EXPECT_EQ(man->hitTestPoint({0, 1, 0}, 1.0f, &blow), 0);
    EXPECT_TRUE(liveBloodDrops().empty());
    EXPECT_EQ(man->hits, 0);
    EXPECT_FALSE(gEventList.isRaised("ShotInvulnerable"));
    blow.kind = 5;
    man->takeHit(&blow);
    EXPECT_TRUE(gEventList.isRaised("ShotInvulnerable"));
    EXPECT_NE(man->wasCreated, 2);
    EXPECT_TRUE(liveBloodDrops().empty());
}

TEST_F(CharacterDamage, HealthBarAndLettingGoAtZero) {
    CCountingCharacter* man = makeBoxMan();
    std::snprintf(man->descriptiveName, sizeof man->descriptiveName, "Zombie");
    man->healthBarMode = 1;
    man->hitPoints = 25.0f;
    man->hands[0].bone = man->findBodyBone("Bip01 L Hand");
    CHoldable torch;
    man->pickupObjectNow(0, &torch, 0.0f, nullptr);
    SDamageInfo blow;
    blow.amount = 0.0f; // nothing at all: no bar
    man->takeHit(&blow);
    EXPECT_EQ(gGame.healthBarCount, 0);
    blow.amount = 10.0f;
    man->takeHit(&blow);
    ASSERT_EQ(gGame.healthBarCount, 1);
    EXPECT_STREQ(gGame.healthBarNames[0], "Zombie");
    EXPECT_FLOAT_EQ(gGame.healthBarValues[0], 0.25f);
    EXPECT_FLOAT_EQ(gGame.healthBarTimes[0], 5.0f);
    EXPECT_TRUE(torch.drops.empty());
    man->hitPoints = 0.0f;
    man->takeHit(&blow);
    EXPECT_EQ(torch.drops.size(), 1u);
}

} // namespace
