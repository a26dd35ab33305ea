// The main hero's hits: the immunity window, the game's damage settings, the automatic health item, hurt
// and death motions with their cries, the release of his hands and a script keeping him alive.
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/pickups.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"
#include "sound/sound_local.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/sound_devices.h"
#include "tests/fixtures/wav_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A carried actor the test can look for in the hands.
class CHandProp : public CVantorActor {};

// Fixture for single hits: it saves the three global damage settings the tests change and puts
// them back afterwards. Hits go straight to takeHit without running frames, so the immunity window
// moves only when the `hit` helper shortens it.
class RookHealth : public RookTest {
  protected:
    int savedGod = 0, savedAllow = 1, savedAuto = 0;
    SfxHandle playing = 0;

    void SetUp() override {
        RookTest::SetUp();
        savedGod = gGame.godMode;
        savedAllow = gGame.allowDamageFlag;
        savedAuto = gGame.autoUseHealth;
        // A fixed seed makes whatever draws from rand() repeat from run to run.
        srand(7);
    }
    void TearDown() override {
        gGame.godMode = savedGod;
        gGame.allowDamageFlag = savedAllow;
        gGame.autoUseHealth = savedAuto;
        // Persistent events set by a test would otherwise reach the next one.
        gEventList.clear();
        RookTest::TearDown();
    }
    // Ownership moves into the fixture, so the raw pointer is taken first. Tests call this several
    // times in a loop, and makeRook fills the first free slot, hence the explicit write to the
    // local slot.
    CRecordingRook* hero() {
        auto rook = std::make_unique<CRecordingRook>();
        CRecordingRook* r = rook.get();
        makeRook({0, 0, 0}, std::move(rook));
        heroes[localHeroIndex] = r; // the newest hero is the local one
        return r;
    }
    // A hit of the amount and kind, `seconds` after the last (the update counts the window down).
    static void hit(CRook* rook, float amount, int kind = 100, float seconds = 0.0f) {
        // Stands in for the time between hits, stopping at zero: a window of 0.5 s with 0.3 s gone
        // leaves 0.2 s, still closed to a blow.
        rook->invulnerableTime = std::max(0.0f, rook->invulnerableTime - seconds);
        SDamageInfo damage;
        damage.amount = amount;
        damage.kind = kind;
        rook->takeHit(&damage);
    }
};

