// The tentacle: its blocks of both versions, the dormant wait, victims by class and grave, the lash's
// window and the seize that drags the victim onto the tip.
#include "core/enemies/tentacle.h"

#include "core/actor/property_io.h"
#include "core/items/grave.h"
#include "core/math/quaternion.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;

class Tentacle : public MonsterWorld {
  protected:
    static int state(CTentacle* t) { return t->modelInstance.getCurrentMotion()->state; }
    // Lashes at the hero and runs frames until it holds him (the lash seizes at its second frame).
    static void lashAt(CTentacle* tentacle, CPreyHero* hero) {
        tentacle->victim = hero;
        tentacle->lookTimer = 100.0f;
        playState(tentacle, 6);
        for (int frame = 0; frame < 8 && hero->grabbedBy.get() != tentacle; ++frame)
            tentacle->process(kStep);
    }
};

TEST_F(Tentacle, BlocksOfBothVersionsReadAndWriteBack) {
    CTentacle current;
    std::strcpy(current.name, "T");
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    const std::string saved = saveText(current);
    const size_t parts = saved.find("// partStatus");
    const std::string tailEnd = saved.substr(saved.rfind("\n\t", parts) + 1);
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::string tail = "\t\"tentacle.dfm\"    // modelName\n";
        if (version < 2) tail += "\t11    // guardDistance\n";
        tail += "\t{ // motion state\n\t\t\"up\",0 // current motion name, curFrameNumber\n\t}\n";
        CTentacle copy;
        std::strcpy(copy.name, "T");
        CTentacle::loadedVersion = version;
        loadText(copy, head + tail + tailEnd);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.guardDistance == 11.0f, version < 2);
        EXPECT_STREQ(copy.modelInstance.savedMotionName, "up");
        const std::string text = saveText(copy);
        CTentacle again;
        std::strcpy(again.name, "T");
        loadText(again, text);
        EXPECT_EQ(saveText(again), text);
    }
}

// Waiting it is dormant and undrawn; risen it is neither.
TEST_F(Tentacle, DormantWhileWaiting) {
    loadFloor();
    CTentacle* tentacle = addMonster<CTentacle>({0, 0, 0});
    playState(tentacle, 0);
    EXPECT_EQ(tentacle->isDormant(), 1);
    EXPECT_EQ(tentacle->render(), 0);
    playState(tentacle, 2);
    EXPECT_EQ(tentacle->isDormant(), 0);
}

// Without a grave any enemy, hero or non-player character near enough wakes it; with a grave only heroes
// and non-player characters, and the grave starts once.
TEST_F(Tentacle, VictimsByClassAndGrave) {
    loadFloor();
    CTentacle* tentacle = addMonster<CTentacle>({0, 0, 0});
    tentacle->guardDistance = 10.0f;
    CTentacle* other = addMonster<CTentacle>({0, 0, 5});
    playState(other, 2);
    EXPECT_TRUE(tentacle->findVictim("CEnemy CHero CNPC"));
    EXPECT_EQ(tentacle->victim.get(), other);
    tentacle->victim = ActorRef();
    EXPECT_FALSE(tentacle->findVictim("CHero CNPC"));
    // Height counts three times: 4 up is 12 away.
    CPreyHero* hero = addHero({0, 4, 0});
    EXPECT_FALSE(tentacle->findVictim("CHero CNPC"));
    hero->position = CVector(0, 3, 0);
    EXPECT_TRUE(tentacle->findVictim("CHero CNPC"));
    CGrave grave;
    std::strcpy(grave.name, "grave");
    tentacle->graveActor = &grave;
    tentacle->victim = ActorRef();
    playState(tentacle, 0);
    tentacle->process(kStep);
    EXPECT_EQ(grave.graveState, 1);
    EXPECT_EQ(tentacle->graveActor.get(), nullptr);
    EXPECT_EQ(tentacle->victim.get(), hero);
}

