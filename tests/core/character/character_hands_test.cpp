// Hands: picking up keeps the held actor's pose relative to the hand, a blend moves it to a target pose
// (checked against Eigen's slerp and a linear blend), release vectors are turned by rotation only, cut-off
// hands refuse, and the grab record hands over to the grabber.
#include "tests/core/character/character_body_fixture.h"
#include "core/event/event_context.h"
#include "core/event/event_list.h"
#include "tests/fixtures/fatal_catch.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class CharacterHands : public CharacterBody {};

// The rotation of an actor (its matrix) as a double quaternion.
Eigen::Quaterniond actorRotation(const CVantorActor& actor) {
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = actor.matrix.m[i * 3 + j];
    // A quaternion and its negative are the same rotation, which is why the tests compare the
    // absolute value of the dot product.
    return Eigen::Quaterniond(m);
}

// Copies row and column indices unchanged, so the result applies to column vectors like the other
// helpers here.
Eigen::Affine3d toEigen(const CXForm& xf) {
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a.linear()(i, j) = xf.r(i, j);
        a.translation()(i) = xf.t(i);
    }
    return a;
}

Eigen::Affine3d actorToWorld(const CVantorActor& actor) {
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.linear()(i, j) = actor.matrix.m[i * 3 + j];
    a.translation() = Eigen::Vector3d(actor.position.x, actor.position.y, actor.position.z);
    return a;
}

// Points and rotations of the bone's space in world space (column vectors: world = W * B * p).
Eigen::Affine3d boneToWorld(const CCharacter& man, int bone) {
    // The bone's matrix applies first and the actor's second; swapping the factors would turn the
    // bone offset about the wrong origin.
    return actorToWorld(man) * toEigen(man.modelInstance.boneMatrices[bone]);
}

TEST_F(CharacterHands, PickupWithoutBlendKeepsThePoseRelativeToTheHand) {
    CCountingCharacter* man = makeBoxMan({2, 0, 1}, 0.7f);
    const int bone = man->findBodyBone("Bip01 R Hand");
    man->hands[1].bone = bone;
    CHoldable lamp;
    lamp.position = CVector(2.3f, 1.1f, 1.4f);
    lamp.orient = CVector(0.2f, -0.4f, 0.1f);
    lamp.updateOrientation();
    // The lamp's pose in the hand's space, worked out with Eigen before the pickup so that the
    // expected value does not depend on the code under test.
    const Eigen::Affine3d inBone = boneToWorld(*man, bone).inverse() * actorToWorld(lamp);

    // With no blend time and no target pose, the blend is complete at once and the lamp stays
    // where it was relative to the hand.
    man->pickupObjectNow(1, &lamp, 0.0f, nullptr);
    EXPECT_EQ(lamp.carrier, man);
    EXPECT_EQ(man->hands[1].actor.get(), &lamp);
    EXPECT_FLOAT_EQ(man->hands[1].blend, 1.0f);
    EXPECT_TRUE(man->isCarrying());

    // The man walks and turns: the lamp keeps its place in the hand's space.
    for (float frame : {1.0f, 2.5f, 4.0f}) {
        // The order matters: the man's position, matrix and bones must all be current before
        // updateCarriedActors places the lamp from them.
        man->position += CVector(0.5f, 0, 0.2f);
        man->orient.y += 0.3f;
        man->updateOrientation();
        pose(man, "walk", frame);
        man->updateCarriedActors(0.1f);
        const Eigen::Affine3d expected = boneToWorld(*man, bone) * inBone;
        const Eigen::Vector3d at = expected.translation();
        EXPECT_NEAR(lamp.position.x, at.x(), 1e-4) << frame;
        EXPECT_NEAR(lamp.position.y, at.y(), 1e-4) << frame;
        EXPECT_NEAR(lamp.position.z, at.z(), 1e-4) << frame;
        // The dot product is the cosine of half the angle between the rotations, so 1 - 1e-5
        // allows about 0.009 radians, or half a degree.
        EXPECT_GT(std::fabs(actorRotation(lamp).dot(Eigen::Quaterniond(expected.linear()))), 1 - 1e-5);
    }
}

