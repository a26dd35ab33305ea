// The bat men: blocks of every version, the creature's leap from afar (one frame in ten standing, every
// frame walking), the bat man hanging until it sees the hero or its event, the limbs the C library
// generator picks, the hit scaling and the torso stake that bursts it half of the time.
#include "core/enemies/bat_men.h"

#include "core/actor/actor_type.h"
#include "core/base/crt_rand.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/vampire_world.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class BatMen : public VampireWorld {
  protected:
    void SetUp() override {
        VampireWorld::SetUp();
        savedSimulate = gGame.inSimulate;
    }
    void TearDown() override {
        gGame.inSimulate = savedSimulate;
        VampireWorld::TearDown();
    }
    template <class T> static void run(T* body, int frames) {
        for (int i = 0; i < frames; ++i) {
            gEventList.process();
            body->process(kStep);
        }
    }
    int savedSimulate = 0;
};

TEST_F(BatMen, BlocksOfEveryVersionReadAndWriteBack) {
    for (const char* name : {"CBatCreature", "CBatman"}) {
        std::unique_ptr<CVantorActor> created(createActor(name));
        ASSERT_NE(created, nullptr) << name;
    }
    CBatCreature creature;
    std::strcpy(creature.name, "Creature");
    const std::string creatureText = saveText(creature);
    readAtVersion("CBatCreature", "Creature", creatureText, &CBatCreature::loadedVersion, 1);

    CBatman batman;
    std::strcpy(batman.name, "Batman");
    std::strcpy(batman.fallEvent, "ceilingShakes");
    batman.mistState = 2;
    const std::string whole = saveText(batman);
    const size_t enemyEnd = whole.find("// victim\n") + std::strlen("// victim\n");
    const std::vector<std::string> rows = blockRows(whole, enemyEnd);
    ASSERT_EQ(rows.size(), 7u);
    const size_t rowsOf[4] = {0, 3, 4, 7};
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        std::string text = whole.substr(0, enemyEnd);
        for (size_t r = 0; r < rowsOf[version]; ++r)
            text += rows[r];
        const auto read = readAtVersion("CBatman", "Batman", text + "} CBatman \"Batman\"\n",
                                        &CBatman::loadedVersion, version);
        const auto& copy = static_cast<const CBatman&>(*read);
        EXPECT_STREQ(copy.fallEvent, version >= 2 ? "ceilingShakes" : "none");
        EXPECT_EQ(copy.mistState, version >= 3 ? 2 : 0);
    }
}

// Standing 15 from a victim it faces on the level, within its guard distance, it leaps about one frame in
// ten (1,000 seeded frames); walking there it leaps every frame.
TEST_F(BatMen, TheCreatureLeapsFromAfar) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 15});
    CBatCreature* creature = addMonster<CBatCreature>({0, 0, 0});
    creature->guardDistance = 40.0f;
    creature->victim = hero;
    creature->lookTimer = 1000.0f;
    gGame.inSimulate = 1;
    int leaps = 0;
    for (int i = 0; i < 1000; ++i) {
        playState(creature, 0);
        creature->position = CVector(0, 0, 0);
        creature->process(kStep);
        leaps += creature->modelInstance.desiredState == 2;
    }
    EXPECT_GT(leaps, 70);
    EXPECT_LT(leaps, 130);
    for (int i = 0; i < 30; ++i) {
        playState(creature, 1);
        creature->position = CVector(0, 0, 0);
        creature->orient = CVector(0, 0, 0);
        creature->updateOrientation();
        creature->process(kStep);
        EXPECT_EQ(creature->modelInstance.desiredState, 2);
    }
    // Beside the hero but not facing him (he is behind): no leap, no claw.
    playState(creature, 0);
    creature->position = CVector(0, 0, 0);
    creature->orient = CVector(0, 3.14159f, 0);
    creature->updateOrientation();
    hero->position = CVector(0, 0, 2);
    creature->process(kStep);
    EXPECT_EQ(creature->modelInstance.desiredState, 1);
}

// Hanging it does not fall until it sees the hero or its event holds; then it drops and lands.
TEST_F(BatMen, AHangingBatManWaitsForItsEvent) {
    loadFloor();
    addHero({0, 0, 28});
    CBatman* batman = addMonster<CBatman>({0, 8, -28});
    batman->sightDistance = 10.0f;
    std::strcpy(batman->fallEvent, "ceilingShakes");
    playState(batman, 9);
    run(batman, 60);
    EXPECT_EQ(batman->modelInstance.getCurrentMotion()->state, 9);
    EXPECT_EQ(batman->position.y, 8.0f);
    gEventList.setGameFlag("ceilingShakes", 1);
    run(batman, 2);
    EXPECT_EQ(batman->modelInstance.getCurrentMotion()->state, 11);
    int frames = 0;
    while (batman->modelInstance.getCurrentMotion()->state != 12 && frames < 120) {
        run(batman, 1);
        ++frames;
    }
    EXPECT_EQ(batman->modelInstance.getCurrentMotion()->state, 12);
    EXPECT_LT(batman->position.y, 1.0f);
}

