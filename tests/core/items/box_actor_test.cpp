// Box props: the frame wrap, the spin, rigid boxes that fall, tumble, sleep and strike, who may pick a
// prop up, the push, collision answers, the loop sound, and the saved block at every version.
#include "core/actor/damage_info.h"
#include "core/actor/property_io.h"
#include "core/character/npc.h"
#include "core/model/keyframed_model.h"
#include "support/stream/stream.h"
#include "tests/core/items/box_world.h"
#include "tests/fixtures/box_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

using BoxActors = BoxWorld;

// A hero that records the blows it takes.
class CHitHero : public CBoxHero {
  public:
    std::vector<SDamageInfo> hits;
    int takeHit(SDamageInfo* damage) override {
        hits.push_back(*damage);
        return 1;
    }
};

} // namespace

TEST_F(BoxActors, FramesAdvanceByFpsPerCallAndWrapIntoTheModel) {
    struct Case {
        const char* model; // null: no model bound
        float start, fps;
        float after[2]; // the frame after one and two calls
    } cases[] = {
        {"chest.kfm", 0.0f, 20.0f, {0.0f, 0.0f}},      // one frame: always 0
        {"question.kfm", 0.0f, -1.5f, {2.5f, 1.0f}},   // four frames, backwards by its floor
        {"question.kfm", 0.0f, -0.5f, {3.5f, 3.0f}},   // -0.5 is half a frame before the first
        {"question.kfm", 1.25f, 5.0f, {2.25f, 3.25f}}, // 6.25 and 11.25 modulo 4
        {nullptr, 0.0f, 20.0f, {0.0f, 0.0f}},          // no frames at all
    };
    for (const Case& c : cases) {
        CBoxActor* b = add<CBoxActor>("B", {0, 0, 0});
        if (c.model) {
            b->model.setModelName(c.model);
            b->setup();
        }
        b->frame = c.start;
        b->fps = c.fps;
        // dt does not matter: the advance is per call.
        b->process(0.5f);
        EXPECT_FLOAT_EQ(b->frame, c.after[0]) << (c.model ? c.model : "none") << " " << c.fps;
        b->process(0.001f);
        EXPECT_FLOAT_EQ(b->frame, c.after[1]) << (c.model ? c.model : "none") << " " << c.fps;
        forget(b);
    }
}

TEST_F(BoxActors, SetUpClampsTheFrameIntoTheModel) {
    const float cases[][2] = {{-2.0f, 0.0f}, {3.5f, 3.5f}, {4.0f, 3.0f}, {17.0f, 3.0f}};
    for (const auto& c : cases) {
        CBoxActor* b = add<CBoxActor>("B", {0, 0, 0});
        b->frame = c[0];
        b->setup();
        EXPECT_EQ(b->frame, c[1]) << c[0];
        forget(b);
    }
}

TEST_F(BoxActors, ASpinIsRevolutionsPerMinuteOfTheTimeStep) {
    CBoxActor* b = prop("B", "chest.kfm", {0, 0, 0});
    b->rpm = CVector(15.0f, 7.5f, -15.0f); // a quarter, an eighth and minus a quarter turn a second
    for (int i = 0; i < 4; ++i)
        b->process(0.25f);
    EXPECT_NEAR(b->orient.x, kPi / 2, 1e-5f);
    EXPECT_NEAR(b->orient.y, kPi / 4, 1e-5f);
    EXPECT_NEAR(b->orient.z, -kPi / 2, 1e-5f);
    for (int i = 0; i < 4; ++i)
        b->process(0.5f); // two more quarter turns of pitch: 3 pi / 2, kept in [-pi, pi]
    EXPECT_NEAR(b->orient.x, -kPi / 2, 1e-5f);
    EXPECT_NEAR(b->position.y, 0.0f, 0.0f) << "a weightless prop never moves by itself";
}

