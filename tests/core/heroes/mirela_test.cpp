// CMirela: her model by the nudity setting, blade bones and parts, cloths, healing, refused grabs, the
// blade strike and its sounds, the blade pass by fog and shadow, the rising state and her cries.
#include "core/character/hero.h"
#include "core/game/game.h"
#include "core/heroes/mirela.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/core/heroes/companion_targets.h"

namespace {

// Mirela whose draws are recorded: the part flags and face mode of each, the fog the first leaves.
class CMirelaProbe : public CRecording<CMirela> {
  public:
    // Every recorded draw writes this to gObjectFog before it returns, so the fog render() finds
    // after its first draw is the value a test chose.
    int32_t fogAfterFirst = 0;
    struct SDraw {
        int partsOn = 0;
        bool bladesOn = false;
        int32_t faceMode = 0;
    };
    std::vector<SDraw> draws;
    int clothDraws = 0;
    // Takes the place of the real draw: it copies the part flags and the face mode as they stand
    // at the moment of the call, since render() may change them between passes. The 1 it returns
    // is what the render test expects back from render().
    int drawAsCharacter() override {
        SDraw d;
        for (int p = 0; p < kModelPartCount; ++p)
            d.partsOn += modelInstance.partStatus[p] != 0;
        d.bladesOn = modelInstance.partStatus[leftBladePart] && modelInstance.partStatus[rightBladePart];
        d.faceMode = gGame.faceDrawingMode;
        draws.push_back(d);
        gObjectFog = fogAfterFirst;
        return 1;
    }
    void drawCloths() override { ++clothDraws; }
    using CMirela::moveStepFrame;
};

class MirelaTest : public CompanionTest {
  protected:
    // The leader is made first and kept well away, at (-20, 0, -20), while she stands at the
    // origin. The cast holds because the object handed to placeHero is a CMirelaProbe.
    CMirelaProbe* probe() {
        makeLeader({-20, 0, -20});
        return static_cast<CMirelaProbe*>(placeHero(new CMirelaProbe, {0, 0, 0}));
    }
};

} // namespace

TEST_F(MirelaTest, HerModelFollowsTheNuditySettingWithBladesAndCloths) {
    loadWorld();
    struct {
        int nudity;
        const char* model;
    } const cases[] = {{0, "mirelax.dfm"}, {1, "mirela.dfm"}};
    for (const auto& c : cases) {
        // The setting must be in place before she is made, because her model name is read straight
        // afterwards.
        gGame.nudityFlag = c.nudity;
        auto* hero = make<CMirela>({0, 0, 0});
        EXPECT_STREQ(hero->modelName(), c.model);
        const CDeformableModel* model = hero->modelInstance.getModelPtr();
        EXPECT_EQ(hero->leftBladePart, model->findPart("lblade01", 0));
        EXPECT_EQ(hero->rightBladePart, model->findPart("rblade02", 0));
        EXPECT_GE(hero->leftBladePart, 6);
        CSkeleton* skeleton = hero->modelInstance.getSkeleton();
        // Her own bones are numbered on from the common companion ones: the first is the blade
        // that strike() is given in later tests, the second is BipR14.
        EXPECT_EQ(hero->bone(eCompanionCommonBones), skeleton->findBone("Bipblade01", 0));
        EXPECT_EQ(hero->bone(eCompanionCommonBones + 1), skeleton->findBone("BipR14", 0));
        EXPECT_EQ(hero->cape.vertexCount, 6 * 8);
        EXPECT_EQ(hero->hair.vertexCount, 4 * 5);
        clearActors();
    }
}