// With a melee factor and no part named, the part comes from the C library generator: rand() % 6 over
// larm, l4arm, rarm, r4arm, head, torso (the expected values from an independent copy of the generator).
TEST_F(BatMen, LimbsComeInRandOrder) {
    loadFloor();
    addHero({0, 0, 30});
    gGame.inSimulate = 1; // the other draws come from the game's own generator
    CBatman* batman = addMonster<CBatman>({0, 0, 0});
    const int order[6] = {batman->parts[CBatman::eLArm], batman->parts[CBatman::eL4Arm],
                          batman->parts[CBatman::eRArm], batman->parts[CBatman::eR4Arm],
                          batman->parts[CBatman::eHead], batman->parts[CBatman::eTorso]};
    crtSrand(1234);
    uint32_t state = 1234;
    for (int i = 0; i < 20; ++i) {
        state = state * 214013u + 2531011u;
        const int expected = order[((state >> 16) & 0x7FFF) % 6];
        SDamageInfo blow;
        blow.factor = 1e-6f; // hardly ever severs
        blow.amount = 0.0f;
        batman->takeHit(&blow);
        EXPECT_EQ(blow.source, expected) << i;
    }
}

// The bat man's hit scaling: head 2.5 times, ass and torso as they are, others (or none) halved; a stake
// through the torso 20 times and bursting it about half of 1,000 times.
TEST_F(BatMen, HitScalingAndTheTorsoStake) {
    loadFloor();
    addHero({0, 0, 30});
    gGame.inSimulate = 1;
    CBatman* batman = addMonster<CBatman>({0, 0, 0});
    batman->invulnerableFlag = 1; // keeps the base's reactions out; the scaling is the class's own
    const struct {
        int part, kind;
        float amount;
    } cases[] = {{CBatman::eHead, 100, 10.0f * 2.5f},
                 {CBatman::eAss, 100, 10.0f},
                 {CBatman::eTorso, 100, 10.0f},
                 {CBatman::eLShin, 100, 5.0f},
                 {-1, 100, 5.0f},
                 {CBatman::eTorso, 104, 200.0f}};
    for (const auto& c : cases) {
        SDamageInfo blow;
        blow.source = c.part >= 0 ? batman->parts[c.part] : -1;
        blow.kind = c.kind;
        blow.amount = 10.0f;
        batman->hitPoints = 1000.0f;
        batman->takeHit(&blow);
        EXPECT_EQ(blow.amount, c.amount) << c.part;
        batman->wasCreated = 1;
    }
    int bursts = 0;
    for (int i = 0; i < 1000; ++i) {
        SDamageInfo stake;
        stake.source = batman->parts[CBatman::eTorso];
        stake.kind = 104;
        stake.amount = 0.01f;
        batman->hitPoints = 1000.0f;
        batman->wasCreated = 1;
        batman->takeHit(&stake);
        bursts += batman->wasCreated == 2;
    }
    EXPECT_GT(bursts, 440);
    EXPECT_LT(bursts, 560);
}

// A head taken off kills at once; with blood off nothing is ever severed.
TEST_F(BatMen, TheHeadKillsAndNoBloodNoLimbs) {
    loadFloor();
    addHero({0, 0, 30});
    CBatCreature* creature = addMonster<CBatCreature>({0, 0, 0});
    gGame.gratuitousDismemberment = 1;
    gGame.bloodFlag = 0;
    SDamageInfo blow;
    blow.source = creature->parts[CBatCreature::eHead];
    blow.factor = 1.0f;
    blow.amount = 1.0f;
    creature->takeHit(&blow);
    EXPECT_TRUE(creature->isPartOn(creature->parts[CBatCreature::eHead]));
    EXPECT_EQ(creature->hitPoints, 99.0f);
    gGame.bloodFlag = 1;
    blow.amount = 1.0f;
    creature->takeHit(&blow);
    EXPECT_FALSE(creature->isPartOn(creature->parts[CBatCreature::eHead]));
    EXPECT_EQ(creature->hitPoints, 0.0f);
    creature->process(kStep);
    EXPECT_EQ(creature->modelInstance.getCurrentMotion()->state, 7);
}

} // namespace
