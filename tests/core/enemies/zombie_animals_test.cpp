// The zombie dog and the zombie cow on the enemy base: their blocks, the dog's chase by the bit-pattern root,
// the attack bursts, the blood pool and the cow's limb loss.
#include "core/enemies/zombie_animals.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/game/game.h"
#include "core/gore/gore.h"
#include "core/mission/mission.h"
#include "core/model/model_flush.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace {

class ZombieAnimals : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        for (const char* model : {"blackdog", "cow"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        flushSkeletons();
    }
    static int desired(CCharacter* c) { return c->modelInstance.desiredState; }
};

// Both classes are created by name, save, load and save the same text; a version-1 block carries its own
// "guardDistance" after the model, which a save at version 2 leaves out.
TEST_F(ZombieAnimals, BlocksOfBothVersions) {
    for (const char* name : {"CZombieDog", "CZombieCow"}) {
        SCOPED_TRACE(name);
        CVantorActor* actor = createActor(name);
        ASSERT_NE(actor, nullptr);
        monsters.emplace_back(actor);
        CEnemy* animal = asEnemy(actor);
        std::strcpy(animal->name, "A");
        animal->setup();
        const std::string saved = saveText(*animal);
        const std::string own = saved.substr(saved.find("// victim\n"));
        EXPECT_EQ(own.find("guardDistance"), std::string::npos);
        CVantorActor* copy = createActor(name);
        monsters.emplace_back(copy);
        loadText(*copy, saved);
        EXPECT_EQ(saveText(*copy), saved);

        std::string old = saved;
        const size_t model = old.find('\n', old.find("// modelName")) + 1;
        old.insert(model, "\t7    // guardDistance\n");
        actor->getActorType()->loadedVersion[0] = 1;
        CVantorActor* older = createActor(name);
        monsters.emplace_back(older);
        loadText(*older, old);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(asEnemy(older)->guardDistance, 7.0f);
        // The enemy's own guardDistance now holds the value read.
        std::string expected = saved;
        expected.replace(expected.find("100    // guardDistance"), 3, "7");
        EXPECT_EQ(saveText(*older), expected);
    }
}

// The bit-pattern root against the same arithmetic done with Python's struct over 10,000 values
// (x = float32((i + 1) * 0.37), r = (bits(x) >> 1) + (bits(1.0) >> 1)); the sums below come from:
//   s = sum(r_i * (i + 1)) mod 2^64 and x = xor of every r_i.
// Exact at powers of four.
TEST(BitPatternSqrt, MatchesTheReferenceAndIsExactAtPowersOfFour) {
    uint64_t sum = 0;
    uint32_t mix = 0;
    for (int i = 0; i < 10000; ++i) {
        const float x = static_cast<float>((i + 1) * 0.37);
        const uint32_t r = std::bit_cast<uint32_t>(bitPatternSqrt(x));
        sum += static_cast<uint64_t>(r) * static_cast<uint64_t>(i + 1);
        mix ^= r;
        if (i == 0) EXPECT_EQ(r, 0x3f1eb852u);
        if (i == 9999) EXPECT_EQ(r, 0x4273a000u);
    }
    EXPECT_EQ(sum, 0xc582d3fce206c7ull);
    EXPECT_EQ(mix, 0x3f50779u);
    for (int k = -10; k <= 10; ++k) {
        const float x = std::ldexp(1.0f, 2 * k);
        EXPECT_EQ(bitPatternSqrt(x), std::ldexp(1.0f, k)) << k;
    }
    EXPECT_EQ(bitPatternSqrt(64.0f), 8.0f);
    EXPECT_NE(bitPatternSqrt(2.0f), std::sqrt(2.0f));
}

// Spotting its victim 8.0 or more away the dog starts with the fast chase; a slow chase turns fast only
// above 8.0.
TEST_F(ZombieAnimals, TheDogsFastChase) {
    loadFloor();
    const struct {
        float distance;
        int from, want;
    } cases[] = {{8.0f, 0, 2}, {12.0f, 0, 2}, {7.9f, 0, 1}, {8.5f, 1, 2}, {8.0f, 1, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " from " << k.from);
        CPreyHero* hero = addHero({0, 0, k.distance});
        auto* dog = addMonster<CZombieDog>({0, 0, 0});
        dog->setVictim(hero);
        playState(dog, k.from);
        dog->attackDelay = 10.0f;
        dog->process(kStep);
        EXPECT_EQ(desired(dog), k.want);
    }
}

// Next to its victim the dog attacks in bursts 2.5 s apart.
TEST_F(ZombieAnimals, TheDogAttacksInBursts) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 2.5f}); // the walk's point 3.0 ahead reaches it
    auto* dog = addMonster<CZombieDog>({0, 0, 0});
    dog->setVictim(hero);
    std::vector<float> starts;
    float t = 0.0f, lastDelay = 0.0f;
    for (int i = 0; i < 240; ++i, t += kStep) {
        dog->position = CVector(0, 0, 0);
        dog->process(kStep);
        if (dog->attackDelay > lastDelay) starts.push_back(t);
        lastDelay = dog->attackDelay;
    }
    ASSERT_GE(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 2.5f, 1.5f * kStep);
}

