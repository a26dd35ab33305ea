// Litter (home snapping, a long seeded tumble inside the closed fixture room), barriers (answers by query
// kind, class list and the actor being processed; movement stopped, rays through; the path grid) and
// background props (drawn only into the background and shadow maps as asked; collision on request).
#include "core/items/barrier.h"
#include "core/items/trash.h"
#include "core/math/random.h"
#include "core/path/world_grid.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/camera/camera_fixture.h"
#include "tests/core/items/scenery_world.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The tests share the global set, renderer and path grid, so the fixture saves the collision list
// and the wind, starts from an empty list with no actor being processed, and puts everything back
// before the base fixture tears down its world.
class RoomWorld : public SceneryWorld {
  protected:
    SSetActorList savedCollision;
    CVector savedWind;
    void SetUp() override {
        SceneryWorld::SetUp();
        ASSERT_EQ(fixture::loadSceneryRoom(), "");
        savedCollision = gSet->collisionActors;
        savedWind = gSet->wind;
        // With the list emptied, a sweep or ray can meet only the room and the actors that a test
        // puts in by hand.
        gSet->collisionActors.count = 0;
        gSet->currentActor = nullptr;
        gSet->resetRaytraceState();
    }
    void TearDown() override {
        gSet->collisionActors = savedCollision;
        gSet->wind = savedWind;
        gSet->currentActor = nullptr;
        gSet->resetRaytraceState();
        gRenderer->setShadowMode(0);
        gWorldGrid.clear();
        SceneryWorld::TearDown();
    }
    // Home and position start out the same, so a test that wants the litter away from home has to
    // move it after this call.
    CTrash* litter(const CVector& at) {
        CTrash* t = add<CTrash>("Trash", at);
        t->homePos = at;
        t->setup();
        return t;
    }
};

} // namespace

TEST_F(RoomWorld, LitterSnapsHomeOnlyWhenNoHeroIsNearItOrItsHome) {
    // The litter is moved to x -120 below. A hero at 500 is then 620 from it and 500 from its
    // home, while a hero at 90 is 210 from it but only 90 from its home, which is enough to hold
    // it where it lies.
    struct Case {
        CVector hero;
        CVector expected;
    } cases[] = {
        {{500, 0, 0}, {0, 0, 0}},   // near neither: home
        {{90, 0, 0}, {-120, 0, 0}}, // near home (90) only: stays
    };
    for (const Case& c : cases) {
        CBoxHero* hero = addHero("Hero0", c.hero);
        CTrash* t = litter({0, 0, 0});
        t->position = CVector(-120, 0, 0);
        frame({t});
        EXPECT_EQ(t->position, c.expected) << c.hero.x;
        EXPECT_EQ(gSet->wind, savedWind) << "untouched while resting";
        forget(t);
        forget(hero);
    }
    // A hero near the litter: it tumbles and the set's wind becomes (4, 0, 0).
    addHero("Hero0", {0, 0, 0});
    CTrash* t = litter({0, 0.0f, -4});
    // The tumble draws on the random generator, so a fixed seed makes the thirty frames repeat
    // exactly.
    setRandomSeed(11);
    for (int i = 0; i < 30; ++i)
        frame({t});
    EXPECT_NE(t->position, CVector(0, 0, -4));
    EXPECT_EQ(gSet->wind, CVector(4, 0, 0));
    // A frame without time keeps the velocity.
    const CVector v = t->velocity;
    frame({t}, 0.0f);
    EXPECT_EQ(t->velocity, v);
}

TEST_F(RoomWorld, SixtySecondsOfTumblingNeverGoUnderTheFloorThroughAWallOrIntoTheStep) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        setRandomSeed(seed);
        CBoxHero* hero = addHero("Hero0", {0, 0, 0});
        CTrash* t = litter({-4, 0, -4});
        // The start value of -20 lies beyond the -x wall, so the first frame replaces it; the
        // height starts at floor level, so only a real lift can raise it.
        float highest = 0.0f, farthest = -20.0f;
        // 1800 frames make the sixty seconds at thirty frames a second. The checks inside are
        // ASSERTs, so a run ends at its first bad frame instead of reporting every later one.
        for (int f = 0; f < 60 * 30; ++f) {
            frame({t});
            const CVector p = t->position;
            ASSERT_GE(p.y, -1e-3f) << "seed " << seed << " frame " << f;
            // The walls are at 12 and the litter's position must stay 0.9 short of them, so 11.1
            // is the limit. Together with the last check of the run, the farthest x has to end
            // between 10 and 11.1.
            ASSERT_LE(std::fabs(p.x), 12.0f - 0.9f) << "seed " << seed << " frame " << f;
            ASSERT_LE(std::fabs(p.z), 12.0f - 0.9f) << "seed " << seed << " frame " << f;
            // The step fills x and z from 2 to 6 up to a height of 1. The small slack in y lets
            // litter rest on its top without counting as inside.
            const bool inStep = p.x > 2.0f && p.x < 6.0f && p.z > 2.0f && p.z < 6.0f && p.y < 1.0f - 1e-3f;
            ASSERT_FALSE(inStep) << "seed " << seed << " frame " << f;
            // The spin is limited by the length of the whole vector, not by axis: at most one full
            // turn a second, with a little room for rounding.
            ASSERT_LE(std::sqrt(t->spinRate.x * t->spinRate.x + t->spinRate.y * t->spinRate.y +
                                t->spinRate.z * t->spinRate.z),
                      2.0f * 3.14159266f * (1.0f + 1e-5f));
            highest = std::fmax(highest, p.y);
            farthest = std::fmax(farthest, p.x);
        }
        EXPECT_GT(highest, 0.0f) << "the gusts lift it";
        EXPECT_GT(farthest, 10.0f) << "the wind drives it to the +x wall";
        forget(t);
        forget(hero);
    }
}

