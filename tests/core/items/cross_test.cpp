// The holy cross: charging in a living hand and draining without one, the pulsing glow light, the glints
// and the blast ring it throws into the particle system, and the release that sets burning monsters alight.
#include "core/character/basic_enemy.h"
#include "core/items/cross.h"
#include "core/particle/simple_particle_system.h"
#include "core/set/set_lighting.h"
#include "tests/core/items/melee_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A monster of the AI family that keeps the burns it is given.
class CBurnTestEnemy : public CBasicEnemy {
  public:
    // One recorded startBurning call, kept exactly as the cross passed it, so that a test can
    // check the number of burns as well as their values.
    struct SBurn {
        CVector direction;
        float seconds;
    };
    std::vector<SBurn> burns;
    // Handed back as the death state: 0 is a living monster, and the tests set 1 for a dying one
    // and 2 for a dead one.
    int forcedDeath = 0;
    void deathState(float) override {}
    int getDeathState() override { return forcedDeath; }
    void startBurning(const CVector& direction, float seconds) override {
        burns.push_back({direction, seconds});
    }
};

// A monster outside that family.
class COtherTestEnemy : public CEnemy {
  public:
    int getDeathState() override { return 0; }
};

struct SParticleCount {
    int glints = 0, sparks = 0, ring = 0;
};

class Cross : public MeleeWorld {
  protected:
    // The set's lights are global and rendering the cross adds to them, so each test works on
    // emptied counts and TearDown puts this copy back.
    SSetLights savedLights;
    void SetUp() override {
        MeleeWorld::SetUp();
        savedLights = gSetLights;
        gSetLights.pointCount = gSetLights.viewPointCount = 0;
        clearParticles();
    }
    void TearDown() override {
        clearParticles();
        gSetLights = savedLights;
        MeleeWorld::TearDown();
    }
    static void clearParticles() {
        for (int i = 0; i < gParticleSystem.capacity; ++i)
            gParticleSystem.particles[i].alive = 0;
    }
    // The live particles of the global system by their colours.
    static SParticleCount particles() {
        // The kinds are told apart by exact float colours, which works only while these literals
        // equal the ones the cross emits with. A dead slot keeps its old colour, so alive has to
        // be tested first.
        SParticleCount n;
        for (int i = 0; i < gParticleSystem.capacity; ++i) {
            const SSimpleParticle& p = gParticleSystem.particles[i];
            if (!p.alive) continue;
            if (p.red == 0.9f && p.green == 0.9f) ++n.glints;
            if (p.red == 0.411f) ++n.sparks;
            if (p.red == 0.8f && p.green == 0.8f) ++n.ring;
        }
        return n;
    }
    // Places a monster under a numbered name. CanBurn is set only for types derived from
    // CBasicEnemy; for COtherTestEnemy the canBurn argument has no effect.
    template <class T> T* monster(const CVector& at, int canBurn) {
        T* m = place(new T);
        std::snprintf(m->name, sizeof m->name, "monster%zu", placed.size());
        m->position = at;
        m->updateOrientation();
        if constexpr (std::is_base_of_v<CBasicEnemy, T>) m->CanBurn = canBurn;
        return m;
    }
    void run(CCross* cross, float seconds, float dt) {
        // Rounded rather than truncated: chargeTime is a sum of float steps, so 1.25 s at 0.05 may
        // divide to just under 25, and truncation would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i)
            cross->process(dt);
    }
};

} // namespace