TEST_F(MirelaTest, SheHealsToOneHundredWhileAlive) {
    loadWorld();
    makeLeader({-20, 0, -20});
    // At 30 frames a second she gains one point a second: 40 after 30 seconds is 70. After 61
    // seconds it would be 101, so the limit of 100 shows. A start of 150 is above the limit and
    // must be neither raised nor cut down to it.
    struct {
        float start;
        int seconds;
        float end;
    } const cases[] = {{40.0f, 30, 70.0f}, {40.0f, 61, 100.0f}, {150.0f, 5, 150.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto* hero = make<CMirela>({0, 0, 0});
        hero->controlType = 0;
        hero->hitPoints = c.start;
        run(hero, c.seconds * 30);
        EXPECT_NEAR(hero->hitPoints, c.end, 0.01f);
    }
    auto* corpse = make<CMirela>({0, 0, 0});
    SDamageInfo lethal;
    lethal.amount = 1000.0f;
    corpse->takeHit(&lethal);
    // Three seconds, enough for a living Mirela to gain three points; a corpse has to stay at
    // exactly zero.
    run(corpse, 90);
    EXPECT_EQ(corpse->hitPoints, 0.0f);
    // Cleared so that the second hit is not turned away merely because she is still invulnerable
    // from the first; the missing hurt state then has to come from her being dead.
    corpse->invulnerableTime = 0.0f;
    SDamageInfo again;
    again.amount = 5.0f;
    corpse->takeHit(&again);
    EXPECT_NE(corpse->currentState(), 4); // no hurt state for the corpse
}

TEST_F(MirelaTest, NoCreatureCanGrabHer) {
    loadWorld();
    auto* hero = make<CMirela>({0, 0, 0});
    CTestTarget grabber;
    // Both values of the second argument are refused with 0, and no grabber is left recorded in
    // grabbedBy.
    EXPECT_EQ(hero->startGettingGrabbed(&grabber, 0), 0);
    EXPECT_EQ(hero->startGettingGrabbed(&grabber, 1), 0);
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
}

TEST_F(MirelaTest, StrikesAlternateAndTheBladeHurtsAlongItsSegment) {
    loadWorld();
    CMirelaProbe* hero = probe();
    hero->controlType = 0;
    // The blade ends are read from the pose this frame leaves. No further frame runs before the
    // strikes, so strike() works with the same bone positions as the test.
    run(hero, 1);
    const CSkeleton* skeleton = hero->modelInstance.getSkeleton();
    const int blade = hero->bone(eCompanionCommonBones);
    const int tip = skeleton->findBone("Bipblade01tip", 1);
    const CVector a = hero->localToWorld(hero->modelInstance.getBonePosition(blade));
    const CVector b = hero->localToWorld(hero->modelInstance.getBonePosition(tip));
    auto* target = new CTestTarget;
    // Halfway between blade bone and tip, then 0.3 to the side: the target is close to the segment
    // without lying on it, so the hit needs some reach around the blade.
    target->position = (a + b) * 0.5f + CVector(0.3f, 0, 0);
    target->updateOrientation();
    addToSet(target);
    hero->strike(blade);
    ASSERT_EQ(target->hits.size(), 1u);
    EXPECT_EQ(target->hits[0].amount, 15.0f);
    EXPECT_EQ(target->hits[0].kind, 103);
    EXPECT_EQ(target->hits[0].effect, 3);
    EXPECT_EQ(target->hits[0].factor, 0.7f);
    EXPECT_EQ(hero->sounds, std::vector<std::string>{"mirela-attack?.wav"});
    // Thirty units off is out of the blade's reach, so the same call now ends in the miss sound.
    target->position = CVector(0, 0, 30);
    hero->strike(blade);
    EXPECT_EQ(hero->sounds.back(), "mirela-miss?.wav");

    // Fire with her blades up: 15, then 14.
    hero->weaponDrawn = 1;
    hero->askState(10);
    std::vector<int> states;
    // The state is noted one frame after each press, while the strike is still playing. She then
    // gets up to 60 frames to come back to state 10, from which the next press can start the other
    // strike. The third press shows that the order wraps round to 15.
    for (int i = 0; i < 3; ++i) {
        hero->controls.fire = 1;
        run(hero, 1);
        states.push_back(hero->currentState());
        for (int f = 0; f < 60 && hero->currentState() != 10; ++f)
            run(hero, 1);
    }
    EXPECT_EQ(states, (std::vector<int>{15, 14, 15}));
}

TEST_F(MirelaTest, ABladeWithoutATipStopsTheProgram) {
    // The models are written again, this time without the tip bone, and this has to happen before
    // she is made and loads them.
    ASSERT_TRUE(fixture::writeCompanionModels(tree.root(), {}, false));
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = make<CMirela>({0, 0, 0});
    run(hero, 1);
    // EXPECT_EXIT runs the strike in a child process, so the exit with code 1 ends only that
    // child, and the message is matched against its error output.
    EXPECT_EXIT(hero->strike(hero->bone(eCompanionCommonBones)), testing::ExitedWithCode(1),
                "Can't find mirela's parent bone");
}

TEST_F(MirelaTest, TheBladesAreDrawnAgainOnlyInLightFogOutsideShadows) {
    loadWorld();
    CMirelaProbe* hero = probe();
    const int32_t savedFog = gObjectFog, savedShadow = gRenderer->shadowMode;
    // The fog limit is exclusive: 0x3FFF still gives the second pass, 0x4000 does not. Shadow mode
    // 1 drops the second pass even at a fog that would allow it.
    struct {
        int32_t fog;
        int shadow;
        size_t draws;
    } const cases[] = {{0x3FFF, 0, 2}, {0x4000, 0, 1}, {0x3FFF, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fog << " shadow " << c.shadow);
        hero->draws.clear();
        hero->clothDraws = 0;
        hero->fogAfterFirst = c.fog;
        gRenderer->shadowMode = c.shadow;
        gGame.faceDrawingMode = 0;
        EXPECT_EQ(hero->render(), 1);
        ASSERT_EQ(hero->draws.size(), c.draws);
        EXPECT_EQ(hero->draws[0].partsOn, kModelPartCount); // every flag, as set up
        EXPECT_EQ(hero->draws[0].faceMode, 0);
        // The second pass has just the two blade parts switched on and uses face mode 2, where the
        // first drew everything in mode 0.
        if (c.draws == 2) {
            EXPECT_EQ(hero->draws[1].partsOn, 2);
            EXPECT_TRUE(hero->draws[1].bladesOn);
            EXPECT_EQ(hero->draws[1].faceMode, 2);
        }
        // Whatever the second pass changed must be put back by the time render() returns: the face
        // mode, the packed normals and every part flag. Otherwise later draws would inherit it.
        // The cloths are drawn once, whether or not the blades are drawn again.
        EXPECT_EQ(gGame.faceDrawingMode, 0);
        EXPECT_EQ(gSet->packedNormals, 0);
        EXPECT_EQ(hero->clothDraws, 1);
        for (int p = 0; p < kModelPartCount; ++p)
            EXPECT_NE(hero->modelInstance.partStatus[p], 0) << p;
    }
    gObjectFog = savedFog;
    gRenderer->shadowMode = savedShadow;
}

TEST_F(MirelaTest, StillStatesHoldHerAndTheRisingStateLiftsHer) {
    loadWorld();
    CMirelaProbe* hero = probe();
    hero->controlType = 0;
    run(hero, 1);
    // All three states get the same pending move of 0.5 along z. States 23 and 38 swallow it,
    // while 26 lets it through and adds a rise of 0.1 in the single step.
    struct {
        int state;
        float dy, dz;
    } const cases[] = {{23, 0.0f, 0.0f}, {38, 0.0f, 0.0f}, {26, 0.1f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        hero->askState(c.state);
        // With the speed at zero, any change of place can come only from the pending move and from
        // the state itself.
        hero->speedVector = CVector(0, 0, 0);
        hero->pendingMove = CVector(0, 0, 0.5f);
        const CVector before = hero->position;
        hero->moveStepFrame(kCompanionStep);
        EXPECT_NEAR(hero->position.y - before.y, c.dy, 1e-4f);
        EXPECT_NEAR(hero->position.z - before.z, c.dz, 1e-4f);
    }
}

TEST_F(MirelaTest, HurtAndDeathCries) {
    loadWorld();
    CMirelaProbe* hero = probe();
    SDamageInfo hit;
    hit.amount = 30.0f;
    // No frame is run in this test, so the states, the invulnerable time and the cries are all set
    // within takeHit itself.
    hero->takeHit(&hit);
    EXPECT_EQ(hero->currentState(), 4);
    EXPECT_EQ(hero->invulnerableTime, 3.0f);
    // The first hit made her invulnerable for three seconds; without this reset the lethal one
    // would arrive inside that time.
    hero->invulnerableTime = 0.0f;
    SDamageInfo lethal;
    lethal.amount = 500.0f;
    hero->takeHit(&lethal);
    EXPECT_EQ(hero->currentState(), 8);
    EXPECT_EQ(hero->sounds, (std::vector<std::string>{"mirel-hurt?.wav", "mirel-die.wav"}));
    EXPECT_EQ(companionFlySwarms(), 1);
}
