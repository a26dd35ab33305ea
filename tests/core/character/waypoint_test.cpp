// Way points: the reach limits, the graph search against an all-pairs reference, patrol routes, the
// property block at its versions and the set-up checks.
#include "core/actor/property_io.h"
#include "core/base/game_hook.h"
#include "core/character/waypoint.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/waypoint_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The versions are statics shared by all actors of a class, so every one is set to current before
// the two under test are overridden, and reset afterwards. Without the second reset an old version
// would leak into the next load.
void loadText(CVantorActor& actor, const std::string& text, int triggerVersion, int wayPointVersion) {
    setLoadedVersionsToCurrent();
    CTrigger::loadedVersion = triggerVersion;
    CWayPoint::loadedVersion = wayPointVersion;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    actor.load(&in);
    setLoadedVersionsToCurrent();
}

std::string saveText(CVantorActor& actor) {
    COutStreamMemory out;
    actor.save(&out);
    return std::string(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
}

// snprintf cuts a name that is too long for the actor's buffer and still terminates it.
void setName(CVantorActor& actor, const std::string& name) {
    std::snprintf(actor.name, sizeof actor.name, "%s", name.c_str());
}

// Way points registered with the mission (so references resolve by name) and listed in the set; all are
// taken out again and the set's list restored when the test ends.
class WayPointWorld : public ::testing::Test {
  protected:
    std::vector<CVantorActor*> actors;
    SSetActorList savedList;

    // The struct copy keeps the whole list. Setting the count to zero is enough to empty it, since
    // old entries past the count are not read.
    void SetUp() override { savedList = gSet->wayPoints, gSet->wayPoints.count = 0; }
    // Each actor leaves the mission before it is destroyed, so the mission never holds a dangling
    // pointer. The actors vector is not cleared here, so a test that calls this midway must clear
    // it before adding more.
    void TearDown() override {
        for (CVantorActor* a : actors) {
            gSit.removeActor(a);
            destroyActor(a);
        }
        gSet->wayPoints = savedList;
    }
    // The name is set before the actor is registered, because references look it up by that name.
    // With listed false the actor is known to the mission but absent from the set's way-point
    // list. The actors vector takes ownership either way.
    template <typename T> T* add(const std::string& name, const CVector& at, bool listed = true) {
        T* a = new T;
        setName(*a, name);
        a->position = at;
        a->updateOrientation();
        gSit.addActor(a);
        actors.push_back(a);
        if (listed) gSet->wayPoints.actors[gSet->wayPoints.count++] = a;
        return a;
    }
    // Enters the edge at both ends but leaves its length unset. setup() fills in the distances, so
    // link first and set up afterwards.
    static void link(CWayPoint* a, CWayPoint* b) {
        a->adj[a->adjCount++].neighbour = ActorRef(b);
        b->adj[b->adjCount++].neighbour = ActorRef(a);
    }
};

} // namespace

TEST(WayPointReach, LimitsWithAndWithoutTheNearFlag) {
    struct Case {
        CVector offset;
        int nearFlag;
        int expected;
    } cases[] = {
        {{0, 9, 0}, 0, 1},   {{30, 9, -30}, 0, 1},   {{30.5f, 9, 0}, 0, 0}, {{0, 9, -30.5f}, 0, 0},
        {{0, 9, 0}, 1, 0},   {{0, 8, 0}, 1, 1},      {{25, -8, 25}, 1, 1},  {{25.5f, 0, 0}, 1, 0},
        {{0, -10, 0}, 0, 1}, {{0, -10.5f, 0}, 0, 0}, {{0, 0, 0}, 1, 1},
    };
    // A target away from the origin makes the check depend on the difference of the two positions.
    // The cases show the limits are inclusive: 30 sideways without the flag, 25 sideways and 8 in
    // height with it.
    const CVector to{100, 5, -40};
    for (const Case& c : cases)
        EXPECT_EQ(wayPointReachable(to + c.offset, to, c.nearFlag, 1), c.expected)
            << c.offset.x << "," << c.offset.y << "," << c.offset.z << " near " << c.nearFlag;
}