TEST_F(BoxActors, WeightlessOrCarriedPropsDoNotSimulate) {
    flatFloor();
    CBoxActor* light = prop("Light", "chest.kfm", {0, 3, 0});
    CBoxActor* carried = prop("Carried", "chest.kfm", {4, 3, 0}, 100.0f);
    CBoxHero* hero = addHero("Hero", {10, 0, 10});
    carried->pickedUp(hero);
    EXPECT_EQ(carried->getCarrier(), hero);
    for (int i = 0; i < 30; ++i)
        frame({light, carried});
    EXPECT_EQ(light->position, CVector(0, 3, 0));
    EXPECT_EQ(carried->position, CVector(4, 3, 0));
    // Dropped with a throw: it flies off spinning about x at 3 pi a second.
    const CVector toss(2, 0, 0);
    carried->dropped(&toss);
    EXPECT_EQ(carried->getCarrier(), nullptr);
    EXPECT_EQ(carried->simBox.velocity, toss);
    EXPECT_NEAR(carried->simBox.angularVelocity.x, 3 * kPi, 1e-5f);
    frame({carried});
    EXPECT_GT(carried->position.x, 4.0f);
}

TEST_F(BoxActors, AHeavyBoxDroppedThreeUnitsTumblesAndSleepsOnTheFloor) {
    flatFloor();
    // Tipped a little, so it lands on an edge and settles.
    CBoxActor* b = add<CBoxActor>("Chest", {0, 3, 0});
    b->model.setModelName("chest.kfm");
    b->weightInPounds = 100.0f;
    b->orient = CVector(0.3f, 0.2f, 0.1f);
    b->updateOrientation();
    b->setup();
    ASSERT_EQ(b->simBoxState, 0);
    // The box is built about the model's centre, one unit above the actor's origin.
    EXPECT_NEAR(b->simBox.position.y, 3.0f + b->matrix.transform({0, 1, 0}).y, 1e-5f);
    int frames = 0;
    while (b->simBox.active && frames < 600) {
        frame({b});
        ++frames;
    }
    EXPECT_EQ(b->simBox.active, 0) << "asleep";
    // At rest on a face: the origin (the model's bottom face or another) within the cube's reach of the
    // floor, the box's centre one unit up, and the actor following the box.
    EXPECT_NEAR(b->simBox.position.y, 1.0f, 0.1f);
    const CVector centre = b->localToWorld({0, 1, 0});
    EXPECT_NEAR(centre.x, b->simBox.position.x, 1e-4f);
    EXPECT_NEAR(centre.y, b->simBox.position.y, 1e-4f);
    EXPECT_NEAR(centre.z, b->simBox.position.z, 1e-4f);
    const CVector rest = b->position;
    frame({b});
    EXPECT_EQ(b->position, rest);
}

// In the room with a step 1 high: a heavy box dropped over the step's top comes to rest on it, one dropped
// over the floor below rests there, and one dropped across the step's edge ends on one of the two, never
// sunk into the step.
TEST_F(BoxActors, HeavyBoxesDroppedByAStepRestOnItsTopOrTheFloorBelow) {
    steppedFloor();
    struct SCase {
        const char* what;
        float x;
        float restY; // the box centre's height at rest; 0: either
    } const cases[] = {
        {"over the top", 5.0f, 2.0f}, {"over the floor", -5.0f, 1.0f}, {"across the edge", 0.3f, 0}};
    for (const SCase& c : cases) {
        CBoxActor* b = add<CBoxActor>("Chest", {c.x, 4, 0});
        b->model.setModelName("chest.kfm");
        b->weightInPounds = 100.0f;
        b->orient = CVector(0.3f, 0.2f, 0.1f);
        b->updateOrientation();
        b->setup();
        int frames = 0;
        while (b->simBox.active && frames < 900) {
            frame({b});
            ++frames;
        }
        EXPECT_EQ(b->simBox.active, 0) << c.what << ": asleep";
        const float y = b->simBox.position.y;
        if (c.restY > 0) {
            EXPECT_NEAR(y, c.restY, 0.15f) << c.what;
        } else {
            EXPECT_TRUE(std::fabs(y - 1.0f) < 0.2f || std::fabs(y - 2.0f) < 0.2f) << c.what << ": " << y;
        }
        EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(b->position.z)) << c.what;
        forget(b);
    }
}

