// The mortlock: its block, the four-second morph that starts when its condition turns true (restarted by
// a new event, kept by a save), what it draws at rest and while morphing, and its hit paths.
#include "core/enemies/mortlock.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/set/set_lighting.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/core/model/model_recorder.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/scene_render_state.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Mortlock : public MonsterWorld {
  protected:
    static void run(CMortlock* mortlock, int frames) {
        for (int i = 0; i < frames; ++i)
            mortlock->process(kStep);
    }
};

TEST_F(Mortlock, BlockReadsAndWritesBack) {
    CMortlock mortlock;
    std::strcpy(mortlock.name, "M");
    EXPECT_STREQ(mortlock.morphEvent, "bigAlien");
    mortlock.morphing = 1;
    mortlock.morphTimer = 2.5f;
    std::strcpy(mortlock.morphEvent, "alienRises");
    const std::string text = saveText(mortlock);
    CMortlock copy;
    std::strcpy(copy.name, "M");
    loadText(copy, text);
    EXPECT_EQ(copy.morphing, 1);
    EXPECT_EQ(copy.morphTimer, 2.5f);
    EXPECT_STREQ(copy.morphEvent, "alienRises");
    EXPECT_EQ(saveText(copy), text);
}

// Sixty frames of 1/30 s after the condition turns true the blend is halfway; a condition that stays true
// lets the morph run on to its end; the condition turning true again restarts it.
TEST_F(Mortlock, TheMorphRunsFourSecondsAndRestartsOnANewEvent) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    run(mortlock, 5);
    EXPECT_EQ(mortlock->morphing, 0);
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 60);
    EXPECT_EQ(mortlock->morphing, 1);
    EXPECT_NEAR(mortlock->morphTimer / CMortlock::kMorphSeconds, 0.5f, 1e-4f);
    run(mortlock, 70);
    EXPECT_EQ(mortlock->morphTimer, 4.0f);
    gEventList.setGameFlag("bigAlien", 0);
    run(mortlock, 2);
    EXPECT_EQ(mortlock->morphTimer, 4.0f);
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 1);
    EXPECT_NEAR(mortlock->morphTimer, kStep, 1e-6f);
}

// A morph under way goes on from where a saved game left it, even while the condition still holds.
TEST_F(Mortlock, ASaveKeepsTheMorph) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    gEventList.setGameFlag("bigAlien", 1);
    run(mortlock, 45);
    const std::string text = saveText(*mortlock);
    CMortlock* restored = addMonster<CMortlock>({0, 0, 0});
    loadText(*restored, text);
    restored->setup();
    EXPECT_EQ(restored->morphing, 1);
    EXPECT_NEAR(restored->morphTimer, 1.5f, 1e-4f);
    run(restored, 15);
    EXPECT_NEAR(restored->morphTimer, 2.0f, 1e-4f);
}

// A script's walk carries it to the one it walks to: the walk motion's travel becomes the walk's step (with
// a step of 0 it turned on the spot for ever). It walks, then stands within the stop distance.
TEST_F(Mortlock, AScriptedWalkCarriesItToItsGoal) {
    loadFloor();
    CPreyHero* goal = addHero({0, 0, 6});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    mortlock->walkTo(goal, 1.0f, 1e10f);
    run(mortlock, 30);
    EXPECT_EQ(mortlock->walkState, 1);
    EXPECT_GT(mortlock->position.z, 0.1f);
    run(mortlock, 600);
    EXPECT_TRUE(mortlock->hasReachedDest());
    EXPECT_LT((goal->position - mortlock->position).length(), 1.2f);
    EXPECT_NEAR(mortlock->position.x, 0.0f, 0.2f);
}

using PointBatch = std::vector<std::array<double, 3>>;

// The object points of each batch the set transforms while one frame draws the mortlock.
std::vector<PointBatch> drawnBatches(CMortlock* mortlock) {
    static std::vector<PointBatch> batches;
    batches.clear();
    gModelServiceHook = [](const SModelServiceCall& c) {
        if (c.kind != SModelServiceCall::eRotate) return;
        PointBatch batch;
        for (int i = 0; i < c.count; ++i)
            batch.push_back({double(c.points[i][0]), double(c.points[i][1]), double(c.points[i][2])});
        batches.push_back(batch);
    };
    CRasterTarget target(640, 480, 32);
    EXPECT_EQ(mortlock->render(), 1);
    gModelServiceHook = nullptr;
    return batches;
}