TEST_F(WayPointWorld, SearchPrefersTwoShortEdgesOverOneLongEdge) {
    // start at the origin; far (40 away, one edge) and mid->near (two edges of 12 and 12) both 60 from
    // the start's side; the point sits where only far and near are within reach.
    CWayPoint* start = add<CWayPoint>("start", {0, 0, 0});
    CWayPoint* far = add<CWayPoint>("far", {40, 0, 0});
    CWayPoint* mid = add<CWayPoint>("mid", {0, 0, 12});
    CWayPoint* near = add<CWayPoint>("near", {12, 0, 12});
    link(start, far);
    link(start, mid);
    link(mid, near);
    // setup() measures each edge, and the search adds up those lengths, so this has to follow the
    // links.
    for (CVantorActor* a : actors)
        a->setup();
    // start and mid are 38 away in x, past the limit of 30. far is off by (2, 20) and near by (26,
    // 8), so both are in reach. far is closer to the point, yet near wins because its path from
    // start is 12 + 12 = 24 against 40.
    const CVector point{38, 0, 20};
    EXPECT_EQ(findGraphWayPointNear(point, start, 1), near);
    // The path lengths are stored in the way points themselves, so they are read here before
    // another search can overwrite them.
    EXPECT_NEAR(near->pathDistance, 24.0f, 1e-4f);
    EXPECT_NEAR(far->pathDistance, 40.0f, 1e-4f);
    // A start within reach is the answer at once; none and a start without neighbours give none.
    EXPECT_EQ(findGraphWayPointNear({5, 0, 5}, start, 1), start);
    EXPECT_EQ(findGraphWayPointNear(point, nullptr, 1), nullptr);
    // 462 units from the point and without edges, so there is neither a direct answer nor anywhere
    // to walk to.
    CWayPoint* alone = add<CWayPoint>("alone", {500, 0, 0});
    EXPECT_EQ(findGraphWayPointNear(point, alone, 1), nullptr);
}

TEST_F(WayPointWorld, TheSetListsItsWayPointsInActorOrder) {
    // The fixture restores only the way-point list, so this test keeps and puts back the actor
    // list itself.
    const SSetActorList savedActors = gSet->setActors;
    CWayPoint* first = add<CWayPoint>("first", {0, 0, 0}, false);
    CTrigger* trigger = add<CTrigger>("trigger", {1, 0, 0}, false);
    CPatrolPoint* patrol = add<CPatrolPoint>("guard1", {2, 0, 0}, false);
    CWayPoint* last = add<CWayPoint>("last", {50, 0, 0}, false);
    gSet->wayPoints.count = 1; // whatever was listed before goes
    gSet->wayPoints.actors[0] = trigger;
    gSet->setActors.count = 0;
    // The order differs from the order of creation, so the result can only match if the set's list
    // is followed. The trigger in second place must be left out, while the patrol point counts as
    // a way point.
    for (CVantorActor* a : {static_cast<CVantorActor*>(last), static_cast<CVantorActor*>(trigger),
                            static_cast<CVantorActor*>(patrol), static_cast<CVantorActor*>(first)})
        gSet->setActors.actors[gSet->setActors.count++] = a;
    buildWayPointList(*gSet);
    ASSERT_EQ(gSet->wayPoints.count, 3);
    EXPECT_EQ(gSet->wayPoints.actors[0], last);
    EXPECT_EQ(gSet->wayPoints.actors[1], patrol);
    EXPECT_EQ(gSet->wayPoints.actors[2], first);
    // The search walks the graph over the listed way points: out of the start's reach, the other end.
    link(first, last);
    for (CVantorActor* a : actors)
        a->setup();
    // The point lies 50 from first, beyond its reach, and exactly on last, so the answer has to
    // come across the one edge.
    EXPECT_EQ(findGraphWayPointNear({50, 0, 0}, first, 1), last);
    gSet->setActors.count = -5; // a broken count lists nothing
    buildWayPointList(*gSet);
    EXPECT_EQ(gSet->wayPoints.count, 0);
    gSet->setActors = savedActors;
}

