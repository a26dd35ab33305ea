// CBoxcar: the punch combination, seeded punch damage, the tommy gun taken from the floor, fired every
// frame while held and dropped at death, his carry transform against an independent composition, and his
// hit points and radius; through the real sound core, a miss sound still playing is not started again.
#include "core/heroes/boxcar.h"
#include "core/items/tommy_gun.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "sound/sound_device.h"
#include "tests/core/heroes/companion_fixture.h"
#include "tests/core/heroes/companion_targets.h"
#include "tests/core/heroes/eigen_xform.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/wav_writer.h"

namespace {

// A tommy gun that counts the fire calls it gets.
class CCountingGun : public CTommyGun {
  public:
    // Counts calls and not shots: fire() adds one before it passes the call to the real gun, whose
    // behaviour stays the same.
    int fires = 0;
    int fire() override {
        ++fires;
        return CTommyGun::fire();
    }
};

class BoxcarTest : public CompanionTest {
  protected:
    // The item models are written into the test's tree here because gunAt() calls setup() on real
    // guns later on.
    void SetUp() override {
        CompanionTest::SetUp();
        ASSERT_TRUE(fixture::writeItemModels(tree.root()));
    }
    // A tommy gun lying at the point, set up, in the set's lists.
    CCountingGun* gunAt(const CVector& at) {
        auto* gun = new CCountingGun;
        // The number of actors owned so far goes into the name, so two guns in one test do not
        // share one.
        std::snprintf(gun->name, sizeof gun->name, "Gun%zu", owned.size());
        gun->position = at;
        gun->updateOrientation();
        gun->setup();
        addToSet(gun);
        return gun;
    }
    // He is placed as a recording Boxcar, which is what lets the tests cast him back and read his
    // sounds. With controlType 0 he is steered by what the tests write to his controls; the leader
    // stands well away at (-20, 0, -20).
    CBoxcar* player() {
        makeLeader({-20, 0, -20});
        auto* hero = static_cast<CBoxcar*>(placeHero(new CRecording<CBoxcar>, {0, 0, 0}));
        hero->controlType = 0;
        return hero;
    }
    // The use key beside the gun, and the pick-up motion played through.
    bool takeGun(CBoxcar* hero, CVantorActor* gun) {
        hero->controls.useItem = 1;
        run(hero, 1);
        hero->controls.useItem = 0;
        run(hero, 10);
        return hero->hands[1].actor.get() == gun;
    }
    // Frames until the hero is back in one of the states (at most two seconds).
    void settle(CBoxcar* hero, std::initializer_list<int> states) {
        for (int f = 0; f < 60; ++f) {
            for (int s : states)
                if (hero->currentState() == s) return;
            run(hero, 1);
        }
    }
};

} // namespace

// The radius depends on his role: 0.9 as a companion but 1.5 as the local hero.
TEST_F(BoxcarTest, HisModelStatesAndStartingNumbers) {
    loadWorld();
    auto* hero = make<CBoxcar>({0, 0, 0});
    EXPECT_STREQ(hero->modelName(), "boxcar.dfm");
    EXPECT_EQ(hero->hitPoints, 300.0f);
    CSkeleton* skeleton = hero->modelInstance.getSkeleton();
    EXPECT_EQ(hero->bone(eCompanionCommonBones), skeleton->findBone("Bip01 Spine1", 0));
    EXPECT_EQ(hero->hands[0].bone, skeleton->findBone("Bip01 L Hand", 0));
    EXPECT_EQ(hero->hands[1].bone, skeleton->findBone("Bip01 R Hand", 0));
    EXPECT_GE(hero->modelInstance.getMotionList()->findMotion("shoot", 0), 0);
    EXPECT_EQ(hero->radius, 0.9f); // a companion keeps the hero base's radius
    clearActors();
    CHero* local = makeHero("CBoxcar", {0, 0, 0});
    // He is entered as the local hero before setup() runs, so that setup() already finds him in
    // that role.
    heroes[0] = local;
    localHeroIndex = 0;
    local->setup();
    EXPECT_EQ(local->radius, 1.5f);
}

