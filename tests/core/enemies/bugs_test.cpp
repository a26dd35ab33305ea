// The bug swarm: its block, the slots compacted at set-up, the swarm graph, the floor grid's re-measuring,
// recentring, the flags switched on by their conditions, bites in proportion to the bugs on a body, bugs
// riding a walking body's skinned edges, bodies too fine to climb and a swarm that cannot be hurt.
#include "core/enemies/bugs.h"

#include "core/enemies/werewolf.h"
#include "core/mission/mission.h"
#include "core/model/deformable_instance.h"
#include "core/model/deformable_model.h"
#include "core/set/set.h"
#include "tests/core/actor/block_text.h"
#include "tests/core/enemies/monster_world.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/monster_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gFloorQueries = 0;
float countingFloor(const CVector&) {
    ++gFloorQueries;
    return 0.0f;
}

class BugSwarm : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        ASSERT_TRUE(writeMonsterModel(tree.root(), "wolfbrn"));
        ASSERT_TRUE(fixture::writeBoxPropModels(tree.root())); // "chest.kfm" and others
        savedQuery = CBugs::floorQuery;
        CBugs::floorQuery = countingFloor;
        gFloorQueries = 0;
    }
    void TearDown() override {
        CBugs::floorQuery = savedQuery;
        MonsterWorld::TearDown();
    }
    // A swarm of the bugs with the fixture's box model in the named slots.
    CBugs* addSwarm(const CVector& at, int bugs,
                    std::initializer_list<const char*> models = {"question.kfm"}) {
        auto* swarm = new CBugs;
        monsters.emplace_back(swarm);
        std::strcpy(swarm->name, "swarm");
        swarm->count = bugs;
        int slot = 0;
        for (CKeyFramedModelInstance& model : swarm->bugModels)
            model.setModelName("");
        for (const char* model : models)
            swarm->bugModels[slot++].setModelName(model);
        swarm->position = at;
        swarm->setup();
        addToSet(swarm);
        return swarm;
    }
    // Puts every bug of a swarm just started on a body onto its first vertex, about to take an edge.
    static void seatOnBody(CBugs* swarm) {
        for (int i = 0; i < swarm->count; ++i) {
            CBugs::SBug& bug = swarm->bugs[i];
            bug.vertex = bug.next;
            bug.next = swarm->swarmGraph[bug.vertex].neighbours[0];
            bug.edgeLength = 0.0f;
        }
    }
    float (*savedQuery)(const CVector&) = nullptr;
};

TEST_F(BugSwarm, TheRegistryMakesOneAndItsBlockReadsBack) {
    std::unique_ptr<CVantorActor> made(createActor("CBugs"));
    auto* swarm = dynamic_cast<CBugs*>(made.get());
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->count, 50);
    EXPECT_EQ(swarm->modelCount, 3);
    EXPECT_STREQ(swarm->bugModels[1].getModelName(), "hroach.kfm");
    EXPECT_STREQ(swarm->allowChaseEvent, "true");
    EXPECT_STREQ(swarm->animateEvent, "false");
    std::strcpy(swarm->name, "B");
    swarm->count = 100;
    swarm->modelCount = 2;
    swarm->allowChase = 1;
    std::strcpy(swarm->allowSwarmEvent, "beasts");
    const std::string saved = saveText(*swarm);
    CBugs copy;
    std::strcpy(copy.name, "B");
    loadText(copy, saved);
    EXPECT_EQ(copy.count, 100);
    EXPECT_EQ(copy.modelCount, 2);
    EXPECT_STREQ(copy.bugModels[2].getModelName(), ""); // names are cleared before they are read
    EXPECT_STREQ(copy.allowSwarmEvent, "beasts");
    EXPECT_EQ(saveText(copy), saved);

    // Counts outside their tables are the reader's fatal naming the property.
    struct BadCase {
        const char* from;
        const char* to;
        const char* property;
    } bad[] = {{"\t100    // count", "\t401    // count", "count"},
               {"\t100    // count", "\t-1    // count", "count"},
               {"\t2    // modelCount", "\t5    // modelCount", "modelCount"}};
    for (const BadCase& b : bad) {
        std::string text = saved;
        const size_t at = text.find(b.from);
        ASSERT_NE(at, std::string::npos) << b.from;
        text.replace(at, std::strlen(b.from), b.to);
        CBugs refused;
        std::strcpy(refused.name, "B");
        const std::string fatal = fatalTextOf([&] { loadText(refused, text); });
        EXPECT_NE(fatal.find(b.property), std::string::npos) << fatal;
    }
}

