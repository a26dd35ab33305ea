// The gargoyle: its blocks of both versions, the alive test by the hero's facing, the way home, stone
// hits, the final shatter and the colour fade between stone and flesh.
#include "core/enemies/gargoyle.h"

#include "core/actor/property_io.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// A gargoyle that records the sounds it plays.
class CListeningGargoyle : public CGargoyle {
  public:
    std::vector<std::string> sounds;
    SfxHandle playSfx(const char* sfx) override {
        sounds.emplace_back(sfx);
        return 0;
    }
};

class Gargoyle : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        MonsterWorld::TearDown();
    }
    // The gargoyle at the origin in stone, the hero at (0, 0, 5) turned by offset from facing it.
    CListeningGargoyle* stoneBeforeHero(float offset) {
        loadFloor();
        hero = addHero({0, 0, 5});
        hero->orient = CVector(0, kPi - offset, 0);
        hero->updateOrientation();
        auto* gargoyle = addMonster<CListeningGargoyle>({0, 0, 0});
        gargoyle->guardDistance = 8.0f;
        gargoyle->victim = hero;
        gargoyle->lookTimer = 100.0f;
        playState(gargoyle, CGargoyle::kStoneState);
        return gargoyle;
    }
    static int state(CGargoyle* gargoyle) { return gargoyle->modelInstance.getCurrentMotion()->state; }
    CPreyHero* hero = nullptr;
};

TEST_F(Gargoyle, BlocksOfBothVersionsReadAndWriteBack) {
    CGargoyle current;
    std::strcpy(current.name, "G");
    EXPECT_EQ(current.hitPoints, 30.0f);
    const std::string whole = saveText(current);
    const std::string head = whole.substr(0, whole.find("// victim\n") + std::strlen("// victim\n"));
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        std::string tail =
            "\t0.75    // speed\n\t\"gargoyle.dfm\"    // modelName\n"
            "\t{ // motion state\n\t\t\"stone\",0 // current motion name, curFrameNumber\n\t}\n";
        if (version >= 2) tail += "\t90    // stoneRed\n\t100    // stoneGreen\n\t110    // stoneBlue\n";
        CGargoyle copy;
        std::strcpy(copy.name, "G");
        CGargoyle::loadedVersion = version;
        std::string text = head + tail;
        if (version >= 2) {
            const std::string saved = saveText(current);
            const size_t at = saved.find("// homeBase");
            text += saved.substr(saved.rfind('\n', at) + 1, saved.find('\n', at) - saved.rfind('\n', at));
        }
        loadText(copy, text + "} CGargoyle \"G\"\n");
        setLoadedVersionsToCurrent();
        EXPECT_EQ(copy.speed, 0.75f);
        EXPECT_EQ(copy.stoneGreen, version >= 2 ? 100 : 128);
        const std::string saved = saveText(copy);
        CGargoyle again;
        std::strcpy(again.name, "G");
        loadText(again, saved);
        EXPECT_EQ(saveText(again), saved);
    }
}

// Faced within 18 degrees it stays stone; just beyond, it comes alive within a second.
TEST_F(Gargoyle, FacedItStaysStone) {
    struct Case {
        float degrees;
        bool moves;
    };
    for (const Case& c : {Case{17.9f, false}, Case{-17.9f, false}, Case{18.1f, true}, Case{-18.1f, true}}) {
        SCOPED_TRACE(c.degrees);
        CListeningGargoyle* gargoyle = stoneBeforeHero(c.degrees * kPi / 180.0f);
        bool moved = false;
        for (int frame = 0; frame < 32 && !moved; ++frame) {
            gargoyle->process(kStep);
            moved = state(gargoyle) != CGargoyle::kStoneState;
        }
        EXPECT_EQ(moved, c.moves);
        TearDown();
        SetUp();
    }
}

// The second rush (state 4) has no logic of its own: its motion runs back into the rush, so a gargoyle that
// took it comes out of it and still freezes when the hero faces it again.
TEST_F(Gargoyle, AfterTheSecondRushItStillFreezesWhenFaced) {
    loadFloor();
    hero = addHero({0, 0, 25});
    hero->orient = CVector(0, 0, 0); // his back to it
    hero->updateOrientation();
    auto* gargoyle = addMonster<CListeningGargoyle>({0, 0, 0});
    gargoyle->victim = hero;
    gargoyle->lookTimer = 100.0f;
    playState(gargoyle, 4);
    int frame = 0;
    for (; frame < 60 && state(gargoyle) == 4; ++frame)
        gargoyle->process(kStep);
    EXPECT_LT(frame, 60) << "never out of the second rush";
    hero->orient = CVector(0, kPi, 0); // facing it
    hero->updateOrientation();
    for (frame = 0; frame < 60 && state(gargoyle) != CGargoyle::kStoneState; ++frame)
        gargoyle->process(kStep);
    EXPECT_EQ(state(gargoyle), CGargoyle::kStoneState);
}

// A hero beyond the guard distance: it walks home while 1.0 or more from its home base, else turns to stone.
TEST_F(Gargoyle, OutOfRangeItGoesHomeOrToStone) {
    for (bool withHome : {true, false}) {
        SCOPED_TRACE(withHome);
        loadFloor();
        CPreyHero* far = addHero({0, 0, 25});
        CVantorActor home;
        home.position = CVector(5, 0, 0);
        auto* gargoyle = addMonster<CListeningGargoyle>({0, 0, 0});
        gargoyle->guardDistance = 8.0f;
        gargoyle->victim = far;
        gargoyle->lookTimer = 100.0f;
        if (withHome) gargoyle->homeBase = &home;
        playState(gargoyle, 0);
        gargoyle->process(kStep);
        gargoyle->process(kStep);
        EXPECT_EQ(gargoyle->returningHome, withHome ? 1 : 0);
        EXPECT_EQ(state(gargoyle), withHome ? 1 : CGargoyle::kStoneState);
        gargoyle->homeBase = ActorRef();
        TearDown();
        SetUp();
    }
}

