// Ladders: the sized box or the model, following a moving master by the offset, a ladder read before its
// master taking the offset again at set-up, a freed master dropped, and the block at both versions.
#include "core/actor/property_io.h"
#include "core/items/ladder.h"
#include "core/items/platform.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/items/mover_world.h"
#include "tests/fixtures/mover_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Ladders = MoverWorld;

CXForm relativeTo(const CVantorActor* a, const CVantorActor* master) {
    return multiplyXForm(actorXForm(a), inverse(actorXForm(master)));
}

} // namespace

TEST_F(Ladders, BoxOrModel) {
    CLadder* plain = add<CLadder>("Ladder", {0, 0, 0});
    plain->ladderSize = CVector(2, 12, 0.5f);
    plain->setup();
    EXPECT_EQ(plain->getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(plain->getLocalBox().min, CVector(-1, -0.1f, -0.25f));
    EXPECT_EQ(plain->getLocalBox().max, CVector(1, 12.1f, 0.25f));
    EXPECT_EQ(plain->render(), 0);
    CLadder* modelled = add<CLadder>("Rungs", {0, 0, 0});
    modelled->model.setModelName("ladder.kfm");
    modelled->setup();
    EXPECT_EQ(modelled->getCollisionInfo(nullptr), eCollisionBox);
    EXPECT_EQ(modelled->getLocalBox().max, CVector(1, 10, 0.125f));
}

TEST_F(Ladders, ALadderRidingAMovingLiftKeepsItsOffset) {
    CPlatform* lift = add<CPlatform>("Lift", {0, 0, 0});
    std::strcpy(lift->toEndEvent, "liftUp");
    lift->endPos = CVector(3, 8, -2);
    lift->endOrient = quatFromAngles(CVector(0, 1.0f, 0.2f));
    lift->setup();
    CLadder* ladder = add<CLadder>("Ladder", {1.5f, 0.5f, 1.5f}, 0.7f);
    ladder->masterActor = lift;
    ladder->setup();
    const CXForm start = relativeTo(ladder, lift);
    gEventList.runScript("liftUp");
    for (int i = 0; i < 70; ++i) {
        frame({lift, ladder}, 1.0f / 30.0f);
        const CXForm now = relativeTo(ladder, lift);
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(now.m[k], start.m[k], 1e-5f) << i << " " << k;
    }
    EXPECT_EQ(lift->state, 1);
    forget(lift);
    EXPECT_EQ(ladder->masterActor.get(), nullptr);
    const CVector left = ladder->position;
    frame({ladder});
    EXPECT_EQ(ladder->position, left);
}

TEST_F(Ladders, ALadderReadBeforeItsMasterTakesTheOffsetAgainAtSetUp) {
    // Both made; the ladder's block is read first, while the master still stands where it was made.
    CPlatform* lift = add<CPlatform>("Lift", {0, 0, 0});
    CLadder* ladder = add<CLadder>("Ladder", {0, 0, 0});
    SLadderText w;
    w.x = 5;
    w.y = 1;
    w.z = 2;
    w.master = "Lift";
    loadText(*ladder, writeLadderBlock(w));
    EXPECT_EQ(ladder->offsetPos, CVector(5, 1, 2));
    SPlatformText p;
    p.name = "Lift";
    loadText(*lift, writePlatformBlock(p));
    lift->position = lift->startPos = CVector(4, 0, 0); // where its block places it
    lift->setup();
    ladder->setup();
    frame({lift, ladder});
    EXPECT_EQ(ladder->position, CVector(5, 1, 2)); // where the file put it
    EXPECT_EQ(ladder->offsetPos, CVector(1, 1, 2));
}

TEST_F(Ladders, TheBlockAtBothVersions) {
    for (int version = 1; version <= 2; ++version) {
        SLadderText w;
        w.version = version;
        w.size = "3,14,0";
        CLadder read;
        CLadder::loadedVersion = version;
        loadText(read, writeLadderBlock(w));
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.ladderSize, CVector(3, 14, 0));
        if (version == 2) EXPECT_EQ(saveText(read), writeLadderBlock(w));
    }
}