TEST_F(BoxActors, ABoxFasterThanThreeStrikesTheCharactersOnItsWay) {
    struct Case {
        float downward; // start speed
        float damage;   // worked: speed after one 0.0125 s step (32 x 0.0125 = 0.4 more) x 100 x 0.2
    } cases[] = {{5.0f, 108.0f}, {2.0f, 0.0f}};
    for (const Case& c : cases) {
        // A cylinder 0.5..6 above its feet, radius 2.
        CHitHero* hero = add<CHitHero>("Hero", {0, 0, 0});
        CBoxActor* b = prop("Chest", "chest.kfm", {0, 3, 0}, 100.0f);
        const CVector down(0, -c.downward, 0);
        b->simBox.setVelocities(&down, nullptr);
        b->process(0.0125f);
        ASSERT_EQ(hero->hits.size(), c.damage > 0 ? 1u : 0u) << c.downward;
        if (!hero->hits.empty()) {
            EXPECT_NEAR(hero->hits[0].amount, c.damage, 0.01f);
            EXPECT_EQ(hero->hits[0].attacker.get(), b);
            EXPECT_EQ(hero->hits[0].attackerCarrier.get(), b);
        }
        forget(b);
        forget(hero);
    }
}

TEST_F(BoxActors, WhoMayPickAPropUp) {
    CBoxHero* hero = addHero("Hero", {0, 0, 0});
    CNPC* npc = add<CNPC>("Priest", {2, 0, 0});
    const int cases[][3] = {{0, 0, 0}, {3, 3, 3}, {5, 5, 0}}; // pickupType, hero, NPC
    CBoxActor* b = add<CBoxActor>("B", {0, 0, 0});
    for (const auto& c : cases) {
        b->pickupType = c[0];
        EXPECT_EQ(b->canBePickedUpBy(hero), c[1]) << c[0];
        EXPECT_EQ(b->canBePickedUpBy(npc), c[2]) << c[0];
        EXPECT_EQ(b->canBePickedUpBy(nullptr), c[0] == 3 ? 3 : 0);
    }
}