TEST_F(WayPointWorld, SearchMatchesFloydWarshallOnRandomGraphs) {
    // A fixed seed gives the same graphs on each run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        // Clears out the previous round's actors, which would otherwise still answer to the same
        // names. In the first round there is nothing to remove.
        TearDown();
        actors.clear();
        gSet->wayPoints.count = 0;
        std::uniform_real_distribution<float> coord(-80, 80), height(-15, 15);
        // Gives 3 to 27 way points, so none can have more than 26 neighbours, well below the sixty
        // a way point keeps.
        const int n = 3 + static_cast<int>(rng() % 25);
        std::vector<CWayPoint*> w;
        for (int i = 0; i < n; ++i)
            w.push_back(add<CWayPoint>("w" + std::to_string(i), {coord(rng), height(rng), coord(rng)}));
        // About one pair in four is linked, so some graphs fall into separate pieces and the
        // no-path case gets exercised as well.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (rng() % 4 == 0) link(w[i], w[j]);
        for (CWayPoint* p : w)
            p->setup();

        // 1e300 stands for no path. Adding two of them gives 2e300, which still fits a double, so
        // the sums below never overflow and anything above 1e200 means unreachable.
        std::vector<std::vector<double>> d(n, std::vector<double>(n, 1e300));
        for (int i = 0; i < n; ++i) {
            d[i][i] = 0;
            // The edges are read back from the way points after setup(), not from the random
            // draws, but their lengths are computed afresh in double precision.
            for (int e = 0; e < w[i]->adjCount; ++e)
                for (int j = 0; j < n; ++j)
                    if (w[i]->adj[e].neighbour.get() == w[j]) {
                        CVector v = w[i]->position - w[j]->position;
                        d[i][j] = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
                    }
        }
        // The intermediate point k must be the outermost loop: each pass relies on the shortest
        // paths through all earlier k being complete.
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);

        for (int q = 0; q < 10; ++q) {
            const CVector point{coord(rng), height(rng), coord(rng)};
            const int s = static_cast<int>(rng() % n);
            // Uses the game's own reach function, so this test judges the search alone; the limits
            // are covered by the WayPointReach test.
            auto reach = [&](int i) { return wayPointReachable(point, w[i]->position, 0, 1) == 1; };
            double best = 1e300;
            // The expected answer is the shortest path from the start to any way point that is
            // connected to it and within reach of the point.
            for (int i = 0; i < n; ++i)
                if (d[s][i] < 1e200 && reach(i)) best = std::min(best, d[s][i]);
            CWayPoint* got = findGraphWayPointNear(point, w[s], 1);
            SCOPED_TRACE("round " + std::to_string(round) + " query " + std::to_string(q));
            // A start within reach wins outright, with a path of zero. If no connected way point
            // is in reach, the answer must be none.
            if (reach(s)) {
                EXPECT_EQ(got, w[s]);
            } else if (w[s]->adjCount == 0 || best > 1e200) {
                EXPECT_EQ(got, nullptr);
            } else {
                // Must stop the test on null, since the loop below looks for the pointer in w and
                // would run off the end.
                ASSERT_NE(got, nullptr);
                int gi = 0;
                while (w[gi] != got)
                    ++gi;
                EXPECT_TRUE(reach(gi));
                // Compares path lengths, not pointers, because two way points may tie. The
                // tolerance covers the float sums of the search against the doubles here.
                EXPECT_NEAR(d[s][gi], best, 1e-3);
            }
        }
    }
}

TEST_F(WayPointWorld, PatrolRoutes) {
    // The gaps in the numbering make the search skip missing stops: from 5 the next is 7, and from
    // 2 it is 5, past the plain guard3 and the absent 4. None are in the set's list, so they must
    // be found through the mission.
    for (int i : {0, 1, 2, 5, 7, 98, 99})
        add<CPatrolPoint>("guard" + std::to_string(i), {0, 0, 0}, false);
    add<CWayPoint>("guard3", {0, 0, 0}, false); // a plain way point is not a stop of the route
    add<CPatrolPoint>("post1", {0, 0, 0}, false);
    // Directions 1 and -1 go round, so 99 leads to 0 and back. Directions 2 and -2 turn at the
    // ends: from 99 with 2 the answer is 98 and the direction becomes -2. Direction 0 asks for the
    // named stop itself. A lone stop such as post1 follows itself, letter case is ignored, and a
    // name without a number at its end, or with 150, gives none.
    struct Case {
        const char* from;
        int direction;
        const char* expected; // null: none
        int directionAfter;
    } cases[] = {
        {"guard99", 1, "guard0", 1}, {"guard99", 2, "guard98", -2}, {"guard0", -1, "guard99", -1},
        {"guard0", -2, "guard1", 2}, {"guard5", 1, "guard7", 1},    {"GUARD1", 1, "guard2", 1},
        {"guard2", 1, "guard5", 1},  {"guard2", -1, "guard1", -1},  {"9guard", 1, nullptr, 1},
        {"guard", 1, nullptr, 1},    {"post1", 1, "post1", 1},      {"guard1", 0, "guard1", 0},
        {"guard4", 0, nullptr, 0},   {"guard150", 1, nullptr, 1},
    };
    for (const Case& c : cases) {
        // The search may rewrite the direction through the pointer, so it gets a copy and the
        // result is compared with directionAfter.
        int direction = c.direction;
        CPatrolPoint* got = findNextPatrolPoint(c.from, &direction);
        SCOPED_TRACE(c.from + std::string(" ") + std::to_string(c.direction));
        if (c.expected) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got->name, c.expected);
        } else {
            EXPECT_EQ(got, nullptr);
        }
        EXPECT_EQ(direction, c.directionAfter);
    }
}