// The first hit takes 100 to 90 and opens a 0.5 s window. After 0.3 s an ordinary blow is
// swallowed and he stays at 90; after 0.6 s it lands and leaves 80. Kind 2 lands even with 0.2 s
// still to run.
TEST_F(RookHealth, TheImmunityWindowStopsDamageTypesButNeverKills) {
    struct Case {
        const char* what;
        int secondKind;
        float apart;
        float hitPoints;
    };
    const Case cases[] = {
        {"0.3 s apart", 100, 0.3f, 90.0f},
        {"0.6 s apart", 100, 0.6f, 80.0f},
        {"a kill record inside the window", 2, 0.3f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = hero();
        hit(rook, 10.0f);
        EXPECT_FLOAT_EQ(rook->invulnerableTime, 0.5f);
        hit(rook, 10.0f, c.secondKind, c.apart);
        EXPECT_FLOAT_EQ(rook->hitPoints, c.hitPoints);
    }
}

// The bite leaves 95 and a window of 0.15 s, so a blow 0.2 s later lands and leaves 90. Under the
// ordinary 0.5 s window that blow would be swallowed and he would stay at 95.
TEST_F(RookHealth, ASwarmsBiteOpensAShorterWindow) {
    // A stand-in of the swarm class: the window is chosen by the carrier's class name.
    static SActorType bugsType = CVantorActor::actorType;
    // Only the copy is renamed, so the base class keeps its own name; it is static because
    // getActorType hands out its address.
    std::strcpy(bugsType.name, "CBugs");
    struct CBugsStandIn : CVantorActor {
        SActorType* getActorType() const override { return &bugsType; }
    } bugs;
    CRook* rook = hero();
    SDamageInfo bite;
    bite.amount = 5.0f;
    bite.attackerCarrier = &bugs;
    rook->takeHit(&bite);
    EXPECT_FLOAT_EQ(rook->invulnerableTime, 0.15f);
    hit(rook, 5.0f, 100, 0.2f);
    EXPECT_FLOAT_EQ(rook->hitPoints, 90.0f);
}

// Each pass has just one reason to refuse the damage: in the first the flag is off without god
// mode, in the second god mode is on with damage allowed. The amount is zeroed in the caller's own
// record, and no cry or health box follows, yet the window opens as for a real hit.
TEST_F(RookHealth, GodModeAndScriptsTakeTheAmountButKeepTheWindow) {
    for (int god : {0, 1}) {
        SCOPED_TRACE(god);
        gGame.godMode = god;
        gGame.allowDamageFlag = god; // scripts switch damage off, or the developer is a god
        CRecordingRook* rook = hero();
        SDamageInfo damage;
        damage.amount = 30.0f;
        rook->takeHit(&damage);
        EXPECT_FLOAT_EQ(damage.amount, 0.0f);
        EXPECT_FLOAT_EQ(rook->hitPoints, 100.0f);
        EXPECT_FLOAT_EQ(rook->invulnerableTime, 0.5f);
        EXPECT_TRUE(rook->sounds.empty());
        EXPECT_FLOAT_EQ(rook->inventories[0].healthBoxTime, 0.0f);
    }
}

// From 20 points a hit of 25 gives -5. For kind 100 the carried item is used and he ends at 50
// without a death motion; for kind 0 he dies at 0 although he carries the same item.
TEST_F(RookHealth, AutoHealthSavesTheHeroFromADamageTypeOnly) {
    gGame.autoUseHealth = 1;
    struct Case {
        const char* what;
        int kind;
        float hitPoints;
        int dying;
    };
    const Case cases[] = {{"a blow to -5", 100, 50.0f, 0}, {"a kill record", 0, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRook* rook = hero();
        CHealthItem* health = new CHealthItem(); // the hero's inventory frees it
        rook->inventories[0].addItem(health, 0);
        rook->hitPoints = 20.0f;
        gConsole->clear();
        hit(rook, 25.0f, c.kind);
        EXPECT_FLOAT_EQ(rook->hitPoints, c.hitPoints);
        const int death = rook->modelInstance.desiredState;
        EXPECT_EQ(death == kRookDie1 || death == kRookDie2, c.dying != 0) << death;
    }
}

TEST_F(RookHealth, HurtMotionsAndCriesByKind) {
    int hurt = 0, gasHurt = 0;
    constexpr int kHits = 200;
    for (int kind : {100, 105}) {
        CRecordingRook* rook = hero();
        for (int i = 0; i < kHits; ++i) {
            // State and points are reset before each hit, so a hurt motion seen afterwards came
            // from that hit and 200 hits never add up to a death.
            rook->modelInstance.desiredState = kRookStand;
            rook->hitPoints = 100.0f;
            hit(rook, 1.0f, kind, 1.0f);
            (kind == 105 ? gasHurt : hurt) += rook->modelInstance.desiredState == kRookHurt;
        }
        // Every hit cries, gas included, because the recording hero returns handle 0 and so no
        // earlier cry counts as still playing.
        EXPECT_EQ(rook->sounds.size(), size_t(kHits));
        EXPECT_EQ(rook->sounds.front(), "lazhit0?.wav");
    }
    EXPECT_EQ(gasHurt, 0);
    // The bounds are 60 and 100 out of 200, leaving room around the expected 80 or so for chance.
    EXPECT_GT(hurt, kHits * 3 / 10); // about four in ten
    EXPECT_LT(hurt, kHits * 5 / 10);
}

// A hit of 150 on 100 points must end at 0, not at -50. Drowning has its own motion and no cry, a
// hero on a ladder falls instead of playing a death motion, and one already dying keeps the state
// he was given and stays silent. In each case his hands, weapon and ladder must be let go.
TEST_F(RookHealth, DeathsByWhereAndHowTheHeroDies) {
    struct Case {
        const char* what;
        int kind;
        bool onLadder, dying;
        std::vector<int> states;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"ordinary", 100, false, false, {kRookDie1, kRookDie2}, {"lazdeath0?.wav"}},
        {"drowned", 1, false, false, {kRookDrown}, {}},
        {"on a ladder", 100, true, false, {kRookFalling}, {"lazdeath0?.wav"}},
        {"already dying", 100, false, true, {kRookStand}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingRook* rook = hero();
        // One prop serves as held item, weapon and ladder. It lives only for this pass, while the
        // hero stays in the fixture until TearDown.
        CHandProp held;
        rook->hands[1].actor = &held;
        rook->weapon = &held;
        if (c.onLadder) rook->ladderToClimb = &held;
        if (c.dying) rook->modelInstance.setMotionByName("dieing2", 0.0f);
        rook->modelInstance.desiredState = kRookStand;
        hit(rook, 150.0f, c.kind);
        EXPECT_FLOAT_EQ(rook->hitPoints, 0.0f);
        EXPECT_NE(std::find(c.states.begin(), c.states.end(), rook->modelInstance.desiredState),
                  c.states.end())
            << rook->modelInstance.desiredState;
        EXPECT_EQ(rook->sounds, c.sounds);
        EXPECT_EQ(rook->ladderToClimb.get(), nullptr);
        EXPECT_EQ(rook->hands[1].actor.get(), nullptr);
        EXPECT_EQ(rook->weapon.get(), nullptr);
        EXPECT_FLOAT_EQ(rook->inventories[0].healthBoxTime, 5.0f);
    }
}

// The same hero in the same death motion reports a death state before the event is set and none
// after it, so the event overrides the answer without changing his motion.
TEST_F(RookHealth, AScriptCanKeepTheHeroAlive) {
    CRook* rook = hero();
    hit(rook, 150.0f);
    rook->modelInstance.setMotionByName("die1", 0.0f);
    EXPECT_NE(rook->getDeathState(), 0);
    gEventList.setPersistentEvent("docCannotDie", 1);
    EXPECT_EQ(rook->getDeathState(), 0);
}

} // namespace

namespace {

// The real sound layer on a pull device that nothing polls: a started cry keeps playing.
class RookCries : public RookHealth {
  protected:
    // These tests use a plain CRook, since the recording one would never reach the sound layer.
    CTestSoundDriver driver;
    void SetUp() override {
        RookHealth::SetUp();
        resetSoundForTests();
        gSound.resetForTests();
        // The two files match the hurt cry's pattern lazhit0?.wav, so either pick finds a sound to
        // start.
        for (const char* name : {"lazhit01.wav", "lazhit02.wav"})
            ASSERT_FALSE(
                tree.write(std::string("sound/") + name, wavFile(pcm16Bytes(noise16(22050, 1)))).empty());
        openPullDevice(driver, 16, 2, 22050);
        gSound.init();
        ASSERT_EQ(startSound(), 1);
    }
    void TearDown() override {
        // Sounds are stopped and both layers reset before the base class frees the hero whose cry
        // may still be playing.
        gSound.resetForTests();
        resetSoundForTests();
        RookHealth::TearDown();
    }
};

// Each hit comes a full second after the last, which outlasts the immunity window, so only the
// playing cry can hold back a second one.
TEST_F(RookCries, ACryStillPlayingBlocksANewOne) {
    CRook* rook = makeRook();
    heroes[localHeroIndex] = rook;
    hit(rook, 1.0f, 100, 1.0f);
    const SfxHandle first = rook->voiceSfx;
    ASSERT_NE(first, 0);
    ASSERT_TRUE(gSound.isSfxPlaying(first));
    // Hurt again while the first cry plays: no second cry.
    hit(rook, 1.0f, 100, 1.0f);
    EXPECT_EQ(rook->voiceSfx, first);
    EXPECT_TRUE(gSound.isSfxPlaying(first));
    // Once it is over the next hit cries again.
    gSound.killSfx(first);
    // A new handle that is not zero shows that a cry really started, not merely that the old
    // handle was dropped.
    hit(rook, 1.0f, 100, 1.0f);
    EXPECT_NE(rook->voiceSfx, first);
    EXPECT_NE(rook->voiceSfx, 0);
}

} // namespace