TEST_F(RoomWorld, LitterIsDrawnRaisedByItsRadiusInItsOwnSpace) {
    CTrash* t = litter({0, 0, 0});
    t->orient = CVector(0, 0, 3.14159265f / 2); // on its side: world up is its -x
    t->updateOrientation();
    const CBoundingBox3D box = t->getLocalBox(); // question.kfm: -0.5 .. 0.5, 0 .. 1
    // The model's x range is symmetric, so its two ends cancel in the sum and leave twice the
    // raise. Raised by 1 along local -x, the box runs from -1.5 to -0.5, which adds up to -2.
    EXPECT_NEAR(box.min.x + box.max.x, 2.0f * t->worldToLocalDir(CVector(0, 1, 0)).x, 1e-5f);
    EXPECT_NEAR(std::fabs(box.min.x + box.max.x), 2.0f, 1e-5f);
    EXPECT_EQ(t->getCollisionInfo(nullptr), eCollisionNone);
}

TEST_F(RoomWorld, BarrierAnswersByQueryKindClassListAndTheActorBeingProcessed) {
    CBoxHero* hero = addHero("Hero0", {0, 0, 0});
    CBoxProp* monster = add<CBoxProp>("Monster", {0, 0, 8});
    CBarrier* open = add<CBarrier>("Fence", {0, 0, 5});
    open->setup();
    CBarrier* heroesOnly = add<CBarrier>("YardFence", {0, 0, 5});
    std::strcpy(heroesOnly->effectClassNameList, "CHero");
    heroesOnly->setup();
    EXPECT_EQ(open->drawFirstPass, 1);
    EXPECT_EQ(open->drawSecondPass, 1);
    EXPECT_EQ(open->renderSecondPass(), 0);
    // Kind 0 is the query a barrier can answer with its box; kinds 1 and 3 get nothing even while
    // a hero is processed. A barrier without a class list answers kind 0 even when no actor is
    // processed, but one with a list needs a matching actor, so nullptr gets nothing from it.
    struct Case {
        CBarrier* barrier;
        int rayType;
        CVantorActor* processing;
        CollisionType expected;
    } cases[] = {
        {open, 0, nullptr, eCollisionBox},        {open, 0, monster, eCollisionBox},
        {open, 1, hero, eCollisionNone},          {open, 3, hero, eCollisionNone},
        {heroesOnly, 0, hero, eCollisionBox},     {heroesOnly, 0, monster, eCollisionNone},
        {heroesOnly, 0, nullptr, eCollisionNone}, {heroesOnly, 1, hero, eCollisionNone},
    };
    for (const Case& c : cases) {
        SCollisionInfo info;
        info.rayType = c.rayType;
        // The query does not carry the asking actor; the barrier takes it from the set, so this
        // must be in place before each call.
        gSet->currentActor = c.processing;
        EXPECT_EQ(c.barrier->getCollisionInfo(&info), c.expected)
            << c.barrier->name << " kind " << c.rayType << " "
            << (c.processing ? c.processing->name : "none");
    }
    // The box: x and z halves of size, y -0.1 .. size + 0.1.
    heroesOnly->size = CVector(10, 4, 2);
    const CBoundingBox3D box = heroesOnly->getLocalBox();
    EXPECT_EQ(box.min, CVector(-5, -0.1f, -1));
    EXPECT_EQ(box.max, CVector(5, 4.1f, 1));
}

TEST_F(RoomWorld, TheHeroIsStoppedAMonsterWalksThroughAndBulletsPass) {
    CBoxHero* hero = addHero("Hero0", {0, 0, 0});
    CBoxProp* monster = add<CBoxProp>("Monster", {0, 0, 0});
    CBarrier* fence = add<CBarrier>("YardFence", {0, 0, 5});
    std::strcpy(fence->effectClassNameList, "CHero");
    fence->size = CVector(10, 4, 1);
    fence->setup();
    // Only the fence goes into the list; the hero and the monster both stand at the start of the
    // sweep and must not block it themselves.
    gSet->collisionActors.count = 0;
    gSet->collisionActors.actors[gSet->collisionActors.count++] = fence;
    struct Case {
        CVantorActor* mover;
        bool stopped;
    } cases[] = {{hero, true}, {monster, false}};
    for (const Case& c : cases) {
        gSet->currentActor = c.mover;
        // The result is the fraction of the path covered before a hit, and 1 or more means the way
        // is free. The fence is 1 deep around z 5, so a mover of radius 0.5 stops at z 4, which is
        // 0.4 of the 10 units.
        const float f = gSet->sweepCylinder(0, 0, 0, 10, 0.5f, 0.5f, 2.0f);
        EXPECT_EQ(f < 1.0f, c.stopped) << c.mover->name << " " << f;
        if (c.stopped) EXPECT_NEAR(f, 0.4f, 0.01f); // the fence's face at z 4.5, less the radius
    }
    // A bullet traced while the hero is processed passes.
    gSet->currentActor = hero;
    gSet->setRayType(eRayExact);
    EXPECT_GE(gSet->traceRay(CVector(0, 1, 0), CVector(0, 1, 10)), 1.0f);
    // The same ray with the same actor processed now hits, which shows that the query kind alone
    // let the first one through.
    gSet->setRayType(eRayDefault);
    EXPECT_LT(gSet->traceRay(CVector(0, 1, 0), CVector(0, 1, 10)), 1.0f);
}

