// The crypt vessels: the eating rule, the devoured vessel returning or parked, the misplaced vessel blown
// back to its start, the win on three end places, picking up and dropping, the orbs, references of the
// wrong class or freed, and the block at every version.
#include "core/actor/property_io.h"
#include "core/heroes/rook.h"
#include "core/items/destination.h"
#include "core/model/keyframed_model.h"
#include "core/puzzle/crypt_vessel.h"
#include "support/stream/stream.h"
#include "tests/core/items/items_world.h"
#include "tests/fixtures/puzzle_props.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Thirty steps make one second, so the step counts in these tests read as times: 89 steps is just
// under three seconds, 92 just over.
constexpr float kStep = 1.0f / 30.0f;

// Replaces the blast with a note of its point, so a test can tell how often a vessel was blown
// back and from where.
class CRecordingVessel : public CCryptVessel {
  public:
    std::vector<CVector> blasts;
    void explode(const CVector& point) override { blasts.push_back(point); }
};

// Builds small riddles from vessels and their place markers. The two lists hold plain pointers
// that step() follows, so a test that forgets actors must clear the lists before it steps again.
class Vessels : public ItemsWorld {
  protected:
    CTempTree tree;
    std::vector<CVantorActor*> markers, vessels;
    void SetUp() override {
        ItemsWorld::SetUp();
        // The models must be on disk before a vessel is set up; a failure here is fatal, so the
        // test body does not run.
        ASSERT_TRUE(fixture::writeVesselModels(tree.root()));
    }
    void TearDown() override {
        ItemsWorld::TearDown();
        // Loaded models outlive the actors, so they are dropped here, or a later test could get
        // these under the same names.
        flushKeyFramedModels();
    }
    // Gives each vessel an eaten counter of its own: "P" runs incCounter(PEaten), which the test
    // reads back as "PEaten". Vessels are processed in the order they were made.
    CRecordingVessel* vessel(const char* name, const CVector& at) {
        CRecordingVessel* v = add<CRecordingVessel>(name, at);
        std::snprintf(v->destroyedEvent, sizeof v->destroyedEvent, "incCounter(%sEaten)", name);
        vessels.push_back(v);
        return v;
    }
    // A marker expecting the vessel; set as its start (or end) place.
    CActorDestination* place(CCryptVessel* v, const CVector& at, bool start = true) {
        // The names matter beyond reading: the block test finds its two markers again as "Start"
        // and "End".
        CActorDestination* d = add<CActorDestination>(start ? "Start" : "End", at);
        d->destActor = v;
        d->setup();
        (start ? v->startLoc : v->endLoc) = d;
        markers.push_back(d);
        return d;
    }
    // Markers first (their arrival), then the vessels.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            gEventList.process();
            for (CVantorActor* m : markers)
                m->process(kStep);
            for (CVantorActor* v : vessels)
                v->process(kStep);
        }
    }
    // Call this after the places and partners are assigned, because setup is what snaps a vessel
    // onto a nearby start place. The markers were already set up by place().
    void setUpAll() {
        for (CVantorActor* v : vessels)
            v->setup();
    }
};

} // namespace

