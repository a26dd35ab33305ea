// Bear traps: the catch by the overlap of the werewolf's cylinder with the open trap's box, what is
// ignored, one catch a frame, the release when the werewolf dies, who may pick the trap up, and its block.
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/npc.h"
#include "core/enemies/werewolf.h"
#include "core/items/trap.h"
#include "support/stream/stream.h"
#include "tests/core/items/box_world.h"
#include "tests/fixtures/box_props.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A werewolf of radius 1 whose cylinder reaches 4 above its feet; it records its blows.
class CTestWolf : public CWerewolf {
  public:
    int deathState = 0;
    std::vector<float> blows;
    CTestWolf() {
        radius = 1.0f;
        collisionTop = 4.0f;
    }
    int getDeathState() override { return deathState; }
    int takeHit(SDamageInfo* damage) override {
        blows.push_back(damage->amount);
        return 1;
    }
};

// Any other monster.
class CTestBeast : public CEnemy {
  public:
    CTestBeast() {
        radius = 1.0f;
        collisionTop = 4.0f;
    }
};

class Traps : public BoxWorld {
  protected:
    SSetActorList savedEnemies;
    void SetUp() override {
        BoxWorld::SetUp();
        savedEnemies = gSet->enemies;
        gSet->enemies.count = 0;
    }
    void TearDown() override {
        gSet->enemies = savedEnemies;
        BoxWorld::TearDown();
    }
    template <typename T> T* enemy(const char* name, const CVector& at) {
        T* e = add<T>(name, at);
        gSet->enemies.actors[gSet->enemies.count++] = e;
        return e;
    }
    void forgetEnemy(CVantorActor* e) {
        for (int i = 0; i < gSet->enemies.count; ++i)
            if (gSet->enemies.actors[i] == e) {
                gSet->enemies.actors[i] = gSet->enemies.actors[--gSet->enemies.count];
                break;
            }
        forget(e);
    }
    CTrap* trap(const char* name = "Trap") {
        CTrap* t = add<CTrap>(name, {0, 0, 0});
        t->setup();
        return t;
    }
};

} // namespace

TEST_F(Traps, AWerewolfIsCaughtWhereItsCylinderMeetsTheOpenTrap) {
    // The open trap: x and z -1..1, y 0..0.5; the werewolf: radius 1, 4 high.
    struct Case {
        const char* what;
        CVector at;
        bool caught;
    } cases[] = {
        {"on it", {0, 0, 0}, true},
        {"edge overlapping in x", {1.95f, 0, 0}, true},
        {"just clear in x", {2.05f, 0, 0}, false},
        {"edge overlapping in z", {0, 0, -1.95f}, true},
        {"just clear in z", {0, 0, -2.05f}, false},
        {"above", {0, 0.6f, 0}, false},
        {"standing below, reaching in", {0, -3.9f, 0}, true},
        {"wholly below", {0, -4.1f, 0}, false},
    };
    for (const Case& c : cases) {
        CTrap* t = trap();
        CTestWolf* wolf = enemy<CTestWolf>("Wolf", c.at);
        t->process(0.1f);
        EXPECT_EQ(t->wolfInTrap.get() == wolf, c.caught) << c.what;
        if (c.caught) {
            EXPECT_EQ(wolf->chainAnchor.get(), t) << c.what;
            EXPECT_EQ(wolf->chainLength, 2.0f);
            EXPECT_EQ(wolf->blows, std::vector<float>{10.0f});
        } else {
            EXPECT_EQ(wolf->chainAnchor.get(), nullptr) << c.what;
            EXPECT_TRUE(wolf->blows.empty());
        }
        forgetEnemy(wolf);
        forget(t);
    }
}

TEST_F(Traps, ChainedWerewolvesOtherMonstersAndCarriedTrapsAreLeftAlone) {
    CTrap* t = trap();
    CTrap* other = trap("Other");
    CTestWolf* chained = enemy<CTestWolf>("Chained", {0, 0, 0});
    chained->chainAnchor = other;
    enemy<CTestBeast>("Beast", {0, 0, 0});
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), nullptr);
    EXPECT_EQ(chained->chainAnchor.get(), other);
    // A carried trap catches nothing; set down, it catches on its next frame.
    CTestWolf* free = enemy<CTestWolf>("Free", {0.5f, 0, 0});
    CBoxHero* hero = addHero("Hero", {5, 0, 5});
    t->pickedUp(hero);
    EXPECT_EQ(t->getCarrier(), hero);
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), nullptr);
    t->dropped(nullptr);
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), free);
}

