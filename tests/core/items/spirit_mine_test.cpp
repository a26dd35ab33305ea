// Spirit mines, temple stones and necklaces: the mine's burst, blow and drain by horizontal distance and
// its rearming, the stone locked on its marker, the necklace's glints, and their blocks.
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/items/destination.h"
#include "core/items/necklace.h"
#include "core/items/spirit_mine.h"
#include "core/items/temple_stone.h"
#include "core/particle/simple_particle_system.h"
#include "engine/ini/settings.h"
#include "support/stream/stream.h"
#include "tests/core/items/box_world.h"
#include "tests/fixtures/box_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A hero that records the blows it takes.
class CHitHero : public CBoxHero {
  public:
    std::vector<SDamageInfo> hits;
    float taken() const {
        float sum = 0.0f;
        for (const SDamageInfo& h : hits)
            sum += h.amount;
        return sum;
    }
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
};

// Shared by the mine, stone and necklace tests. Mines look for the hero in the global hero list
// and scale their burst by the global particleDensity, so a test sets these up before it calls
// process(); the density is put back afterwards.
class SpiritMines : public BoxWorld {
  protected:
    int savedDensity = 0;
    void SetUp() override {
        BoxWorld::SetUp();
        savedDensity = particleDensity;
    }
    void TearDown() override {
        particleDensity = savedDensity;
        BoxWorld::TearDown();
    }
    CHitHero* hero(const CVector& at) {
        CHitHero* h = add<CHitHero>("Hero", at);
        // Always takes slot 0, so a later hero replaces the earlier one there. Tests that loop
        // forget the old hero before they make the next.
        heroes[0] = h; // the local hero
        heroCount = 1;
        return h;
    }
    // Live particles of the system.
    static int alive(const CSimpleParticleSystem& system) {
        int n = 0;
        // The array is tested as well as the capacity, so a system without particles counts as
        // zero instead of being read through null.
        for (int i = 0; i < system.capacity && system.particles; ++i)
            n += system.particles[i].alive != 0;
        return n;
    }
};

} // namespace

TEST_F(SpiritMines, AHeroOnTheMineTakesFiveThenTwentyFiveASecondThenFiveAgain) {
    CHitHero* h = hero({0.5f, 0, 0});
    CSpiritMine* mine = add<CSpiritMine>("Mine", {0, 0, 0});
    mine->setup();
    EXPECT_EQ(mine->drawSecondPass, 0) << "the block decides";
    EXPECT_TRUE(mine->particleSystems[0].isActive());
    // An eighth is exact in binary, so 40 steps take the timer down to 0 without a rounding
    // remainder that would add a 41st step of drain.
    const float dt = 0.125f; // 40 frames make the 5 s
    // The hero is in range and the mine armed, so this step deals the blow of 5 and starts the
    // timer. It drains nothing itself: the 40 steps after it make up the whole 5 seconds.
    mine->process(dt);
    ASSERT_EQ(h->hits.size(), 1u);
    EXPECT_EQ(h->hits[0].amount, 5.0f);
    EXPECT_EQ(h->hits[0].attacker.get(), mine);
    EXPECT_EQ(h->hits[0].attackerCarrier.get(), mine);
    for (int i = 0; i < 40; ++i)
        mine->process(dt);
    // The blow of 5, then 40 drains of 25 * 0.125 = 3.125 each, which is 125: 130 in all.
    EXPECT_NEAR(h->taken(), 5.0f + 25.0f * 5.0f, 1e-3f);
    EXPECT_EQ(h->hits.back().amount, 25.0f * dt);
    EXPECT_LE(mine->effectTimer, 0.0f);
    // The mine rearms when the timer has run out, but the hero is struck again only in the
    // following step, which brings the sum to 135.
    mine->process(dt); // rearmed: the burst again
    EXPECT_EQ(h->hits.back().amount, 5.0f);
    EXPECT_NEAR(h->taken(), 135.0f, 1e-3f);
}

