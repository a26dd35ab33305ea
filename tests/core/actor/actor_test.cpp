/*
 * Checks the base actor's behaviour through small test actors: the state it is built with, its
 * conversions between local and world space, the bodies derived classes inherit, its checksum, and
 * how references and the actor table react when it is freed. Conversions work from a matrix built
 * out of the angles, so tests that assign angles directly rebuild it first. The mission object and
 * the fixed view are shared by the whole process, so tests undo their changes or make them in the
 * child process of a death test.
 */
#include "core/actor/actor.h"

#include "core/math/crc32.h"
#include "core/mission/mission.h"
#include "engine/fixed/fixed_view.h"
#include "tests/core/actor/test_actors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Rounded to float this lies slightly above the true pi, so as an angle it sits just past the end
// of the wrapped range.
constexpr float kPi = 3.14159265f;

TEST(VantorActor, ConstructorValues) {
    CTestDoor actor;
    EXPECT_STREQ(actor.name, "");
    // Indices 0, 4 and 8 are the diagonal of the 3x3 matrix, so a new actor starts with the
    // identity and local directions equal world directions.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(actor.matrix.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(actor.processPriority, 100);
    EXPECT_EQ(actor.createStatus, kActorAlive);
    EXPECT_EQ(actor.createProb, 1.0f);
    EXPECT_STREQ(actor.createEvent, "none");
    EXPECT_EQ(actor.drawFirstPass, 1);
    EXPECT_EQ(actor.drawSecondPass, 0);
    for (int channel : actor.colorScale)
        EXPECT_EQ(channel, 65536);
    EXPECT_EQ(actor.renderFlags, 31);
    EXPECT_EQ(actor.particleTimer, 0.1f);
    EXPECT_EQ(actor.leavesFootprints, 1);
    EXPECT_EQ(actor.platform, nullptr);
    for (const auto& system : actor.particleSystems)
        EXPECT_EQ(system.active, 0);
}

TEST(VantorActor, UpdateOrientationWrapsAndRebuildsTheMatrix) {
    CTestDoor actor;
    // One full turn brings each angle back into the range from -pi to pi, from either side: 4
    // becomes about -2.283, -4 becomes 2.283 and 7 becomes 0.717.
    actor.orient = {4.0f, -4.0f, 7.0f};
    actor.updateOrientation();
    EXPECT_NEAR(actor.orient.x, 4.0 - 2 * M_PI, 1e-5);
    EXPECT_NEAR(actor.orient.y, -4.0 + 2 * M_PI, 1e-5);
    EXPECT_NEAR(actor.orient.z, 7.0 - 2 * M_PI, 1e-5);
    // A heading of pi/2 turns the local forward axis toward +X.
    actor.setPositionAndOrient({10, 0, 0}, {0, kPi / 2, 0});
    // A direction is only rotated. The actor's position of 10 must not show up here, so x is 1 and
    // not 11.
    CVector forward = actor.localToWorldDir({0, 0, 1});
    EXPECT_NEAR(forward.x, 1, 1e-6);
    EXPECT_NEAR(forward.z, 0, 1e-6);
    // A point is rotated and then moved: 2 units along local forward become 2 along +X, and adding
    // the position's 10 gives 12.
    CVector tip = actor.localToWorld({0, 0, 2});
    EXPECT_NEAR(tip.x, 12, 1e-5);
}

TEST(VantorActor, WorldToLocalUndoesLocalToWorld) {
    // The mixed angles turn about all three axes at once, so the inverse has to undo the rotations
    // in the right order. The last set sits at the wrap limit, where an angle may change sign
    // without changing the rotation.
    const CVector orients[] = {{0, 0, 0}, {0.3f, 1.2f, -0.7f}, {-1.5f, 3.1f, 2.9f}, {kPi, -kPi, 0.01f}};
    const CVector points[] = {{0, 0, 0}, {1, 2, 3}, {-40, 7.5f, 0.25f}};
    CTestDoor actor;
    actor.position = {5, -3, 100};
    for (const CVector& o : orients) {
        actor.orient = o;
        // Assigning orient leaves the matrix as it was. Without this call the conversions would go
        // on using the rotation of the previous round.
        actor.updateOrientation();
        for (const CVector& p : points) {
            CVector back = actor.worldToLocal(actor.localToWorld(p));
            EXPECT_NEAR(back.x, p.x, 1e-4);
            EXPECT_NEAR(back.y, p.y, 1e-4);
            EXPECT_NEAR(back.z, p.z, 1e-4);
            // The direction pair leaves the position out on both ways, so it has to cancel by
            // rotation alone.
            CVector dir = actor.worldToLocalDir(actor.localToWorldDir(p));
            EXPECT_NEAR(dir.y, p.y, 1e-4);
        }
    }
}