TEST_F(Traps, OneCatchAFrameAndARelease) {
    CTrap* t = trap();
    CTestWolf* first = enemy<CTestWolf>("First", {0, 0, 0});
    CTestWolf* second = enemy<CTestWolf>("Second", {0.5f, 0, 0});
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), first);
    EXPECT_EQ(second->chainAnchor.get(), nullptr);
    // Held while alive.
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), first);
    EXPECT_EQ(second->blows.size(), 0u);
    // Dying, it is let go (and not caught again) and the trap snaps on the other in the same frame.
    first->deathState = 1;
    t->process(0.1f);
    EXPECT_EQ(first->chainAnchor.get(), nullptr);
    EXPECT_EQ(t->wolfInTrap.get(), second);
    EXPECT_EQ(second->chainAnchor.get(), t);
    // A held werewolf that is freed leaves the trap open.
    forgetEnemy(second);
    EXPECT_EQ(t->wolfInTrap.get(), nullptr);
}

// Without the catch the werewolf lends (a program without the enemies) a trap lets go of what it held but
// keeps a marker, and catches no werewolf that steps in.
TEST_F(Traps, WithoutTheLentCatchItHoldsNothing) {
    const TrapCatch lent = lendTrapCatch(nullptr);
    CTrap* t = trap();
    CTestWolf* wolf = enemy<CTestWolf>("Wolf", {0, 0, 0});
    t->wolfInTrap = wolf;
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), nullptr);
    t->process(0.1f);
    EXPECT_EQ(t->wolfInTrap.get(), nullptr);
    EXPECT_EQ(wolf->chainAnchor.get(), nullptr);
    EXPECT_TRUE(wolf->blows.empty());
    t->wolfInTrap = ActorRef::marker(ActorRef::kFirstMarker);
    t->process(0.1f);
    EXPECT_TRUE(t->wolfInTrap.isMarker());
    lendTrapCatch(lent);
}

TEST_F(Traps, OnlyAnOpenTrapIsPickedUpAndOnlyByAHero) {
    CTrap* t = trap();
    CBoxHero* hero = addHero("Hero", {5, 0, 5});
    CNPC* npc = add<CNPC>("Priest", {6, 0, 6});
    EXPECT_EQ(t->canBePickedUpBy(hero), 2);
    EXPECT_EQ(t->canBePickedUpBy(npc), 0);
    SCollisionInfo info;
    EXPECT_EQ(t->getCollisionInfo(&info), eCollisionNone);
    enemy<CTestWolf>("Wolf", {0, 0, 0});
    t->process(0.1f);
    EXPECT_EQ(t->canBePickedUpBy(hero), 0);
    // The open trap's box, whatever frame it shows.
    EXPECT_FLOAT_EQ(t->getLocalBox().max.x, 1.0f);
}

TEST_F(Traps, TheBlockRoundTripsAndAWolfOfAnotherClassIsNone) {
    CTestWolf* wolf = enemy<CTestWolf>("Wolf", {9, 0, 9});
    CBoxProp* rock = add<CBoxProp>("Rock", {9, 0, 9});
    (void)rock;
    for (const char* held : {"Wolf", "Rock"}) {
        CTrap* t = add<CTrap>("Trap", {0, 0, 0});
        const std::string block = fixture::writeTrapBlock("Trap", held);
        setLoadedVersionsToCurrent();
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        t->load(&in);
        t->setup();
        COutStreamMemory out;
        t->save(&out);
        const std::string saved(reinterpret_cast<const char*>(out.bytes()),
                                static_cast<size_t>(out.written()));
        CTrap again;
        CInStreamMemory back(saved.data(), static_cast<int>(saved.size()));
        again.load(&back);
        COutStreamMemory out2;
        again.save(&out2);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(out2.bytes()), static_cast<size_t>(out2.written())),
            saved);
        // Holding a rock is holding nothing: the trap opens and catches the wolf once it is near.
        wolf->position = CVector(9, 0, 9);
        t->process(0.1f);
        EXPECT_EQ(t->wolfInTrap.get(), std::string(held) == "Wolf" ? wolf : nullptr) << held;
        wolf->position = CVector(0, 0, 0);
        t->process(0.1f);
        EXPECT_EQ(t->wolfInTrap.get(), wolf) << held;
        wolf->chainAnchor = ActorRef();
        forget(t);
    }
}