// How far the point lies from the nearest point of the batch (object units x 256).
double distanceToBatch(const std::array<double, 3>& p, const PointBatch& batch) {
    double best = 1e30;
    for (const auto& q : batch)
        best = std::fmin(best, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
    return best;
}

// Drawn at rest it is its own body alone; while morphing, the body and "question.kfm" are both drawn, each
// point of one shape w of the way from where it is alone toward a point of the other shape, w being 1/4,
// 1/2 and 3/4 at 1, 2 and 3 s of the four-second morph; from 4 s on the cube alone.
TEST_F(Mortlock, TheMorphDrawsBothShapesAtTheTimersBlend) {
    loadFloor();
    addHero({0, 0, 60});
    CMortlock* mortlock = addMonster<CMortlock>({0, -1.8f, 6.0f});
    CSceneRenderState renderState; // the eye at the origin looking down +z, the mortlock 6 ahead
    std::string rest;
    {
        CRasterTarget target(640, 480, 32);
        CModelRecorder recorder;
        EXPECT_EQ(mortlock->render(), 1);
        rest = CModelRecorder::text();
    }
    EXPECT_NE(rest.find("facets"), std::string::npos) << rest; // the skinned body
    EXPECT_EQ(rest.find("tris"), std::string::npos) << rest;   // and no morph shape
    const std::vector<PointBatch> still = drawnBatches(mortlock);
    mortlock->morphing = 1;
    mortlock->morphTimer = 0.0f;
    const std::vector<PointBatch> body = drawnBatches(mortlock);
    mortlock->morphTimer = 4.0f;
    const std::vector<PointBatch> cube = drawnBatches(mortlock);
    ASSERT_EQ(still.size(), 1u);
    ASSERT_EQ(body.size(), 1u);
    ASSERT_EQ(cube.size(), 1u);
    ASSERT_EQ(cube[0].size(), 8u); // the unit cube's corners
    ASSERT_GT(body[0].size(), 8u);
    const PointBatch& P = body[0];
    const PointBatch& Q = cube[0];
    for (const auto& p : P) // the morph's start is the body as drawn at rest
        EXPECT_LT(distanceToBatch(p, still[0]), 1.0);
    struct Case {
        float timer;
        double w; // worked by hand: the timer over the four seconds
    };
    for (const Case& c : {Case{1.0f, 0.25}, Case{2.0f, 0.5}, Case{3.0f, 0.75}}) {
        SCOPED_TRACE(c.timer);
        mortlock->morphTimer = c.timer;
        const std::vector<PointBatch> both = drawnBatches(mortlock);
        ASSERT_EQ(both.size(), 2u);
        ASSERT_EQ(both[0].size(), P.size());
        ASSERT_EQ(both[1].size(), Q.size());
        // Body point i drawn at A = (1 - w) P + w q for a cube point q: (A - (1 - w) P) / w is a cube point.
        for (size_t i = 0; i < P.size(); ++i) {
            std::array<double, 3> q;
            for (int a = 0; a < 3; ++a)
                q[a] = (both[0][i][a] - (1 - c.w) * P[i][a]) / c.w;
            EXPECT_LT(distanceToBatch(q, Q), 1.0 / c.w + 1) << i;
        }
        // Cube point j drawn at B = w Q + (1 - w) p for a body point p.
        for (size_t j = 0; j < Q.size(); ++j) {
            std::array<double, 3> p;
            for (int a = 0; a < 3; ++a)
                p[a] = (both[1][j][a] - c.w * Q[j][a]) / (1 - c.w);
            EXPECT_LT(distanceToBatch(p, P), 1.0 / (1 - c.w) + 1) << j;
        }
    }
}

TEST_F(Mortlock, HitsAndDeath) {
    loadFloor();
    addHero({0, 0, 20});
    CMortlock* mortlock = addMonster<CMortlock>({0, 0, 0});
    const float full = mortlock->hitPoints;
    mortlock->invulnerableFlag = 1;
    SDamageInfo damage;
    damage.amount = 1.0f;
    mortlock->takeHit(&damage);
    EXPECT_EQ(mortlock->hitPoints, full);
    mortlock->invulnerableFlag = 0;
    mortlock->takeHit(&damage);
    EXPECT_EQ(mortlock->hitPoints, full - 1.0f);
    mortlock->process(kStep);
    EXPECT_GE(mortlock->modelInstance.getCurrentMotion()->state, 4);
    EXPECT_LE(mortlock->modelInstance.getCurrentMotion()->state, 6);
    damage.amount = full;
    mortlock->takeHit(&damage);
    mortlock->process(kStep);
    EXPECT_EQ(mortlock->hitPoints, 0.0f);
    EXPECT_EQ(mortlock->modelInstance.getCurrentMotion()->state, 7);
}

} // namespace