TEST(VantorActor, DefaultBodies) {
    CTestDoor actor;
    // The default box stands on the actor's origin instead of being centred on it: y runs from 0
    // to 8.
    CBoundingBox3D box = actor.getLocalBox();
    EXPECT_EQ(box.min.x, -4);
    EXPECT_EQ(box.min.y, 0);
    EXPECT_EQ(box.max.y, 8);
    EXPECT_EQ(box.max.z, 4);
    EXPECT_EQ(actor.getCollisionInfo(nullptr), eCollisionBox);
    CVantorActor* target = &actor;
    // The result is negative, which no real distance can be, so a caller can tell that the base
    // class offers no action.
    EXPECT_EQ(actor.getActionDistance(nullptr, {0, 0, 0}, &target), -1.0f);
    EXPECT_EQ(actor.getPathMap(), nullptr);
    EXPECT_EQ(actor.getCarrier(), nullptr);

    SManualAimInfo aim;
    // A value other than zero goes in first, so the zero read afterwards must have been written by
    // the call.
    aim.aimable = 5;
    actor.getManualAimInfo(&aim);
    EXPECT_EQ(aim.aimable, 0);
    EXPECT_EQ(aim.aimOperator, nullptr);
    EXPECT_EQ(aim.seatZ, -2.0f);
    EXPECT_EQ(aim.second, 4.0f);
    for (int v : aim.values)
        EXPECT_EQ(v, 0);

    SLaserBeamParams beam;
    // The response clears both shares of the beam and copies the incidence into the outgoing
    // angle. Starting from nonzero shares makes the clearing visible.
    beam.incidence = 0.25f;
    beam.passThrough = beam.reflection = 0.5f;
    actor.getParticleResponse(&beam);
    EXPECT_EQ(beam.reflection, 0);
    EXPECT_EQ(beam.passThrough, 0);
    EXPECT_EQ(beam.outgoingAngle, 0.25f);

    // These values stand for leftovers of earlier use. The setup call has to zero both counters
    // and also wrap the heading, from 7 to about 0.717.
    actor.footprintBlood = 65535;
    actor.leafCount = 3;
    actor.orient = {0, 7.0f, 0};
    actor.setup();
    EXPECT_EQ(actor.footprintBlood, 0);
    EXPECT_EQ(actor.leafCount, 0);
    EXPECT_NEAR(actor.orient.y, 7.0 - 2 * M_PI, 1e-5);

    // The view is global and may already hold matrices, so the depth is compared with its starting
    // value instead of zero. Each push needs its pop, or later drawing would work one level too
    // deep.
    int depth = gFixedView.matrixDepth;
    actor.pushTransform();
    EXPECT_EQ(gFixedView.matrixDepth, depth + 1);
    actor.popTransform();
    EXPECT_EQ(gFixedView.matrixDepth, depth);

    actor.startParticleSystem(2, 1); // an unattached system does not start
    EXPECT_EQ(actor.particleSystems[2].active, 0);
    actor.particleSystems[2].attach(&actor);
    actor.startParticleSystem(2, 1);
    EXPECT_EQ(actor.particleSystems[2].active, 1);
    actor.stopParticleSystem(2, 0);
    EXPECT_EQ(actor.particleSystems[2].active, 0);
    actor.startParticleSystem(5, 1); // no such system: ignored
    actor.startParticleSystem(-1, 1);

    // Null is accepted and nothing happens. There is no value to check; reaching the end of the
    // test is the proof.
    destroyActor(nullptr);
}