// Risen more than 5 s, it lashes only at a victim 7..12 away (exclusive), within 10 degrees and 4 up.
TEST_F(Tentacle, TheLashWindow) {
    struct Case {
        float distance, degreesOff, up;
        bool lashes;
    };
    for (const Case& c :
         {Case{7.1f, 0, 0, true}, Case{11.9f, 0, 0, true}, Case{7.0f, 0, 0, false}, Case{12.0f, 0, 0, false},
          Case{9.0f, 11, 0, false}, Case{9.0f, 9, 0, true}, Case{9.0f, 0, 4.1f, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.degreesOff << " " << c.up);
        loadFloor();
        // The frame turns it toward the victim by pi/4 x 1/30 s (1.5 degrees) before the test: placed that
        // much farther round, the victim lies degreesOff from its heading at the test.
        const float a = c.degreesOff > 0 ? (c.degreesOff + 1.5f) * kPi / 180.0f : 0.0f;
        CPreyHero* hero = addHero({c.distance * std::sin(a), c.up, c.distance * std::cos(a)});
        CTentacle* tentacle = addMonster<CTentacle>({0, 0, 0});
        playState(tentacle, 2);
        tentacle->victim = hero;
        tentacle->lookTimer = 100.0f;
        tentacle->upTimer = 5.0f;
        tentacle->process(kStep);
        EXPECT_EQ(state(tentacle) == 6, c.lashes);
        TearDown();
        SetUp();
    }
}

// Seized at signal 100, pulled onto the tip by holdBlend (the blend of the hold transforms by slerp and
// lerp, composed with the tip and the tentacle), destroyed at 101.
TEST_F(Tentacle, SeizeDragAndDestroy) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 1.0f});
    CTentacle* tentacle = addMonster<CTentacle>({0, 0, 0});
    lashAt(tentacle, hero);
    ASSERT_EQ(hero->grabbedBy.get(), tentacle);
    EXPECT_EQ(hero->grabbedType, 1);
    // holdBlend 1: the victim sits on the tip with its rotation as seized.
    tentacle->holdBlend = 1.0f;
    ASSERT_EQ(tentacle->pushedBy(hero, hero->position), 1);
    const CXForm tipWorld = multiplyXForm(tentacle->tipXForm(), tentacle->worldXForm());
    const CVector tip = getXFormTranslation(tipWorld);
    EXPECT_NEAR(hero->position.x, tip.x, 1e-4f);
    EXPECT_NEAR(hero->position.y, tip.y, 1e-4f);
    EXPECT_NEAR(hero->position.z, tip.z, 1e-4f);
    // holdBlend 0: where it was seized.
    tentacle->holdBlend = 0.0f;
    const CXForm back = multiplyXForm(tentacle->holdStart, tipWorld);
    tentacle->pushedBy(hero, hero->position);
    EXPECT_NEAR(hero->position.x, getXFormTranslation(back).x, 1e-4f);
    EXPECT_NEAR(hero->position.z, getXFormTranslation(back).z, 1e-4f);
    CPreyHero* stranger = addHero({5, 0, 5});
    EXPECT_EQ(tentacle->pushedBy(stranger, stranger->position), 0);
    for (int frame = 0; frame < 10 && hero->wasCreated != 2; ++frame)
        tentacle->process(kStep);
    EXPECT_EQ(hero->wasCreated, 2);
}

// Worked from the hold's description rather than its transforms: the hold's two ends differ only by their
// translation, so at every blend the victim keeps one heading, and the blend b puts it the fraction b of the
// way from where blend 0 puts it to the tip, which is the mean of the four tip bones' places (the half-way
// blend of half-way blends). Blend 0 is where it was seized, carried by the tip's own motion over the rest
// of the seizing frame (under a tenth of a unit and three degrees). Several tentacle headings, victim
// places and headings.
TEST_F(Tentacle, TheHoldSlidesTheVictimStraightOntoTheTip) {
    struct Case {
        float tentacleDegrees;
        CVector victim;
        float victimDegrees;
    };
    for (const Case& c : {Case{0, {0, 0, 1.0f}, 0}, Case{90, {1.2f, 0, 0.4f}, 45},
                          Case{200, {-0.5f, 0, -1.3f}, -120}, Case{-30, {-0.6f, 1.0f, 0.9f}, 170}}) {
        SCOPED_TRACE(testing::Message() << c.tentacleDegrees << " " << c.victimDegrees);
        loadFloor();
        CPreyHero* hero = addHero(c.victim);
        hero->setOrientation(CVector(0, c.victimDegrees * kPi / 180.0f, 0));
        CTentacle* tentacle = addMonster<CTentacle>({0, 0, 0});
        tentacle->setOrientation(CVector(0, c.tentacleDegrees * kPi / 180.0f, 0));
        lashAt(tentacle, hero);
        ASSERT_EQ(hero->grabbedBy.get(), tentacle);
        const CVector seized = hero->position;
        const CVector seizedForward = hero->localToWorldDir(CVector(0, 0, 1));
        CVector bones(0, 0, 0);
        for (int bone : CTentacle::tipBones)
            bones = bones + tentacle->modelInstance.getBonePosition(bone) * 0.25f;
        const CVector tip = tentacle->localToWorld(bones);
        tentacle->holdBlend = 0.0f;
        ASSERT_EQ(tentacle->pushedBy(hero, hero->position), 1);
        const CVector start = hero->position;
        const CVector forward = hero->localToWorldDir(CVector(0, 0, 1));
        const CVector up = hero->localToWorldDir(CVector(0, 1, 0));
        EXPECT_LT((start - seized).length(), 0.1f);
        EXPECT_LT((forward - seizedForward).length(), 0.05f);
        for (float b : {0.25f, 0.5f, 1.0f}) {
            SCOPED_TRACE(b);
            tentacle->holdBlend = b;
            ASSERT_EQ(tentacle->pushedBy(hero, hero->position), 1);
            const CVector expected = start + (tip - start) * b;
            EXPECT_NEAR(hero->position.x, expected.x, 1e-3f);
            EXPECT_NEAR(hero->position.y, expected.y, 1e-3f);
            EXPECT_NEAR(hero->position.z, expected.z, 1e-3f);
            EXPECT_LT((hero->localToWorldDir(CVector(0, 0, 1)) - forward).length(), 1e-3f);
            EXPECT_LT((hero->localToWorldDir(CVector(0, 1, 0)) - up).length(), 1e-3f);
        }
        TearDown();
        SetUp();
    }
}

} // namespace