TEST_F(Vessels, TheRiddleDecidesWhoIsEaten) {
    // The first row is the one where the prey is eaten, and each later row changes one condition
    // of it. Distances are from the eater, with the reach at its default of 10: partners at 20 or
    // 30 are too far to matter, those at 8 prevent the meal.
    const struct {
        const char* what;
        bool neutral;
        float neutralAt, heroAt;
        bool preyCarried;
        int preyState;
        bool onPlace;
        bool eaten;
    } cases[] = {
        {"alone with its prey", true, 20, 30, false, 0, true, true},
        {"neutral within reach", true, 8, 30, false, 0, true, false},
        {"no neutral partner", false, 20, 30, false, 0, true, false},
        {"hero within reach", true, 20, 8, false, 0, true, false},
        {"prey carried", true, 20, 30, true, 0, true, false},
        {"prey returning", true, 20, 30, false, 2, true, false},
        {"eater off its places", true, 20, 30, false, 0, false, false},
    };
    for (const auto& c : cases) {
        CRecordingVessel* v = vessel("V", {0, 0, 0});
        CRecordingVessel* p = vessel("P", {5, 0, 0});
        // Neutral, hero and prey stand on different axes from the eater, so moving one leaves the
        // other distances from it unchanged.
        CRecordingVessel* n = vessel("N", {0, 0, -c.neutralAt});
        CBoxHero* hero = addHero("Hero", {0, 0, c.heroAt});
        // A marker 40 away is far beyond the snapping distance, so the eater stays off its place
        // and is expected in state 3, misplaced.
        place(v, c.onPlace ? CVector(0, 0, 0) : CVector(0, 0, 40));
        place(p, {5, 0, 0});
        place(n, n->position);
        v->prey = p;
        if (c.neutral) v->neutral = n;
        setUpAll();
        p->state = c.preyState;
        p->timer = c.preyState ? 5.0f : 0.0f;
        if (c.preyCarried) p->pickedUp(hero);
        // Vessels skip the rules in their first step, so the second one is where the meal is
        // decided.
        step(2);
        EXPECT_EQ(p->state == 1, c.eaten) << c.what;
        EXPECT_EQ(gEventList.getCounter("PEaten"), c.eaten ? 1 : 0) << c.what;
        EXPECT_EQ(v->state, c.onPlace ? 0 : 3) << c.what;
        for (CVantorActor* a : std::vector<CVantorActor*>{v, p, n, hero})
            forget(a);
        for (CVantorActor* m : markers)
            forget(m);
        // The forgotten actors must leave both lists, or the next row's step() would process them
        // through dead pointers.
        markers.clear(), vessels.clear();
        heroCount = 0;
        // The first row counts PEaten up to 1; left standing, that count would fail the later
        // rows, which expect 0.
        gEventList.clear();
    }
}