// lost4 has a fitting name but is no patrol point, so both the circling and the turning directions
// run through the numbers without finding a stop and must still end.
TEST_F(WayPointWorld, NoPatrolPointAnswersNoneInsteadOfLoopingForever) {
    add<CWayPoint>("lost4", {0, 0, 0}, false);
    for (int direction : {1, -1, 2, -2}) {
        int d = direction;
        EXPECT_EQ(findNextPatrolPoint("lost3", &d), nullptr) << direction;
    }
}

TEST_F(WayPointWorld, Version2RoundTripAndOlderFiles) {
    CWayPoint* a = add<CWayPoint>("a", {1, 2, 3});
    CWayPoint* b = add<CWayPoint>("b", {4, 2, 3});
    CWayPoint* c = add<CWayPoint>("c", {1, 2, 9});
    link(a, b);
    // A one-way reference: c does not list a. It also gives the saved block a second neighbour,
    // whose order is checked after loading.
    a->adj[a->adjCount++].neighbour = ActorRef(c);
    std::snprintf(a->onName, sizeof a->onName, "%s", "flag on");
    a->whoTriggers = 9;
    a->triggerSize = CVector{2, 3, 4};
    const std::string text = saveText(*a);

    // The copy is not registered with the mission, but its references still resolve because b and
    // c are.
    CWayPoint copy;
    loadText(copy, text, 12, 2);
    EXPECT_EQ(copy.adjCount, 2);
    EXPECT_EQ(copy.adj[0].neighbour.get(), b);
    EXPECT_EQ(copy.adj[1].neighbour.get(), c);
    EXPECT_STREQ(copy.onName, "flag on");
    EXPECT_EQ(copy.whoTriggers, 9);
    EXPECT_EQ(copy.triggerSize.z, 4.0f);
    // Saving the copy must reproduce the text exactly, which also covers saved fields that have no
    // check of their own.
    EXPECT_EQ(saveText(copy), text);

    // The fixture's text at every trigger version, and a version 1 way point with its one reference.
    for (int tv = 1; tv <= 12; ++tv) {
        SWayPointText w;
        w.triggerVersion = tv;
        w.whoTriggers = (tv >= 2 && tv != 7) ? 5 : 0; // kind 0 at 7 derives the test radius
        w.neighbours = {"b", "c"};
        w.onName = "go";
        CWayPoint p;
        loadText(p, writeWayPointBlock(w), tv, 2);
        EXPECT_EQ(p.adjCount, 2) << tv;
        EXPECT_STREQ(p.onName, "go") << tv;
        // At version 7 the radius comes from the size: sqrt(0.25 + 1.44 + 0.25) is about 1.39,
        // plus 10 is 11.39, rounded up to 12.
        EXPECT_EQ(p.testRadius,
                  tv >= 8 ? 55.0f : (tv == 7 ? std::ceil(std::sqrt(0.25f + 1.44f + 0.25f) + 10) : 99999.9f))
            << tv;
    }
    SWayPointText old;
    old.version = 1;
    old.nextWayPoint = "b";
    CWayPoint p;
    // The single reference of a version 1 block is read but does not become a neighbour, so the
    // count stays zero.
    loadText(p, writeWayPointBlock(old), 12, 1);
    EXPECT_EQ(p.adjCount, 0);
}