TEST_F(Cross, ChargesInALivingHandAndDrainsWithoutOne) {
    CShotNPC* holder = boxMan<CShotNPC>({3, 0, 0});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    const float dt = 0.05f;
    for (float expected : {0.25f, 0.5f, 1.0f}) {
        // Runs only the time still needed, as charge is chargeTime over 5 s: 1.25 s to reach 0.25,
        // another 1.25 s to 0.5, then 2.5 s to 1.
        run(cross, expected * 5.0f - cross->chargeTime, dt);
        EXPECT_NEAR(cross->charge, expected, 1e-5);
    }
    run(cross, 1.0f, dt);
    EXPECT_NEAR(cross->charge, 1.0f, 1e-6) << "full at 5 s";
    cross->dropped(nullptr);
    // Draining goes at the rate of charging, 0.2 a second, so 2.5 s takes half of a full charge.
    run(cross, 2.5f, dt);
    EXPECT_NEAR(cross->charge, 0.5f, 1e-5);
    run(cross, 2.5f, dt);
    EXPECT_NEAR(cross->charge, 0.0f, 1e-5);
    run(cross, 1.0f, dt);
    EXPECT_EQ(cross->charge, 0.0f) << "never below 0";
    // A dead hand drains it too.
    cross->pickedUp(holder);
    run(cross, 1.0f, dt);
    EXPECT_NEAR(cross->charge, 0.2f, 1e-5);
    // The cross is still held here; the holder's death state alone turns charging into draining,
    // and half a second takes 0.2 down to 0.1.
    holder->forcedDeath = 2;
    run(cross, 0.5f, dt);
    EXPECT_NEAR(cross->charge, 0.1f, 1e-5);
}

TEST_F(Cross, TheGlowPulsesWithTheCharge) {
    CCross* cross = held<CCross>({2, 1, 3});
    EXPECT_EQ(cross->drawSecondPass, 1) << "set up for the translucent pass that places its light";
    // Intensity is 16384 x charge, truncated, then multiplied by glow and truncated again. The
    // radius is 10 x charge, so an empty cross has a light of no size.
    const struct {
        float charge, glow;
        int intensity, byte;
        float radius;
    } cases[] = {{0.5f, 0.85f, 6963, 6, 5.0f},    // 8192 x 0.85 = 6963.2
                 {1.0f, 0.95f, 15564, 15, 10.0f}, // 16384 x 0.95 = 15564.8
                 {0.1f, 0.8f, 1310, 1, 1.0f},     // trunc(1638.4) = 1638, x 0.8 = 1310.4
                 {0.0f, 0.8f, 0, 0, 0.0f}};
    for (const auto& c : cases) {
        // Both values are set by hand and no process runs in between, since process would work
        // them out again from chargeTime and pulseTime.
        cross->charge = c.charge;
        cross->glow = c.glow;
        cross->renderSecondPass();
        EXPECT_EQ(gCrossLight.intensity, c.intensity) << c.charge;
        EXPECT_EQ(gCrossLight.intensityByte, c.byte) << c.charge;
        EXPECT_FLOAT_EQ(gCrossLight.radius, c.radius) << c.charge;
        EXPECT_EQ(gCrossLight.position, CVector(2, 1, 3));
    }
    EXPECT_EQ(cross->lightAdded, 1);
    EXPECT_EQ(gSetLights.viewPoint[gSetLights.viewPointCount - 1].light, &gCrossLight);

    // The pulse: glow = sin(pulse / 2 x 2 pi) x charge x 0.15 + 0.8, the pulse restarting every 2 s.
    CShotNPC* holder = boxMan<CShotNPC>({3, 0, 0});
    cross->pickedUp(holder);
    // Set through chargeTime because process derives charge from it; the last table row left
    // charge at 0. The living holder keeps it at full, so the 0.15 swing is not scaled down.
    cross->chargeTime = 5.0f;
    cross->pulseTime = 0.0f;
    cross->process(0.5f); // a quarter pulse at full charge
    EXPECT_NEAR(cross->glow, 0.95f, 1e-6);
    cross->process(1.0f); // three quarters
    EXPECT_NEAR(cross->glow, 0.65f, 1e-6);
    cross->process(0.5f); // the pulse restarts
    EXPECT_EQ(cross->pulseTime, 0.0f);
    EXPECT_NEAR(cross->glow, 0.8f, 1e-6);
}