TEST_F(SpiritMines, OnlyHorizontalDistanceCountsAndAHeroThatLeavesIsNotDrained) {
    struct Case {
        const char* what;
        CVector at;
        // The second hero stands at sqrt(0.36 + 0.6241) = 0.992 and the third at sqrt(0.64 + 0.64)
        // = 1.131, one on each side of the radius. The first is 0.42 away on the ground, and his
        // height of 10 must not count.
        bool triggers;
    } cases[] = {
        {"ten units above", {0.3f, 10, 0.3f}, true},
        {"just within the radius", {0.6f, 0, 0.79f}, true},
        {"beyond it", {0.8f, 0, 0.8f}, false},
    };
    for (const Case& c : cases) {
        CHitHero* h = hero(c.at);
        CSpiritMine* mine = add<CSpiritMine>("Mine", {0, 0, 0});
        mine->setup();
        mine->process(0.1f);
        EXPECT_EQ(h->hits.size(), c.triggers ? 1u : 0u) << c.what;
        // Both go before the next case, or an old mine would stay beside the new one and the old
        // hero would still be in the world.
        forget(mine);
        forget(h);
    }
    // Walking off while it drains: the wisps go on, the drain stops.
    CHitHero* h = hero({0, 0, 0});
    CSpiritMine* mine = add<CSpiritMine>("Mine", {0, 0, 0});
    mine->setup();
    mine->process(0.1f);
    // He leaves after the blow, while the timer still has most of its 5 seconds to run. The drain
    // looks at where he is now, not at whether he set the mine off.
    h->position = CVector(5, 0, 0);
    // Taken after the burst, so the checks below see only what the drain phase adds. They compare
    // exact counts, which also needs the burst's particles to outlive the two short steps that
    // follow.
    const int before = alive(mine->particleSystems[0]);
    mine->process(0.1f);
    EXPECT_EQ(h->hits.size(), 1u);
    // The first wisp comes with the first step of the drain phase, not after a wait of half a
    // second.
    EXPECT_EQ(alive(mine->particleSystems[0]), before + 1) << "a wisp";
    mine->process(0.1f);
    EXPECT_EQ(alive(mine->particleSystems[0]), before + 1) << "the next only after half a second";
}

TEST_F(SpiritMines, TheBurstFollowsTheParticleDensityTheBlowDoesNot) {
    for (int density : {0, 65536}) {
        particleDensity = density;
        CHitHero* h = hero({0, 0, 0});
        CSpiritMine* mine = add<CSpiritMine>("Mine", {0, 0, 0});
        mine->setup();
        mine->process(0.1f);
        // At density 0 the burst has no particles at all, at 65536 it has its full 100; the blow
        // checked below is 5 both times.
        EXPECT_EQ(alive(mine->particleSystems[0]), density ? 100 : 0) << density;
        ASSERT_EQ(h->hits.size(), 1u);
        EXPECT_EQ(h->hits[0].amount, 5.0f);
        // The burst rises from a ring 1 to 2 units about the mine.
        for (int i = 0; i < mine->particleSystems[0].capacity; ++i) {
            const SSimpleParticle& p = mine->particleSystems[0].particles[i];
            // Unused slots hold no burst particle. At density 0 this skips them all, so the ring
            // is really checked only in the second pass.
            if (!p.alive) continue;
            // The mine stands at the origin, so x and z are already the offset from it. Height is
            // left out because the ring lies flat and the particles rise.
            const float r = std::hypot(p.position.x, p.position.z);
            EXPECT_GE(r, 1.0f - 1e-4f);
            EXPECT_LE(r, 2.0f + 1e-4f);
            EXPECT_GE(p.velocity.y, 3.0f);
            EXPECT_LE(p.velocity.y, 6.0f);
        }
        forget(mine);
        forget(h);
    }
}

TEST_F(SpiritMines, WithoutAHeroAMineDoesNothing) {
    CSpiritMine* mine = add<CSpiritMine>("Mine", {0, 0, 0});
    mine->setup();
    mine->process(0.1f);
    // A timer still at 0 shows that no burst began; a triggered mine would have set it.
    EXPECT_EQ(mine->effectTimer, 0.0f);
    EXPECT_EQ(mine->render(), 0);
}