// Set-up compacts the slots: an empty name is removed and the later ones move down.
TEST_F(BugSwarm, SetUpCompactsTheModelSlots) {
    CBugs* swarm = addSwarm({0, 0, 0}, 10, {"question.kfm", "", "chest.kfm"});
    EXPECT_EQ(swarm->modelCount, 2);
    EXPECT_STREQ(swarm->bugModels[1].getModelName(), "chest.kfm");
    for (int i = 0; i < swarm->count; ++i) {
        const CBugs::SBug& bug = swarm->bugs[i];
        EXPECT_GE(bug.model, 0);
        EXPECT_LE(bug.model, 1);
        EXPECT_LE(std::fabs(bug.position.x), 3.0f);
        EXPECT_LE(std::fabs(bug.position.z), 3.0f);
        EXPECT_EQ(bug.position.y, 0.0f);
    }
    EXPECT_EQ(swarm->getCollisionInfo(nullptr), eCollisionNone);
    EXPECT_EQ(swarm->collisionOff, 1); // out of the set's collision tests
}

// Edges go in as given, at most eight per vertex and never twice; the 701st vertex is fatal.
TEST_F(BugSwarm, TheGraphKeepsEightNeighboursAndRefusesTheSevenHundredAndFirst) {
    CBugs swarm;
    swarm.addSwarmGraphEdge(2, 5, 7);
    swarm.addSwarmGraphEdge(2, 1, 8);
    swarm.addSwarmGraphEdge(2, 5, 9); // a duplicate
    EXPECT_EQ(swarm.graphVertexCount, 3);
    EXPECT_EQ(swarm.swarmGraph[2].neighbourCount, 2);
    EXPECT_EQ(swarm.swarmGraph[2].neighbours[0], 5);
    EXPECT_EQ(swarm.swarmGraph[2].neighbours[1], 1);
    EXPECT_EQ(swarm.swarmGraph[2].firstTriangle, 7);
    for (int to = 10; to < 20; ++to)
        swarm.addSwarmGraphEdge(3, to, 0);
    EXPECT_EQ(swarm.swarmGraph[3].neighbourCount, 8);
    EXPECT_EQ(swarm.swarmGraph[3].neighbours[7], 17);
    swarm.addSwarmGraphEdge(699, 0, 0);
    EXPECT_EQ(swarm.graphVertexCount, 700);
    ScopedFatalThrow fatal;
    try {
        swarm.addSwarmGraphEdge(700, 0, 0);
        ADD_FAILURE() << "no fatal";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("CBugs::addSwarmGraphEdge - Too many verts in swarm graph."),
                  std::string::npos);
    }
}

// The grid measures all 144 samples once, then only what a move of its corner uncovers.
TEST_F(BugSwarm, TheGridRemeasuresOnlyUncoveredSamples) {
    CBugs* swarm = addSwarm({0.1f, 0, 0.1f}, 40);
    swarm->updateFloorGrid();
    EXPECT_EQ(gFloorQueries, 144);
    struct MoveCase {
        float dx, dz;
        int measured;
    } cases[] = {{0.0f, 0.0f, 0},  {0.5f, 0.0f, 12},  {0.0f, -0.5f, 12},
                 {0.5f, 0.5f, 23}, {5.0f, 0.0f, 120}, {6.0f, 0.0f, 144}};
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dz);
        gFloorQueries = 0;
        swarm->position = swarm->position + CVector(c.dx, 0, c.dz);
        swarm->updateFloorGrid();
        EXPECT_EQ(gFloorQueries, c.measured);
    }
}

// Recentring moves the actor and keeps every bug where it is in the world.
TEST_F(BugSwarm, RecentringKeepsTheBugsInTheWorld) {
    CBugs* swarm = addSwarm({1, 0, 2}, 30);
    swarm->updateFloorGrid();
    CVector before[30];
    for (int i = 0; i < 30; ++i)
        before[i] = swarm->localToWorld(swarm->bugs[i].position);
    const float floorBefore = swarm->floorHeightAt(0.3f, 0.3f);
    swarm->recentre(CVector(1.75f, 0.5f, 1.25f));
    for (int i = 0; i < 30; ++i)
        EXPECT_LT((swarm->localToWorld(swarm->bugs[i].position) - before[i]).length(), 1e-5f);
    EXPECT_NEAR(swarm->floorHeightAt(0.3f - 0.75f, 0.3f + 0.75f), floorBefore - 0.5f, 1e-5f);
}