TEST_F(WayPointWorld, MoreThanSixtyNeighboursKeepSixtyAndReadTheRest) {
    add<CWayPoint>("n", {1, 0, 0});
    SWayPointText w;
    // The same name 65 times: repeated references are kept as separate entries, so the count
    // reaches the cap of sixty.
    w.neighbours.assign(65, "n");
    CWayPoint p;
    loadText(p, writeWayPointBlock(w) + writeWayPointBlock(SWayPointText{}), 12, 2);
    EXPECT_EQ(p.adjCount, 60);
    // The block after it still reads: the extra references were consumed.
    CWayPoint next;
    SWayPointText w2;
    w2.neighbours = {"n"};
    const std::string two = writeWayPointBlock(w) + writeWayPointBlock(w2);
    // Both blocks have to come from one stream, so load() is called directly and the versions are
    // set here, as loadText would do.
    setLoadedVersionsToCurrent();
    CInStreamMemory in(two.data(), static_cast<int>(two.size()));
    p.load(&in);
    // Were the five surplus references left unread, this load would start in the middle of the
    // first block.
    next.load(&in);
    EXPECT_EQ(next.adjCount, 1);
}

TEST_F(WayPointWorld, SetUpSkipsStrangersAndChecksTheCreationEvent) {
    CWayPoint* a = add<CWayPoint>("a", {0, 0, 0});
    CWayPoint* b = add<CWayPoint>("b", {3, 4, 0});
    CWayPoint* other = add<CWayPoint>("other", {0, 0, 1});
    // A set index different from a's makes this way point a stranger, although it is of the right
    // type.
    other->setIndex = 3;
    // Made by hand, since add() would also put it in the way-point list. It still goes into actors
    // so that TearDown destroys it.
    CTrigger* plain = new CTrigger;
    setName(*plain, "plain");
    gSit.addActor(plain);
    actors.push_back(plain);
    a->adj[a->adjCount++].neighbour = ActorRef(plain);
    a->adj[a->adjCount++].neighbour = ActorRef(b);
    a->adj[a->adjCount++].neighbour = ActorRef(other);
    a->adj[a->adjCount++].neighbour = ActorRef();
    a->setup();
    // Of the trigger, b, the way point of another set and the empty reference, only b survives. It
    // moves from slot 1 to slot 0, so the list stays without gaps, and its distance is the 3-4-5
    // length.
    ASSERT_EQ(a->adjCount, 1);
    EXPECT_EQ(a->adj[0].neighbour.get(), b);
    EXPECT_FLOAT_EQ(a->adj[0].distance, 5.0f);
    EXPECT_EQ(a->triggerSize.x, 0.5f);

    // These values count as having no creation event, so set-up raises no fatal error; any real
    // event name, as below, does.
    for (const char* event : {"", "none", "TRUE"}) {
        std::snprintf(b->createEvent, sizeof b->createEvent, "%s", event);
        EXPECT_EQ(fatalTextOf([&] { b->setup(); }), "") << event;
    }
    std::snprintf(b->createEvent, sizeof b->createEvent, "%s", "door open");
    EXPECT_NE(fatalTextOf([&] { b->setup(); }).find("Can't have creation event for waypoint."),
              std::string::npos);
}

TEST_F(WayPointWorld, PatrolParticlesEveryTenthOfASecondWhileActive) {
    CPatrolPoint* p = add<CPatrolPoint>("guard1", {4, 0, 0}, false);
    // Counts over the whole ring, since live particles need not sit in its first slots.
    const auto alive = [&] {
        int n = 0;
        for (int i = 0; i < p->particles.capacity; ++i)
            n += p->particles.particles[i].alive;
        return n;
    };
    p->process(0.05f);
    EXPECT_EQ(alive(), 0); // idle until started
    p->particles.start(1);
    // The first step after the start emits a batch of twenty at once, without waiting for the
    // timer.
    p->process(0.05f);
    EXPECT_EQ(alive(), 20);
    p->process(0.05f);
    EXPECT_EQ(alive(), 20); // the timer has not run out
    // Since the first batch 0.05 + 0.06 = 0.11 s have passed. Going clearly past 0.1 s keeps the
    // result from hanging on float rounding.
    p->process(0.06f);
    EXPECT_EQ(alive(), 40);
    // Each starts 1 to 2 units from the point, moving outward, greenish, living 1.5 s.
    for (int i = 0; i < 40; ++i) {
        const SSimpleParticle& q = p->particles.particles[i];
        const CVector d = q.position - p->position;
        const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_GT(r, 0.99f) << i;
        EXPECT_LT(r, 2.3f) << i; // the first twenty have moved for 0.11 s at up to 2 units a second
        // A positive dot product of velocity and offset means the particle is moving away from the
        // point.
        EXPECT_GT(q.velocity.x * d.x + q.velocity.y * d.y + q.velocity.z * d.z, 0.0f) << i;
        // Also holds for the first batch, which is already 0.11 s old, so life is the full span
        // and not the time left.
        EXPECT_FLOAT_EQ(q.life, 1.5f);
        EXPECT_LE(q.red, 0.2f);
        EXPECT_GE(q.green, 0.3f);
        EXPECT_LE(q.green, 0.6f);
        EXPECT_EQ(q.blue, 0.0f);
    }
    // 1.6 s exceeds the life of 1.5 s, so both batches are gone and the twenty alive are new. One
    // long step emits a single batch, even though it spans many timer periods.
    p->process(1.6f); // the first twenty die; the next emission writes over the ring
    EXPECT_EQ(alive(), 20);
}