TEST(VantorActor, ChecksumAddsNamePositionOrientAndCreation) {
    CTestDoor actor;
    std::snprintf(actor.name, sizeof actor.name, "Door7");
    actor.position = {1, 2, 3};
    actor.orient = {0.5f, -0.25f, 0};
    actor.wasCreated = 2;
    // Worked bit by bit (polynomial 0x04C11DB7, most significant bit first) over "Door7", the six
    // floats' bytes least significant first and the int 2, from 0x1234.
    uint32_t crc = 0x1234;
    // The checksum is passed by reference and continued from the value it holds, so several actors
    // can be chained into one result. Here 5 name bytes, 24 float bytes and 4 int bytes go in, and
    // changing their order would change the result.
    actor.addToChecksum(crc);
    EXPECT_EQ(crc, 0xFAB9DA96u);
}

// Each call runs in a child process, so its exit with code 1 does not end the test program. The
// object is a plain base actor because a derived one brings its own getActorType, which would not
// exit.
TEST(VantorActorDeathTest, BaseBodiesThatMustBeOverridden) {
    CVantorActor actor;
    EXPECT_EXIT(actor.processActionButton(), ::testing::ExitedWithCode(1),
                "CVantorActor::processActionButton - should never be called for this base class!");
    EXPECT_EXIT(actor.customRayIntersect({0, 0, 0}, {0, 0, 1}, nullptr), ::testing::ExitedWithCode(1),
                "CVantorActor::customRayIntersect should not be called for this base class");
    EXPECT_EXIT(actor.customIntersectCylinderXZ(nullptr), ::testing::ExitedWithCode(1),
                "CVantorActor::customIntersectCylinderXZ should not be called for this base class");
    EXPECT_EXIT(actor.customGetFloorHeight({0, 0, 0}, 1, 0), ::testing::ExitedWithCode(1),
                "CVantorActor::customGetFloorHeight should not be called for this base class");
    EXPECT_EXIT(actor.getActorType(), ::testing::ExitedWithCode(1),
                "CVantorActor::getActorType called.  Should never be called for this base class!");
}

TEST(VantorActor, DeletionGoesThroughTheMissionQueue) {
    CVantorActor* a = createActor("CTestDoor");
    CVantorActor* b = createActor("CTestLever");
    std::snprintf(a->name, sizeof a->name, "A");
    std::snprintf(b->name, sizeof b->name, "B");
    gSit.addActor(a);
    gSit.addActor(b);
    // The second argument decides who owns the actor afterwards: with 1 the queue destroys it,
    // with 0 it is only taken out of the mission and stays with the caller.
    gSit.markActorToDelete(a, 1);
    gSit.markActorToDelete(b, 0);
    // The search ignores case, since the actor is named "A". After the queue has run, the pointer
    // a must not be followed any more.
    EXPECT_EQ(gSit.findActor("a"), a); // still there until the queue is processed
    gSit.processDeleteQueue();
    EXPECT_EQ(gSit.findActor("a"), nullptr);
    EXPECT_EQ(gSit.findActor("b"), nullptr);
    EXPECT_EQ(b->createStatus, kActorAlive); // taken out but not destroyed
    // The queue left b to the test, which has to free it. It is already out of the mission, so the
    // clearing below does not meet a freed actor.
    destroyActor(b);
    gSit.clearActors();
}

// The queue is not processed between the calls, so entries pile up, and repeats of the same actor
// take up places like different ones. The overflow happens in the child process, which leaves this
// process's queue empty.
TEST(VantorActorDeathTest, TheHundredthQueuedDeletionIsFatal) {
    CTestDoor actor;
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i)
                gSit.markActorToDelete(&actor, 0);
        },
        ::testing::ExitedWithCode(1), "CVantorMission::markActorToDelete - Too many of them!");
}

