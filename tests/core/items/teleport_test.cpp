// Teleports: the local hero's warp queued every frame he is inside (bounds included), none without a
// destination or outside, a destination in another set, a freed destination dropped, and both blocks.
#include "core/items/teleport.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/items/mover_world.h"
#include "tests/fixtures/mover_writer.h"

#include <gtest/gtest.h>

namespace {

class Teleports : public MoverWorld {
  protected:
    int savedWarpSet = -1;
    void SetUp() override {
        MoverWorld::SetUp();
        savedWarpSet = gSit.warpSet;
    }
    void TearDown() override {
        gSit.warpSet = savedWarpSet;
        MoverWorld::TearDown();
    }
};

} // namespace

TEST_F(Teleports, TheHerosWarpIsQueuedEveryFrameHeIsInside) {
    CTeleportDest* arrival = add<CTeleportDest>("HallArrival", {40, 2, -7});
    arrival->setIndex = 2; // in another set
    CTeleport* t = add<CTeleport>("YardCorner", {10, 0, 10});
    t->size = CVector(4, 9, 2); // x within 2, z within 1, y from -0.1 to 9.1
    t->destination = arrival;
    CBoxHero* hero = addHero("Hero", {10, 0, 10});
    struct Case {
        CVector at;
        float heading;
        bool inside;
    } cases[] = {
        {{10, 0, 10}, 0, true},
        {{12, 0, 10}, 0, true},
        {{12.01f, 0, 10}, 0, false},
        {{10, 0, 11}, 0, true},
        {{10, 0, 11.01f}, 0, false},
        {{10, -0.1f, 10}, 0, true},
        {{10, 9.1f, 10}, 0, true},
        {{10, 9.2f, 10}, 0, false},
        {{8, 0, 9}, 0, true},
        {{7.99f, 0, 9}, 0, false},
        {{10, -0.11f, 10}, 0, false},
        // Turned a quarter: 2 across x and 4 across z.
        {{11.5f, 0, 10}, 1.5707964f, false},
        {{10, 0, 11.5f}, 1.5707964f, true},
    };
    for (const Case& c : cases) {
        t->orient.y = c.heading;
        t->updateOrientation();
        for (int i = 0; i < 3; ++i) {
            gSit.warpSet = -1;
            hero->position = c.at;
            frame({t});
            EXPECT_EQ(gSit.warpSet, c.inside ? 2 : -1) << c.at.x << "," << c.at.y << "," << c.at.z;
            if (c.inside) EXPECT_EQ(gSit.warpPosition, CVector(40, 2, -7));
        }
    }
    // No destination, or a freed one: never.
    hero->position = CVector(10, 0, 10);
    t->destination = ActorRef();
    gSit.warpSet = -1;
    frame({t});
    EXPECT_EQ(gSit.warpSet, -1);
    t->destination = arrival;
    forget(arrival);
    EXPECT_EQ(t->destination.get(), nullptr);
    frame({t});
    EXPECT_EQ(gSit.warpSet, -1);
}

TEST_F(Teleports, BlocksRoundTrip) {
    add<CTeleportDest>("HallArrival", {0, 0, 0});
    const std::string teleport = writeTeleportBlock("YardCorner", 1, 0, 2, "HallArrival", "3,9,4");
    CTeleport t;
    loadText(t, teleport);
    EXPECT_EQ(t.size, CVector(3, 9, 4));
    EXPECT_EQ(t.destination.get(), gSit.findActor("HallArrival"));
    EXPECT_EQ(saveText(t), teleport);
    const std::string dest = writeTeleportDestBlock("HallArrival", 4, 5, 6, 1);
    CTeleportDest d;
    loadText(d, dest);
    EXPECT_EQ(saveText(d), dest);
    EXPECT_EQ(d.getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(d.getLocalBox().max, CVector(7, 8, 7));
}
