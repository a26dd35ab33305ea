// Crates and flame cans: the cached floor, riding on top of a moving actor, carrying, blowing up once;
// the can's flame on its top, the fuse, re-ignition, burning across a save, and the saved blocks.
#include "core/actor/property_io.h"
#include "core/fire/fire_world.h"
#include "core/items/crate.h"
#include "core/items/flame_can.h"
#include "core/model/keyframed_manager.h"
#include "support/stream/stream.h"
#include "tests/core/items/fire_props_world.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A crate whose floor queries are counted; it stands on `under` when one is given.
class CCountingCrate : public CCrate {
  public:
    int floorQueries = 0;
    float floorHeight = 1.5f;
    CVantorActor* under = nullptr;
    // Stands in for the floor search: the same height wherever the crate is, with `under` reported
    // as the platform and null meaning plain floor. The radius is kept so that a test can see
    // which one the crate asked with.
    float findFloor(float radius, CVector*) override {
        ++floorQueries;
        lastRadius = radius;
        platform = under;
        return floorHeight;
    }
    float lastRadius = 0.0f;
};

// A lift: a box one unit high that moves and hands its motion to what stands on it.
class CLift : public CBoxProp {
  public:
    // Moves the lift and adds the same motion to the rider's platformMove and platformTurn. The
    // rider takes it up in its own process, so the lift has to move first for the two to stay
    // together within a frame.
    void move(const CVector& by, float turn, CVantorActor* rider) {
        position += by;
        orient.y += turn;
        updateOrientation();
        if (rider) {
            rider->platformMove += by;
            rider->platformTurn += CVector(0, turn, 0);
        }
    }
};

// Writes three one-frame box models whose bounds the tests calculate with: question is 2 wide, 2
// high and 1 deep, tall is 1 by 3 by 1, flat is 2 by 0.5 by 3.
class CratesAndCans : public FirePropsWorld {
  protected:
    CTempTree tree;
    int deletes = 0;
    void SetUp() override {
        FirePropsWorld::SetUp();
        using fixture::framedBoxesKfm;
        tree.write("models/question.kfm",
                   fixture::writeKfm(framedBoxesKfm({{{{-1, 0, -0.5f}, {1, 2, 0.5f}}}}, "x")));
        tree.write("models/tall.kfm",
                   fixture::writeKfm(framedBoxesKfm({{{{-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f}}}}, "x")));
        tree.write("models/flat.kfm",
                   fixture::writeKfm(framedBoxesKfm({{{{-1, 0, -1.5f}, {1, 0.5f, 1.5f}}}}, "x")));
        deletes = gSit.deleteCount;
    }
    void TearDown() override {
        // Exploding props queue themselves for deletion. Setting the count back forgets those
        // entries before the base fixture takes the world down.
        gSit.deleteCount = deletes;
        FirePropsWorld::TearDown();
        // The cached models came from this test's scratch tree and must not be found by a later
        // test that writes other models under the same names.
        flushKeyFramedModels();
    }
    // The model is named before setup, because setup takes the flame's size and place from the
    // model's box. With the default model the top of the can is at y 2.
    CFlameCan* can(const char* model = "question.kfm") {
        CFlameCan* c = add<CFlameCan>("Can", {0, 0, 10});
        c->model.setModelName(model);
        c->setup();
        return c;
    }
};

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

TEST_F(CratesAndCans, CrateFindsItsFloorOnlyAfterAMove) {
    CCountingCrate* crate = add<CCountingCrate>("Crate", {0, 5, 0});
    crate->setup();
    EXPECT_FLOAT_EQ(crate->footRadius, 0.5f); // the smaller half of 2 wide, 1 deep
    for (int i = 0; i < 4; ++i)
        crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->floorQueries, 2); // the first frame, then once more as it dropped onto the floor
    EXPECT_EQ(crate->position.y, 1.5f);
    EXPECT_EQ(crate->lastRadius, 0.5f);
    // Any change of position since the last query makes the crate ask again, even one made from
    // outside like this.
    crate->position.x += 1.0f;
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->floorQueries, 3);
    // Nothing has moved since, so the crate keeps the floor it found and the count stays at 3.
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->floorQueries, 3);
    // A conveyor's push is a move.
    crate->platformTurn = CVector(0, 0.5f, 0);
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->floorQueries, 4);
    // The turn goes into the heading and is then cleared, so it is applied once. The floor was
    // queried again although the position stayed the same.
    EXPECT_FLOAT_EQ(crate->orient.y, 0.5f);
    EXPECT_EQ(crate->platformTurn, CVector(0, 0, 0));
}