// A blend of 0.5 s to a target pose: each frame the pose in the bone's space is the slerp of the rotations
// and the linear blend of the positions, then the target exactly.
TEST_F(CharacterHands, BlendToATargetFollowsSlerpAndLerp) {
    CCountingCharacter* man = makeBoxMan({0, 0, 0}, -0.5f);
    const int bone = man->findBodyBone("Bip01 L Hand");
    man->hands[0].bone = bone;
    CHoldable sword;
    sword.position = CVector(0.8f, 0.4f, -0.3f);
    sword.orient = CVector(0.9f, 1.2f, -0.6f);
    sword.updateOrientation();
    // The blend starts from the sword's pose in the hand's space at the moment of pickup, so it
    // must be taken before the call.
    const Eigen::Affine3d start = boneToWorld(*man, bone).inverse() * actorToWorld(sword);
    CXForm target;
    xformFromAngles(target, CVector(0.05f, -0.1f, 0.2f), CVector(-0.3f, 2.0f, 0.4f));
    const Eigen::Affine3d goal = toEigen(target);
    const Eigen::Quaterniond q0(start.linear()), q1(goal.linear());

    man->pickupObjectNow(0, &sword, 0.5f, &target);
    EXPECT_FLOAT_EQ(man->hands[0].blend, 0.0f);
    float t = 0.0f;
    // Each frame covers 0.1 of 0.5 s, so t goes 0.2, 0.4, 0.6, 0.8, 1.0. Frames 6 and 7 check that
    // the sword then stays on the target instead of overshooting.
    for (int frame = 1; frame <= 7; ++frame) {
        man->updateCarriedActors(0.1f);
        t = std::min(t + 0.2f, 1.0f);
        const Eigen::Quaterniond q = q0.slerp(t, q1);
        // Positions blend in the hand's space, not the world's; the product with boneToWorld below
        // brings the result into the world.
        const Eigen::Vector3d p = (1 - t) * start.translation() + t * goal.translation();
        Eigen::Affine3d inBone = Eigen::Affine3d::Identity();
        inBone.linear() = q.toRotationMatrix();
        inBone.translation() = p;
        const Eigen::Affine3d expected = boneToWorld(*man, bone) * inBone;
        EXPECT_NEAR(sword.position.x, expected.translation().x(), 1e-5) << frame;
        EXPECT_NEAR(sword.position.y, expected.translation().y(), 1e-5) << frame;
        EXPECT_NEAR(sword.position.z, expected.translation().z(), 1e-5) << frame;
        EXPECT_GT(std::fabs(actorRotation(sword).dot(Eigen::Quaterniond(expected.linear()))), 1 - 1e-5)
            << frame;
    }
    EXPECT_FLOAT_EQ(man->hands[0].blend, 1.0f);
}

TEST_F(CharacterHands, ReleaseTurnsTheVectorIntoTheWorld) {
    CCountingCharacter* man = makeBoxMan({5, 0, 5}, 1.5707964f); // facing world +x
    man->hands[0].bone = man->findBodyBone("Bip01 L Hand");
    CHoldable box;
    man->pickupObjectNow(0, &box, 0.0f, nullptr);
    const CVector forward(0, 0, 1);
    man->releaseHand(0, &forward);
    // A quarter turn takes +z to +x. The man's position (5, 0, 5) must not be added, or the vector
    // would read 6, 0, 5. The last zero is negative because the float angle lies just above a
    // quarter turn, where the cosine is slightly below zero.
    EXPECT_EQ(box.drops, std::vector<std::string>{"1.000 0.000 -0.000"});
    EXPECT_EQ(man->hands[0].actor.get(), nullptr);
    man->releaseHand(0, &forward); // an empty hand does nothing
    EXPECT_EQ(box.drops.size(), 1u);

    // One actor in both hands is let go from both by dropHeldActor.
    man->hands[1].bone = man->findBodyBone("Bip01 R Hand");
    man->pickupObjectNow(0, &box, 0.0f, nullptr);
    man->pickupObjectNow(1, &box, 0.0f, nullptr);
    man->dropHeldActor(&box);
    EXPECT_FALSE(man->isCarrying());
    // One drop from the first release and one for each of the two hands.
    EXPECT_EQ(box.drops.size(), 3u);
}