// With the default conditions both flags are on after the first active frame; damage takes nothing.
TEST_F(BugSwarm, FlagsTurnOnAndHitsTakeNothing) {
    loadFloor();
    addHero({0, 0, 20});
    CBugs* swarm = addSwarm({0, 0, 0}, 20);
    EXPECT_EQ(swarm->allowChase, 0);
    swarm->process(kStep);
    EXPECT_EQ(swarm->allowChase, 1);
    EXPECT_EQ(swarm->allowSwarm, 1);
    const float full = swarm->hitPoints;
    SDamageInfo hit;
    hit.amount = 50.0f;
    swarm->takeHit(&hit);
    EXPECT_EQ(swarm->hitPoints, full);
    EXPECT_EQ(swarm->getDeathState(), 0);
}

// A hero in a skinned body 7 away: the swarm creeps up to him, starts on him and every bug reaches the
// body and bites. The box-man's lowest points stand 1.0 above the floor, higher than the 0.5 within which
// a bug on the floor counts as arrived.
TEST_F(BugSwarm, TheSwarmCreepsUpToTheHeroAndClimbsHim) {
    loadFloor();
    CPreyHero* hero = addHero({0.5f, 0, 7.0f});
    hero->modelInstance.setModelName("wolfbrn.dfm");
    hero->modelInstance.preCache();
    playState(hero, 0);
    hero->modelInstance.updatePose();
    hero->hitPoints = 1000.0f;
    CBugs* swarm = addSwarm({0, 0, 0}, 30);
    int frame = 0;
    for (; frame < 300 && swarm->bugsOnBody() < swarm->count; ++frame)
        swarm->process(kStep);
    EXPECT_EQ(swarm->swarmMode, 1);
    EXPECT_EQ(swarm->swarmTarget, hero);
    EXPECT_EQ(swarm->bugsOnBody(), swarm->count);
    EXPECT_LT(frame, 300);
    ASSERT_FALSE(hero->hits.empty());
    EXPECT_EQ(hero->hits.back().attacker.get(), swarm);
}

// A swarm on a body goes back to the floor when its target is freed, destroyed or left without a model:
// every bug off the body, no graph read against points that are gone.
TEST_F(BugSwarm, ALostTargetSendsTheSwarmToTheGround) {
    loadFloor();
    addHero({0, 0, 40});
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
        CBugs* swarm = addSwarm({0.5f, 0, 0.5f}, 20);
        ASSERT_TRUE(swarm->startSwarming(wolf));
        seatOnBody(swarm);
        swarm->process(kStep);
        ASSERT_EQ(swarm->swarmMode, 1);
        ASSERT_EQ(swarm->bugsOnBody(), 20);
        if (how == 0) {
            gSet->characters.count = gSet->enemies.count = 0;
            for (auto& monster : monsters)
                if (monster.get() == wolf) monster.reset();
        } else if (how == 1) {
            wolf->createStatus = kActorDestroyed;
        } else {
            wolf->modelInstance.setModelName("");
        }
        swarm->process(kStep);
        EXPECT_EQ(swarm->swarmMode, 0);
        EXPECT_EQ(swarm->swarmTarget, nullptr);
        EXPECT_EQ(swarm->bugsOnBody(), 0);
        gSet->characters.count = gSet->enemies.count = gSet->setActors.count = 0;
    }
}

// On a body, 20 bugs bite 1.0 every 0.2 s; every bug rides its edge between the two skinned points.
TEST_F(BugSwarm, TwentyBugsOnABodyBiteOneEveryFifthOfASecond) {
    loadFloor();
    addHero({0, 0, 40});
    CWerewolf* wolf = addMonster<CWerewolf>({0, 0, 0});
    wolf->hitPoints = 1000.0f;
    CBugs* swarm = addSwarm({0.5f, 0, 0.5f}, 20);
    ASSERT_TRUE(swarm->startSwarming(wolf));
    EXPECT_EQ(swarm->swarmMode, 1);
    EXPECT_EQ(swarm->processPriority, wolf->processPriority + 1);
    EXPECT_LE(wolf->modelInstance.getModelPtr()->vertexCount[swarm->targetLod], 700);
    seatOnBody(swarm);
    float lost[3] = {0, 0, 0};
    for (int frame = 0; frame < 18; ++frame) {
        const float before = wolf->hitPoints;
        swarm->process(kStep);
        lost[frame / 6] += before - wolf->hitPoints;
    }
    for (float l : lost)
        EXPECT_NEAR(l, 1.0f, 1e-4f);
    EXPECT_EQ(swarm->bugsOnBody(), 20);
}