TEST_F(CratesAndCans, CrateRidesOnTopOfWhatItWasPutOnUntilPickedUp) {
    CLift* lift = add<CLift>("Lift", {5, 2, 5});
    // Half a unit off the lift's middle, so that riding shows: the crate is pulled to x 5, and its
    // height comes from the lift, not from the 1.5 that findFloor returns.
    CCountingCrate* crate = add<CCountingCrate>("Crate", {5.5f, 3, 5});
    crate->under = lift;
    crate->setup();
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->lastPlatform.get(), lift);
    EXPECT_EQ(crate->platform, lift);
    EXPECT_EQ(crate->position, CVector(5, 3, 5)); // the lift's origin, raised by the lift's box (1)
    crate->under = nullptr;                       // found or not, it keeps riding
    for (int i = 0; i < 3; ++i) {
        // Three rises of 0.5 take the crate from 3 to 4.5, and three turns of 0.1 must show in its
        // heading as they do in the lift's.
        lift->move({0, 0.5f, 0}, 0.1f, crate);
        crate->process(1.0f / 30.0f);
    }
    EXPECT_EQ(crate->position, CVector(5, 4.5f, 5));
    EXPECT_FLOAT_EQ(crate->orient.y, lift->orient.y);

    // Carried: no collision, the platform forgotten; put down, upright with its heading.
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    // The answer depends on who asks: nonzero for a hero, 0 for another prop.
    EXPECT_EQ(crate->canBePickedUpBy(hero), 4);
    EXPECT_EQ(crate->canBePickedUpBy(lift), 0);
    crate->pickedUp(hero);
    EXPECT_EQ(crate->getCarrier(), hero);
    EXPECT_EQ(crate->getCollisionInfo(nullptr), eCollisionNone);
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->lastPlatform.get(), nullptr);
    crate->orient = CVector(0.4f, 1.0f, -0.3f);
    crate->dropped(nullptr);
    EXPECT_EQ(crate->orient, CVector(0, 1.0f, 0));
    EXPECT_EQ(crate->getCarrier(), nullptr);

    // Put down on the lift again, then the lift is deleted: the reference goes with it.
    crate->under = lift;
    // The nudge is needed: the crate looks for what is under it only after a move.
    crate->position.x += 0.25f;
    crate->process(1.0f / 30.0f);
    EXPECT_EQ(crate->lastPlatform.get(), lift);
    drop(lift);
    EXPECT_EQ(crate->lastPlatform.get(), nullptr);
    // Must be cleared before the next query, or findFloor would hand the crate a pointer to the
    // deleted lift.
    crate->under = nullptr;
    crate->position.x += 0.25f;
    crate->process(1.0f / 30.0f);
    // With no platform left, the height from findFloor counts again.
    EXPECT_EQ(crate->position.y, 1.5f);
}

