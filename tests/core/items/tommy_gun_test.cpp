// The tommy gun: shots held to ten a second at any frame rate, who its shots may hurt by who carries it,
// and the burst's bookkeeping when a shot does not leave.
#include "core/items/tommy_gun.h"
#include "tests/core/items/gun_world.h"

#include <gtest/gtest.h>

namespace {

using TommyGun = GunWorld;

// Time here is the frame index times dt, so the shot times carry no summed rounding error. fire is
// called on each frame, and only the calls that return nonzero count as shots.
TEST_F(TommyGun, AHeldTriggerFiresNoFasterThanTenShotsASecond) {
    for (int rate : {20, 30, 60}) {
        SCOPED_TRACE(rate);
        CTommyGun* gun = weapon<CTommyGun>(200);
        const float dt = 1.0f / static_cast<float>(rate);
        std::vector<float> shots;
        for (int frame = 0; frame < rate * 2; ++frame) {
            if (gun->fire()) shots.push_back(static_cast<float>(frame) * dt);
            // The burst is renewed even by calls that come too early to shoot, since firingFrames
            // reads 2 whatever fire returned.
            EXPECT_EQ(gun->firingFrames, 2) << "every held call keeps the burst going";
            gun->process(dt);
        }
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_GE(shots[i] - shots[i - 1], 0.1f - 1e-4f) << i;
        // Two seconds: at most 20 shots, and no shot waits more than one frame past its 0.1 s.
        EXPECT_LE(shots.size(), 20u);
        // The longest allowed gap is 0.1 s plus one frame. At 20 frames a second that is 0.15 s,
        // and 2 / 0.15 cuts down to at least 13 shots.
        EXPECT_GE(shots.size(), static_cast<size_t>(2.0f / (0.1f + dt)));
        EXPECT_EQ(gun->ammoCount, 200 - static_cast<int>(shots.size()));
        // Each gun stays in the world after its pass, so it is moved far along x, out of the next
        // one's way.
        gun->position.x = 100.0f * static_cast<float>(rate);
    }
}

TEST_F(TommyGun, AMonstersGunHitsAHeroAHerosGunIsRefundedBeforeOneThatIgnoresShots) {
    CShotNPC* mobster = boxMan<CShotNPC>({0.0f, 0.0f, -3.0f});
    CTommyGun* gun = weapon<CTommyGun>(10);
    gun->pickedUp(mobster);
    CShotHero* hero = boxMan<CShotHero>({0.0f, 0.0f, 6.0f});
    EXPECT_EQ(gun->fire(), 1);
    ASSERT_EQ(hero->records.size(), 1u);
    EXPECT_GE(hero->records[0].amount, 10.0f);
    EXPECT_LE(hero->records[0].amount, 15.0f);
    EXPECT_FLOAT_EQ(hero->records[0].factor, 0.15f);
    EXPECT_EQ(hero->records[0].attackerCarrier.get(), mobster);
    EXPECT_EQ(gun->ammoCount, 9);

    CShotHero* holder = boxMan<CShotHero>({0.0f, 0.0f, -3.0f});
    // The holder takes the spot where the mobster stood, so the mobster is moved aside first.
    mobster->position.x = 50.0f;
    gun->pickedUp(holder);
    // No process call has run since the first shot, so its delay would still stand. Clearing it
    // makes the target the reason for the refusal.
    gun->fireDelay = 0.0f;
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(hero->records.size(), 1u);
    EXPECT_EQ(gun->ammoCount, 9) << "the round is given back";
    EXPECT_EQ(gun->firingFrames, 0) << "no burst for a shot that never left";
}

TEST_F(TommyGun, AnEmptyGunClicksAndEndsTheBurst) {
    CTommyGun* gun = weapon<CTommyGun>(0);
    // Marked as drawn so that the missing flash and case come from the empty magazine.
    gun->drawnThisFrame = 1;
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(gun->firingFrames, 0);
    EXPECT_EQ(gun->loopSfx, 0u);
    EXPECT_EQ(sounds, std::vector<std::string>{"45-dry-!.wav @2.0"});
    EXPECT_EQ(flashes() + shells(), 0);
}

TEST_F(TommyGun, FlashAndCaseOnlyWhenTheGunWasDrawnLastFrame) {
    for (int drawn = 0; drawn <= 1; ++drawn) {
        SCOPED_TRACE(drawn);
        gFire.reset();
        CTommyGun* gun = weapon<CTommyGun>(5);
        // The loop value is also the expected count: 0 undrawn, 1 drawn.
        gun->drawnThisFrame = drawn;
        EXPECT_EQ(gun->fire(), 1);
        EXPECT_EQ(flashes(), drawn);
        EXPECT_EQ(shells(), drawn);
    }
}

} // namespace