TEST_F(BoxActors, APushMovesThePropByThePartOfTheMovementInsideItsBox) {
    struct Case {
        const char* what;
        CVector from, move;
        float expectedX;
        float constraint; // half width in x of a constraint box about the origin; 0 for none
    } cases[] = {
        {"away", {-1.5f, 1, 0}, {-1, 0, 0}, 0.0f, 0},
        {"sideways", {-1.5f, 1, 0}, {0, 0, 1}, 0.0f, 0},
        {"short of the box", {-3, 1, 0}, {0.5f, 0, 0}, 0.0f, 0},
        // Entering half-way: (1.01 - 0.5) of the movement.
        {"reaching", {-1.5f, 1, 0}, {1, 0, 0}, 0.51f, 0},
        // A hand already inside: the whole movement and 1 percent.
        {"from inside", {-0.5f, 1, 0}, {0.5f, 0, 0}, 0.505f, 0},
        {"constrained", {-1.5f, 1, 0}, {1, 0, 0}, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        CBoxActor* b = prop("Chest", "chest.kfm", {0, 0, 0});
        CBoxProp* fence = nullptr;
        if (c.constraint > 0) {
            fence = add<CBoxProp>("Fence", {0, 0, 0});
            fence->box = CBoundingBox3D{{-c.constraint, -1, -5}, {c.constraint, 5, 5}};
            b->constrainExtentsActor = fence;
        }
        b->push(c.from, c.move);
        EXPECT_NEAR(b->position.x, c.expectedX, 1e-5f) << c.what;
        EXPECT_EQ(b->position.y, 0.0f) << c.what;
        forget(b);
        if (fence) forget(fence);
    }
    // A turned prop is pushed in its own space: a quarter turn, the pusher at its local -x side.
    CBoxActor* turned = prop("Turned", "chest.kfm", {0, 0, 0});
    turned->orient = CVector(0, kPi / 2, 0);
    turned->updateOrientation();
    const CVector side = turned->localToWorld({-1.5f, 1, 0});
    const CVector inward = turned->localToWorldDir({1, 0, 0});
    turned->push(side, inward);
    EXPECT_NEAR(turned->position.x, inward.x * 0.51f, 1e-5f);
    EXPECT_NEAR(turned->position.z, inward.z * 0.51f, 1e-5f);
}

TEST_F(BoxActors, APushedWeightedPropStaysInsideItsConstraint) {
    flatFloor();
    CBoxActor* b = prop("Chest", "chest.kfm", {0, 0, 0}, 50.0f);
    CBoxProp* fence = add<CBoxProp>("Fence", {0, 0, 0});
    fence->box = CBoundingBox3D{{-0.2f, -1, -5}, {0.2f, 5, 5}};
    b->constrainExtentsActor = fence;
    for (int i = 0; i < 5; ++i) {
        b->push(b->localToWorld({-1.2f, 1, 0}), {0.5f, 0, 0});
        frame({b});
    }
    EXPECT_LE(b->position.x, 0.2f + 1e-3f);
    // The constraint's freeing drops the reference.
    forget(fence);
    EXPECT_EQ(b->constrainExtentsActor.get(), nullptr);
}

TEST_F(BoxActors, CollisionAnswersByFlagCarrierAndCollisionTriangles) {
    CBoxHero* hero = addHero("Hero", {5, 0, 5});
    CBoxActor* exact = prop("Exact", "question.kfm", {0, 0, 0});
    CBoxActor* plain = prop("Plain", "chest.kfm", {3, 0, 0});
    SCollisionInfo info;
    EXPECT_EQ(exact->getCollisionInfo(&info), eCollisionBox);
    EXPECT_EQ(info.keyFramedModelInstancePtr, &exact->model) << "a model with collision triangles";
    SCollisionInfo plainInfo;
    EXPECT_EQ(plain->getCollisionInfo(&plainInfo), eCollisionBox);
    EXPECT_EQ(plainInfo.keyFramedModelInstancePtr, nullptr);
    exact->collisionFlag = 0;
    EXPECT_EQ(exact->getCollisionInfo(&info), eCollisionNone);
    plain->pickedUp(hero);
    EXPECT_EQ(plain->getCollisionInfo(&info), eCollisionNone);
    // The carrier's freeing drops the reference.
    forget(hero);
    EXPECT_EQ(plain->getCarrier(), nullptr);
}

TEST_F(BoxActors, TheLocalBoxIsTheCurrentFramesAndTheSimpleAnswersAreTheProperties) {
    CBoxActor* b = prop("B", "question.kfm", {0, 0, 0});
    b->frame = 2.75f;
    EXPECT_FLOAT_EQ(b->getLocalBox().max.y, 3.0f); // frame 2 is 3 high
    b->groundType = 13;
    b->blockVirtualDirectorFlag = 1;
    b->allowedMeleeAttackTypes = 4;
    EXPECT_EQ(b->getGroundType(), 13);
    EXPECT_EQ(b->blocksCamera(), 1);
    EXPECT_EQ(b->classifyShape(), 4);
    // A placed weighted prop rebuilds its rigid box where it now stands.
    b->weightInPounds = 10.0f;
    b->frame = 0.0f;
    b->setPositionAndOrient({5, 2, 1}, {0, 0, 0});
    EXPECT_NEAR(b->simBox.position.x, 5.0f, 1e-6f);
    EXPECT_NEAR(b->simBox.position.y, 2.5f, 1e-6f); // the one-high frame's centre
}

TEST_F(BoxActors, OldFilesBuildTheRigidBoxFromTheModelNewerOnesKeepTheirs) {
    for (int version : {3, 4}) {
        fixture::SBoxActorText text;
        text.version = version;
        text.model = "chest.kfm";
        text.weight = 100.0f;
        text.y = 2.0f;
        text.boxPosition[0] = 7.0f, text.boxPosition[1] = 8.0f, text.boxPosition[2] = 9.0f;
        text.boxWeight = 100.0f;
        CBoxActor* b = add<CBoxActor>("Box", {0, 0, 0});
        loadBlock(*b, fixture::writeBoxActorBlock(text), version);
        b->setup();
        const CVector expected = version == 3 ? CVector(0, 3, 0) : CVector(7, 8, 9);
        EXPECT_NEAR(b->simBox.position.x, expected.x, 1e-5f) << version;
        EXPECT_NEAR(b->simBox.position.y, expected.y, 1e-5f) << version;
        EXPECT_NEAR(b->simBox.position.z, expected.z, 1e-5f) << version;
        forget(b);
    }
}

// A weighted prop whose saved rigid box lies away from it and holds no weight (a block written by hand or
// by an older tool), or whose box holds a speed that is not a number: the prop keeps a finite place, falls
// and comes to rest on the floor. A box without weight divided by its mass of 0 and put the prop at NaN.
TEST_F(BoxActors, AnUnusableSavedRigidBoxIsRebuiltFromTheModel) {
    flatFloor();
    struct SCase {
        const char* what;
        float position[3], size[3], weight;
        bool notANumber; // the loaded box's speed made NaN
    } const cases[] = {
        {"far away, no weight", {7, 8, 9}, {1, 1, 1}, 0.0f, false},
        {"no size, no weight", {0, 3, 0}, {0, 0, 0}, 0.0f, false},
        {"a speed that is not a number", {0, 3, 0}, {2, 2, 2}, 100.0f, true},
    };
    for (const SCase& c : cases) {
        fixture::SBoxActorText text;
        text.model = "chest.kfm";
        text.weight = 100.0f;
        text.y = 2.0f;
        for (int i = 0; i < 3; ++i)
            text.boxPosition[i] = c.position[i], text.boxSize[i] = c.size[i];
        text.boxWeight = c.weight;
        CBoxActor* b = add<CBoxActor>("Box", {0, 0, 0});
        loadBlock(*b, fixture::writeBoxActorBlock(text));
        if (c.notANumber) b->simBox.velocity.x = NAN;
        b->setup();
        for (int frame = 0; frame < 300 && b->simBox.active; ++frame)
            this->frame({b});
        EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(b->position.y) &&
                    std::isfinite(b->position.z))
            << c.what;
        EXPECT_EQ(b->simBox.active, 0) << c.what;
        EXPECT_NEAR(b->simBox.position.y, 1.0f, 0.1f) << c.what << ": at rest on the floor";
        EXPECT_NEAR(b->position.x, 0.0f, 1.0f) << c.what;
        EXPECT_NEAR(b->position.z, 0.0f, 1.0f) << c.what;
        forget(b);
    }
}