TEST_F(CratesAndCans, CrateShotTwiceInAFrameExplodesOnce) {
    CCountingCrate* crate = add<CCountingCrate>("Crate", {1, 0, 2});
    crate->setup();
    EXPECT_EQ(crate->getCollisionInfo(nullptr), eCollisionBox);
    CVector aim[kMaxTargetPoints];
    EXPECT_EQ(crate->getTargetPoints(aim), 1);
    // The aim point is relative to the crate, which stands at (1, 0, 2): half way up its 2-high
    // box.
    EXPECT_EQ(aim[0], CVector(0, 1, 0));
    // The counters are compared with where they stood, and `explosions` is also the index of the
    // record the next explosion fills.
    const int explosions = gExplosionPool.next, queued = gSit.deleteCount;
    crate->explode();
    // The second shot arrives while the crate is queued but not yet deleted, so the crate itself
    // has to ignore it.
    crate->explode();
    EXPECT_EQ(gExplosionPool.next - explosions, 1);
    EXPECT_EQ(gSit.deleteCount - queued, 1);
    EXPECT_EQ(gSit.deleteQueue[queued], crate);
    // Deletion is still pending, so the crate's fields can be read here.
    EXPECT_EQ(crate->wasCreated, 2);
    EXPECT_EQ(crate->getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(gExplosionPool.records[explosions].position, CVector(1, 2, 2)); // on top of the 2-high box
}

TEST_F(CratesAndCans, CanFlameStandsOnTopAtLeastTwiceAsTallAsWide) {
    // The flame takes the box's width and depth, and the greater of the box's height and twice its
    // width. The flat can gives 2 x 2 = 4 over a height of 0.5, the tall one keeps its 3 because
    // twice 1 is less. The flame's place uses the real top of the box, so the flat can's flame
    // starts at 0.5.
    struct Case {
        const char* model;
        CVector size, top;
    } cases[] = {
        {"tall.kfm", {1, 3, 1}, {0, 3, 10}},
        {"flat.kfm", {2, 4, 3}, {0, 0.5f, 10}},
        {"question.kfm", {2, 4, 1}, {0, 2, 10}},
    };
    for (const Case& c : cases) {
        CFlameCan* f = can(c.model);
        EXPECT_EQ(f->flame.flameSize, c.size) << c.model;
        EXPECT_EQ(f->flame.position, c.top) << c.model;
        EXPECT_EQ(f->flame.flameState, 0);
        EXPECT_EQ(f->flame.whichFlame, 0);
        EXPECT_EQ(f->flame.globeScalar, 0.0f);
        EXPECT_EQ(f->flame.mirrored, 0); // its own set-up is never called
        EXPECT_EQ(f->drawSecondPass, 1);
        drop(f);
    }
}

TEST_F(CratesAndCans, FuseRunsFromTheFirstIgnitionAndEndsInAnExplosion) {
    CFlameCan* c = can();
    // Everything below is counted from these values, so the later totals include what the first
    // can did.
    const int sparks = gSparkPool.next, explosions = gExplosionPool.next, queued = gSit.deleteCount;
    for (int i = 0; i < 3; ++i)
        c->process(1.0f / 30.0f); // cold: nothing
    EXPECT_EQ(c->timeToExplode, 10.0f);
    c->ignite();
    EXPECT_EQ(gSparkPool.next - sparks, 5);
    EXPECT_EQ(c->flame.flameState, 1);
    // Ten steps of 0.5 burn 5 of the 10 seconds. Halves are exact in binary, so the fuse reaches
    // exactly zero later on.
    for (int i = 0; i < 10; ++i)
        c->process(0.5f);
    EXPECT_FLOAT_EQ(c->timeToExplode, 5.0f);
    c->ignite(); // shot again: sparks, the fuse runs on
    EXPECT_EQ(gSparkPool.next - sparks, 10);
    EXPECT_FLOAT_EQ(c->timeToExplode, 5.0f);
    // Nine more steps leave 0.5 on the fuse, so nothing may have exploded yet; the tenth brings it
    // to zero.
    for (int i = 0; i < 9; ++i)
        c->process(0.5f);
    EXPECT_EQ(gExplosionPool.next, explosions);
    c->process(0.5f);
    EXPECT_EQ(gExplosionPool.next - explosions, 1);
    EXPECT_EQ(gSit.deleteCount - queued, 1);
    EXPECT_EQ(gExplosionPool.records[explosions].position, CVector(0, 2, 10));

    // A fuse of 0 goes off in the frame it is lit.
    CFlameCan* quick = can();
    quick->timeToExplode = 0.0f;
    std::strcpy(quick->onFireCondition, "light");
    // The can is lit by its condition this time, not by ignite. The event list is processed before
    // the can, whose own process then finds the event, lights the fuse and ends it in one call.
    gEventList.runScript("light");
    gEventList.process();
    quick->process(1.0f / 30.0f);
    EXPECT_EQ(gExplosionPool.next - explosions, 2);
    EXPECT_EQ(gSit.deleteCount - queued, 2);
}

TEST_F(CratesAndCans, BlastsAndShotsReachCansThroughTheSetAndTheEffects) {
    CFlameCan* c = can();
    EXPECT_EQ(gFireWorld.isFlameCan(c), 1);
    // The counterexample: a crate explodes too, but must not be taken for a can.
    CCrate* crate = add<CCrate>("Crate", {4, 0, 4});
    EXPECT_EQ(gFireWorld.isFlameCan(crate), 0);
    gFireWorld.igniteFlameCan(c);
    EXPECT_EQ(c->onFire, 1);
    // A blast under a second can reaches it through the set's process.
    CFlameCan* d = can();
    gFire.reset();
    // The blast is written straight into the pool, so no other prop has to explode. It lies one
    // unit below the can, well within its size of 16.
    CExplosion& blast = gExplosionPool.records[0];
    blast.position = d->position - CVector(0, 1, 0);
    blast.timeLeft = 1.0f;
    blast.size = 16.0f;
    blast.damage = 40.0f;
    const float frameTime = gGame.frameTime;
    // The set's process takes no frame time as an argument, so the global one is set for the call
    // and put back after it.
    gGame.frameTime = 1.0f / 30.0f;
    gSet->process();
    gGame.frameTime = frameTime;
    gFire.reset();
    EXPECT_EQ(d->onFire, 1);
}

TEST_F(CratesAndCans, CanSavedBurningLoadsBurning) {
    CFlameCan* c = can();
    std::strcpy(c->onFireCondition, "light");
    c->ignite();
    // Burns 2.5 of the 10 seconds, so the block has to carry a fuse of 7.5 as well as the fire.
    c->process(2.5f);
    const std::string text = saveText(*c);
    EXPECT_NE(text.find("1    // onFire\n"), std::string::npos) << text;
    CFlameCan* loaded = add<CFlameCan>("Loaded", {0, 0, 0});
    {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        loaded->load(&in);
    }
    // Set-up after a load must neither put the fire out nor restart the fuse, and it has to light
    // the flame again from the loaded onFire.
    loaded->setup();
    EXPECT_EQ(loaded->onFire, 1);
    EXPECT_FLOAT_EQ(loaded->timeToExplode, 7.5f);
    EXPECT_EQ(loaded->flame.flameState, 1);
    EXPECT_STREQ(loaded->onFireCondition, "light");
    // Loading and setting up changed nothing that is saved, so the second block equals the first.
    EXPECT_EQ(saveText(*loaded), text);
    // Its flame draws once the can is seen.
    draw.draws.clear();
    EXPECT_EQ(loaded->renderSecondPass(), 0); // not drawn yet: not visible
    // A burning can that has not been rendered yet must submit nothing for its flame either.
    EXPECT_TRUE(draw.draws.empty());
}

TEST_F(CratesAndCans, BlocksFromTheWriterAtEveryVersion) {
    for (int version = 1; version <= 2; ++version) {
        SCrateText w;
        w.version = version;
        w.model = "tall.kfm";
        const std::string block = writeCrateBlock(w);
        CCrate read;
        setLoadedVersionsToCurrent();
        // The version is static, so it is set after the reset and reset again before the crates
        // below are saved and loaded.
        CCrate::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_STREQ(read.model.getModelName(), "tall.kfm");
        const std::string saved = saveText(read);
        // A save has the lastPlatform line whichever version was read. That is why the round trip
        // compares two saves and not the save with the writer's block.
        EXPECT_NE(saved.find("// lastPlatform"), std::string::npos);
        CCrate again;
        CInStreamMemory in2(saved.data(), static_cast<int>(saved.size()));
        again.load(&in2);
        EXPECT_EQ(saveText(again), saved) << version;
    }
    SFlameCanText w;
    w.onFire = 1;
    w.timeToExplode = 3.25f;
    w.onFireCondition = "isBroken(Pane)";
    const std::string block = writeFlameCanBlock(w);
    CFlameCan read;
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    read.load(&in);
    EXPECT_EQ(read.onFire, 1);
    // 3.25 is exact in binary and must survive the text unchanged, so the comparison is exact.
    EXPECT_EQ(read.timeToExplode, 3.25f);
    EXPECT_STREQ(read.onFireCondition, "isBroken(Pane)");
    const std::string saved = saveText(read);
    CFlameCan again;
    CInStreamMemory in2(saved.data(), static_cast<int>(saved.size()));
    again.load(&in2);
    EXPECT_EQ(saveText(again), saved);
}

} // namespace