// Its walk carries it: the walk motion's travel is the step (with a step of 0 it walked on the spot). Alive
// behind a hero who turns his back on it, it walks up to him.
TEST_F(Gargoyle, AliveItWalksUpToTheHero) {
    loadFloor();
    hero = addHero({0, 0, 4.5f});
    hero->orient = CVector(0, 0, 0); // his back to it
    hero->updateOrientation();
    auto* gargoyle = addMonster<CListeningGargoyle>({0, 0, 0});
    gargoyle->guardDistance = 8.0f;
    gargoyle->victim = hero;
    gargoyle->lookTimer = 100.0f;
    playState(gargoyle, 0);
    for (int frame = 0; frame < 30; ++frame)
        gargoyle->process(kStep);
    EXPECT_EQ(state(gargoyle), 1);
    EXPECT_GT(gargoyle->position.z, 0.2f);
    EXPECT_NEAR(gargoyle->position.x, 0.0f, 0.05f);
}

// Stone it sparks and loses nothing; alive it loses hit points; at 0 it shatters once, for good.
TEST_F(Gargoyle, StoneHitsDealNothingAndTheShatterIsFinal) {
    CListeningGargoyle* gargoyle = stoneBeforeHero(0.0f);
    const int sparks = gSparkPool.next;
    SDamageInfo damage;
    damage.amount = 10.0f;
    gargoyle->takeHit(&damage);
    EXPECT_EQ(gSparkPool.next - sparks, 3);
    EXPECT_EQ(gargoyle->hitPoints, 30.0f);
    playState(gargoyle, 0);
    damage.amount = 10.0f;
    gargoyle->takeHit(&damage);
    EXPECT_EQ(gargoyle->hitPoints, 20.0f);
    for (int i = 0; i < 3; ++i) {
        damage.amount = 25.0f;
        gargoyle->takeHit(&damage);
        gargoyle->process(kStep);
    }
    EXPECT_EQ(gargoyle->hitPoints, 0.0f);
    EXPECT_EQ(state(gargoyle), CGargoyle::kShatteredState);
    int shatters = 0;
    for (const std::string& sound : gargoyle->sounds)
        shatters += sound == "gargoyle-shatter.wav";
    EXPECT_EQ(shatters, 1);
}

// From flesh to stone 128: 0xFFFF falls to 32768 in equal steps of 1/30 s's share of 65536, never past it.
TEST_F(Gargoyle, TheColourFadesWithoutOvershoot) {
    CListeningGargoyle* gargoyle = stoneBeforeHero(0.0f);
    std::vector<int> values{gargoyle->colorScale[0]};
    for (int frame = 0; frame < 30; ++frame) {
        gargoyle->fadeColour(kStep);
        values.push_back(gargoyle->colorScale[0]);
    }
    EXPECT_EQ(values.front(), 0xFFFF);
    int reached = -1;
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], 32768);
        if (reached < 0 && values[i] == 32768) reached = static_cast<int>(i);
        if (reached < 0) EXPECT_EQ(values[i - 1] - values[i], 2184) << i;
    }
    EXPECT_EQ(reached, 16); // about half a second
    EXPECT_EQ(gargoyle->colorScale[1], 32768);
    EXPECT_EQ(gargoyle->targetColour[2], 128 * 256);
}

// Stone bleeds nothing, so blood off does not stop a cut; an upper arm takes its forearm, silently; a blow
// at an arm counts half.
TEST_F(Gargoyle, WithBloodOffAHitStillSevers) {
    CListeningGargoyle* gargoyle = stoneBeforeHero(0.0f);
    playState(gargoyle, 0);
    gGame.bloodFlag = 0;
    gGame.gratuitousDismemberment = 1;
    SDamageInfo damage;
    damage.amount = 10.0f;
    damage.source = gargoyle->parts[CGargoyle::eLArm];
    gargoyle->takeHit(&damage);
    EXPECT_FALSE(gargoyle->isPartOn(gargoyle->parts[CGargoyle::eLArm]));
    EXPECT_FALSE(gargoyle->isPartOn(gargoyle->parts[CGargoyle::eL4Arm]));
    EXPECT_TRUE(gargoyle->isPartOn(gargoyle->parts[CGargoyle::eRArm]));
    EXPECT_EQ(gargoyle->hitPoints, 25.0f);
    EXPECT_EQ(gGame.bloodFlag, 0);
    for (const std::string& sound : gargoyle->sounds)
        EXPECT_NE(sound, "limb?.wav");
}

TEST_F(Gargoyle, StoneColoursAreClampedAtSetUp) {
    loadFloor();
    CGargoyle gargoyle;
    std::strcpy(gargoyle.name, "G");
    gargoyle.stoneRed = 300;
    gargoyle.stoneGreen = -4;
    gargoyle.setup();
    EXPECT_EQ(gargoyle.stoneRed, 255);
    EXPECT_EQ(gargoyle.stoneGreen, 0);
    EXPECT_EQ(gargoyle.stoneBlue, 128);
}

} // namespace