// The burst through the real sound core on a pull device: a loop of six clicks (0.1 s each at 22,050 Hz) and
// its tail.
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "sound/sound_local.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/sound/sound_test_support.h"

namespace {

constexpr int kClick = 2205, kLoop = 6 * kClick;

class TommyBurst : public SoundCoreTest {
  protected:
    void SetUp() override {
        SoundCoreTest::SetUp();
        gSound.resetForTests();
        ASSERT_TRUE(fixture::writeGunModels(tree.root()));
        // Each click is 40 loud samples followed by silence up to the next multiple of 2205, so a
        // position in the loop tells which shot is sounding and how far it has got.
        std::vector<int16_t> loop(kLoop, 0), tail(kClick, 0);
        for (int c = 0; c < 6; ++c)
            for (int i = 0; i < 40; ++i)
                loop[static_cast<size_t>(c * kClick + i)] = 12000;
        for (int i = 0; i < 40; ++i)
            tail[static_cast<size_t>(i)] = 12000;
        writeSound("m-gun1.wav", wavFile(pcm16Bytes(loop)));
        writeSound("m-gun1.klp", klpFile());
        writeSound("m-gun-t.wav", wavFile(pcm16Bytes(tail)));
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
        gun = new CTommyGun;
        gun->setup();
        gun->ammoCount = 50;
    }
    void TearDown() override {
        // The gun goes first, while the models and the sound core it uses are still up.
        destroyActor(gun);
        flushKeyFramedModels();
        gSound.resetForTests();
        SoundCoreTest::TearDown();
    }
    CTommyGun* gun = nullptr;
};

TEST_F(TommyBurst, HeldCallsKeepOneLoopAndAReleaseStartsTheTailWithinTheSameShot) {
    gun->fire();
    gun->process(0.05f);
    const SfxHandle loop = gun->loopSfx;
    ASSERT_NE(loop, 0u);
    // Two frames of 0.05 s make one shot, so the six frames span three shots. A restarted loop
    // would show as a new handle.
    for (int frame = 0; frame < 6; ++frame) {
        gun->fire();
        gun->process(0.05f);
        pollSound();
        EXPECT_EQ(gun->loopSfx, loop) << "one loop, its pitch changed";
    }
    // The loop put at 0.45 of its length: the third shot's click is 0.7 done.
    killSfx(gun->loopSfx);
    // The start position is set inside a push and pop so that it applies to this start alone.
    // Storing the handle in loopSfx makes the gun treat the moved loop as its own.
    pushSfxOptions();
    setNextSfxStartPos(0.45, kSfxPosFraction);
    gun->loopSfx = startSfx("m-gun1.wav");
    popSfxOptions(0);
    ASSERT_NEAR(getSfxPlaybackPos(gun->loopSfx, kSfxPosFraction), 0.45, 1e-6);
    // The last fire left two frames of burst. The loop above used one and this call uses the
    // other, so the next call finds none and swaps loop for tail.
    gun->process(0.05f); // the last held frame runs out
    gun->process(0.05f); // released
    ASSERT_NE(gun->tailSfx, 0u);
    EXPECT_EQ(gun->loopSfx, 0u);
    // The loop stood at 0.45 * 6 = 2.7 clicks, so the tail starts 0.7 of a click in, at 0.7 * 2205
    // = 1543.5 samples. One sample of slack covers rounding.
    EXPECT_NEAR(getSfxPlaybackPos(gun->tailSfx, kSfxPosSamples), kLoop * 0.7 / 6.0, 1.0);
    gun->process(0.05f);
    EXPECT_TRUE(isSfxPlaying(gun->tailSfx)) << "an idle gun leaves its tail alone";
}

} // namespace