TEST_F(BoxcarTest, FivePunchesMakeTheCombinationAndTheSixthStartsItAgain) {
    loadWorld();
    CBoxcar* hero = player();
    // Drawn and in state 10 he is ready to fight, so the first press of fire is already a punch.
    hero->weaponDrawn = 1;
    hero->askState(10);
    std::vector<int> states;
    for (int i = 0; i < 6; ++i) {
        // Fire is pressed for one frame and the state is read straight away, while the blow is
        // still on. settle() then waits for it to end, so each press starts a new step: 14, 15,
        // 14, 15, 16, and then 14 again.
        hero->controls.fire = 1;
        run(hero, 1);
        states.push_back(hero->currentState());
        settle(hero, {10, 21});
    }
    EXPECT_EQ(states, (std::vector<int>{14, 15, 14, 15, 16, 14}));
}

TEST_F(BoxcarTest, SeededPunchesDealNinetyToOneHundredThirtyAndSoundOnAHit) {
    loadWorld();
    CBoxcar* hero = player();
    run(hero, 1);
    auto* target = new CTestTarget;
    // The target stands 1.2 in front of the right hand, within reach of the blow.
    target->position = hero->boneWorld(eBoneRHand) + CVector(0, 0, 1.2f);
    target->updateOrientation();
    addToSet(target);
    // A fixed seed makes the 20 draws the same on every run, so the limits and the spread checked
    // below cannot fail by chance.
    setRandomSeed(1234);
    // punch() is called directly and not through the fire key, so the count of hits does not hang
    // on states or motions.
    for (int i = 0; i < 20; ++i)
        hero->punch(hero->bone(eBoneRHand));
    ASSERT_EQ(target->hits.size(), 20u);
    float low = 1e9f, high = -1e9f;
    for (const SDamageInfo& hit : target->hits) {
        low = std::min(low, hit.amount);
        high = std::max(high, hit.amount);
        EXPECT_EQ(hit.factor, 0.5f);
        EXPECT_EQ(hit.attacker.get(), hero);
    }
    EXPECT_GE(low, 90.0f);
    EXPECT_LE(high, 130.0f);
    EXPECT_GT(high - low, 10.0f); // drawn, not one value
    auto& sounds = static_cast<CRecording<CBoxcar>*>(hero)->sounds;
    EXPECT_EQ(sounds, std::vector<std::string>(20, "boxcar-punch?.wav"));
    sounds.clear();
    // At 30 units away the blow meets nothing, and the sound of a hit must not be played.
    target->position = CVector(0, 0, 30);
    hero->punch(hero->bone(eBoneRHand));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(BoxcarTest, AGunWithinReachIsTakenAndHeSlidesOntoIt) {
    loadWorld();
    // The gun's distance from his reach point decides: 1.9 is near enough and 2.5 is not. A gun
    // that someone already carries is left alone even at 1.0.
    struct {
        float offset;
        bool carried;
        bool taken;
    } const cases[] = {{1.9f, false, true}, {2.5f, false, false}, {1.0f, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << (c.carried ? " carried" : ""));
        CBoxcar* hero = player();
        // The reach point is (1, 0, 2) in his space: the gun lies c.offset beyond it along x.
        CCountingGun* gun = gunAt({1.0f + c.offset, 0, 2});
        if (c.carried) gun->pickedUp(localHero());
        hero->controls.useItem = 1;
        run(hero, 1);
        hero->controls.useItem = 0;
        if (!c.taken) {
            EXPECT_EQ(hero->gunToPickUp.get(), nullptr);
            EXPECT_EQ(hero->position.x, 0.0f);
            EXPECT_NE(hero->currentState(), 19);
        } else {
            EXPECT_EQ(hero->gunToPickUp.get(), gun);
            // He moves by the same offset that parted the gun from his reach point, 1.9 here, so
            // that the hand meets the gun when the pick-up motion plays.
            EXPECT_NEAR(hero->position.x, c.offset, 1e-5f);
            EXPECT_EQ(hero->currentState(), 19);
            run(hero, 10);
            EXPECT_EQ(hero->hands[1].actor.get(), gun);
            EXPECT_EQ(gun->getCarrier(), hero);
            EXPECT_EQ(hero->holdingGun, 1);
        }
        clearActors();
    }
}

TEST_F(BoxcarTest, WithAGunInHandTheUseKeyOnlyDropsIt) {
    loadWorld();
    CBoxcar* hero = player();
    CCountingGun* first = gunAt({1, 0, 2});
    ASSERT_TRUE(takeGun(hero, first));
    settle(hero, {0});
    // Placed at his reach point as he stands now, since he may have moved while taking the first
    // gun. With an empty hand he would take this one, so its staying on the floor shows that a
    // press only drops.
    CCountingGun* second = gunAt(hero->localToWorld({1, 0, 2}));
    hero->controls.useItem = 1;
    run(hero, 1);
    hero->controls.useItem = 0;
    EXPECT_EQ(hero->currentState(), 22);
    EXPECT_EQ(hero->gunToPickUp.get(), nullptr);
    run(hero, 10);
    EXPECT_EQ(hero->hands[1].actor.get(), nullptr);
    EXPECT_EQ(first->getCarrier(), nullptr);
    EXPECT_EQ(second->getCarrier(), nullptr);
}

TEST_F(BoxcarTest, TheHeldGunFiresEveryFrameAndNeverRunsDry) {
    loadWorld();
    CBoxcar* hero = player();
    CCountingGun* gun = gunAt({1, 0, 2});
    ASSERT_TRUE(takeGun(hero, gun));
    settle(hero, {0});
    hero->controls.draw = 1;
    run(hero, 1);
    EXPECT_EQ(hero->weaponDrawn, 1);
    EXPECT_EQ(hero->currentState(), 0); // no fists-up state with the gun
    // Calls made before this point are not part of the test; the count must cover just the 30
    // frames below.
    gun->fires = 0;
    for (int f = 0; f < 30; ++f) {
        // The control stays set after the frame, so he does not use up the press: one held key
        // gives one call to fire() per frame. The gun's ammunition stays at 100 throughout.
        hero->controls.fire = 1;
        run(hero, 1);
        EXPECT_EQ(hero->controls.fire, 1);
    }
    EXPECT_EQ(gun->fires, 30);
    EXPECT_EQ(gun->ammoCount, 100);
    // By the end of the 30 frames the aiming pose has blended in completely.
    EXPECT_NEAR(hero->gunAimBlend, 1.0f, 1e-6f);
}

// 1000 against his 300 hit points kills him at once. No frame is run after the hit, so the hand
// and the gun's carrier must already be cleared inside takeHit().
TEST_F(BoxcarTest, DyingDropsTheGun) {
    loadWorld();
    CBoxcar* hero = player();
    CCountingGun* gun = gunAt({1, 0, 2});
    ASSERT_TRUE(takeGun(hero, gun));
    SDamageInfo hit;
    hit.amount = 1000.0f;
    hero->takeHit(&hit);
    EXPECT_EQ(hero->currentState(), 8);
    EXPECT_EQ(hero->hands[1].actor.get(), nullptr);
    EXPECT_EQ(gun->getCarrier(), nullptr);
    auto& sounds = static_cast<CRecording<CBoxcar>*>(hero)->sounds;
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "boxcar_die01.wav");
}