// The debug lines join the way points' box centres on the frame, only while the game hook's way-point switch
// is on and never into a shadow map.
TEST_F(WayPointWorld, DebugLinesJoinTheNeighboursOnlyWhenSwitchedOn) {
    // The view, the clip window and the hook's switch are globals that the fixture does not
    // restore, so they are kept here and put back at the end.
    const SFixedView savedView = gFixedView;
    const SClipWindow savedWindow = ClipWindow;
    const int savedFlag = gGameHook->DebugWayPointDisplay;
    initSinCosTables();
    setReferenceSceneView(); // the eye at the origin looking along +z
    gFixedView.zoom = 0x10000;
    CWayPoint* a = add<CWayPoint>("a", {-4, -2, 12});
    CWayPoint* b = add<CWayPoint>("b", {4, -2, 12});
    CWayPoint* c = add<CWayPoint>("c", {0, 3, 16});
    link(a, b);
    link(b, c);
    // a does not list c, so this edge appears only if c draws its own list.
    c->adj[c->adjCount++].neighbour = ActorRef(a); // listed at one end only
    for (CVantorActor* p : actors)
        p->setup();
    constexpr uint32_t kBackground = 0x123456;
    struct Case {
        const char* what;
        int flag, shadow;
        bool drawn;
    } cases[] = {
        {"switched off", 0, 0, false}, {"switched on", 1, 0, true}, {"in a shadow map", 1, 1, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh target for each case, so lines from one case cannot be taken for those of the
        // next.
        CRasterTarget target(640, 480, 32);
        target.fillColour(kBackground);
        gGameHook->DebugWayPointDisplay = k.flag;
        // Shadow mode is on only around the render calls, and is cleared before the frame is
        // examined.
        gRenderer->setShadowMode(k.shadow);
        for (CVantorActor* p : actors)
            EXPECT_EQ(p->render(), 0);
        gRenderer->setShadowMode(0);
        // Near each edge's projected middle a pixel is drawn (three edges: a-b, b-c and c-a).
        const std::pair<CWayPoint*, CWayPoint*> edges[] = {{a, b}, {b, c}, {c, a}};
        for (const auto& [from, to] : edges) {
            // The middle is taken in world space and then projected. With ends at different
            // depths, as b at 12 and c at 16, it is not the middle of the line on screen but still
            // lies on that line.
            const CVector mid =
                (from->localToWorld((from->getLocalBox().min + from->getLocalBox().max) * 0.5f) +
                 to->localToWorld((to->getLocalBox().min + to->getLocalBox().max) * 0.5f)) *
                0.5f;
            int32_t fixed[3];
            mid.toFixed(fixed);
            SRenderVertex v{};
            // A result of zero means no clip flag is set, so the point is in view and its screen
            // position can be used.
            ASSERT_EQ(transformWorldPoint(&v, fixed), 0u);
            // Screen positions are 16.16 fixed point; the shift leaves whole pixels.
            const int x = v.screenX >> 16, y = v.screenY >> 16;
            bool near = false;
            // A window of 5 by 5 pixels allows for rounding between this projection and the line
            // drawing. The mask leaves the top byte out of the comparison.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    near |= (target.pixel(x + dx, y + dy) & 0xFFFFFF) != kBackground;
            EXPECT_EQ(near, k.drawn) << from->name << "-" << to->name;
        }
        size_t changed = 0;
        for (uint32_t pixel : target.rgbPixels())
            changed += pixel != kBackground;
        // When nothing should be drawn the whole frame must be untouched, which the samples at the
        // three middles alone would not prove.
        if (!k.drawn) EXPECT_EQ(changed, 0u);
    }
    gGameHook->DebugWayPointDisplay = savedFlag;
    gFixedView = savedView;
    ClipWindow = savedWindow;
}