TEST_F(Cross, GlintsStreamEveryPeriodOutsideWeaponStateOne) {
    CShotNPC* holder = boxMan<CShotNPC>({3, 0, 0});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    const float dt = 0.075f; // two frames a glint period
    std::vector<int> glintFrames;
    for (int frame = 1; frame <= 8; ++frame) {
        // A burst is seen as a rise in the number of live glints across a single process call.
        const int before = particles().glints;
        cross->process(dt);
        const SParticleCount now = particles();
        if (now.glints > before) glintFrames.push_back(frame);
    }
    // The timer starts at 0.1: the first burst in the second frame, then one every 0.15 s.
    EXPECT_EQ(glintFrames, (std::vector<int>{2, 4, 6, 8}));
    // Four bursts in eight frames, which makes four glints and five sparks for each burst.
    EXPECT_EQ(particles().glints, 16);
    EXPECT_EQ(particles().sparks, 20);
    // Each glint leaves a tip of the cross along its arm; the top one rises.
    bool topFound = false;
    for (int i = 0; i < gParticleSystem.capacity; ++i) {
        const SSimpleParticle& p = gParticleSystem.particles[i];
        if (!p.alive || p.red != 0.9f) continue;
        if (p.velocity == CVector(0, 1, 0)) {
            topFound = true;
            // The cross stands at height 1, so its top tip is 1.3 above its position. The exact
            // comparison holds because the glint has not moved since it was thrown.
            EXPECT_EQ(p.position, CVector(0, 2.3f, 0));
        }
        EXPECT_GT(p.startAlpha, 0.0f);
        EXPECT_EQ(p.endAlpha, 0.0f);
    }
    EXPECT_TRUE(topFound);

    clearParticles();
    cross->setWeaponState(1);
    const float charged = cross->chargeTime;
    // Eight frames again, the same span that gave four bursts above, so a count of zero shows the
    // weapon state at work and not a timer still running.
    run(cross, 0.6f, dt);
    EXPECT_EQ(particles().glints + particles().sparks, 0);
    EXPECT_GT(cross->chargeTime, charged) << "it still charges";
}