TEST_F(BoxcarTest, AHurtPlaysHisCryAndTheReadyHurtState) {
    loadWorld();
    CBoxcar* hero = player();
    // With his weapon drawn the hurt is played from the ready stance, state 11. The full 20 comes
    // off his 300, and he is invulnerable for 3 from then on.
    hero->weaponDrawn = 1;
    SDamageInfo hit;
    hit.amount = 20.0f;
    hero->takeHit(&hit);
    EXPECT_EQ(hero->currentState(), 11);
    EXPECT_EQ(hero->hitPoints, 280.0f);
    EXPECT_EQ(hero->invulnerableTime, 3.0f);
    auto& sounds = static_cast<CRecording<CBoxcar>*>(hero)->sounds;
    EXPECT_EQ(sounds, std::vector<std::string>{"boxcar_injured??.wav"});
}

// Hand 0 is the left. The call ends the program with code 1, and the exit check runs it in a child
// process so that the other tests go on.
TEST_F(BoxcarTest, OnlyTheRightHandCarries) {
    loadWorld();
    CBoxcar* hero = player();
    EXPECT_EXIT(hero->getCarryObjToBodyXForm(0), testing::ExitedWithCode(1),
                "CBoxcar::getCarryObjToBodyXForm - wrong hand");
}

// The expected transform is built a second time with Eigen in double precision, so a mistake in
// the order of rotations or in a sign is not repeated on both sides.
TEST_F(BoxcarTest, TheCarryTransformIsTheOffsetThenTheHandBone) {
    loadWorld();
    CBoxcar* hero = player();
    run(hero, 3);
    const CXForm xf = hero->getCarryObjToBodyXForm(1);
    const CXForm& bone = hero->modelInstance.boneMatrices[hero->hands[1].bone];
    Eigen::Matrix3d boneR;
    Eigen::Vector3d boneT;
    xformToEigen(bone, &boneR, &boneT);
    // Heading about y, then pitch about x, then bank about z (column vectors: Ry Rx Rz).
    const Eigen::Matrix3d offsetR = (Eigen::AngleAxisd(1.176, Eigen::Vector3d::UnitY()) *
                                     Eigen::AngleAxisd(-0.39, Eigen::Vector3d::UnitX()) *
                                     Eigen::AngleAxisd(1.433, Eigen::Vector3d::UnitZ()))
                                        .toRotationMatrix();
    const Eigen::Vector3d offsetT(0.45, -0.229, -0.02);
    const Eigen::Matrix3d wantR = boneR * offsetR;
    // The offset is given in the space of the hand bone, so the bone's rotation turns it before
    // the bone's own position is added.
    const Eigen::Vector3d wantT = boneR * offsetT + boneT;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xf.r(r, c), wantR(r, c), 1e-5) << r << "," << c;
        // The translation is the fourth value in each row of four.
        EXPECT_NEAR(xf.m[r * 4 + 3], wantT(r), 1e-5) << r;
    }
}