TEST_F(SpiritMines, ATempleStoneLocksOnceItsMarkerReportsArrival) {
    CBoxHero* h = addHero("Hero", {5, 0, 5});
    CTempleStone* stone = add<CTempleStone>("Stone", {0, 0, 0});
    stone->pickupType = 2;
    // The answer is the stone's own pickupType of 2 while it is free, and 0 once it is locked.
    EXPECT_EQ(stone->canBePickedUpBy(h), 2) << "no marker: a box prop";
    CActorDestination* marker = add<CActorDestination>("Altar", {0, 0, 0});
    stone->destActor = marker;
    EXPECT_EQ(stone->canBePickedUpBy(h), 2);
    marker->arrived = 1;
    // Only the marker's flag changed, with no process() call between, so the stone asks its marker
    // at the moment of the question.
    EXPECT_EQ(stone->canBePickedUpBy(h), 0);
    // A marker of another class counts as none.
    CBoxProp* rock = add<CBoxProp>("Rock", {0, 0, 0});
    // The stone could be taken again after being locked, which shows that the lock isn't
    // remembered: it lasts as long as the marker it points to reports arrival.
    stone->destActor = rock;
    EXPECT_EQ(stone->canBePickedUpBy(h), 2);
    stone->destActor = marker;
    // The stone's reference turns null when its marker leaves the world, so it never keeps a
    // pointer to an actor that is gone.
    forget(marker);
    EXPECT_EQ(stone->destActor.get(), nullptr);
}

TEST_F(SpiritMines, ANecklaceGlintsTenTimesASecondCarriedOrNot) {
    CNecklace* n = add<CNecklace>("Necklace", {3, 2, 1});
    n->model.setModelName("necklace.kfm");
    n->setup();
    CBoxHero* h = addHero("Hero", {5, 0, 5});
    for (int carried : {0, 1}) {
        // The second pass goes on with the same necklace, now in the hero's hands, and must give
        // the same rate.
        if (carried) n->pickedUp(h);
        // Glints go into the shared gParticleSystem, not into a system of the necklace's own as
        // with the mine, so the test counts how far the next free slot moves on.
        const int start = gParticleSystem.nextSlot;
        for (int i = 0; i < 20; ++i)
            n->process(0.05f);
        // The slots form a ring, so the difference is taken modulo the capacity: from slot 95 to
        // slot 5 of 100 is (5 - 95 + 100) % 100 = 10. It would be wrong if a pass filled the whole
        // ring. The slot before nextSlot, found in the same way, holds the newest glint.
        const int emitted =
            (gParticleSystem.nextSlot - start + gParticleSystem.capacity) % gParticleSystem.capacity;
        // 20 steps of 0.05 make one second, so a glint is due every second step.
        EXPECT_EQ(emitted, 10) << carried;
        // Each glint within 0.5..1 of the box's centre (0, 0.05, 0) and rising.
        const SSimpleParticle& p =
            gParticleSystem.particles[(gParticleSystem.nextSlot + gParticleSystem.capacity - 1) %
                                      gParticleSystem.capacity];
        // The centre goes through the necklace's current placement, so the check holds on the
        // ground and in the hand.
        const float d = (p.position - n->localToWorld({0, 0.05f, 0})).length();
        EXPECT_GE(d, 0.5f - 1e-4f);
        EXPECT_LE(d, 1.0f + 1e-4f);
        EXPECT_EQ(p.acceleration, CVector(0, 1, 0));
    }
}

TEST(BoxPropBlocks, MinesStonesAndNecklacesRoundTrip) {
    const std::string blocks[] = {
        fixture::writeSpiritMineBlock("Mine", 3.0f, 10.0f, 2.5f),
        fixture::writeTempleStoneBlock("Stone", "(none)"),
        fixture::writeNecklaceBlock("Necklace"),
    };
    CSpiritMine mine;
    CTempleStone stone;
    CNecklace necklace;
    // Same order as the blocks above; the index pairs each actor with its text.
    CVantorActor* actors[] = {&mine, &stone, &necklace};
    for (int i = 0; i < 3; ++i) {
        loadBlock(*actors[i], blocks[i]);
        const std::string saved = savedBlock(*actors[i]);
        // The copy is made from the type's registered name, so this also checks that each class
        // can be created by that name. It is destroyed at the end of the pass.
        CVantorActor* again = createActor(actors[i]->getActorType()->name);
        loadBlock(*again, saved);
        EXPECT_EQ(savedBlock(*again), saved) << i;
        destroyActor(again);
    }
    // These values differ from those of a fresh mine, which runs for 5 seconds with a radius of
    // about 1, so they can only have come from the block.
    EXPECT_EQ(mine.effectTime, 3.0f);
    EXPECT_EQ(mine.effectDamage, 10.0f);
    EXPECT_EQ(mine.triggerRadius, 2.5f);
    // A mine that was only set up has 0 here, as the first test shows; the 1 was read.
    EXPECT_EQ(mine.drawSecondPass, 1);
    EXPECT_EQ(necklace.pickupType, 3);
}