TEST_F(CharacterHands, ACutOffHandPicksNothingUp) {
    CCountingCharacter* man = makeBoxMan();
    man->hands[0].bone = man->findBodyBone("Bip01 L Hand");
    man->hands[0].part = man->modelInstance.getModelPtr()->findPart("l4arm01", 1);
    // A part status of 0 marks the part as cut off; setting it directly avoids creating the body
    // part that severPart would throw off.
    man->modelInstance.partStatus[man->hands[0].part] = 0;
    CHoldable key;
    man->pickupObjectNow(0, &key, 0.0f, nullptr);
    EXPECT_EQ(key.pickups, 0);
    EXPECT_EQ(man->hands[0].actor.get(), nullptr);
    man->pickupObjectNow(0, nullptr, 0.0f, nullptr); // no actor: nothing
}

TEST_F(CharacterHands, BadHandsAreFatal) {
    CCountingCharacter* man = makeBoxMan();
    CHoldable key;
    // Turns a fatal error into an exception while in scope, so the loop can catch each one and go
    // on.
    ScopedFatalThrow fatal;
    // The first two cases pair a hand just outside 0 and 1 with a non-negative bone, so only the
    // index can be at fault; the third has a valid hand whose bone is -1.
    const struct {
        int hand, bone;
        const char* text;
    } cases[] = {
        {2, 5, "CCharacter::pickupObjectNow - invalid hand index"},
        {-1, 5, "CCharacter::pickupObjectNow - invalid hand index"},
        {0, -1, "CCharacter::pickupObjectNow - invalid bone!"},
    };
    for (const auto& c : cases) {
        man->hands[0].bone = c.bone;
        try {
            man->pickupObjectNow(c.hand, &key, 0.0f, nullptr);
            // Reached only if the call returns without a fatal error, which fails the test.
            ADD_FAILURE() << c.text;
        } catch (const FatalErrorException& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
    try {
        // Hand 1 is a valid index, but this test has put no actor in it; the message must name
        // both the character and the hand.
        man->computePickup(1, 0.0f, nullptr);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "CCharacter::computePickup - invalid hand!  Character is man1, hand is 1"),
                  std::string::npos)
            << e.what();
    }
}

// A grabber that records the release it is told of.
class CGrabber : public CCharacter {
  public:
    CVantorActor* released = nullptr;
    int releaseGrabbed(CVantorActor* actor) override {
        released = actor;
        // An arbitrary nonzero value, so the test can tell that stopGettingGrabbed passes on the
        // grabber's own answer.
        return 7;
    }
};

TEST_F(CharacterHands, StopGettingGrabbedTellsTheGrabber) {
    CCountingCharacter* hero = makeBoxMan();
    CGrabber monster;
    // Without a grabber there is nobody to tell, and the answer is 0.
    EXPECT_EQ(hero->stopGettingGrabbed(), 0);
    hero->grabbedBy = &monster;
    EXPECT_EQ(hero->getGrabber(), &monster);
    EXPECT_EQ(hero->stopGettingGrabbed(), 7);
    EXPECT_EQ(monster.released, hero);
    EXPECT_EQ(hero->getGrabber(), nullptr);
    // A plain character refuses to be grabbed: both calls answer 0.
    EXPECT_EQ(hero->canBeGrabbed(&monster), 0);
    EXPECT_EQ(hero->startGettingGrabbed(&monster, 1), 0);
}