TEST_F(BoxcarTest, FreedActorsAreDroppedFromTheGunChoiceAndTheGrab) {
    loadWorld();
    CBoxcar* hero = player();
    auto* gun = new CTommyGun;
    auto* grabber = new CTestTarget;
    hero->gunToPickUp = gun;
    hero->grabbedBy = grabber;
    // Deleting an actor must empty the references to it and no others: the grabber is still there
    // after the gun has gone.
    delete gun;
    EXPECT_EQ(hero->gunToPickUp.get(), nullptr);
    EXPECT_EQ(hero->grabbedBy.get(), grabber);
    delete grabber;
    EXPECT_EQ(hero->grabbedBy.get(), nullptr);
    run(hero, 2); // nothing left to reach through
}

// The enemy stands 25 behind him, so only the wider radius reaches it. He walks on towards the
// leader in both cases, but only while the leader aims does he begin to turn, at a rate of 0.25.
TEST_F(BoxcarTest, HisAttackRadiusWidensWhileTheLeaderAims) {
    loadWorld();
    // The leader 25 ahead, an enemy 25 behind: within 30 but not 20.
    for (int aims : {0, 1}) {
        SCOPED_TRACE(aims);
        CHero* leader = makeLeader({0, 0, 25});
        leader->setWeaponDrawn(aims);
        auto* hero = make<CBoxcar>({0, 0, 0});
        auto* enemy = static_cast<CTestSoldier*>(createActor("CTestSoldier"));
        enemy->position = CVector(0, 0, -25);
        enemy->updateOrientation();
        enemy->setup();
        addToSet(enemy);
        hero->AITask = 2;
        leader->pathMap.setGoal(leader->position, 1);
        hero->runAI(kCompanionStep);
        EXPECT_EQ(hero->controls.forward, 1);
        EXPECT_EQ(std::fabs(hero->controls.turn), aims ? 0.25f : 0.0f);
        clearActors();
    }
}