// A reference can hold nothing, an actor or a marker, which is a number from the top of the 32-bit
// range. Markers compare by that number, yet give no pointer, so code that follows a reference has
// to test get() and not just compare with null.
TEST(ActorRef, MarkersAreNeverActors) {
    CTestDoor door;
    ActorRef none;
    ActorRef toDoor(&door);
    ActorRef marker = ActorRef::marker(0xFFFFFFF0u);
    EXPECT_TRUE(none == nullptr);
    EXPECT_TRUE(toDoor == &door);
    EXPECT_EQ(toDoor->createStatus, kActorAlive);
    EXPECT_FALSE(marker == nullptr);  // a marker is not none ...
    EXPECT_EQ(marker.get(), nullptr); // ... and never an address
    EXPECT_TRUE(marker.isMarker());
    EXPECT_EQ(marker, ActorRef::marker(0xFFFFFFF0u));
    EXPECT_NE(marker, ActorRef::marker(0xFFFFFFF1u));
    EXPECT_FALSE(ActorRef::marker(0x12345678u).isMarker()); // below the marker range: empty
    EXPECT_TRUE(ActorRef::marker(0x12345678u) == nullptr);
}

// Freed, an actor reads as none through every reference taken to it (copies and typed ones too), even once
// new actors take its place in the table or in memory; the actors that take it read as themselves.
TEST(ActorRef, AFreedActorReadsAsNoneThroughEveryReference) {
    // Allocated by hand because destroyActor frees it below. A second owner, such as a smart
    // pointer, would free it twice.
    auto* door = new CTestDoor;
    const ActorRef ref(door);
    const ActorRef copy = ref;
    const TActorRef<CTestDoor> typed(door);
    EXPECT_EQ(ref.get(), door);
    EXPECT_EQ(typed.get(), door);
    EXPECT_FALSE(ref.wasFreed());
    destroyActor(door);
    for (const ActorRef* r : {&ref, &copy}) {
        EXPECT_EQ(r->get(), nullptr);
        // This tells a reference whose actor has gone from one that was empty from the start,
        // although both compare as none.
        EXPECT_TRUE(r->wasFreed());
        EXPECT_TRUE(*r == nullptr);
        EXPECT_EQ(*r, ActorRef()); // compares as none
    }
    EXPECT_EQ(typed.get(), nullptr);
    EXPECT_TRUE(typed.wasFreed());
    // Keeping all sixteen actors alive stops them from sharing one place in turn, so the freed
    // actor's table entry or memory is likely to be taken again.
    std::vector<std::unique_ptr<CTestDoor>> later;
    for (int i = 0; i < 16; ++i) {
        later.push_back(std::make_unique<CTestDoor>());
        const ActorRef fresh(later.back().get());
        EXPECT_EQ(fresh.get(), later.back().get()) << i;
        EXPECT_EQ(ref.get(), nullptr) << i;
        EXPECT_EQ(typed.get(), nullptr) << i;
        // This has to hold even if the new actor lies at the old address, where a comparison of
        // plain pointers would report a match.
        EXPECT_FALSE(ref == later.back().get()) << i;
    }
    // A reference never given an actor, and a marker, were never freed.
    EXPECT_FALSE(ActorRef().wasFreed());
    EXPECT_FALSE(ActorRef::marker(0xFFFFFFFFu).wasFreed());
}

// Every actor alive is in the table, once; freed ones are not.
TEST(ActorRef, TheTableHoldsEachLiveActorOnce) {
    // Walks the whole table and counts matches, so an actor entered twice would give 2. Only
    // addresses are compared and no actor is read.
    const auto count = [](const CVantorActor* actor) {
        int n = 0;
        actor_slots::forEachLive([&](CVantorActor* live) { n += live == actor ? 1 : 0; });
        return n;
    };
    auto* a = new CTestDoor;
    // This one lives on the stack, which shows that construction alone enters an actor in the
    // table, without createActor.
    CTestLever b;
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(&b), 1);
    destroyActor(a);
    EXPECT_EQ(count(&b), 1);
    int total = 0;
    // The pointer a is dangling here and serves only as an address to compare. No actor is made
    // after the destruction, so a match could only be a stale entry.
    actor_slots::forEachLive([&](CVantorActor* live) { total += live == a ? 1 : 0; });
    EXPECT_EQ(total, 0);
}

} // namespace