// The event statements reach the hands, the damage and the flags of a real character, and warpTo lets a
// grab go.
TEST_F(CharacterHands, EventStatementsCarryDropHurtKillAndWarp) {
    // The event context is global, so the previous one is kept and put back at the end.
    CEventContext* previous = setEventContext(nullptr);
    CCountingCharacter* man = makeBoxMan({2, 0, 1}, 0.7f);
    std::snprintf(man->name, sizeof man->name, "%s", "Doc");
    const int bone = man->findBodyBone("Bip01 R Hand");
    man->hands[1].bone = bone;
    CHoldable lamp;
    std::snprintf(lamp.name, sizeof lamp.name, "%s", "Lamp");
    // The statements refer to actors by name, so both are named and added to the mission first.
    gSit.addActor(man);
    gSit.addActor(&lamp);

    // Only hand 1 was given a bone above; the statement for hand 0 is answered with an error text
    // rather than a fatal error.
    EXPECT_STREQ(checkStatements("beginCarryItem(Doc, Lamp, 0, 0, 0, 0, 0, 0, 0)"), "Doc doesn't have hand 0");
    // The numbers after the hand are the offset in the hand's space and then the angles, here all
    // zero.
    gEventList.runScript("beginCarryItem(Doc, Lamp, 1, 0.1, 0.2, 0.3, 0, 0, 0)");
    EXPECT_EQ(lamp.carrier, man);
    ASSERT_EQ(man->hands[1].actor.get(), &lamp);
    man->updateCarriedActors(0.1f);
    const Eigen::Vector3d at = boneToWorld(*man, bone) * Eigen::Vector3d(0.1, 0.2, 0.3);
    EXPECT_NEAR(lamp.position.x, at.x(), 1e-4) << "held at once at the offset in the hand's space";
    EXPECT_NEAR(lamp.position.y, at.y(), 1e-4);
    EXPECT_NEAR(lamp.position.z, at.z(), 1e-4);
    // The name is written in capitals although the actor is called Lamp: case does not matter in
    // the lookup. The recorded "none" means that no release vector was given.
    gEventList.runScript("dropItem(Doc, LAMP)");
    EXPECT_EQ(man->hands[1].actor.get(), nullptr);
    EXPECT_EQ(lamp.drops, std::vector<std::string>{"none"});

    gEventList.runScript("hurtCharacter(Doc, bullet, 10)");
    // The statement arrives as a damage record, with the word bullet turned into kind 101.
    ASSERT_EQ(man->records.size(), 1u);
    EXPECT_EQ(man->records[0].kind, 101);
    EXPECT_FLOAT_EQ(man->records[0].amount, 10.0f);
    gEventList.runScript("setActorBool(Doc, spectralFlag, TRUE)");
    EXPECT_EQ(man->spectralFlag, 1);
    EXPECT_EQ(gEventList.testCondition("testActorBool(Doc, spectralFlag)"), 1);
    EXPECT_EQ(gEventList.testCondition("testActorBool(Doc, invulnerableFlag)"), 0);
    gEventList.runScript("setActorBool(Doc, spectralFlag, FALSE)");
    EXPECT_EQ(man->spectralFlag, 0);

    EXPECT_EQ(gEventList.testCondition("isDead(Doc)"), 0);
    // A fall becomes kind 2 with an amount of 9999; the three numbers are the direction, and the
    // 90 degrees arrive in the force field as 1.5707963.
    gEventList.runScript("killCharacter(Doc, fall, 0, 0, 1, 90)");
    ASSERT_EQ(man->records.size(), 2u);
    EXPECT_EQ(man->records[1].kind, 2);
    EXPECT_FLOAT_EQ(man->records[1].amount, 9999.0f);
    EXPECT_EQ(man->records[1].direction, CVector(0, 0, 1));
    EXPECT_NEAR(man->records[1].force, 1.5707963, 1e-6) << "the angle in radians";

    CGrabber monster;
    man->grabbedBy = &monster;
    gEventList.runScript("warpTo(Doc, 5, 0, 6)");
    EXPECT_EQ(monster.released, man) << "a warped character is let go";
    EXPECT_EQ(man->getGrabber(), nullptr);
    EXPECT_EQ(man->position, CVector(5, 0, 6));
    // Sets the state by hand: isDead must turn from 0 to 1 when wasCreated is 2.
    man->wasCreated = 2;
    EXPECT_EQ(gEventList.testCondition("isDead(Doc)"), 1);

    // The lamp is a local object, so leaving it in the mission's list would leave a dangling
    // pointer for later tests.
    gSit.removeActor(man);
    gSit.removeActor(&lamp);
    setEventContext(previous);
}

} // namespace