namespace {

// Boxcar with the sound core running on a pull device that is never polled, so a started sound plays until
// it is killed; he notes the handle of every miss sound he starts.
class BoxcarSounds : public BoxcarTest {
  protected:
    // The first 11 characters are compared, just the length of "boxcar-miss", so whatever follows
    // in the name does not matter. A handle is noted even if it is 0, which is why the test checks
    // that it is not.
    struct CMissCounting : CBoxcar {
        std::vector<SfxHandle> misses;
        SfxHandle playSfx(const char* sfx) override {
            const SfxHandle handle = CBoxcar::playSfx(sfx);
            if (std::strncmp(sfx, "boxcar-miss", 11) == 0) misses.push_back(handle);
            return handle;
        }
    };
    // Both sound layers are reset first, so nothing is left over from an earlier test. The sample
    // and the device must be there before gSound.init() and startSound().
    void SetUp() override {
        BoxcarTest::SetUp();
        resetSoundForTests();
        gSound.resetForTests();
        tree.write("sound/boxcar-miss1.wav", wavFile(pcm16Bytes(noise16(22050, 1))));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
    }
    // The fixture below goes down while sound is still up; then the two layers are reset in the
    // opposite order to SetUp().
    void TearDown() override {
        BoxcarTest::TearDown();
        gSound.resetForTests();
        resetSoundForTests();
    }
    // A member of the fixture, so it is still alive when TearDown() resets the sound core that was
    // opened on it.
    CTestSoundDriver driver;
};

} // namespace

// There is no target in the world, so each blow is a miss and would start a sound if none were
// playing.
TEST_F(BoxcarSounds, AMissSoundStillPlayingIsNotStartedAgain) {
    loadWorld();
    makeLeader({-20, 0, -20});
    auto* hero = static_cast<CMissCounting*>(placeHero(new CMissCounting, {0, 0, 0}));
    hero->controlType = 0;
    hero->weaponDrawn = 1;
    hero->askState(10);
    // Gives the state of the blow one frame after the press, then waits until he is ready again,
    // so that calls follow the combination: 14, 15, 14, 15.
    auto punch = [&] {
        hero->controls.fire = 1;
        run(hero, 1);
        const int state = hero->currentState();
        settle(hero, {10, 21});
        return state;
    };
    EXPECT_EQ(punch(), 14);
    ASSERT_EQ(hero->misses.size(), 1u);
    const SfxHandle first = hero->misses[0];
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(gSound.isSfxPlaying(first));
    // The second and third blows of the combination while the first miss still sounds: nothing new.
    EXPECT_EQ(punch(), 15);
    EXPECT_EQ(punch(), 14);
    EXPECT_EQ(hero->misses.size(), 1u);
    EXPECT_TRUE(gSound.isSfxPlaying(first));
    // Once it has ended, the next blow swings with a new one.
    gSound.killSfx(first);
    // The fourth blow. The sound had to be killed by hand above, as the device is never polled and
    // it would not end by itself.
    EXPECT_EQ(punch(), 15);
    ASSERT_EQ(hero->misses.size(), 2u);
    EXPECT_NE(hero->misses[1], 0u);
    EXPECT_TRUE(gSound.isSfxPlaying(hero->misses[1]));
}