// Every step of an attack motion whose head point the victim's hit test accepts deals a fresh 7.0..15.0;
// the cow strikes the same way in its attack state.
TEST_F(ZombieAnimals, EachAttackStepStrikes) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1.0f}); // within the head's reach
    hero->hitPoints = 1.0e6f;
    auto* dog = addMonster<CZombieDog>({0, 0, 0});
    auto* cow = addMonster<CZombieCow>({0, 0, 0});
    for (CEnemy* animal : {static_cast<CEnemy*>(dog), static_cast<CEnemy*>(cow)}) {
        SCOPED_TRACE(animal->getActorType()->name);
        hero->hits.clear();
        animal->setVictim(hero);
        playState(animal, animal == dog ? 3 : 2);
        for (int i = 0; i < 5; ++i) {
            animal->position = CVector(0, 0, 0);
            animal->process(kStep);
        }
        ASSERT_EQ(hero->hits.size(), 5u);
        bool differ = false;
        for (const SDamageInfo& hit : hero->hits) {
            EXPECT_GE(hit.amount, 7.0f);
            EXPECT_LE(hit.amount, 15.0f);
            EXPECT_EQ(hit.attackerCarrier.get(), animal);
            differ = differ || hit.amount != hero->hits[0].amount;
        }
        EXPECT_TRUE(differ);
    }
}

// Dead, the dog lays one blood pool; a hit reaction above 0 hit points, dying at 0.
TEST_F(ZombieAnimals, HitsAndTheBloodPool) {
    loadFloor();
    addHero({0, 0, 20});
    auto* dog = addMonster<CZombieDog>({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 40.0f;
    dog->takeHit(&damage);
    EXPECT_EQ(desired(dog), 5);
    damage.amount = 80.0f;
    dog->takeHit(&damage);
    EXPECT_EQ(dog->hitPoints, 0.0f);
    EXPECT_EQ(desired(dog), 6);
    playState(dog, 7);
    const int pools = gBloodPools.count;
    dog->process(kStep);
    dog->process(kStep);
    EXPECT_EQ(gBloodPools.count, pools + 1);
    EXPECT_EQ(dog->poolMe, 1);
}

// The cow's limb filter: a head or udder lost kills; the head takes 2.5 times the amount, anything else
// half; with blood off nothing is severed but the amounts scale the same; a torso takes all nine others.
TEST_F(ZombieAnimals, TheCowLosesLimbs) {
    loadFloor();
    const struct {
        const char* part;
        int blood;
        float amount;
        bool dies;
    } cases[] = {{"head01", 1, 9999.0f * 2.5f, true}, {"utter01", 1, 9999.0f * 0.5f, true},
                 {"back01", 1, 5.0f, false},          {"tail01", 1, 5.0f, false},
                 {"neck01", 1, 5.0f, false},          {"head01", 0, 25.0f, false},
                 {"utter01", 0, 5.0f, false},         {"torso01", 1, 9999.0f * 0.5f, true}};
    gGame.gratuitousDismemberment = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.part << " blood " << k.blood);
        gGame.bloodFlag = k.blood;
        auto* cow = addMonster<CZombieCow>({0, 0, 0});
        cow->hitPoints = 1.0e6f;
        int part = -1;
        for (int i = 0; i < CZombieCow::kParts; ++i)
            if (cow->modelInstance.getModelPtr()->findPart(k.part, 0) == cow->parts[i]) part = cow->parts[i];
        ASSERT_GE(part, 0);
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.factor = 0.5f;
        damage.source = part;
        cow->limbFilter(&damage);
        EXPECT_EQ(damage.amount, k.amount);
        const bool severable = std::strcmp(k.part, "neck01") != 0;
        EXPECT_EQ(cow->isPartOn(part), !(k.blood && severable));
        if (std::strcmp(k.part, "torso01") == 0)
            for (int p : cow->parts)
                EXPECT_FALSE(cow->isPartOn(p));
        // A part already gone is not cut off again: the hit only scales.
        SDamageInfo again = damage;
        again.amount = 10.0f;
        cow->limbFilter(&again);
        EXPECT_EQ(again.amount, std::strcmp(k.part, "head01") == 0 ? 25.0f : 5.0f);
    }
    // A hit that names no part picks one of head, udder, back and tail.
    gGame.bloodFlag = 1;
    auto* cow = addMonster<CZombieCow>({0, 0, 0});
    for (int i = 0; i < 20; ++i) {
        SDamageInfo damage;
        damage.factor = 0.5f;
        cow->limbFilter(&damage);
        const int p = damage.source;
        EXPECT_TRUE(p == cow->parts[CZombieCow::eHead] || p == cow->parts[CZombieCow::eUdder] ||
                    p == cow->parts[CZombieCow::eBack] || p == cow->parts[CZombieCow::eTail]);
    }
    // Through takeHit a lost head kills the cow.
    auto* other = addMonster<CZombieCow>({0, 0, 0});
    SDamageInfo damage;
    damage.amount = 1.0f;
    damage.factor = 1.0f;
    damage.source = other->parts[CZombieCow::eHead];
    other->takeHit(&damage);
    EXPECT_EQ(other->hitPoints, 0.0f);
    EXPECT_EQ(desired(other), 4);
}

// A bone or part the class needs missing from its model is fatal.
TEST_F(ZombieAnimals, AMissingBoneOrPartIsFatal) {
    ASSERT_TRUE(writeMonsterModel(tree.root(), "twigzombie"));
    auto* cow = new CZombieCow;
    monsters.emplace_back(cow);
    cow->modelInstance.setModelName("blackdog.dfm");
    EXPECT_NE(fatalTextOf([&] { cow->setup(); }), "");
    auto* dog = new CZombieDog;
    monsters.emplace_back(dog);
    dog->modelInstance.setModelName("cow.dfm");
    EXPECT_EQ(fatalTextOf([&] { dog->setup(); }), "");
}

} // namespace