// A body whose every level of detail has more than 700 points is never swarmed: the swarm beside it stays
// on the floor and never bites. One of 700 is climbed and bitten.
TEST_F(BugSwarm, ABodyOfMoreThanSevenHundredPointsIsNeverSwarmed) {
    loadFloor();
    const struct {
        const char* model;
        int points;
        bool swarmed;
    } cases[] = {{"wolfbrn700", 700, true}, {"wolfbrn701", 701, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(writeMonsterModel(tree.root(), c.model));
        CPreyHero* hero = addHero({0.5f, 0, 1.0f});
        hero->modelInstance.setModelName((std::string(c.model) + ".dfm").c_str());
        hero->modelInstance.preCache();
        playState(hero, 0);
        hero->hitPoints = 1000.0f;
        const CDeformableModel* body = hero->modelInstance.getModelPtr();
        ASSERT_GT(body->lodCount, 1);
        for (int lod = 0; lod < body->lodCount; ++lod)
            EXPECT_EQ(body->vertexCount[lod], c.points) << lod;
        CBugs* swarm = addSwarm({0, 0, 0}, 20);
        for (int frame = 0; frame < 90; ++frame)
            swarm->process(kStep);
        EXPECT_EQ(swarm->swarmMode, c.swarmed ? 1 : 0);
        EXPECT_EQ(swarm->swarmTarget, c.swarmed ? hero : nullptr);
        EXPECT_EQ(swarm->bugsOnBody() > 0, c.swarmed);
        EXPECT_EQ(hero->hits.empty(), !c.swarmed);
        emptySetLists();
    }
}

// The distance of p from the segment a..b.
float segmentDistance(const CVector& p, const CVector& a, const CVector& b) {
    const CVector ab = b - a, ap = p - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    const float t = lengthSquared > 0.0f
                        ? std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / lengthSquared, 0.0f, 1.0f)
                        : 0.0f;
    return (p - (a + ab * t)).length();
}

// On a hero walking away (moving and bending in his walk each frame), every bug on his body stays on the
// segment between the skinned points of its edge as they are that frame, within 1e-4.
TEST_F(BugSwarm, OnAWalkingHeroEveryBugRidesItsSkinnedEdge) {
    loadFloor();
    CPreyHero* hero = addHero({0, 0, 0});
    CDeformableModelInstance& body = hero->modelInstance;
    body.setModelName("wolfbrn.dfm");
    body.preCache();
    playState(hero, 1); // the walk
    hero->hitPoints = 1000.0f;
    CBugs* swarm = addSwarm({0.5f, 0, 0.5f}, 30);
    ASSERT_TRUE(swarm->startSwarming(hero));
    seatOnBody(swarm);
    const auto pointInWorld = [&](int vertex) {
        const int32_t* p = body.points[vertex];
        return hero->localToWorld(CVector(p[0] / 256.0f, p[1] / 256.0f, p[2] / 256.0f));
    };
    body.generatePoints(swarm->targetLod);
    const int points = body.getModelPtr()->vertexCount[swarm->targetLod];
    const std::vector<int32_t> firstPose(&body.points[0][0], &body.points[0][0] + 3 * points);
    float worst = 0.0f;
    int32_t bent = 0; // the most a point moved on the body, 1/256 units
    int edgesTaken = 0;
    for (int frame = 0; frame < 60; ++frame) {
        float left = kStep;
        for (int pass = 0; pass < 10 && left > 1e-6f; ++pass)
            body.advance(&left);
        body.updatePose();
        hero->position.z += 2.0f * kStep;
        hero->updateOrientation();
        const int before = swarm->bugs[0].vertex;
        swarm->process(kStep);
        ASSERT_EQ(swarm->swarmMode, 1);
        ASSERT_EQ(body.pointsLOD, swarm->targetLod);
        edgesTaken += swarm->bugs[0].vertex != before ? 1 : 0;
        for (int i = 0; i < swarm->count; ++i) {
            const CBugs::SBug& bug = swarm->bugs[i];
            ASSERT_NE(bug.vertex, -1);
            worst = std::max(worst, segmentDistance(swarm->localToWorld(bug.position),
                                                    pointInWorld(bug.vertex), pointInWorld(bug.next)));
        }
        for (int k = 0; k < 3 * points; ++k)
            bent = std::max(bent, std::abs((&body.points[0][0])[k] - firstPose[static_cast<size_t>(k)]));
    }
    EXPECT_LT(worst, 1e-4f);
    EXPECT_GT(bent, 25) << "the walk never bent the body";
    EXPECT_GT(edgesTaken, 2) << "the first bug never went on along the body";
}

} // namespace