TEST(BoxActorBlock, EveryVersionLoadsWhatItHoldsAndRoundTrips) {
    for (int version = 1; version <= 16; ++version) {
        fixture::SBoxActorText text;
        text.version = version;
        text.pickupType = 5;
        text.fps = 12.5f;
        text.transparent = 1;
        text.useEvent = "gotBox";
        text.camOrient[1] = 0.5f;
        CBoxActor read;
        loadBlock(read, fixture::writeBoxActorBlock(text) + fixture::writeBoxActorBlock({}), version);
        EXPECT_EQ(read.fps, 12.5f) << version;
        EXPECT_EQ(read.pickupType, version < 7 ? 3 : 5) << version; // "canBeCarried" means anyone
        EXPECT_EQ(read.drawSecondPass, version >= 8 ? 1 : 0) << version;
        EXPECT_STREQ(read.useEvent, version >= 12 ? "gotBox" : "") << version;
        EXPECT_EQ(read.camOrient.y, version >= 16 ? 0.5f : 0.0f) << version;
        EXPECT_EQ(read.simBoxState, version >= 4 ? 0 : -1) << version;
        std::strcpy(read.name, "Box");
        const std::string saved = savedBlock(read);
        CBoxActor again;
        loadBlock(again, saved);
        EXPECT_EQ(savedBlock(again), saved) << version;
    }
}