TEST_F(Vessels, ADevouredVesselReturnsOrIsParkedByItsOwnRiddle) {
    // P was eaten; its prey X and neutral Y decide: both home or both away, it returns.
    const struct {
        // The outcome depends on whether the two agree: equal flags bring the vessel back,
        // different ones park it.
        bool preyHome, neutralHome, returns;
    } cases[] = {{true, true, true}, {false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        CRecordingVessel* p = vessel("P", {5, 0, 0});
        CRecordingVessel* x = vessel("X", {40, 0, 0});
        CRecordingVessel* y = vessel("Y", {80, 0, 0});
        CActorDestination* pStart = place(p, {-20, 0, 0});
        // Twenty units off its marker counts as away. No row runs longer than 65 steps, so the
        // three-second rule cannot blow an away vessel home and change the answer midway.
        place(x, c.preyHome ? CVector(40, 0, 0) : CVector(40, 0, 20));
        place(y, c.neutralHome ? CVector(80, 0, 0) : CVector(80, 0, 20));
        p->prey = x, p->neutral = y;
        setUpAll();
        step();
        // The eaten state is forced by hand, after the skipped first step, so the fade starts from
        // a known time.
        p->state = 1, p->timer = 0.0f;
        // 29 steps are 0.97 s, still inside the one-second fade; the 3 that follow bring it to
        // 1.07 s, past the decision.
        step(29);
        EXPECT_EQ(p->state, 1);
        EXPECT_EQ(p->position, CVector(5, 0, 0)) << "fading where it was eaten";
        step(3);
        if (c.returns) {
            EXPECT_EQ(p->state, 2);
            EXPECT_EQ(p->position, pStart->position);
            step(32);
            EXPECT_EQ(p->state, 0) << "faded in again";
            EXPECT_EQ(p->timer, 0.0f);
        } else {
            EXPECT_EQ(p->state, 1);
            // Parked means moved far out of the world while still in state 1, where a hero cannot
            // pick it up either.
            EXPECT_EQ(p->position, CVector(9999.9f, 9999.9f, 9999.9f));
            EXPECT_EQ(p->canBePickedUpBy(addHero("Hero", {0, 0, 0})), 0);
            // The riddle changes: the one away comes home, and the parked vessel returns.
            CRecordingVessel* away = c.preyHome ? y : x;
            // The markers were made in the order P, X, Y, so index 1 is the prey's place and index
            // 2 the neutral's.
            away->position = markers[c.preyHome ? 2 : 1]->position;
            step(2);
            EXPECT_EQ(p->state, 2);
            EXPECT_EQ(p->position, pStart->position);
        }
        // The loop runs over a copy, so it stays valid even if forgetting an actor shortens the
        // list of owned ones.
        for (CVantorActor* a : std::vector<CVantorActor*>(owned))
            forget(a);
        markers.clear(), vessels.clear();
        heroCount = 0;
    }
}

TEST_F(Vessels, AVesselWithoutPreyReturnsWhenItsNeutralIsHome) {
    CRecordingVessel* p = vessel("P", {5, 0, 0});
    CRecordingVessel* y = vessel("Y", {80, 0, 0});
    place(p, {-20, 0, 0});
    CActorDestination* yStart = place(y, {80, 0, 20});
    p->neutral = y;
    setUpAll();
    step();
    p->state = 1;
    // 40 steps are 1.33 s, past the point where a vessel with a prey would have been parked.
    step(40);
    EXPECT_EQ(p->state, 1);
    EXPECT_EQ(p->position, CVector(5, 0, 0)) << "without a prey it is never parked";
    y->position = yStart->position;
    step(2);
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(p->position, CVector(-20, 0, 0));
}

// The vessel stands at 10 between a start place at 0 and an end place at 30, so it is on neither.
TEST_F(Vessels, AMisplacedVesselIsBlownBackAfterThreeSeconds) {
    CRecordingVessel* v = vessel("V", {10, 0, 0});
    place(v, {0, 0, 0});
    CActorDestination* end = place(v, {30, 0, 0}, false);
    setUpAll();
    step(2);
    EXPECT_EQ(v->state, 3);
    // The second step finds it misplaced and sets the full three seconds; counting begins with the
    // step after.
    EXPECT_FLOAT_EQ(v->timer, 3.0f);
    // 89 steps take 2.97 s off the three; the next 3 pass the end with a margin for the rounding
    // of summed thirtieths.
    step(89);
    EXPECT_EQ(v->state, 3);
    EXPECT_TRUE(v->blasts.empty());
    step(3);
    ASSERT_EQ(v->blasts.size(), 1u);
    // The blast is at the place where it stood, so it has to happen before the vessel is moved to
    // its start.
    EXPECT_EQ(v->blasts[0], CVector(10, 0, 0));
    EXPECT_EQ(v->position, CVector(0, 0, 0));
    EXPECT_EQ(v->state, 2);
    step(35);
    EXPECT_EQ(v->state, 0) << "home again";
    EXPECT_EQ(v->blasts.size(), 1u);
    // Set down away again, then on its end place within the three seconds: it stays.
    v->position = CVector(10, 0, 0);
    step(40);
    EXPECT_EQ(v->state, 3);
    v->position = end->position;
    // 100 steps are longer than what was left of the countdown, so one that was not cancelled
    // would show up as a second blast.
    step(100);
    EXPECT_EQ(v->state, 0);
    EXPECT_EQ(v->blasts.size(), 1u);
    EXPECT_EQ(v->position, end->position);
}

TEST_F(Vessels, WithoutAStartPlaceTheBlastLeavesItWhereItStands) {
    CRecordingVessel* v = vessel("V", {10, 0, 0});
    place(v, {30, 0, 0}, false);
    setUpAll();
    // Enough for one countdown of about 90 steps but not for two, hence exactly one blast although
    // the vessel is still misplaced.
    step(100);
    ASSERT_EQ(v->blasts.size(), 1u);
    EXPECT_EQ(v->position, CVector(10, 0, 0));
}

TEST_F(Vessels, ThreeOnTheirEndPlacesWinInEveryStep) {
    CRecordingVessel* a = vessel("A", {0, 0, 0});
    CRecordingVessel* b = vessel("B", {30, 0, 0});
    CRecordingVessel* c = vessel("C", {60, 0, 0});
    CBoxHero* hero = addHero("Hero", {100, 0, 0});
    for (CRecordingVessel* v : {a, b, c})
        place(v, v->position, false);
    // Just one of the three knows the other two and carries the win event, yet the win must mark
    // all three as finished, which also ends picking them up.
    a->prey = b, a->neutral = c;
    std::strcpy(a->winEvent, "incCounter(won)");
    setUpAll();
    EXPECT_EQ(a->canBePickedUpBy(hero), 4);
    step(5);
    // The win event runs again on purpose: every step after the first (skipped) one.
    EXPECT_EQ(gEventList.getCounter("won"), 4);
    for (CRecordingVessel* v : {a, b, c}) {
        EXPECT_EQ(v->finished, 1);
        EXPECT_EQ(v->canBePickedUpBy(hero), 0);
        EXPECT_EQ(v->state, 0);
    }
}

TEST_F(Vessels, PickUpCarryAndDrop) {
    // About 0.42 from the start place, inside the snapping distance of 0.5; the vessel W further
    // down, at 0.6, is outside it.
    CRecordingVessel* v = vessel("V", {0.3f, 0.0f, 0.3f});
    CActorDestination* start = place(v, {0, 0, 0});
    // The marker's heading is taken over together with its position.
    start->orient = CVector(0, 1.0f, 0);
    CBoxHero* hero = addHero("Hero", {3, 0, 0});
    CBoxProp* prop = add<CBoxProp>("Prop", {5, 0, 0});
    setUpAll();
    EXPECT_EQ(v->position, CVector(0, 0, 0)) << "snapped onto its start place";
    EXPECT_FLOAT_EQ(v->orient.y, 1.0f);
    EXPECT_EQ(v->canBePickedUpBy(hero), 4);
    EXPECT_EQ(v->canBePickedUpBy(prop), 0);
    EXPECT_EQ(v->getCollisionInfo(nullptr), eCollisionBox);
    v->pickedUp(hero);
    EXPECT_EQ(v->getCarrier(), hero);
    EXPECT_EQ(v->getCollisionInfo(nullptr), eCollisionNone);
    v->setPositionAndOrient({2, 1, 0}, {0.5f, 1.5f, -0.5f});
    // 200 steps are 6.7 s, more than twice the time after which a misplaced vessel would be blown
    // back.
    step(200);
    EXPECT_EQ(v->state, 0) << "a carried vessel is never misplaced";
    v->dropped(nullptr);
    EXPECT_EQ(v->getCarrier(), nullptr);
    // Dropping clears the tilt in x and z and keeps the heading.
    EXPECT_EQ(v->orient, CVector(0, 1.5f, 0)) << "stands upright";
    v->state = 1;
    EXPECT_EQ(v->canBePickedUpBy(hero), 0);
    v->state = 0;
    v->pickedUp(hero);
    forget(hero);
    EXPECT_EQ(v->getCarrier(), nullptr) << "a freed carrier is let go";
    // The main hero grips it by its base: top 1.5 above the first widest vertex, at height 0.
    EXPECT_FLOAT_EQ(gripOffset(v), 1.5f);
    // A vessel standing farther than 0.5 from its start place stays where it is.
    CRecordingVessel* w = vessel("W", {0.6f, 0.0f, 0.0f});
    place(w, {0, 0, 0});
    w->setup();
    EXPECT_EQ(w->position, CVector(0.6f, 0.0f, 0.0f));
}

// The references can hold any actor. The typed lookups check the class and answer null for a wrong
// one, while get() shows the raw reference, which turns null when its actor is freed. No step()
// may follow here, since the lists still name the forgotten actors.
TEST_F(Vessels, ReferencesOfTheWrongClassOrFreedCountAsNone) {
    CRecordingVessel* v = vessel("V", {0, 0, 0});
    CRecordingVessel* p = vessel("P", {5, 0, 0});
    CActorDestination* d = place(p, {5, 0, 0});
    v->prey = d;     // a marker is no vessel
    v->neutral = p;  // fine
    v->startLoc = p; // a vessel is no marker
    v->setup();
    EXPECT_EQ(v->preyVessel(), nullptr);
    EXPECT_EQ(v->neutralVessel(), p);
    EXPECT_EQ(v->startMarker(), nullptr);
    v->prey = p;
    v->startLoc = d;
    // One vessel is both prey and neutral here, so freeing it must clear both references.
    forget(p);
    EXPECT_EQ(v->prey.get(), nullptr);
    EXPECT_EQ(v->neutral.get(), nullptr);
    forget(d);
    EXPECT_EQ(v->startLoc.get(), nullptr);
}

TEST_F(Vessels, OrbsAnimateByTheirKind) {
    CRecordingVessel* clouds = vessel("Clouds", {0, 0, 0});
    CRecordingVessel* flame = vessel("Flame", {10, 0, 0});
    CRecordingVessel* water = vessel("Water", {20, 0, 0});
    flame->visualType = 1, water->visualType = 2;
    setUpAll();
    EXPECT_EQ(flame->flame.flameState, 1);
    EXPECT_EQ(flame->flame.whichFlame, 0);
    EXPECT_EQ(flame->flame.flameSize, CVector(0.5f, 1.0f, 0.5f));
    step(75); // 2.5 s
    // Half a turn a second. The full 75 steps count, so the animation also runs in the first step,
    // which the riddle skips.
    EXPECT_NEAR(clouds->cloudSpin, 2.5f * 3.14159265f, 1e-3f);
    // Water runs at 8 frames a second: 2.5 s give 20, and 20 - 16 = 4.
    EXPECT_NEAR(water->waterFrame, 4.0f, 1e-3f) << "20 frames, wrapped at 16";
    EXPECT_EQ(flame->flame.position, CVector(10.0f, 1.7f, 0.0f));
    char text[32];
    water->waterFrame = 4.9f;
    water->orbTextureName(text, sizeof text);
    EXPECT_STREQ(text, "BWATER4.RAW") << "the frame is truncated";
    water->waterFrame = 15.9f;
    water->orbTextureName(text, sizeof text);
    EXPECT_STREQ(text, "BWATER15.RAW");
    clouds->orbTextureName(text, sizeof text);
    EXPECT_STREQ(text, "MENUCLD2.RAW");
    flame->orbTextureName(text, sizeof text);
    EXPECT_STREQ(text, "MENUCLD2.RAW");
    // Not visible: nothing is drawn and the shared orb keeps its texture.
    water->visible = 0;
    EXPECT_EQ(water->renderSecondPass(), 0);
    // The orb model is shared between vessels, so a hidden water vessel must not leave its own
    // texture on it.
    EXPECT_STREQ(water->orbModel.getModelPtr()->materialList[0].name, "MENUCLD2.RAW");
}

// References are stored by name and found again among the living actors. Version 2 adds the win
// event, 3 the eating distance and 4 the visual type; an older block leaves the defaults "none",
// 10 and 0.
TEST_F(Vessels, TheBlockAtEveryVersion) {
    CRecordingVessel* p = vessel("Prey", {5, 0, 0});
    CRecordingVessel* n = vessel("Neutral", {9, 0, 0});
    CActorDestination* s = place(p, {1, 0, 0});        // "Start"
    CActorDestination* e = place(p, {2, 0, 0}, false); // "End"
    for (int version = 1; version <= 4; ++version) {
        fixture::SVesselText w;
        w.version = version;
        w.prey = "Prey", w.neutral = "Neutral", w.startLoc = "Start", w.endLoc = "End";
        w.destroyedEvent = "incCounter(gone)", w.winEvent = "incCounter(won)";
        w.state = 3, w.timer = 1.5f, w.eatDistance = 4.0f, w.visualType = 2;
        const std::string block = fixture::writeVesselBlock(w);
        CCryptVessel read;
        setLoadedVersionsToCurrent();
        // The version is a static that load() reads, so it is set just before loading and put back
        // right after, or later loads would expect the old layout.
        CCryptVessel::loadedVersion = version;
        CInStreamMemory in(block.data(), static_cast<int>(block.size()));
        read.load(&in);
        setLoadedVersionsToCurrent();
        EXPECT_EQ(read.prey.get(), p) << version;
        EXPECT_EQ(read.neutral.get(), n) << version;
        EXPECT_EQ(read.startLoc.get(), s) << version;
        EXPECT_EQ(read.endLoc.get(), e) << version;
        EXPECT_STREQ(read.destroyedEvent, "incCounter(gone)");
        EXPECT_EQ(read.state, 3);
        EXPECT_FLOAT_EQ(read.timer, 1.5f);
        EXPECT_STREQ(read.winEvent, version >= 2 ? "incCounter(won)" : "none") << version;
        EXPECT_FLOAT_EQ(read.eatDistance, version >= 3 ? 4.0f : 10.0f) << version;
        EXPECT_EQ(read.visualType, version >= 4 ? 2 : 0) << version;
    }
    // A state outside 0..3 rests; saved and read back at the current version.
    fixture::SVesselText w;
    w.state = 7, w.visualType = 1, w.modelName = "vsslbase.kfm";
    const std::string block = fixture::writeVesselBlock(w);
    CCryptVessel a;
    CInStreamMemory in(block.data(), static_cast<int>(block.size()));
    a.load(&in);
    EXPECT_EQ(a.state, 0);
    COutStreamMemory out;
    a.save(&out);
    CCryptVessel b;
    // This stream reads the bytes held by the output stream, which has to stay alive until the
    // load is done.
    CInStreamMemory back(out.bytes(), out.written());
    b.load(&back);
    EXPECT_EQ(b.visualType, 1);
    EXPECT_STREQ(b.model.getModelName(), "vsslbase.kfm");
}