TEST_F(RoomWorld, ABarrierClosesThePathGridWhenAsked) {
    struct Case {
        int addToPathGrid;
        int blocked;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        // The room is loaded afresh for each case, so no closed cells carry over from the one
        // before.
        ASSERT_EQ(fixture::loadSceneryRoom(), "");
        CBarrier* b = add<CBarrier>("Fence", {-6, 0, -6});
        b->size = CVector(8, 4, 2);
        b->addToPathGrid = c.addToPathGrid;
        b->setup();
        // The barrier covers x -10 to -2 and z -7 to -5, so this line along z at x -6 runs
        // straight through it.
        const CVector a(-6, 1, -10), z(-6, 1, -2);
        // Still open after setup(), even when the barrier is to be added: the grid is closed only
        // by onSetChanged().
        EXPECT_EQ(gSet->isVoxelLineBlocked(a, z), 0);
        b->onSetChanged();
        EXPECT_EQ(gSet->isVoxelLineBlocked(a, z), c.blocked) << c.addToPathGrid;
        forget(b);
    }
}

TEST_F(RoomWorld, BackgroundPropsAreDrawnOnlyIntoTheBackgroundAndShadowsAsAsked) {
    // With flag 0 nothing is drawn. With flag 1 castShadows matters only in shadow mode: the prop
    // is drawn in mode 0 either way, but in mode 1 only if it casts shadows.
    struct Case {
        int flag, shadowMode, castShadows;
        bool drawn;
    } cases[] = {{1, 0, 1, true}, {1, 0, 0, true}, {1, 1, 1, true}, {1, 1, 0, false}, {0, 0, 1, false}};
    // A frame with its depth buffer, seen from the origin along +z.
    SCameraStateGuard guard;
    CRasterTarget target{640, 480, 32};
    setReferenceSceneView();
    initTexture(); // the candle is really drawn: its texture goes through the cache
    CBackgroundActor* candle = add<CBackgroundActor>("Candle", {0, 0, 4});
    candle->setup();
    for (const Case& c : cases) {
        candle->castShadowsFlag = c.castShadows;
        gRenderer->setShadowMode(c.shadowMode);
        // A new recorder for each case, since the check after render() relies on no calls being
        // left from the previous one.
        CModelRecorder recorder;
        EXPECT_EQ(candle->render(), 0);
        EXPECT_TRUE(CModelRecorder::calls().empty()) << "never drawn live";
        candle->renderToBackground(c.flag);
        EXPECT_EQ(!CModelRecorder::calls().empty(), c.drawn)
            << c.flag << " " << c.shadowMode << " " << c.castShadows;
    }
    gRenderer->setShadowMode(0);
    close3DTextures();
}

TEST_F(RoomWorld, BackgroundPropsCollideOnlyWhenAskedWithTheirModelWhenItHasCollision) {
    // When asked to collide, both models answer with a box, but only the one with collision of its
    // own also hands its model instance to the query; candlenc.kfm leaves that pointer unset to
    // the prop's model.
    struct Case {
        const char* model;
        int collide;
        CollisionType type;
        bool namesModel;
    } cases[] = {{"candle.kfm", 0, eCollisionNone, false},
                 {"candle.kfm", 1, eCollisionBox, true},
                 {"candlenc.kfm", 1, eCollisionBox, false}};
    for (const Case& c : cases) {
        CBackgroundActor* prop = add<CBackgroundActor>("Candle", {0, 0, 4});
        prop->model.setModelName(c.model);
        prop->collideWithMe = c.collide;
        prop->groundType = 8;
        prop->setup();
        SCollisionInfo info;
        EXPECT_EQ(prop->getCollisionInfo(&info), c.type) << c.model;
        EXPECT_EQ(info.keyFramedModelInstancePtr == &prop->model, c.namesModel) << c.model;
        EXPECT_EQ(prop->collisionOff, c.collide ? 0 : 1);
        EXPECT_EQ(prop->getGroundType(), 8);
        // The box keeps its height of 1.5 in every case, including the prop that does not collide.
        EXPECT_FLOAT_EQ(prop->getLocalBox().max.y, 1.5f);
        forget(prop);
    }
}