TEST_F(Cross, AReleaseBurnsTheMonstersWithinItsReach) {
    CShotNPC* holder = boxMan<CShotNPC>({0, 0, -3});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    // The reach is 15 x charge, giving 15, 7.5 and 3.75, and each pair of distances lies just
    // either side of it. The burn lasts 5 s x charge. The sound is the full one at 0.5 and the
    // small one at 0.25.
    const struct {
        float charge;
        float inside, outside; // horizontal distances
        float seconds;
        const char* sound;
    } cases[] = {{1.0f, 14.9f, 15.1f, 5.0f, "crossfull.wav"},
                 {0.5f, 7.4f, 7.6f, 2.5f, "crossfull.wav"},
                 {0.25f, 3.7f, 3.8f, 1.25f, "crosssmall.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charge);
        // Height does not count: the near one stands 20 up.
        CBurnTestEnemy* nearMonster = monster<CBurnTestEnemy>({c.inside * 0.6f, 20.0f, c.inside * 0.8f}, 1);
        // The near monster's 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so
        // its horizontal distance is c.inside itself; the far one is simply put along -x.
        CBurnTestEnemy* farMonster = monster<CBurnTestEnemy>({-c.outside, 0.0f, 0.0f}, 1);
        gSet->buildCollisionActorList();
        sounds.clear();
        // The previous round's release left the timer set, and a release is refused until it is
        // back at 0.
        cross->blastTimer = 0.0f;
        cross->charge = c.charge;
        cross->chargeTime = c.charge * 5.0f;
        cross->releaseBlast();
        EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
        ASSERT_EQ(nearMonster->burns.size(), 1u);
        EXPECT_FLOAT_EQ(nearMonster->burns[0].seconds, c.seconds);
        // The direction is the full difference, neither flattened nor normalised: the 20 units of
        // height are left out of the reach test but not out of this vector.
        EXPECT_EQ(nearMonster->burns[0].direction, nearMonster->position - cross->position);
        // The monster turns on the one holding the cross, not on the cross itself.
        EXPECT_EQ(nearMonster->victim.get(), holder);
        EXPECT_TRUE(farMonster->burns.empty());
        EXPECT_EQ(farMonster->victim.get(), nullptr);
        EXPECT_EQ(cross->chargeTime, 0.0f);
        // The release empties chargeTime but keeps the charge it used in blastStrength, because
        // the ring is thrown later and needs it.
        EXPECT_EQ(cross->blastStrength, c.charge);
        // Parks both about 707 away, beyond every reach in the table, so they take no part in the
        // later rounds.
        nearMonster->position = farMonster->position = CVector(500, 0, 500);
    }
}

TEST_F(Cross, OnlyLivingBurningMonstersOfTheFamilyAreTouched) {
    CShotNPC* holder = boxMan<CShotNPC>({0, 0, -3});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    // Every monster here is within 2 of the cross against a reach of 15, so distance spares none
    // of them; each spared one differs from burner in what it is or in its state.
    CBurnTestEnemy* fireproof = monster<CBurnTestEnemy>({1, 0, 0}, 0);
    CBurnTestEnemy* dead = monster<CBurnTestEnemy>({0, 0, 1}, 1);
    dead->forcedDeath = 2;
    CBurnTestEnemy* dying = monster<CBurnTestEnemy>({0, 0, 2}, 1);
    dying->forcedDeath = 1;
    COtherTestEnemy* other = monster<COtherTestEnemy>({-1, 0, 0}, 1);
    CBurnTestEnemy* burner = monster<CBurnTestEnemy>({2, 0, 0}, 1);
    gSet->buildCollisionActorList();
    cross->charge = 1.0f;
    cross->releaseBlast();
    EXPECT_TRUE(fireproof->burns.empty());
    EXPECT_TRUE(dead->burns.empty());
    EXPECT_TRUE(dying->burns.empty());
    // This type records no burns, so its victim is the only trace a release could leave on it.
    EXPECT_EQ(other->victim.get(), nullptr);
    EXPECT_EQ(fireproof->victim.get(), nullptr);
    EXPECT_EQ(burner->burns.size(), 1u);
}

TEST_F(Cross, AnEmptyReleaseBurnsNothingAndASecondInTheFrameIsRefused) {
    CShotNPC* holder = boxMan<CShotNPC>({0, 0, -3});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    CBurnTestEnemy* touching = monster<CBurnTestEnemy>({0, 0, 0}, 1); // at distance 0: not below 0
    gSet->buildCollisionActorList();
    // With charge 0 the reach is 0 too, and the comparison is strict, so even a monster on the
    // spot is spared. The sound plays all the same.
    cross->releaseBlast();
    EXPECT_EQ(sounds, std::vector<std::string>{"crosssmall.wav"});
    EXPECT_TRUE(touching->burns.empty());

    // Two in one frame: one sound, one burn.
    cross->process(0.0f); // the (empty) ring clears the timer
    sounds.clear();
    // Set after process, which would have put charge back to the empty chargeTime.
    cross->charge = 1.0f;
    touching->position = CVector(3, 0, 0);
    cross->releaseBlast();
    cross->releaseBlast();
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(touching->burns.size(), 1u);
}

TEST_F(Cross, TheRingFollowsInTheNextProcessOnceWeaponStateOneEnds) {
    CShotNPC* holder = boxMan<CShotNPC>({0, 0, -3});
    CCross* cross = held<CCross>({0, 1, 0});
    cross->pickedUp(holder);
    cross->charge = 0.5f;
    cross->setWeaponState(1);
    // A release only arms blastTimer; process throws the ring and clears the timer. In weapon
    // state 1 the ring is held back, and until it is out further releases are refused.
    cross->releaseBlast();
    EXPECT_EQ(particles().ring, 0) << "the ring comes with the next process";
    cross->process(0.01f);
    EXPECT_EQ(particles().ring, 0) << "not in weapon state 1";
    sounds.clear();
    cross->releaseBlast();
    EXPECT_TRUE(sounds.empty()) << "refused while the ring waits";
    cross->setWeaponState(2);
    cross->process(0.01f);
    EXPECT_EQ(particles().ring, 100);
    EXPECT_EQ(cross->blastTimer, 0.0f);
    for (int i = 0; i < gParticleSystem.capacity; ++i) {
        const SSimpleParticle& p = gParticleSystem.particles[i];
        if (!p.alive || p.red != 0.8f) continue;
        EXPECT_FLOAT_EQ(p.life, 1.5f);                // strength 0.5 x 3
        EXPECT_NEAR(p.velocity.length(), 2.5f, 1e-5); // 0.5 x 10 x 0.5
        // The ring starts on a circle of radius 0.5 around the cross's upright axis; height is
        // left out of the check.
        EXPECT_NEAR(CVector(p.position.x, 0, p.position.z).length(), 0.5f, 1e-5);
        EXPECT_LE(p.acceleration.y, 0.0f);
        EXPECT_GE(p.acceleration.y, -0.5f);
    }
    // The timer is back at 0, so this process has no ring left to throw.
    cross->process(0.01f);
    EXPECT_EQ(particles().ring, 100) << "once";
}
